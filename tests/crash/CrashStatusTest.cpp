// A microblog status job whose hub was killed (SIGKILL) while the service held the status: the next
// start drops the unscheduled job from the store (nothing is sent again) and gives it the failure path,
// so the note does not wait for a status that will never be reported.
#include "CrashHarness.h"
#include "child/CrashScenario.h"
#include "common/ProgramPath.h"
#include "common/TestSupport.h"
#include "core/db/DbTestSupport.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "task_hub/PvJQeTaskHubMessages.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace crashtest;

namespace {

class CrashStatus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::prepareFirebird();
        pvtest::useOwnHomeFolders();
        // the library reads the user's own settings (the child's are these, through the environment)
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Parvane");
        QDir().mkpath(config);
        pvtest::writeMicroBlogSettings(config + QStringLiteral("/Registry.ini"),
                                       {{QStringLiteral("JiwaiApiHost"), pvtest::MicroBlogPeer::instance().address(QStringLiteral("jiwai"))}});
    }

    // The status requests the peer received.
    static int statusRequests()
    {
        int n = 0;
        for (const QJsonValue& entry : pvtest::MicroBlogPeer::instance().log())
            n += entry.toObject().value(QStringLiteral("path")).toString().startsWith(QStringLiteral("/statuses/update")) ? 1 : 0;
        return n;
    }

    pvtest::TempDatabase file;
};

TEST_F(CrashStatus, AStatusJobKilledMidRequestIsDroppedOnceAndNotSentAgain)
{
    pvtest::MicroBlogPeer& peer = pvtest::MicroBlogPeer::instance();
    ASSERT_TRUE(peer.started());
    peer.reset();
    pvtest::execOn(file.path(),
                   QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                                  "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_HOMEPAGE, "
                                  "PQZJMBA_FOLLOWER_COUNT) values (?, 'u1', 'Mine', 'me', 'Me', 'pw', ?, 'x', 'http://h/me', 3)"),
                   {kMicroBlogAccount, kMicroBlogHost});
    // the service keeps the status past the kill
    peer.reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><status><id>s1</id><text>late</text></status>"), QJsonObject{{"delay", 20}});
    const QString tag = QStringLiteral("%1").arg(QDateTime::currentMSecsSinceEpoch());
    const QStringList args{QString(), file.path(), QStringLiteral("status"), tag, QString()};
    QString note;
    {
        QStringList a = args;
        a[0] = QStringLiteral("first");
        ChildRun first(a, QProcessEnvironment::systemEnvironment());
        note = first.waitLine(QStringLiteral("note "));
        ASSERT_FALSE(first.waitLine(QStringLiteral("stored")).isEmpty()) << first.lines().join('\n').toStdString() << first.errors().toStdString();
        ASSERT_TRUE(first.waitFor([] { return statusRequests() > 0; })) << first.lines().join('\n').toStdString();
        first.kill();
    }
    const QString noteId = note.section(QLatin1Char(' '), 1);
    EXPECT_EQ(pvtest::queryRowsOfFile(file.path(), QStringLiteral("select PQZJNJ_TYPE, PQZJNJ_SOURCE_ID, PQZJNJ_STATUS from PV_QZJ_QETASK_JOB")),
              QStringList{QStringLiteral("300|%1|1").arg(noteId)});

    QStringList a = args;
    a[0] = QStringLiteral("restart");
    ChildRun restart(a, QProcessEnvironment::systemEnvironment());
    const int code = restart.finish();
    const QString out = restart.lines().join(QLatin1Char('\n'));
    ASSERT_EQ(code, 0) << out.toStdString() << restart.errors().toStdString();
    // dropped at load: not listed, not stored, not resumed, not sent again
    EXPECT_FALSE(out.contains(QStringLiteral("listed 300"))) << out.toStdString();
    EXPECT_TRUE(pvtest::queryRowsOfFile(file.path(), QStringLiteral("select PQZJNJ_ID from PV_QZJ_QETASK_JOB")).isEmpty());
    EXPECT_EQ(statusRequests(), 1);
    // the note keeps its post row
    EXPECT_EQ(pvtest::queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_PQZJN_ID = %1").arg(noteId)),
              QStringList{QStringLiteral("1")});
    // the failure path of a failed status: a failed alert of the status, the forms told the note failed
    EXPECT_TRUE(restart.lines().contains(QStringLiteral("alert 6 0"))) << out.toStdString();
    EXPECT_TRUE(restart.lines().contains(QStringLiteral("alert brief The program ended while this job was running; it may already be done.")))
        << out.toStdString();
    EXPECT_TRUE(restart.lines().contains(QStringLiteral("broadcast %1 %2 %3").arg(FORMS_MB_PUBLISH_FAILED).arg(noteId).arg(kMicroBlogAccount)))
        << out.toStdString();
}

} // namespace
