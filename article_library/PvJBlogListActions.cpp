#include "article_library/PvJBlogListActions.h"

#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace {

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
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

TPvJBlogListActions::TPvJBlogListActions(QObject* parent) : QObject(parent)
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
    acPublishBlog = makeAction(this, "acPublishBlog", tr("Share"), tr("Share"));
    acRetryPost = makeAction(this, "acRetryPost", tr("&Retry"), tr("Retry"));
    acRetryAllPost = makeAction(this, "acRetryAllPost", tr("Retry All"), tr("Retry All"));
    acUpdateSelectedBlog = makeAction(this, "acUpdateSelectedBlog", tr("&Update Post"), tr("Update Post"));

    connect(acOpenBlog, &QAction::triggered, this, &TPvJBlogListActions::OpenPosts);
    connect(acBrowseBlog, &QAction::triggered, this, &TPvJBlogListActions::BrowsePosts);
    connect(acCopyPostPermalink, &QAction::triggered, this, &TPvJBlogListActions::CopyPermalinks);
    UpdateState(0, false, true);
}

void TPvJBlogListActions::ShowNode(bool IsBlogListNode, bool IsJobQueue)
{
    const bool posts = IsBlogListNode && !IsJobQueue;
    acDeleteBlog->setVisible(posts);
    acBrowseBlog->setVisible(posts);
    for (QAction* a : {acCancelAllTask, acCancelTask, acCancelRunningTask})
        a->setVisible(IsBlogListNode && IsJobQueue);
}

void TPvJBlogListActions::UpdateState(int DataKind, bool RowSelected, [[maybe_unused]] bool JobListEmpty)
{
    const bool postList = DataKind == kDataKindPosts || DataKind == kDataKindPages;
    acOpenBlog->setEnabled(RowSelected && (postList || DataKind == kDataKindJobs));
    acBrowseBlog->setEnabled(RowSelected && postList);
    acCopyPostPermalink->setEnabled(RowSelected && postList);
    // Deleting a post goes through the publish controller, the job commands through the job list:
    // both stay off until those can take them.
    acDeleteBlog->setEnabled(false);
    for (QAction* a : {acCancelAllTask, acCancelRunningTask, acCancelScheduledTask, acCancelSelectedTask, acCancelTask,
                       acResumeSelectedTask, acPublishBlog})
        a->setEnabled(false);
    const bool jobs = DataKind == kDataKindJobs;
    acPublishBlog->setText(jobs ? tr("Resume All") : tr("Share"));
    acPublishBlog->setToolTip(jobs ? tr("Resume All Task") : tr("Share"));
}

void TPvJBlogListActions::OpenPosts()
{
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
    return Permalinks.join(QStringLiteral("\r\n\r\n"));
}

void TPvJBlogListActions::CopyPermalinks()
{
    if (!SelectedPermalinks)
        return;
    const QStringList links = SelectedPermalinks();
    if (!links.isEmpty())
        QGuiApplication::clipboard()->setText(JoinPermalinks(links));
}
