// Publish requests of the hub against the real blog library and blog peer: which jobs a request makes,
// with which start times, which of them reach the blog, and the microblog statuses of notes.
#include "BlogCompletionFixture.h"

#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include <optional>

using namespace blogcompletion;

namespace {

// Times are counted in days, so a minute is 1/1440. Offsets in the cases below are multiplied by
// it.
constexpr double kMinute = 1.0 / (24.0 * 60.0);
// 10:07:30 on some day; the reference time of a request is then 10:08.
constexpr pv::TDateTime kPublishNow = 46000.0 + (10.0 * 60.0 + 7.5) * kMinute;
// 10 * 60 + 8 is 608 minutes into the day. The half minute of the publish time is rounded up to
// the next whole minute, and expected start times are counted from there.
constexpr pv::TDateTime kReference = 46000.0 + (10.0 * 60.0 + 8.0) * kMinute;
// Used for the database row as well as for the account the microblog host answers for; the two
// must agree for a request to find its account.
constexpr std::int32_t kMicroAccount = 77;

// Despite the name, this is a tolerance of a hundredth of a minute, or 0.6 seconds: 10:08:00 and
// 10:08:30 do not match. It absorbs the rounding of day fractions, which rarely add up exactly in
// floating point.
bool sameMinute(pv::TDateTime a, pv::TDateTime b)
{
    return std::abs(a - b) < kMinute / 100.0;
}

// A microblog account on host 2 (or as set) stands for the account data.
class PublishMicroBlogHost : public IPvJQeTaskMicroBlogHost {
public:
    bool HasAccountData() override { return true; }
    // An unknown id returns false and leaves the record untouched. The second parameter has no
    // influence on the answer.
    bool GetAccount(std::int32_t accountId, bool, TPvLkMicroBlogAccountRec& account) override
    {
        if (accountId != kMicroAccount)
            return false;
        account.AccountId = accountId;
        account.AccountName = QStringLiteral("Micro account");
        account.Username = QStringLiteral("micro");
        account.HostId = hostId;
        return true;
    }
    // Can be changed by a test before it publishes; 0 gives an account that is found but has no
    // host.
    std::int32_t hostId = 2;
};

// Adds a fixed clock, a microblog account and four entries to the blog fixture. A test builds a
// request, sends it with publish(), then compares the jobs in added with the completions the base
// fixture collects in published.
class PublishRequest : public BlogCompletion {
protected:
    void SetUp() override
    {
        BlogCompletion::SetUp();
        // A fatal failure in the base set-up returns from that method but not from this one.
        // Without this check the lines below would go on to use a hub that may not exist.
        if (HasFatalFailure())
            return;
        // With the real clock the reference minute would differ from run to run, and the expected
        // start times could not be computed in advance.
        hub->PublishClock = [] { return kPublishNow; };
        hub->SetMicroBlogHost(&microHost);
        // Copies the plain fields of each job at the moment it is listed, so later status changes
        // do not alter them. Tests read this list by index and so rely on the order of listing.
        // Whoever needs the job's data asks the hub for it by job id.
        observer->OnTaskAdded = [this](const TPvJQeTaskTaskInfoRec& r) {
            TPvJQeTaskTaskFields f = r;
            added.append(f);
        };
        exec(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                            "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_HOMEPAGE, "
                            "PQZJMBA_FOLLOWER_COUNT) values (?, 'u1', 'Micro account', 'micro', 'Micro', 'pw', 2, 'x', 'http://h/me', 3)"),
             {kMicroAccount});
        for (int a = 10001; a <= 10004; ++a)
            entry(a, QStringLiteral("Entry %1").arg(a));
    }
    // Without a time the target has no start time of its own, and the interval or the publish time
    // decides.
    static TPvJPublishTargetInfoRec blog(std::int32_t id, pv::TDateTime time = pv::kDateTimeNotSet)
    {
        TPvJPublishTargetInfoRec t;
        t.TargetId = id;
        t.TargetName = QStringLiteral("Blog %1").arg(id);
        t.ScheduleTime = time;
        return t;
    }
    static TPvLkNMPublishBlogToRec request(const QList<std::int32_t>& articles, const TPvJPublishTargetInfoArray& targets,
                                           std::int32_t interval, std::uint8_t isPage = 0)
    {
        TPvLkNMPublishBlogToRec r;
        for (std::int32_t a : articles)
            r.Articles.append({a, isPage, QStringLiteral("Entry %1").arg(a)});
        r.Targets = targets;
        // The blog list infos are made for blog targets; microblog accounts are left out, since
        // their ids are not blog list ids.
        for (const TPvJPublishTargetInfoRec& t : targets)
            if (!t.IsMicroBlog)
                r.BlogListInfos.append({t.TargetId, t.TargetName, 0, pv::kDateTimeNotSet, {}});
        r.Interval = interval;
        r.BrowseAfterPublish = 1;
        return r;
    }
    void publish(const TPvLkNMPublishBlogToRec& r)
    {
        TPvJQeTaskTaskInfoArray unused;
        hub->UIPublishPost(r, 0, unused);
        // Checked for every request sent this way: the jobs are seen through the observer, and
        // this array has to stay empty.
        EXPECT_TRUE(unused.isEmpty());
    }
    QList<TPvQjAlertInfoRec> scheduledAlerts() const
    {
        // The fixture collects alerts of different kinds; 25 is the one raised when jobs are
        // scheduled.
        QList<TPvQjAlertInfoRec> out;
        for (const TPvQjAlertInfoRec& a : alerts)
            if (a.Kind == 25)
                out.append(a);
        return out;
    }
    // Stores a post row as an earlier publish would have left it and returns its id, which saving
    // writes into the record. An empty server id stands for an entry that has a row but has not
    // reached the blog.
    std::int32_t addPostRow(std::int32_t article, const QString& serverId)
    {
        TPvQjDBBlogPostRec post;
        post.ArticleId = article;
        post.BlogListId = kBlog;
        post.PostId = serverId;
        TPvQjExecResultRec r;
        dbTask->BlogPost()->SavePost(post, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return std::int32_t(post.Id);
    }

    PublishMicroBlogHost microHost;
    QList<TPvJQeTaskTaskFields> added;
};

// Offsets in minutes from the reference time; nullopt: no start time of its own.
struct PublishStartCase {
    const char* name;
    int articles;
    QList<std::optional<int>> targetTimes; // per target (blog lists 1 and 9)
    int interval;
    QList<std::optional<int>> expected; // per job, in request order (entry by entry, target by target)
    // Counts entries, not jobs, and is compared with the number of completions. 0 means that
    // everything is scheduled.
    int sentEntries;                    // entries that reach the blog now
};

class PublishStartTimes : public PublishRequest, public ::testing::WithParamInterface<PublishStartCase> {};

TEST_P(PublishStartTimes, JobsGetTheirStartTimesAndOnlyDueOnesAreSent)
{
    const PublishStartCase& c = GetParam();
    TPvJPublishTargetInfoArray targets;
    // Targets take their ids from here by position, so a case can have two at most; a third time
    // would read past the array.
    const std::int32_t ids[] = {kBlog, kWrongPassword};
    for (qsizetype i = 0; i < c.targetTimes.size(); ++i)
        targets.append(blog(ids[i], c.targetTimes[i] ? kReference + *c.targetTimes[i] * kMinute : pv::kDateTimeNotSet));
    QList<std::int32_t> articles;
    for (int a = 0; a < c.articles; ++a)
        articles.append(10001 + a);

    publish(request(articles, targets, c.interval));

    // Fatal, because the loop indexes both lists with the same counter.
    ASSERT_EQ(added.size(), c.expected.size());
    int scheduled = 0;
    for (qsizetype i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(added[i].TaskType, PvBlogJob::NewPost);
        EXPECT_NE(added[i].TaskId, 0);
        // Jobs come entry by entry, so dividing by the number of targets gives the entry. With two
        // targets, jobs 0 and 1 belong to 10001, and 2 and 3 to 10002.
        EXPECT_EQ(added[i].SourceId, articles[i / c.targetTimes.size()]);
        // Tests whether an offset is present, not its value, so an offset of 0 would still mean a
        // scheduled job.
        if (c.expected[i]) {
            ++scheduled;
            EXPECT_EQ(added[i].Status, 5);
            EXPECT_TRUE(sameMinute(added[i].StartTime, kReference + *c.expected[i] * kMinute))
                << pv::FormatDateTime(QStringLiteral("hh:nn"), added[i].StartTime).toStdString();
        } else {
            EXPECT_EQ(added[i].Status, PvBlogJob::InProgress);
        }
    }
    // Every due entry is posted on the blog under its job's task id.
    ASSERT_TRUE(pvtest::pumpUntil([&] { return published.size() >= c.sentEntries; }));
    // When no entry is due, the wait above ends at once, and the checks below then expect no
    // completions.
    QSet<std::int32_t> sentEntries;
    for (const auto& p : published) {
        EXPECT_EQ(p.first.Status.Kind, 0);
        sentEntries.insert(p.first.ArticleId);
    }
    // Works in both directions: an entry with a job in progress must have been sent, and one with
    // a scheduled job must not have been.
    for (const TPvJQeTaskTaskFields& job : added)
        EXPECT_EQ(sentEntries.contains(job.SourceId), job.Status == PvBlogJob::InProgress) << job.SourceId;
    EXPECT_EQ(published.size(), c.sentEntries);

    const QList<TPvQjAlertInfoRec> alertsSeen = scheduledAlerts();
    if (scheduled == 0) {
        EXPECT_TRUE(alertsSeen.isEmpty());
    } else {
        // One alert covers the whole request and carries the number of scheduled jobs: with two
        // entries and two timed targets it is a single alert with a count of 4.
        ASSERT_EQ(alertsSeen.size(), 1);
        EXPECT_EQ(alertsSeen[0].ScheduleKind, 0);
        EXPECT_EQ(alertsSeen[0].ScheduleCount, scheduled);
    }
}

// The interval is added per entry, not per job, and is counted from the last target's time. In the
// last case the first entry starts at 11:08 and 11:38; the second starts 5 minutes after 11:38 on
// both targets, at 11:43. Without target times the first entry goes at once and the second, with
// an interval of 10, at 10:18.
INSTANTIATE_TEST_SUITE_P(
    Table, PublishStartTimes,
    ::testing::Values(
        PublishStartCase{"IntervalStaggersLaterEntries", 2, {std::nullopt}, 10, {std::nullopt, 10}, 1},
        PublishStartCase{"NoIntervalSendsBothInOneRequest", 2, {std::nullopt}, 0, {std::nullopt, std::nullopt}, 2},
        PublishStartCase{"OwnTimeThenInterval", 2, {60}, 5, {60, 65}, 0},
        PublishStartCase{"LastTargetTimeIsTheReference", 2, {60, 90}, 5, {60, 90, 95, 95}, 0}),
    [](const ::testing::TestParamInfo<PublishStartCase>& info) { return std::string(info.param.name); });

struct PublishKindCase {
    const char* name;
    std::uint8_t isPage;
    // Three states matter: null for no row, an empty string for a row without a server id, and a
    // number for a post the blog has.
    const char* serverId; // nullptr: no post row yet
    std::uint16_t type;
};

class PublishJobKinds : public PublishRequest, public ::testing::WithParamInterface<PublishKindCase> {};

TEST_P(PublishJobKinds, PostRowDecidesNewOrEditAndIsReused)
{
    const PublishKindCase& c = GetParam();
    // The row has to exist before the request is made, because the hub looks for it while it
    // prepares the job. 0 marks the cases without one.
    const std::int32_t row = c.serverId ? addPostRow(10003, QString::fromLatin1(c.serverId)) : 0;
    // Scheduled: the kind is decided without asking the blog.
    publish(request({10003}, {blog(kBlog, kReference + 30 * kMinute)}, 0, c.isPage));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].TaskType, c.type);
    if (row)
        EXPECT_EQ(added[0].ReferenceId, row);
    else
        EXPECT_GT(added[0].ReferenceId, 0);
    // The job's post row is the one of the entry on that blog list.
    TPvQjExecResultRec r;
    // Exactly one row may be left. If the hub added a second one instead of using the existing
    // row, the size check would fail.
    const QList<TPvQjDBBlogPostRec> posts = dbTask->BlogPost()->LoadPosts(10003, r);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].Id, added[0].ReferenceId);
    // The job's data keeps what the completion reads.
    TPvJQeTaskTaskInfoRec listed;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(added[0].JobId, listed, true));
    // The record holds a base pointer; the cast gives null if the job carries data of another
    // type, so the check for null comes before the first use.
    const auto* data = dynamic_cast<const TPvJQeTaskPublishBlogPostDataInfo*>(listed.SpecializeData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->BrowseAfterPublish, 1);
    EXPECT_TRUE(data->Publish);
}

