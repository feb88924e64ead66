#pragma once
// The search frame: the search conditions on the left, one result page per module and one per web
// search on the right, a hint strip with the summary line. The local search runs on a worker of
// its own; the frame cancels and joins it when it goes.
#include "core/ui/PvJArticleTitleInfo.h"
#include "core/ui/PvWidgets.h"
#include "main_window/PvJDataSearchThread.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTableView;
class QTabWidget;
class QSplitter;
class TframSearchBrowser;
class TframSpecialHint;
namespace pv {
class DataCursor;
class DataTableModel;
} // namespace pv

// Result page kinds reported to the window.
inline constexpr int kSearchPageTips = 0;
inline constexpr int kSearchPageEntries = 1;
inline constexpr int kSearchPageNotes = 2;
inline constexpr int kSearchPagePhotos = 3;
inline constexpr int kSearchPageWeb = 4;

class TframSearch : public pv::Frame {
    Q_OBJECT
public:
    explicit TframSearch(QWidget* Owner = nullptr, TPvJDataSearchThread::DBTaskFactory Factory = {});
    ~TframSearch() override;

    // The conditions as the boxes hold them.
    TPvJSearchInfoRec ReadCriteria() const;
    void SetCriteria(const TPvJSearchInfoRec& Criteria);
    // "Go": validates, then searches here or in a new window.
    void StartSearch();
    void RunSearch(const TPvJSearchInfoRec& Criteria);
    void ShowResults(const TPvJSearchSummaryRec& Summary);
    bool Searching() const { return m_searching; }
    // Stops a running search and waits for its worker (the window's close, the program's end).
    void CancelSearch();

    // Kind and record count of the active result page.
    int ActivePageKind() const;
    int ActivePageCount() const;
    QString HintText() const;
    bool HintShown() const;
    QString PageCaption(int Kind) const;
    bool PageVisible(int Kind) const;
    bool EmptyPanelShown() const;
    // The ids of the selected entry rows (all rows when none is selected is not assumed).
    QList<std::int64_t> SelectedEntryIds() const;
    // The ids of the selected note rows, in list order.
    QList<std::int64_t> SelectedNoteIds() const;
    // The ids of the selected photo cards, in list order.
    QList<std::int64_t> SelectedPhotoIds() const;
    void OpenSelectedRecords();
    pv::DataCursor* EntryResults() const { return m_entryCursor.get(); }
    pv::DataCursor* NoteResults() const { return m_noteCursor.get(); }
    QTableView* NoteGrid() const { return m_noteGrid; }
    pv::DataCursor* PhotoResults() const { return m_photoCursor.get(); }
    QListView* PhotoCards() const { return m_photoCards; }
    // The entry rows as listed entries: the selected ones, or all.
    TPvJArticleTitleInfoArray EntryRows(bool SelectedOnly) const;
    // The active page's browser; raises "Not a web browser tab!" on any other page.
    TframSearchBrowser* ActiveWebPage() const;

    bool InfoPaneShown() const;
    void SetInfoPaneShown(bool Shown);
    int PaneWidth() const;
    void SetPaneWidth(int Width);

    std::function<void(bool Shown)> OnInfoPaneChanged;
    std::function<void(const QPoint& GlobalPos)> OnRecordPopup;
    std::function<void(const QPoint& GlobalPos)> OnWebContextMenu;
    std::function<void(const QPoint& GlobalPos)> OnEngineMenu;

    std::function<void(const QString& Keyword)> OnSearchStarted;
    std::function<void(const TPvJSearchSummaryRec& Summary)> OnSearchDone;
    std::function<void(int Kind, int Count)> OnActivePageChanged;
    // Opens a new search window with the criteria ("Show result in new window").
    std::function<void(const TPvJSearchInfoRec& Criteria)> OnOpenInNewWindow;
    // Adds a web page for the keyword and engine; returns the page or none when it cannot be shown.
    using WebPageFactory = std::function<QWidget*(QWidget* Parent, const QString& Keyword, std::int16_t Engine)>;
    static void SetWebPageFactory(WebPageFactory Factory);

    QCheckBox* cbEntry = nullptr;
    QCheckBox* cbNote = nullptr;
    QCheckBox* cbPhoto = nullptr;
    QCheckBox* cbWeb = nullptr;
    QComboBox* cbSearchEngine = nullptr;
    QLineEdit* edKeyword = nullptr;
    QCheckBox* cbNewWindow = nullptr;
    QAction* acStartSearch = nullptr;
    QAction* acShowHideInfoBar = nullptr;
    QAction* acOptions = nullptr;
    QTabWidget* pcResults = nullptr;

private:
    void addWebPage(const QString& Keyword, std::int16_t Engine, bool Activate);
    void updateEmptyPanel();
    void pageChanged();
    int kindOf(QWidget* page) const;
    int countOf(int kind) const;

    std::unique_ptr<TPvJDataSearchThread> m_thread;
    QSplitter* m_splitter = nullptr;
    QWidget* m_conditions = nullptr;
    int m_paneWidth = 220;
    bool m_searching = false;
    TPvJSearchInfoRec m_criteria;
    TPvJSearchSummaryRec m_summary;
    TframSpecialHint* m_hint = nullptr;
    QWidget* m_tipsPage = nullptr;
    QWidget* m_modulePages[3] = {};
    QStackedWidget* m_moduleStacks[3] = {};
    QLabel* m_emptyLabels[3] = {};
    QTableView* m_entryGrid = nullptr;
    std::unique_ptr<pv::DataCursor> m_entryCursor;
    std::unique_ptr<pv::DataTableModel> m_entryModel;
    QTableView* m_noteGrid = nullptr;
    std::unique_ptr<pv::DataCursor> m_noteCursor;
    std::unique_ptr<pv::DataTableModel> m_noteModel;
    QListView* m_photoCards = nullptr;
    std::unique_ptr<pv::DataCursor> m_photoCursor;
    std::unique_ptr<pv::DataTableModel> m_photoModel;
};
