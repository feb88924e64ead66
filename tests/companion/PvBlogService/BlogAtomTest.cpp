// The blog manager on Atom blogs, driven as the hub drives it: an AtomPub peer and the Google host's
// feeds (atompub_peer.py, which checks what the client sends), the Google sign-in peer, the real
// database-task stores. Blog media uploads through wp.uploadFile against the real blog peer.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkBlogMediaIntf.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "peers/BlogPeer.h"
#include "companion/PvBlogService/BlogTestSupport.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QUrlQuery>
#include <condition_variable>
#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace atomtest {

using blogtest::kPng;
using blogtest::uploadMedia;

const QString kUser = QStringLiteral("author");
const QString kPassword = QStringLiteral("pässword 1");
const QString kGoogleUser = QStringLiteral("good@example.org");
const QString kGooglePassword = QStringLiteral("p&w d");

// Blog lists: the AtomPub blog; one with posts only and a fixed category list; one whose edit links
// leave its host; the AtomPub blog with a wrong password; the Google host's blog and its wrong password.
enum : std::int32_t { kAtom = 21, kPlain = 22, kElsewhere = 23, kWrongPassword = 24, kGoogle = 25, kGoogleWrong = 26 };

using blogtest::httpGet;
using blogtest::httpPost;

// The completions the hub would receive, in order of arrival.
struct Reports : blogtest::ReportLog {
    QList<TPvLkPublishPostCompleteRec> published;
    QList<TPvLkDeletePostCompleteRec> deleted;
    QList<TPvLkTaskGetBlogListCompleteRec> blogLists;
    QList<TPvLkCommentsReceivedRec> comments;
    QList<TPvLkCommentSyncCompleteRec> syncs;
    QList<TPvLkImportPostCompleteRec> imports;
    QList<TPvLkArticleChangedRec> articlesChanged;
    QList<TPvLkGetTemplateCompleteRec> templates;
    QStringList errors;
    int rejected = 0;

    void bind(IPvLkBlogManager& m)
    {
        m.SetOnPublishPostComplete([this](TPvLkPublishPostCompleteRec& r) { add(published, r); });
        m.SetOnDeletePostComplete([this](TPvLkDeletePostCompleteRec& r) { add(deleted, r); });
        m.SetOnGetBlogListsComplete([this](TPvLkTaskGetBlogListCompleteRec& r) { add(blogLists, r); });
        m.SetOnCommentsReceived([this](TPvLkCommentsReceivedRec& r) { add(comments, r); });
        m.SetOnCommentSyncComplete([this](TPvLkCommentSyncCompleteRec& r) { add(syncs, r); });
        m.SetOnImportComplete([this](TPvLkImportPostCompleteRec& r) { add(imports, r); });
        m.SetOnArticleChanged([this](TPvLkArticleChangedRec& r) { add(articlesChanged, r); });
        m.SetOnGetTemplateComplete([this](TPvLkGetTemplateCompleteRec& r) { add(templates, r); });
        m.SetOnErrorMessage([this](const QString& text) { add(errors, text); });
        m.SetOnUserInfoRejected([this] {
            std::lock_guard<std::mutex> g(lock);
            ++rejected;
        });
    }
    // The report after `before` of a list.
    template <class L>
    auto next(L& list, qsizetype before)
    {
        EXPECT_TRUE(waitFor(list, before + 1));
        std::lock_guard<std::mutex> g(lock);
        return list.value(before);
    }
};

class BlogAtom : public blogtest::AtomAndGoogleFixture {
protected:

