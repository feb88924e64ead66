/*
 * Shows where one entry has been published, as a tree of accounts, blog lists, posts, pages and
 * pings, and keeps it current while jobs run. SetArticleProperties loads the stored state with
 * Reload and then starts a status observer for the entry. Its reports may come on any thread; they
 * are copied, queued to the main thread and turned by JobReported into a status code, which
 * changes the tree at once and the entry's post list a little later. The user's commands move the
 * data cursor to the tree's current row first and then act on it.
 */
#include "publishing/framBlogArchive.h"

#include "blog_accounts/dmBloggingDB.h"
#include "blog_accounts/frmPvJDlgDeleteBlogConfirmation.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/dmImages.h"
#include "core/db/PvJQeTaskTaskInfo.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleTaskIntf.h"
#include "foundation/PvLinkOpener.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"
#include "publishing/PvJBlogTaskController.h"
#include "publishing/dmBlogArchive.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/frmPvJWizardAlertDetails.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedLayout>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int kArchiveBlogListImage = 151;

// The tree's icons: accounts their own, blog lists one for all, posts, pages and pings by state.
class TPvJArchiveLook : public QIdentityProxyModel {
public:
    TPvJArchiveLook(pv::DataTreeModel& tree, QObject* parent) : QIdentityProxyModel(parent), m_tree(tree) { setSourceModel(&tree); }

    // Changes nothing but the icon; every other role passes through to the source tree.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DecorationRole)
            return QIdentityProxyModel::data(index, role);
        // Row ids belong to the source tree, so the proxy's index has to be mapped back first.
        const pv::RowId row = m_tree.rowId(mapToSource(index));
        const pv::DataTable& table = m_tree.cursor().table();
        // The view may still ask about a row that has left the table; it gets no icon instead of a
        // read of a dead record.
        if (row == pv::kNoRow || !table.isLive(row))
            return {};
        const pv::DataRecord r = table.record(row);
        const int kind = int(r.asInteger(QStringLiteral("TaskType")));
        int image = -1;
        // An account without an image index yields -1, meaning no image.
        if (kind == PvArchiveNode::Account)
            image = r.isNull(QStringLiteral("AccountImageIndex")) ? -1 : int(r.asInteger(QStringLiteral("AccountImageIndex")));
        else if (kind == PvArchiveNode::BlogList)
            image = kArchiveBlogListImage;
        else
            image = TdmBlogArchive::StateImageIndex(int(r.asInteger(QStringLiteral("State"))), r.asBoolean(QStringLiteral("IsDraft")));
        return iconOf(image);
    }

private:
    // The view asks for icons on every paint, so each one is built once and kept. An icon in the
    // cache is not refreshed if the image list changes later.
    QVariant iconOf(int image) const
    {
        if (!dmImages || !dmImages->cximgl16x16.isValidIndex(image))
            return {};
        auto it = m_icons.find(image);
        if (it == m_icons.end())
            it = m_icons.insert(image, QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(image))));
        return it.value();
    }

    pv::DataTreeModel& m_tree;
    mutable QHash<int, QIcon> m_icons;
};

} // namespace

