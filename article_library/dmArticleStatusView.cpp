/*
 * Builds an in-memory table of article states, one root with six children, and keeps two cursors
 * over it. The main cursor carries the focused state, which callers set and read by status type.
 * The summary cursor sees the same rows without the root and has its own position, so a choice
 * made there reaches the main cursor only through FocusSummaryRow.
 */
#include "article_library/dmArticleStatusView.h"

#include "platform/data/DataCursor.h"

TdmArticleStatusView* dmArticleStatusView = nullptr;

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

// The order of the rows comes from SequenceIndex, not from this array: All Entries has 7 and so
// sorts last, after Shared with 6.
const TPvLkArticleStatusRec kStatusNodes[] = {
    {"All Entries", 1, 7}, {"To be Synchronized", 3, 2}, {"Draft", 4, 3}, {"Locked", 5, 4}, {"Private", 6, 5}, {"Shared", 7, 6},
};

} // namespace

TdmArticleStatusView::TdmArticleStatusView()
{
    cdsArticleStatusTable = pv::DataTable::create({DataField(QStringLiteral("Id"), FieldType::AutoInc), DataField(QStringLiteral("Pid"), FieldType::Integer),
                                                   DataField(QStringLiteral("StatusName"), FieldType::WideString, 50),
                                                   DataField(QStringLiteral("StatusType"), FieldType::Integer),
                                                   DataField(QStringLiteral("SequenceIndex"), FieldType::Integer)});
    cdsArticleStatus = std::make_unique<pv::DataCursor>(cdsArticleStatusTable);
    cdsArticleStatus->setIndexFieldNames(QStringLiteral("SequenceIndex"));
    cdsStatusSummaryView = std::make_unique<pv::DataCursor>(*cdsArticleStatus, true);
    cdsStatusSummaryView->setIndexFieldNames(QStringLiteral("SequenceIndex"));
    // Among the rows added below, only the root has StatusType 0, so the summary shows the six
    // states without it.
    cdsStatusSummaryView->setFilter(QStringLiteral("StatusType <> %1").arg(0));
    cdsStatusSummaryView->setFiltered(true);

    const int root = AddStatusNode(QStringLiteral("Jotara"), 0, 0, 0);
    for (const TPvLkArticleStatusRec& node : kStatusNodes)
        AddStatusNode(QString::fromLatin1(node.Name), node.StatusType, root, node.SequenceIndex);
    FocusStatusType(1);
}

TdmArticleStatusView::~TdmArticleStatusView() = default;

int TdmArticleStatusView::AddStatusNode(const QString& Name, int StatusType, int ParentId, int SequenceIndex)
{
    pv::DataCursor& c = *cdsArticleStatus;
    c.disableControls();
    c.append();
    c.setValue(QStringLiteral("Pid"), ParentId);
    c.setValue(QStringLiteral("StatusName"), Name);
    c.setValue(QStringLiteral("StatusType"), StatusType);
    c.setValue(QStringLiteral("SequenceIndex"), SequenceIndex);
    c.post();
    // The table assigns Id itself, so it is read back after the post, while the new row is still
    // current. The constructor passes the root's Id on as the Pid of the six states.
    const int id = int(c.asInteger(QStringLiteral("Id")));
    c.enableControls();
    return id;
}

void TdmArticleStatusView::FocusStatusType(int StatusType)
{
    cdsArticleStatus->disableControls();
    cdsArticleStatus->locate(QStringLiteral("StatusType"), DataValue(StatusType));
    cdsArticleStatus->enableControls();
}

int TdmArticleStatusView::GetFocusedStatusType() const
{
    // 0 stands for an empty table as well as for the focused root.
    return cdsArticleStatus->isEmpty() ? 0 : int(cdsArticleStatus->asInteger(QStringLiteral("StatusType")));
}

void TdmArticleStatusView::FocusSummaryRow()
{
    if (cdsStatusSummaryView->isEmpty())
        return;
    cdsArticleStatus->locate(QStringLiteral("Id"), cdsStatusSummaryView->value(QStringLiteral("Id")));
}
