// A post backup from the blog peer (tests/peers/blog-peer) holding 500 posts and 500 comments, through
// the exported blog manager into a real database: entries saved through the store as the program
// saves them, the comments written by the library in groups. Prints the time, the progress reports
// per item and what was saved. PV_BENCH_BACKUP_POSTS / PV_BENCH_BACKUP_COMMENTS change the numbers.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "peers/BlogPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include "tests/common/ProgramPath.h"

using namespace pvtest;

namespace {

// Seals the stored account password and is handed to the blog manager with the token. Both uses
// must have the same key, or the manager could not open the password.
const QString kBackupPasskey = QStringLiteral("{7B2C3D4E-0000-4000-8000-0000000000BF}");

int backupSetting(const char* name, int fallback)
{
    // Zero, negative or non-numeric settings count as unset, so the loops below always have at
    // least one post and one comment to create.
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// One XML-RPC call through python's client (system.multicall for the seeding).
QJsonValue backupBlogCall(const BlogPeer& peer, const QString& method, const QJsonArray& args)
{
    QProcess p;
    p.start(systemPython(), {pvtest::programPath(PV_BACKUP_BLOG_QUERY), peer.xmlrpc(), method,
                             QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))});
    p.waitForFinished(-1);
    // The brackets turn any reply into an array, so a bare value such as 42 parses as [42] and
    // comes back as the first element. Empty or unreadable output gives an empty array and so a
    // null value.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + p.readAllStandardOutput() + "]");
    return doc.array().isEmpty() ? QJsonValue() : doc.array().at(0);
}

void backupExec(const QString& path, const QString& sql, const QVariantList& params = {})
{
    execOn(path, sql, params);
}

// The program's side of an imported post: a new entry in the store (a connection per thread, as
// the store wants).
class BackupEntries final : public pv::InterfacedObject<IPvLkBlogArticleSource> {
public:
    // Keeps only the token; each thread that saves a post signs its own store in with it.
    BackupEntries(TPvQjDBAuthenticateToken token) : m_token(std::move(token)) {}
    bool GetPostContent(std::int32_t, std::int32_t, TPvLkBlogPostContentRec&, QString& reason) override
    {
        // The manager's interface also asks for content to publish. This benchmark only imports,
        // so that direction is always refused with a reason.
        reason = QStringLiteral("not published here");
        return false;
    }
    bool SaveImportedPost(const TPvLkImportedPostRec& post, std::int32_t& articleId, QString& reason) override
    {
        // Lives as long as its thread, so a thread authenticates on its first post and reuses the
        // connection for the later ones.
        thread_local pv::IntfPtr<IPvQjDBTask> store;
        if (!store) {
            store = newDBTask();
            if (!store->Authenticate(m_token)) {
                reason = QStringLiteral("no store");
                return false;
            }
        }
        TPvQjDBEntryRec e;
        // The id goes both ways: the caller's value enters here, and the id the store holds after
        // the save is handed back below.
        e.Id = articleId;
        // The collection for unfiled entries, which the benchmark adds to the file before the
        // import starts.
        e.CollectionId = -2;
        e.EntryDate = 45000;
        e.Title = post.Title;
        e.Content = post.IntroHTML.toUtf8();
        TPvQjExecResultRec r;
        store->Article()->SaveEntry(e, r);
        // A failed save is passed on as text through reason, and articleId keeps the caller's
        // value.
        if (r.Failed) {
            reason = r.Message;
            return false;
        }
        articleId = std::int32_t(e.Id);
        return true;
    }

private:
    TPvQjDBAuthenticateToken m_token;
};