// The server id decides between new and edit, and the page flag shifts both by 3: 100 and 101 for
// posts, 103 and 104 for pages. A row with an empty server id still counts as new.
INSTANTIATE_TEST_SUITE_P(Table, PublishJobKinds,
                         ::testing::Values(PublishKindCase{"NewPost", 0, nullptr, 100}, PublishKindCase{"NewPage", 1, nullptr, 103},
                                           PublishKindCase{"UnpublishedRowIsReused", 0, "", 100},
                                           PublishKindCase{"UnpublishedPageRowIsReused", 1, "", 103},
                                           PublishKindCase{"PublishedPostIsEdited", 0, "417", 101},
                                           PublishKindCase{"PublishedPageIsEdited", 1, "418", 104}),
                         [](const ::testing::TestParamInfo<PublishKindCase>& info) { return std::string(info.param.name); });

TEST_F(PublishRequest, AnEntryAlreadyPublishedIsEditedOnTheBlog)
{
    publish(request({10002}, {blog(kBlog)}, 0));
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !published.isEmpty(); }));
    // Fatal checks, because the second half makes sense only if the first request really created
    // the post.
    ASSERT_EQ(published[0].first.Status.Kind, 0);
    ASSERT_EQ(published[0].first.ResultCode, 10);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].TaskType, PvBlogJob::NewPost);
    const std::int32_t row = added[0].ReferenceId;
    // Both lists are emptied so that index 0 and the next wait refer to the second request. The
    // row id was copied before that for the comparison.
    published.clear();
    added.clear();

    publish(request({10002}, {blog(kBlog)}, 0));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].TaskType, PvBlogJob::EditPost);
    // The second job points at the same post row, which is where the hub found that the entry is
    // on the blog already.
    EXPECT_EQ(added[0].ReferenceId, row);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !published.isEmpty(); }));
    EXPECT_EQ(published[0].second, 10002);
    EXPECT_EQ(published[0].first.Status.Kind, 0);
    EXPECT_EQ(published[0].first.ResultCode, 11) << "an update, not a second post";
}