TframBlogArchive::TframBlogArchive(QWidget* parent) : QWidget(parent), m_data(std::make_unique<TdmBlogArchive>())
{
    setObjectName(QStringLiteral("framBlogArchive"));
    // ShowEmptyPanel casts the frame's layout back to this type, so the frame must keep a
    // QStackedLayout.
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackOne);

    tvArchive = new QTreeView(this);
    tvArchive->setObjectName(QStringLiteral("tvArchive"));
    tvArchive->setHeaderHidden(true);
    tvArchive->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click opens the entry, so it must not fold the row as well.
    tvArchive->setExpandsOnDoubleClick(false);
    tvArchive->setContextMenuPolicy(Qt::CustomContextMenu);
    m_look = new TPvJArchiveLook(*static_cast<pv::DataTreeModel*>(m_data->GetDataSource()), this);
    tvArchive->setModel(m_look);
    stack->addWidget(tvArchive);

    // Centred by its stretches whatever the frame's size.
    lmdpnfNoBlogPost = new QWidget(this);
    lmdpnfNoBlogPost->setObjectName(QStringLiteral("lmdpnfNoBlogPost"));
    auto* empty = new QVBoxLayout(lmdpnfNoBlogPost);
    empty->addStretch(1);
    lblNoBlogPost = new QLabel(QStringLiteral("Not shared yet."), lmdpnfNoBlogPost);
    lblNoBlogPost->setAlignment(Qt::AlignCenter);
    empty->addWidget(lblNoBlogPost);
    btnPublish = new QPushButton(QStringLiteral("Share"), lmdpnfNoBlogPost);
    btnPublish->setObjectName(QStringLiteral("btnPublish"));
    empty->addWidget(btnPublish, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    stack->addWidget(lmdpnfNoBlogPost);
    connect(btnPublish, &QPushButton::clicked, this, [this] {
        if (OnPublishRequest)
            OnPublishRequest(0, 0);
    });

    // Fills the member passed by reference. The actions are not attached to the tree; whoever
    // handles OnArchivePopup can get the right set from ActionsOfMenu.
    auto action = [this](QAction*& a, const char* name, const QString& caption, const QString& hint) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
    };
    action(acBrowseArchiveLink, "acBrowseArchiveLink", QStringLiteral("Browse"), QStringLiteral("Browse"));
    action(acCopyArhieveLink, "acCopyArhieveLink", QStringLiteral("&Copy URL to clipboard"), QStringLiteral("Copy URL to clipboard"));
    action(acDeleteBlog, "acDeleteBlog", QStringLiteral("Delete Jotara Post"), QStringLiteral("Delete Jotara Post"));
    action(acCancelTask, "acCancelTask", QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    action(acRetryFailedTask, "acRetryFailedTask", QStringLiteral("Resume"), QStringLiteral("Resume"));
    connect(acBrowseArchiveLink, &QAction::triggered, this, [this] { BrowseCurrent(); });
    connect(acCopyArhieveLink, &QAction::triggered, this, [this] {
        SyncCursor();
        TPvLkBlogArchiveRec e;
        // An empty link leaves the clipboard as it is.
        if (m_data->GetCurrentEntry(e) && !e.ValueLink.isEmpty())
            QGuiApplication::clipboard()->setText(e.ValueLink);
    });
    connect(acDeleteBlog, &QAction::triggered, this, [this] { DeleteCurrent(); });
    connect(acCancelTask, &QAction::triggered, this, [this] { CancelCurrent(); });
    connect(acRetryFailedTask, &QAction::triggered, this, [this] { RetryCurrent(); });

    // Not at once: the current row also moves while a row is being removed.
    connect(tvArchive->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ScheduleRefresh(); });
    connect(tvArchive, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        tvArchive->setCurrentIndex(index);
        SyncCursor();
        BrowseCurrent();
    });
    connect(tvArchive, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = tvArchive->indexAt(at);
        if (!index.isValid())
            return;
        tvArchive->setCurrentIndex(index);
        SyncCursor();
        // Called directly, because the change of current row only schedules a refresh, and the
        // menu needs the right action states now.
        UpdateActions();
        TPvLkBlogArchiveRec e;
        if (!m_data->GetCurrentEntry(e))
            return;
        const int kind = TdmBlogArchive::StateMenuKind(e.State);
        // A negative kind means the row's state has no menu.
        if (kind >= 0 && OnArchivePopup)
            OnArchivePopup(kind);
    });
    // Rows change under the current one as jobs report; read once the changes are over.
    for (auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(m_look, signal, this, [this] { ScheduleRefresh(); });
    connect(m_look, &QAbstractItemModel::dataChanged, this, [this] { ScheduleRefresh(); });

    // The first argument tells the two sources apart: the Share button sends 0 without a blog
    // list, a request from a row sends 1 with its blog list id.
    m_data->OnPublishRequest = [this](std::int32_t blogListId) {
        if (OnPublishRequest)
            OnPublishRequest(1, blogListId);
    };
    m_data->OnGetArticleTitle = [this] { return ArticleTitle(); };
    m_data->OnRowCountChanged = [this](int count) { ShowEmptyPanel(count); };
    // The controller is looked up at each call, so it may be created after the frame. Until then
    // no post counts as running.
    FindRunningPostTask = [](std::int32_t articleId, std::int32_t blogListId) {
        TPvLkRunningPostTaskRec info;
        return PvJBlogTaskController && PvJBlogTaskController->FindRunningPostTask(articleId, blogListId, info);
    };
    ShowEmptyPanel(0);
    UpdateActions();
}

