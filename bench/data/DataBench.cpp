// Figures of the data kit at 10k and 100k rows: fill, text filter, re-index, indexed locate,
// and 1,000 appends with a live tree model.
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <benchmark/benchmark.h>
#include <random>

using namespace pv;

namespace {

// Builds the seven-column table that the benchmarks below share; rows are given as value lists in
// this column order. Fill loads it with repeatable pseudo-random data, and the benchmarks then put
// cursors on it to time filtering, sorting, lookups and appends. Each benchmark runs at 10,000 and
// 100,000 rows, and most pass the row count on so that the library can estimate how the cost
// grows. Only the fill and append benchmarks build tables inside their loops; the others prepare
// one table and reuse it.
std::shared_ptr<DataTable> makeTable()
{
    return DataTable::create({
        DataField("Id", FieldType::Integer, 0, true),
        DataField("Pid", FieldType::Integer, 0, true),
        DataField("BlogListType", FieldType::Integer),
        DataField("SortIndex", FieldType::Integer),
        DataField("Name", FieldType::WideString, 100),
        DataField("Selected", FieldType::Boolean),
        DataField("ScheduleTime", FieldType::DateTime),
    });
}

// A tree: every row's parent is an earlier row (or 0 for the first 50).
void fill(DataTable& t, int n, unsigned seed = 7)
{
    // A fixed seed gives the same rows on every run, which keeps the figures comparable.
    std::mt19937 rng(seed);
    t.beginUpdate();
    for (int i = 1; i <= n; ++i) {
        // Row 51 picks a parent from 1 to 50 and row i from 1 to i - 1, so the parent already
        // exists and no cycle can form.
        const int pid = i <= 50 ? 0 : 1 + static_cast<int>(rng() % static_cast<unsigned>(i - 1));
        // Braces evaluate their values from left to right, so the order of the random draws is
        // fixed. Every third row has no ScheduleTime; the others step by 1/1440, a minute when the
        // unit is a day.
        t.appendRow({i, pid, static_cast<int>(rng() % 25), static_cast<int>(rng() % 10),
                     QStringLiteral("Node %1").arg(rng() % 100000), (rng() & 1) != 0,
                     i % 3 == 0 ? DataValue() : DataValue(45000.0 + i / 1440.0)});
    }
    t.endUpdate();
}

void BM_Fill(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto t = makeTable();
        DataCursor view(t);
        // The sorted view exists before the rows arrive, so the fill time includes bringing its
        // order up to date.
        view.setIndexFieldNames(QStringLiteral("SortIndex;Name"));
        fill(*t, n);
        benchmark::DoNotOptimize(view.recordCount());
    }
    state.SetComplexityN(n);
}

// The cost of making the values alone, to read the fill figures against.
void BM_MakeValuesOnly(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Uses the same kinds of values as the fill, in plain vectors without a table or index.
        // The outer vector is reserved up front so that its regrowth does not blur the figure.
        std::mt19937 rng(7);
        std::vector<std::vector<DataValue>> rows;
        rows.reserve(static_cast<size_t>(n));
        for (int i = 1; i <= n; ++i)
            rows.push_back({i, i, static_cast<int>(rng() % 25), static_cast<int>(rng() % 10),
                            QStringLiteral("Node %1").arg(rng() % 100000), (rng() & 1) != 0, DataValue(45000.0)});
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetComplexityN(n);
}

void BM_FilterByText(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto t = makeTable();
    fill(*t, n);
    DataCursor c(t);
    c.setFiltered(true);
    // The first filter keeps 10 of 25 types and then about half of those, roughly a fifth of the
    // rows. The second drops two types and the third of rows without a time, leaving about 61
    // percent; its name test excludes nothing, as all names begin with "Node".
    const QString texts[2] = {
        QStringLiteral("BlogListType in (9, 14, 6, 7, 8, 10, 15, 11, 12, 13) and (Selected = True or Pid = 0)"),
        QStringLiteral("(BlogListType <> 3) and (BlogListType <> 4) and (ScheduleTime is not Null) and Name <> 'x'"),
    };
    int k = 0;
    for (auto _ : state) {
        // Alternating between the texts makes every iteration a real change of filter. The
        // reported time is therefore the mean of the two.
        c.setFilter(texts[k++ & 1]);
        benchmark::DoNotOptimize(c.recordCount());
    }
    state.SetComplexityN(n);
}