TEST_F(PublishRequest, MicroBlogTargetAnnouncesTheEntryAsAScheduledStatus)
{
    TPvJPublishTargetInfoRec micro;
    micro.TargetId = kMicroAccount;
    micro.TargetName = QStringLiteral("Micro account");
    micro.IsMicroBlog = 1;
    // 15 minutes after the reference, so the job is listed as scheduled and nothing is sent during
    // the test.
    micro.ScheduleTime = kReference + 15 * kMinute;
    TPvQjDBEntryRec e;
    TPvQjExecResultRec saved;
    ASSERT_TRUE(dbTask->Article()->LoadEntry(10004, e, saved));
    // The status text is taken from the excerpt. The line break becomes a single space and the two
    // trailing spaces go, which leaves "First line second line", followed by one space and the
    // tag.
    e.Excerpt = QStringLiteral("First line\r\nsecond line  ");
    dbTask->Article()->SaveEntry(e, saved);
    ASSERT_FALSE(saved.Failed) << saved.Message.toStdString();
    publish(request({10004}, {micro}, 0));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].TaskType, 300);
    EXPECT_EQ(added[0].Status, 5);
    EXPECT_EQ(added[0].TargetId, kMicroAccount);
    EXPECT_EQ(added[0].Description, QStringLiteral("First line second line (Blog on Twitter)"));
    // The note that carries the status.
    TPvLkNoteDataController notes;
    TPvQjExecResultRec r;
    // For a blog job SourceId is the entry; here it is the id of a note made for the status, whose
    // content equals the job's description.
    ASSERT_TRUE(dbTask->Note()->GetNote(added[0].SourceId, notes, r));
    ASSERT_EQ(notes.Notes.size(), 1);
    EXPECT_EQ(notes.Notes[0].Content, added[0].Description);
    const QList<TPvQjAlertInfoRec> seen = scheduledAlerts();
    ASSERT_EQ(seen.size(), 1);
    // Scheduled statuses are announced with kind 1, scheduled blog posts with kind 0.
    EXPECT_EQ(seen[0].ScheduleKind, 1);
    EXPECT_TRUE(published.isEmpty());
}

