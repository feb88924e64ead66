#include "publishing/framBlogArchive.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStackedLayout>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kArchiveStoreSchemaVersion = 9105;
constexpr int kArchiveBlogListIdRole = Qt::UserRole;
constexpr int kArchiveLinkRole = Qt::UserRole + 1;
constexpr int kArchiveStateRole = Qt::UserRole + 2;
constexpr int kArchiveDraftRole = Qt::UserRole + 3;

const QString kArchiveNoServiceReason =
    QStringLiteral("Not available yet: this version has no blog job service to carry it out.");
const QString kArchiveDraftHint = QStringLiteral("[Double click to publish this draft]");
const QString kArchivePublishFailed = QStringLiteral("Unable to publish post");

// Names and addresses of blog lists the posts name without them, from the blog-list store. A store
// that cannot be read leaves them empty: the archive still lists the posts.
void FillArchiveBlogListsFromStore(QList<TPvJBlogArchivePostRec>& posts)
{
    const bool missing = std::any_of(posts.cbegin(), posts.cend(),
                                     [](const TPvJBlogArchivePostRec& p) { return p.BlogListName.isEmpty(); });
    if (!missing || !dmQessikDB || !dmQessikDB->DBTask())
        return;
    TPvQjExecResultRec result;
    const TPvLkAccountBlogListTreeArray nodes =
        dmQessikDB->DBTask()->BlogList()->LoadAccountBlogListTree(QString(), kArchiveStoreSchemaVersion, result);
    if (result.Failed)
        return;
    QHash<std::int32_t, const TPvLkAccountBlogListTreeRec*> byId;
    for (const TPvLkAccountBlogListTreeRec& n : nodes)
        byId.insert(n.Id, &n);
    for (TPvJBlogArchivePostRec& p : posts)
        if (const TPvLkAccountBlogListTreeRec* n = byId.value(p.BlogListId); n && p.BlogListName.isEmpty()) {
            p.BlogListName = n->Name;
            if (p.BlogListLink.isEmpty())
                p.BlogListLink = n->Permalink;
        }
}

QString ArchivePostTitle(int state, bool draft, const QString& link)
{
    switch (state) {
    case 2:
    case 8: return QStringLiteral("Publishing...");
    case 4:
    case 10: return QStringLiteral("Incomplete Task");
    case 3:
    case 9: return QStringLiteral("%1: %2").arg(kArchivePublishFailed, kArchivePublishFailed);
    default: return draft ? kArchiveDraftHint : link;
    }
}

} // namespace

int TframBlogArchive::ArchiveStateOf(std::int16_t postStatus)
{
    switch (postStatus) {
    case 0:
    case 10:
    case 11:
    case 13: return 0;
    case 1:
    case 61:
    case 111: return 10;
    case 4:
    case 60:
    case 110: return 4;
    case 3:
    case 161:
    case 163: return 9;
    case 6:
    case 160: return 3;
    default: return -1;
    }
}

int TframBlogArchive::PublishedCountOf(const QList<TPvJBlogArchivePostRec>& posts)
{
    QSet<std::int32_t> blogLists;
    for (const TPvJBlogArchivePostRec& p : posts)
        if (ArchiveStateOf(p.PostStatus) >= 0)
            blogLists.insert(p.BlogListId);
    return int(blogLists.size());
}

