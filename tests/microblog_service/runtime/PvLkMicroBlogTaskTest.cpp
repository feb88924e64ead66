// The microblog task thread against the loopback peer: its event order, the jobs on a Basic XML,
// an OAuth XML and an OAuth JSON service, refused publishing, operations not offered yet,
// cancellation, and handlers that throw.
#include "MapperFixture.h"

#include "microblog_service/runtime/PvLkMicroBlogTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include "common/ProgramPath.h"

using namespace pvtest::oauth;

namespace {

// The code selects the service in a request, and the kind is the peer's name for the same service.
// The two must belong together, or the replies are scripted for a service the task never asks.
struct ServiceCase {
    const char* name;
    int code;
    const char* kind;
};

// One service of each family: Basic login with XML, OAuth with XML, OAuth with JSON.
const ServiceCase kServices[] = {
    {"Jiwai", 2, "jiwai"},
    {"Sina Weibo", 8, "sina"},
    {"NetEase Weibo", 11, "netease"},
};

// The events of one task, in the order they came, and the final OnTaskFinished.
class Events {
public:
    // Handlers call this from the task's thread while the test's thread waits or reads, so it
    // takes the lock. Name and action are appended in one step, which keeps both lists aligned:
    // actions()[i] belongs to names()[i].
    void add(const QString& what, const TPvLkTaskActionRec& action)
    {
        std::lock_guard lock(m_lock);
        m_names.append(what);
        m_actions.append(action);
        // OnTaskFinished comes twice in a full run: with state 5 once the job is prepared and with
        // state 6 at the very end. Only the second one may release the waiter, or a test would
        // read its results before the job had run.
        if (what == QLatin1String("finished") && action.TaskState == 6) {
            m_finished = action;
            m_done = true;
            m_cv.notify_all();
        }
    }
    // Waits for the final OnTaskFinished; the cap only keeps a broken task from hanging the run.
    bool waitFinished()
    {
        std::unique_lock lock(m_lock);
        // The predicate covers a task that finished before the wait began as well as a spurious
        // wake-up. The result is false only when the thirty seconds pass without the final event.
        return m_cv.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; });
    }
    QStringList names()
    {
        // The caller gets a copy made under the lock, so it can walk the list while the task's
        // thread may still be adding to it.
        std::lock_guard lock(m_lock);
        return m_names;
    }
    QList<TPvLkTaskActionRec> actions()
    {
        std::lock_guard lock(m_lock);
        return m_actions;
    }
    TPvLkTaskActionRec finished()
    {
        std::lock_guard lock(m_lock);
        return m_finished;
    }
    // The handler keeps a reference to store, so that record must live until the task has
    // finished. The copy is made before add() takes the lock, so a test that has seen the final
    // event also sees the filled record.
    template <class Rec>
    TPvLkMBTaskEvent<Rec> completion(Rec& store)
    {
        return [this, &store](Rec& rec) {
            store = rec;
            add(QStringLiteral("complete"), rec.TaskAction);
        };
    }
    TPvLkMBTaskEvent<TPvLkTaskActionRec> onFinished()
    {
        return [this](TPvLkTaskActionRec& rec) { add(QStringLiteral("finished"), rec); };
    }

private:
    // Guards all the members below. The condition variable waits on it too.
    std::mutex m_lock;
    std::condition_variable m_cv;
    QStringList m_names;
    QList<TPvLkTaskActionRec> m_actions;
    TPvLkTaskActionRec m_finished;
    // It is set once and not cleared again, so each task needs its own Events object; with a
    // reused one waitFinished() would return at once.
    bool m_done = false;
};

const QString kLogin = QStringLiteral("用户a");

// The mapper's peer fixture, with the site icons of the three services served by the peer.
class MicroBlogTask : public pvtest::mapper::MapperPeer {
protected:
    void SetUp() override
    {
        MapperPeer::SetUp();
        QByteArray icons;
        // Each service gets one line, for example SiteIcon2= followed by the peer's Jiwai address
        // and /favicon.ico. The number is the service code, and the kind in the address leads to
        // that service's scripted replies.
        for (const auto& s : kServices)
            icons += QStringLiteral("SiteIcon%1=%2/favicon.ico\n")
                         .arg(s.code)
                         .arg(MicroBlogPeer::instance().address(QString::fromLatin1(s.kind)))
                         .toUtf8();
        QFile store(m_folder.file(QStringLiteral("Registry.ini")));
        // Append mode keeps the settings already in the file. A failed open ends the set-up, since
        // the icon tests would otherwise miss their icon for the wrong reason.
        ASSERT_TRUE(store.open(QIODevice::Append));
        store.write(icons);
    }

    // The account carries a password as well as an OAuth token, so the same record serves the
    // Basic service and both OAuth services. The id 41 has to come back in the completion records.
    static TPvLkMBAccountInfoRec account()
    {
        TPvLkMBAccountInfoRec a;
        a.AccountID = 41;
        a.UserNames = {QStringLiteral("1"), kLogin, QStringLiteral("Me")};
        a.Password = QStringLiteral("pw&:中");
        a.OAuthToken = kToken;
        a.OAuthTokenSecret = kTokenSecret;
        return a;
    }
    static TPvLkMicroBlogInfoRec service(int code)
    {
        TPvLkMicroBlogInfoRec s;
        s.ServiceCode = code;
        // This name shows up in the task's description, as in "VerifyAccount : My account".
        s.AccountText1 = QStringLiteral("My account");
        s.AccountText2 = QStringLiteral("source=pv&");
        return s;
    }
    // The task id and the job id differ on purpose, so that a mix-up shows. GetTaskID() answers
    // with the job id 70, while CancelByTaskID() is matched against the task id 7.
    static TPvLkTaskActionRec action(std::int32_t taskId = 7, std::int32_t jobId = 70)
    {
        TPvLkTaskActionRec a;
        a.TaskID = taskId;
        a.JobID = jobId;
        a.ActionCode = 32;
        return a;
    }
    // The task's request records share these three members, so one template fills them for every
    // operation. The fields special to an operation, such as Mode or Id, keep their defaults until
    // the test sets them.
    template <class Rec>
    static Rec request(int code)
    {
        Rec r;
        r.TaskAction = action();
        r.Account = account();
        r.Service = service(code);
        return r;
    }
    static void script(const ServiceCase& s, const char* method, const QString& path, const QString& body, int status = 200)
    {
        MicroBlogPeer::instance().reply(QString::fromLatin1(s.kind), QString::fromLatin1(method), path, body,
                                        QJsonObject{{"status", status}});
    }
    // The poster is u1 and the user replied to is u2, which the tests look for in Poster and
    // OtherUser. The id may be empty: the delete test passes a null string to get a reply whose id
    // element has no content.
    static QString statusReply(const ServiceCase& s, const QString& id)
    {
        // NetEase Weibo is the JSON service of the three; the other two share the XML form.
        if (s.code == 11)
            return QStringLiteral(R"({"id": "%1", "text": "hi", "flag": "reply", "in_reply_to_user_id": "u2",
                "user": {"id": "u1", "screen_name": "poster", "name": "Poster"}})")
                .arg(id);
        return QStringLiteral("<?xml version=\"1.0\"?><status><id>%1</id><text>hi</text>"
                              "<in_reply_to_user_id>u2</in_reply_to_user_id>"
                              "<user><id>u1</id><screen_name>poster</screen_name><name>Poster</name></user></status>")
            .arg(id);
    }
    static QString userReply(const ServiceCase& s)
    {
        if (s.code == 11)
            return QStringLiteral(R"({"id": "77", "screen_name": "me", "name": "Me"})");
        return QStringLiteral("<?xml version=\"1.0\"?><user><id>77</id><screen_name>me</screen_name><name>Me</name></user>");
    }
    static QString ext(const ServiceCase& s) { return s.code == 11 ? QStringLiteral(".json") : QStringLiteral(".xml"); }
    // The verify reply; Jiwai then shows the user it named.
    static void scriptVerify(const ServiceCase& s)
    {
        script(s, "GET", QStringLiteral("/account/verify_credentials") + ext(s), userReply(s));
        // Only Jiwai makes this second request. The login becomes a part of the path, so it is
        // percent-encoded here just as the request encodes it: "用户a" gives %E7%94%A8%E6%88%B7a.
        if (s.code == 2)
            script(s, "GET", QStringLiteral("/users/show/") + QString::fromLatin1(QUrl::toPercentEncoding(kLogin)) + ".xml",
                   userReply(s));
    }
    // Runs a manager's task to its end.
    static pv::IntfPtr<IPvLkMicroBlogTask> run(Events& events, TPvLkMBTaskEventRec handlers,
                                               const std::function<void(IPvLkMicroBlogTask&)>& prepare)
    {
        // The handlers come in by value, so the caller's record stays unchanged and can be used
        // for the next run. The finished handler is always replaced here, so a test that needs its
        // own one has to start its task itself.
        handlers.OnTaskFinished = events.onFinished();
        auto task = StartMicroBlogTask(handlers, prepare);
        EXPECT_TRUE(events.waitFinished());
        // The final event is sent from the task's thread before that thread ends. Waiting for the
        // thread as well makes sure that no handler still uses the caller's local records once
        // this returns.
        task->WaitForFinish();
        return task;
    }
};

