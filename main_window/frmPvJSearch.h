#pragma once
// The search window: a top-level window around one search frame. Several can be open at once; each
// frees itself when closed and refuses to close while its search runs (the program's own close
// cancels the search instead).
#include "core/ui/frmTask.h"
#include "core/ui/PvJArticleTitleInfo.h"
#include "main_window/PvJDataSearchThread.h"

#include <functional>

class QAction;
class QMenu;
class TframSearch;
namespace pv {
class CommandBar;
}

class TfrmPvJSearch : public TfrmTask {
    Q_OBJECT
public:
    explicit TfrmPvJSearch(QWidget* parent = nullptr, TPvJDataSearchThread::DBTaskFactory Factory = {});
    ~TfrmPvJSearch() override;

    // Opens a new search window that searches at once.
    static TfrmPvJSearch* OpenSearchWithCriteria(const TPvJSearchInfoRec& Criteria);
    // Opens a new search window with only the module's box ticked (0 entries, 1 notes, 2 photos).
    static TfrmPvJSearch* OpenSearchPage(int Module);
    // Where new windows get their database instances (tests); empty: the session's.
    static void SetDBTaskFactory(TPvJDataSearchThread::DBTaskFactory Factory);
    // Closes every open search window, cancelling their searches (the program's end).
    static void CloseAll();

    void ShowSearch(const TPvJSearchInfoRec& Criteria);
    void ShowSearchPage(int Module);

    TframSearch* Frame() const { return framSearch; }
    // Printing of entries (the print set-up and queue); the program and tests put theirs here.
    using PrintHandler = std::function<void(const TPvJArticleTitleInfoArray& Entries, QWidget* Owner)>;
    static void SetPrintHandler(PrintHandler Handler);

    QAction* acEdit = nullptr;
    QAction* acPrint = nullptr;
    QAction* acPrintSelected = nullptr;
    QAction* acPrintAll = nullptr;
    QAction* acInfoBar = nullptr;
    QAction* acShowHideRibbon = nullptr;
    QAction* acCopy = nullptr;
    // "Google" and "Wikipedia" of the engine popup, and the "Default Search Service" pair.
    QAction* acEngine[2] = {};
    QAction* acDefaultEngine[2] = {};
    QMenu* pmRecord = nullptr;
    QMenu* pmWeb = nullptr;
    QMenu* pmEngine = nullptr;

protected:
    void GetFormSettingsName(QString& Name) override { Name = QStringLiteral("Search"); }
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    void reject() override;

private:
    bool mayClose();
    void activePageChanged(int Kind, int Count);
    void print(bool All);
    void setRibbonMinimized(bool Minimized);
    void markDefaultEngine(int Engine);
    void loadLayout();
    void saveLayout();

    pv::CommandBar* ribbon = nullptr;
    TframSearch* framSearch = nullptr;
};