    void SetUp() override
    {
        ASSERT_TRUE(atom && atom->started()) << (atom ? atom->errorText().toStdString() : std::string());
        ASSERT_TRUE(google && google->started()) << (google ? google->errorText().toStdString() : std::string());
        violationsBefore = violations().size();
        SetUpStore();
        struct List {
            std::int32_t id;
            std::int32_t engine;
            QString api;
            QString listId;
            QString user;
            QString password;
        } lists[] = {
            {kAtom, PvBlogApi::AtomPub, QStringLiteral("/atom/service"), atom->baseUrl() + QStringLiteral("/atom/blog/posts"), kUser, kPassword},
            {kPlain, PvBlogApi::AtomPub, QStringLiteral("/plain/service"), QStringLiteral("/plain/blog/posts"), kUser, kPassword},
            {kElsewhere, PvBlogApi::AtomPub, QStringLiteral("/elsewhere/service"), QString(), kUser, kPassword},
            {kWrongPassword, PvBlogApi::AtomPub, QStringLiteral("/atom/service"), QString(), kUser, QStringLiteral("wrong")},
            {kGoogle, PvBlogApi::GData, QStringLiteral("/feeds/default/blogs"), QStringLiteral("7001"), kGoogleUser, kGooglePassword},
            {kGoogleWrong, PvBlogApi::GData, QStringLiteral("/feeds/default/blogs"), QStringLiteral("7001"), QStringLiteral("bad@example.org"),
             QStringLiteral("wrong")},
        };
        for (const List& l : lists)
            addBlogList(l.id, l.engine, l.user, l.password, l.listId, atom->baseUrl() + l.api);
        bindManager();
        reports.bind(*manager);
        manager->SetGoogleLoginURL(google->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
    }
    void TearDown() override
    {
        BlogStoreFixture::TearDown();
        // whatever the test did, the client kept to the protocol's rules
        if (atom && atom->started()) {
            const QJsonArray all = violations();
            for (qsizetype i = violationsBefore; i < all.size(); ++i)
                ADD_FAILURE() << "the peer saw: " << all.at(i).toString().toStdString();
        }
    }

    static QJsonArray violations() { return QJsonDocument::fromJson(httpGet(atom->baseUrl() + QStringLiteral("/control/violations"))).array(); }
    static QJsonObject peerEntry(const QString& path)
    {
        return QJsonDocument::fromJson(httpGet(atom->baseUrl() + QStringLiteral("/control/entry?path=") + QString::fromLatin1(QUrl::toPercentEncoding(path))))
            .object();
    }
    static QJsonArray peerLog() { return QJsonDocument::fromJson(httpGet(atom->baseUrl() + QStringLiteral("/control/log"))).array(); }

    TPvLkPublishPostCompleteRec publish(std::int32_t article, std::int32_t blogList, std::int32_t taskId, bool page = false)
    {
        const qsizetype before = reports.published.size();
        EXPECT_GT(manager->PublishPost(publishRequest(article, blogList, taskId, page)), 0);
        return reports.next(reports.published, before);
    }
    TPvLkCommentSyncCompleteRec syncComments(std::int32_t article)
    {
        TPvLkGetCommentRec request;
        request.ArticleId = article;
        const qsizetype before = reports.syncs.size();
        EXPECT_GT(manager->GetComments(request), 0);
        return reports.next(reports.syncs, before);
    }

    qsizetype violationsBefore = 0;
    Reports reports;
};


#define EXPECT_OK(done) EXPECT_TRUE((done).TaskAction.ExecutionStatus.Success) << (done).TaskAction.ExecutionStatus.ErrorMessage.toStdString()

TEST_F(BlogAtom, PublishesUpdatesAndDeletesAPostWithItsPictureUploadedOnce)
{
    TPvLkBlogPostContentRec& c = entry(10001, QStringLiteral("Ünïcode & <tags> \"quoted\""));
    const QString picture = pictures.file(QStringLiteral("dot.png"));
    ASSERT_TRUE(writeFile(picture, kPng));
    c.IntroHTML = QStringLiteral("<p>Before <img src=\"pv-pic-1\"> and again <img src=\"pv-pic-1\"></p>");
    c.MoreHTML = QStringLiteral("<p>After the fold: ü</p>");
    c.Pictures = {{picture, QStringLiteral("pv-pic-1"), QString()}, {picture, QStringLiteral("pv-pic-1"), QString()}};
    c.Categories = {QStringLiteral("news"), QStringLiteral("Brand New")};
    c.Excerpt = QStringLiteral("Short");
    c.Slug = QStringLiteral("grüße-post");
    const QJsonObject mediaBefore = QJsonDocument::fromJson(httpGet(atom->baseUrl() + QStringLiteral("/control/media"))).object();

    const TPvLkPublishPostCompleteRec done = publish(10001, kAtom, 701);
    ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_TRUE(done.NewPost);
    EXPECT_EQ(done.TaskAction.TaskID, 701);
    EXPECT_TRUE(done.Text.startsWith(QLatin1String("/atom/blog/posts/"))) << done.Text.toStdString();
    const TPvLkBlogPostStateRec stored = state(10001, kAtom);
    EXPECT_EQ(stored.ServerPostId, done.Text);
    EXPECT_EQ(stored.PostStatus, 10);
    EXPECT_FALSE(done.Permalink.isEmpty());
    EXPECT_EQ(stored.Permalink, done.Permalink);
    // the known category keeps the blog's spelling, the new one goes with the post
    EXPECT_EQ(done.Categories, (QStringList{QStringLiteral("News"), QStringLiteral("Brand New")}));

    QJsonObject onBlog = peerEntry(done.Text);
    EXPECT_EQ(onBlog.value(QStringLiteral("title")).toString(), c.Title);
    EXPECT_EQ(onBlog.value(QStringLiteral("slug")).toString(), c.Slug);
    EXPECT_EQ(onBlog.value(QStringLiteral("summary")).toString(), c.Excerpt);
    EXPECT_FALSE(onBlog.value(QStringLiteral("draft")).toBool());
    const QString content = onBlog.value(QStringLiteral("content")).toString();
    EXPECT_TRUE(content.endsWith(QStringLiteral("<!--more--><p>After the fold: ü</p>"))) << content.toStdString();
    EXPECT_FALSE(content.contains(QLatin1String("pv-pic-1")));
    EXPECT_EQ(content.count(atom->baseUrl() + QStringLiteral("/files/")), 2) << content.toStdString();
    EXPECT_EQ(onBlog.value(QStringLiteral("categories")).toArray(), (QJsonArray{QStringLiteral("News"), QStringLiteral("Brand New")}));
    const QJsonObject mediaAfter = QJsonDocument::fromJson(httpGet(atom->baseUrl() + QStringLiteral("/control/media"))).object();
    ASSERT_EQ(mediaAfter.size(), mediaBefore.size() + 1); // one upload for the picture shown twice
    for (auto it = mediaAfter.begin(); it != mediaAfter.end(); ++it)
        if (!mediaBefore.contains(it.key())) {
            EXPECT_TRUE(it.key().endsWith(QLatin1String("dot.png")));
            EXPECT_EQ(it.value().toInt(), kPng.size());
        }

    c.Title = QStringLiteral("Edited title");
    c.Draft = true;
    const TPvLkPublishPostCompleteRec edited = publish(10001, kAtom, 702);
    ASSERT_TRUE(edited.TaskAction.ExecutionStatus.Success) << edited.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_FALSE(edited.NewPost);
    EXPECT_EQ(edited.Text, done.Text);
    EXPECT_EQ(state(10001, kAtom).PostStatus, 11);
    onBlog = peerEntry(done.Text);
    EXPECT_EQ(onBlog.value(QStringLiteral("title")).toString(), QStringLiteral("Edited title"));
    EXPECT_TRUE(onBlog.value(QStringLiteral("draft")).toBool());
    EXPECT_EQ(onBlog.value(QStringLiteral("version")).toInt(), 2);
    bool guarded = false;
    for (const QJsonValue& v : peerLog())
        if (v.toObject().value(QStringLiteral("method")).toString() == QLatin1String("PUT")
            && v.toObject().value(QStringLiteral("path")).toString() == done.Text)
            guarded = v.toObject().value(QStringLiteral("ifmatch")).toString() == QLatin1String("\"v1\"");
    EXPECT_TRUE(guarded) << "the edit names the version it replaces";

    // the entry's removal: its post is deleted at once, then the entry may go
    const TPvLkDeletePostTaskArray tasks = manager->GetArticlesDeleteTasks({10001});
    ASSERT_EQ(tasks.size(), 1);
    const TPvLkDeletePostCompleteRec deleted = reports.next(reports.deleted, 0);
    EXPECT_OK(deleted);
    EXPECT_EQ(deleted.TaskAction.TaskID, tasks[0].TaskId);
    EXPECT_TRUE(peerEntry(done.Text).isEmpty());
    const TPvLkArticleChangedRec removed = reports.next(reports.articlesChanged, 0);
    EXPECT_EQ(removed.ArticleId, 10001);
    EXPECT_EQ(removed.Flag, 1);
}

TEST_F(BlogAtom, FutureDatesWrittenInThreeZonesArriveAsTheSameInstant)
{
    // one instant in the future, whole seconds; the writer's zone changes, the instant does not
    const QDateTime when = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() / 60 * 60 + 3 * 86400, Qt::UTC);
    const QByteArray zoneBefore = qgetenv("TZ");
    const char* zones[] = {"Asia/Kolkata", "America/St_Johns", "Pacific/Chatham"};
    std::int32_t article = 10010;
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        tzset();
        TPvLkBlogPostContentRec& c = entry(article, QStringLiteral("Scheduled in %1").arg(QLatin1String(zone)));
        c.PostDate = pv::fromQDateTime(when.toLocalTime());
        const TPvLkPublishPostCompleteRec done = publish(article, kAtom, 710 + article);
        EXPECT_OK(done);
        EXPECT_EQ(done.Value2, 211);
        EXPECT_EQ(peerEntry(done.Text).value(QStringLiteral("published")).toString(), when.toString(Qt::ISODate));
        const TPvLkBlogPostStateRec stored = state(article, kAtom);
        EXPECT_EQ(stored.PostStatus, 211);
        EXPECT_LE(std::abs(pv::toQDateTime(stored.PostDateTime).toUTC().secsTo(when)), 1);
        ++article;
    }
    if (zoneBefore.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zoneBefore);
    tzset();
}