TEST_F(PublishRequest, AMicroBlogAccountWithoutHostStopsTheRequest)
{
    // The account is still found, so the failure comes from the host id and not from a missing
    // account.
    microHost.hostId = 0;
    TPvJPublishTargetInfoRec micro;
    micro.TargetId = kMicroAccount;
    micro.IsMicroBlog = 1;
    TPvJQeTaskTaskInfoArray unused;
    try {
        // Called directly instead of through publish(), because the exception has to be caught
        // here. The target has no name, so the account name in the message comes from the
        // microblog host.
        hub->UIPublishPost(request({10004}, {micro}, 0), 0, unused);
        FAIL() << "no failure";
    } catch (const pv::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("PrepareMicroblogTaskInfo HostId is 0. AccountId: 77; AccountName: Micro account")))
            << e.message().toStdString();
    }
    // The failure comes before the job is listed, so no half-made job is left behind.
    EXPECT_TRUE(added.isEmpty());
}

struct AnnouncementTextCase {
    const char* name;
    int length;
    bool plainText;
    std::int32_t hostId;
    std::int32_t serviceMax;
    int kept; // characters of the text kept; -1: the whole text and one space
    const char* tag;
};

// Needs no hub, database or peer: the function under test is static and its result depends on the
// four arguments.
class AnnouncementText : public ::testing::TestWithParam<AnnouncementTextCase> {};