TframBlogArchive::~TframBlogArchive()
{
    // No report arrives once the observer is gone; reports already posted go with this object.
    FreeObserver();
    // The proxy refers to the tree model inside m_data, and m_data is destroyed before the base
    // class deletes the children. So the view lets go of the proxy and the proxy is deleted here,
    // while its source still exists.
    tvArchive->setModel(nullptr);
    delete m_look;
    m_look = nullptr;
    m_task = nullptr;
    m_props = nullptr;
}

// May be called again at any time, as the pointer is cleared. If the task manager is already gone,
// the observer is only forgotten.
void TframBlogArchive::FreeObserver()
{
    if (!m_observer)
        return;
    if (dmQeTaskManager)
        dmQeTaskManager->TaskMaintenance().FreeStatusObserver(m_observer);
    m_observer = nullptr;
}

std::int32_t TframBlogArchive::ArticleId() const
{
    return m_props ? m_props->GetArticleId() : 0;
}

QString TframBlogArchive::ArticleTitle() const
{
    return m_props ? m_props->GetTitle() : QString();
}

// A null task, or one that gives no properties, unbinds the frame: the tree is emptied and no
// observer is started.
void TframBlogArchive::SetArticleTask(const pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    m_task = task;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    if (m_task)
        m_task->GetProperties(p);
    SetArticleProperties(p);
}

void TframBlogArchive::SetArticleProperties(const pv::IntfPtr<IPvQjArticleTaskProperties>& properties)
{
    m_props = properties;
    const std::int32_t articleId = ArticleId();
    // Set before Reload, which takes the article id from m_data. Without properties the id is 0.
    m_data->SetArticleId(articleId);
    Reload();
    FreeObserver();
    if (!dmQeTaskManager || !m_props)
        return;
    m_observer = dmQeTaskManager->TaskMaintenance().CreateStatusObserver();
    m_observer->ObserverName = QStringLiteral("Post Archive");
    m_observer->SetSourceFilter(articleId, 1);
    // Any thread: copy and hand over to the main thread.
    m_observer->OnTaskAdded = [this](const TPvJQeTaskTaskInfoRec& rec) { PostJob(rec); };
    m_observer->OnTaskChanged = [this](const TPvJQeTaskTaskInfoRec& rec) { PostJob(rec); };
    m_observer->OnCountsChanged = [this](const TPvJQeTaskCountsRec& counts) {
        // Only the number is captured, because the reference may no longer be valid when the
        // queued call runs.
        const int running = counts.InProgress;
        QMetaObject::invokeMethod(
            this,
            [this, running] {
                if (OnRunningTaskCountChanged)
                    OnRunningTaskCountChanged(running);
            },
            Qt::QueuedConnection);
    };
}

// Makes a copy that can be read after the observer's callback has returned, which PostJob needs
// for its queued call.
std::shared_ptr<TPvJQeTaskTaskInfo> TframBlogArchive::CopyJob(const TPvJQeTaskTaskInfoRec& rec)
{
    std::shared_ptr<TPvJQeTaskTaskInfo> copy;
    try {
        copy = std::make_shared<TPvJQeTaskTaskInfo>(rec);
    } catch (const std::exception&) {
        // A data object the copy does not take (a ping's): the plain fields still tell the state.
        TPvJQeTaskTaskInfoRec plain = rec;
        // The job's type, status and target survive this. Where the copy then has no data,
        // JobReported works with its defaults: no error, no link, published, no ping servers.
        plain.SpecializeData = nullptr;
        copy = std::make_shared<TPvJQeTaskTaskInfo>(plain);
    }
    // The ping services live only in the listed job's data, not in its stored text.
    if (const auto* from = dynamic_cast<const TPvJQeTaskPublishBlogPostDataInfo*>(rec.SpecializeData))
        if (auto* to = dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(copy->SpecializeData()))
            to->PingProviders = from->PingProviders;
    return copy;
}