TEST_F(MicroBlogTask, AManagersTaskStartsByItselfAndReportsPreparedCompletedFinished)
{
    for (const auto& s : kServices) {
        SCOPED_TRACE(s.name);
        resetPeer();
        scriptVerify(s);
        script(s, "GET", QStringLiteral("/favicon.ico"), QStringLiteral("ICON"));
        Events events;
        TPvLkMBTaskVerifyAccountCompleteRec done;
        QByteArray iconDuringEvent;
        TPvLkMBTaskEventRec handlers;
        // The usual completion handler would only copy the record. This one also reads the icon
        // while the event is being handled, because the file no longer exists afterwards.
        handlers.OnVerifyAccountComplete = [&](TPvLkMBTaskVerifyAccountCompleteRec& rec) {
            done = rec;
            iconDuringEvent = pvtest::readFile(rec.SiteIconFile);
            events.add(QStringLiteral("complete"), rec.TaskAction);
        };
        auto task = run(events, handlers, [&](IPvLkMicroBlogTask& t) { t.VerifyAccount(request<TPvLkMBTaskVerifyAccountRec>(s.code)); });

        // The first "finished" is the prepared event, the second the real end. This order is the
        // contract that most tests here check again.
        EXPECT_EQ(events.names(), (QStringList{"finished", "complete", "finished"}));
        const auto actions = events.actions();
        ASSERT_EQ(actions.size(), 3);
        EXPECT_EQ(actions[0].TaskState, 5);
        // The prepared event carries no task interface; only the final one, checked further down,
        // hands the task to the listener.
        EXPECT_FALSE(actions[0].TaskIntf);
        // The code for the operation is set by the task itself. The request came in without one,
        // and publishing reports 82 where this job reports 79.
        EXPECT_EQ(actions[0].OperationCode, 79);
        EXPECT_EQ(actions[0].Description, QStringLiteral("VerifyAccount : My account"));
        EXPECT_EQ(actions[1].TaskState, 5);
        EXPECT_TRUE(actions[1].ExecutionStatus.Success) << actions[1].ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(actions[2].TaskState, 6);
        EXPECT_TRUE(actions[2].TaskIntf);
        EXPECT_EQ(actions[2].ExtraText, QStringLiteral("VerifyAccount"));
        EXPECT_NE(actions[2].ThreadID, 0u);
        // The answer is the job id of the request, not its task id 7.
        EXPECT_EQ(task->GetTaskID(), 70);

        EXPECT_EQ(done.AccountID, 41);
        EXPECT_EQ(done.ServiceCode, s.code);
        EXPECT_EQ(done.Verified, 1);
        EXPECT_EQ(done.User.Id, QStringLiteral("77"));
        EXPECT_EQ(iconDuringEvent, QByteArray("ICON"));
        // The icon's private folder is gone once the event has been handled.
        EXPECT_TRUE(QFileInfo(done.SiteIconFile).fileName() == QLatin1String("favicon.ico"));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(done.SiteIconFile).absolutePath()));
    }
}

