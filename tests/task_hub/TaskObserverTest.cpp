// Status observers and the task-manager's display controller over a real job list: which jobs an
// observer reports, its counts, its cancel and retry requests; the controller's modes and walks.
#include "TaskViewFixture.h"

#include "platform/data/DataCursor.h"
#include "task_hub/PvJTaskManagerDisplayDataController.h"

using namespace pvtest;

namespace {

// Records what observers and the display controller of a job list report, and compares it with the
// jobs a test has added. A Recorder gets an observer from the list, sets its source filter and
// stores each report as a Seen or a counts record, while viewIds does the same for the rows of a
// controller's view. Tests clear the records after setting up their jobs, so that only the step
// under test is compared. Observers and controllers are created by the list and have to be handed
// back to it.
struct Seen {
    char kind; // 'A' added, 'C' changed, 'R' removed
    std::int32_t jobId;
    std::uint16_t type;
    std::uint8_t status;
    std::int32_t parentId;
    // Lets the tests compare whole vectors of reports, which checks number, order and content
    // together.
    bool operator==(const Seen&) const = default;
};

// An observer of the list whose reports are recorded.
struct Recorder {
    // The handlers capture this, so a Recorder must stay where it was built and not be copied or
    // moved.
    Recorder(TdmQeTaskTaskMaintenance& list, std::int32_t source, int kind) : list(list), observer(list.CreateStatusObserver())
    {
        // Comes before the handlers are attached, so nothing reported while the filter is set gets
        // into the records.
        observer->SetSourceFilter(source, kind);
        observer->OnTaskAdded = [this](const TPvJQeTaskTaskInfoRec& r) { seen.push_back({'A', r.JobId, r.TaskType, r.Status, r.ParentId}); };
        observer->OnTaskChanged = [this](const TPvJQeTaskTaskInfoRec& r) { seen.push_back({'C', r.JobId, r.TaskType, r.Status, r.ParentId}); };
        // A removal brings only the job id, so the other fields are zero.
        observer->OnTaskRemoved = [this](std::int32_t id) { seen.push_back({'R', id, 0, 0, 0}); };
        observer->OnCountsChanged = [this](const TPvJQeTaskCountsRec& c) { counts.push_back(c); };
    }
    // Gives the observer back before the vectors go away that its handlers write to.
    ~Recorder() { list.FreeStatusObserver(observer); }