TEST_P(AnnouncementText, LimitAndTagFollowTheHost)
{
    const AnnouncementTextCase& c = GetParam();
    const QString text(c.length, QLatin1Char('x'));
    const QString result = TdmQeTaskManager::MicroBlogAnnouncementText(text, c.plainText, c.hostId, c.serviceMax);
    const QString tag = QString::fromLatin1(c.tag);
    // Text that fits is joined to the tag with a space. Cut text gets a space and three dots, and
    // the tag follows directly.
    if (c.kept < 0)
        EXPECT_EQ(result, text + QLatin1Char(' ') + tag);
    else
        EXPECT_EQ(result, text.left(c.kept) + QStringLiteral(" ...") + tag);
}

// When text is cut, kept part, 4 characters of " ..." and tag fill the limit: 89 + 4 + 17 = 110 on
// host 1, 119 + 4 + 17 = 140 on host 2, and 108 + 4 + 28 = 140 with the long tag. The test for
// fitting counts 28 for the tag even where the short one is used. So 82 characters count as 111
// and take the cut path, but as 89 may be kept, the whole text stays and just gains the dots.
INSTANTIATE_TEST_SUITE_P(
    Table, AnnouncementText,
    ::testing::Values(AnnouncementTextCase{"ShortPlainTextKeepsAll", 20, true, 2, 140, -1, "(Blog on Twitter)"},
                      // 81 + 1 + 28 = 110: still fits the plain-text limit of host 1
                      AnnouncementTextCase{"LongestThatFitsHostOne", 81, true, 1, 140, -1, "(Blog on Twitter)"},
                      AnnouncementTextCase{"OneMoreIsCutOnHostOne", 82, true, 1, 140, 89, "(Blog on Twitter)"},
                      AnnouncementTextCase{"ExactLimitIsStillCut", 140, true, 2, 140, 119, "(Blog on Twitter)"},
                      AnnouncementTextCase{"ExcerptUsesServiceLimitLessThirtyOnHostOne", 100, false, 1, 140, 89, "(Blog on Twitter)"},
                      AnnouncementTextCase{"WeiboHostsGetTheLongTag", 140, false, 8, 140, 108, "(@Larkspan: Blog on Twitter)"},
                      AnnouncementTextCase{"WeiboShortText", 10, false, 9, 140, -1, "(@Larkspan: Blog on Twitter)"}),
    [](const ::testing::TestParamInfo<AnnouncementTextCase>& info) { return std::string(info.param.name); });