TEST_F(MicroBlogTask, AFailedSiteIconOrARefusedLoginChangeWhatTheyShould)
{
    const ServiceCase& jiwai = kServices[0];
    SCOPED_TRACE("the icon is missing: the account is still verified, without an icon");
    // The login replies are scripted but no icon is, so the download fails while the rest of the
    // job succeeds.
    scriptVerify(jiwai);
    Events events;
    TPvLkMBTaskVerifyAccountCompleteRec done;
    TPvLkMBTaskEventRec handlers;
    handlers.OnVerifyAccountComplete = events.completion(done);
    run(events, handlers, [&](IPvLkMicroBlogTask& t) { t.VerifyAccount(request<TPvLkMBTaskVerifyAccountRec>(2)); });
    EXPECT_TRUE(done.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(done.Verified, 1);
    EXPECT_TRUE(done.SiteIconFile.isEmpty());

    SCOPED_TRACE("a refused login: not verified, no icon asked for");
    resetPeer();
    // The peer answers the very first request with 401. The job has to stop there: neither the
    // profile nor the icon may be asked for, which the count of one request checks below.
    script(jiwai, "GET", QStringLiteral("/account/verify_credentials.xml"), QStringLiteral("no"), 401);
    // The first Events object has already seen its final event, so a new one is needed to wait for
    // the second task.
    Events refused;
    TPvLkMBTaskVerifyAccountCompleteRec refusedDone;
    handlers.OnVerifyAccountComplete = refused.completion(refusedDone);
    run(refused, handlers, [&](IPvLkMicroBlogTask& t) { t.VerifyAccount(request<TPvLkMBTaskVerifyAccountRec>(2)); });
    EXPECT_FALSE(refusedDone.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(refusedDone.Verified, 0);
    EXPECT_EQ(requests().size(), 1);
    EXPECT_EQ(refused.finished().TaskState, 6);
}

TEST_F(MicroBlogTask, TheExportedTaskWaitsForItsPrepareOperation)
{
    // The folder has to be set before the library is loaded, since the loader is given only a
    // name.
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    ASSERT_TRUE(LoadServiceLibrary(QStringLiteral("PvMicroBlogService")));
    const auto task = pv::bindExport<IPvLkMicroBlogTask>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogTask"));
    // The export is bound twice to show that each binding yields a task of its own. A shared
    // object could not serve two callers, because a task runs a single job.
    const auto other = pv::bindExport<IPvLkMicroBlogTask>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogTask"));
    ASSERT_TRUE(task);
    ASSERT_TRUE(other);
    EXPECT_NE(task.get(), other.get());
    // Not started: nothing to wait for, nothing sent.
    EXPECT_EQ(task->WaitForFinish(), 0u);
    EXPECT_TRUE(requests().isEmpty());

    // The library keeps its own settings, so this job is one that sends nothing: a direct
    // message without a recipient.
    Events events;
    TPvLkMBTaskPublishStatusCompleteRec done;
    // The handlers go in before PublishStatus, because that call starts the thread and the first
    // event may come at once.
    task->SetOnTaskFinished(events.onFinished());
    task->SetOnPublishStatusComplete(events.completion(done));
    auto r = request<TPvLkMBTaskPublishStatusRec>(2);
    // Mode 3 is a direct message. OtherUser is left empty, which makes the task refuse the job
    // before a request is built.
    r.Mode = 3;
    r.Text = QStringLiteral("x");
    task->PublishStatus(r);
    ASSERT_TRUE(events.waitFinished());
    EXPECT_EQ(events.names(), (QStringList{"finished", "complete", "finished"}));
    EXPECT_EQ(done.Mode, 3);
    // Result goes with the mode and is no sign of success: a direct message that was delivered
    // reports 1 as well.
    EXPECT_EQ(done.Result, 1);
    EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(events.finished().OperationCode, 82);
    EXPECT_TRUE(requests().isEmpty());

    // A task runs one job: a second prepare is ignored.
    task->PublishStatus(r);
    // If the second prepare had started a new run, its events would have been added by the time
    // this returns, and the count would no longer be three.
    task->WaitForFinish();
    EXPECT_EQ(events.names().size(), 3);
}

TEST_F(MicroBlogTask, PublishDeleteShowAndBackupOnEachFamily)
{
    for (const auto& s : kServices) {
        SCOPED_TRACE(s.name);
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        resetPeer();
        const QString text = QStringLiteral("a&b=c%d+e 中文");

        SCOPED_TRACE("publish: an update with no other user, the picture ignored where none can go");
        // The Basic XML, OAuth XML and OAuth JSON services differ only in the extension of this
        // path and in the form of the reply, so one test body covers all three.
        script(s, "POST", QStringLiteral("/statuses/update") + ext(s), statusReply(s, QStringLiteral("s1")));
        Events published;
        TPvLkMBTaskPublishStatusCompleteRec pub;
        TPvLkMBTaskEventRec handlers;
        handlers.OnPublishStatusComplete = published.completion(pub);
        auto publish = request<TPvLkMBTaskPublishStatusRec>(s.code);
        publish.Mode = 2; // no reply-to id and no other user: a plain update
        publish.Text = text;
        run(published, handlers, [&](IPvLkMicroBlogTask& t) { t.PublishStatus(publish); });
        EXPECT_TRUE(pub.TaskAction.ExecutionStatus.Success) << pub.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        // The request asked for mode 2. With no status to reply to and no other user the task
        // falls back to a plain update, and the completion reports the mode really used, which is
        // 1.
        EXPECT_EQ(pub.Mode, 1);
        EXPECT_EQ(pub.Result, 0);
        EXPECT_EQ(pub.AccountID, 41);
        EXPECT_EQ(pub.Status.Id, QStringLiteral("s1"));
        // The poster and the other user come from the service's reply: u1 is the status's user,
        // and u2 is taken from in_reply_to_user_id.
        EXPECT_EQ(pub.Poster.Id, QStringLiteral("u1"));
        EXPECT_EQ(pub.OtherUser.Id, QStringLiteral("u2"));
        QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].toObject()["form"].toObject()["status"].toString(), text);

        SCOPED_TRACE("delete a status");
        resetPeer();
        // The XML services name no id (the requested one stands in); NetEase Weibo reads a status
        // without an id as its retweeted part, so its reply names one.
        script(s, "POST", QStringLiteral("/statuses/destroy/s1") + ext(s),
               statusReply(s, s.code == 11 ? QStringLiteral("s1") : QString()));
        Events deleted;
        TPvLkMBTaskDeleteStatusCompleteRec del;
        handlers.OnDeleteStatusComplete = deleted.completion(del);
        auto remove = request<TPvLkMBTaskDeleteStatusRec>(s.code);
        remove.Mode = 1;
        remove.Id = QStringLiteral("s1");
        // The flag means nothing to the service. It has to come back unchanged, so that the caller
        // can recognise its own request.
        remove.Flag = 5;
        run(deleted, handlers, [&](IPvLkMicroBlogTask& t) { t.DeleteStatus(remove); });
        EXPECT_TRUE(del.TaskAction.ExecutionStatus.Success) << del.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(del.Flag, 5);
        EXPECT_EQ(del.Mode, 1);
        EXPECT_EQ(del.Status.Id, QStringLiteral("s1"));
        EXPECT_EQ(del.User.Id, QStringLiteral("u1"));

        SCOPED_TRACE("show a user and back up the account's profile");
        // Pass 0 shows a user and pass 1 backs up a profile. Both need the same request and the
        // same reply, so the two jobs share the script and differ only in the record they fill.
        for (int pass = 0; pass < 2; ++pass) {
            resetPeer();
            // Jiwai takes the user name in the path, so "x/y" travels as x%2Fy. The other two use
            // a fixed path, whatever the user.
            const QString path = s.code == 2 ? QStringLiteral("/users/show/x%2Fy.xml") : QStringLiteral("/users/show") + ext(s);
            script(s, "GET", path, userReply(s));
            Events events;
            if (pass == 0) {
                // The handler writes into this record by reference. That works because run()
                // returns only after the task's thread has ended, while the block is still open.
                TPvLkMBTaskShowUserCompleteRec shown;
                handlers.OnShowUserComplete = events.completion(shown);
                auto show = request<TPvLkMBTaskShowUserRec>(s.code);
                show.Target = {QStringLiteral("x/y"), QStringLiteral("x/y"), {}};
                // The two tags are the caller's own values and must return with the result, each
                // in its own field.
                show.Tag1 = 3;
                show.Tag2 = 4;
                run(events, handlers, [&](IPvLkMicroBlogTask& t) { t.ShowUser(show); });
                EXPECT_TRUE(shown.TaskAction.ExecutionStatus.Success) << shown.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
                EXPECT_EQ(shown.User.Id, QStringLiteral("77"));
                EXPECT_EQ(shown.Tag1, 3);
                EXPECT_EQ(shown.Tag2, 4);
            } else {
                TPvLkMBTaskBackupUserGroupCompleteRec backup;
                handlers.OnBackupUserGroupComplete = events.completion(backup);
                auto group = request<TPvLkMBTaskBackupUserGroupRec>(s.code);
                group.Mode = 1;
                group.Target = {QStringLiteral("x/y"), QStringLiteral("x/y"), {}};
                run(events, handlers, [&](IPvLkMicroBlogTask& t) { t.BackupUserGroup(group); });
                EXPECT_TRUE(backup.TaskAction.ExecutionStatus.Success) << backup.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
                EXPECT_EQ(backup.Users.Mode, 1);
                // The backup of a profile delivers a list with exactly one user. The assertion
                // stops the test before the next line reads the first entry.
                ASSERT_EQ(backup.Users.Users.size(), 1);
                EXPECT_EQ(backup.Users.Users[0].Id, QStringLiteral("77"));
            }
            log = requests();
            ASSERT_EQ(log.size(), 1);
            EXPECT_EQ(log[0].toObject()["path"].toString(), path);
        }
    }
}

