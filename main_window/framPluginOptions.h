#pragma once
// Option page "Plugin": the plug-ins of the program's plug-in folder with their descriptions and
// versions, each enabled or not; a library that cannot be used says why. The enabled list is read
// and written through the two handlers its owner sets.
#include "core/ui/PvWidgets.h"

#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QTreeWidget;
class TPvPluginManager;

class TframPluginOptions : public pv::Frame {
    Q_OBJECT
public:
    explicit TframPluginOptions(QWidget* Owner = nullptr);
    ~TframPluginOptions() override;

    // The enabled names when no list was ever stored.
    static QStringList DefaultEnabledList();
    // Puts this page on the Options dialog's plug-in page (id 19).
    static void RegisterOptionPage();

    // Lists the plug-ins of PluginFolder, ticked when their name is in the enabled list.
    void LoadPluginList();
    // Stores the ticked names, in row order.
    void SavePluginList();
    void SelectAll(bool enabled);
    QStringList EnabledNames() const;
    // Where "Get more plugins" leads (a setting); the label is hidden while it is empty.
    void SetGetMorePluginsAddress(const QString& address);

    QString PluginFolder;
    std::function<void(QStringList& list)> OnLoadEnabledList;
    std::function<void(const QStringList& list)> OnSaveEnabledList;
    // Opens an address; without it the program's open-address operation does.
    std::function<void(const QString& address)> OnOpenAddress;

    QLabel* lblNote = nullptr;
    QTreeWidget* cxgPluginList = nullptr;
    QLabel* lblGetMorePlugins = nullptr;

private:
    std::unique_ptr<TPvPluginManager> m_manager;
    QString m_moreAddress;
};
