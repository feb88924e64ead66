// A process that runs the task hub on a database file as the program does, for the crash tests: the
// parent kills it (SIGKILL) in the middle of its work and starts it again on the same file.
//
//   pv_crash_child first   <database> <scenario> <tag> <entries> [options]   adds the scenario's jobs and
//                                                                            sends them
//   pv_crash_child restart <database> <scenario> <tag> <entries> [options]   loads the jobs, resumes them,
//                                                                            runs until they settle, exits 0
// <entries> is a comma-separated list of entry ids (status kinds for "statuses"); <tag> makes the titles
// unique on the blog; [options] a comma-separated list (see Scenario::Options).
// Progress goes to standard output, one line each: "loaded", "waiting <n>" (what the start-up question
// counts), "stored <jobId>...", "sent", "settled", "waiting at end <n>".
#include "CrashScenario.h"
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "task_hub/dmQeTaskManager.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QColor>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <mutex>

namespace {

void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString& why)
{
    say(QStringLiteral("failed %1").arg(why));
    std::fflush(stdout);
    std::_Exit(2);
}

// The entries as the article manager would give them to the blog service.
class Entries final : public pv::InterfacedObject<IPvLkBlogArticleSource> {
public:
    bool GetPostContent(std::int32_t articleId, std::int32_t, TPvLkBlogPostContentRec& content, QString& reason) override
    {
        std::lock_guard<std::mutex> g(lock);
        if (!titles.contains(articleId)) {
            reason = QStringLiteral("No entry %1.").arg(articleId);
            return false;
        }
        content.Title = titles.value(articleId);
        content.IntroHTML = crashtest::entryBody(articleId, content.Title);
        content.PostDate = postDate;
        if (!pictureFolder.isEmpty()) {
            // one picture per entry, in a file that outlives the run
            const QString file = pictureFolder + QStringLiteral(".picture-%1.png").arg(articleId);
            if (!QFileInfo::exists(file)) {
                QImage image(8, 8, QImage::Format_RGB32);
                image.fill(QColor::fromRgb(articleId % 256, 40, 90));
                image.save(file, "PNG");
            }
            content.Pictures.append({file, QStringLiteral("{picture}"), QStringLiteral("image/png")});
            content.IntroHTML += QStringLiteral("<p><img src=\"{picture}\" /></p>");
        }
        return true;
    }
    bool SaveImportedPost(const TPvLkImportedPostRec&, std::int32_t&, QString&) override { return false; }
    std::mutex lock;
    QMap<std::int32_t, QString> titles;
    pv::TDateTime postDate = pv::kDateTimeNotSet;
    QString pictureFolder; // the pictures' file names start with it; none when empty
};

class BlogHost : public IPvJQeTaskBlogHost {
public:
    QString GetBlogListName(std::int32_t blogListId) override { return QStringLiteral("Blog %1").arg(blogListId); }
    pv::IntfPtr<IPvLkBlogArticleSource> ArticleSource() override { return source; }
    pv::IntfPtr<IPvLkBlogArticleSource> source;
};

// The microblog account data as the program fills it: the status scenario's account on the peer's host.
class MicroBlogHost : public IPvJQeTaskMicroBlogHost {
public:
    bool HasAccountData() override { return true; }
    bool GetAccount(std::int32_t accountId, bool, TPvLkMicroBlogAccountRec& account) override
    {
        if (accountId != crashtest::kMicroBlogAccount)
            return false;
        account.AccountId = accountId;
        account.AccountUserId = QStringLiteral("u1");
        account.AccountName = QStringLiteral("Mine");
        account.Username = QStringLiteral("me");
        account.DisplayName = QStringLiteral("Me");
        account.Password = QStringLiteral("pw");
        account.HostId = crashtest::kMicroBlogHost;
        return true;
    }
};

// What the hub tells the forms, as lines for the parent.
class HubHost : public IPvJQeTaskHubHost {
public:
    void BroadcastFormMessage(int msg, qintptr w, qintptr l) override { say(QStringLiteral("broadcast %1 %2 %3").arg(msg).arg(w).arg(l)); }
};

