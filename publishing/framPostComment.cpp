/*
 * Shows a blog list's comments of one status as cards and turns the commands on them into calls to
 * the task manager. LoadComments fills the data module, remembers the list and status, and works
 * out which buttons the cards offer; the card view then asks for each card's button line as it
 * needs it. Commands reach comments in two ways: the methods for selected comments go through the
 * selection, while a card's buttons start from the clicked row. Without a task manager, status
 * changes, deletions and task commands do nothing.
 */
#include "publishing/framPostComment.h"

#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "platform/Exception.h"
#include "platform/data/DataCursor.h"
#include "task_hub/dmQeTaskManager.h"

#include <QItemSelectionModel>
#include <QVBoxLayout>

namespace framPostCommentLocal {

const QString kCommentDeleteQuestion = QStringLiteral("Do you want to delete selected comments?");

// Comment and author addresses come from the blog: only web addresses are opened.
void openCommentAddress(const QString& address)
{
    if (pv::isWebAddress(address))
        pv::openOutsideLink(address.trimmed());
}

// Painting is switched on again in the destructor, so it comes back even when an action throws.
struct CommentUpdatesOff {
    QWidget* w;
    explicit CommentUpdatesOff(QWidget* widget) : w(widget) { w->setUpdatesEnabled(false); }
    ~CommentUpdatesOff() { w->setUpdatesEnabled(true); }
};

} // namespace framPostCommentLocal

using namespace framPostCommentLocal;