void TframBlogArchive::PostJob(const TPvJQeTaskTaskInfoRec& rec)
{
    const std::shared_ptr<TPvJQeTaskTaskInfo> copy = CopyJob(rec);
    // The copy is freed with the call, handled or not (a frame that is gone never runs it).
    QMetaObject::invokeMethod(this, [this, copy] { JobReported(*copy); }, Qt::QueuedConnection);
}

// Rebuilds the tree from the entry's own post list; the database adds only the links. Painting is
// off until the rows are in and expanded, so the user does not see the tree being built up.
void TframBlogArchive::Reload()
{
    tvArchive->setUpdatesEnabled(false);
    m_data->Clear();
    TPvQjPostPropertiesArray posts;
    if (m_props)
        if (const pv::IntfPtr<IPvLkBlogPostList> list = m_props->GetBlogPostList())
            list->GetPostProperties(posts);
    const std::int32_t articleId = m_data->ArticleId();
    QHash<std::int64_t, QString> links;
    // One query fetches the links of all the entry's posts, keyed by blog list. Without an open
    // store the rows still appear, only without links.
    if (!posts.isEmpty() && articleId > 0 && dmQessikDB && dmQessikDB->DBTask()) {
        TPvQjExecResultRec result;
        links = dmQessikDB->DBTask()->BlogPost()->GetPostPermalinks(articleId, result);
    }
    for (const TPvQjPostPropertyInfoRec& post : posts) {
        // The running job is looked up only for statuses whose meaning depends on it; for the
        // others the condition stops at its first part.
        const bool running = TdmBlogArchive::LoadNeedsRunningTask(post.PostStatus) && FindRunningPostTask
                          && FindRunningPostTask(articleId, post.BlogListId);
        const int state = TdmBlogArchive::LoadedStateOf(post.PostStatus, running);
        // A negative state means that the stored status has no place in the archive.
        if (state < 0)
            continue;
        TPvLkBlogArchiveRec e;
        e.Id = m_data->NextTemporaryId();
        e.Pid = e.BlogListId = post.BlogListId;
        e.TaskType = post.IsPage ? PvArchiveNode::Page : PvArchiveNode::Post;
        e.IsDraft = !post.Flag2;
        e.ValueLink = links.value(post.BlogListId);
        e.State = std::uint8_t(state);
        // Only a status is loaded here, no error text. The two failure states get a general
        // message, so that ShowError has something to show.
        if (state == 3 || state == 9)
            e.ErrorInfo = {0, TdmBlogArchive::kPublishFailed, TdmBlogArchive::kPublishFailed};
        m_data->AddEntry(e);
    }
    tvArchive->expandAll();
    tvArchive->setUpdatesEnabled(true);
    ShowEmptyPanel(m_data->RowCount());
    // Picks the first row only if nothing is current.
    if (!tvArchive->currentIndex().isValid() && m_look->rowCount() > 0)
        tvArchive->setCurrentIndex(m_look->index(0, 0));
    UpdateActions();
}

int TframBlogArchive::GetPublishedBlogCount() const
{
    return m_data->BlogListCount();
}

int TframBlogArchive::GetPublishedCount() const
{
    return m_data->PublishedBlogListCount();
}

void TframBlogArchive::ShowEmptyPanel(int rowCount)
{
    auto* stack = static_cast<QStackedLayout*>(layout());
    stack->setCurrentWidget(rowCount == 0 ? lmdpnfNoBlogPost : static_cast<QWidget*>(tvArchive));
}

// The view's index belongs to the proxy and is mapped to the source before its row id is read.
// With no current row the cursor stays put, so callers that care must test currentIndex
// themselves, as UpdateActions does.
void TframBlogArchive::SyncCursor()
{
    auto* tree = static_cast<pv::DataTreeModel*>(m_data->GetDataSource());
    const QModelIndex current = tvArchive->currentIndex();
    if (current.isValid())
        m_data->Cursor().gotoRow(tree->rowId(m_look->mapToSource(current)));
}