// The jobs of the job list that are still at work or waiting to be resumed.
QList<TPvJQeTaskTaskInfoRec> unsettled(TdmQeTaskManager& hub, const QList<std::int32_t>& jobIds)
{
    QList<TPvJQeTaskTaskInfoRec> out;
    for (const std::int32_t id : jobIds) {
        TPvJQeTaskTaskInfoRec r;
        if (hub.TaskMaintenance().GetTaskByJobId(id, r, true) && r.Status != 2 && r.Status != 5)
            out.append(r);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6 && args.size() != 7)
        fail(QStringLiteral("usage: first|restart <database> <scenario> <tag> <entries> [options]"));
    const QString phase = args[1];
    crashtest::Scenario scenario;
    scenario.Database = args[2];
    scenario.Name = args[3];
    scenario.Tag = args[4];
    for (const QString& id : args[5].split(QLatin1Char(','), Qt::SkipEmptyParts))
        scenario.Entries.append(id.toInt());
    if (args.size() == 7)
        scenario.Options = args[6].split(QLatin1Char(','), Qt::SkipEmptyParts);

    pvtest::prepareFirebird();
    pvtest::loadTaskHubLibraries();
    pv::IntfPtr<IPvQjDBTask> dbTask = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    if (dbTask->SignIn(scenario.Database, kNoPasswordMarker, token, 1) != 0)
        fail(QStringLiteral("sign-in"));

    auto entries = pv::makeIntf<Entries>();
    for (const std::int32_t id : scenario.Entries)
        entries->titles.insert(id, scenario.titleOf(id));
    if (scenario.has("past-date"))
        entries->postDate = crashtest::pastPostDate();
    if (scenario.has("picture"))
        entries->pictureFolder = scenario.Database;
    BlogHost blogHost;
    blogHost.source = pv::IntfPtr<IPvLkBlogArticleSource>(entries.get());
    HubHost hubHost;

    MicroBlogHost microBlogHost;

    // The program makes the scheduler thread before the hub, so the job list registers with it.
    std::unique_ptr<TPvJScheduler> scheduler(PvJScheduler = new TPvJScheduler());
    auto hub = std::make_unique<TdmQeTaskManager>();
    hub->SetHost(&hubHost);
    hub->SetBlogHost(&blogHost);
    hub->SetMicroBlogHost(&microBlogHost);
    // what the program fills from the blog-list data controller
    hub->TaskMaintenance().SetPublishBlogListInfoLookup([](std::int32_t blogListId, TPvJPublishBlogListInfoRec& info) {
        if (blogListId != crashtest::kBlogList)
            return;
        info.BlogId = blogListId;
        info.Name = QStringLiteral("Blog %1").arg(blogListId);
    });
    hub->DesktopAlert().SetPresenter([](const TPvQjAlertInfoRec& a) {
        say(QStringLiteral("alert %1 %2").arg(a.Kind).arg(a.Status.Succeeded ? 1 : 0));
        if (!a.Status.Succeeded)
            say(QStringLiteral("alert brief %1").arg(a.Status.ErrorInfo.BriefMessage));
    });
    hub->BroadcastFormMessage = [](int msg, qintptr, qintptr l) { say(QStringLiteral("blog broadcast %1 %2").arg(msg).arg(l)); };
    hub->OnBlogManagerError = [](const pv::IntfPtr<IPvJQeTaskError>& e) { say(QStringLiteral("error %1").arg(e->GetErrorInfo().DetailedMessage.simplified())); };
    hub->SetDatabaseToken(token, crashtest::kPasskey);
    hub->LoadJobs(dbTask);
    scheduler->LoadTasks(dbTask.get());
    say(QStringLiteral("loaded"));
    say(QStringLiteral("waiting %1").arg(hub->TaskMaintenance().GetWaitingTaskCount()));

    // The jobs announced as started and not ended yet: a started job's row may keep its listed status
    // until the service reports the start.
    QSet<std::int32_t> started;
    TPvJQeTaskStatusUpdateObserver* observer = hub->TaskMaintenance().CreateStatusObserver();
    observer->OnTaskChanged = [&started](const TPvJQeTaskTaskInfoRec& rec) {
        if (rec.Status == 1)
            started.insert(rec.JobId);
        else
            started.remove(rec.JobId);
    };
    observer->OnTaskRemoved = [&started](std::int32_t jobId) { started.remove(jobId); };

    crashtest::Driver driver(*hub, dbTask, scenario, say);
    if (phase == QLatin1String("first")) {
        try {
            driver.First();
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what()));
        }
        // The parent kills this process; it works until then.
        return app.exec();
    }
    if (phase != QLatin1String("restart"))
        fail(QStringLiteral("unknown phase %1").arg(phase));

    QList<std::int32_t> listed;
    {
        TPvQjExecResultRec r;
        for (const TPvQjDBStoredJobRec& stored : dbTask->DBInfo()->LoadJobs(r))
            listed.append(stored.Job.JobId);
    }
    for (const std::int32_t id : listed) {
        TPvJQeTaskTaskInfoRec rec;
        if (hub->TaskMaintenance().GetTaskByJobId(id, rec, true))
            say(QStringLiteral("listed %1 %2 %3").arg(rec.TaskType).arg(rec.SourceId).arg(rec.Status));
    }
    driver.Resume();
    // what the load and the resume posted runs first
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    // Until every resumed job has ended (a guard against a hang, not a measure: a job left listed for
    // ever ends the run here, and the lines below name it).
    const QDeadlineTimer guard(60000);
    const auto running = [&] {
        for (const std::int32_t id : started) {
            TPvJQeTaskTaskInfoRec rec;
            if (hub->TaskMaintenance().GetTaskByJobId(id, rec, true))
                return true;
        }
        return false;
    };
    while ((!unsettled(*hub, listed).isEmpty() || running() || !driver.Settled()) && !guard.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (const TPvJQeTaskTaskInfoRec& r : unsettled(*hub, listed))
        say(QStringLiteral("unsettled %1 %2 %3").arg(r.TaskType).arg(r.SourceId).arg(r.Status));
    for (const std::int32_t id : listed) {
        TPvJQeTaskTaskInfoRec rec;
        if (hub->TaskMaintenance().GetTaskByJobId(id, rec, true))
            say(QStringLiteral("kept %1 %2 %3").arg(rec.TaskType).arg(rec.SourceId).arg(rec.Status));
    }
    say(guard.hasExpired() ? QStringLiteral("timeout") : QStringLiteral("settled"));
    say(QStringLiteral("waiting at end %1").arg(hub->TaskMaintenance().GetWaitingTaskCount()));
    hub->TaskMaintenance().FreeStatusObserver(observer);
    hub.reset();
    scheduler.reset();
    PvJScheduler = nullptr;
    dbTask = nullptr;
    return guard.hasExpired() ? 3 : 0;
}
