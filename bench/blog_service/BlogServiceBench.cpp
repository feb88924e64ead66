// Posts with five 100 KB pictures each published through the exported blog manager to the blog peer
// (tests/peers/blog-peer), beside python's XML-RPC client making the same calls, both one post at a
// time; then a 5 MB picture's request written and a 500-post reply read by the codec and by python.
// Prints the times, the library's CPU time per post and the process's peak memory.
// PV_BENCH_POSTS sets the number of posts (200).
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "peers/BlogPeer.h"
#include "web_service_base/PvRpcRequestBody.h"
#include "web_service_base/PvXmlRpc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include "tests/common/ProgramPath.h"

using namespace pvtest;

namespace {

// Times one blog post run three ways: through the library's blog manager, through a python client,
// and through the XML-RPC codec alone. The main function fills a temporary database whose single
// blog list points at a local peer process, hands every post to one PublishPost call and sleeps
// until the completion callback has counted them all. Picture files written beforehand serve both
// the article source and python, so both sides send the same bytes. The passkey below encrypts the
// stored account password and is given to the manager together with the database token, so both
// uses must keep the same value.
const QString kPasskey = QStringLiteral("{7B2C3D4E-0000-4000-8000-0000000000BE}");

// Gives the highest resident memory this process has had so far, in KiB, or -1 when the status
// file cannot be opened or lacks the line. A line "VmHWM:   51234 kB" loses its first six
// characters and the blanks, is split at the space and yields 51234.
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Adds user and system time over all threads of this process, so the library's worker threads are
// counted while the peer and python, being other processes, are not. The kernel share is also
// stored when a pointer is given.
double cpuSeconds(double* kernel = nullptr)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    if (kernel)
        *kernel = u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Supplies the content of each post on request. Article ids start at 1 but picture files at 0, so
// article 1 gets p0-0.jpg to p0-4.jpg. The folder has to be set before publishing starts.
class Articles final : public pv::InterfacedObject<IPvLkBlogArticleSource> {
public:
    bool GetPostContent(std::int32_t articleId, std::int32_t, TPvLkBlogPostContentRec& content, QString&) override
    {
        // The HTML and the picture list are appended to below, so a record that arrives filled
        // must be emptied first.
        content = {};
        content.Title = QStringLiteral("Library post %1").arg(articleId);
        for (int k = 0; k < 5; ++k) {
            // The same placeholder goes into the img tag and the picture record, which is what
            // ties a file to its place in the HTML.
            const QString placeholder = QStringLiteral("pv-picture-%1").arg(k);
            content.IntroHTML += QStringLiteral("<img src=\"%1\">").arg(placeholder);
            content.Pictures.append({folder + QStringLiteral("/p%1-%2.jpg").arg(articleId - 1).arg(k), placeholder, QStringLiteral("image/jpeg")});
        }
        return true;
    }
    bool SaveImportedPost(const TPvLkImportedPostRec&, std::int32_t&, QString&) override { return false; }
    QString folder;
};

QString python(const QStringList& args)
{
    QProcess p;
    p.start(systemPython(), QStringList{pvtest::programPath(PV_BENCH_CLIENT)} + args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Runs one statement on a connection of its own and ends the program on failure, since later
// figures would mean nothing with rows missing. Parameters are bound by position, in list order.
void exec(const QString& path, const QString& sql, const QVariantList& params = {})
{
    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("bench"));
    pv::fb::Error error;
    if (!pv::fb::openConnection(c, path, &error))
        qFatal("%s", qPrintable(error.message));
    {
        // This scope ends the query and its database handle before the connection is closed; Qt
        // needs both gone before a connection can be removed.
        QSqlQuery q(QSqlDatabase::database(c, false));
        q.prepare(sql);
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        if (!q.exec())
            qFatal("%s", qPrintable(sql));
    }
    pv::fb::closeConnection(c);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Unset, non-numeric, zero and negative values all fall back to 200. The per-post figures
    // divide by this number, so it must stay above zero.
    const int posts = qEnvironmentVariableIntValue("PV_BENCH_POSTS") > 0 ? qEnvironmentVariableIntValue("PV_BENCH_POSTS") : 200;
    pvtest::prepareFirebird();
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    for (const char* library : {"PvInetService", "PvQjDBTask", "PvBlogService"})
        LoadServiceLibrary(QString::fromLatin1(library));

    BlogPeer peer(pvtest::programPath(PV_BLOG_PEER));
    if (!peer.start()) {
        std::printf("the blog peer did not start\n");
        return 1;
    }
    TempFolder pictures;
    for (int n = 0; n < posts; ++n)
        for (int k = 0; k < 5; ++k) {
            QByteArray bytes(100 * 1024, '\0');
            // The generator fills 32-bit words: 102,400 bytes are 25,600 words, so no byte is left
            // over. Random content keeps compression from making the transfer smaller; the files
            // are not real JPEG data.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            writeFile(pictures.file(QStringLiteral("p%1-%2.jpg").arg(n).arg(k)), bytes);
        }

    // the program's side: a database with one blog list on the peer and as many entries as posts
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> dbTask = newDBTask();
    TPvQjDBAuthenticateToken token;
    // Zero means success. The token obtained here is what later gives the manager access to the
    // same database.
    if (dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1) != 0)
        return 1;
    exec(file.path(), QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (40000, 'Entries', 0)"));
    // One block inserts all entries in a single call, with ids 1 to n to match the article ids
    // requested below. Padding the id to 32 digits gives every row a different GUID.
    exec(file.path(), QStringLiteral("execute block (n int = ?) as declare i int = 1; begin while (i <= n) do begin "
                                     "insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, "
                                     "PQZJAR_PQZJAG_ID) values (:i, 'Entry', 0, lpad(:i, 32, '0'), 40000); i = i + 1; end end"),
         {posts});
    // The next three rows form a chain that the ids must keep intact: list 1 names account 30001,
    // which names host 20001.
    exec(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, "
                                     "PQZJBH_HOST_TYPE, PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (20001, 'Peer', '127.0.0.1', '/', 1, ?, 'NONE')"),
         {PvBlogApi::WordPress});
    exec(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, "
                                     "PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) values (30001, 'Peer', ?, ?, 20001, '')"),
         {peer.user(), pv::DBCrypto::encrypt(peer.password(), kPasskey, pv::DBCrypto::kRandomKeyIterations)});
    exec(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK) "
                                     "values (1, 'Peer', '1', 30001, ?)"),
         {peer.xmlrpc()});

    pv::IntfPtr<IPvLkBlogManager> manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
    pv::IntfPtr<Articles> articles(pv::makeIntf<Articles>());
    articles->folder = pictures.path();
    manager->SetDatabaseToken(token, kPasskey);
    manager->SetArticleManagerValue(pv::IntfPtr<IPvLkBlogArticleSource>(articles.get()));
    // The callback captures these four by reference, so they must outlive the manager. The mutex
    // guards both counters, as completions may arrive on another thread.
    std::mutex lock;
    std::condition_variable changed;
    int done = 0;
    int failed = 0;
    manager->SetOnPublishPostComplete([&](TPvLkPublishPostCompleteRec& r) {
        std::lock_guard<std::mutex> g(lock);
        ++done;
        // The counter only moves for a failed post, and the comparison uses its old value, so just
        // the first failure prints its message.
        if (!r.TaskAction.ExecutionStatus.Success && failed++ == 0)
            std::printf("first failure: %s\n", qPrintable(r.TaskAction.ExecutionStatus.ErrorMessage));
        changed.notify_all();
    });
    TPvLkPublishPostRec request;
    // Each article gets exactly one target, so the number of completions to wait for equals the
    // number of posts. Task ids run from 1001 upwards.
    for (int n = 1; n <= posts; ++n) {
        TPvJPostBlogListInfoRec target;
        target.BlogListId = 1;
        target.TaskId = 1000 + n;
        target.TaskType = 100;
        request.Tasks.append({n, 0, {target}});
    }
    // The baseline is taken after the pictures, the database and the password encryption are done,
    // which keeps their CPU time out of the per-post figure.
    double kernelBefore = 0;
    const double cpuBefore = cpuSeconds(&kernelBefore);
    QElapsedTimer timer;
    timer.start();
    manager->PublishPost(request);
    {
        std::unique_lock<std::mutex> g(lock);
        // The condition is tested before sleeping, so completions that arrived before this point
        // are not missed. The wait has no time limit and relies on one completion per post, failed
        // posts included.
        changed.wait(g, [&] { return done == posts; });
    }
    const double library = timer.nsecsElapsed() / 1e9;
    double kernelAfter = 0;
    const double cpu = cpuSeconds(&kernelAfter) - cpuBefore;
    const double kernel = kernelAfter - kernelBefore;
    // The manager is shut down and released before the failure count is read below without the
    // lock.
    manager->BeforeDestroy();
    manager = nullptr;

    // The script's whole output is taken as one number, its seconds for the same posts.
    const double pythonSeconds =
        python({QStringLiteral("publish"), peer.xmlrpc(), peer.user(), peer.password(), QString::number(posts), pictures.path()}).toDouble();
    std::printf("posts: %d with five 100 KB pictures each, one at a time, failed: %d\n", posts, failed);
    std::printf("  blog manager PublishPost:    %.2f s\n", library);
    std::printf("  python xmlrpc.client:        %.2f s\n", pythonSeconds);
    // With 12 s for the library and 10 s for python the ratio is 1.20. A python time of 0 prints
    // 0.00 instead of dividing by it. The limits are only printed; exceeding one does not change
    // the exit code.
    std::printf("  ratio: %.2f (limit 1.2)\n", pythonSeconds > 0 ? library / pythonSeconds : 0.0);
    std::printf("  library CPU per post: %.1f ms (limit 10 ms), of which in the kernel %.1f ms\n", cpu * 1000 / posts,
                kernel * 1000 / posts);

    // the codec alone: a 5 MB picture's request written, a 500-post reply read (best of three)
    const QString big = pictures.file(QStringLiteral("big.jpg"));
    {
        QByteArray bytes(5 * 1024 * 1024, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        writeFile(big, bytes);
    }
    const QString replyFile = pictures.file(QStringLiteral("reply.xml"));
    // Python writes the reply file, and it is loaded and decoded before the rounds, so the read
    // figure holds parsing only.
    python({QStringLiteral("reply"), replyFile, QStringLiteral("500")});
    const QString reply = QString::fromUtf8(readFile(replyFile));
    // The huge start values make the first round's times replace them.
    double write = 1e9;
    double read = 1e9;
    for (int round = 0; round < 3; ++round) {
        // The write time covers building the call as well as reading the body through to its end.
        timer.restart();
        pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
        f->SetMethodName(QStringLiteral("wp.uploadFile"));
        f->AddItemString(QStringLiteral("1"));
        pv::IntfPtr<IPvRpcStruct> media = PvXmlRpc::NewStruct();
        media->AddItem(QStringLiteral("name"), QStringLiteral("big.jpg"));
        media->AddItemBase64FromFile(QStringLiteral("bits"), big);
        f->AddItemStruct(media.get());
        // as the caller sends it: the request body read through as the transport reads it, the
        // picture's base64 made piece by piece on the way (python's figure has the picture in
        // memory already)
        TPvRpcRequestBody request(*f);
        QByteArray sent(64 * 1024, '\0');
        qint64 total = 0;
        for (qint64 n = 0; (n = request.read(sent.data(), sent.size())) > 0;)
            total += n;
        write = std::min(write, timer.nsecsElapsed() / 1e9);
        timer.restart();
        bool ok = true;
        pv::IntfPtr<IPvRpcResult> parsed = TPvXmlRpcParser::Parse(reply, ok);
        read = std::min(read, timer.nsecsElapsed() / 1e9);
        // Checked after both times are taken, so it costs them nothing. The size floor is loose:
        // base64 turns 5,242,880 bytes into 6,990,508 characters. The total read must match the
        // announced size exactly, and the reply must hold 500 posts.
        if (request.size() < 5 * 1024 * 1024 || total != request.size() || !parsed || !parsed->IsArray() || parsed->GetArray()->Count() != 500)
            std::printf("codec check failed\n");
    }
    // The script answers with two numbers in seconds, write then read, separated by one space; a
    // missing one becomes 0.
    const QStringList py = python({QStringLiteral("codec"), big, replyFile}).split(QLatin1Char(' '));
    std::printf("codec: 5 MB picture request written %.1f ms (python %.1f ms); 500-post reply read %.1f ms (python %.1f ms)\n",
                write * 1000, py.value(0).toDouble() * 1000, read * 1000, py.value(1).toDouble() * 1000);
    // Read last, so the peak spans the whole run, including setup and the codec rounds.
    std::printf("peak memory: %.1f MB (limit 200 MB)\n", peakKiB() / 1024.0);
    return 0;
}
