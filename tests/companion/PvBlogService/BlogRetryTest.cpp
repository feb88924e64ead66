// A publish that is tried again after its answer was lost, or after it failed part way: the blog keeps
// one post per entry, no entry takes another's post, pictures go up once, and a failure says what failed.
#include "BlogManagerFixture.h"

using namespace pvtest;
using namespace blogtest;

namespace {

// The posts (or pages) on the blog with this title.
int copiesOnBlog(const BlogPeer& peer, const QString& title, bool pages)
{
    QJsonObject filter;
    filter.insert(QStringLiteral("post_type"), pages ? QStringLiteral("page") : QStringLiteral("post"));
    filter.insert(QStringLiteral("number"), 10000);
    int copies = 0;
    for (const QJsonValue& p : blogQuery(peer, QStringLiteral("wp.getPosts"), {1, peer.user(), peer.password(), filter}).toArray())
        copies += p.toObject().value(QStringLiteral("post_title")).toString() == title ? 1 : 0;
    return copies;
}

QString uniqueTitle(const char* what)
{
    static std::atomic<int> serial{0};
    return QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(QDateTime::currentMSecsSinceEpoch()).arg(++serial);
}

struct LostAnswerCase {
    const char* name;
    std::int32_t blogList;
    const char* path; // /drop: the blog's clock is this machine's; /late: an hour behind it
    bool page;
    bool pastDate; // the entry sets its own date, long before now
};

class LostAnswer : public BlogManager, public ::testing::WithParamInterface<LostAnswerCase> {};

TEST_P(LostAnswer, TheRetryFindsThePostTheLostAttemptMade)
{
    const LostAnswerCase& k = GetParam();
    const std::int32_t article = 10040;
    const QString title = uniqueTitle(k.name);
    TPvLkBlogPostContentRec& c = entry(article, title);
    if (k.pastDate)
        c.PostDate = pv::fromQDateTime(QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7)));
    // a blog with more posts than a look-up of the newest reads, all dated after the entry's date
    const int posts = blogQuery(*peer, QStringLiteral("metaWeblog.getRecentPosts"), {1, peer->user(), peer->password(), 25}).toArray().size();
    for (int i = posts; k.pastDate && i < 25; ++i)
        blogQuery(*peer, QStringLiteral("metaWeblog.newPost"),
                  {1, peer->user(), peer->password(), QJsonObject{{QStringLiteral("title"), QStringLiteral("Filler %1").arg(i)}}, true});
    const QString link = faults->baseUrl() + QLatin1String(k.path);
    setApiLink(k.blogList, link);
    httpGet(faults->baseUrl() + QStringLiteral("/drop/arm?method=") + (k.page ? QStringLiteral("wp.newPage") : QStringLiteral("metaWeblog.newPost")));

    const TPvLkPublishPostCompleteRec lost = publish(article, k.blogList, 901, k.page);
    ASSERT_FALSE(lost.TaskAction.ExecutionStatus.Success);
    ASSERT_EQ(copiesOnBlog(*peer, title, k.page), 1) << "the blog did not make the post whose answer was lost";

    const TPvLkPublishPostCompleteRec retried = publish(article, k.blogList, 902, k.page);
    ASSERT_TRUE(retried.TaskAction.ExecutionStatus.Success) << retried.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(copiesOnBlog(*peer, title, k.page), 1);
    EXPECT_EQ(state(article, k.blogList).ServerPostId, retried.Text);
}

INSTANTIATE_TEST_SUITE_P(
    BlogManager, LostAnswer,
    ::testing::Values(LostAnswerCase{"PostWithItsOwnPastDate", kWordPress, "/drop", false, true},
                      LostAnswerCase{"PostWithItsOwnPastDateByMetaWeblog", kMetaWeblog, "/drop", false, true},
                      LostAnswerCase{"PostOnABlogWhoseClockIsBehind", kWordPress, "/late", false, false},
                      LostAnswerCase{"PostOnABlogWhoseClockIsBehindByMetaWeblog", kMetaWeblog, "/late", false, false},
                      LostAnswerCase{"Page", kWordPress, "/drop", true, false},
                      LostAnswerCase{"PageWithItsOwnPastDate", kWordPress, "/drop", true, true}),
    [](const ::testing::TestParamInfo<LostAnswerCase>& info) { return std::string(info.param.name); });