    TdmQeTaskTaskMaintenance& list;
    TPvJQeTaskStatusUpdateObserver* observer;
    std::vector<Seen> seen;
    std::vector<TPvJQeTaskCountsRec> counts;
};

// The job ids of a view in row order, which lets a test check content and order in one comparison.
QList<std::int32_t> viewIds(const pv::DataCursor& view)
{
    QList<std::int32_t> ids;
    const int field = view.fieldIndex(QStringLiteral("PQZJNJ_ID"));
    for (int i = 0; i < view.recordCount(); ++i)
        ids << std::int32_t(view.valueAt(i, field).toInt());
    return ids;
}

class TaskObserver : public TaskViewFixture {};

TEST_F(TaskObserver, APingOfAJobReachesTheWatchersOfItsParentOnly)
{
    // The id 41 is the one passed to PingSubTaskDone below.
    pingServices = {{41, QStringLiteral("Ping One"), QString()}};
    Recorder mine(*list, 501, 1);
    Recorder other(*list, 502, 1);
    const std::int32_t job = add(100, 501, 4);
    // Drops the report of the added post, so that the ping's report is the only one left to find.
    mine.seen.clear();
    ASSERT_TRUE(list->PingSubTaskDone(501, 7, {}, 3, 41));
    ASSERT_EQ(mine.seen.size(), 1u);
    // The ping is reported as a row of its own: type 200, a negative job id, and the post as its
    // parent. It reaches this observer through the parent, since the filter is for source 501.
    EXPECT_EQ(mine.seen[0].kind, 'C');
    EXPECT_EQ(mine.seen[0].type, 200);
    EXPECT_EQ(mine.seen[0].parentId, job);
    EXPECT_LT(mine.seen[0].jobId, 0);
    EXPECT_TRUE(other.seen.empty());
    EXPECT_TRUE(other.counts.empty());
}

TEST_F(TaskObserver, OnlyAnUnfilteredObserverReportsRemovalsAndTheirCounts)
{
    Recorder all(*list, 0, 0);
    Recorder source(*list, 501, 1);
    const std::int32_t job = add(100, 501, 4);
    ASSERT_EQ(source.seen, (std::vector<Seen>{{'A', job, 100, 4, 0}}));
    // Both recorders start empty, so everything compared below was caused by the deletion.
    all.seen.clear();
    all.counts.clear();
    source.seen.clear();
    source.counts.clear();

    list->DeleteTask(job, true);
    EXPECT_EQ(all.seen, (std::vector<Seen>{{'R', job, 0, 0, 0}}));
    // One deletion may send the counts only once.
    ASSERT_EQ(all.counts.size(), 1u);
    EXPECT_EQ(all.counts.back(), (TPvJQeTaskCountsRec{0, 0, 0, 0, 0}));
    EXPECT_TRUE(source.seen.empty());
    // the filtered view no longer finds the job, but its counts follow
    EXPECT_EQ(source.counts, (std::vector<TPvJQeTaskCountsRec>{{0, 0, 0, 0, 0}}));
}

// Kind 1 takes types 100 and 105 of the source but not the comment of type 106, and kind 3 takes
// the type 300 job. Kind 0 drops the filter and ignores the source given with it.
TEST_F(TaskObserver, ASourceFilterWatchesTheJobsOfItsKind)
{
    const std::int32_t post = add(100, 501, 4);
    const std::int32_t page = add(105, 501, 4);
    const std::int32_t comment = add(106, 501, 4);
    const std::int32_t status = add(300, 501, 5);
    const std::int32_t otherPost = add(100, 502, 4);
    Recorder r(*list, 0, 0);
    TPvJQeTaskStatusUpdateObserver& o = *r.observer;

    // The rows run in order on one observer and build on each other. Kind 7 leaves the whole
    // earlier filter in place, source included, so it still watches 501 and not 502.
    const struct {
        const char* name;
        std::int32_t source;
        int kind;
        bool filtered;
        std::vector<std::int32_t> watched;
    } cases[] = {
        {"everything", 0, 0, false, {post, page, comment, status, otherPost}},
        {"posts and pages of 501", 501, 1, true, {post, page}},
        {"an unknown kind keeps the filter", 502, 7, true, {post, page}},
        {"microblog jobs of 501", 501, 3, true, {status}},
        {"posts of 502", 502, 1, true, {otherPost}},
        {"back to everything", 501, 0, false, {post, page, comment, status, otherPost}},
    };
    for (const auto& c : cases) {
        o.SetSourceFilter(c.source, c.kind);
        EXPECT_EQ(o.Filtered, c.filtered) << c.name;
        std::vector<std::int32_t> watched;
        for (std::int32_t id : {post, page, comment, status, otherPost})
            if (o.IsWatched(id))
                watched.push_back(id);
        EXPECT_EQ(watched, c.watched) << c.name;
        EXPECT_EQ(o.Counts().All, int(c.watched.size())) << c.name;
    }
}

TEST_F(TaskObserver, CountsFollowTheWatchedJobsByStatus)
{
    // Created before the jobs, so these counts have to be built up from the changes that follow.
    Recorder r(*list, 501, 1);
    add(100, 501, 4);
    add(101, 501, 2);
    add(103, 501, 5);
    add(104, 501, 1);
    add(100, 999, 1); // another entry's
    add(300, 501, 5); // a microblog job of the same source
    ASSERT_FALSE(r.counts.empty());
    // The first number is the total; the four watched jobs have four different statuses, hence the
    // ones.
    EXPECT_EQ(r.counts.back(), (TPvJQeTaskCountsRec{4, 1, 1, 1, 1}));

    // Created after the jobs, so it has to count what is already there. The two extra jobs have
    // the statuses 1 and 5, which lifts the total to 6 and two of the other numbers to 2.
    Recorder all(*list, 0, 0);
    EXPECT_EQ(all.observer->Counts(), (TPvJQeTaskCountsRec{6, 1, 1, 2, 2}));
}

TEST_F(TaskObserver, CancelAndRetryGoToTheWatchedJobOfSourceAndTarget)
{
    Recorder r(*list, 501, 1);
    TPvJQeTaskStatusUpdateObserver& o = *r.observer;
    const std::int32_t job = add(100, 501, 4, 7);
    // Has the same source and target as the post, so only the kind filter keeps FindJob from
    // confusing the two.
    add(300, 501, 5, 7); // not watched here
    EXPECT_EQ(o.FindJob(501, 7), job);
    // No match gives 0, and the retry for target 8 below then sends no request.
    EXPECT_EQ(o.FindJob(501, 8), 0);

    std::vector<std::int32_t> retried;
    o.OnRetryRequest = [&](std::int32_t id) { retried.push_back(id); };
    o.RetryTask(501, 8);
    o.RetryTask(501, 7);
    EXPECT_EQ(retried, std::vector<std::int32_t>{job});

    EXPECT_FALSE(o.CancelTask(501, 8));
    EXPECT_FALSE(o.CancelTask(777, 7));
    EXPECT_TRUE(listed(job));
    r.seen.clear();
    EXPECT_TRUE(o.CancelTask(501, 7)); // a pending job is cancelled at once
    EXPECT_FALSE(listed(job));
    // The first report is the change to status 10. This observer is filtered, so it gets no report
    // of the removal.
    EXPECT_EQ(r.seen.front(), (Seen{'C', job, 100, 10, 0}));
    EXPECT_FALSE(o.CancelTask(501, 7));

    // The cancel above worked without the test setting a handler, so the observer comes with one.
    // Without it CancelTask answers false, even for a job that is watched.
    o.OnCancelRequest = nullptr;
    add(101, 501, 4, 9);
    EXPECT_FALSE(o.CancelTask(501, 9));
}

// ---- display controller

class DisplayController : public TaskViewFixture {
protected:
    // Not every test creates a controller, hence the check; one that exists goes back to the list
    // that made it.
    void TearDown() override
    {
        if (controller)
            list->FreeDisplayController(controller);
    }
    TPvJTaskManagerDisplayDataController* controller = nullptr;
};

TEST_F(DisplayController, ModesListUnfinishedBlogJobsOrScheduledMicroblogJobs)
{
    const std::int32_t pending = add(100, 1, 4);
    add(102, 2, 3); // succeeded
    const std::int32_t comment = add(106, 3, 2);
    const std::int32_t scheduledPost = add(101, 4, 5);
    const std::int32_t scheduledStatus = add(300, 5, 5);
    add(300, 6, 4); // a waiting status job
    add(301, 7, 4);
    // Created after the jobs, so its view has to pick up those already in the list.
    controller = list->CreateDisplayController();

    controller->SetDisplayMode(0);
    EXPECT_EQ(viewIds(controller->View()), (QList<std::int32_t>{pending, comment, scheduledPost}));
    controller->SetDisplayMode(1);
    EXPECT_EQ(viewIds(controller->View()), (QList<std::int32_t>{scheduledStatus}));
    controller->SetDisplayMode(4); // keeps the filter
    EXPECT_EQ(viewIds(controller->View()), (QList<std::int32_t>{scheduledStatus}));
}

// An empty mask matches the statuses 0 to 15 and nothing outside them. Status 16 fails even with
// all sixteen bits set.
TEST_F(DisplayController, StatusMasks)
{
    using C = TPvJTaskManagerDisplayDataController;
    const struct {
        C::StatusMask mask;
        int status;
        bool match;
    } cases[] = {
        {0, 0, true},           {0, 10, true},          {0, 15, true},          {0, 16, false},       {0, -1, false},
        {C::MaskOf({1}), 1, true}, {C::MaskOf({1}), 7, false}, {C::MaskOf({2, 5}), 5, true}, {C::MaskOf({2, 5}), 4, false},
        {C::MaskOf({20}), 3, true}, // a code above 15 adds nothing: the mask stays empty
        {0xFFFF, 16, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(C::MaskMatches(c.mask, c.status), c.match) << c.mask << " " << c.status;
}

TEST_F(DisplayController, CancelInProgressLeavesOtherJobsAndCancelAllSendsEveryJob)
{
    const std::int32_t running = add(100, 1, 1);
    const std::int32_t scheduled = add(101, 2, 5);
    const std::int32_t failed = add(103, 3, 2);
    const std::int32_t pending = add(104, 4, 4);
    controller = list->CreateDisplayController();
    controller->SetDisplayMode(0);

    // Only the job with status 1 is touched; the scheduled, failed and pending ones keep their
    // status.
    controller->CancelInProgress();
    EXPECT_EQ(statusOf(running), 7);
    EXPECT_EQ(serviceCancels, std::vector<std::int32_t>{running});
    EXPECT_EQ(statusOf(scheduled), 5);
    EXPECT_EQ(statusOf(failed), 2);
    EXPECT_EQ(statusOf(pending), 4);

    controller->CancelScheduled();
    EXPECT_FALSE(listed(scheduled));
    EXPECT_TRUE(listed(failed));

    std::vector<std::int32_t> sent;
    // Replaces the handler that carried out the cancels so far, so it has to pass each id on to
    // the list itself. Otherwise the jobs would stay and the view would not end up empty.
    controller->OnCancelRequest = [&](std::int32_t id) {
        sent.push_back(id);
        list->CancelTaskById(id);
    };
    // The mask 0 takes in every listed job, even the one already at status 7. Jobs leave the view
    // during the walk, yet each id has to be sent once, in view order.
    controller->CancelByStatus(0);
    EXPECT_EQ(sent, (std::vector<std::int32_t>{running, failed, pending}));
    EXPECT_EQ(controller->View().recordCount(), 0);
}

TEST_F(DisplayController, ResumeSendsTheMatchingJobsTogetherAndKeepsThePlace)
{
    const std::int32_t failed = add(100, 1, 2);
    const std::int32_t pending = add(101, 2, 4);
    const std::int32_t failed2 = add(103, 3, 2);
    add(104, 4, 5);
    controller = list->CreateDisplayController();
    controller->SetDisplayMode(0);
    std::vector<QList<std::int32_t>> resumed;
    controller->OnResumeRequest = [&](const QList<std::int32_t>& ids) { resumed.push_back(ids); };
    // Puts the view on the middle job, which the first resume does not match, so the last check
    // shows that the walk returned to it.
    ASSERT_TRUE(controller->View().locate(QStringLiteral("PQZJNJ_ID"), pv::DataValue(static_cast<long long>(pending))));

    controller->ResumeByStatus(TPvJTaskManagerDisplayDataController::MaskOf({2}));
    controller->ResumeByStatus(TPvJTaskManagerDisplayDataController::MaskOf({6})); // none: nothing sent
    controller->RequestResume({pending});
    // Two requests from three calls: the two failed jobs travel together in one list, and the mask
    // that matches no job sends nothing.
    ASSERT_EQ(resumed.size(), 2u);
    EXPECT_EQ(resumed[0], (QList<std::int32_t>{failed, failed2}));
    EXPECT_EQ(resumed[1], (QList<std::int32_t>{pending}));
    EXPECT_EQ(controller->View().asInteger(QStringLiteral("PQZJNJ_ID")), pending);
}

TEST_F(DisplayController, RequestCancelSendsEachIdInOrderAndCountsFollow)
{
    const std::int32_t a = add(100, 1, 4);
    const std::int32_t b = add(101, 2, 4);
    controller = list->CreateDisplayController();
    std::vector<int> counts;
    controller->OnRecordCountChanged = [&](int count) { counts.push_back(count); };
    controller->SetDisplayMode(0);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 2);
    // Added after the mode was set: the view must take it in and report 3 without another
    // SetDisplayMode.
    const std::int32_t c = add(103, 3, 4);
    EXPECT_EQ(counts.back(), 3);

    controller->RequestCancel({b, c});
    EXPECT_TRUE(listed(a));
    EXPECT_FALSE(listed(b));
    EXPECT_FALSE(listed(c));
    // Three listed jobs less the two cancelled ones.
    EXPECT_EQ(counts.back(), 1);
}

} // namespace
