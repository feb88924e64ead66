// Sharing entries as the program does it, in its own objects made by its start-up sequence, on a
// database with 200 blog lists in 20 accounts. Figures (medians):
// - wizard_open_ms: "Publish Post" made, shown and painted with the target tree expanded; goal 300;
// - select_all_next_ms: "&Select All" and Next on that wizard, until the options page is painted;
//   goal 100;
// - peer_publish: 20 entries shared to the blog peer through the publish controller, the hub and the
//   blog service until all 20 jobs are done, beside python's xmlrpc.client posting the same 20 one by
//   one (metaWeblog.newPost) in the same run; goal: within 1.5 times python's time;
// - share_handover_ms: the controller's hand-over of 50 entries to 20 blogs (1,000 jobs stored, the
//   due ones handed to the blog service); goal 200.
// PV_BENCH_RUNS sets the runs per figure (7; the peer rounds are 3).
#include "PublishingSession.h"

#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/db/dmQessikDB.h"
#include "publishing/PvJBlogTaskController.h"
#include "publishing/framSelectBlogListTree.h"
#include "publishing/frmPvJWizardUploadBlog.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ibase.h>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using pvbench::PublishingSession;

std::unique_ptr<PublishingSession> g_session;

PublishingSession& Session()
{
    if (!g_session)
        g_session = std::make_unique<PublishingSession>();
    return *g_session;
}

int Runs(int fallback)
{
    const int n = qEnvironmentVariableIntValue("PV_BENCH_RUNS");
    return n > 0 ? n : fallback;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString Figures(const std::vector<double>& v)
{
    QStringList out;
    for (const double x : v)
        out << QString::number(x, 'f', 1);
    return out.join(QStringLiteral(" "));
}

// Runs the main thread's events until done() holds, sleeping between them (a spinning loop would take
// a core from the threads being measured); the guard only keeps a broken build from hanging.
template <class F>
bool WaitUntil(F done, int guardMs = 120000)
{
    QElapsedTimer guard;
    guard.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || guard.elapsed() > guardMs)
            loop.quit();
    });
    if (!done()) {
        tick.start();
        loop.exec();
    }
    return done();
}

// The rows a tree shows with every branch open.
int ShownRows(QTreeView* tree)
{
    int n = 0;
    for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
        ++n;
    return n;
}


// One run of the wizard as the controller makes it for one entry; step runs once it is up, inside
// its modal loop, and closes it. False when the wizard never came up.
bool RunWizard(const std::function<void(TfrmPvJWizardUploadBlog&, QElapsedTimer&)>& step)
{
    bool ran = false;
    QElapsedTimer timer;
    timer.start();
    TfrmPvJWizardUploadBlog wizard(nullptr);
    TPvJPublishWizardArgs args;
    args.Count = 1;
    args.DraftMode = 1;
    args.BrowseFlag = 1;
    QTimer::singleShot(0, &wizard, [&] {
        ran = true;
        step(wizard, timer);
        wizard.CloseWithCancel();
    });
    if (wizard.Execute(args))
        qFatal("the wizard ended with OK");
    return ran;
}

void BM_WizardOpen(benchmark::State& state)
{
    Session();
    std::vector<double> open;
    int rows = 0;
    for (auto _ : state) {
        const bool shown = RunWizard([&](TfrmPvJWizardUploadBlog& wizard, QElapsedTimer& timer) {
            wizard.repaint();
            open.push_back(timer.nsecsElapsed() / 1e6);
            rows = ShownRows(wizard.framTargetTree->tvBlogList);
        });
        if (!shown) {
            state.SkipWithError("the wizard did not show");
            return;
        }
        state.SetIterationTime(open.back() / 1e3);
    }
    state.counters["wizard_open_ms"] = Median(open);
    std::printf("wizard_open_ms median: %.1f (goal under 300); runs: %s; tree rows shown: %d\n", Median(open),
                qPrintable(Figures(open)), rows);
    std::fflush(stdout);
}

void BM_SelectAllNext(benchmark::State& state)
{
    Session();
    std::vector<double> times;
    int page = -1;
    int checked = 0;
    for (auto _ : state) {
        const bool shown = RunWizard([&](TfrmPvJWizardUploadBlog& wizard, QElapsedTimer&) {
            wizard.repaint();
            QElapsedTimer t;
            t.start();
            wizard.acSelectAll->trigger();
            wizard.acNext->trigger();
            wizard.repaint();
            times.push_back(t.nsecsElapsed() / 1e6);
            page = wizard.GetActivePageIndex();
            checked = wizard.framTargetTree->GetSelectedCount();
        });
        if (!shown) {
            state.SkipWithError("the wizard did not show");
            return;
        }
        state.SetIterationTime(times.back() / 1e3);
    }
    state.counters["select_all_next_ms"] = Median(times);
    std::printf("select_all_next_ms median: %.1f (goal under 100); runs: %s; blogs checked: %d; page after Next: %d (options %d)\n",
                Median(times), qPrintable(Figures(times)), checked, page, TfrmPvJWizardUploadBlog::kOptionsPage);
    std::fflush(stdout);
}