TframPostComment::TframPostComment(QWidget* Owner) : pv::Frame(Owner), m_data(std::make_unique<TdmBlogPostComment>())
{
    setObjectName(QStringLiteral("framPostComment"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cvPostComment = new pv::CardView(this);
    cvPostComment->setObjectName(QStringLiteral("cvPostComment"));
    layout->addWidget(cvPostComment);
    const pv::DataCursor& c = m_data->Cursor();
    using Row = pv::CardRow;
    // Fields are looked up by name once and kept as indexes, so the cursor must already have its
    // fields here, before any comments are loaded. The button row has no field and passes -1.
    cvPostComment->setRows({
        {QString(), c.fieldIndex(QStringLiteral("PQZJAR_ARTICLE_TITLE")), Row::Category, false, 0},
        {QStringLiteral("Comment"), c.fieldIndex(QStringLiteral("PQZJPCM_TEXT_CONTENT")), Row::Memo, true, 12},
        {QStringLiteral("Author"), c.fieldIndex(QStringLiteral("PQZJPCM_AUTHOR_NAME")), Row::Text, true, 0},
        {QStringLiteral("Date"), c.fieldIndex(QStringLiteral("PQZJPCM_PUBLISH_DATE")), Row::DateTime, true, 0},
        {QString(), -1, Row::Buttons, false, 0},
    });
    cvPostComment->setCardWidth(350);
    cvPostComment->setCaptionWidth(80);
    cvPostComment->setCardIndent(7);
    cvPostComment->setModel(m_data->GetDataSource());
    cvPostComment->ButtonsOf = [this](int row) { return ButtonLineOf(row); };
    connect(cvPostComment, &pv::CardView::buttonClicked, this, &TframPostComment::CardButtonClicked);
    connect(cvPostComment, &pv::CardView::cardContextMenu, this, [this](int row, const QPoint&) { CardContextMenu(row); });
    QAbstractItemModel* model = m_data->GetDataSource();
    // Changes to the model reach OnCommentCountChanged through these three signals, without a new
    // call to LoadComments.
    connect(model, &QAbstractItemModel::modelReset, this, &TframPostComment::countChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TframPostComment::countChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TframPostComment::countChanged);
    SetCardLayout(0);
}

TframPostComment::~TframPostComment()
{
    // the view lets go of the model before the data module goes
    cvPostComment->setModel(nullptr);
}

void TframPostComment::countChanged()
{
    if (OnCommentCountChanged)
        OnCommentCountChanged(GetCommentCount());
}

// Browse comes first and Remove last for every status. Status 2 with spam allowed gives Browse,
// Approve, Mark as Spam, Remove; status 3 gives Browse, Mark as Approved, Remove; status 1 without
// spam leaves just Browse and Remove.
QList<int> TframPostComment::ButtonsForState(int Status, bool SpamAllowed)
{
    QList<int> out{btnBrowse};
    if (Status == 2)
        out << btnApprove;
    if ((Status == 1 || Status == 2) && SpamAllowed)
        out << btnMarkAsSpam;
    if (Status == 3)
        out << btnMarkAsApproved;
    out << btnRemove;
    return out;
}

pv::CardButtonLine TframPostComment::ButtonLineOf(int Row) const
{
    // Button ids index this table directly, so its order must follow the ids, and an id put into
    // m_buttons must lie between 0 and 6.
    static const char* const hints[] = {"Reply", "Edit", "Browse", "Approve", "Mark as Spam", "Mark as Approved", "Remove"};
    pv::CardButtonLine line;
    const pv::DataCursor& c = m_data->Cursor();
    // The value is read by row number without moving the cursor, so drawing a card does not change
    // the current comment.
    const int task = int(c.valueAt(Row, c.fieldIndex(QStringLiteral("PQZJPCM_TASK_STATUS"))).toInt());
    line.text = PvJCommentTaskStatus::Message(task);
    // A pending task replaces the usual buttons: a running one can only be cancelled and an
    // unfinished one only removed, so no second command can be started from the card's buttons
    // meanwhile.
    if (PvJCommentTaskStatus::IsInProgress(task)) {
        line.buttons << pv::CardButton{btnCancel, QStringLiteral("Cancel"), QStringLiteral("Cancel")};
    } else if (PvJCommentTaskStatus::IsUnfinished(task)) {
        // the retry button of the pair is never shown
        line.buttons << pv::CardButton{btnTaskRemove, QStringLiteral("Remove Task"), QStringLiteral("取消任务")};
    } else {
        for (int b : m_buttons)
            line.buttons << pv::CardButton{b, QString::fromLatin1(hints[b]), QString::fromLatin1(hints[b])};
    }
    return line;
}

void TframPostComment::LoadComments(int BlogListId, int Status, int Period)
{
    m_blogListId = BlogListId;
    m_status = Status;
    {
        pv::HourglassCursor busy;
        // The controls stay detached while the rows are replaced; the local guard attaches them
        // again at the end of the block, also when loading throws.
        m_data->Cursor().disableControls();
        struct On {
            pv::DataCursor& c;
            ~On() { c.enableControls(); }
        } on{m_data->Cursor()};
        m_data->LoadComments(BlogListId, std::uint8_t(Status), Period);
    }
    // Only status 1 asks the task manager, and without one the answer is no. For other statuses
    // the flag is simply true, which matters for status 2 alone, as ButtonsForState ignores it
    // elsewhere.
    m_spam = Status == 1 ? (dmQeTaskManager && dmQeTaskManager->CanMarkCommentsAsSpam(BlogListId)) : true;
    m_buttons = ButtonsForState(Status, m_spam);
    // The selection belonged to the previous rows, and the repaint is needed because the button
    // set was worked out only after the rows had arrived.
    cvPostComment->clearSelection();
    cvPostComment->viewport()->update();
    countChanged();
}

int TframPostComment::CountStoredComments(int BlogListId, int Status)
{
    return m_data->CountStoredComments(BlogListId, std::uint8_t(Status));
}

int TframPostComment::GetCommentCount() const
{
    return m_data->GetCommentCount();
}

int TframPostComment::GetSelectedCount() const
{
    // the view selects the cards' own column only
    int n = 0;
    // A selected row may report several indexes, one for each column, so only those in the card
    // column are counted: one per card.
    if (cvPostComment->selectionModel())
        for (const QModelIndex& index : cvPostComment->selectionModel()->selectedIndexes())
            n += index.column() == cvPostComment->modelColumn() ? 1 : 0;
    return n;
}

pv::DataCursor* TframPostComment::GetDataSet() const
{
    return &m_data->Cursor();
}

void TframPostComment::SelectAll()
{
    cvPostComment->selectAll();
}

void TframPostComment::SetCardLayout(int Kind)
{
    cvPostComment->setCardLayout(Kind);
}

QList<TPvJBlogPostCommentRec> TframPostComment::selectedComments() const
{
    QList<TPvJBlogPostCommentRec> out;
    if (!cvPostComment->selectionModel())
        return out;
    // selection order: the order in which the cards were selected
    for (const QModelIndex& index : cvPostComment->selectionModel()->selectedIndexes()) {
        if (index.column() != cvPostComment->modelColumn())
            continue;
        // Each comment is copied out by its id, so the list stays valid when the model changes
        // later; a row whose comment can't be fetched is left out.
        TPvJBlogPostCommentRec c;
        if (m_data->GetComment(m_data->CommentIdAt(index.row()), c))
            out << c;
    }
    return out;
}

void TframPostComment::forSelected(const std::function<void(const TPvJBlogPostCommentRec&)>& action)
{
    // The comments are collected before the first action runs, so an action that changes rows or
    // the selection can't disturb the loop.
    const QList<TPvJBlogPostCommentRec> comments = selectedComments();
    pv::HourglassCursor busy;
    CommentUpdatesOff off(cvPostComment);
    for (const TPvJBlogPostCommentRec& c : comments)
        action(c);
}

void TframPostComment::editStatus(const TPvJBlogPostCommentRec& c, std::uint8_t kind, std::int32_t blogListId)
{
    // The callers pass kind 1 to approve and 3 to mark as spam. The call carries the text and both
    // ids, so the task manager need not look at the card.
    if (dmQeTaskManager)
        dmQeTaskManager->EditCommentStatus(c.Id, c.PostPropertyId, kind, blogListId, c.TextContent, c.CommentId);
}

void TframPostComment::deleteComment(const TPvJBlogPostCommentRec& c, std::int32_t blogListId)
{
    if (dmQeTaskManager)
        dmQeTaskManager->DeleteComment(c.Id, c.PostPropertyId, blogListId, c.TextContent, c.CommentId);
}

void TframPostComment::BrowseSelectedComments()
{
    forSelected([](const TPvJBlogPostCommentRec& c) { openCommentAddress(c.Permalink); });
}

void TframPostComment::BrowseSelectedCommentAuthors()
{
    forSelected([](const TPvJBlogPostCommentRec& c) {
        // Comments without an author address are passed over, and the rest of the selection is
        // still opened.
        if (!c.AuthorInfo.Url.trimmed().isEmpty())
            openCommentAddress(c.AuthorInfo.Url);
    });
}

void TframPostComment::ApproveSelectedComments()
{
    forSelected([this](const TPvJBlogPostCommentRec& c) { editStatus(c, 1, m_blogListId); });
}

void TframPostComment::MarkSelectedCommentsAsSpam()
{
    forSelected([this](const TPvJBlogPostCommentRec& c) { editStatus(c, 3, m_blogListId); });
}

void TframPostComment::DeleteSelectedComments()
{
    // The question is asked once for the whole selection, before the busy cursor is shown and
    // painting is switched off.
    if (AskYesNo(kCommentDeleteQuestion, this) != kMrYes)
        return;
    forSelected([this](const TPvJBlogPostCommentRec& c) { deleteComment(c, m_blogListId); });
}

void TframPostComment::removeTask(const TPvJBlogPostCommentRec& c)
{
    const std::uint16_t type = PvJCommentTaskStatus::JobTypeOf(c.TaskStatus);
    // Type 0 means the comment's task status has no matching job, so there is nothing to look up.
    if (!type || !dmQeTaskManager)
        return;
    try {
        // The task status on the card is cleared to 0 only when the deletion reports success;
        // otherwise the card keeps its message and buttons.
        if (dmQeTaskManager->TaskMaintenance().DeleteTaskByReference(type, c.Id, false))
            m_data->CommentTaskStatus(c.Id, 0);
    } catch (const pv::Exception& e) {
        // the job is gone: the card keeps its state
        ShowErrorMessage(e.message(), this);
    }
}

void TframPostComment::cancelTask(const TPvJBlogPostCommentRec& c)
{
    const std::uint16_t type = PvJCommentTaskStatus::JobTypeOf(c.TaskStatus);
    if (!type || !dmQeTaskManager)
        return;
    try {
        // Only the request is made here; the card's status is not touched, unlike in removeTask.
        dmQeTaskManager->TaskMaintenance().CancelTaskByReference(type, c.Id);
    } catch (const pv::Exception& e) {
        ShowErrorMessage(e.message(), this);
    }
}

void TframPostComment::CardButtonClicked(int Row, int ButtonId)
{
    // The row comes from the view, so it is checked against the loaded comments before the cursor
    // moves there.
    if (Row < 0 || Row >= GetCommentCount())
        return;
    // GetCurrentComment reads at the cursor, so the cursor must be on the clicked card first.
    m_data->Cursor().setPosition(Row);
    TPvJBlogPostCommentRec c;
    if (!m_data->GetCurrentComment(c))
        return;
    // Browse goes through the selection, while the other buttons act on the clicked comment alone.
    // They use that comment's own blog list id, where the methods for selected comments use the id
    // given to LoadComments.
    switch (ButtonId) {
    case btnBrowse: BrowseSelectedComments(); break;
    case btnApprove:
    case btnMarkAsApproved: editStatus(c, 1, c.BlogListId); break;
    case btnMarkAsSpam: editStatus(c, 3, c.BlogListId); break;
    case btnRemove:
        if (AskYesNo(kCommentDeleteQuestion, this) == kMrYes)
            deleteComment(c, c.BlogListId);
        break;
    case btnTaskRemove: removeTask(c); break;
    case btnCancel: cancelTask(c); break;
    default: break;
    }
}

void TframPostComment::CardContextMenu(int Row)
{
    if (Row < 0 || !OnCommentPopup)
        return;
    // The author link is offered by default and withdrawn only when a single card is selected and
    // the clicked comment has a blank author address. With several selected it stays, because
    // browsing skips the authors without one.
    bool authorLink = true;
    if (GetSelectedCount() == 1) {
        TPvJBlogPostCommentRec c;
        if (m_data->GetComment(m_data->CommentIdAt(Row), c) && c.AuthorInfo.Url.trimmed().isEmpty())
            authorLink = false;
    }
    OnCommentPopup(m_status, authorLink);
}
