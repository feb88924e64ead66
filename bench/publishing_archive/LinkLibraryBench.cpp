// The link library and the comment browser on a real database. Figures (medians of PV_BENCH_RUNS
// runs, 7 by default):
// - link_library_ms: a blog with 10,000 published posts loaded into the archive browser's grid,
//   newest first; goal 300;
// - comment_browser_show_ms: the comment browser moving to a post with 500 comments until the view
//   shows its page (the page written without the view when the HTML library is missing); goal 500;
// - comment_page_ms: the part before the view: the comments read, listed and the page written.
#include "core/db/DbTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "common/ProgramPath.h"
#include "core/binder/PvJDLLBinder.h"
#include "publishing/dmBlogCommentBrowser.h"
#include "publishing/framBlogArchiveBrowser.h"
#include "publishing/frmBlogCommentBrowser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Chromium refuses to start as root with its sandbox on; the benchmark turns it off as the tests do.
const bool kSandboxOff = [] {
    // This initializer runs before main. The shared OpenGL attribute only works if it is set
    // before the application object exists, and the sandbox variable has to be there before the
    // web engine starts its processes.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Bounds the first loop of the seeding block, i = 0 to 9999. Each post is dated 2024-12-31 less
// mod(i, 3000) days, so post 3001 falls on 2024-12-30, and every date is shared by three or four
// posts with the same time of day.
constexpr int kPosts = 10000;
// Bounds the second loop. These comments all belong to post 300000 on blog 702, and their text
// holds a tag, an ampersand and a line break, so the page is written from more than plain words.
constexpr int kComments = 500;

struct Session {
    pvtest::TempDatabase file;
    // The module is made by the member initializer, before the constructor body, so
    // prepareFirebird() must have run before a Session is created; main sees to that.
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    std::unique_ptr<TdmMyArticle> module;

    Session()
    {
        if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0)
            qFatal("sign-in failed");
        dmQessikDB = db.get();
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                   "PQZJBA_USERHASH) values (601, 'Travel', 'me', 7, '')"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                   "values (701, 'Roads', 'x', 601, 1)"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                   "values (702, 'Valleys', 'x', 601, 1)"));
        // 10,000 posts on Roads (the first blog), one post with 500 comments on Valleys.
        db->Execute(QStringLiteral(
                        "execute block as declare i integer = 0; begin "
                        "while (i < %1) do begin "
                        "insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                        "values (100000 + :i, 'Post number ' || :i, 0, lpad(:i, 32, '0'), -2); "
                        "insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_GUID, "
                        "PQZJPP_PERMALINK, PQZJPP_POST_DATE, PQZJPP_POST_TIME) values (200000 + :i, 100000 + :i, 701, 'p' || :i, "
                        "lpad(:i, 32, '1'), 'https://roads.example/' || :i, dateadd(-mod(:i, 3000) day to date '2024-12-31'), "
                        "time '12:00:00'); i = i + 1; end "
                        "insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_GUID, "
                        "PQZJPP_PERMALINK, PQZJPP_POST_DATE) values (300000, 100000, 702, 'r1', lpad(1, 32, '2'), "
                        "'https://rivers.example/1', date '2024-06-01'); "
                        "i = 0; while (i < %2) do begin "
                        "insert into PV_QZJ_POST_COMMENT (PQZJPCM_COMMENT_ID, PQZJPCM_COMMENT_ID_HASH, PQZJPCM_COMMENT_PID_HASH, "
                        "PQZJPCM_CONTENT, PQZJPCM_PERMALINK, PQZJPCM_STATUS, PQZJPCM_PUBLISH_DATE, PQZJPCM_PQZJPP_ID, PQZJPCM_PQZJBL_ID, "
                        "PQZJPCM_AUTHOR_NAME) values ('c' || :i, lpad(:i, 40, 'h'), '', 'A comment of some length, number ' || :i || "
                        "' with <markup> & a second line' || ascii_char(10) || 'here.', 'https://rivers.example/1#c' || :i, 1, "
                        "current_timestamp, 300000, 702, 'Visitor ' || :i); i = i + 1; end end")
                        .arg(kPosts)
                        .arg(kComments));
        // The article module is created and loaded only after this commit, when all the rows are
        // in place.
        db->Commit();
        module = std::make_unique<TdmMyArticle>();
        dmMyArticle = module.get();
        module->Load();
        // Set before the loop, since the libraries are loaded by bare name.
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        for (const char* lib : {"PvSystemService", "PvLkImageRes", "PvLkSystemRes", "PvLkHTMLEditor"}) {
            try {
                LoadServiceLibrary(QString::fromLatin1(lib));
            } catch (const std::exception& e) {
                // A library that can't be loaded is reported and the loop goes on with the next
                // one, so the benchmarks still run. The comment benchmark allows for this by
                // checking Browser() before it waits.
                std::printf("%s\n", e.what());
            }
        }
    }
    ~Session()
    {
        // The article module is freed while the database module is still alive and its global
        // still set. Then the remaining members go in reverse order, db before file.
        dmMyArticle = nullptr;
        module.reset();
        dmQessikDB = nullptr;
    }
};

