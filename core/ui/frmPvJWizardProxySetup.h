#pragma once
// "Proxy Server Setup": for HTTP or HTTPS (FTP hidden), no proxy, the system proxy or a custom proxy
// with address, port, protocol and login. Saves through the proxy settings store; after a save the
// service libraries are told to reload the proxy settings.
#include "task_hub/PvJProxySettingsStore.h"
#include "core/ui/frmPvQjWizard.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

class TfrmPvJWizardProxySetup : public TfrmPvQjWizard {
    Q_OBJECT
public:
    // The store and the reload call every wizard uses unless given its own (set at start-up).
    static void SetDefaultStore(pv::IntfPtr<IPvJProxySettingsStore> store);
    static void SetApplyProxySettingsHandler(std::function<void()> handler);

    explicit TfrmPvJWizardProxySetup(QWidget* parent = nullptr,
                                     pv::IntfPtr<IPvJProxySettingsStore> store = {});

    // Opens modally with the type page prepared for Kind (0 HTTP, 1 HTTPS, 2 FTP); returns the modal
    // result.
    int Execute(int Kind);
    bool SettingsSaved() const { return m_settingsSaved; }

    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    QWidget* cxtsProxySettings = nullptr;
    QRadioButton* rbHTTPProxy = nullptr;
    QRadioButton* rbHTTPSProxy = nullptr;
    QRadioButton* rbFTPProxy = nullptr;
    QLabel* lblHTTPProxy = nullptr;
    QLabel* lblHTTPSProxy = nullptr;
    QLabel* lblFTPProxy = nullptr;
    QRadioButton* rbDoNotUseProxy = nullptr;
    QRadioButton* rbUseSystemProxy = nullptr;
    QRadioButton* rbUseCustomProxy = nullptr;
    QGroupBox* gbProxyDetails = nullptr;
    QComboBox* cxcbProxyType = nullptr;
    QLineEdit* cxtedProxyAddress = nullptr;
    QLineEdit* cxtedPort = nullptr;
    QCheckBox* cxchkUseAnonymous = nullptr;
    QLabel* lblUsername = nullptr;
    QLineEdit* cxedUsername = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* cxedPassword = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareFirstPage();
    void acNextExecute();
    void acBackExecute();
    bool showSettingsPage();
    bool finish();
    void enableDetails(bool enabled);
    void anonymousChanged();
    std::uint8_t checkedKind() const;
    std::uint8_t checkedMode() const;

    pv::IntfPtr<IPvJProxySettingsStore> m_store;
    bool m_settingsSaved = false;
};