TEST_F(BlogAtom, ImportFollowsThePagedFeedToItsEnd)
{
    httpPost(atom->baseUrl() + QStringLiteral("/control/seed?collection=/plain/blog/posts&n=12"));
    TPvLkImportPostRec request;
    request.BlogLists = {{kPlain, 0}};
    auto run = [&](std::int32_t posts) {
        request.PostCount = posts;
        const qsizetype before = reports.imports.size();
        EXPECT_GT(manager->ImportPost(request), 0);
        return reports.next(reports.imports, before);
    };
    auto section = [](const TPvLkImportPostCompleteRec& done, std::uint8_t kind) {
        for (const auto& r : done.Results)
            if (r.Kind == kind)
                return r;
        ADD_FAILURE() << "no result for kind " << int(kind);
        return TPvLkBlogImportPostCompleteRec{};
    };

    const TPvLkImportPostCompleteRec all = run(0);
    const auto posts = section(all, 0);
    EXPECT_OK(posts);
    EXPECT_GE(posts.Total, 12); // five a page: three pages at least
    EXPECT_EQ(posts.Saved, posts.Total);
    // no pages and no comment feed on this blog
    EXPECT_EQ(section(all, 1).TaskAction.ExecutionStatus.ErrorCode, 128);
    EXPECT_EQ(section(all, 2).TaskAction.ExecutionStatus.ErrorCode, 128);
    bool thirdPage = false;
    for (const QJsonValue& v : peerLog())
        thirdPage = thirdPage || v.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/plain/blog/posts?page=2");
    EXPECT_TRUE(thirdPage);
    {
        std::lock_guard<std::mutex> g(articles->lock);
        bool found = false;
        for (const auto& [id, p] : articles->imported)
            if (p.Title == QLatin1String("Seeded 1")) {
                found = true;
                EXPECT_EQ(p.IntroHTML, QStringLiteral("<p>Seeded 1</p>"));
                EXPECT_EQ(p.MoreHTML, QStringLiteral("<p>rest</p>"));
                EXPECT_EQ(p.Categories, QStringList{QStringLiteral("News")});
                EXPECT_TRUE(pv::isDateTimeSet(p.Created));
                EXPECT_TRUE(p.ServerPostId.startsWith(QLatin1String("/plain/blog/posts/")));
            }
        EXPECT_TRUE(found);
    }

    // "Only last: 7": the newest seven, all present already
    const auto again = section(run(7), 0);
    EXPECT_EQ(again.Total, 7);
    EXPECT_EQ(again.Skipped, 7);
}

