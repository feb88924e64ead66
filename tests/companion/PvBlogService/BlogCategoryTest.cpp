// A post's categories reach the category tables of its blog list after publishing and after an
// import, with the ids the blog gives them.
#include "BlogManagerFixture.h"

using namespace pvtest;
using namespace blogtest;

namespace {

// The category names stored for a post row.
QStringList storedCategories(IPvQjDBTask& db, std::int64_t postRowId)
{
    TPvQjExecResultRec r;
    QStringList out;
    for (const TPvLkBlogCategoryRec& c : db.BlogService()->GetPostCategories(postRowId, r))
        out.append(c.Name);
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    return out;
}

// name|server id of every category row of a blog list, by name
QStringList categoryRows(const QString& file, std::int32_t blogList)
{
    return queryRowsOfFile(file, QStringLiteral("select PQZJBC_CATEGORY_NAME || '|' || PQZJBC_CATEGORY_ID from PV_QZJ_BLOG_CATEGORY "
                                                "where PQZJBC_PQZJBL_ID = %1 order by PQZJBC_CATEGORY_NAME")
                                     .arg(blogList));
}

QString serverCategoryId(const BlogPeer& peer, const QString& name)
{
    for (const QJsonValue& v : blogQuery(peer, QStringLiteral("wp.getTerms"), {1, peer.user(), peer.password(), QStringLiteral("category")}).toArray())
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject().value(QStringLiteral("term_id")).toString();
    return {};
}

TEST_F(BlogManager, APublishedPostsCategoriesAreStoredAndReplacedByAnUpdate)
{
    struct Step {
        const char* name;
        QStringList wanted;
        QStringList expected; // in name order
    };
    const Step steps[] = {
        {"new post, one category made first", {QStringLiteral("Stored & Kept"), QStringLiteral("uncategorized")},
         {QStringLiteral("Stored & Kept"), QStringLiteral("Uncategorized")}},
        {"update with fewer", {QStringLiteral("Uncategorized")}, {QStringLiteral("Uncategorized")}},
        {"update with none", {}, {}},
    };
    std::int32_t taskId = 1300;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        entry(10240, QStringLiteral("Categorised")).Categories = s.wanted;
        const TPvLkPublishPostCompleteRec done = publish(10240, kWordPress, ++taskId);
        ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        QStringList got = storedCategories(*dbTask, done.Value);
        got.sort();
        EXPECT_EQ(got.join(QLatin1Char('|')).toStdString(), s.expected.join(QLatin1Char('|')).toStdString());
    }
    // the blog list's category rows stay, with the ids the blog gave them (the name comes back unescaped)
    const QStringList rows = categoryRows(file.path(), kWordPress);
    const QString madeId = serverCategoryId(*peer, QStringLiteral("Stored &amp; Kept"));
    ASSERT_FALSE(madeId.isEmpty());
    EXPECT_TRUE(rows.contains(QStringLiteral("Stored & Kept|") + madeId)) << rows.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Uncategorized|") + serverCategoryId(*peer, QStringLiteral("Uncategorized"))))
        << rows.join(QLatin1Char(' ')).toStdString();
    std::lock_guard<std::mutex> g(events.lock);
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(BlogManager, AnImportedPostKeepsItsCategories)
{
    // dated a year ahead: the newest post of the shared blog whatever other tests made
    QJsonObject post;
    post.insert(QStringLiteral("title"), QStringLiteral("Imported with categories"));
    post.insert(QStringLiteral("date_created_gmt"),
                QStringLiteral("dateTime:") + QDateTime::currentDateTimeUtc().addYears(1).addDays(2).toString(QStringLiteral("yyyyMMdd'T'HH:mm:ss")));
    post.insert(QStringLiteral("description"), QStringLiteral("<p>Body</p>"));
    post.insert(QStringLiteral("categories"), QJsonArray{QStringLiteral("Uncategorized")});
    const QString id = blogQuery(*peer, QStringLiteral("metaWeblog.newPost"), {1, peer->user(), peer->password(), post, true}).toString();
    ASSERT_FALSE(id.isEmpty());

    TPvLkImportPostRec request;
    request.BlogLists = {{kMetaWeblog, 0}};
    request.PostCount = 1;
    request.PageCount = -1;
    request.CommentCount = -1;
    ASSERT_GT(manager->ImportPost(request), 0);
    ASSERT_TRUE(events.waitFor(events.imports, 1));
    TPvLkBlogPostStateRec row;
    TPvQjExecResultRec r;
    ASSERT_TRUE(dbTask->BlogService()->FindPostByServerId(kMetaWeblog, id, row, r)) << r.Message.toStdString();
    EXPECT_EQ(storedCategories(*dbTask, row.Id), QStringList{QStringLiteral("Uncategorized")});
    EXPECT_EQ(categoryRows(file.path(), kMetaWeblog), QStringList{QStringLiteral("Uncategorized|") + serverCategoryId(*peer, QStringLiteral("Uncategorized"))});
    // out of the newest posts again, for the other imports of the shared blog
    blogQuery(*peer, QStringLiteral("wp.deletePost"), {1, peer->user(), peer->password(), id.toInt()});
}

} // namespace
