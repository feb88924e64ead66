// The blog-list actions of My Articles: captions, visibility per node, enabled rules, permalinks
// copied with blank lines between them, and only web addresses opened.
#include "article_library/PvJBlogListActions.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Cases fill these flags by position, so their order has to match the one StateOf returns. The
// defaulted comparison lets one check cover all six.
struct State {
    bool open, browse, copy, del, share, resume;
    bool operator==(const State&) const = default;
};

State StateOf(const TPvJBlogListActions& a)
{
    return {a.acOpenBlog->isEnabled(), a.acBrowseBlog->isEnabled(), a.acCopyPostPermalink->isEnabled(), a.acDeleteBlog->isEnabled(),
            a.acPublishBlog->isEnabled(), a.acResumeSelectedTask->isEnabled()};
}

// One object runs through all cases, so each UpdateState must set every flag anew and leave
// nothing from the case before. The "Resume All" caption likewise has to give way when the list
// changes back.
TEST(BlogListActions, EnabledRulesFollowTheListAndSelection)
{
    TPvJBlogListActions a;
    const struct {
        int kind;
        bool selected;
        State state;
        const char* share;
    } cases[] = {
        {kDataKindPosts, true, {true, true, true, false, false, false}, "Share"},
        {kDataKindPages, true, {true, true, true, false, false, false}, "Share"},
        {kDataKindPosts, false, {false, false, false, false, false, false}, "Share"},
        {kDataKindComments, true, {false, false, false, false, false, false}, "Share"},
        // The job queue: Open only; Share reads "Resume All" and stays off with Resume.
        {kDataKindJobs, true, {true, false, false, false, false, false}, "Resume All"},
    };
    for (const auto& c : cases) {
        a.UpdateState(c.kind, c.selected, false);
        EXPECT_EQ(StateOf(a), c.state) << c.kind << c.selected;
        EXPECT_EQ(a.acPublishBlog->text(), QString::fromLatin1(c.share)) << c.kind;
    }
    EXPECT_EQ(a.acBrowseBlog->toolTip(), QStringLiteral("Browse Jotara Post"));
    // Commands that wait for the job list or publishing keep their hint and say why they are off.
    EXPECT_TRUE(a.acCancelSelectedTask->toolTip().startsWith(QStringLiteral("Cancel Selected Task\n")));
    const struct {
        QAction* action;
        QString reason;
    } waiting[] = {{a.acCancelSelectedTask, TPvJBlogListActions::kJobListReason}, {a.acResumeSelectedTask, TPvJBlogListActions::kJobListReason},
                   {a.acCancelAllTask, TPvJBlogListActions::kJobListReason},      {a.acDeleteBlog, TPvJBlogListActions::kPublishingReason},
                   {a.acRetryPost, TPvJBlogListActions::kPublishingReason},       {a.acEditPageProperties, TPvJBlogListActions::kPublishingReason},
                   {a.acUpdateSelectedBlog, TPvJBlogListActions::kPublishingReason}};
    for (const auto& w : waiting) {
        EXPECT_FALSE(w.action->isEnabled()) << w.action->objectName().toStdString();
        EXPECT_EQ(w.action->statusTip(), w.reason) << w.action->objectName().toStdString();
        EXPECT_FALSE(w.action->icon().isNull()) << w.action->objectName().toStdString();
    }
    // On the job queue Share is "Resume All", waiting for the job list; elsewhere for publishing.
    a.UpdateState(kDataKindJobs, true, false);
    // The reason follows the latest UpdateState call, not the state in which the action was
    // created.
    EXPECT_EQ(a.acPublishBlog->statusTip(), TPvJBlogListActions::kJobListReason);
    a.UpdateState(kDataKindPosts, true, false);
    EXPECT_EQ(a.acPublishBlog->statusTip(), TPvJBlogListActions::kPublishingReason);

    // The first argument shows or hides the blog commands as a whole, the second switches to the
    // task commands. With true and true Delete gives way to Cancel; with false and false both
    // groups are hidden.
    a.ShowNode(true, false);
    EXPECT_TRUE(a.acBrowseBlog->isVisible());
    EXPECT_FALSE(a.acCancelAllTask->isVisible());
    a.ShowNode(true, true);
    EXPECT_FALSE(a.acDeleteBlog->isVisible());
    EXPECT_TRUE(a.acCancelRunningTask->isVisible());
    a.ShowNode(false, false);
    EXPECT_FALSE(a.acBrowseBlog->isVisible());
    EXPECT_FALSE(a.acCancelTask->isVisible());
}

TEST(BlogListActions, PermalinksAreCopiedAndOnlyWebAddressesOpen)
{
    TPvJBlogListActions a;
    QStringList links = {QStringLiteral("https://blog.example.org/2010/05/walk"), QStringLiteral("http://blog.example.org/?p=7")};
    // The list is captured by reference, so the two addresses appended later are seen by
    // BrowsePosts without setting the callback again.
    a.SelectedPermalinks = [&] { return links; };
    a.CopyPermalinks();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("https://blog.example.org/2010/05/walk\r\n\r\nhttp://blog.example.org/?p=7"));

    QStringList opened, messages;
    // Both replaced handlers refer to local lists of this test. They are put back before the first
    // check on those lists, so that a failing ASSERT cannot leave them installed.
    const auto previousOpener = pv::setLinkOpener([&](const QString& address) {
        opened << address;
        return true;
    });
    const auto previousMessages = pv::setMessageService([&](TPvJMessageRequest& r) {
        messages << r.Text;
        return kMrOk;
    });
    links << QStringLiteral("javascript:alert(1)") << QStringLiteral("file:///etc/passwd");
    a.BrowsePosts();
    pv::setLinkOpener(previousOpener);
    pv::setMessageService(previousMessages);
    EXPECT_EQ(opened, links.mid(0, 2));
    // Two addresses are refused but one message is shown, naming the first of them. The web
    // addresses in the same selection are opened all the same.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("javascript:alert(1)")));

    QList<std::int32_t> shown;
    // Id 0 stands for a post without an article here and is skipped; the others keep their order.
    a.SelectedArticleIds = [] { return QList<std::int32_t>{12, 0, 9}; };
    a.OpenArticle = [&](std::int32_t id) { shown << id; };
    a.OpenPosts();
    EXPECT_EQ(shown, (QList<std::int32_t>{12, 9}));
}

} // namespace