// Jobs of the job list, as an unfiltered view over it sees them.
struct JobWatch {
    JobWatch()
    {
        observer = dmQeTaskManager->TaskMaintenance().CreateStatusObserver();
        observer->OnTaskAdded = [this](const TPvJQeTaskTaskInfoRec& r) { added.insert(r.JobId); };
        observer->OnTaskRemoved = [this](std::int32_t id) { removed.insert(id); };
        observer->OnTaskChanged = [this](const TPvJQeTaskTaskInfoRec& r) {
            if (r.Status == PvBlogJob::Succeeded || r.Status == PvBlogJob::PingCompleted)
                succeeded.insert(r.JobId);
            else if (r.Status == PvBlogJob::Failed || r.Status == PvBlogJob::Aborted)
                failed.insert(r.JobId);
        };
    }
    // Every added job has succeeded, failed or left the list.
    bool allEnded() const
    {
        for (const std::int32_t id : added)
            if (!succeeded.count(id) && !failed.count(id) && !removed.count(id))
                return false;
        return true;
    }
    ~JobWatch() { dmQeTaskManager->TaskMaintenance().FreeStatusObserver(observer); }
    TPvJQeTaskStatusUpdateObserver* observer = nullptr;
    std::set<std::int32_t> added;
    std::set<std::int32_t> removed;
    std::set<std::int32_t> succeeded;
    std::set<std::int32_t> failed;
};

// Set when the controller handed nothing over and the request went to the hub directly, as the
// controller builds it.
bool g_direct = false;
TPvJPublishTargetInfoArray g_chosen;

// Shares the entries through the controller (its wizard answered as set); false when nothing went to
// the hub.
bool Share(const std::vector<std::int32_t>& entries)
{
    TPvLkArticleToPostArray articles;
    for (const std::int32_t id : entries)
        articles.append({id, 0, QStringLiteral("Entry %1").arg(id)});
    TPvJPrimaryBlogRec primary;
    TPvJPublishTargetInfoArray targets;
    TPvJPublishBlogListInfoArray infos;
    if (!g_direct && PvJBlogTaskController->ShowPublishWizard(nullptr, articles, 1, primary, targets, infos))
        return true;
    // a controller that hands nothing over yet: the request it would build
    g_direct = true;
    TPvLkNMPublishBlogToRec request;
    request.Articles = articles;
    request.Targets = g_chosen;
    request.DefaultPingbackBlogList = g_chosen.first().TargetId;
    request.BrowseAfterPublish = 1;
    TPvJQeTaskTaskInfoArray unused;
    dmQeTaskManager->UIPublishPost(request, 0, unused);
    return true;
}

// The wizard's answer: these blog lists checked, the first the primary one, "Share" pressed.
void AnswerWizardWith(const TPvJPublishTargetInfoArray& chosen)
{
    g_chosen = chosen;
    PvJBlogTaskController->RunWizard = [chosen](QWidget*, TPvJPublishWizardArgs& args) {
        args.Targets = chosen;
        args.PrimaryBlog = {chosen.first().TargetId, 0};
        args.DraftMode = 1;
        args.BrowseFlag = 0;
        return true;
    };
}

TPvJPublishTargetInfoRec Target(std::int32_t id)
{
    TPvJPublishTargetInfoRec t;
    t.TargetId = id;
    t.TargetName = QStringLiteral("Blog %1").arg(id);
    return t;
}