void BM_PostBackupFromThePeer(benchmark::State& state)
{
    // Static because QCoreApplication keeps references to argc and argv, which must stay valid as
    // long as it lives.
    static int argc = 1;
    static char name[] = "bench_publishing_archive";
    static char* argv[] = {name, nullptr};
    // Made only when absent: a main that already built an application object keeps it, as there
    // may be just one per process.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // for the blog manager's network; lives to the end
    const int posts = backupSetting("PV_BENCH_BACKUP_POSTS", 500);
    const int comments = backupSetting("PV_BENCH_BACKUP_COMMENTS", 500);
    prepareFirebird();
    // The folder must be known before the loop below loads libraries by bare name.
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    for (const char* library : {"PvInetService", "PvQjDBTask", "PvBlogService"})
        LoadServiceLibrary(QString::fromLatin1(library));
    BlogPeer peer(pvtest::programPath(PV_BACKUP_BLOG_PEER));
    if (!peer.start()) {
        state.SkipWithError("the blog peer did not start");
        return;
    }
    // the blog: posts, then comments spread over them (in calls of 100)
    QStringList ids;
    // 500 posts make five calls of 100; 250 would make calls of 100, 100 and 50. Batching spares a
    // python process per post.
    for (int from = 0; from < posts; from += 100) {
        QJsonArray calls;
        for (int i = from; i < std::min(posts, from + 100); ++i) {
            QJsonObject post;
            post.insert(QStringLiteral("title"), QStringLiteral("Backup post %1").arg(i));
            post.insert(QStringLiteral("description"), QStringLiteral("<p>Post %1 of the backup, with a few words.</p>").arg(i));
            calls.append(QJsonObject{{QStringLiteral("methodName"), QStringLiteral("metaWeblog.newPost")},
                                     {QStringLiteral("params"), QJsonArray{1, peer.user(), peer.password(), post, true}}});
        }
        // In a multicall reply a success is an array of one value and a fault is a struct. A fault
        // adds an empty id, so positions in ids still match the post numbers.
        for (const QJsonValue& v : backupBlogCall(peer, QStringLiteral("system.multicall"), {calls}).toArray())
            ids << (v.isArray() ? v.toArray().at(0).toVariant().toString() : QString());
    }
    for (int from = 0; from < comments; from += 100) {
        QJsonArray calls;
        // Comment i goes to post i % ids.size(): with 500 of each, every post gets one; with 200
        // posts, comment 250 lands on post 50.
        for (int i = from; i < std::min(comments, from + 100); ++i) {
            QJsonObject comment;
            comment.insert(QStringLiteral("content"), QStringLiteral("Comment %1 of the backup").arg(i));
            calls.append(QJsonObject{{QStringLiteral("methodName"), QStringLiteral("wp.newComment")},
                                     {QStringLiteral("params"), QJsonArray{1, peer.user(), peer.password(), ids.value(i % ids.size()).toInt(), comment}}});
        }
        backupBlogCall(peer, QStringLiteral("system.multicall"), {calls});
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> dbTask = newDBTask();
    TPvQjDBAuthenticateToken token;
    // Signing in also fills token, which later lets both the manager and BackupEntries into the
    // same database.
    if (dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1) != 0) {
        state.SkipWithError("no database");
        return;
    }
    addUnfiledCollection(file.path());
    // The three rows form a chain: host 20001, account 30001 on it, and blog list 1 on that
    // account, which the import request names.
    backupExec(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, "
                                           "PQZJBH_HOST_TYPE, PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (20001, 'Peer', '127.0.0.1', '/', 1, ?, 'NONE')"),
               {PvBlogApi::WordPress});
    backupExec(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, "
                                           "PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) values (30001, 'Peer', ?, ?, 20001, '')"),
               {peer.user(), pv::DBCrypto::encrypt(peer.password(), kBackupPasskey, pv::DBCrypto::kRandomKeyIterations)});
    backupExec(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK) "
                                           "values (1, 'Peer', '1', 30001, ?)"),
               {peer.xmlrpc()});

    pv::IntfPtr<IPvLkBlogManager> manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
    manager->SetDatabaseToken(token, kBackupPasskey);
    manager->SetArticleManagerValue(pv::IntfPtr<IPvLkBlogArticleSource>(pv::makeIntf<BackupEntries>(token)));
    // Guards the counters, result and finished, which the callbacks write and the waiting code
    // reads, whichever thread the manager calls from.
    std::mutex lock;
    std::condition_variable changed;
    bool finished = false;
    int progress = 0;
    int itemsDone = 0;
    TPvLkImportPostCompleteRec result;
    manager->SetOnImportProgress([&](std::int32_t) {
        std::lock_guard<std::mutex> g(lock);
        ++progress;
    });
    manager->SetOnPostPropertyChanged([&](TPvLkPostPropertyChangedRec&) {
        std::lock_guard<std::mutex> g(lock);
        ++itemsDone;
    });
    manager->SetOnImportComplete([&](TPvLkImportPostCompleteRec& r) {
        std::lock_guard<std::mutex> g(lock);
        // The result is copied before finished is set, under the same lock, so the waiter never
        // wakes to a partial result.
        result = r;
        finished = true;
        changed.notify_all();
    });
    double seconds = 0;
    for (auto _ : state) {
        TPvLkImportPostRec request;
        request.BlogLists = {{1, 0}};
        request.PostCount = 0;
        request.CommentCount = 0;
        request.PageCount = -1;
        QElapsedTimer timer;
        timer.start();
        manager->ImportPost(request);
        std::unique_lock<std::mutex> g(lock);
        // The condition is checked before sleeping, so a completion that arrives ahead of the wait
        // is not missed; a wake-up without finished goes back to waiting.
        changed.wait(g, [&] { return finished; });
        seconds = timer.nsecsElapsed() / 1e9;
    }
    // The callbacks refer to locals of this function, so the manager is let go before the figures
    // are read without the lock and well before those locals end.
    manager->BeforeDestroy();
    manager = nullptr;
    int savedPosts = 0;
    int savedComments = 0;
    int items = 0;
    for (const TPvLkBlogImportPostCompleteRec& r : result.Results) {
        (r.Kind == 2 ? savedComments : savedPosts) += r.Saved;
        // A negative total counts as no items, so it cannot lower the sum.
        items += std::max(0, r.Total);
    }
    state.counters["seconds"] = seconds;
    std::printf("\npost backup from the peer: %d posts and %d comments on the blog\n", posts, comments);
    std::printf("  time: %.2f s (limit 60 s), %s\n", seconds, result.TaskAction.ExecutionStatus.Success ? "succeeded" : "failed");
    std::printf("  saved: %d posts, %d comments\n", savedPosts, savedComments);
    std::printf("  progress reports: %d for %d items (one per item wanted); entries reported saved: %d\n", progress, items, itemsDone);
    // Counted from the table itself, as a check on the number the manager reported as saved.
    const int stored = queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_POST_COMMENT")).value(0).trimmed().toInt();
    std::printf("  comments in the database: %d (written in groups of 100 per transaction)\n", stored);
}

// Has to stay at one iteration: finished is never reset, so a second round would not wait for its
// own import.
BENCHMARK(BM_PostBackupFromThePeer)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

// The folder's benchmark files share one program: this main stands in when no other file gives one.
__attribute__((weak)) int main(int argc, char** argv)
{
    // No application object is made here, since the benchmark creates one when it finds none.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
