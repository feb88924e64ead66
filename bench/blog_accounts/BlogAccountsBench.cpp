// Figures of the blog data on a database with 50 accounts and 1,000 blogs (20 each), medians:
// - load_data_ms: TdmBloggingDB::LoadData (hosts with their account counts, every blog list); goal 100;
// - reload_after_removal_ms: TdmBloggingDB::ReloadAfterAccountRemoval after one account went; goal 150.
// The account writer and the wizard: BlogAccountsWizardBench.cpp. PV_BENCH_RUNS sets the runs per figure.
#include "BlogAccountsBenchSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ibase.h>

namespace {

using namespace pvbench;

void BM_LoadData(benchmark::State& state)
{
    TdmBloggingDB& data = *benchSession().data;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        data.LoadData();
        times.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(times.back() / 1e3);
    }
    if (data.cdsBlogList->rowCount() < kAccounts * kBlogsPerAccount)
        state.SkipWithError("the blog lists were not loaded");
    state.counters["load_data_ms"] = Median(times);
    std::printf("load_data_ms median: %.1f (goal under 100); runs: %s; hosts %d, blogs %d\n", Median(times),
                qPrintable(Figures(times)), data.cdsBlogHost->rowCount(), data.cdsBlogList->rowCount());
    std::fflush(stdout);
}

void BM_ReloadAfterAccountRemoval(benchmark::State& state)
{
    BenchSession& s = benchSession();
    TdmBloggingDB& data = *s.data;
    data.LoadData();
    TPvLkBlogObserver observer;
    int told = 0;
    observer.OnUpdate = [&](int) { ++told; };
    data.AddBlogObserver(&observer);
    std::vector<double> times;
    int account = kFirstAccount + kAccounts - 1;
    for (auto _ : state) {
        // The account goes as My Articles removes it; only the reload is timed.
        s.db.Execute(QStringLiteral("delete from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"), {account});
        s.db.Commit();
        QElapsedTimer timer;
        timer.start();
        data.ReloadAfterAccountRemoval(account);
        times.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(times.back() / 1e3);
        --account;
    }
    data.RemoveBlogObserver(&observer);
    if (told != int(times.size()))
        state.SkipWithError("the observer was not told");
    state.counters["reload_after_removal_ms"] = Median(times);
    std::printf("reload_after_removal_ms median: %.1f (goal under 150); runs: %s; blogs left %d\n", Median(times),
                qPrintable(Figures(times)), data.cdsBlogList->rowCount());
    std::fflush(stdout);
}

} // namespace

BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(15));
BENCHMARK(BM_ReloadAfterAccountRemoval)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(15));

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchSessionHolder().reset();
    fb_shutdown(10000, fb_shutrsn_app_stopped);
    return 0;
}
