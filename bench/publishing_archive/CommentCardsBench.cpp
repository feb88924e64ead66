// Visitor comments as cards: a blog with 10,000 pending comments loaded and its first screen of cards
// painted (goal 500 ms), and a job's task-status notice updating its card (goal 1 ms). Figures are
// medians of PV_BENCH_RUNS runs (7 by default).
#include "core/db/DbTestSupport.h"

#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmBlogPostComment.h"
#include "publishing/dmBlogPostMaintenance.h"
#include "publishing/framPostComment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// This number is the loop bound of the seeding block and is compared with the ids read back, so
// both follow when it changes.
constexpr int kComments = 10000;
constexpr int kCommentBlog = 711;

int CommentRuns()
{
    // The Qt call gives 0 for an unset or non-numeric variable, so those cases end in 7 just as
    // zero and negative values do.
    const int n = qEnvironmentVariableIntValue("PV_BENCH_RUNS");
    return n > 0 ? n : 7;
}

// Sorts its own copy, so the caller's samples keep their order. An even count takes the upper of
// the two middle values: 200 samples give v[100], the 101st smallest.
double CommentMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The widgets need an application; the benchmark's main may come from elsewhere.
void EnsureCommentApplication()
{
    if (QCoreApplication::instance())
        return;
    // Qt chooses its platform plugin while the application is constructed, so this has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and needs argv for its whole life, so both are static
    // like the application itself.
    static int argc = 1;
    static char name[] = "bench_publishing_archive";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

// One blog with 10,000 pending comments on one post, each a few lines long.
struct CommentSession {
    // Members are destroyed in reverse order, so the data module goes before the temporary file it
    // works on.
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db;
    TdmBlogPostMaintenance notices;
    QList<std::int32_t> ids;

    CommentSession()
    {
        pvtest::prepareFirebird();
        db = pvtest::newDataModule();
        if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0)
            qFatal("sign-in failed");
        // The global pointers only borrow the session's objects; the destructor clears them again.
        dmQessikDB = db.get();
        dmBlogPostMaintenance = &notices;
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                   "values (611, 'Travel', 'me', 7, '')"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                   "values (%1, 'Roads', 'x', 611, 1)")
                        .arg(kCommentBlog));
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                                   "PQZJAR_ARTICLE_DATE) values (1, 'A commented entry', 0, lpad(1, 32, '0'), -2, current_date)"));
        db->Execute(QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_GUID) "
                                   "values (100001, 1, %1, '1', lpad(100001, 32, '0'))")
                        .arg(kCommentBlog));
        // Comment i is dated i minutes back, so number 1 is the newest and number 10000 lies
        // almost seven days back (10000 / 1440 = 6.9). The insert gives no PQZJPCM_ID, which is
        // why the ids are read back afterwards. The rows name post 100001 and the blog inserted
        // above.
        db->Execute(QStringLiteral(
                        "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                        "insert into PV_QZJ_POST_COMMENT (PQZJPCM_COMMENT_ID, PQZJPCM_COMMENT_ID_HASH, PQZJPCM_COMMENT_PID_HASH, PQZJPCM_CONTENT, "
                        "PQZJPCM_PERMALINK, PQZJPCM_STATUS, PQZJPCM_PUBLISH_DATE, PQZJPCM_PQZJPP_ID, PQZJPCM_PQZJBL_ID, PQZJPCM_AUTHOR_NAME, "
                        "PQZJPCM_AUTHOR_URL, PQZJPCM_TASK_STATUS) values (:i, lpad(:i, 40, '0'), '', "
                        "'<p>Comment ' || :i || ' on the entry: a few words about the road, the weather and the people met on the way.</p>', "
                        "'http://blog.example/?p=1#comment-' || :i, 2, dateadd(-:i minute to current_timestamp), 100001, %2, 'Reader ' || :i, "
                        "'http://reader.example/', 0); "
                        "i = i + 1; end end")
                        .arg(kComments)
                        .arg(kCommentBlog));
        // The ids are read by file path and not through db, so the rows must be committed first.
        db->Commit();
        for (const QString& id : pvtest::queryRowsOfFile(file.path(), QStringLiteral("select PQZJPCM_ID from PV_QZJ_POST_COMMENT")))
            ids << id.toInt();
        if (ids.size() != kComments)
            qFatal("the comments were not stored");
    }
    ~CommentSession()
    {
        // Runs before the members are destroyed, so neither global is left pointing at a dead
        // object.
        dmBlogPostMaintenance = nullptr;
        dmQessikDB = nullptr;
    }
};

std::unique_ptr<CommentSession> g_comments;

CommentSession& commentSession()
{
    // Must come first: the session is built under a living application, and the post routine below
    // runs when that application is destroyed.
    EnsureCommentApplication();
    if (!g_comments) {
        g_comments = std::make_unique<CommentSession>();
        // freed before the application goes
        qAddPostRoutine([] { g_comments.reset(); });
    }
    return *g_comments;
}

void TenThousandCommentsToShownCards(benchmark::State& state)
{
    commentSession();
    TframPostComment frame;
    frame.resize(1100, 800);
    frame.show();
    // Handles the events caused by showing the frame now, so that they don't fall into the first
    // sample.
    QApplication::processEvents();
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < CommentRuns(); ++i) {
            QElapsedTimer t;
            t.start();
            frame.LoadComments(kCommentBlog, 2, 7);
            // the first screen of cards laid out and painted
            frame.cvPostComment->doItemsLayout();
            // repaint() paints before it returns, while update() would only queue the work and
            // leave it out of the sample.
            frame.cvPostComment->viewport()->repaint();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("comments_10000_to_cards_ms: %.1f (cards %d; goal 500)\n", CommentMedian(ms), frame.GetCommentCount());
    state.counters["cards_ms"] = CommentMedian(ms);
}

void TaskStatusNoticeUpdatesItsCard(benchmark::State& state)
{
    CommentSession& s = commentSession();
    TframPostComment frame;
    frame.resize(1100, 800);
    frame.show();
    frame.LoadComments(kCommentBlog, 2, 7);
    QApplication::processEvents();
    std::vector<double> us;
    int n = 0;
    for (auto _ : state) {
        us.clear();
        for (int i = 0; i < 200; ++i) {
            // Steps of 37 spread the notices over the list: i = 1 takes index 37 and i = 199 takes
            // index 7363. With 10,000 ids the index doesn't wrap, so no card is used twice.
            const std::int32_t id = s.ids.at((i * 37) % s.ids.size());
            QElapsedTimer t;
            t.start();
            // The frame isn't called directly; the notice goes through the global set by the
            // session. Only work done inside this call is timed, not what it may leave to the
            // event loop. The value alternates, 62 for the first notice and 0 for the second.
            dmBlogPostMaintenance->NotifyCommentTaskStatus(id, (++n % 2) ? 62 : 0);
            us.push_back(double(t.nsecsElapsed()) / 1e3);
        }
    }
    std::printf("task_status_notice_us: %.1f (goal 1000)\n", CommentMedian(us));
    state.counters["notice_us"] = CommentMedian(us);
}

// One iteration is enough because each function takes its own samples in an inner loop and reports
// their median as a counter.
BENCHMARK(TenThousandCommentsToShownCards)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TaskStatusNoticeUpdatesItsCard)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Weak, so that the folder's other benchmark files may bring the main function instead.
__attribute__((weak)) int main(int argc, char** argv)
{
    EnsureCommentApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Frees the session while the application still exists. The post routine later finds an empty
    // pointer and does nothing.
    g_comments.reset();
    return 0;
}
