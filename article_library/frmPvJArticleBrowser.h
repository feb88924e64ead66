#pragma once
// The read-only article browser: a given list of entries shown one at a time beside a navigation
// list, with first/previous/next/last, entry and print-preview views, find, print and copy.
#include "core/ui/PvJArticleTitleInfo.h"
#include "core/ui/frmTask.h"
#include "editor/PvQjArticleTaskIntf.h"
#include "platform/Interfaces.h"

#include <cstdint>
#include <functional>
#include <memory>

#include <QPointer>

class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QWidget;
class TframArticleList;
class TPvJSNSAccountManager;
class TPvJSNSAccountUpdateObserver;
class QSplitter;
namespace pv {
class CommandBar;
class DataCursor;
class DataTable;
} // namespace pv

// What sharing and the program-wide commands need from above this folder; the program fills it.
struct TPvJArticleBrowserServices {
    // Whether the user has the community account; unset: not asked.
    std::function<bool()> CommunityAccountExists;
    std::function<void(QWidget* Owner)> AskSetUpCommunityAccount;
    // Hands the entry to the publish controller. Unset: Share stays disabled and says why.
    std::function<void(QWidget* Owner, std::int32_t ArticleId, const QString& Title, bool Html, bool Publish)> PublishArticle;
    // The program's "Contact Us" and "Help" commands; unset: disabled.
    std::function<void()> ContactUs;
    std::function<void()> Help;
};

class TfrmPvJArticleBrowser : public TfrmTask {
    Q_OBJECT
public:
    explicit TfrmPvJArticleBrowser(QWidget* parent = nullptr);
    ~TfrmPvJArticleBrowser() override;

    // Opens a browser window on the task (which shows the first entry) for the entries; the window
    // frees itself when closed. Returns the window, or none when no rich-text entry was listed (the
    // task is finished then).
    static TfrmPvJArticleBrowser* ShowArticleBrowser(const pv::IntfPtr<IPvQjArticleTaskUI>& Task,
                                                     const TPvJArticleTitleInfoArray& Entries, std::int32_t FirstId);

    // Printing of entries (the print set-up and queue); tests and the program put theirs here.
    using PrintHandler = std::function<void(const TPvJArticleTitleInfoArray& Entries, QWidget* Owner)>;
    static void SetPrintHandler(PrintHandler Handler);
    static TPvJArticleBrowserServices& Services();
    // The "Web Jotara" bar: shown while the community service is on.
    QWidget* BlogBar() const { return dxbarBlog; }
    // The find-only dialog: it calls back with the text, whether the search is new, whole word and match
    // case. The program puts the editor's find dialog here; without one a plain input box asks.
    using FindHandler = std::function<void(const QString& Text, bool NewSearch, bool WholeWord, bool MatchCase)>;
    using FindDialogFactory = std::function<QWidget*(QWidget* Owner, FindHandler Handler)>;
    static void SetFindDialogFactory(FindDialogFactory Factory);

    void SetArticleTask(const pv::IntfPtr<IPvQjArticleTaskUI>& Task);
    // False (and the window closed) when the list holds no rich-text entry.
    bool ShowArticles(const TPvJArticleTitleInfoArray& Entries, std::int32_t FirstId, std::int32_t BlogListId = 0);

    // The entry printed by "Print" and "Print Selected".
    bool GetCurrentArticle(TPvJArticleTitleInfoRec& Info) const;
    int CurrentPage() const;
    bool CopyEnabled() const { return m_copyEnabled; }
    QString StatusText() const;
    QString TitleText() const;
    bool NavigationPanelShown() const;

    QAction* acFirstArticle = nullptr;
    QAction* acPreviousArticle = nullptr;
    QAction* acNextArticle = nullptr;
    QAction* acLastArticle = nullptr;
    QAction* acFind = nullptr;
    QAction* acEditArticle = nullptr;
    QAction* acCopyContent = nullptr;
    QAction* acPrintDefault = nullptr;
    QAction* acPrintSelected = nullptr;
    QAction* acPrintAll = nullptr;
    QAction* acPublish = nullptr;
    QAction* acOptions = nullptr;
    QAction* acShowHideInfoBar = nullptr;
    QAction* acShowHideRibbon = nullptr;
    QAction* acContactUs = nullptr;
    QAction* acHelp = nullptr;
    bool InfoPaneShown() const;
    bool WebGroupShown() const;

    TframArticleList* NavigationList = nullptr; // grouped
    TframArticleList* FlatList = nullptr;

    // Page indexes of the entry area.
    enum { PageArticleListRoot = 0, PageHTMLEditor = 1, PageRVEditor = 2, PagePrintPreview = 3 };

    // Runs the find dialog's search: a new search from the top, or the next match.
    void FindText(const QString& Text, bool NewSearch, bool WholeWord, bool MatchCase);
    // "Share": the checks, then the entry goes to the publish controller.
    void ShareCurrent();
    // Switches between the entry (0) and its print preview (1).
    void SwitchHeaderTab(int Index);

protected:
    void GetFormSettingsName(QString& Name) override { Name = QStringLiteral("Article Browser"); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool fillList(const TPvJArticleTitleInfoArray& Entries);
    void navigationFocusChanged(std::int32_t ArticleId, std::uint8_t Kind);
    void updateActions();
    void printEntries(const TPvJArticleTitleInfoArray& Entries);
    void editCurrent();
    void find();
    void setInfoPaneShown(bool Shown);
    void setRibbonMinimized(bool Minimized);
    void showOptions();
    void fitListColumns();
    void loadLayout();
    void saveLayout();

    pv::IntfPtr<IPvQjArticleTaskUI> m_task;
    TPvJArticleTitleInfoArray m_entries;
    int m_count = 0;
    bool m_copyEnabled = false;
    bool m_rootPageShown = false;
    std::shared_ptr<pv::DataTable> m_listTable;
    std::unique_ptr<pv::DataCursor> cdsArticleList;

    pv::CommandBar* dxribArticleBrowser = nullptr;
    QWidget* dxnbArticleList = nullptr;
    QSplitter* m_splitter = nullptr;
    int m_navBarWidth = 220;
    QWidget* dxbarBlog = nullptr;
    TPvJSNSAccountManager* m_communityAccounts = nullptr;
    TPvJSNSAccountUpdateObserver* m_communityObserver = nullptr;
    QList<QWidget*> m_viewHosts;
    QStackedWidget* cxpcArticleEditor = nullptr;
    QWidget* pnHTMLBrowser = nullptr;
    QWidget* pnEditor = nullptr;
    QWidget* pnPrintPreview = nullptr;
    QLineEdit* edTitle = nullptr;
    QWidget* pnEditorPageHeaderContainer = nullptr;
    QTabBar* cxpcEditorPageHeader = nullptr;
    QWidget* lmdpnfBrowseArticle = nullptr;
    QStatusBar* dxribsbArticleBrowser = nullptr;
    QLabel* lblTotal = nullptr;
    QMenu* dxribpmenuRightClickMenu = nullptr;
    QMenu* dxbpmenuArticleRecord = nullptr;
    QString m_findText;
    QPointer<QWidget> m_findDialog;
};
