// A microblog status job whose hub was killed (SIGKILL) while the service held the status: the next
// start drops the unscheduled job from the store (nothing is sent again) and gives it the failure path,
// so the note does not wait for a status that will never be reported. Scheduled statuses read back
// after a restart go out at their minute each with its own kind and recipient, once; a due one killed
// right after its start is not left waiting for a minute that has passed.
#include "CrashHarness.h"
#include "child/CrashScenario.h"
#include "common/ProgramPath.h"
#include "common/TestSupport.h"
#include "core/db/DbTestSupport.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "task_hub/PvJQeTaskHubMessages.h"

#include <QDir>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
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
    // The forms of the requests the peer received at path.
    static QList<QJsonObject> formsTo(const QString& path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue& entry : pvtest::MicroBlogPeer::instance().log())
            if (entry.toObject().value(QStringLiteral("path")).toString() == path)
                out.append(entry.toObject().value(QStringLiteral("form")).toObject());
        return out;
    }
    static void storeAccount(const QString& database)
    {
        pvtest::execOn(database,
                       QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                                      "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_HOMEPAGE, "
                                      "PQZJMBA_FOLLOWER_COUNT) values (?, 'u1', 'Mine', 'me', 'Me', 'pw', ?, 'x', 'http://h/me', 3)"),
                       {kMicroBlogAccount, kMicroBlogHost});
    }

    pvtest::TempDatabase file;
};