std::unique_ptr<Session> g_session;

Session& session()
{
    if (!g_session) {
        // Built by whichever benchmark runs first, outside its timed part. The application must
        // exist by then.
        g_session = std::make_unique<Session>();
        qAddPostRoutine([] { g_session.reset(); });
    }
    return *g_session;
}

int runs()
{
    // Gives 0 when the variable is unset or not a number, which then falls back to 7.
    const int n = qEnvironmentVariableIntValue("PV_BENCH_RUNS");
    return n > 0 ? n : 7;
}

// Takes its argument by value because it sorts it. With 8 samples it returns v[4], the fifth
// smallest; without samples it returns 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void LinkLibraryTenThousandPosts(benchmark::State& state)
{
    session();
    std::vector<double> ms;
    int rows = 0;
    for (auto _ : state) {
        for (int i = 0; i < runs(); ++i) {
            QElapsedTimer t;
            t.start();
            // The constructor alone fills the grid, as the row count is read straight after it.
            // The sample therefore covers building the frame and loading the posts, but not its
            // destruction, which follows the push_back.
            TframBlogArchiveBrowser frame;
            rows = frame.cxgdbbtblArticleBlogPost->topLevelItemCount();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("link_library_ms: %.2f for %d rows (goal 300)\n", median(ms), rows);
    state.counters["link_library_ms"] = median(ms);
    state.counters["rows"] = rows;
}

void CommentBrowserFiveHundredComments(benchmark::State& state)
{
    Session& s = session();
    std::vector<double> ms;
    std::vector<double> empty;
    int total = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TfrmBlogCommentBrowser>(nullptr, s.db->DBTask());
        // The unique_ptr owns the form, so closing it must not delete it as well.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        for (int i = 0; i < runs(); ++i) {
            // From the blog of 10,000 posts (no comments: an empty page) to the post with the comments.
            int before = form->LoadsFinished();
            QElapsedTimer t;
            t.start();
            form->FocusNode(701);
            // The wait compares with the count taken before FocusNode, so a load that ends quickly
            // is still noticed. It runs the event loop for at most 60 seconds. Without a browser
            // there is nothing to wait for, and the sample covers FocusNode alone.
            if (form->Browser())
                QTest::qWaitFor([&] { return form->LoadsFinished() > before; }, 60000);
            empty.push_back(double(t.nsecsElapsed()) / 1e6);
            // Read again so that the load of the empty page isn't taken for the load of the
            // comments. Each run goes back to 701 first, which makes the step to 702 a real change
            // of node every time.
            before = form->LoadsFinished();
            t.start();
            form->FocusNode(702);
            if (form->Browser())
                QTest::qWaitFor([&] { return form->LoadsFinished() > before; }, 60000);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            total = form->gridComments->topLevelItemCount();
        }
    }
    std::vector<double> page;
    // A module of its own without a form, so these samples hold no view and no waiting. They are
    // taken after the benchmark loop and appear only in the printed line and the counter.
    TdmBlogCommentBrowser module(s.db->DBTask());
    for (int i = 0; i < runs(); ++i) {
        QElapsedTimer t;
        t.start();
        // 300000 is the id of the seeded post that carries the 500 comments.
        module.LoadComments(300000);
        QTreeWidget grid;
        // The grid owns the items through the parent argument and frees them at the end of each
        // run, after the sample is taken.
        for (const TPvLkBrowserCommentRec& c : module.CommentList())
            new QTreeWidgetItem(&grid, {QString(), c.Title, QString(), c.Author});
        module.WritePage();
        page.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("comment_page_ms: %.2f; an empty page shown: %.2f\n", median(page), median(empty));
    state.counters["comment_page_ms"] = median(page);
    std::printf("comment_browser_show_ms: %.2f for %d comments (goal 500)\n", median(ms), total);
    state.counters["comment_browser_show_ms"] = median(ms);
    state.counters["comments"] = total;
}

BENCHMARK(LinkLibraryTenThousandPosts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CommentBrowserFiveHundredComments)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Weak: each benchmark file of this folder may bring the same start, one of them is used.
__attribute__((weak)) int main(int argc, char** argv)
{
    // Has to be set before the QApplication below, which reads it while starting.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pvtest::prepareFirebird();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The session must go before app leaves scope. When another file's main is linked instead, the
    // post routine does this work.
    g_session.reset();
    return 0;
}