TEST_F(BlogAtom, WhatTheBlogLacksEndsWith128)
{
    const QString picture = pictures.file(QStringLiteral("p.png"));
    ASSERT_TRUE(writeFile(picture, kPng));
    struct Case {
        const char* name;
        std::int32_t blogList;
        bool page;
        std::function<void(TPvLkBlogPostContentRec&)> fill;
        std::uint8_t code;
    } cases[] = {
        {"page where the blog has pages", kAtom, true, [](TPvLkBlogPostContentRec&) {}, 0},
        {"page where it has none", kPlain, true, [](TPvLkBlogPostContentRec&) {}, 128},
        {"picture without a media collection", kPlain, false,
         [&](TPvLkBlogPostContentRec& c) { c.Pictures = {{picture, QStringLiteral("pv-pic"), QString()}}; }, 128},
        {"a category a fixed list lacks", kPlain, false, [](TPvLkBlogPostContentRec& c) { c.Categories = {QStringLiteral("Never made")}; }, 128},
        {"a category of the fixed list, escaped", kPlain, false, [](TPvLkBlogPostContentRec& c) { c.Categories = {QStringLiteral("tips & tricks")}; },
         0},
        {"a page on the Google host", kGoogle, true, [](TPvLkBlogPostContentRec&) {}, 128},
    };
    std::int32_t article = 10020;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.fill(entry(article, QStringLiteral("Lacks %1").arg(article)));
        const TPvLkPublishPostCompleteRec done = publish(article, k.blogList, 720 + article, k.page);
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, k.code) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(state(article, k.blogList).ServerPostId.isEmpty(), k.code != 0);
        if (k.code == 0 && k.blogList == kPlain)
            EXPECT_EQ(peerEntry(done.Text).value(QStringLiteral("categories")).toArray(), QJsonArray{QStringLiteral("Tips & Tricks")});
        ++article;
    }
    // no comment feed on the plain blog
    entry(10030, QStringLiteral("No comments"));
    EXPECT_OK(publish(10030, kPlain, 740));
    EXPECT_EQ(syncComments(10030).TaskAction.ExecutionStatus.ErrorCode, 128);
}