// Goes the opposite way to SyncCursor: from the id to the table row, to the source index, to the
// proxy index. An unknown id, or a row the tree does not show, returns false and leaves the
// current row alone.
bool TframBlogArchive::FocusRow(std::int32_t id)
{
    auto* tree = static_cast<pv::DataTreeModel*>(m_data->GetDataSource());
    const int at = m_data->cdsBlogArchiveClone->find(QStringLiteral("Id"), {pv::DataValue(id)});
    if (at < 0)
        return false;
    const QModelIndex index = m_look->mapFromSource(tree->indexOf(m_data->cdsBlogArchiveClone->rowAt(at)));
    if (!index.isValid())
        return false;
    tvArchive->setCurrentIndex(index);
    SyncCursor();
    UpdateActions();
    return true;
}

// The kinds are those passed to OnArchivePopup. Kind 1 offers cancel but no delete, and kinds
// other than 1 to 3 get the plain set without cancel or resume.
QList<QAction*> TframBlogArchive::ActionsOfMenu(int kind) const
{
    switch (kind) {
    case 1: return {acBrowseArchiveLink, acCopyArhieveLink, acCancelTask};
    case 2: return {acRetryFailedTask, acCancelTask, acDeleteBlog};
    case 3: return {acRetryFailedTask, acCancelTask, acBrowseArchiveLink, acCopyArhieveLink, acDeleteBlog};
    default: return {acBrowseArchiveLink, acCopyArhieveLink, acDeleteBlog};
    }
}

void TframBlogArchive::ScheduleRefresh()
{
    // Many reports in a row: the tree is expanded and the actions read once after them.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a change during it can schedule another pass
            // instead of being swallowed.
            m_refreshPending = false;
            tvArchive->expandAll();
            UpdateActions();
        },
        Qt::QueuedConnection);
}

void TframBlogArchive::UpdateActions()
{
    // The view's current row may have gone with a report.
    SyncCursor();
    TPvLkBlogArchiveRec e;
    // The view's index is tested as well, because the cursor keeps its old row when the tree has
    // no current one.
    const bool current = tvArchive->currentIndex().isValid() && m_data->GetCurrentEntry(e);
    const bool hasLink = current && !e.ValueLink.isEmpty();
    const bool post = current && (e.TaskType == PvArchiveNode::Post || e.TaskType == PvArchiveNode::Page);
    acBrowseArchiveLink->setEnabled(hasLink);
    acCopyArhieveLink->setEnabled(hasLink);
    acDeleteBlog->setEnabled(current && m_data->CanDelete(e));
    acCancelTask->setEnabled(post);
    acRetryFailedTask->setEnabled(post);
}

void TframBlogArchive::OpenLink(const QString& link)
{
    // Only web addresses are opened: the archive lists what blogs answered.
    if (pv::isWebAddress(link))
        pv::openOutsideLink(link.trimmed());
}

// What happens depends on the row. A failed post opens the error details, a draft post asks to be
// published, and everything else, pages included, opens its link. The failure test comes first, so
// a draft that failed shows its error.
void TframBlogArchive::BrowseCurrent()
{
    SyncCursor();
    TPvLkBlogArchiveRec e;
    if (!m_data->GetCurrentEntry(e))
        return;
    if (e.TaskType == PvArchiveNode::Post) {
        if (e.State == 3 || e.State == 9 || e.State == 15) {
            ShowError(e);
            return;
        }
        if (e.IsDraft) {
            if (m_data->OnPublishRequest)
                m_data->OnPublishRequest(e.Pid);
            return;
        }
    }
    OpenLink(m_data->LinkOf(e));
}

void TframBlogArchive::ShowError(const TPvLkBlogArchiveRec& e)
{
    TPvQjAlertInfoRec alert;
    // States 3, 9 and 15 become alert kinds 0, 1 and 2; BrowseCurrent calls this for just these
    // states.
    alert.Kind = e.State == 3 ? 0 : e.State == 9 ? 1 : 2;
    alert.Status.Succeeded = false;
    alert.Status.ErrorInfo = e.ErrorInfo;
    alert.BlogInfo.ArticleId = m_data->ArticleId();
    alert.BlogInfo.EntryTitle = ArticleTitle();
    alert.BlogInfo.BlogListId = e.Pid;
    TPvLkBlogArchiveRec blogList;
    // The name is on the parent row; if that row is missing, the alert has no blog name.
    if (m_data->GetEntry(e.Pid, blogList))
        alert.BlogInfo.BlogName = blogList.ValueName;
    int result = 0;
    {
        TfrmPvJWizardAlertDetails details(this);
        if (dmImages)
            details.GetNewPostPicture() = dmImages->cximgl32x32.image(alert.Kind == 2 ? 81 : 79);
        details.btnRetry->setVisible(true);
        result = details.ShowAlertDetails(alert);
    }
    // By now the dialog is destroyed, as its block has ended, so the request does not run
    // underneath it.
    if (result == 1 && m_data->OnPublishRequest)
        m_data->OnPublishRequest(e.Pid);
}