TEST_F(MicroBlogTask, PublishingThatCannotGoOutAsAskedSendsNothing)
{
    pvtest::TempFolder folder;
    const QString picture = folder.file(QStringLiteral("p.PNG"));
    // The content is no real image. These cases need only a file that exists, to tell a picture
    // that is refused from one that cannot be read.
    ASSERT_TRUE(pvtest::writeFile(picture, "png"));
    // usedMode is the mode the completion must report, which may differ from the one asked for.
    // The message is a part of the expected error text; an empty one is contained in every text,
    // so such a case checks the code alone.
    struct Case {
        const char* name;
        int code;
        std::uint8_t mode;
        const char* recipient;
        const char* replyTo;
        QString picture;
        std::uint8_t usedMode;
        std::uint8_t errorCode;
        const char* message;
    };
    // The first four jobs are refused by the task itself and report code 0 with a message. The
    // last three get as far as the mapper, which has no service 14 and answers 128. They show how
    // the mode is chosen: mode 1 with reply-to id s9 becomes 2, while mode 4 with the same id
    // stays 4.
    const Case cases[] = {
        {"a direct message without a recipient", 8, 3, "", "", QString(), 3, 0, "needs a recipient"},
        {"a direct message with a picture", 8, 3, "u2", "", picture, 3, 0, "cannot carry a picture"},
        {"a direct message with a picture where none can go", 2, 3, "u2", "", picture, 3, 0, "cannot carry a picture"},
        {"a missing picture", 8, 1, "", "", folder.file(QStringLiteral("gone.png")), 1, 0, "cannot be read"},
        // Service 14 offers nothing: the mode decided shows without a request.
        {"a reply: decided by the reply-to id", 14, 1, "u2", "s9", QString(), 2, 128, ""},
        {"a retweet keeps its mode", 14, 4, "u2", "s9", QString(), 4, 128, ""},
        {"a direct message stays one", 14, 3, "u2", "", QString(), 3, 128, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        Events events;
        TPvLkMBTaskPublishStatusCompleteRec done;
        TPvLkMBTaskEventRec handlers;
        handlers.OnPublishStatusComplete = events.completion(done);
        auto publish = request<TPvLkMBTaskPublishStatusRec>(c.code);
        publish.Mode = c.mode;
        publish.OtherUser.UserId = QString::fromLatin1(c.recipient);
        publish.ReplyToStatusId = QString::fromLatin1(c.replyTo);
        publish.PictureFile = c.picture;
        publish.Text = QStringLiteral("x");
        run(events, handlers, [&](IPvLkMicroBlogTask& t) { t.PublishStatus(publish); });
        EXPECT_EQ(events.names(), (QStringList{"finished", "complete", "finished"}));
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
        // Code 0 does not mean success here. A job refused by the task has no service error to
        // report, so Success is the field that decides.
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, c.errorCode);
        EXPECT_TRUE(done.TaskAction.ExecutionStatus.ErrorMessage.contains(QString::fromLatin1(c.message)))
            << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(done.Mode, c.usedMode);
        // Without a status from the service, the poster is the account.
        EXPECT_EQ(done.Poster.UserName, kLogin);
        EXPECT_TRUE(requests().isEmpty());
    }
}

TEST_F(MicroBlogTask, EachPublishingModeGoesOutAsItsOwnRequest)
{
    pvtest::TempFolder folder;
    const QString picture = folder.file(QStringLiteral("p.PNG"));
    ASSERT_TRUE(pvtest::writeFile(picture, "png"));
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?>");
    // The check runs after the common assertions and looks at what is special to the mode. It
    // returns nothing, so it may use the ASSERT macros, which leave the function on failure.
    struct Case {
        const char* name;
        int code;
        const char* path;
        QString reply;
        std::uint8_t mode;
        TPvJMBTUserNameInfoRec other;
        const char* replyTo;
        const char* secondId;
        QString picture;
        std::function<void(const TPvLkMBTaskPublishStatusCompleteRec&)> check;
    };
    // The order is user id, user name, display name. The direct message case gives the user name
    // alone, the others all three.
    const TPvJMBTUserNameInfoRec bob{QStringLiteral("u2"), QStringLiteral("bob"), QStringLiteral("Bob")};
    const Case cases[] = {
        {"Sina Weibo replies as a comment; the status it answers is the second id", 8, "/statuses/comment.xml",
         pvtest::mapper::xmlStatus(QStringLiteral("c1")), 2, bob, "s9", "c3", QString(),
         [](const TPvLkMBTaskPublishStatusCompleteRec& d) {
             EXPECT_EQ(d.Mode, 2);
             // Result tells which kind of item was made: 0 for a status, as in the update and the
             // retweet, 1 for a direct message and 2 for a comment. A reply on Sina Weibo counts
             // as a comment.
             EXPECT_EQ(d.Result, 2);
             EXPECT_EQ(d.Status.Id, QStringLiteral("c1"));
             // Both s9 and c3 were passed in. The completion has to name the second id as the one
             // answered, not the reply-to id.
             EXPECT_EQ(d.Status.InReplyToStatusId, QStringLiteral("c3"));
             EXPECT_EQ(d.OtherUser.UserName, QStringLiteral("bob"));
             // The reply names its poster without a login handle: the account stands in.
             EXPECT_EQ(d.Poster.Id, QStringLiteral("1"));
             EXPECT_EQ(d.Poster.UserName, kLogin);
         }},
        {"Jiwai sends a direct message", 2, "/direct_messages/new.xml",
         xml + QStringLiteral("<direct_message><id>m1</id><text>x</text><sender><id>s1</id><screen_name>me</screen_name>"
                              "</sender></direct_message>"),
         3, {{}, QStringLiteral("bob"), {}}, "", "", QString(),
         [](const TPvLkMBTaskPublishStatusCompleteRec& d) {
             EXPECT_EQ(d.Mode, 3);
             EXPECT_EQ(d.Result, 1);
             EXPECT_EQ(d.Status.Id, QStringLiteral("m1"));
             EXPECT_EQ(d.Poster.UserName, kLogin);
             // The reply names only the sender, so the recipient is filled in from the request.
             EXPECT_EQ(d.OtherUser.UserName, QStringLiteral("bob"));
         }},
        {"Sina Weibo retweets", 8, "/statuses/repost.xml", pvtest::mapper::xmlStatus(QStringLiteral("r1")), 4, bob, "s9", "",
         QString(),
         [](const TPvLkMBTaskPublishStatusCompleteRec& d) {
             EXPECT_EQ(d.Mode, 4);
             EXPECT_EQ(d.Result, 0);
             EXPECT_EQ(d.Status.Id, QStringLiteral("r1"));
         }},
        {"Sina Weibo answers a comment", 8, "/statuses/reply.xml",
         xml + QStringLiteral("<comment><id>c9</id><text>c</text><user><id>u1</id><screen_name>n</screen_name></user>"
                              "<status><id>s1</id><text>t</text></status></comment>"),
         5, bob, "", "c1", QString(),
         [](const TPvLkMBTaskPublishStatusCompleteRec& d) {
             EXPECT_EQ(d.Mode, 5);
             EXPECT_EQ(d.Result, 2);
             // An answer to a comment is delivered in the Comment record, together with the status
             // it belongs to, while the other modes deliver theirs in Status.
             EXPECT_EQ(d.Comment.Comment.Id, QStringLiteral("c9"));
             EXPECT_EQ(d.Comment.Status.Id, QStringLiteral("s1"));
         }},
        {"Sina Weibo sends a picture with its type whatever the extension's case", 8, "/statuses/upload.xml",
         pvtest::mapper::xmlStatus(QStringLiteral("p1")), 1, {}, "", "", picture,
         [](const TPvLkMBTaskPublishStatusCompleteRec& d) {
             EXPECT_EQ(d.Mode, 1);
             EXPECT_EQ(d.Status.Id, QStringLiteral("p1"));
             // The log is read straight from the peer, so this has to run before the next case
             // resets it.
             const QJsonArray log = MicroBlogPeer::instance().log();
             ASSERT_EQ(log.size(), 1);
             bool file = false;
             // The upload is a multipart body, where the text fields are parts as well. The
             // picture is found by its file name.
             for (const auto& part : log[0].toObject()["parts"].toArray()) {
                 if (part.toObject()["filename"].toString() == QLatin1String("p.PNG")) {
                     file = true;
                     EXPECT_EQ(part.toObject()["type"].toString(), QStringLiteral("image/png"));
                 }
             }
             // Without this check a request that carried no picture at all would pass, since the
             // type is compared only when the part is found.
             EXPECT_TRUE(file);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        resetPeer();
        // The cases use the codes 2 and 8 alone, so the choice is between the first and the second
        // entry of kServices. A case for another service would need more than this test.
        script(kServices[c.code == 2 ? 0 : 1], "POST", QString::fromLatin1(c.path), c.reply);
        Events events;
        TPvLkMBTaskPublishStatusCompleteRec done;
        TPvLkMBTaskEventRec handlers;
        handlers.OnPublishStatusComplete = events.completion(done);
        auto publish = request<TPvLkMBTaskPublishStatusRec>(c.code);
        publish.Mode = c.mode;
        publish.OtherUser = c.other;
        publish.ReplyToStatusId = QString::fromLatin1(c.replyTo);
        // Every case gets this id, though it matters only to those that deal with a comment. It
        // must not turn an update or a retweet into something else.
        publish.CommentedStatusId = QStringLiteral("s1");
        publish.SecondId = QString::fromLatin1(c.secondId);
        publish.PictureFile = c.picture;
        publish.Text = QStringLiteral("x & 中");
        run(events, handlers, [&](IPvLkMicroBlogTask& t) { t.PublishStatus(publish); });
        EXPECT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        const QJsonArray log = requests();
        // Exactly one request shows that a mode is not sent twice, for example as a comment and
        // again as a status.
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].toObject()["path"].toString(), QString::fromLatin1(c.path));
        c.check(done);
    }
}