TEST_F(BlogAtom, CommentsComeFromThePostsRepliesFeedOnce)
{
    entry(10040, QStringLiteral("Commented"));
    const TPvLkPublishPostCompleteRec done = publish(10040, kAtom, 750);
    ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    for (const char* who : {"Reader One", "Reader Two"})
        httpPost(atom->baseUrl() + QStringLiteral("/control/comment?path=%1&author=%2&text=%3")
                                       .arg(done.Text, QString::fromLatin1(QUrl::toPercentEncoding(QLatin1String(who))),
                                            QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("<b>Hi</b> from %1").arg(QLatin1String(who))))));
    const TPvLkCommentSyncCompleteRec first = syncComments(10040);
    EXPECT_OK(first);
    EXPECT_EQ(first.NewComments, 2);
    ASSERT_EQ(reports.comments.size(), 1);
    const TPvLkCommentsReceivedRec received = reports.comments[0];
    EXPECT_EQ(received.BlogListId, kAtom);
    ASSERT_EQ(received.Comments.size(), 2);
    EXPECT_EQ(received.Comments[0].Author, QStringLiteral("Reader One"));
    EXPECT_EQ(received.Comments[0].Content, QStringLiteral("<b>Hi</b> from Reader One"));
    EXPECT_EQ(received.Comments[0].PostId, done.Text);
    EXPECT_TRUE(received.Comments[0].ParentId.isEmpty());
    EXPECT_TRUE(pv::isDateTimeSet(received.Comments[0].Created));
    EXPECT_EQ(syncComments(10040).NewComments, 0); // stored already: no news
}

TEST_F(BlogAtom, FailuresEndWithTheirCodeAndTheEntryStaysForARetry)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/atom/service").arg(closed.serverPort());
    closed.close();
    struct Case {
        const char* name;
        std::int32_t blogList;
        QString apiLink; // empty: the list's own
        std::uint8_t code;
        const char* says; // part of the message
    } cases[] = {
        {"web page for XML", kAtom, atom->baseUrl() + QStringLiteral("/fault/html/service"), 98, "page"},
        {"reply cut off", kAtom, atom->baseUrl() + QStringLiteral("/fault/cut/service"), 95, ""},
        {"document type", kAtom, atom->baseUrl() + QStringLiteral("/fault/doctype/service"), 95, ""},
        {"reply past the size limit", kAtom, atom->baseUrl() + QStringLiteral("/fault/huge/service"), 95, "Reply Size"},
        {"refused connection", kAtom, refused, 111, ""},
        {"moved on its host", kAtom, atom->baseUrl() + QStringLiteral("/fault/moved/service"), 0, ""},
        {"moved to another host", kAtom, atom->baseUrl() + QStringLiteral("/fault/away/service"), 111, "localhost"},
        {"credentials in the address", kAtom, QStringLiteral("http://author:secret@127.0.0.1:%1/atom/service").arg(atom->port()), 111, ""},
        {"wrong password", kWrongPassword, QString(), 109, ""},
        {"edit link on another host", kElsewhere, QString(), 111, "localhost"},
        {"wrong Google password", kGoogleWrong, QString(), 109, ""},
    };
    std::int32_t article = 10050;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        entry(article, QStringLiteral("Fails %1").arg(article));
        if (!k.apiLink.isEmpty())
            setApiLink(k.blogList, k.apiLink);
        const int rejectedBefore = reports.rejected;
        const TPvLkPublishPostCompleteRec done = publish(article, k.blogList, 760 + article);
        const TPvLkExecutionStatusRec& s = done.TaskAction.ExecutionStatus;
        EXPECT_EQ(s.Success, k.code == 0);
        EXPECT_EQ(s.ErrorCode, k.code) << s.ErrorMessage.toStdString();
        EXPECT_TRUE(s.ErrorMessage.contains(QLatin1String(k.says))) << s.ErrorMessage.toStdString();
        for (const QString& secret : {kPassword, QStringLiteral("secret"), kGooglePassword})
            EXPECT_FALSE(s.ErrorMessage.contains(secret)) << s.ErrorMessage.toStdString();
        EXPECT_EQ(reports.rejected - rejectedBefore, k.code == 109 ? 1 : 0);
        EXPECT_EQ(state(article, k.blogList).ServerPostId.isEmpty(), k.code != 0);
        if (k.blogList == kAtom && k.code != 0) {
            // the same entry again, on the right address: published
            setApiLink(kAtom, atom->baseUrl() + QStringLiteral("/atom/service"));
            EXPECT_OK(publish(article, kAtom, 790 + article));
            EXPECT_FALSE(state(article, kAtom).ServerPostId.isEmpty());
        }
        ++article;
    }
    std::lock_guard<std::mutex> g(reports.lock);
    for (const QString& e : reports.errors)
        EXPECT_FALSE(e.contains(kPassword)) << e.toStdString();
}

