// The blog-category tree on a database with 200 blogs in 20 accounts, 50 categories each. Figures
// (medians of PV_BENCH_RUNS runs, 7 by default):
// - category_reload_ms: the tree rebuilt from the store with an editor's copy attached; goal 200;
// - retick_ms: an editor's ticks on every blog kept and ticked again around a reload (what the
//   editor does besides the reload itself: 5 ticks on each of the 200 blogs); goal 50.
#include "core/db/DbTestSupport.h"

#include "publishing/PvLkBlogListCategoryDataController.h"
#include "publishing/dmBlogListCategory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAccounts = 20;
constexpr int kBlogsPerAccount = 10;
constexpr int kCategoriesPerBlog = 50;

// 20 accounts of 10 blogs, 50 categories each, stored as the account's save stores them.
struct Session {
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    std::unique_ptr<TdmBlogListCategory> module;

    Session()
    {
        if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0)
            qFatal("sign-in failed");
        dmQessikDB = db.get();
        db->Execute(QStringLiteral(
                        "execute block as declare a integer = 0; declare b integer; declare n integer; declare c integer = -1; begin "
                        "while (a < %1) do begin "
                        "insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                        "values (1000 + :a, 'Account ' || :a, 'me', 7, ''); b = 0; "
                        "while (b < %2) do begin "
                        "insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                        "values (5000 + :a * %2 + :b, 'Blog ' || (:a * %2 + :b), 'x', 1000 + :a, 1); n = 0; "
                        "while (n < %3) do begin "
                        "insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_ID, PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_ID, PQZJBC_NAME, PQZJBC_CATEGORY_NAME) "
                        "values (:c, 5000 + :a * %2 + :b, :n + 1, 'Category ' || :n, 'Category ' || :n); c = c - 1; n = n + 1; end "
                        "b = b + 1; end a = a + 1; end end")
                        .arg(kAccounts)
                        .arg(kBlogsPerAccount)
                        .arg(kCategoriesPerBlog));
        db->Commit();
        module = std::make_unique<TdmBlogListCategory>();
        dmBlogListCategory = module.get();
        module->LoadCategories();
        if (module->Table()->rowCount() < kAccounts * kBlogsPerAccount * kCategoriesPerBlog)
            qFatal("the categories were not stored");
    }
    ~Session()
    {
        dmBlogListCategory = nullptr;
        module.reset();
        dmQessikDB = nullptr;
    }
};

// Made on first use, kept to the end of the program.
std::unique_ptr<Session> g_session;

Session& session()
{
    if (!g_session) {
        g_session = std::make_unique<Session>();
        // the database closes while the application still exists
        qAddPostRoutine([] { g_session.reset(); });
    }
    return *g_session;
}

int runs()
{
    const int n = qEnvironmentVariableIntValue("PV_BENCH_RUNS");
    return n > 0 ? n : 7;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_CategoryReload(benchmark::State& state)
{
    Session& s = session();
    TPvLkBlogListCategoryDataController* view = s.module->CreateDataController(false);
    view->SetShownTypes(504);
    for (auto _ : state) {
        std::vector<double> ms;
        for (int i = 0; i < runs(); ++i) {
            QElapsedTimer t;
            t.start();
            s.module->LoadCategories();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        state.counters["category_reload_ms"] = median(ms);
        state.counters["rows"] = s.module->Table()->rowCount();
    }
    s.module->UnregisterController(view);
}

void BM_Retick(benchmark::State& state)
{
    Session& s = session();
    TPvLkBlogListCategoryDataController* view = s.module->CreateDataController(false);
    view->SetShownTypes(504);
    // five ticks on each blog, as an entry's posts hold them
    TPvQjBlogCategoryArray wanted;
    for (int blog = 5000; blog < 5000 + kAccounts * kBlogsPerAccount; ++blog)
        for (int n = 0; n < 5; ++n) {
            TPvQjBlogCategoryRec c;
            c.ServerCategoryId = QString::number(n * 7 + 1);
            c.DBBlogListId = blog;
            wanted.append(c);
        }
    view->SelectCategories(wanted);
    for (auto _ : state) {
        std::vector<double> ms;
        for (int i = 0; i < runs(); ++i) {
            QElapsedTimer t;
            t.start();
            // kept per blog before the reload, ticked again after it
            const QHash<std::int32_t, TPvQjBlogCategoryArray> byBlog = view->SelectedByBlogList();
            TPvQjBlogCategoryArray kept;
            for (const TPvQjBlogCategoryArray& ticks : byBlog)
                kept += ticks;
            view->SelectCategories(kept);
            ms.push_back(t.nsecsElapsed() / 1e6);
            if (kept.size() != wanted.size())
                state.SkipWithError("ticks were lost");
        }
        state.counters["retick_ms"] = median(ms);
    }
    s.module->UnregisterController(view);
}

BENCHMARK(BM_CategoryReload)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Retick)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