TframBlogArchive::TframBlogArchive(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framBlogArchive"));
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackOne);

    tvArchive = new QTreeWidget(this);
    tvArchive->setObjectName(QStringLiteral("tvArchive"));
    tvArchive->setHeaderHidden(true);
    tvArchive->setColumnCount(1);
    tvArchive->setContextMenuPolicy(Qt::ActionsContextMenu);
    stack->addWidget(tvArchive);

    lmdpnfNoBlogPost = new QWidget(this);
    lmdpnfNoBlogPost->setObjectName(QStringLiteral("lmdpnfNoBlogPost"));
    auto* empty = new QVBoxLayout(lmdpnfNoBlogPost);
    empty->addStretch(1);
    auto* emptyText = new QLabel(QStringLiteral("Not shared yet."), lmdpnfNoBlogPost);
    emptyText->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyText);
    btnPublish = new QPushButton(QStringLiteral("Share"), lmdpnfNoBlogPost);
    btnPublish->setObjectName(QStringLiteral("btnPublish"));
    empty->addWidget(btnPublish, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    stack->addWidget(lmdpnfNoBlogPost);
    connect(btnPublish, &QPushButton::clicked, this, [this] {
        if (OnPublishRequest)
            OnPublishRequest(0, 0);
    });

    auto action = [this](QAction*& a, const char* name, const QString& caption, const QString& hint) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        tvArchive->addAction(a);
    };
    action(acBrowseArchiveLink, "acBrowseArchiveLink", QStringLiteral("Browse"), QStringLiteral("Browse"));
    action(acCopyArhieveLink, "acCopyArhieveLink", QStringLiteral("&Copy URL to clipboard"),
           QStringLiteral("Copy URL to clipboard"));
    action(acDeleteBlog, "acDeleteBlog", QStringLiteral("Delete Jotara Post"), kArchiveNoServiceReason);
    action(acCancelTask, "acCancelTask", QStringLiteral("Cancel"), kArchiveNoServiceReason);
    action(acRetryFailedTask, "acRetryFailedTask", QStringLiteral("Resume"), kArchiveNoServiceReason);
    for (QAction* a : {acDeleteBlog, acCancelTask, acRetryFailedTask}) {
        a->setStatusTip(kArchiveNoServiceReason);
        a->setEnabled(false);
    }

    connect(acBrowseArchiveLink, &QAction::triggered, this, [this] { BrowseItem(tvArchive->currentItem()); });
    connect(acCopyArhieveLink, &QAction::triggered, this, [this] {
        const QString link = LinkOf(tvArchive->currentItem());
        if (!link.isEmpty())
            QGuiApplication::clipboard()->setText(link);
    });
    connect(tvArchive, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { BrowseItem(item); });
    connect(tvArchive, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    SetPosts({});
}

void TframBlogArchive::SetPosts(const QList<TPvJBlogArchivePostRec>& posts)
{
    m_posts = posts;
    FillArchiveBlogListsFromStore(m_posts);
    tvArchive->clear();
    QHash<std::int32_t, QTreeWidgetItem*> blogLists;
    for (const TPvJBlogArchivePostRec& p : m_posts) {
        const int state = ArchiveStateOf(p.PostStatus);
        if (state < 0)
            continue;
        QTreeWidgetItem* blogList = blogLists.value(p.BlogListId);
        if (!blogList) {
            // A blog list whose name is not stored any more still shows which one it was.
            blogList = new QTreeWidgetItem(
                tvArchive, {p.BlogListName.isEmpty() ? QStringLiteral("#%1").arg(p.BlogListId) : p.BlogListName});
            blogList->setData(0, kArchiveBlogListIdRole, p.BlogListId);
            blogList->setData(0, kArchiveLinkRole, p.BlogListLink);
            blogLists.insert(p.BlogListId, blogList);
        } else {
            delete blogList->takeChild(0); // one post or page per blog list: the later one holds
        }
        const bool draft = !p.Published && !p.IsPage;
        auto* post = new QTreeWidgetItem(blogList, {ArchivePostTitle(state, draft, p.Link.isEmpty() ? p.BlogListLink : p.Link)});
        post->setData(0, kArchiveBlogListIdRole, p.BlogListId);
        post->setData(0, kArchiveLinkRole, p.Link);
        post->setData(0, kArchiveStateRole, state);
        post->setData(0, kArchiveDraftRole, draft);
    }
    tvArchive->expandAll();
    const bool empty = blogLists.isEmpty();
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(empty ? lmdpnfNoBlogPost : static_cast<QWidget*>(tvArchive));
    if (!empty)
        tvArchive->setCurrentItem(tvArchive->topLevelItem(0));
    UpdateActions();
}

void TframBlogArchive::Refresh()
{
    SetPosts(PostSource ? PostSource() : m_posts);
}

int TframBlogArchive::GetPublishedCount() const
{
    return tvArchive->topLevelItemCount();
}

QString TframBlogArchive::LinkOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return {};
    QString link = item->data(0, kArchiveLinkRole).toString();
    if (link.isEmpty() && item->parent())
        link = item->parent()->data(0, kArchiveLinkRole).toString();
    return link;
}

void TframBlogArchive::BrowseItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item->parent()) {
        const int state = item->data(0, kArchiveStateRole).toInt();
        if (state == 3 || state == 9) {
            ShowErrorMessage(item->text(0), this);
            return;
        }
        if (item->data(0, kArchiveDraftRole).toBool()) {
            if (OnPublishRequest)
                OnPublishRequest(1, item->data(0, kArchiveBlogListIdRole).toInt());
            return;
        }
    }
    const QString link = LinkOf(item);
    // Only web addresses are opened from the archive: it lists what blogs answered.
    const QString scheme = QUrl(link).scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        pv::openOutsideLink(link);
}

void TframBlogArchive::UpdateActions()
{
    const bool hasLink = !LinkOf(tvArchive->currentItem()).isEmpty();
    acBrowseArchiveLink->setEnabled(hasLink);
    acCopyArhieveLink->setEnabled(hasLink);
}