// Deletes in one of two ways. Archive only removes the record from the store, the entry and the
// tree and leaves the blog alone; otherwise the row is marked at once and the controller is asked
// to delete the post, with the final state left to the job's reports.
void TframBlogArchive::DeleteCurrent()
{
    SyncCursor();
    TPvLkBlogArchiveRec e;
    if (!m_data->GetCurrentEntry(e) || !m_data->CanDelete(e))
        return;
    const std::int32_t blogListId = TdmBlogArchive::BlogListOfRow(e);
    const std::int32_t articleId = m_data->ArticleId();
    int answer = 0;
    bool archiveOnly = false;
    {
        TfrmPvJDlgDeleteBlogConfirmation confirmation(this);
        answer = confirmation.Execute(pv::Format(QStringLiteral("Do you want to delete \"%s\"?"), ArticleTitle()));
        archiveOnly = confirmation.IsArchiveOnly();
    }
    // Any answer but 6 leaves everything as it was.
    if (answer != 6)
        return;
    if (archiveOnly) {
        if (dmBloggingDB)
            dmBloggingDB->DeletePostProperty(articleId, blogListId);
        // The entry's own list too: saving the entry would otherwise store the post again.
        if (m_props)
            if (const pv::IntfPtr<IPvLkBlogPostList> list = m_props->GetBlogPostList())
                for (pv::IntfPtr<IPvLkBlogPostInfo> post;; post = {}) {
                    // Repeats until the search finds nothing, in case the list holds more than one
                    // post for the blog list. The loop clears post between passes, so an earlier
                    // hit is not mistaken for a new one.
                    list->FindByBlogList(blogListId, post);
                    if (!post)
                        break;
                    list->DeleteByBlogList(blogListId);
                }
        m_data->RemoveBlogList(blogListId);
        return;
    }
    // A blog list has either a post or a page row, so the second search runs only if the first
    // returns 0. With neither, status 112 is applied to the blog list instead, the code
    // PostStatusOfJob gives for a delete job of status 1.
    std::int32_t postId = m_data->FindChild(blogListId, PvArchiveNode::Post);
    if (postId == 0)
        postId = m_data->FindChild(blogListId, PvArchiveNode::Page);
    if (postId != 0)
        m_data->SetState(postId, 14);
    else
        m_data->ApplyPostStatus(blogListId, QString(), kArchiveNoScheduleTime, {}, false, 112);
    if (PvJBlogTaskController)
        PvJBlogTaskController->DeletePost(articleId, blogListId);
    UpdateActions();
}

void TframBlogArchive::CancelCurrent()
{
    SyncCursor();
    TPvLkBlogArchiveRec e;
    if (!m_data->GetCurrentEntry(e) || (e.TaskType != PvArchiveNode::Post && e.TaskType != PvArchiveNode::Page))
        return;
    // If the cancel request is accepted, the row stays until the job reports that it was
    // cancelled. If there is no observer or it cancels nothing, no such report will come, so the
    // row is removed here.
    if (!m_observer || !m_observer->CancelTask(m_data->ArticleId(), e.Pid))
        m_data->RemoveBlogList(e.Pid);
}

void TframBlogArchive::RetryCurrent()
{
    SyncCursor();
    TPvLkBlogArchiveRec e;
    if (!m_data->GetCurrentEntry(e) || (e.TaskType != PvArchiveNode::Post && e.TaskType != PvArchiveNode::Page))
        return;
    // The row is not touched; its state changes when the job reports again.
    if (m_observer)
        m_observer->RetryTask(m_data->ArticleId(), e.Pid);
}

void TframBlogArchive::SetPingInProgress(std::int32_t blogListId)
{
    m_data->SetPingState(blogListId, 21);
}

