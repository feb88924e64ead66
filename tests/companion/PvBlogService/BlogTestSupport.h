/*
 * Lets the blog tests drive the real service libraries against a temporary database and local
 * Python peers. A suite loads the libraries once; each test then signs in through SetUpStore,
 * which fills the token that bindManager passes to the manager together with the in-memory
 * entries. A test adds entries and blog lists, starts a job and waits on a ReportLog for the
 * reports that arrive from the library's threads. TearDown lets go of the manager before the
 * database task it works beside.
 */
#pragma once
// What the blog manager tests share: a small picture, the program's entries as the hub gives them,
// and the stores and manager as the hub binds them.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkBlogMediaIntf.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "common/ProgramPath.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace blogtest {

// Used twice and has to match: the manager receives it with the database token, and the account
// passwords in the store are encrypted with it.
inline const QString kPasskey = QStringLiteral("{7B2C3D4E-0000-4000-8000-000000000045}");

// The engine and the libraries a suite drives, once per suite.
inline void loadBlogLibraries()
{
    pvtest::prepareFirebird();
    // Set before the loads below, which name the libraries without a folder.
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
    LoadServiceLibrary(QStringLiteral("PvQjDBTask"));
    LoadServiceLibrary(QStringLiteral("PvBlogService"));
}

// A peer's page or control answer; empty when it cannot be read.
inline QByteArray httpGet(const QString& url)
{
    pv::IntfPtr<IPvHTTPCaller> http = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    QByteArray body;
    // A failed request gives no bytes, the same as an empty page, and is not a test failure here;
    // the deletion test reads an empty result as the entry being gone.
    if (!http || !http->Get(url, body))
        return {};
    return body;
}

// A peer's control request (an empty POST); its answer.
inline QByteArray httpPost(const QString& url)
{
    pv::IntfPtr<IPvHTTPCaller> http = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    QBuffer reply;
    reply.open(QIODevice::WriteOnly);
    // Unlike httpGet, a failure is recorded against the test, which still goes on with whatever
    // the reply holds.
    if (!http || !http->Post(url, &empty, &reply))
        ADD_FAILURE() << "POST " << url.toStdString() << " failed";
    return reply.data();
}

// One picture, small and valid.
inline const QByteArray kPng =
    QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");

// The program's entries held in memory. The manager can ask from its own threads while a test
// edits, so both methods, and the fixture's entry(), take the lock.
class Articles final : public pv::InterfacedObject<IPvLkBlogArticleSource> {
public:
    bool GetPostContent(std::int32_t articleId, std::int32_t, TPvLkBlogPostContentRec& content, QString& reason) override
    {
        std::lock_guard<std::mutex> g(lock);
        // Looked up with count first, because indexing the map would create a blank entry for an
        // unknown id.
        if (!entries.count(articleId)) {
            reason = QStringLiteral("No entry %1.").arg(articleId);
            return false;
        }
        // The caller gets a copy, so a test can change the entry between two publishes.
        content = entries[articleId];
        return true;
    }
    bool SaveImportedPost(const TPvLkImportedPostRec& post, std::int32_t& articleId, QString&) override
    {
        std::lock_guard<std::mutex> g(lock);
        // Id 0 means a new entry and the number chosen is written back to the caller: the first
        // two imports get 10100 and 10101. Any other id replaces what was imported under it.
        if (articleId == 0)
            articleId = nextImported++;
        imported[articleId] = post;
        ++saves;
        return true;
    }
    std::mutex lock;
    std::map<std::int32_t, TPvLkBlogPostContentRec> entries;
    std::map<std::int32_t, TPvLkImportedPostRec> imported;
    std::int32_t nextImported = 10100; // entries made in the database beforehand
    // Counts calls, not entries, so saving one post twice gives 2 here and one item in imported.
    int saves = 0;
};

// Every photo's completion from a blog media object of the library.
inline QList<TPvLkUploadMediaFileCompleteRec> uploadMedia(const TPvLkUploadMediaFileRec& request)
{
    // Declared outside the inner block so that they outlive the media object, whose threads use
    // them until it is released.
    std::mutex lock;
    std::condition_variable changed;
    QList<TPvLkUploadMediaFileCompleteRec> done;
    {
        pv::IntfPtr<IPvLkBlogMedia> media = pv::bindExport<IPvLkBlogMedia>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogMedia"));
        EXPECT_TRUE(media);
        if (!media)
            return done;
        media->SetOnUploadComplete([&](TPvLkUploadMediaFileCompleteRec& c) {
            std::lock_guard<std::mutex> g(lock);
            done.append(c);
            changed.notify_all();
        });
        media->UploadMediaFiles(request);
        // Declared after the media object and so destroyed before it: the lock is free again by
        // the time the threads are joined, and a late completion cannot block them.
        std::unique_lock<std::mutex> g(lock);
        EXPECT_TRUE(changed.wait_for(g, std::chrono::seconds(120), [&] { return done.size() >= request.Photos.size(); }));
    } // released: its threads are joined
    return done;
}

// Reports from the library's threads, kept in order of arrival.
struct ReportLog {
    std::mutex lock;
    std::condition_variable changed;

    template <class L, class V>
    void add(L& list, const V& value)
    {
        // All lists share one lock and one condition, so every waiter is woken and checks its own
        // list again.
        std::lock_guard<std::mutex> g(lock);
        list.append(value);
        changed.notify_all();
    }
    // A guard against a hang, not a measure.
    template <class L>
    bool waitFor(L& list, qsizetype count)
    {
        std::unique_lock<std::mutex> g(lock);
        // Reports that came before the wait count as well, and more than asked for is enough.
        // False means the time ran out.
        return changed.wait_for(g, std::chrono::seconds(120), [&] { return list.size() >= count; });
    }
};

