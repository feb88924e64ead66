// The publish controller against the real hub on a template database copy: the targets it offers, what
// it gives the wizard, what a confirmed wizard turns into (jobs and post rows of the hub), nothing sent
// on Cancel, the browse mode, the draft flag of every entry, and the task hooks it stores in the hub.
// The wizard is a stand-in that answers as the user would; it gives each target a start time a year
// ahead, so that the hub schedules the jobs and the blog service is never asked.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "publishing/PvJBlogTaskController.h"
#include "task_hub/PvJQeTaskStatusUpdate.h"
#include "task_hub/dmQeTaskManager.h"

#include <gtest/gtest.h>
#include <QThread>
#include <atomic>
#include <optional>
#include <thread>

namespace {

// What the hub's job list was given for one job.
struct ControllerJob {
    std::uint16_t type = 0;
    std::int32_t entry = 0;
    std::int32_t target = 0;
    std::uint8_t status = 0;
    // This field and the three after it keep their defaults when the job carries no publish data,
    // so a non-zero browse value also shows that the cast in the observer succeeded.
    std::uint8_t browse = 0;
    bool publish = false;
    std::int32_t signatureId = 0;
    std::int32_t pingback = 0;
};

class PublishControllerHub : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pvtest::loadTaskHubLibraries(); }

    void SetUp() override
    {
        // A failed assertion returns from SetUp at once, yet gtest still runs TearDown. The hub
        // may then be null, which is why TearDown tests it before freeing the observer.
        ASSERT_EQ(qdb->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // The three dm globals are raw pointers that borrow objects owned by the fixture. Each is
        // set as soon as its object exists, because the later steps work with the hub and the
        // controller that are built on top of them.
        dmQessikDB = qdb.get();
        pvtest::addUnfiledCollection(file.path());
        qdb->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                    "PQZJBA_USERHASH) values (601, 'Travel', 'me', 0, 'H601')"));
        // Seven blog lists of account 601, with the ids 701 to 707 and names such as "Blog 701".
        // These names are what a target must carry when the controller builds it from the
        // database.
        for (int list = 701; list <= 707; ++list)
            qdb->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) "
                                        "values (?, ?, '1', 601)"),
                         {list, QStringLiteral("Blog %1").arg(list)});
        qdb->Commit();
        for (const char* title : {"First", "Second", "Third"}) {
            TPvQjDBEntryRec e;
            e.CollectionId = -2;
            e.EntryDate = 45000;
            e.Title = QString::fromLatin1(title);
            TPvQjExecResultRec r;
            qdb->DBTask()->Article()->SaveEntry(e, r);
            ASSERT_FALSE(r.Failed) << r.Message.toStdString();
            // The id is read from the record after the save. The tests address the entries by
            // position, so entries[0] is "First", entries[1] "Second" and entries[2] "Third".
            entries.append(std::int32_t(e.Id));
        }
        myArticle->Load();
        dmMyArticle = myArticle.get();

        hub = std::make_unique<TdmQeTaskManager>();
        dmQeTaskManager = hub.get();
        // An empty presenter keeps alerts of the hub from opening anything on the screen while the
        // tests run.
        hub->DesktopAlert().SetPresenter([](const TPvQjAlertInfoRec&) {});
        hub->SetDatabaseToken(qdb->DBAuthenticateToken, QStringLiteral("passkey"));
        hub->LoadJobs(pv::IntfPtr<IPvQjDBTask>(qdb->DBTask()));
        // The hub's task maintenance hands out this observer as a raw pointer, and it has to be
        // given back through FreeStatusObserver while the hub still lives.
        observer = hub->TaskMaintenance().CreateStatusObserver();
        // a job already listed for the post row is changed rather than added
        observer->OnTaskAdded = observer->OnTaskChanged = [this](const TPvJQeTaskTaskInfoRec& r) {
            // Only the first four members are filled from the general record; the publish settings
            // sit in the specialised data and are added below when the job has them.
            ControllerJob j{r.TaskType, r.SourceId, r.TargetId, r.Status};
            if (const auto* data = dynamic_cast<const TPvJQeTaskPublishBlogPostDataInfo*>(r.SpecializeData)) {
                j.browse = data->BrowseAfterPublish;
                j.publish = data->Publish;
                j.signatureId = data->BlogSignature.Id;
                j.pingback = data->DefaultPingbackBlogList;
            }
            jobs.append(j);
        };

        controller = std::make_unique<TPvJBlogTaskController>();
        // The hub must exist by now, because the controller stores its TaskStatusQuery and
        // TaskFinishedNotice hooks in it.
        controller->Initialize(qdb->DBAuthenticateToken);
        // The lambda reads the member at each call, so a test can change browseOption between two
        // publishes without setting the reader again.
        controller->BrowseAfterPublishOption = [this] { return browseOption; };
        controller->RunWizard = [this](QWidget*, TPvJPublishWizardArgs& a) {
            // The arguments are copied before anything below changes them, so given shows what the
            // controller prepared and not what the wizard answered.
            given.append(a);
            if (!confirm) {
                // what a wizard changed before Cancel must not reach the caller
                a.Targets.clear();
                a.PrimaryBlog = {9, 9};
                return false;
            }
            // Dates count in days, so adding 365.0 puts the start a year ahead. The hub then lists
            // the jobs as scheduled, which the tests see as status 5.
            for (TPvJPublishTargetInfoRec& t : a.Targets)
                t.ScheduleTime = pv::Now() + 365.0;
            // Rebuilt from the targets so that there is exactly one info per target, whatever the
            // caller passed in.
            a.BlogListInfos.clear();
            for (const TPvJPublishTargetInfoRec& t : a.Targets)
                a.BlogListInfos.append({t.TargetId, t.TargetName, 0, pv::kDateTimeNotSet, {}});
            // The default answer is 2, the grayed box, which leaves each entry the draft flag it
            // came with.
            a.DraftMode = wizardDraftMode;
            a.BrowseFlag = wizardBrowse;
            // The signature values 10 and 2 are made up here so that they can be recognised later
            // in the job and in the post row, as in "701|10|2".
            a.Signature.Id = 10;
            a.Signature.Size = 2;
            return true;
        };
    }
    void TearDown() override
    {
        // The controller goes first because it takes its hooks out of the hub when it is
        // destroyed, and for that the hub must still be there.
        controller.reset();
        if (hub) {
            hub->TaskMaintenance().FreeStatusObserver(observer);
            hub.reset();
        }
        // The globals are cleared so that none is left pointing at an object of a finished test.
        // The database module itself lives a little longer, until the fixture's members are
        // destroyed.
        dmQeTaskManager = nullptr;
        dmMyArticle = nullptr;
        myArticle.reset();
        dmQessikDB = nullptr;
    }

    // Writes one post row for an entry and a blog list. The assertion leaves this helper and not
    // the calling test, so after a failed save the test runs on but is already marked as failed.
    void savePost(std::int32_t entry, std::int32_t list, const QString& serverId, bool wantPublish, std::int32_t status)
    {
        TPvQjDBBlogPostRec post{0, entry, list, serverId, wantPublish, 0.0, status};
        TPvQjExecResultRec r;
        qdb->DBTask()->BlogPost()->SavePost(post, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }
    static QList<std::int32_t> ids(const TPvJPublishTargetInfoArray& targets)
    {
        QList<std::int32_t> out;
        for (const TPvJPublishTargetInfoRec& t : targets)
            out << t.TargetId;
        return out;
    }
    // Returns one string per row with the columns joined by a bar, for example "702|10|2".
    QStringList rows(const QString& sql) const { return pvtest::queryRowsOfFile(file.path(), sql); }
    // A null status reads as "0", the same as a stored 0, while an entry that does not exist gives
    // an empty string.
    QString publishStatus(std::int32_t entry) const
    {
        return rows(QStringLiteral("select coalesce(PQZJAR_PUBLISH_STATUS, 0) from PV_QZJ_ARTICLE where PQZJAR_ID = %1").arg(entry)).value(0);
    }
    // PublishArticle takes targets and infos by reference, so the preset is copied into locals and
    // what the wizard returns is dropped. The default draft mode 1 stands for an entry that is not
    // a draft.
    bool publishOne(std::int32_t entry, const TPvJPublishTargetInfoArray& preset = {}, std::uint8_t draftMode = 1)
    {
        TPvJPublishTargetInfoArray targets = preset;
        TPvJPublishBlogListInfoArray infos;
        return controller->PublishArticle(nullptr, entry, QStringLiteral("Entry %1").arg(entry), 0, draftMode, targets, infos);
    }
    // The name "Mine 703" differs from the stored "Blog 703" on purpose, so a test can tell
    // whether a target kept its preset name or was read from the database.
    static TPvJPublishTargetInfoRec target(std::int32_t id)
    {
        TPvJPublishTargetInfoRec t;
        t.TargetId = id;
        t.TargetName = QStringLiteral("Mine %1").arg(id);
        return t;
    }

    // Declared before qdb and therefore destroyed after it, so the data module is gone before the
    // object that holds its file.
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> qdb = pvtest::newDataModule();
    std::unique_ptr<TdmMyArticle> myArticle = std::make_unique<TdmMyArticle>();
    std::unique_ptr<TdmQeTaskManager> hub;
    TPvJQeTaskStatusUpdateObserver* observer = nullptr;
    std::unique_ptr<TPvJBlogTaskController> controller;
    QList<std::int32_t> entries;
    QList<TPvJPublishWizardArgs> given;
    QList<ControllerJob> jobs;
    bool confirm = true;
    bool browseOption = true;
    std::uint8_t wizardBrowse = 1;
    std::uint8_t wizardDraftMode = 2;
};