// Short form for callers without a schedule time or an error.
void TframBlogArchive::SetPostStatus(std::int32_t blogListId, const QString& permalink, bool draft, std::int16_t code)
{
    UpdatePostStatus(blogListId, permalink, kArchiveNoScheduleTime, {}, draft, code);
}

// Updates the tree now and the entry's post list from the event loop, through StorePostStatus.
void TframBlogArchive::UpdatePostStatus(std::int32_t blogListId, const QString& permalink, double scheduleTime,
                                        const TPvJErrorInfoRec& error, bool draft, std::int16_t code)
{
    // Codes 60 to 62 are stored in the entry even when ApplyPostStatus returns false for them. It
    // stands on the left of the condition below, so it runs for these codes too.
    const bool waiting = code >= 60 && code <= 62;
    // Codes outside the table change nothing, in the tree or in the entry.
    if (!m_data->ApplyPostStatus(blogListId, permalink, scheduleTime, error, draft, code) && !waiting)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, blogListId, code] {
            try {
                StorePostStatus(blogListId, code);
            } catch (const std::exception& e) {
                // Nothing above the event loop would catch it: the user reads it instead.
                ShowErrorMessage(QString::fromUtf8(e.what()), this);
            }
        },
        Qt::QueuedConnection);
    // A new state changes the row's icon, so the visible rows are painted again.
    tvArchive->viewport()->update();
    ScheduleRefresh();
}

// Writes a status into the entry's post list, adding a post if the blog list has none. The step
// number exists for the error text: if adding a post to blog list 7 throws, the message ends in
// "(Failed at: 4; DBBlogListId: 7)".
void TframBlogArchive::StorePostStatus(std::int32_t blogListId, std::int16_t code)
{
    int step = 1;
    try {
        const pv::IntfPtr<IPvLkBlogPostList> list = m_props ? m_props->GetBlogPostList() : pv::IntfPtr<IPvLkBlogPostList>();
        if (!list)
            return;
        // Code 12 is what a delete job of status 3 yields: the post leaves the entry instead of
        // getting a status.
        if (code == 12) {
            step = 2;
            list->DeleteByBlogList(blogListId);
            step = 3;
            return;
        }
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        list->FindByBlogList(blogListId, post);
        if (!post) {
            step = 4;
            const int index = list->Add(m_data->ArticleId(), blogListId);
            step = 5;
            list->GetItem(index, post);
            // The hub stored the job's post row: the entry's post is that row, so that reading the row
            // again later updates this post instead of adding a second one for the blog list.
            if (dmQessikDB && dmQessikDB->DBTask()) {
                TPvQjExecResultRec result;
                TPvLkPostTaskInfoRec stored;
                // If the row cannot be read, the new post simply stays without a row id and still
                // gets its status below.
                if (dmQessikDB->DBTask()->BlogPost()->GetPostTaskInfo(m_data->ArticleId(), blogListId, result, stored) && !result.Failed) {
                    post->SetPostPropertyId(std::int32_t(stored.PostRowId));
                    post->SetIsPage(stored.IsPage);
                }
            }
        }
        step = 6;
        post->SetPostStatus(code);
    } catch (const std::exception& e) {
        throw pv::Exception(QString::fromUtf8(e.what()) + pv::Format(QStringLiteral("(Failed at: %d; DBBlogListId: %d)"), step, blogListId));
    }
}

// Writes straight to the database, whereas StorePostStatus changes the entry's list in memory.
// Does nothing without an open store.
void TframBlogArchive::StoreInStore(std::int32_t blogListId, std::int32_t status)
{
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return;
    TPvQjExecResultRec result;
    dmQessikDB->DBTask()->BlogPost()->SetBlogListPostStatus(m_data->ArticleId(), blogListId, status, result);
}