// An attempt that never reached the blog leaves its row "publishing" at the blog's time; another row
// already stands for the post of the same title.
TEST_F(BlogManager, TheLookUpLeavesAPostThatAnotherRowStandsFor)
{
    struct Case {
        const char* name;
        std::int32_t ownerArticle, ownerBlogList, article, blogList;
    };
    const Case cases[] = {
        {"another entry on the same blog list", 10050, kWordPress, 10051, kWordPress},
        {"the same entry on another blog list of the same blog", 10052, kWordPress, 10052, kMetaWeblog},
    };
    std::int32_t taskId = 910;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString title = uniqueTitle("Same title");
        entry(k.ownerArticle, title).IntroHTML = QStringLiteral("<p>The owner's text</p>");
        const TPvLkPublishPostCompleteRec owner = publish(k.ownerArticle, k.ownerBlogList, ++taskId);
        ASSERT_TRUE(owner.TaskAction.ExecutionStatus.Success) << owner.TaskAction.ExecutionStatus.ErrorMessage.toStdString();

        TPvLkBlogPostStateRec attempt;
        attempt.ArticleId = k.article;
        attempt.BlogListId = k.blogList;
        attempt.PostStatus = 110;
        attempt.PostDateTime = state(k.ownerArticle, k.ownerBlogList).PostDateTime; // the owner's post is as new as the attempt
        TPvQjExecResultRec r;
        dbTask->BlogService()->SavePostState(attempt, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        entry(k.article, title).IntroHTML = QStringLiteral("<p>The second text</p>");

        const TPvLkPublishPostCompleteRec second = publish(k.article, k.blogList, ++taskId);
        ASSERT_TRUE(second.TaskAction.ExecutionStatus.Success) << second.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_NE(second.Text, owner.Text);
        EXPECT_EQ(serverPost(owner.Text).value(QStringLiteral("description")).toString(), QStringLiteral("<p>The owner's text</p>"));
        EXPECT_EQ(serverPost(second.Text).value(QStringLiteral("description")).toString(), QStringLiteral("<p>The second text</p>"));
        EXPECT_EQ(copiesOnBlog(*peer, title, false), 2);
    }
}

// An attempt that uploaded the entry's picture and lost the post's answer; the retry uses the upload,
// unless the picture changed since.
TEST_F(BlogManager, ARetryUsesThePicturesTheFailedAttemptUploaded)
{
    struct Case {
        const char* name;
        bool changed;
        int copies;
    };
    const Case cases[] = {{"the same picture", false, 1}, {"a changed picture", true, 2}};
    std::int32_t article = 10060, taskId = 930;
    setApiLink(kWordPress, faults->baseUrl() + QStringLiteral("/drop"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString base = QStringLiteral("retry-%1-%2").arg(article).arg(QDateTime::currentMSecsSinceEpoch());
        const QString picture = pictures.file(base + QStringLiteral(".png"));
        ASSERT_TRUE(writeFile(picture, kPng));
        TPvLkBlogPostContentRec& c = entry(++article, uniqueTitle("Pictured"));
        c.IntroHTML = QStringLiteral("<p><img src=\"pv-pic-1\"></p>");
        c.Pictures = {{picture, QStringLiteral("pv-pic-1"), QString()}};
        httpGet(faults->baseUrl() + QStringLiteral("/drop/arm?method=metaWeblog.newPost"));
        ASSERT_FALSE(publish(article, kWordPress, ++taskId).TaskAction.ExecutionStatus.Success);
        if (k.changed)
            ASSERT_TRUE(writeFile(picture, kPng + QByteArray("changed")));
        const TPvLkPublishPostCompleteRec retried = publish(article, kWordPress, ++taskId);
        ASSERT_TRUE(retried.TaskAction.ExecutionStatus.Success) << retried.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        int copies = 0;
        for (const QJsonValue& m : blogQuery(*peer, QStringLiteral("wp.getMediaLibrary"), {1, peer->user(), peer->password(), QJsonObject()}).toArray())
            copies += m.toObject().value(QStringLiteral("link")).toString().contains(base) ? 1 : 0;
        EXPECT_EQ(copies, k.copies) << events.errors.join(QLatin1Char('\n')).toStdString();
        const QString description = serverPost(retried.Text).value(QStringLiteral("description")).toString();
        EXPECT_TRUE(description.contains(base)) << description.toStdString();
    }
}

// The post is made, then the store refuses to keep its id (as with a full disk).
TEST_F(BlogManager, APostWhoseIdCannotBeStoredSaysSo)
{
    exec(QStringLiteral("create exception PV_TEST_REFUSED 'The store refused the write'"));
    exec(QStringLiteral("create trigger PV_TEST_REFUSE_POST_ID for PV_QZJ_POST_PROPERTY before update as begin "
                        "if (new.PQZJPP_POST_ID is not null) then exception PV_TEST_REFUSED; end"));
    const QString title = uniqueTitle("Unstored");
    entry(10070, title);
    const TPvLkPublishPostCompleteRec done = publish(10070, kWordPress, 950);
    ASSERT_FALSE(done.TaskAction.ExecutionStatus.Success);
    const QString message = done.TaskAction.ExecutionStatus.ErrorMessage;
    // code 2: the message is the alert's text
    EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, 2) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("made on the blog"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("The store refused the write"))) << message.toStdString();
    EXPECT_EQ(copiesOnBlog(*peer, title, false), 1);
}

} // namespace
