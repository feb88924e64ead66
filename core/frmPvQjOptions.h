#pragma once
// "Options": a tree of option pages on the left and the selected page on the right. Each page is a
// frame of its subsystem; OK validates the database page's password, then saves every page.
#include "core/ui/frmPvQjDialog.h"

#include <QStringList>
#include <cstdint>

class QLabel;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
namespace pv {
class ActionButton;
class Panel;
}
class TframGeneralOptions;
class TframDBOption;

class TfrmPvQjOptions : public TfrmPvQjDialog {
    Q_OBJECT
public:
    // loginFile: "DBLogin.ini" for the database page; empty takes it from the settings tree.
    explicit TfrmPvQjOptions(QWidget* parent = nullptr, const QString& loginFile = QString());
    ~TfrmPvQjOptions() override;

    // Prepares the dialog on PageId, then shows it modally; returns the modal result.
    int ShowOptionsPage(int PageId, int PageFlag);
    // All of ShowOptionsPage but showing: loads every page and focuses the page of PageId.
    void PrepareOptionsPage(int PageId, int PageFlag);
    void FocusNodeById(int Id);
    // The id of the focused node; -1 when none.
    int FocusedNodeId() const;
    void LoadAllPages();

    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    // The frame a subsystem put on the page of pageId; null when none is registered.
    QWidget* PageFrame(int pageId) const;
    // The plug-ins enabled when no list was stored yet.
    static QStringList DefaultPluginEnabledList();
    // The enabled plug-in list file ("PluginSettings.dat"), enciphered with a key of the settings.
    static void ReadPluginEnabledList(const QString& fileName, QStringList& list);
    // Raises when the file cannot be written.
    static void WritePluginEnabledList(const QString& fileName, const QStringList& list);
    static QString PluginListKey();

    std::uint8_t PageId = 0;
    std::uint8_t PageFlag = 0;

    pv::Panel* lmdpnfOptionTreeHeader = nullptr;
    pv::Panel* lmdpnfOptionMain = nullptr;
    QLabel* lblOptionTreeHeader = nullptr;
    QLabel* lblOptionMain = nullptr;
    QTreeWidget* cxtlOptions = nullptr;
    QTabWidget* cxpcOptions = nullptr;
    QSpinBox* cxSpinEdit1 = nullptr;
    pv::ActionButton* btnOK = nullptr;
    pv::ActionButton* btnCancel = nullptr;

    QWidget* cxtsGeneral = nullptr;
    QWidget* cxtsDatabase = nullptr;
    QWidget* cxtsArticle = nullptr;
    QWidget* cxtsArticleEditor = nullptr;
    QWidget* cxtsCalendar = nullptr;
    QWidget* cxtsPlugin = nullptr;
    QWidget* cxtsWeblog = nullptr;

    TframGeneralOptions* framGeneralOptions = nullptr;
    TframDBOption* framDBOption = nullptr;

private:
    void BuildOptionTree(const QString& loginFile);
    QWidget* addPage(const char* name, int id);
    QWidget* pageOf(int id) const;
    void cxtlOptionsFocusedNodeChanged();
    void acOkExecute();

    QList<std::pair<int, QWidget*>> m_pages;
    // The registered frames, in the order of registration.
    QList<std::pair<int, QWidget*>> m_frames;
};