// Turns a job's type and status into a post status code, or -1 for none, and a ping action: 0
// none, 1 rebuild the ping row, 2 remove it, 3 set ping state 21, 4 set ping state 20, 5
// cancelled. Job types it does not know give -1 and 0. pingAction may be null.
std::int16_t TframBlogArchive::PostStatusOfJob(std::uint16_t taskType, std::uint8_t status, int* pingAction)
{
    int ping = 0;
    std::int16_t code = -1;
    const bool isNew = taskType == 100 || taskType == 103;
    const bool isUpdate = taskType == 101 || taskType == 104;
    const bool isDelete = taskType == 102 || taskType == 105;
    if (isNew || isUpdate) {
        // The codes for updates lie one above those for new posts: status 2 gives 160 for type 100
        // and 161 for type 101. Delete jobs follow with 162 in their own table.
        const std::int16_t step = isNew ? 0 : 1;
        switch (status) {
        case 1: code = std::int16_t(110 + step), ping = 1; break;
        case 2: code = std::int16_t(160 + step), ping = 2; break;
        case 3: code = std::int16_t(10 + step); break;
        case 4: code = std::int16_t(60 + step); break;
        // The same code for new posts and updates; step is not added.
        case 5: code = 211; break;
        case 6: code = std::int16_t(350 + step), ping = 2; break;
        case 7: code = std::int16_t(300 + step); break;
        // A new post gives 10 and moves its ping row to state 21; an update gives 11 and leaves
        // the ping row alone.
        case 8: code = std::int16_t(10 + step), ping = isNew ? 3 : 0; break;
        // Statuses 9 and 10 concern no post code, so code stays -1. Callers must look at the ping
        // action too before they drop a report.
        case 9: ping = 4; break;
        case 10: ping = 5; break; // cancelled: handled by the caller
        default: break;
        }
    } else if (isDelete) {
        // Delete jobs never set a ping action, and statuses not listed here, 10 among them, yield
        // no code.
        switch (status) {
        case 1: code = 112; break;
        case 2: code = 162; break;
        case 3: code = 12; break;
        case 4: code = 62; break;
        case 6: code = 352; break;
        case 7: code = 302; break;
        default: break;
        }
    }
    if (pingAction)
        *pingAction = ping;
    return code;
}

// Handles one job report on the main thread: first the post's status, then its ping row. PostJob
// queues the calls, so they do not run inside the observer's callback.
void TframBlogArchive::JobReported(const TPvJQeTaskTaskInfo& job)
{
    int ping = 0;
    std::int16_t code = PostStatusOfJob(job.TaskType, job.Status, &ping);
    // Dropped only if neither part has anything to say; a ping report has code -1 but a ping
    // action.
    if (code < 0 && ping == 0)
        return;
    const std::int32_t blogListId = job.TargetId;
    TPvJErrorInfoRec error;
    QString permalink;
    // Defaults for jobs without publish data, such as deletions: treated as published, with no
    // link and no ping servers.
    bool published = true;
    bool hasPingServers = false;
    if (const TPvJQeTaskSpecializeDataInfo* data = job.SpecializeData()) {
        error = data->ErrorInfo();
        if (const auto* publish = dynamic_cast<const TPvJQeTaskPublishBlogPostDataInfo*>(data)) {
            permalink = publish->Permalink;
            published = publish->Publish;
            hasPingServers = !publish->PingProviders.isEmpty();
        }
    }
    if (ping == 5) {
        if (job.TaskType == 100 || job.TaskType == 103) {
            // A new post that never went out: the blog leaves the archive.
            StoreInStore(blogListId, -1);
            m_data->RemoveBlogList(blogListId);
            ScheduleRefresh();
            return;
        }
        // A cancelled update leaves the earlier post standing, so its status returns to 11, the
        // code of an update with status 3. The ping row goes, and with ping back at 0 the report
        // continues below like an ordinary status change.
        StoreInStore(blogListId, 11);
        m_data->RemovePingEntry(blogListId);
        code = 11;
        ping = 0;
    }
    // Skipped for reports that concern the ping alone, which leave the post's status untouched. A
    // job that does not publish is passed on as a draft.
    if (code >= 0)
        UpdatePostStatus(blogListId, permalink, job.StartTime, error, !published, code);
    switch (ping) {
    case 1: m_data->RebuildPingEntry(blogListId, hasPingServers); break;
    case 2: m_data->RemovePingEntry(blogListId); break;
    case 3: m_data->SetPingState(blogListId, 21); break;
    case 4: m_data->SetPingState(blogListId, 20); break;
    default: break;
    }
    ScheduleRefresh();
}