TEST_F(PublishRequest, ScheduledReplyKeepsItsTargetAfterTheJobListIsReadAgain)
{
    TPvQjNoteInfoRec note;
    // Longer than the 100 characters a job description takes from it, so the shortening with three
    // dots can be checked below.
    note.Content = QString(120, QLatin1Char('r'));
    TPvQjExecResultRec r;
    note.Id = dbTask->Note()->AddNote(note, r);
    ASSERT_GT(note.Id, 0) << r.Message.toStdString();

    TPvLkQeTaskPublisMicroBlogStatusRec status;
    status.StatusKind = 2;
    status.Note = note;
    status.AccountId = kMicroAccount;
    // These four strings have no column of their own in the checks below: they must survive in the
    // job's stored data and return as Text1, Text2, Text3 and ReplyToPostId, in this order.
    status.ReplyTo = {QStringLiteral("u-17"), QStringLiteral("someone"), QStringLiteral("Some One"), QStringLiteral("status-9001")};
    status.ScheduleTime = kReference + 45 * kMinute;
    hub->PublishMicroBlogStatuses({status}, 10, 1, 0);

    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].TaskType, 300);
    EXPECT_EQ(added[0].Status, 5);
    EXPECT_EQ(added[0].Description, QString(100, QLatin1Char('r')) + QStringLiteral("..."));
    // Kept because the old hub and its job list are about to go; the post row identifies the job
    // in the new one.
    const std::int32_t postRow = added[0].ReferenceId;
    ASSERT_GT(postRow, 0);
    ASSERT_EQ(scheduledAlerts().size(), 1);
    EXPECT_EQ(scheduledAlerts()[0].ScheduleKind, 1);

    // The program starts again: the job list is read back from the store.
    hub->TaskMaintenance().FreeStatusObserver(observer);
    // The observer came from the old hub and was given back to it, so the pointer is cleared until
    // the new hub supplies another.
    observer = nullptr;
    // The old hub is destroyed before the new one is made. A plain assignment would build the
    // second while the first was still alive, which is not what a restart does.
    hub.reset();
    hub = std::make_unique<TdmQeTaskManager>();
    hub->SetHost(&host);
    hub->SetBlogHost(&blogHost);
    // The token has to be set before the jobs are read, as at the first start.
    hub->SetDatabaseToken(token, blogtest::kPasskey);
    hub->LoadJobs(dbTask);
    observer = hub->TaskMaintenance().CreateStatusObserver();
    TPvJQeTaskTaskInfoRec job;
    // Finds the job by its type and post row, both of which were read from the store, so success
    // here shows that the reference was saved too.
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByReference(300, postRow, job));
    EXPECT_EQ(job.Status, 5);
    // This data object was rebuilt from the stored text by the new hub; nothing of the original
    // status record is left in it.
    const auto* data = dynamic_cast<const TPvJQeTaskPublishMicrologPostDataInfo*>(job.SpecializeData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->StatusKind, 2);
    EXPECT_EQ(data->Text1, QStringLiteral("u-17"));
    EXPECT_EQ(data->Text2, QStringLiteral("someone"));
    EXPECT_EQ(data->Text3, QStringLiteral("Some One"));
    EXPECT_EQ(data->ReplyToPostId, QStringLiteral("status-9001"));
    EXPECT_EQ(data->Option, 1);
}

} // namespace