TEST_F(CrashStatus, AStatusJobKilledMidRequestIsDroppedOnceAndNotSentAgain)
{
    pvtest::MicroBlogPeer& peer = pvtest::MicroBlogPeer::instance();
    ASSERT_TRUE(peer.started());
    peer.reset();
    storeAccount(file.path());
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

TEST_F(CrashStatus, ScheduledStatusesGoOutOnceEachWithTheirOwnKindAndRecipientAfterARestart)
{
    pvtest::MicroBlogPeer& peer = pvtest::MicroBlogPeer::instance();
    ASSERT_TRUE(peer.started());
    const QString update = QStringLiteral("/statuses/update.xml");
    const QString message = QStringLiteral("/direct_messages/new.xml");
    struct Case {
        const char* name;
        QList<std::int32_t> kinds; // one scheduled status of a new note per kind, in this order
        bool due;                  // the first run is at the statuses' minute and is killed once a status reached the service
        int waitingAtLoad;         // what the start-up question counts after the restart
    };
    const Case cases[] = {
        // read back from the store, each must find its own kind, text and recipient at its start
        {"a public status and a direct message from one account, restarted before they are due", {1, 3}, false, 0},
        {"a direct message and a public status from one account, restarted before they are due", {3, 1}, false, 0},
        // the schedule entry is used up at the start; whether the service took the status is unknown
        {"a due status killed right after its start, while the service holds it", {1}, true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        pvtest::TempDatabase db; // each case on a database of its own
        storeAccount(db.path());
        // the service keeps a due status past the kill
        QJsonObject extra{{"repeat", true}};
        if (c.due)
            extra.insert(QStringLiteral("delay"), 20);
        peer.reply(QStringLiteral("jiwai"), QStringLiteral("POST"), update,
                   QStringLiteral("<?xml version=\"1.0\"?><status><id>s1</id><text>t</text></status>"), extra);
        peer.reply(QStringLiteral("jiwai"), QStringLiteral("POST"), message,
                   QStringLiteral("<?xml version=\"1.0\"?><direct_message><id>m1</id><text>x</text><sender><id>u1</id>"
                                  "<screen_name>me</screen_name></sender></direct_message>"),
                   extra);
        const QString tag = QStringLiteral("s%1").arg(++n);
        QStringList kinds;
        for (const std::int32_t kind : c.kinds)
            kinds.append(QString::number(kind));
        QStringList args{QStringLiteral("first"), db.path(), QStringLiteral("statuses"), tag, kinds.join(QLatin1Char(','))};
        if (c.due)
            args.append(QStringLiteral("due"));
        QList<QPair<QString, std::int32_t>> notes; // note id, kind
        {
            ChildRun first(args, QProcessEnvironment::systemEnvironment());
            for (int i = 0; i < c.kinds.size(); ++i) {
                const QString line = first.waitLine(QStringLiteral("note "));
                ASSERT_FALSE(line.isEmpty()) << first.lines().join('\n').toStdString() << first.errors().toStdString();
                notes.append({line.section(QLatin1Char(' '), 1, 1), line.section(QLatin1Char(' '), 2, 2).toInt()});
            }
            ASSERT_FALSE(first.waitLine(QStringLiteral("sent")).isEmpty()) << first.lines().join('\n').toStdString();
            if (c.due)
                ASSERT_TRUE(first.waitFor([&] { return !formsTo(update).isEmpty(); })) << first.lines().join('\n').toStdString();
            first.kill();
        }
        if (!c.due) {
            // stored scheduled with their schedule entries; nothing went to the service
            QStringList stored;
            for (const auto& note : notes)
                stored.append(QStringLiteral("300|%1|5").arg(note.first));
            EXPECT_EQ(pvtest::queryRowsOfFile(db.path(), QStringLiteral("select PQZJNJ_TYPE, PQZJNJ_SOURCE_ID, PQZJNJ_STATUS "
                                                                        "from PV_QZJ_QETASK_JOB order by PQZJNJ_ID")),
                      stored);
            EXPECT_EQ(pvtest::queryRowsOfFile(db.path(), QStringLiteral("select count(*) from PV_QZJ_SCHEDULED_TASK")),
                      QStringList{QString::number(notes.size())});
            EXPECT_TRUE(formsTo(update).isEmpty());
            EXPECT_TRUE(formsTo(message).isEmpty());
        }

        args[0] = QStringLiteral("restart");
        ChildRun restart(args, QProcessEnvironment::systemEnvironment());
        const int code = restart.finish();
        const QString out = restart.lines().join(QLatin1Char('\n'));
        EXPECT_EQ(code, 0) << out.toStdString() << restart.errors().toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("unsettled"))) << out.toStdString();
        EXPECT_TRUE(restart.lines().contains(QStringLiteral("waiting %1").arg(c.waitingAtLoad))) << out.toStdString();
        EXPECT_TRUE(restart.lines().contains(QStringLiteral("waiting at end 0"))) << out.toStdString();
        // no job left in any state, no schedule entry left
        EXPECT_TRUE(pvtest::queryRowsOfFile(db.path(), QStringLiteral("select PQZJNJ_TYPE, PQZJNJ_SOURCE_ID, PQZJNJ_STATUS from PV_QZJ_QETASK_JOB"))
                        .isEmpty())
            << out.toStdString();
        EXPECT_EQ(pvtest::queryRowsOfFile(db.path(), QStringLiteral("select count(*) from PV_QZJ_SCHEDULED_TASK")),
                  QStringList{QStringLiteral("0")});

        if (c.due) {
            // sent once, not again; the note is told the job ended with the program
            EXPECT_EQ(formsTo(update).size(), 1);
            EXPECT_TRUE(formsTo(message).isEmpty());
            EXPECT_TRUE(restart.lines().contains(QStringLiteral("alert brief The program ended while this job was running; it may already be done.")))
                << out.toStdString();
            continue;
        }
        // each status once, with its own note's text, kind and recipient; each note holds its own status's id
        const QList<QJsonObject> updates = formsTo(update);
        const QList<QJsonObject> messages = formsTo(message);
        EXPECT_EQ(updates.size(), 1);
        EXPECT_EQ(messages.size(), 1);
        for (int i = 0; i < notes.size(); ++i) {
            const bool direct = notes[i].second == PvHubStatusKind::DirectMessage;
            const QList<QJsonObject>& sent = direct ? messages : updates;
            const QString text = statusText(tag, i);
            // the form's values (how each service names its fields is the mapper tests' matter)
            const auto holds = [](const QJsonObject& form, const QString& value) {
                return std::any_of(form.begin(), form.end(), [&](const QJsonValue& v) { return v.toString() == value; });
            };
            const bool found = std::any_of(sent.cbegin(), sent.cend(), [&](const QJsonObject& form) {
                return holds(form, text) && (!direct || holds(form, messageRecipient().Username));
            });
            EXPECT_TRUE(found) << "note " << notes[i].first.toStdString() << " kind " << notes[i].second << " sent as "
                               << QJsonDocument(QJsonArray::fromVariantList(QVariantList(sent.cbegin(), sent.cend()))).toJson().toStdString();
            EXPECT_EQ(pvtest::queryRowsOfFile(db.path(), QStringLiteral("select PQZJMBP_POST_ID from PV_QZJ_MICRO_BLOG_POST "
                                                                        "where PQZJMBP_PQZJN_ID = %1").arg(notes[i].first)),
                      QStringList{direct ? QStringLiteral("m1") : QStringLiteral("s1")})
                << "note " << notes[i].first.toStdString();
        }
    }
}

} // namespace
