#pragma once
// The status view of My Articles: a fixed tree of entry states.
// Created by the start-up sequence without owner. Main thread only.
#include <QString>
#include <memory>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

struct TPvLkArticleStatusRec {
    const char* Name;
    short StatusType;
    int SequenceIndex;
};

class TdmArticleStatusView {
public:
    TdmArticleStatusView();
    ~TdmArticleStatusView();
    TdmArticleStatusView(const TdmArticleStatusView&) = delete;
    TdmArticleStatusView& operator=(const TdmArticleStatusView&) = delete;

    int AddStatusNode(const QString& Name, int StatusType, int ParentId, int SequenceIndex);
    void FocusStatusType(int StatusType);
    int GetFocusedStatusType() const;
    void FocusSummaryRow();

    std::shared_ptr<pv::DataTable> cdsArticleStatusTable;
    std::unique_ptr<pv::DataCursor> cdsArticleStatus;
    std::unique_ptr<pv::DataCursor> cdsStatusSummaryView;
};

// Set while the object exists.
extern TdmArticleStatusView* dmArticleStatusView;
