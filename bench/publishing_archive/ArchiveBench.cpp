// The editor's post archive with 200 blogs in 20 accounts applying 1,000 job reports (in progress with
// a ping entry, pinging, done) as the job feed hands them over, until the tree and the entry hold them;
// goal 200 ms. The figure is the median of PV_BENCH_RUNS runs (7).
#include "core/db/DbTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "core/db/PvJQeTaskTaskInfo.h"
#include "core/db/dmQessikDB.h"
#include "editor/PvQjArticleTaskProperties.h"
#include "publishing/dmBlogArchive.h"
#include "publishing/framBlogArchive.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Must stay a multiple of 10, as the session creates the blogs in accounts of 10 and the reports
// pick their targets by this number.
constexpr int kArchiveBlogs = 200;
constexpr int kArchiveReports = 1000;

int ArchiveRuns()
{
    // An unset, non-numeric, zero or negative value falls back to 7 runs.
    const int n = qEnvironmentVariableIntValue("PV_BENCH_RUNS");
    return n > 0 ? n : 7;
}

double ArchiveMedian(std::vector<double> v)
{
    // Sorts its own copy, so the caller's order stays. An even count gives the upper middle value:
    // of 4 runs, the third smallest. No runs give 0.
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// 20 accounts of 10 blog lists each and one entry.
struct ArchiveSession {
    // Declared first and so destroyed last: the tree and the data module go before the file they
    // work on.
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    std::unique_ptr<TdmMyArticle> tree = std::make_unique<TdmMyArticle>();

    ArchiveSession()
    {
        if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0)
            qFatal("sign-in failed");
        // The globals only borrow these objects. They are set before tree->Load so that code
        // reaching for them finds this session, and the destructor clears them before the members
        // go.
        dmQessikDB = db.get();
        dmMyArticle = tree.get();
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        for (int a = 0; a < kArchiveBlogs / 10; ++a) {
            // Accounts get ids 600 to 619 and their lists 1000 to 1199; the benchmark counts on
            // the lists being consecutive from 1000.
            db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                       "values (?, ?, 'me', 7, '')"),
                        {600 + a, QStringLiteral("Account %1").arg(a)});
            for (int b = 0; b < 10; ++b)
                db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, PQZJBL_URL) "
                                           "values (?, ?, 'x', ?, 1, ?)"),
                            {1000 + a * 10 + b, QStringLiteral("Blog %1").arg(a * 10 + b), 600 + a, QStringLiteral("https://b%1.example/").arg(a * 10 + b)});
        }
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                                   "PQZJAR_ARTICLE_DATE) values (1, 'Everywhere', 0, lpad(1, 32, '0'), -2, current_date)"));
        // Committed before the load, so the tree reads finished rows.
        db->Commit();
        tree->Load();
    }
    ~ArchiveSession()
    {
        dmMyArticle = nullptr;
        dmQessikDB = nullptr;
    }
};

void ArchiveAppliesJobReports(benchmark::State& state)
{
    ArchiveSession session;
    pv::IntfPtr<IPvQjArticleTaskProperties> entry(new TPvQjArticleTaskProperties(pv::IntfPtr<IPvQjDBTask>(session.db->DBTask())));
    // Entry 1 is the single article the session stored, and the reports name it as their SourceId.
    entry->Load(1);
    TPvJQeTaskPublishBlogPostDataInfo data;
    data.Publish = true;
    data.Permalink = QStringLiteral("https://b.example/post");
    data.PingProviders = {TPvJPingProviderInfoRec{1, QStringLiteral("Pinger"), QStringLiteral("http://ping.example/"), {}}};
    const std::uint8_t cycle[] = {1, 8, 3, 1, 3};
    std::vector<double> ms;
    int rows = 0;
    for (auto _ : state) {
        // All runs sit inside one benchmark iteration, each with a new frame, so no run starts
        // from the tree state of the one before.
        for (int run = 0; run < ArchiveRuns(); ++run) {
            TframBlogArchive frame;
            frame.resize(320, 600);
            frame.show();
            // Stands in for the lookup of running jobs and answers that there are none, so only
            // the reports drive the frame.
            frame.FindRunningPostTask = [](std::int32_t, std::int32_t) { return false; };
            frame.SetArticleProperties(entry);
            for (int b = 0; b < kArchiveBlogs; ++b)
                frame.SetPostStatus(1000 + b, QStringLiteral("https://b%1.example/first").arg(b), false, 10);
            // Handles the pending show and layout events before the clock starts, which keeps them
            // out of the figure.
            QApplication::processEvents();
            std::vector<std::unique_ptr<TPvJQeTaskTaskInfo>> reports;
            for (int i = 0; i < kArchiveReports; ++i) {
                TPvJQeTaskTaskInfoRec rec;
                rec.JobId = i + 1;
                rec.TaskType = 100;
                rec.Status = cycle[i % 5];
                rec.SourceId = 1;
                // 7 shares no factor with 200, so every 200 reports in a row reach each blog once,
                // in a scattered order: 1000, 1007, 1014, and at i = 29 (203 % 200) 1003. A run
                // gives each blog five reports.
                rec.TargetId = 1000 + (i * 7) % kArchiveBlogs;
                // All reports point to the same data object, which has to outlive them; it is
                // declared outside the loop.
                rec.SpecializeData = &data;
                reports.push_back(std::make_unique<TPvJQeTaskTaskInfo>(rec));
            }
            QElapsedTimer t;
            t.start();
            for (const auto& r : reports)
                frame.JobReported(*r);
            // Inside the timing on purpose: updates the frame has queued count until they are
            // carried out.
            QApplication::processEvents();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            rows = frame.Data().RowCount();
        }
    }
    std::printf("archive_1000_reports_ms: %.1f (200 blogs, rows %d; goal 200)\n", ArchiveMedian(ms), rows);
    state.counters["reports_ms"] = ArchiveMedian(ms);
}

// One iteration is enough, because the function repeats the work itself and reports its own
// median.
BENCHMARK(ArchiveAppliesJobReports)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// The one main of this benchmark program; the other benchmark files of the folder bring none.
int main(int argc, char** argv)
{
    // Has to be set before QApplication is built, which picks the platform plugin; offscreen needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pvtest::prepareFirebird();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
