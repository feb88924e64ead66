/*
 * Builds the blog-list commands and decides when they show and can run. The constructor makes the
 * actions in their waiting state and connects them; the owner then fills the std::function hooks,
 * through which the handlers reach the selection and the editor. ShowNode sets visibility for the
 * node, UpdateState the enabled states for data kind and selection. As UpdateState reads the
 * Delete and Share hooks when it runs, it has to be called again after they are filled.
 */
#include "article_library/PvJBlogListActions.h"

#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace {

// The owner frees the action. With an empty hint no tooltip is set, and Qt then derives one from
// the caption without mnemonic and ellipsis, so toolTip() still returns usable text.
QAction* makeAction(QObject* owner, const char* name, const QString& caption, const QString& hint)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        a->setToolTip(hint);
    return a;
}

// Addresses that come from servers open only on the web.
bool isWebAddress(const QString& address)
{
    // A host is required besides the scheme, so a local file, a script address or text without a
    // scheme is refused before it reaches the system's link opener.
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

const QString TPvJBlogListActions::kPublishingReason = QStringLiteral("Available once sharing to blogs is set up.");
const QString TPvJBlogListActions::kJobListReason = QStringLiteral("Available once the job list is set up.");

// Hint must be the plain text: passing a tooltip that already carries a reason would append a
// second one.
void PvSetWaitingReason(QAction* Action, const QString& Hint, const QString& Reason)
{
    Action->setEnabled(false);
    Action->setStatusTip(Reason);
    Action->setToolTip(Hint.isEmpty() ? Reason : Hint + QStringLiteral("\n") + Reason);
}

TPvJBlogListActions::TPvJBlogListActions(QObject* parent, QAction* Share) : QObject(parent)
{
    acOpenBlog = makeAction(this, "acOpenBlog", tr("Open Post"), tr("Open Post"));
    acDeleteBlog = makeAction(this, "acDeleteBlog", tr("Delete Jotara Post"), tr("Delete Jotara Post"));
    acBrowseBlog = makeAction(this, "acBrowseBlog", tr("Browse Post"), tr("Browse Jotara Post"));
    acCopyPostPermalink = makeAction(this, "acCopyPostPermalink", tr("&Copy URL to clipboard"), QString());
    acNewBlogPost = makeAction(this, "acNewBlogPost", tr("&New Post"), tr("New Post"));
    acEditPageProperties = makeAction(this, "acEditPageProperties", tr("Configure Page Properties..."), QString());
    acCancelAllTask = makeAction(this, "acCancelAllTask", tr("Cancel All"), tr("Cancel All Task"));
    acCancelSelectedTask = makeAction(this, "acCancelSelectedTask", tr("Cancel"), tr("Cancel Selected Task"));
    acCancelScheduledTask = makeAction(this, "acCancelScheduledTask", tr("Cancel Scheduled Task"), tr("Cancel Scheduled Task"));
    acCancelRunningTask = makeAction(this, "acCancelRunningTask", tr("Cancel Running Task"), tr("Cancel Running Task"));
    acCancelTask = makeAction(this, "acCancelTask", tr("Cancel Task"), tr("Cancel Task"));
    acResumeSelectedTask = makeAction(this, "acResumeSelectedTask", tr("Resume"), tr("Resume Selected Task"));
    // A Share action handed in is neither re-parented nor renamed here; it stays with its owner
    // and must outlive this object's use of it.
    acPublishBlog = Share ? Share : makeAction(this, "acPublishBlog", tr("Share"), tr("Share A Jotara Entry"));
    acRetryPost = makeAction(this, "acRetryPost", tr("&Retry"), tr("Retry"));
    acRetryAllPost = makeAction(this, "acRetryAllPost", tr("Retry All"), tr("Retry All"));
    acUpdateSelectedBlog = makeAction(this, "acUpdateSelectedBlog", tr("&Update Post"), tr("Update Post"));

    // The tooltips are still the plain hints from makeAction at this point, so the reason is
    // appended once.
    for (QAction* a : {acDeleteBlog, acEditPageProperties, acRetryPost, acRetryAllPost, acUpdateSelectedBlog, acNewBlogPost})
        PvSetWaitingReason(a, a->toolTip(), kPublishingReason);
    for (QAction* a : {acCancelAllTask, acCancelSelectedTask, acCancelScheduledTask, acCancelRunningTask, acCancelTask, acResumeSelectedTask})
        PvSetWaitingReason(a, a->toolTip(), kJobListReason);
    const struct {
        QAction* action;
        const char* icon;
    } icons[] = {{acOpenBlog, "accessories-text-editor"},       {acDeleteBlog, "edit-delete"},         {acBrowseBlog, "web-browser"},
                 {acCopyPostPermalink, "edit-copy"},  {acNewBlogPost, "document-new"},       {acEditPageProperties, "document-properties"},
                 {acCancelAllTask, "process-stop"},   {acCancelSelectedTask, "process-stop"}, {acCancelScheduledTask, "process-stop"},
                 {acCancelRunningTask, "process-stop"}, {acCancelTask, "process-stop"},      {acResumeSelectedTask, "media-playback-start"},
                 {acRetryPost, "view-refresh"},       {acRetryAllPost, "view-refresh"},      {acUpdateSelectedBlog, "view-refresh"}};
    for (const auto& i : icons)
        pv::SetCommandIcon(i.action, QString::fromLatin1(i.icon));
    connect(acOpenBlog, &QAction::triggered, this, &TPvJBlogListActions::OpenPosts);
    connect(acBrowseBlog, &QAction::triggered, this, &TPvJBlogListActions::BrowsePosts);
    connect(acCopyPostPermalink, &QAction::triggered, this, &TPvJBlogListActions::CopyPermalinks);
    // The hook is tested when the command fires, not now, because the owner can assign it only
    // after construction.
    connect(acDeleteBlog, &QAction::triggered, this, [this] {
        if (DeletePosts)
            DeletePosts();
    });
    // No hook is set yet, so Delete keeps its waiting reason and Share, even one handed in, starts
    // disabled with the publishing reason.
    UpdateState(0, false, true);
}

void TPvJBlogListActions::ShowNode(bool IsBlogListNode, bool IsJobQueue)
{
    // The job queue counts as a blog-list node too, so it has to be excluded here. With
    // IsBlogListNode false both groups are hidden, whatever IsJobQueue says.
    const bool posts = IsBlogListNode && !IsJobQueue;
    acDeleteBlog->setVisible(posts);
    acBrowseBlog->setVisible(posts);
    for (QAction* a : {acCancelAllTask, acCancelTask, acCancelRunningTask})
        a->setVisible(IsBlogListNode && IsJobQueue);
}

void TPvJBlogListActions::UpdateState(int DataKind, bool RowSelected, [[maybe_unused]] bool JobListEmpty)
{
    // Comments (14) are in neither group, so on them open, browse, copy and delete are all off; a
    // job row (10) can still be opened.
    const bool postList = DataKind == kDataKindPosts || DataKind == kDataKindPages;
    acOpenBlog->setEnabled(RowSelected && (postList || DataKind == kDataKindJobs));
    acBrowseBlog->setEnabled(RowSelected && postList);
    acCopyPostPermalink->setEnabled(RowSelected && postList);
    // Once the hook is there, hint and status tip are written anew to drop the waiting reason;
    // without it the state from the constructor stays.
    if (DeletePosts) {
        acDeleteBlog->setEnabled(RowSelected && postList);
        acDeleteBlog->setToolTip(tr("Delete Jotara Post"));
        acDeleteBlog->setStatusTip(QString());
    }
    // Deleting a post goes through the publish controller, the job commands through the job list:
    // both stay off (set so at creation) until those can take them. Share waits until publishing is there.
    const bool jobs = DataKind == kDataKindJobs;
    acPublishBlog->setText(jobs ? tr("Resume All") : tr("Share"));
    if (!jobs && ShareAvailable && ShareAvailable()) {
        // it stays enabled while shown: with nothing selected it says so
        acPublishBlog->setEnabled(true);
        acPublishBlog->setToolTip(tr("Share A Jotara Entry"));
        acPublishBlog->setStatusTip(QString());
    } else {
        PvSetWaitingReason(acPublishBlog, jobs ? tr("Resume All Task") : tr("Share A Jotara Entry"), jobs ? kJobListReason : kPublishingReason);
    }
}

void TPvJBlogListActions::OpenPosts()
{
    // Both hooks are needed: one gives the entries, the other opens them. Ids of 0 or less are
    // passed over.
    if (!SelectedArticleIds || !OpenArticle)
        return;
    pv::HourglassCursor hourglass;
    for (const std::int32_t id : SelectedArticleIds())
        if (id > 0)
            OpenArticle(id);
}

void TPvJBlogListActions::BrowsePosts()
{
    if (!SelectedPermalinks)
        return;
    // Refused addresses are gathered into one message after the loop, so one bad address does not
    // stop the others. Each is cut to 200 characters to keep the message readable; blank ones are
    // skipped silently.
    QStringList refused;
    for (const QString& link : SelectedPermalinks()) {
        if (isWebAddress(link))
            pv::openOutsideLink(QUrl(link.trimmed()).toString());
        else if (!link.trimmed().isEmpty())
            refused << link.left(200);
    }
    if (!refused.isEmpty())
        ShowErrorMessage(tr("These addresses cannot be opened:\n%1").arg(refused.join(u'\n')));
}

QString TPvJBlogListActions::JoinPermalinks(const QStringList& Permalinks)
{
    // The separator stands between links only: two links give the first, an empty line and the
    // second, with no break at the end.
    return Permalinks.join(QStringLiteral("\r\n\r\n"));
}

void TPvJBlogListActions::CopyPermalinks()
{
    if (!SelectedPermalinks)
        return;
    // An empty selection leaves the clipboard as it was.
    const QStringList links = SelectedPermalinks();
    if (!links.isEmpty())
        QGuiApplication::clipboard()->setText(JoinPermalinks(links));
}