TEST_F(BlogAtom, ACancelStopsTheTransferOrTheSignInAndTheRequestEndsAborted)
{
    // kept waiting by the blog, and by the Google sign-in
    addBlogList(28, PvBlogApi::GData, QStringLiteral("slow@example.org"), kGooglePassword, QStringLiteral("7001"),
                atom->baseUrl() + QStringLiteral("/feeds/default/blogs"));
    setApiLink(kAtom, atom->baseUrl() + QStringLiteral("/fault/slow/service"));
    struct Case {
        const char* name;
        std::int32_t blogList;
        std::function<bool()> waiting;
    } cases[] = {
        {"blog", kAtom,
         [] {
             for (const QJsonValue& v : peerLog())
                 if (v.toObject().value(QStringLiteral("waiting")).toBool())
                     return true;
             return false;
         }},
        {"sign-in", 28,
         [] {
             for (const QJsonValue& v : QJsonDocument::fromJson(httpGet(google->baseUrl() + QStringLiteral("/log"))).array())
                 if (v.toObject().value(QStringLiteral("Email")).toString() == QLatin1String("slow@example.org"))
                     return true;
             return false;
         }},
    };
    std::int32_t article = 10090;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        entry(article, QStringLiteral("Cancelled"));
        const std::int32_t taskId = 700 + article;
        const qsizetype before = reports.published.size();
        ASSERT_GT(manager->PublishPost(publishRequest(article, c.blogList, taskId, false)), 0);
        bool waiting = false;
        for (int i = 0; i < 600 && !(waiting = c.waiting()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(waiting);
        manager->CancelTask(taskId, 0);
        const TPvLkPublishPostCompleteRec done = reports.next(reports.published, before);
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, 4) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_TRUE(state(article, c.blogList).ServerPostId.isEmpty());
        ++article;
    }
}

TEST_F(BlogAtom, BlogListsComeFromTheServiceDocument)
{
    struct Case {
        QString service;
        QString name;
        QString blogId;
    } cases[] = {
        {QStringLiteral("/atom/service"), QStringLiteral("Peer Blog"), atom->baseUrl() + QStringLiteral("/atom/blog/posts")},
        {QStringLiteral("/plain/service"), QStringLiteral("Plain Blog"), atom->baseUrl() + QStringLiteral("/plain/blog/posts")},
    };
    qsizetype at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service.toStdString());
        TPvLkGetBlogListsRec lists;
        lists.HostId = PvBlogApi::AtomPub;
        lists.ApiUrl = atom->baseUrl() + c.service;
        lists.UserName = kUser;
        lists.Password = kPassword;
        manager->GetBlogLists(lists);
        const TPvLkTaskGetBlogListCompleteRec blogs = reports.next(reports.blogLists, at++);
        EXPECT_OK(blogs);
        ASSERT_EQ(blogs.Blogs.size(), 1); // the pages and media collections are no blogs
        EXPECT_EQ(blogs.Blogs[0].Name, c.name);
        EXPECT_EQ(blogs.Blogs[0].BlogId, c.blogId);
        EXPECT_EQ(blogs.Blogs[0].Url, atom->baseUrl() + QStringLiteral("/"));
        EXPECT_EQ(blogs.Blogs[0].ApiUrl, lists.ApiUrl);
    }
}