// A post row counts through its server id, through the wish to publish or through its status. For
// the status, 164 is still inside the range, while 165 and 59 lie just outside and must not be
// offered.
TEST_F(PublishControllerHub, AnEntrysBlogListsBecomeTargetsWhenTheyCountAsPublished)
{
    // 701 on the blog, 702 publishing, 703 neither, 704 wanted, 705 and 706 the ends of the range
    // of waiting to failed, 707 just before it
    const std::int32_t e = entries[0];
    savePost(e, 701, QStringLiteral("p-1"), false, 10);
    savePost(e, 702, QString(), false, 110);
    savePost(e, 703, QString(), false, -1);
    savePost(e, 704, QString(), true, -1);
    savePost(e, 705, QString(), false, 164);
    savePost(e, 706, QString(), false, 165);
    savePost(e, 707, QString(), false, 59);
    // With the wizard cancelled no request is sent, so both cases start from the same seven post
    // rows.
    confirm = false;
    struct Case {
        const char* name;
        TPvJPublishTargetInfoArray preset;
        QList<std::int32_t> offered;
        QStringList names;
    };
    // The second case presets 703, the list that does not count as published. It must come back
    // alone, which shows that a preset is neither filtered nor filled up from the post rows.
    const Case cases[] = {
        {"from the post list", {}, {701, 702, 704, 705}, {"Blog 701", "Blog 702", "Blog 704", "Blog 705"}},
        {"a preset target stays alone", {target(703)}, {703}, {"Mine 703"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        given.clear();
        EXPECT_FALSE(publishOne(e, c.preset));
        ASSERT_EQ(given.size(), 1);
        EXPECT_EQ(ids(given[0].Targets), c.offered);
        QStringList names;
        for (const TPvJPublishTargetInfoRec& t : given[0].Targets)
            names << t.TargetName;
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(given[0].Count, 1);
    }
    // an entry without posts offers no target
    given.clear();
    EXPECT_FALSE(publishOne(entries[1]));
    ASSERT_EQ(given.size(), 1);
    EXPECT_TRUE(given[0].Targets.isEmpty());
}

TEST_F(PublishControllerHub, TheWizardHearsOfPicturesThePingBackListAndTheDraftState)
{
    const std::int32_t e = entries[1];
    savePost(e, 701, QStringLiteral("p-9"), false, 10);
    // List 702 has no server id, no wish and status -1, so it is no target. When it still turns up
    // as the primary blog, it can only have come from the entry's pingback setting.
    savePost(e, 702, QString(), false, -1);
    TPvQjExecResultRec r;
    qdb->DBTask()->Article()->SetPingbackBlogList(e, 702, r);
    ASSERT_FALSE(r.Failed);
    const TPvQjDBArticlePictureRec picture{qdb->DBTask()->Article()->NewPictureId(r), e, 11, 0, 30, 40};
    qdb->DBTask()->Article()->ReplacePictures(e, {picture}, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();

    confirm = false;
    EXPECT_FALSE(publishOne(e, {}, 0));
    // The counterpart: the first entry has neither a picture nor a pingback list, so its media
    // flag and primary blog must both be 0.
    EXPECT_FALSE(publishOne(entries[0], {target(701)}, 1));
    ASSERT_EQ(given.size(), 2);
    EXPECT_EQ(given[0].MediaFlag, 1);
    EXPECT_EQ(given[0].PrimaryBlog.BlogListId, 702);
    EXPECT_EQ(given[0].PrimaryBlog.Index, 0);
    EXPECT_EQ(given[0].DraftMode, 0);
    EXPECT_EQ(given[0].IntervalMinutes, 0);
    EXPECT_EQ(given[1].MediaFlag, 0);
    EXPECT_EQ(given[1].PrimaryBlog.BlogListId, 0);
    EXPECT_EQ(given[1].DraftMode, 1);

    // confirmed with the box grayed, the entry keeps the draft state PublishArticle gave it
    confirm = true;
    wizardDraftMode = 2;
    std::optional<TPvLkNMPublishBlogToRec> sent;
    // Replaces the controller's sending so that the request can be inspected, then passes it on to
    // the hub, so the publish still takes its usual course.
    controller->SendPublishRequest = [&](const TPvLkNMPublishBlogToRec& request) {
        sent = request;
        TPvJQeTaskTaskInfoArray none;
        hub->UIPublishPost(request, 0, none);
    };
    // Each pair holds the draft mode passed in and the draft flag expected in the request. The two
    // run opposite ways: mode 0 gives Draft 1, and mode 1 gives Draft 0.
    for (const auto& [draftMode, draft] : {std::pair{0, 1}, std::pair{1, 0}}) {
        SCOPED_TRACE(draftMode);
        // Emptied for each round, so a publish that sends nothing fails at the check below and is
        // not judged by the request of the round before.
        sent.reset();
        ASSERT_TRUE(publishOne(e, {}, std::uint8_t(draftMode)));
        ASSERT_TRUE(sent);
        ASSERT_EQ(sent->Articles.size(), 1);
        EXPECT_EQ(sent->Articles[0].Draft, draft);
        EXPECT_EQ(sent->Articles[0].DefaultPingbackBlogList, 702);
        EXPECT_EQ(sent->DefaultPingbackBlogList, 702);
        EXPECT_EQ(sent->Value2, 0);
    }
}

TEST_F(PublishControllerHub, CancelSendsNothingAndLeavesTheArguments)
{
    confirm = false;
    TPvJPublishTargetInfoArray targets{target(701), target(702)};
    TPvJPublishBlogListInfoArray infos{{701, QStringLiteral("Blog 701"), 0, pv::kDateTimeNotSet, {}}};
    TPvJPrimaryBlogRec primary{702, 1};
    TPvLkArticleToPostArray articles{{entries[0], 0, QStringLiteral("First")}, {entries[1], 0, QStringLiteral("Second")}};
    EXPECT_FALSE(controller->ShowPublishWizard(nullptr, articles, 2, primary, targets, infos));
    EXPECT_FALSE(publishOne(entries[2], {target(703)}));
    ASSERT_EQ(given.size(), 2);
    EXPECT_EQ(given[0].Count, 2);
    EXPECT_EQ(ids(targets), (QList<std::int32_t>{701, 702}));
    EXPECT_EQ(infos.size(), 1);
    EXPECT_EQ(primary.BlogListId, 702);
    EXPECT_EQ(primary.Index, 1);
    EXPECT_TRUE(jobs.isEmpty());
    // Neither of the two cancelled calls may have left a post row or a job row in the database.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_QETASK_JOB")), QStringList{QStringLiteral("0")});
}

TEST_F(PublishControllerHub, AConfirmedWizardBecomesJobsWithTheBrowseModeItAskedFor)
{
    struct Case {
        const char* name;
        bool option;
        std::uint8_t wizardBrowse;
        std::uint8_t mode;
    };
    // The job gets mode 1 in a single combination: the option is on and the wizard returns 0. With
    // the option off the wizard's flag makes no difference, and the mode is 2 either way.
    const Case cases[] = {
        {"option on, the user declined the browser windows", true, 0, 1},
        {"option on, the user kept them", true, 1, 2},
        {"option off", false, 0, 2},
        {"option off, flag left on", false, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browseOption = c.option;
        wizardBrowse = c.wizardBrowse;
        given.clear();
        // The cases repeat the same entry and targets, so the hub may report a change of a listed
        // job instead of a new one. The observer records both, which gives two records per case.
        jobs.clear();
        ASSERT_TRUE(publishOne(entries[0], {target(701), target(702)}));
        ASSERT_EQ(given.size(), 1);
        // This is the flag the wizard was handed, which follows the option alone; the wizard's own
        // answer shows up in the mode of the jobs.
        EXPECT_EQ(given[0].BrowseFlag, c.option ? 1 : 0);
        ASSERT_EQ(jobs.size(), 2);
        for (const ControllerJob& j : jobs) {
            EXPECT_EQ(j.entry, entries[0]);
            EXPECT_EQ(j.browse, c.mode);
            EXPECT_EQ(j.signatureId, 10);
            EXPECT_EQ(j.status, 5); // scheduled by the wizard's start times
        }
        EXPECT_EQ(QList<std::int32_t>({jobs[0].target, jobs[1].target}), (QList<std::int32_t>{701, 702}));
    }
    // without a reader of its own the controller reads "BrowseAfterPublish" of the program's options
    pvtest::TempFolder settings;
    TPvQjFileStorage storage(settings.path());
    PvQjFileStorage = &storage;
    // The global points at a local object. The destructor clears it even when an assertion leaves
    // the test early, and since reset is declared after storage it runs before storage is
    // destroyed.
    struct Reset {
        ~Reset() { PvQjFileStorage = nullptr; }
    } reset;
    controller->BrowseAfterPublishOption = nullptr;
    wizardBrowse = 0;
    // Each pair holds the stored option and the expected mode, where -1 means that nothing is
    // written. That round must come first, because a value once stored stays in the file. The
    // wizard answers 0 throughout, so stored 0 gives mode 2 and stored 1 gives mode 1.
    for (const auto& [stored, mode] : {std::pair{-1, 1}, std::pair{0, 2}, std::pair{1, 1}}) {
        SCOPED_TRACE(stored);
        if (stored >= 0)
            TPvQjFileDataUtilsAppOptions(storage.FilePath(1)).SetBrowseAfterPublish(std::uint8_t(stored));
        given.clear();
        jobs.clear();
        ASSERT_TRUE(publishOne(entries[0], {target(701)}));
        ASSERT_EQ(given.size(), 1);
        EXPECT_EQ(given[0].BrowseFlag, stored == 0 ? 0 : 1); // unset: on
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].browse, mode);
    }

    // one post row per entry and blog list, kept across the requests
    EXPECT_EQ(rows(QStringLiteral("select PQZJPP_PQZJBL_ID, PQZJPP_SIGNATURE_ID, PQZJPP_SIGNATURE_SIZE from PV_QZJ_POST_PROPERTY order by 1")),
              (QStringList{"701|10|2", "702|10|2"}));
}

TEST_F(PublishControllerHub, TheDraftBoxSetsTheDraftFlagOfEveryEntryAndGrayedKeepsEachOwn)
{
    QList<TPvLkNMPublishBlogToRec> sent;
    controller->SendPublishRequest = [&](const TPvLkNMPublishBlogToRec& request) {
        sent.append(request);
        TPvJQeTaskTaskInfoArray none;
        hub->UIPublishPost(request, 0, none);
    };
    struct Case {
        const char* name;
        std::uint8_t box; // what the wizard returns
        QList<std::uint8_t> drafts;
    };
    // The box value and the draft flag run opposite ways: 0 makes drafts with flag 1, and 1 clears
    // the flag to 0.
    const Case cases[] = {
        {"checked: every entry a draft", 0, {1, 1}},
        {"unchecked: none", 1, {0, 0}},
        {"grayed: each its own", 2, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wizardDraftMode = c.box;
        sent.clear();
        jobs.clear();
        // The two entries come in with different draft flags, 1 and 0, so the three box states
        // lead to three different results: {1, 1}, {0, 0} and {1, 0}.
        TPvLkArticleToPostArray articles{{entries[0], 0, QStringLiteral("First"), 1}, {entries[1], 0, QStringLiteral("Second"), 0}};
        TPvJPublishTargetInfoArray targets{target(703)};
        TPvJPublishBlogListInfoArray infos;
        TPvJPrimaryBlogRec primary;
        ASSERT_TRUE(controller->ShowPublishWizard(nullptr, articles, 2, primary, targets, infos));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].Flag, c.box);
        ASSERT_EQ(sent[0].Articles.size(), 2);
        EXPECT_EQ(sent[0].Articles[0].Draft, c.drafts[0]);
        EXPECT_EQ(sent[0].Articles[1].Draft, c.drafts[1]);
        EXPECT_EQ(sent[0].Articles[1].Title, QStringLiteral("Second"));
        // the hub took it: one job per entry on the target
        ASSERT_EQ(jobs.size(), 2);
        EXPECT_EQ(jobs[0].entry, entries[0]);
        EXPECT_EQ(jobs[1].entry, entries[1]);
        // the caller gets the wizard's targets back
        ASSERT_EQ(targets.size(), 1);
        EXPECT_NE(targets[0].ScheduleTime, pv::kDateTimeNotSet);
        EXPECT_EQ(infos.size(), 1);
    }
}

TEST_F(PublishControllerHub, TheHubsTaskHooksUpdateTheListAndTheEntrysPublishState)
{
    ASSERT_TRUE(hub->TaskStatusQuery);
    ASSERT_TRUE(hub->TaskFinishedNotice);
    QStringList events;
    controller->OnBeginTaskUpdate = [&] { events << QStringLiteral("begin"); };
    controller->OnEndTaskUpdate = [&] { events << QStringLiteral("end"); };
    controller->OnTaskListChanged = [&](const TPvLkTaskListCountRec& c) { events << QStringLiteral("count %1/%2").arg(c.Total).arg(c.Finished); };
    IPvLkTaskList* list = controller->GetTaskList();
    ASSERT_TRUE(list);
    const std::int32_t e = entries[0];
    // With two posts on the server the entry ends in state "2" after a call whose last flag is 1,
    // and in "3" after one whose flag is 0. An entry without posts goes to "0" instead.
    savePost(e, 701, QStringLiteral("p-1"), false, 10);
    savePost(e, 702, QStringLiteral("p-2"), false, 10);

    // The operation in an item's key comes from its status: 110 and 60 give 0, 61 gives 1. The
    // keys handed to the hooks below must carry the matching operation, as in {3, e, 703, 1}, or
    // the item is not found.
    auto item = [&](std::int32_t task, std::int32_t entry, std::int32_t blogList, std::int16_t status, std::uint8_t resultByte) {
        TPvLkTaskInfoBlogPostRec info;
        info.AritcleId = entry;
        info.DBBlogListId = blogList;
        info.PostStatus = status;
        info.ResultByte = resultByte;
        list->AddItem(task, info);
    };
    item(1, e, 701, 110, 7);
    item(2, e, 702, 60, 0);
    item(3, e, 703, 61, 0);
    // Adding the items raised events of its own, which are dropped here so that the steps start
    // from an empty record.
    events.clear();

    struct Step {
        const char* name;
        std::function<void()> act;
        QStringList events;
        int count;
        const char* state;
    };
    std::uint8_t answer = 0;
    // The steps share one list and must run in this order: it shrinks from three items to two,
    // stays at two when task 2 finishes, drops to one and stays there. The text "count 2/1" means
    // two items, one of them finished.
    const Step steps[] = {
        {"a query for a finished task: its result byte, the item goes",
         [&] { hub->TaskStatusQuery({1, e, 701, 0}, 1, answer); }, {"begin", "count 2/0", "end"}, 2, "2"},
        {"a query for a task still going: the item finishes",
         [&] { hub->TaskStatusQuery({2, e, 702, 0}, 0, answer); }, {"begin", "count 2/1", "end"}, 2, "3"},
        {"a finished notice with the flag: the item goes, the entry has two posts",
         [&] { hub->TaskFinishedNotice({3, e, 703, 1}, 1); }, {"begin", "count 1/1", "end"}, 1, "2"},
        {"a query for a task the list does not hold", [&] { hub->TaskStatusQuery({9, e, 709, 0}, 1, answer); }, {"begin", "end"}, 1, "2"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        events.clear();
        // The value 99 is neither an item's result byte nor the default answer, so a query that
        // writes nothing cannot pass.
        answer = 99;
        s.act();
        EXPECT_EQ(events, s.events);
        EXPECT_EQ(list->GetCount(), s.count);
        EXPECT_EQ(publishStatus(e), QString::fromLatin1(s.state));
    }
    EXPECT_EQ(answer, 2); // nothing found: the default answer
    // Task 1 left the list in the first step, so its result byte 7 is gone and a second query gets
    // the default answer.
    hub->TaskStatusQuery({1, e, 701, 0}, 1, answer);
    EXPECT_EQ(answer, 2);

    // the entry without posts: the notice leaves it unpublished
    item(4, entries[1], 704, 110, 0);
    hub->TaskFinishedNotice({4, entries[1], 704, 0}, 1);
    EXPECT_EQ(publishStatus(entries[1]), QStringLiteral("0"));
    EXPECT_EQ(list->GetCount(), 1);
    // and the first item's answer was its result byte
    item(5, e, 705, 110, 7);
    hub->TaskStatusQuery({5, e, 705, 0}, 1, answer);
    EXPECT_EQ(answer, 7);

    // a notice from a worker thread is handled on the main thread, and the worker waits for it
    item(6, e, 706, 110, 0);
    QThread* handledOn = nullptr;
    // This callback runs inside the handling of the notice, so the thread it sees is the thread
    // that does the work.
    controller->OnBeginTaskUpdate = [&] { handledOn = QThread::currentThread(); };
    std::atomic<bool> sent{false};
    // The flag is set after the notice returns, so it tells that the worker was released and not
    // merely that it had started.
    std::thread worker([&] {
        hub->TaskFinishedNotice({6, e, 706, 0}, 0);
        sent = true;
    });
    // The main thread has to process events here. Joining the worker straight away would leave
    // each thread waiting for the other.
    EXPECT_TRUE(pvtest::pumpUntil([&] { return sent.load(); }));
    worker.join();
    EXPECT_EQ(handledOn, QCoreApplication::instance()->thread());
    pv::IntfPtr<IPvLkTaskItem> finished;
    // With flag 0 the item is kept and marked finished, where flag 1 in the steps above removed
    // it.
    list->FindItem(6, finished);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->GetStatusKind(), PvLkTaskStatusKind::Finished);
    EXPECT_EQ(publishStatus(e), QStringLiteral("3"));

    // a controller that is gone takes its hooks with it
    controller.reset();
    EXPECT_FALSE(hub->TaskStatusQuery);
    EXPECT_FALSE(hub->TaskFinishedNotice);
}

} // namespace
