// My Articles' post list of a blog with 10,000 posts (goal 300 ms), a post notice updating one listed
// row (goal 1 ms), and the editor's page pane bound to an entry with page settings (goal: within the
// editor's 150 ms binding). Figures are medians of PV_BENCH_RUNS runs (7).
#include "core/db/DbTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "core/db/dmQessikDB.h"
#include "editor/PvQjArticleTaskProperties.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmBlogPost.h"
#include "publishing/dmBlogPostMaintenance.h"
#include "publishing/framArticleWPPageProperties.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Serves both as the number of posts and as the id of the last entry, the one PagePaneBinding
// loads.
constexpr int kPosts = 10000;

int Runs()
{
    // An unset or non-numeric variable reads as 0 and so gives the default of 7.
    const int n = qEnvironmentVariableIntValue("PV_BENCH_RUNS");
    return n > 0 ? n : 7;
}

// Works on a copy, so sorting doesn't disturb the caller. For an even count it returns the upper
// middle value, for example v[100] of 200.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One blog of 10,000 published posts, each of its own entry, and one entry kept as a page.
struct Session {
    // The order of these members matters: they are destroyed from the last to the first, so the
    // notices and the tree go before the database module, and that goes before its file.
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    std::unique_ptr<TdmMyArticle> tree = std::make_unique<TdmMyArticle>();
    TdmBlogPostMaintenance notices;

    Session()
    {
        if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0)
            qFatal("sign-in failed");
        // The globals are set before tree->Load() below and point at members of this session, so
        // they are valid only as long as it lives.
        dmQessikDB = db.get();
        dmMyArticle = tree.get();
        dmBlogPostMaintenance = &notices;
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH, "
                                   "PQZJBA_SUPPORT_PAGE) values (601, 'Travel', 'me', 7, '', 'Y')"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                   "values (701, 'Roads', 'x', 601, 1)"));
        // Entry i gets post 100000 + i, so entry 4321 has post 104321. The number replaces %1 in
        // both places: as the loop bound and in the iif, which gives type 1 to post 110000 alone.
        // Dates go back mod(i, 700) days, which puts 14 or 15 posts on each day.
        db->Execute(QStringLiteral(
            "execute block as declare i integer = 1; begin while (i <= %1) do begin "
            "insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, PQZJAR_ARTICLE_DATE, "
            "PQZJAR_ARTICLE_TEXT) values (:i, 'Entry number ' || :i, 0, lpad(:i, 32, '0'), -2, dateadd(-mod(:i, 700) day to current_date), "
            "'Some words of the entry that the list shows the start of.'); "
            "insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_GUID, PQZJPP_POST_DATE, "
            "PQZJPP_POST_TIME, PQZJPP_TYPE) values (100000 + :i, :i, 701, :i, lpad(100000 + :i, 32, '0'), "
            "dateadd(-mod(:i, 700) day to current_date), current_time, iif(:i = %1, 1, 0)); "
            "i = i + 1; end end")
                        .arg(kPosts));
        // The tree is loaded after the commit, with all the entries stored.
        db->Commit();
        tree->Load();
    }
    ~Session()
    {
        // Cleared first, while the objects they point to still exist.
        dmBlogPostMaintenance = nullptr;
        dmMyArticle = nullptr;
        dmQessikDB = nullptr;
    }
};

std::unique_ptr<Session> g_session;

Session& session()
{
    // No post routine is registered here, so main has to free the session itself.
    if (!g_session)
        g_session = std::make_unique<Session>();
    return *g_session;
}

void ListTenThousandPosts(benchmark::State& state)
{
    // Called mainly for its effect: it fills the database and sets the globals before the list is
    // made.
    Session& s = session();
    TdmBlogPost list;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < Runs(); ++i) {
            QElapsedTimer t;
            t.start();
            // The same list is loaded again in every run, so the first sample starts from an empty
            // list and the later ones from a filled one.
            list.LoadPosts(701, 0, PvBlogPostPeriod::All);
            // the list is read as a view shows it: sorted, first screen of rows
            benchmark::DoNotOptimize(list.Cursor().recordCount());
            benchmark::DoNotOptimize(list.Cursor().valueAt(40, list.Cursor().fieldIndex(QStringLiteral("PostDateTime"))));
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("list_10000_posts_ms: %.1f (rows %d; goal 300)\n", Median(ms), list.Cursor().recordCount());
    state.counters["list_ms"] = Median(ms);
    (void)s;
}

void NoticeUpdatesItsRow(benchmark::State& state)
{
    session();
    TdmBlogPost list;
    // Loaded once outside the timing, so that the notices meet a full list of 10,000 rows.
    list.LoadPosts(701, 0, PvBlogPostPeriod::All);
    TPvQjDBBlogPostRec post;
    // Follows the numbering of the seeding block, so the post, its entry and its blog all match
    // one listed row.
    post.Id = 100000 + 4321;
    post.ArticleId = 4321;
    post.BlogListId = 701;
    post.PostDateTime = pv::Now();
    std::vector<double> us;
    int n = 0;
    for (auto _ : state) {
        us.clear();
        for (int i = 0; i < 200; ++i) {
            // Every notice carries a new PostId, 1 to 200, and none equals the stored 4321, so no
            // notice repeats the row's present value. It is set before the timer starts.
            post.PostId = QString::number(++n);
            QElapsedTimer t;
            t.start();
            // The list isn't passed in; the notice goes out through the global object. The 200
            // samples don't depend on PV_BENCH_RUNS.
            dmBlogPostMaintenance->NotifyPostPropertyChanged(post);
            us.push_back(double(t.nsecsElapsed()) / 1e3);
        }
    }
    std::printf("notice_updates_row_us: %.1f (goal 1000)\n", Median(us));
    state.counters["notice_us"] = Median(us);
}

void PagePaneBinding(benchmark::State& state)
{
    Session& s = session();
    pv::IntfPtr<IPvQjArticleTaskProperties> entry(new TPvQjArticleTaskProperties(pv::IntfPtr<IPvQjDBTask>(s.db->DBTask())));
    // Loads the one entry whose post was stored with type 1. This happens once and isn't part of
    // the samples.
    entry->Load(kPosts);
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < Runs(); ++i) {
            QElapsedTimer t;
            t.start();
            // A new pane for every run, so its construction is timed along with the binding and
            // the writing back into the entry; its destruction is not.
            TframArticleWPPageProperties pane;
            pane.LoadFromArticle(entry.get());
            pane.SaveToArticle();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("page_pane_bind_ms: %.2f (goal: a part of the editor's 150)\n", Median(ms));
    state.counters["pane_ms"] = Median(ms);
}

// The framework runs each function's loop once; the repeats come from the inner loops.
BENCHMARK(ListTenThousandPosts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(NoticeUpdatesItsRow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PagePaneBinding)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Must run before the first session, whose data module is made by a member initializer.
    pvtest::prepareFirebird();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the database while app is still alive; left to static destruction, it would happen
    // after app is gone.
    g_session.reset();
    return 0;
}