void BM_ShareHandOver(benchmark::State& state)
{
    Session();
    TPvJPublishTargetInfoArray chosen;
    for (int a = 0; a < pvbench::kAccounts; ++a)
        chosen.append(Target(a * pvbench::kBlogsPerAccount + 1));
    AnswerWizardWith(chosen);
    std::vector<double> times;
    std::size_t jobs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::int32_t> entries = Session().addStoredEntries(50);
        JobWatch watch;
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const bool handed = Share(entries);
        times.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        if (!handed) {
            state.SkipWithError("the controller handed nothing to the hub");
            PvJBlogTaskController->RunWizard = nullptr;
            return;
        }
        jobs = watch.added.size();
        // the posts wait on the silent server; they are stopped (aborted, or gone from the list)
        // before the next run
        for (const std::int32_t id : watch.added)
            dmQeTaskManager->TaskMaintenance().CancelTaskById(id);
        WaitUntil([&] { return watch.allEnded(); }, 60000);
        state.ResumeTiming();
    }
    PvJBlogTaskController->RunWizard = nullptr;
    state.counters["share_handover_ms"] = Median(times);
    std::printf("share_handover_ms median: %.1f (goal under 200); runs: %s; jobs per share: %zu%s\n", Median(times),
                qPrintable(Figures(times)), jobs, g_direct ? "; the hub asked directly (the controller handed nothing over)" : "");
    std::fflush(stdout);
}

// The post the blog service makes of an entry, asked on a thread of its own as the service asks.
TPvLkBlogPostContentRec PostContent(std::int32_t entry, std::int32_t blogList)
{
    const pv::IntfPtr<IPvLkBlogArticleSource> source = dmQeTaskManager->BlogService().ArticleSource();
    if (!source)
        throw std::runtime_error("no article source");
    TPvLkBlogPostContentRec content;
    QString reason;
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread worker([&] {
        ok = source->GetPostContent(entry, blogList, content, reason);
        done = true;
    });
    WaitUntil([&] { return done.load(); });
    worker.join();
    if (!ok)
        throw std::runtime_error(QStringLiteral("no content for entry %1: %2").arg(entry).arg(reason).toStdString());
    return content;
}

// The blog peer in a folder of its own, started without the shared start lock: the peers of other
// suites keep that lock for as long as they run (their servers inherit it), and this run must not
// wait for them. Stopped and removed with the object.
class OwnPeer {
public:
    OwnPeer() : m_tool(pvtest::programPath(PV_BLOG_PEER)) {}
    ~OwnPeer()
    {
        if (!m_env.isEmpty())
            QProcess::execute(QStringLiteral("bash"), {m_tool, QStringLiteral("stop"), m_folder.file(QStringLiteral("peer"))});
    }
    bool start()
    {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral("bash"), {m_tool, QStringLiteral("start"), m_folder.file(QStringLiteral("peer"))});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::printf("the blog peer did not start: %s\n", p.readAllStandardError().right(400).constData());
            return false;
        }
        // KEY='value' lines, shell-quoted: a ' inside is written '\''
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            QString value = line.mid(eq + 1);
            value = value.mid(1, value.size() - 2).replace(QStringLiteral("'\\''"), QStringLiteral("'"));
            m_env.insert(line.left(eq), value);
        }
        return !xmlrpc().isEmpty();
    }
    // XML-RPC requests the peer's web server has answered so far (its log has a line per request).
    int xmlrpcRequests() const
    {
        QFile log(m_env.value(QStringLiteral("BLOG_PEER_DIR")) + QStringLiteral("/log/php-server.log"));
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        return int(log.readAll().count("POST /xmlrpc.php"));
    }
    QString xmlrpc() const { return m_env.value(QStringLiteral("BLOG_PEER_XMLRPC")); }
    QString user() const { return m_env.value(QStringLiteral("BLOG_PEER_USER")); }
    QString password() const { return m_env.value(QStringLiteral("BLOG_PEER_PASSWORD")); }

private:
    QString m_tool;
    pvtest::TempFolder m_folder;
    QMap<QString, QString> m_env;
};

// mode "newpost": one metaWeblog.newPost per entry; "same": the calls the program's blog service makes
// for a post on this blog (newPost, then metaWeblog.getPost).
double PythonPosts(const OwnPeer& peer, const QJsonArray& posts, const QString& folder, const QString& mode)
{
    const QString file = folder + QStringLiteral("/posts.json");
    pvtest::writeFile(file, QJsonDocument(posts).toJson());
    QProcess p;
    p.start(pvtest::systemPython(), {pvtest::programPath(PV_BENCH_CLIENT), mode, peer.xmlrpc(), peer.user(), peer.password(), file});
    p.waitForFinished(-1);
    bool ok = false;
    const double seconds = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (!ok)
        throw std::runtime_error("python's client failed: " + p.readAllStandardError().toStdString());
    return seconds * 1000;
}

void PeerPublish(benchmark::State& state, const OwnPeer& peer);

