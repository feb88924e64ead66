#pragma once
// "Aritcles Locked": shown before publishing entries that carry the publish lock. OK unlocks every
// listed entry in the database; the draft and lock flags the menu set are left in the records.
// Made with new, executed once: like every form it frees itself after its modal run.
#include "core/ui/frmPvQjDialog.h"
#include "core/db/PvJPublishRequest.h"

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTableView;
namespace pv {
class DataTable;
class DataCursor;
class DataTableModel;
} // namespace pv

class TfrmPvJDlgArticleModeNotForPost : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgArticleModeNotForPost(QWidget* parent = nullptr);
    ~TfrmPvJDlgArticleModeNotForPost() override;

    // The modal result: 1 OK (entries unlocked), 2 Cancel. articles comes back with the draft flags
    // as the dialog's menu left them and every lock cleared on OK. A failed unlock raises (entries
    // unlocked before it stay unlocked).
    int Execute(TPvLkArticleToPostArray& articles);
    // Every listed entry with its draft flag as the rows hold it now; its lock as the rows hold it, or
    // cleared after OK.
    void GetPostableArticles(TPvLkArticleToPostArray& articles) const;

    // How the dialog refreshes the main window's current view after unlocking (message 2247); set
    // once by the program. Unset, nothing is refreshed.
    static void SetMainViewRefresh(std::function<void()> refresh);

    QTableView* Grid() const { return m_grid; }
    QMenu* ActionMenu() const { return m_actionMenu; }
    QLabel* TextLabel() const { return m_text; }
    QLabel* HintLabel() const { return m_hint; }

    QAction* acUnsetUnlockAll = nullptr;
    QAction* acSetDraftLockAll = nullptr;
    QAction* acUnsetDraft = nullptr;
    QAction* acSetDraft = nullptr;
    QAction* acUnlock = nullptr;
    QAction* acLock = nullptr;

    std::shared_ptr<pv::DataTable> cdsArticleModeTable;
    // Filtered "LockMode = 1": what the grid shows.
    std::unique_ptr<pv::DataCursor> cdsArticleMode;

private:
    void setAll(int draftMode, int lockMode);
    void setCurrent(const char* field, int value);

    std::unique_ptr<pv::DataCursor> m_all;
    std::unique_ptr<pv::DataTableModel> m_model;
    QTableView* m_grid = nullptr;
    QMenu* m_actionMenu = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_hint = nullptr;
    TPvLkArticleToPostArray m_articles; // as they came, one per row
    QList<bool> m_wasLocked;            // per row
    bool m_unlocked = false;            // OK cleared the locks
};
