// The entry's post archive: which stored post states it lists and how, the empty panel's Share, and
// that Browse and Copy hand over only the row's (or its blog list's) web address.
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "publishing/framBlogArchive.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

TPvJBlogArchivePostRec archivePost(std::int32_t blogList, std::int16_t status, const char* name, const char* link,
                                   bool published = true, bool page = false)
{
    TPvJBlogArchivePostRec p;
    p.BlogListId = blogList;
    p.PostStatus = status;
    p.BlogListName = QString::fromLatin1(name);
    p.BlogListLink = QString::fromLatin1(link);
    p.Published = published;
    p.IsPage = page;
    return p;
}

class BlogArchiveFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousOpener = pv::setLinkOpener([this](const QString& a) {
            opened << a;
            return true;
        });
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        frame.OnPublishRequest = [this](int kind, std::int32_t blogList) { requests.append({kind, blogList}); };
    }
    void TearDown() override
    {
        pv::setLinkOpener(previousOpener);
        pv::setMessageService(previousMessages);
    }
    QTreeWidgetItem* PostOf(int blogListRow) { return frame.tvArchive->topLevelItem(blogListRow)->child(0); }

    TframBlogArchive frame;
    pv::LinkOpener previousOpener;
    pv::MessageService previousMessages;
    QStringList opened, messages;
    QList<std::pair<int, std::int32_t>> requests;
};

TEST_F(BlogArchiveFrame, EmptyArchiveOffersShare)
{
    frame.SetPosts({archivePost(3, -1, "Notes", "https://notes.example/"), archivePost(4, 2, "Trips", "")});
    EXPECT_EQ(frame.GetPublishedCount(), 0);
    EXPECT_EQ(frame.tvArchive->topLevelItemCount(), 0);
    EXPECT_FALSE(frame.lmdpnfNoBlogPost->isHidden());
    EXPECT_EQ(frame.btnPublish->text(), QStringLiteral("Share"));
    frame.btnPublish->click();
    EXPECT_EQ(requests, (QList<std::pair<int, std::int32_t>>{{0, 0}}));
}

TEST_F(BlogArchiveFrame, ListsEachBlogOnceWithItsPostsState)
{
    const struct {
        std::int16_t status;
        bool published;
        bool page;
        const char* title;
    } cases[] = {
        {0, true, false, "https://b.example/"},
        {13, true, true, "https://b.example/"},
        {0, false, true, "https://b.example/"}, // a page is never a draft
        {11, false, false, "[Double click to publish this draft]"},
        {110, true, false, "Incomplete Task"},
        {61, true, false, "Incomplete Task"},
        {163, true, false, "Unable to publish post: Unable to publish post"},
        {160, true, false, "Unable to publish post: Unable to publish post"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        frame.SetPosts({archivePost(5, c.status, "Blog", "https://b.example/", c.published, c.page)});
        ASSERT_EQ(frame.GetPublishedCount(), 1);
        EXPECT_TRUE(frame.lmdpnfNoBlogPost->isHidden());
        EXPECT_EQ(frame.tvArchive->topLevelItem(0)->text(0), QStringLiteral("Blog"));
        EXPECT_EQ(PostOf(0)->text(0), QString::fromLatin1(c.title));
    }

    // Two posts of one blog list make one node; states the archive does not show are left out.
    frame.SetPosts({archivePost(5, 4, "Blog", ""), archivePost(5, 0, "Blog", "https://b.example/"),
                    archivePost(6, 12, "Gone", ""), archivePost(7, 3, "Other", "")});
    EXPECT_EQ(frame.GetPublishedCount(), 2);
    EXPECT_EQ(frame.tvArchive->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(PostOf(0)->text(0), QStringLiteral("https://b.example/"));
    EXPECT_EQ(TframBlogArchive::PublishedCountOf({archivePost(5, 4, "", ""), archivePost(6, 12, "", "")}), 1);

    // Refresh reads the entry's posts again.
    QList<TPvJBlogArchivePostRec> source;
    frame.PostSource = [&] { return source; };
    frame.Refresh();
    EXPECT_EQ(frame.GetPublishedCount(), 0);
}

TEST_F(BlogArchiveFrame, BrowseAndCopyHandOverOnlyWebAddresses)
{
    QTreeWidgetItem* post = nullptr;
    const struct {
        const char* blogLink;
        const char* postLink;
        const char* expected; // opened and copied; empty: Browse and Copy disabled
        bool opens;
    } cases[] = {
        {"https://b.example/", "https://b.example/2024/trip", "https://b.example/2024/trip", true},
        {"http://b.example/", "", "http://b.example/", true}, // the blog list's address stands in
        {"javascript:alert(1)", "", "javascript:alert(1)", false},
        {"file:///etc/passwd", "", "file:///etc/passwd", false},
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        opened.clear();
        QGuiApplication::clipboard()->clear();
        TPvJBlogArchivePostRec p = archivePost(5, 0, "Blog", c.blogLink);
        p.Link = QString::fromLatin1(c.postLink);
        frame.SetPosts({p});
        post = PostOf(0);
        frame.tvArchive->setCurrentItem(post);
        const bool enabled = *c.expected != 0;
        EXPECT_EQ(frame.acBrowseArchiveLink->isEnabled(), enabled);
        EXPECT_EQ(frame.acCopyArhieveLink->isEnabled(), enabled);
        frame.acBrowseArchiveLink->trigger();
        frame.acCopyArhieveLink->trigger();
        EXPECT_EQ(opened, c.opens ? QStringList{QString::fromLatin1(c.expected)} : QStringList{});
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(c.expected));
    }
    // Deleting, retrying and cancelling need the blog job service: disabled, saying why.
    for (QAction* a : {frame.acDeleteBlog, frame.acRetryFailedTask, frame.acCancelTask}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        EXPECT_FALSE(a->toolTip().isEmpty());
    }
}

TEST_F(BlogArchiveFrame, DoubleClickPublishesADraftAndShowsAFailure)
{
    frame.SetPosts({archivePost(5, 10, "Blog", "https://b.example/", false), archivePost(8, 6, "Other", "https://o.example/")});
    emit frame.tvArchive->itemDoubleClicked(PostOf(0), 0);
    EXPECT_EQ(requests, (QList<std::pair<int, std::int32_t>>{{1, 5}}));
    emit frame.tvArchive->itemDoubleClicked(PostOf(1), 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Unable to publish post: Unable to publish post")});
    EXPECT_TRUE(opened.isEmpty());
    // The blog-list node opens its own address.
    emit frame.tvArchive->itemDoubleClicked(frame.tvArchive->topLevelItem(1), 0);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://o.example/")});
}

} // namespace