void BM_ReindexTwoFields(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto t = makeTable();
    fill(*t, n);
    DataCursor c(t);
    // SortIndex has 10 values and BlogListType 25, so at these row counts most comparisons between
    // neighbours are decided by the name.
    const QString orders[2] = {QStringLiteral("SortIndex;Name"), QStringLiteral("BlogListType;Name")};
    int k = 0;
    for (auto _ : state) {
        // Switching the order each time forces a new sort; setting the same fields again might
        // not.
        c.setIndexFieldNames(orders[k++ & 1]);
        benchmark::DoNotOptimize(c.recordCount());
    }
    state.SetComplexityN(n);
}

void BM_LocateIndexed(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto t = makeTable();
    fill(*t, n);
    DataCursor c(t);
    c.setIndexFieldNames(QStringLiteral("Id"));
    std::mt19937 rng(3);
    // Ids run from 1 to n without gaps and the key is drawn from that range, so each lookup finds
    // a row. The draw is timed too, but equally in the unindexed version.
    for (auto _ : state)
        benchmark::DoNotOptimize(c.locate(QStringLiteral("Id"), 1 + static_cast<int>(rng() % static_cast<unsigned>(n))));
    state.SetComplexityN(n);
}

void BM_LocateUnindexed(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto t = makeTable();
    fill(*t, n);
    DataCursor c(t);
    // The cursor is ordered by other fields, so its index is no help in finding an Id. The seed
    // matches the indexed benchmark, which makes both look for the same sequence of ids.
    c.setIndexFieldNames(QStringLiteral("SortIndex;Name"));
    std::mt19937 rng(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.locate(QStringLiteral("Id"), 1 + static_cast<int>(rng() % static_cast<unsigned>(n))));
    state.SetComplexityN(n);
}

void BM_Append1000WithTreeModel(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::shared_ptr<DataTable> t;
    std::unique_ptr<DataCursor> c;
    std::unique_ptr<DataTreeModel> model;
    for (auto _ : state) {
        state.PauseTiming();
        // The model was built on the cursor and the cursor on the table, so they are released in
        // that order before the table is replaced. The declarations above give the same order at
        // the end of the function.
        model.reset();
        c.reset();
        t = makeTable();
        fill(*t, n);
        c = std::make_unique<DataCursor>(t);
        c->setIndexFieldNames(QStringLiteral("SortIndex;Name"));
        model = std::make_unique<DataTreeModel>(*c, QStringList{QStringLiteral("Name"), QStringLiteral("Selected")});
        std::mt19937 rng(11);
        state.ResumeTiming();
        // New ids continue after the filled ones: with 10,000 rows they are 10,001 to 11,000.
        // Parents come from the original rows, and the last two columns are left out.
        for (int i = 1; i <= 1000; ++i)
            c->appendRecord({n + i, 1 + static_cast<int>(rng() % static_cast<unsigned>(n)),
                             static_cast<int>(rng() % 25), static_cast<int>(rng() % 10),
                             QStringLiteral("Added %1").arg(i)});
        benchmark::DoNotOptimize(model->rowCount());
    }
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_Fill)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MakeValuesOnly)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterByText)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReindexTwoFields)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
// A single lookup is short, hence microseconds here and in the next line.
BENCHMARK(BM_LocateIndexed)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_LocateUnindexed)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();
// The count is fixed because every iteration refills the table in untimed setup, which would take
// far longer than the measured part if the library chose the count itself.
BENCHMARK(BM_Append1000WithTreeModel)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond)->Iterations(5)->Complexity();

BENCHMARK_MAIN();