TEST_F(MicroBlogTask, AnOperationTheServiceLacksEndsWithCode128AndSendsNothing)
{
    // Most cases expect a failure with code 128. The flag marks the few that succeed because there
    // is nothing to do, and these too must send nothing.
    struct Case {
        const char* name;
        std::function<void(IPvLkMicroBlogTask&, Events&)> run;
        bool success;
    };
    // Builds a case from a filled request and two member pointers, one for the completion handler
    // and one for the operation. The generic parameters let the same code serve all the record
    // types, and the captures are copies, since the table runs its cases after this call has
    // returned.
    const auto kindCase = [](auto rec, auto setter, auto prepare) {
        return [rec, setter, prepare](IPvLkMicroBlogTask& t, Events& events) {
            (t.*setter)([&events](auto& r) { events.add(QStringLiteral("complete"), r.TaskAction); });
            (t.*prepare)(rec);
        };
    };
    const TPvJMBTUserNameInfoRec bob{QStringLiteral("9"), QStringLiteral("bob"), {}};
    // Jiwai (2) keeps no favourites, blocks, comments or friendship tests; service 14 offers nothing.
    auto follow = request<TPvLkMBTaskFriendShipMaintainanceRec>(14);
    follow.Mode = 1;
    follow.Target = bob;
    auto test = request<TPvLkMBTaskFriendShipMaintainanceRec>(2);
    // Friendship jobs share one operation and are told apart by the mode: 1 follows a user and 3
    // tests a friendship.
    test.Mode = 3;
    test.Target = bob;
    auto favourite = request<TPvLkMBTaskOrganizeFavouriteRec>(2);
    favourite.Mode = 2;
    favourite.StatusId = QStringLiteral("s1");
    auto blocks = request<TPvLkMBTaskBlocksMaintainanceRec>(2);
    blocks.Mode = 1;
    blocks.UserId = QStringLiteral("9");
    auto latest = request<TPvLkMBTaskGetStatusGroupLatestIDRec>(14);
    // Groups is a set of bits, so one job can ask for several groups; 4 and 16 give 20. On a
    // service that offers nothing the job fails with 128.
    latest.Groups = 4 | 16;
    auto noGroups = request<TPvLkMBTaskGetStatusGroupLatestIDRec>(8);
    // The sum is 161. None of its bits selects a group, so the task has nothing to ask for and
    // ends as a success with an empty answer.
    noGroups.Groups = 1 | 32 | 128; // bits no group answers to
    auto group1 = request<TPvLkMBTaskBackupStatusGroupRec>(14);
    group1.Group = 1;
    auto group7 = request<TPvLkMBTaskBackupStatusGroupRec>(2);
    group7.Group = 7;
    auto group0 = request<TPvLkMBTaskBackupStatusGroupRec>(11);
    // This service does support backups, so the expected success comes from the group number: 0
    // and 8 select no group and leave nothing to fetch. Groups 1 and 7 above are real ones and
    // fail because their services lack them.
    group0.Group = 0;
    auto group8 = request<TPvLkMBTaskBackupStatusGroupRec>(11);
    group8.Group = 8;
    auto followers = request<TPvLkMBTaskBackupUserGroupRec>(14);
    followers.Mode = 3;
    auto deleteMessage = request<TPvLkMBTaskDeleteStatusRec>(14);
    deleteMessage.Mode = 2;
    deleteMessage.Id = QStringLiteral("m1");
    auto deleteAsComment = request<TPvLkMBTaskDeleteStatusRec>(2);
    // Mode 3 sends the delete job down the comment path. Jiwai has no comments, so it fails
    // although Jiwai can delete a status.
    deleteAsComment.Mode = 3;
    deleteAsComment.Id = QStringLiteral("c1");
    const Case cases[] = {
        {"follow", kindCase(follow, &IPvLkMicroBlogTask::SetOnFriendShipMaintainanceComplete,
                            &IPvLkMicroBlogTask::FriendShipMaintainance), false},
        {"friendship test", kindCase(test, &IPvLkMicroBlogTask::SetOnFriendShipMaintainanceComplete,
                                     &IPvLkMicroBlogTask::FriendShipMaintainance), false},
        {"favourite", kindCase(favourite, &IPvLkMicroBlogTask::SetOnOrganizeFavouriteComplete,
                               &IPvLkMicroBlogTask::OrganizeFavourite), false},
        {"block", kindCase(blocks, &IPvLkMicroBlogTask::SetOnBlocksMaintainanceComplete,
                           &IPvLkMicroBlogTask::BlocksMaintainance), false},
        {"latest ids", kindCase(latest, &IPvLkMicroBlogTask::SetOnGetStatusGroupLatestIDComplete,
                                &IPvLkMicroBlogTask::GetStatusGroupLatestID), false},
        {"latest ids of no group", kindCase(noGroups, &IPvLkMicroBlogTask::SetOnGetStatusGroupLatestIDComplete,
                                            &IPvLkMicroBlogTask::GetStatusGroupLatestID), true},
        {"status group 1", kindCase(group1, &IPvLkMicroBlogTask::SetOnBackupStatusGroupComplete,
                                    &IPvLkMicroBlogTask::BackupStatusGroup), false},
        {"status group 7", kindCase(group7, &IPvLkMicroBlogTask::SetOnBackupStatusGroupComplete,
                                    &IPvLkMicroBlogTask::BackupStatusGroup), false},
        {"status group 0", kindCase(group0, &IPvLkMicroBlogTask::SetOnBackupStatusGroupComplete,
                                    &IPvLkMicroBlogTask::BackupStatusGroup), true},
        {"status group 8", kindCase(group8, &IPvLkMicroBlogTask::SetOnBackupStatusGroupComplete,
                                    &IPvLkMicroBlogTask::BackupStatusGroup), true},
        {"followers", kindCase(followers, &IPvLkMicroBlogTask::SetOnBackupUserGroupComplete,
                               &IPvLkMicroBlogTask::BackupUserGroup), false},
        {"delete a message", kindCase(deleteMessage, &IPvLkMicroBlogTask::SetOnDeleteStatusComplete,
                                      &IPvLkMicroBlogTask::DeleteStatus), false},
        {"delete a comment as a status", kindCase(deleteAsComment, &IPvLkMicroBlogTask::SetOnDeleteStatusComplete,
                                                  &IPvLkMicroBlogTask::DeleteStatus), false},
        {"comments", kindCase(request<TPvLkMBTaskGetCommentsRec>(2), &IPvLkMicroBlogTask::SetOnGetCommentsComplete,
                              &IPvLkMicroBlogTask::GetComments), false},
        {"reply to a comment", kindCase(request<TPvLkMBTaskReplyCommentRec>(2), &IPvLkMicroBlogTask::SetOnReplyCommentComplete,
                                        &IPvLkMicroBlogTask::ReplyComment), false},
        {"delete a comment", kindCase(request<TPvLkMBTaskDeleteCommentRec>(2), &IPvLkMicroBlogTask::SetOnDeleteCommentComplete,
                                      &IPvLkMicroBlogTask::DeleteComment), false},
        {"prepare a sign-in without OAuth", kindCase(request<TPvLkMBTaskPrepareLoginRec>(5), &IPvLkMicroBlogTask::SetOnPrepareLoginComplete,
                                                     &IPvLkMicroBlogTask::PrepareLogin), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        Events events;
        // This task is made without a prepare operation and stays idle until the case calls one.
        // That leaves time to set both handlers first.
        auto task = NewMicroBlogTask();
        task->SetOnTaskFinished(events.onFinished());
        c.run(*task, events);
        ASSERT_TRUE(events.waitFinished());
        task->WaitForFinish();
        // A job that fails at once still reports all three events, so a listener can rely on one
        // completion for a job that was not cancelled.
        EXPECT_EQ(events.names(), (QStringList{"finished", "complete", "finished"}));
        const TPvLkExecutionStatusRec status = events.finished().ExecutionStatus;
        EXPECT_EQ(status.Success, c.success) << status.ErrorMessage.toStdString();
        // The code is compared only for the failures; a job with nothing to do has no error to
        // name.
        if (!c.success)
            EXPECT_EQ(status.ErrorCode, 128);
        EXPECT_TRUE(requests().isEmpty());
    }
}

TEST_F(MicroBlogTask, FriendshipsFavouritesBlocksBackupsAndLatestIdsReachThePeer)
{
    const auto xmlStatus = [](const char* id) { return pvtest::mapper::xmlStatus(QString::fromLatin1(id)); };
    const auto xmlStatuses = [](const QStringList& ids) { return pvtest::mapper::xmlStatuses(ids); };
    const QString xmlUser = QStringLiteral("<?xml version=\"1.0\"?><user><id>77</id><screen_name>bob</screen_name></user>");
    const TPvJMBTUserNameInfoRec bob{QStringLiteral("77"), QStringLiteral("bob"), {}};
    // One scripted answer of the peer. A case lists several when its job makes more than one
    // request.
    struct Reply {
        const char* method;
        const char* path;
        QString body;
        int status;
    };
    // Paths holds the requests expected in order. An empty list means that they are not compared,
    // as in the timeline backup.
    struct Case {
        const char* name;
        int code;
        const char* kind;
        QList<Reply> replies;
        std::function<void(IPvLkMicroBlogTask&, Events&)> run;
        bool success;
        QStringList paths;
    };
    // These records stand outside the loop because the completion handlers write into them by
    // reference, and they are checked together after all the cases have run.
    TPvLkMBTaskFriendShipMaintainanceCompleteRec followed;
    TPvLkMBTaskOrganizeFavouriteCompleteRec favoured;
    TPvLkMBTaskBlocksMaintainanceCompleteRec blocked;
    TPvLkMBTaskBackupStatusGroupCompleteRec backedUp;
    TPvLkMBTaskGetStatusGroupLatestIDCompleteRec latest;
    const Case cases[] = {
        {"Sina Weibo follows", 8, "sina", {{"POST", "/friendships/create.xml", xmlUser, 200}},
         [&](IPvLkMicroBlogTask& t, Events& e) {
             t.SetOnFriendShipMaintainanceComplete(e.completion(followed));
             auto r = request<TPvLkMBTaskFriendShipMaintainanceRec>(8);
             r.Mode = 1;
             r.Target = bob;
             t.FriendShipMaintainance(r);
         },
         true, {"/friendships/create.xml"}},
        {"Sina Weibo adds a favourite", 8, "sina", {{"POST", "/favorites/create/s1.xml", xmlStatus("s1"), 200}},
         [&](IPvLkMicroBlogTask& t, Events& e) {
             t.SetOnOrganizeFavouriteComplete(e.completion(favoured));
             auto r = request<TPvLkMBTaskOrganizeFavouriteRec>(8);
             r.Mode = 1;
             r.StatusId = QStringLiteral("s1");
             t.OrganizeFavourite(r);
         },
         true, {"/favorites/create/s1.xml"}},
        {"NetEase Weibo blocks", 11, "netease",
         {{"POST", "/blocks/create.json", QStringLiteral(R"({"id": "77", "screen_name": "bob"})"), 200}},
         [&](IPvLkMicroBlogTask& t, Events& e) {
             t.SetOnBlocksMaintainanceComplete(e.completion(blocked));
             auto r = request<TPvLkMBTaskBlocksMaintainanceRec>(11);
             r.Mode = 1;
             r.UserId = QStringLiteral("77");
             t.BlocksMaintainance(r);
         },
         true, {"/blocks/create.json"}},
        {"Sina Weibo backs up the friends timeline", 8, "sina",
         {{"GET", "/statuses/friends_timeline.xml", xmlStatuses({"3", "2"}), 200},
          {"GET", "/statuses/friends_timeline.xml", xmlStatuses({}), 200}},
         [&](IPvLkMicroBlogTask& t, Events& e) {
             t.SetOnBackupStatusGroupComplete(e.completion(backedUp));
             auto r = request<TPvLkMBTaskBackupStatusGroupRec>(8);
             // Group 2 is the friends timeline. The first scripted page holds the statuses 3 and
             // 2, and the empty one after it tells the job that nothing older is left.
             r.Group = 2;
             t.BackupStatusGroup(r);
         },
         true, {}},
        {"Sina Weibo's latest ids: friends, then the message group it lacks fails without a request", 8, "sina",
         {{"GET", "/statuses/friends_timeline.xml", xmlStatuses({"5"}), 200}},
         [&](IPvLkMicroBlogTask& t, Events& e) {
             t.SetOnGetStatusGroupLatestIDComplete(e.completion(latest));
             auto r = request<TPvLkMBTaskGetStatusGroupLatestIDRec>(8);
             // A group's bit is 1 shifted by its number, so 4 stands for group 2, the number found
             // in the entry below. The bits are written in reverse here, yet the friends group is
             // asked for first. Sina Weibo lacks the group behind 16, which turns the job into a
             // failure after one request.
             r.Groups = 16 | 4;
             t.GetStatusGroupLatestID(r);
         },
         false, {"/statuses/friends_timeline.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        resetPeer();
        for (const auto& r : c.replies)
            peer.reply(QString::fromLatin1(c.kind), QString::fromLatin1(r.method), QString::fromLatin1(r.path), r.body,
                       QJsonObject{{"status", r.status}});
        Events events;
        auto task = NewMicroBlogTask();
        task->SetOnTaskFinished(events.onFinished());
        c.run(*task, events);
        ASSERT_TRUE(events.waitFinished());
        task->WaitForFinish();
        EXPECT_EQ(events.names(), (QStringList{"finished", "complete", "finished"}));
        const TPvLkExecutionStatusRec status = events.finished().ExecutionStatus;
        EXPECT_EQ(status.Success, c.success) << status.ErrorMessage.toStdString();
        const QJsonArray log = requests();
        QStringList paths;
        for (const auto& entry : log)
            paths.append(entry.toObject()["path"].toString());
        // The whole list is compared, so a missing, an extra or a reordered request fails the
        // case.
        if (!c.paths.isEmpty())
            EXPECT_EQ(paths, c.paths) << paths.join(u' ').toStdString();
        // Both services in this table sign with OAuth, and the peer notes whether each signature
        // was right. The check covers every request in the log, further pages included.
        for (const auto& entry : log)
            EXPECT_TRUE(entry.toObject()["oauth"].toObject()["valid"].toBool());
    }
    EXPECT_EQ(followed.Mode, 1);
    EXPECT_EQ(followed.User.Id, QStringLiteral("77"));
    EXPECT_EQ(favoured.Status.Id, QStringLiteral("s1"));
    // The fixture makes the poster's id from the status id with a u in front, so s1 gives us1 and,
    // in the backup below, status 2 gives u2.
    EXPECT_EQ(favoured.User.Id, QStringLiteral("us1"));
    EXPECT_EQ(blocked.User.Id, QStringLiteral("77"));
    ASSERT_EQ(backedUp.Statuses.size(), 2);
    // Statuses and posters are parallel lists: the poster at an index belongs to the status at the
    // same index.
    ASSERT_EQ(backedUp.Posters.size(), 2);
    EXPECT_EQ(backedUp.Statuses[0].Id, QStringLiteral("3"));
    EXPECT_EQ(backedUp.Posters[1].Id, QStringLiteral("u2"));
    // The newest id is that of the first status of the first page, not of the last one read.
    EXPECT_EQ(backedUp.NewestId, QStringLiteral("3"));
    EXPECT_EQ(latest.TaskAction.ExecutionStatus.ErrorCode, 128);
    // The job failed as a whole with 128, but the entry fetched before the failure is still
    // delivered.
    ASSERT_EQ(latest.Entries.size(), 1);
    EXPECT_EQ(latest.Entries[0].Group, 2);
    EXPECT_EQ(latest.Entries[0].Status.Id, QStringLiteral("5"));
}

TEST_F(MicroBlogTask, CancelBeforeTheThreadRunsReportsOnlyTheAbort)
{
    Events events;
    TPvLkMBTaskShowUserCompleteRec done;
    auto task = NewMicroBlogTask();
    task->SetOnTaskFinished(events.onFinished());
    task->SetOnShowUserComplete(events.completion(done));
    // Another task's id changes nothing.
    EXPECT_TRUE(task->CancelByTaskID(99, false));
    // The task has no job yet, so it has to keep the cancel until its thread starts. The call with
    // the foreign id before it also returns true, so the result does not tell whether a task was
    // hit.
    EXPECT_TRUE(task->Cancel());
    task->ShowUser(request<TPvLkMBTaskShowUserRec>(2));
    ASSERT_TRUE(events.waitFinished());
    task->WaitForFinish();
    // There is no completion: the job was dropped before it began, so only the prepared event and
    // the final one arrive.
    EXPECT_EQ(events.names(), (QStringList{"finished", "finished"}));
    const TPvLkTaskActionRec finished = events.finished();
    EXPECT_EQ(finished.TaskState, 6);
    EXPECT_FALSE(finished.ExecutionStatus.Success);
    EXPECT_EQ(finished.ExecutionStatus.ErrorCode, 4);
    // Code and class together name the abort. A listener can tell it from a failed job, which has
    // a different code or class.
    EXPECT_EQ(finished.ExecutionStatus.ErrorClass, QStringLiteral("EPvAbortException"));
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(MicroBlogTask, CancelDuringARequestAbortsIt)
{
    struct Case {
        const char* name;
        bool byTaskId;
        bool all;
    };
    const Case cases[] = {
        {"Cancel", false, false},
        {"CancelByTaskID with the task's id", true, false},
        {"CancelByTaskID with all: nothing more is reported", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        peer.reset();
        peer.reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
                   statusReply(kServices[0], QStringLiteral("s1")), QJsonObject{{"delay", 30}});
        Events events;
        TPvLkMBTaskPublishStatusCompleteRec done;
        auto task = NewMicroBlogTask();
        task->SetOnTaskFinished(events.onFinished());
        task->SetOnPublishStatusComplete(events.completion(done));
        auto publish = request<TPvLkMBTaskPublishStatusRec>(2);
        publish.Mode = 1;
        publish.Text = QStringLiteral("x");
        // This returns at once because the job runs on the task's own thread. Unlike the mapper
        // test, no extra thread is needed here.
        task->PublishStatus(publish);
        for (int i = 0; i < 1000 && requests().isEmpty(); ++i)
            QThread::msleep(10);
        ASSERT_EQ(requests().size(), 1);
        // With all set the id passed is 0, which does not match the task's 7, so the task must be
        // reached through the flag alone. Without it the id has to match.
        if (c.byTaskId)
            EXPECT_TRUE(task->CancelByTaskID(c.all ? 0 : 7, c.all));
        else
            EXPECT_TRUE(task->Cancel());
        task->WaitForFinish();
        // This form of cancel silences the task: only the prepared event, sent before the cancel,
        // has arrived. The final event never comes, so waitFinished() would run into its limit,
        // and the case ends here.
        if (c.all) {
            EXPECT_EQ(events.names(), (QStringList{"finished"}));
            continue;
        }
        ASSERT_TRUE(events.waitFinished());
        EXPECT_EQ(events.names(), (QStringList{"finished", "complete", "finished"}));
        // In a cancelled job the completion carries state 12 in place of the usual 5, so its
        // handler can see the abort before the final event arrives.
        EXPECT_EQ(done.TaskAction.TaskState, 12);
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, 4);
        EXPECT_TRUE(done.Status.Id.isEmpty());
        EXPECT_EQ(events.finished().ExecutionStatus.ErrorCode, 4);
    }
}

// The task's real mapper behind a door that runs a hook as each call begins, before the call has
// made its API object.
class HookedMapper final : public pv::InterfacedObject<IPvLkMicroBlogMapper> {
public:
    // Runs on the thread that makes the call, which is the task's own. When it is empty the calls
    // pass straight through.
    std::function<void()> BeforeCall;

    bool HasFailed() override { return m_inner->HasFailed(); }
    void GetExecutionStatus(TPvLkExecutionStatusRec& status) override { m_inner->GetExecutionStatus(status); }
    TPvLkProgressEvent GetOnProgress() override { return m_inner->GetOnProgress(); }
    void SetMicroBlogInfo(const TPvLkMBMMicroBlogInfoRec& info) override { m_inner->SetMicroBlogInfo(info); }
    void SetOnProgress(const TPvLkProgressEvent& handler) override { m_inner->SetOnProgress(handler); }
    bool IsActive() override { return m_inner->IsActive(); }
    // The cancel goes to the inner mapper even when it comes from the hook. That mapper has not
    // started the call yet, so it has to remember the cancel.
    void Cancel() override { m_inner->Cancel(); }
    void DownloadFile(const QString& url, const QString& fileName, TPvLkExecutionStatusRec& status) override
    {
        m_inner->DownloadFile(url, fileName, status);
    }
    bool IsPictureUploadSupported() override { return m_inner->IsPictureUploadSupported(); }
// The list of mapper operations expands this once per entry, so an operation added to the list
// gets its hook without a change here. Further arguments of an entry are accepted and ignored.
#define PV_HOOKED_MAPPER_CALL(name, Req, Res, ...)                                                                     \
    void name(const Req& request, Res& result) override                                                                \
    {                                                                                                                  \
        if (BeforeCall)                                                                                                \
            BeforeCall();                                                                                              \
        m_inner->name(request, result);                                                                                \
    }
    PV_MICROBLOG_MAPPER_OPERATIONS(PV_HOOKED_MAPPER_CALL)
#undef PV_HOOKED_MAPPER_CALL
    void PrepareLogin(const TPvLkMBMPrepareLoginRec& request, TPvLkMBMPrepareLoginResultRec& result) override
    {
        // The two sign-in operations are forwarded by hand and do not run the hook, so a test
        // cannot use them to place its cancel.
        m_inner->PrepareLogin(request, result);
    }
    void Login(const TPvLkMBMLoginRec& request, TPvLkMBMLoginResultRec& result) override { m_inner->Login(request, result); }

private:
    pv::IntfPtr<IPvLkMicroBlogMapper> m_inner = NewMicroBlogMapper();
};

TEST_F(MicroBlogTask, ACancelBeforeTheRequestIsMadeEndsTheJobUnsent)
{
    const ServiceCase& jiwai = kServices[0];
    // The update would succeed if it were sent, so an empty status id and an empty log can only
    // come from the cancel.
    script(jiwai, "POST", QStringLiteral("/statuses/update.xml"), statusReply(jiwai, QStringLiteral("s1")));
    pv::IntfPtr<HookedMapper> mapper(new HookedMapper);
    Events events;
    TPvLkMBTaskPublishStatusCompleteRec done;
    // The test keeps the concrete type to set the hook later, while the task gets the same object
    // through its interface.
    auto task = NewMicroBlogTask(pv::IntfPtr<IPvLkMicroBlogMapper>(mapper.get()));
    // The cancel lands after the job checked for one and before its call made the API object.
    IPvLkMicroBlogTask* raw = task.get();
    // The hook is stored in the mapper that the task uses, so it takes a plain pointer and does
    // not own the task. The pointer stays valid because the test holds the task until its thread
    // has ended.
    mapper->BeforeCall = [raw] { EXPECT_TRUE(raw->Cancel()); };
    task->SetOnTaskFinished(events.onFinished());
    task->SetOnPublishStatusComplete(events.completion(done));
    auto publish = request<TPvLkMBTaskPublishStatusRec>(2);
    publish.Mode = 1;
    publish.Text = QStringLiteral("x");
    task->PublishStatus(publish);
    ASSERT_TRUE(events.waitFinished());
    task->WaitForFinish();
    EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, 4);
    EXPECT_TRUE(done.Status.Id.isEmpty());
    EXPECT_EQ(events.finished().ExecutionStatus.ErrorCode, 4);
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(MicroBlogTask, AThrowingHandlerIsTheJobsFailureNeverTheThreads)
{
    const ServiceCase& jiwai = kServices[0];
    script(jiwai, "POST", QStringLiteral("/statuses/update.xml"), statusReply(jiwai, QStringLiteral("s1")));
    Events events;
    TPvLkMBTaskEventRec handlers;
    handlers.OnPublishStatusComplete = [](TPvLkMBTaskPublishStatusCompleteRec&) {
        // The completion handler throws after the request has succeeded. The task must catch it
        // and report this error as the job's outcome in the final event.
        throw pv::EConvertError(QStringLiteral("bad record"));
    };
    int preparedCalls = 0;
    handlers.OnTaskFinished = [&](TPvLkTaskActionRec& rec) {
        events.add(QStringLiteral("finished"), rec);
        // The event is recorded before the throw, and only state 5 throws, so the final event
        // still gets through and ends the wait. This first exception must neither stop the job nor
        // appear in its outcome.
        if (rec.TaskState == 5 && ++preparedCalls == 1)
            throw std::runtime_error("prepared");
    };
    auto publish = request<TPvLkMBTaskPublishStatusRec>(2);
    publish.Mode = 1;
    // The task is started directly because run() would put its own finished handler in place of
    // the throwing one.
    auto task = StartMicroBlogTask(handlers, [&](IPvLkMicroBlogTask& t) { t.PublishStatus(publish); });
    ASSERT_TRUE(events.waitFinished());
    task->WaitForFinish();
    const TPvLkExecutionStatusRec status = events.finished().ExecutionStatus;
    EXPECT_FALSE(status.Success);
    // A handler's exception has no service error code, so it stays 0; the class and the message
    // carry the information.
    EXPECT_EQ(status.ErrorCode, 0);
    EXPECT_EQ(status.ErrorClass, QStringLiteral("EConvertError"));
    EXPECT_EQ(status.ErrorMessage, QStringLiteral("bad record"));
    // One request shows that the job went on after the prepared handler had thrown, and that the
    // later failure did not make it send again.
    EXPECT_EQ(requests().size(), 1);
}

TEST(MicroBlogTaskPictures, TheTypeComesFromTheExtensionWhateverItsCase)
{
    // The extension alone decides, in upper, lower or mixed case, and the file need not exist. An
    // unknown extension or none gives the general binary type, and the css entry shows that the
    // lookup is not limited to pictures.
    const std::pair<const char*, const char*> cases[] = {
        {"/p/a.PNG", "image/png"},         {"/p/b.Jpg", "image/jpeg"},
        {"/p/c.jpeg", "image/jpeg"},       {"/p/d.gif", "image/gif"},
        {"/p/e.qqq", "application/octet-stream"}, {"/p/noext", "application/octet-stream"},
        {"/p/f.css", "text/css"},
    };
    for (const auto& [file, type] : cases)
        EXPECT_EQ(PvMicroBlogTask::PictureContentType(QString::fromLatin1(file)), QString::fromLatin1(type)) << file;
}

} // namespace