void BM_PeerPublish(benchmark::State& state)
{
    Session();
    OwnPeer peer;
    if (!peer.start()) {
        state.SkipWithError("the blog peer did not start");
        return;
    }
    // the peer is stopped on every way out
    try {
        PeerPublish(state, peer);
    } catch (const std::exception& e) {
        std::printf("peer_publish failed: %s\n", e.what());
        state.SkipWithError("the peer run failed");
    }
    PvJBlogTaskController->RunWizard = nullptr;
}

void PeerPublish(benchmark::State& state, const OwnPeer& peer)
{
    PublishingSession& s = Session();
    const std::int32_t blog = s.addPeerBlog(peer.xmlrpc(), peer.user(), peer.password());
    AnswerWizardWith({Target(blog)});
    pvtest::TempFolder folder;
    constexpr int kPosts = 20;
    std::vector<double> program, python, pythonSame;
    int programCalls = 0, pythonCalls = 0, sameCalls = 0;
    int published = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        std::vector<std::int32_t> entries;
        QJsonArray posts;
        for (int i = 1; i <= kPosts; ++i) {
            const QString title = QStringLiteral("Round %1 entry %2").arg(round).arg(i);
            entries.push_back(s.writeEntry(title, QStringLiteral("What happened on day %1 of the trip, told in one paragraph.").arg(i)));
        }
        for (const std::int32_t id : entries) {
            const TPvLkBlogPostContentRec c = PostContent(id, blog);
            posts.append(QJsonObject{{QStringLiteral("title"), c.Title}, {QStringLiteral("description"), c.IntroHTML + c.MoreHTML}});
        }
        JobWatch watch;
        QApplication::processEvents();
        const int beforeProgram = peer.xmlrpcRequests();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        if (!Share(entries)) {
            state.SkipWithError("the controller handed nothing to the hub");
            PvJBlogTaskController->RunWizard = nullptr;
            return;
        }
        const bool done = WaitUntil([&] { return watch.added.size() == kPosts && watch.allEnded(); });
        program.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        if (!done || !watch.failed.empty())
            std::printf("round %d: %zu jobs, %zu succeeded, %zu failed%s\n", round, watch.added.size(), watch.succeeded.size(),
                        watch.failed.size(), done ? "" : ", the rest did not end in time");
        for (const std::int32_t id : entries) {
            TPvQjExecResultRec r;
            for (const TPvQjDBBlogPostRec& post : dmQessikDB->DBTask()->BlogPost()->LoadPosts(id, r))
                if (post.BlogListId == blog && !post.PostId.isEmpty())
                    ++published;
        }
        const int afterProgram = peer.xmlrpcRequests();
        python.push_back(PythonPosts(peer, posts, folder.path(), QStringLiteral("newpost")));
        const int afterPython = peer.xmlrpcRequests();
        pythonSame.push_back(PythonPosts(peer, posts, folder.path(), QStringLiteral("same")));
        programCalls = afterProgram - beforeProgram;
        pythonCalls = afterPython - afterProgram;
        sameCalls = peer.xmlrpcRequests() - afterPython;
        state.ResumeTiming();
    }
    PvJBlogTaskController->RunWizard = nullptr;
    const double ratio = Median(python) > 0 ? Median(program) / Median(python) : 0;
    state.counters["program_ms"] = Median(program);
    state.counters["python_ms"] = Median(python);
    state.counters["ratio"] = ratio;
    std::printf("peer_publish of %d entries: program median %.0f ms (runs %s), python xmlrpc.client median %.0f ms (runs %s); "
                "ratio %.2f (goal within 1.5); posts on the blog: %d of %d%s\n",
                kPosts, Median(program), qPrintable(Figures(program)), Median(python), qPrintable(Figures(python)), ratio, published,
                kPosts * round, g_direct ? "; the hub asked directly (the controller handed nothing over)" : "");
    std::printf("  requests to the blog in the last round: program %d, python %d; python making the program's calls "
                "(%d requests): median %.0f ms (runs %s), ratio to it %.2f\n",
                programCalls, pythonCalls, sameCalls, Median(pythonSame), qPrintable(Figures(pythonSame)),
                Median(pythonSame) > 0 ? Median(program) / Median(pythonSame) : 0.0);
    std::fflush(stdout);
}

} // namespace

BENCHMARK(BM_WizardOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(7));
BENCHMARK(BM_SelectAllNext)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(7));
BENCHMARK(BM_PeerPublish)->Unit(benchmark::kMillisecond)->Iterations(std::min(Runs(3), 5));
BENCHMARK(BM_ShareHandOver)->Unit(benchmark::kMillisecond)->Iterations(Runs(7));

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session.reset();
    fb_shutdown(10000, fb_shutrsn_app_stopped);
    return 0;
}
