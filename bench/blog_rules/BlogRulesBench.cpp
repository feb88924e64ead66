// The rule manager's main-thread answers (FindBlogApis, the support questions, VerifyEndPoint) over
// 10,000 homepages of known, custom and unknown hosts, with 200 custom hosts stored; then the
// automated test of the blog peer's endpoint (tests/peers/blog-peer), API by API.
// Prints the mean, the 99th percentile, the slowest answer of each kind and how many took over 50 µs, and the test's time. The goal: each answer
// under 50 µs, the automated test within 3 s.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "peers/BlogPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>
#include "tests/common/ProgramPath.h"

using namespace pvtest;

namespace {

// Collects the readings of one kind of question. Each value is kept, since the percentile and the
// count over the limit need them all, while the sum and the worst are updated as they come.
struct Figure {
    double totalNs = 0;
    qint64 worstNs = 0;
    int count = 0;
    std::vector<qint64> all;
    template <class F>
    void time(F&& f)
    {
        QElapsedTimer t;
        t.start();
        f();
        const qint64 ns = t.nsecsElapsed();
        totalNs += double(ns);
        worstNs = std::max(worstNs, ns);
        all.push_back(ns);
        ++count;
    }
    // Sorts the readings in place and needs at least one, because it indexes the list and divides
    // by the count. With 10,000 readings the 99th percentile is index 9,900.
    void print(const char* what)
    {
        std::sort(all.begin(), all.end());
        const qint64 p99 = all[std::size_t(all.size() * 99 / 100)];
        // 50,000 ns are the 50 µs of the goal; a reading of exactly that length does not count as
        // over.
        const qint64 over = std::count_if(all.begin(), all.end(), [](qint64 ns) { return ns > 50000; });
        std::printf("%-26s mean %6.2f us  99%% %6.2f us  slowest %7.2f us  over 50 us: %lld of %d\n", what, totalNs / count / 1000.0,
                    p99 / 1000.0, worstNs / 1000.0, static_cast<long long>(over), count);
    }
};

} // namespace

// First stores the custom hosts, then times the answers on this thread, and last waits for the
// automated test. A failed preparation returns 1; the figures themselves do not change the exit
// code, even when they miss the goal.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pvtest::prepareFirebird();
    // Set before the loop below, which loads the libraries by bare name.
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    for (const char* library : {"PvInetService", "PvQjDBTask", "PvBlogService"})
        LoadServiceLibrary(QString::fromLatin1(library));

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> dbTask = newDBTask();
    TPvQjDBAuthenticateToken token;
    if (dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1) != 0)
        return 1;
    // Names run from custom0 to custom199, the same range the homepages below draw from.
    for (int i = 0; i < 200; ++i) {
        TPvQjCustomHostRec host;
        host.HostName = QStringLiteral("custom%1.example.org").arg(i);
        host.EndPoint = QStringLiteral("/xmlrpc.php");
        host.Apis = {{PvBlogApi::WordPress, true}};
        TPvQjExecResultRec r;
        dbTask->BlogRules()->SaveCustomHost(host, r);
        if (r.Failed)
            return 1;
    }
    const auto rules = pv::bindExport<IPvLkRuleManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetRuleManager"));
    // Given before the first question, since the custom hosts are read from this database.
    rules->SetDatabaseToken(token);
    const auto support = rules->GetBlogSupportInfo();
    TPvLkFindBlogApisRec warm;
    // Without this call the first timed answer would carry that one-off read.
    rules->FindBlogApis(QStringLiteral("http://warm.example.org/"), warm); // reads the custom hosts once

    QStringList homepages;
    const char* patterns[] = {"http://writer%1.wordpress.com/", "https://writer%1.blogspot.com/2024/05/post.html",
                              "http://custom%2.example.org/", "http://blog%1.unknown-host.net/", "twitter.com/writer%1",
                              "http://www.typepad.com/%1"};
    // The six patterns take turns. Markers are replaced by name because arg would fill the lowest
    // one present, which in the custom pattern is %2. Entry 206 takes the third pattern and
    // becomes custom6.example.org; that pattern only meets even numbers, so 100 of the 200 stored
    // hosts are asked for.
    for (int i = 0; i < 10000; ++i)
        homepages << QString::fromLatin1(patterns[i % 6])
                         .replace(QLatin1String("%1"), QString::number(i))
                         .replace(QLatin1String("%2"), QString::number(i % 200));

    Figure find, flags, options, verify, deletion;
    int found = 0;
    for (const QString& home : homepages) {
        TPvLkFindBlogApisRec answer;
        // Has to come first in the round, because the support questions use the host id it finds.
        find.time([&] { rules->FindBlogApis(home, answer); });
        // Adds 1 when the comparison holds, so found counts the answers of kind 0.
        found += answer.Kind == 0;
        flags.time([&] { (void)support->GetHostFlags(answer.HostId); });
        deletion.time([&] { (void)support->HostSupportsPostDeletion(answer.HostId); });
        std::uint8_t a = 0, b = 0;
        options.time([&] { (void)support->GetHostCommentOptions(answer.HostId, a, b); });
        TPvLkRMURLInfoRec info;
        verify.time([&] { rules->VerifyEndPoint(home, 80, info); });
    }
    std::printf("%d homepages, %d on known or custom hosts\n", int(homepages.size()), found);
    find.print("FindBlogApis");
    flags.print("GetHostFlags");
    deletion.print("HostSupportsPostDeletion");
    options.print("GetHostCommentOptions");
    verify.print("VerifyEndPoint");

    BlogPeer peer(pvtest::programPath(PV_BLOG_PEER));
    if (!peer.start()) {
        std::printf("the blog peer did not start\n");
        return 1;
    }
    // Guards complete and result, which the handler may write from another thread. All three are
    // captured by reference and must outlive the rule manager's use of them.
    std::mutex lock;
    std::condition_variable cv;
    bool complete = false;
    TPvLkAutomatedTestCompleteRec result;
    rules->SetOnAutomatedTestComplete([&](TPvLkAutomatedTestCompleteRec& r) {
        std::lock_guard<std::mutex> g(lock);
        // Copied under the lock and before the flag is set, so whoever sees complete as true also
        // sees the whole result.
        result = r;
        complete = true;
        cv.notify_all();
    });
    // The handler and the sign-in data are set before StartDiscovery, so the test finds them from
    // its start.
    rules->SetUserName(peer.user());
    rules->SetPassword(peer.password());
    QElapsedTimer t;
    t.start();
    rules->StartDiscovery(peer.xmlrpc(), 0, 0);
    {
        std::unique_lock<std::mutex> g(lock);
        // The condition covers an answer that came before the wait began as well as a wake-up
        // without cause. After 120 seconds the wait gives up, so a test that never answers cannot
        // hang the run.
        cv.wait_for(g, std::chrono::seconds(120), [&] { return complete; });
    }
    // After a timeout complete is still false, so the line says failed and the empty result is not
    // looked at.
    std::printf("automated test of the blog peer's endpoint (4 interfaces): %lld ms, %s\n", t.elapsed(),
                complete && result.Result == 0 ? "passed" : "failed");
    // Called while the lock, the flag and the result still exist, since the handler refers to
    // them.
    rules->BeforeDestroy();
    return 0;
}