// A copy of the template database holding entries 10001 to 10300, blog lists the test adds, the
// entries served from memory, and the manager bound to them.
class BlogStoreFixture : public ::testing::Test {
protected:
    // Has to run before bindManager, as the sign-in fills the token. The group goes in first
    // because the 300 entries name it; each GUID is the id padded with zeros to 32 characters.
    void SetUpStore()
    {
        dbTask = pvtest::newDBTask();
        ASSERT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (40000, 'Entries', 0)"));
        exec(QStringLiteral("execute block as declare i int = 10001; begin while (i <= 10300) do begin "
                            "insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                            "values (:i, 'Entry', 0, lpad(:i, 32, '0'), 40000); i = i + 1; end end"));
    }
    // Blog list id on a host of its own (host 20000 + id unless given, engine as given) and an account
    // (30000 + id).
    void addBlogList(std::int32_t id, std::int32_t engine, const QString& user, const QString& password, const QString& listId,
                     const QString& apiLink, const QString& endPoint = QStringLiteral("/"), std::int32_t hostId = 0)
    {
        // For blog list 61 this gives host 20061, and the account below becomes 30061. Host,
        // account and list are inserted in that order, each row naming the one before.
        if (hostId == 0)
            hostId = 20000 + id;
        exec(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                            "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, ?, '127.0.0.1', ?, 1, ?, 'NONE')"),
             {hostId, QStringLiteral("Host %1").arg(id), endPoint, engine});
        exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                            "PQZJBA_USERHASH) values (?, ?, ?, ?, ?, '')"),
             {30000 + id, QStringLiteral("Account %1").arg(id), user, sealed(password), hostId});
        exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK) "
                            "values (?, ?, ?, ?, ?)"),
             {id, QStringLiteral("Blog %1").arg(id), listId, 30000 + id, apiLink});
    }
    void bindManager()
    {
        manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
        ASSERT_TRUE(manager);
        manager->SetDatabaseToken(token, kPasskey);
        manager->SetArticleManagerValue(pv::IntfPtr<IPvLkBlogArticleSource>(articles.get()));
    }
    // The manager is told first and released before the database task. It is null when the setup
    // stopped early, hence the check.
    void TearDown() override
    {
        if (manager)
            manager->BeforeDestroy();
        manager = nullptr;
        dbTask = nullptr;
    }

    void exec(const QString& sql, const QVariantList& params = {}) { pvtest::execOn(file.path(), sql, params); }
    void setApiLink(std::int32_t blogList, const QString& url)
    {
        exec(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_API_LINK = ? where PQZJBL_ID = ?"), {url, blogList});
    }
    // A failed read is recorded against the test, and the record comes back as it was created.
    TPvLkBlogPostStateRec state(std::int32_t article, std::int32_t blogList)
    {
        TPvLkBlogPostStateRec s;
        TPvQjExecResultRec r;
        dbTask->BlogService()->GetPostState(article, blogList, s, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return s;
    }
    // Makes the entry or changes the one already there, whose other fields stay as they were. The
    // reference is used outside the lock, so finish changing it before starting a job that reads
    // it.
    TPvLkBlogPostContentRec& entry(std::int32_t article, const QString& title)
    {
        std::lock_guard<std::mutex> g(articles->lock);
        TPvLkBlogPostContentRec& c = articles->entries[article];
        c.Title = title;
        c.IntroHTML = QStringLiteral("<p>Intro of %1</p>").arg(title.toHtmlEscaped());
        return c;
    }
    // One article on one blog list.
    static TPvLkPublishPostRec publishRequest(std::int32_t article, std::int32_t blogList, std::int32_t taskId, bool page)
    {
        TPvLkPublishPostRec request;
        TPvJPostBlogListInfoRec target;
        target.BlogListId = blogList;
        target.TaskId = taskId;
        // The task type and the page flag in the next line must agree: 103 with 1 for a page, 100
        // with 0 for a post.
        target.TaskType = page ? 103 : 100;
        request.Tasks.append({article, std::uint8_t(page ? 1 : 0), {target}});
        return request;
    }

    // Members are destroyed in reverse order, so the database file outlasts everything declared
    // after it.
    pvtest::TempDatabase file;
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTask> dbTask;
    pv::IntfPtr<Articles> articles{pv::makeIntf<Articles>()};
    pv::IntfPtr<IPvLkBlogManager> manager;
    pvtest::TempFolder pictures;

private:
    // Sealing is slow on purpose: once per password and run.
    static QString sealed(const QString& password)
    {
        // Accounts with the same password share one sealed text, which works because the passkey
        // never changes.
        static std::mutex lock;
        static QHash<QString, QString> done;
        std::lock_guard<std::mutex> g(lock);
        if (!done.contains(password))
            done.insert(password, pv::DBCrypto::encrypt(password, kPasskey, pv::DBCrypto::kRandomKeyIterations));
        return done.value(password);
    }
};

// The AtomPub peer and the Google sign-in peer, started once per suite.
class AtomAndGoogleFixture : public BlogStoreFixture {
protected:
    // The peers live as long as the suite, so what they log or store carries over from one test to
    // the next. Whether they started is left to each test's setup to check.
    static void SetUpTestSuite()
    {
        loadBlogLibraries();
        atom = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/atompub_peer.py"));
        google = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../photo_service/clients/google_peer.py"));
    }
    static void TearDownTestSuite()
    {
        delete atom;
        atom = nullptr;
        delete google;
        google = nullptr;
    }

    static inline pvtest::PythonPeer* atom = nullptr;
    static inline pvtest::PythonPeer* google = nullptr;
};

} // namespace blogtest