TEST_F(BlogAtom, ATemplateIsTheBlogsPageAndItsTestPostIsDeleted)
{
    TempFolder folder;
    TPvLkGetTemplateRec request;
    request.BlogListId = kAtom;
    request.Folder = folder.file(QStringLiteral("template"));
    const qsizetype logBefore = peerLog().size();
    ASSERT_GT(manager->GetTemplate(request), 0);
    const TPvLkGetTemplateCompleteRec done = reports.next(reports.templates, 0);
    EXPECT_OK(done);
    EXPECT_EQ(done.Flag, 0) << done.Notice.toStdString();
    EXPECT_TRUE(done.Notice.isEmpty());
    const QString page = QString::fromUtf8(readFile(done.TemplateFile));
    EXPECT_TRUE(page.contains(QLatin1String("<h1 class=\"title\">{[pv_title]}</h1>"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QLatin1String("{[pv_content]}"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QLatin1String("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(page.contains(QLatin1String("onload"), Qt::CaseInsensitive));
    EXPECT_FALSE(page.contains(QLatin1String("PVTITLE")));
    // the style sheet is kept under a name of the library's, and the page points to it
    const QMap<QString, QByteArray> files = folderContents(folder.path());
    EXPECT_EQ(files.value(QStringLiteral("template/res001.css")), QByteArray("body { color: #123456; }"));
    EXPECT_TRUE(page.contains(QLatin1String("href=\"res001.css\""))) << page.toStdString();
    // the test post was made once and is gone again
    const QJsonArray titles =
        QJsonDocument::fromJson(httpGet(atom->baseUrl() + QStringLiteral("/control/titles?collection=/atom/blog/posts"))).array();
    for (const QJsonValue& t : titles)
        EXPECT_FALSE(t.toString().startsWith(QLatin1String("PVTITLE")));
    int made = 0;
    const QJsonArray log = peerLog();
    for (qsizetype k = logBefore; k < log.size(); ++k) {
        const QJsonObject call = log.at(k).toObject();
        made += call.value(QStringLiteral("method")).toString() == QLatin1String("POST")
                && call.value(QStringLiteral("path")).toString() == QLatin1String("/atom/blog/posts");
    }
    EXPECT_EQ(made, 1);
}

TEST_F(BlogAtom, ALostAnswerDoesNotPublishThePostTwice)
{
    const QString title = QStringLiteral("Atom only once %1").arg(QDateTime::currentMSecsSinceEpoch());
    entry(10040, title);
    httpPost(atom->baseUrl() + QStringLiteral("/control/drop?collection=/atom/blog/posts"));
    const TPvLkPublishPostCompleteRec lost = publish(10040, kAtom, 740);
    EXPECT_FALSE(lost.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(lost.TaskAction.ExecutionStatus.ErrorCode, PvBlogError::InvalidReply) << lost.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    const TPvLkPublishPostCompleteRec retried = publish(10040, kAtom, 741);
    EXPECT_OK(retried);
    const QJsonArray titles =
        QJsonDocument::fromJson(httpGet(atom->baseUrl() + QStringLiteral("/control/titles?collection=/atom/blog/posts"))).array();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), QJsonValue(title)), 1);
    EXPECT_EQ(state(10040, kAtom).ServerPostId, retried.Text);
    EXPECT_EQ(peerEntry(retried.Text).value(QStringLiteral("title")).toString(), title);
}

TEST_F(BlogAtom, AnEditOverAChangeMadeMeanwhileIsRefusedThenRetried)
{
    TPvLkBlogPostContentRec& c = entry(10070, QStringLiteral("Mine"));
    const TPvLkPublishPostCompleteRec done = publish(10070, kAtom, 770);
    ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    // someone edits the post on the blog between our read and our write
    httpPost(atom->baseUrl() + QStringLiteral("/control/race?path=") + done.Text);
    c.Title = QStringLiteral("Mine, edited");
    const TPvLkPublishPostCompleteRec stale = publish(10070, kAtom, 771);
    EXPECT_FALSE(stale.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(stale.TaskAction.ExecutionStatus.ErrorCode, 97);
    EXPECT_TRUE(stale.TaskAction.ExecutionStatus.ErrorMessage.contains(QLatin1String("changed"))) << stale.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(peerEntry(done.Text).value(QStringLiteral("title")).toString(), QStringLiteral("Mine (changed on the blog)")); // not overwritten
    EXPECT_EQ(state(10070, kAtom).ServerPostId, done.Text);

    const TPvLkPublishPostCompleteRec retried = publish(10070, kAtom, 772);
    EXPECT_OK(retried);
    EXPECT_FALSE(retried.NewPost);
    EXPECT_EQ(peerEntry(done.Text).value(QStringLiteral("title")).toString(), QStringLiteral("Mine, edited"));
}

TEST_F(BlogAtom, GoogleHostedBlogsSignInOnceAndPublish)
{
    const QJsonArray signInsBefore = QJsonDocument::fromJson(httpGet(google->baseUrl() + QStringLiteral("/log"))).array();
    TPvLkGetBlogListsRec lists;
    lists.HostId = PvBlogApi::GData;
    lists.ApiUrl = atom->baseUrl() + QStringLiteral("/feeds/default/blogs");
    lists.UserName = kGoogleUser;
    lists.Password = kGooglePassword;
    manager->GetBlogLists(lists);
    const TPvLkTaskGetBlogListCompleteRec blogs = reports.next(reports.blogLists, 0);
    EXPECT_OK(blogs);
    ASSERT_EQ(blogs.Blogs.size(), 1);
    EXPECT_EQ(blogs.Blogs[0].BlogId, QStringLiteral("/feeds/7001/posts/default"));
    EXPECT_EQ(blogs.Blogs[0].Name, QStringLiteral("Google Peer Blog"));
    EXPECT_EQ(blogs.Blogs[0].Url, atom->baseUrl() + QStringLiteral("/g/"));

    TPvLkBlogPostContentRec& c = entry(10080, QStringLiteral("On the Google host"));
    c.Categories = {QStringLiteral("Label one")};
    const TPvLkPublishPostCompleteRec done = publish(10080, kGoogle, 780);
    ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_TRUE(done.Text.startsWith(QLatin1String("/feeds/7001/posts/default/"))) << done.Text.toStdString();
    EXPECT_EQ(peerEntry(done.Text).value(QStringLiteral("categories")).toArray(), QJsonArray{QStringLiteral("Label one")});
    httpPost(atom->baseUrl() + QStringLiteral("/control/comment?path=%1&author=Reader&text=Nice").arg(done.Text));
    const TPvLkCommentSyncCompleteRec synced = syncComments(10080);
    EXPECT_OK(synced);
    EXPECT_EQ(synced.NewComments, 1);

    // blog host 1 is the Google host, whatever engine its row names
    addBlogList(27, 0, kGoogleUser, kGooglePassword, QStringLiteral("7001"), atom->baseUrl() + QStringLiteral("/feeds/default/blogs"),
                QStringLiteral("/"), 1);
    entry(10081, QStringLiteral("On host 1"));
    const TPvLkPublishPostCompleteRec onHostOne = publish(10081, 27, 781);
    EXPECT_OK(onHostOne);
    EXPECT_TRUE(onHostOne.Text.startsWith(QLatin1String("/feeds/7001/posts/default/"))) << onHostOne.Text.toStdString();

    // one sign-in served the requests, with the blog service's name
    const QJsonArray signIns = QJsonDocument::fromJson(httpGet(google->baseUrl() + QStringLiteral("/log"))).array();
    int ours = 0;
    for (qsizetype i = signInsBefore.size(); i < signIns.size(); ++i)
        if (signIns.at(i).toObject().value(QStringLiteral("Email")).toString() == kGoogleUser) {
            ++ours;
            EXPECT_EQ(signIns.at(i).toObject().value(QStringLiteral("service")).toString(), QStringLiteral("blogger"));
        }
    EXPECT_LE(ours, 1);
}

TEST_F(BlogAtom, BlogMediaGoesUpAsAtomMedia)
{
    TPvLkUploadMediaFileRec request;
    TPvLkBlogPhotoRec photo;
    photo.Blog.ApiKind = PvBlogApi::AtomPub;
    photo.Blog.ApiUrl = atom->baseUrl() + QStringLiteral("/atom/service");
    photo.Blog.BlogText = atom->baseUrl() + QStringLiteral("/atom/blog/posts");
    photo.Blog.Authentication.UserName = kUser;
    photo.Blog.Authentication.Password = kPassword;
    photo.TempFile = pictures.file(QStringLiteral("album shot.png"));
    photo.FileExt = QStringLiteral("png");
    ASSERT_TRUE(writeFile(photo.TempFile, kPng));
    TPvLkBlogPhotoRec wrong = photo;
    wrong.Blog.Authentication.Password = QStringLiteral("wrong");
    request.Photos = {photo, wrong};
    const QList<TPvLkUploadMediaFileCompleteRec> done = uploadMedia(request);
    ASSERT_EQ(done.size(), 2);
    EXPECT_OK(done[0]);
    EXPECT_TRUE(done[0].PublicUrl.startsWith(atom->baseUrl() + QStringLiteral("/files/"))) << done[0].PublicUrl.toStdString();
    EXPECT_TRUE(done[0].PublicUrl.endsWith(QLatin1String("album%20shot.png"))) << done[0].PublicUrl.toStdString();
    EXPECT_EQ(httpGet(atom->baseUrl() + QStringLiteral("/control/media")).count("album shot.png"), 1);
    EXPECT_FALSE(done[1].TaskAction.ExecutionStatus.Success);
    EXPECT_FALSE(done[1].TaskAction.ExecutionStatus.ErrorMessage.contains(kPassword));
}

// Blog media through wp.uploadFile on the real blog.
class BlogMediaOnWordPress : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvBlogService"));
        peer = new BlogPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../peers/blog-peer"));
        if (!peer->start()) {
            delete peer;
            peer = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    static BlogPeer* peer;
    TempFolder pictures;
};

BlogPeer* BlogMediaOnWordPress::peer = nullptr;

TEST_F(BlogMediaOnWordPress, UploadsThroughWpUploadFile)
{
    ASSERT_TRUE(peer) << "the blog peer did not start";
    TPvLkUploadMediaFileRec request;
    TPvLkBlogPhotoRec photo;
    photo.Blog.ApiKind = PvBlogApi::WordPress;
    photo.Blog.ApiUrl = peer->xmlrpc();
    photo.Blog.BlogText = QStringLiteral("1");
    photo.Blog.Authentication.UserName = peer->user();
    photo.Blog.Authentication.Password = peer->password();
    photo.TempFile = pictures.file(QStringLiteral("wp-shot.png"));
    photo.FileExt = QStringLiteral("png");
    ASSERT_TRUE(writeFile(photo.TempFile, kPng));
    request.Photos = {photo};
    const QList<TPvLkUploadMediaFileCompleteRec> done = uploadMedia(request);
    ASSERT_EQ(done.size(), 1);
    EXPECT_OK(done[0]);
    EXPECT_TRUE(done[0].PublicUrl.contains(QLatin1String("/wp-content/uploads/"))) << done[0].PublicUrl.toStdString();
    EXPECT_TRUE(done[0].PublicUrl.endsWith(QLatin1String(".png")));
    bool numeric = false;
    done[0].WebPhotoId.toInt(&numeric);
    EXPECT_TRUE(numeric) << done[0].WebPhotoId.toStdString(); // wp.uploadFile answers the attachment's id
    EXPECT_EQ(httpGet(done[0].PublicUrl), kPng);
}

} // namespace atomtest
