#pragma once
// The month view of My Articles: the twelve months of one year with their entry counts.
// Created by the start-up sequence without owner. Main thread only.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QString>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// One cursor over the months (a view and a lookup clone), owned by the module.
class TPvJArticleMonthViewDataController {
public:
    explicit TPvJArticleMonthViewDataController(const std::shared_ptr<pv::DataTable>& table);
    ~TPvJArticleMonthViewDataController();

    int GetFocusedMonth() const;
    void FocusMonth(int Month);
    // False hides the root row.
    void SetShowRoot(bool Value);
    bool ShowRoot() const { return m_showRoot; }
    pv::DataCursor& View() const { return *m_view; }

private:
    std::unique_ptr<pv::DataCursor> m_view;
    std::unique_ptr<pv::DataCursor> m_lookup;
    bool m_showRoot = true;
};

class TdmArticleMonthViewMode {
public:
    TdmArticleMonthViewMode();
    ~TdmArticleMonthViewMode();
    TdmArticleMonthViewMode(const TdmArticleMonthViewMode&) = delete;
    TdmArticleMonthViewMode& operator=(const TdmArticleMonthViewMode&) = delete;

    void Load();
    void SetYear(int Year);
    void Refresh() { SetYear(Year); }
    int GetMonthArticleCount(int Month) const;
    TPvJArticleMonthViewDataController* CreateController();
    void UnregisterController(TPvJArticleMonthViewDataController* Controller);
    void SetLastActiveMonth(int Month) { LastActiveMonth = Month; }

    int Year = 0;
    int LastActiveMonth = 0;
    std::shared_ptr<pv::DataTable> cdsMonthViewModeTable;
    std::unique_ptr<pv::DataCursor> cdsMonthViewMode;
    std::unique_ptr<pv::DataCursor> cdsMonthViewModeProcess;

    // The store the counts come from (the session's article store when unset).
    pv::IntfPtr<IPvQjDBTaskArticle> ArticleStore;

private:
    IPvQjDBTaskArticle* store();
    std::vector<std::unique_ptr<TPvJArticleMonthViewDataController>> m_controllers;
};

// Set while the object exists.
extern TdmArticleMonthViewMode* dmArticleMonthViewMode;
