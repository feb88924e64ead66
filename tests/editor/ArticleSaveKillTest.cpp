// A save killed mid-way (SIGKILL of a child process that saves an entry over and over) leaves the
// old or the new entry whole: title, plain text and content always belong to one version.
#include "ArticlePictureFixture.h"
#include "common/ServiceLibraries.h"
#include "ArticleTestSupport.h"
#include "EditorTestSupport.h"
#include "editor/PvQjArticleTask.h"

#include "core/db/FirebirdEmbedded.h"
#include "platform/DateTime.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include "common/ProgramPath.h"

using namespace edtest;

namespace {

// Starts this test program a second time as a child process that saves one entry in an endless
// loop, kills it, and then checks in the parent that the entry read back is consistent. The child
// gets the database path and the entry number through two environment variables, and the parent
// follows its progress by the "saved N" lines on its standard output. Both sides write the entry
// with WriteVersion, which puts one number into title, text and tag, so parts from two different
// saves show up as a mismatch.
const char* kDbVar = "PV_SAVE_CHILD_DB";
const char* kIdVar = "PV_SAVE_CHILD_ID";

void LoadLibraries()
{
    pvtest::loadArticleTaskLibraries();
}

pv::IntfPtr<TPvQjArticleTask> OpenTask(const TPvQjDBAuthenticateToken& token, QWidget& panel)
{
    auto task = pv::makeIntf<TPvQjArticleTask>();
    task->Initialize(token);
    task->SetContainers({{&panel, 1}});
    return task;
}

// Selecting everything first makes InsertText replace the previous version instead of adding to
// it. Version 7 gives the title "version 7", the text "version 7 " 200 times over and the single
// tag "tag7".
void WriteVersion(TPvQjArticleTask& task, int version)
{
    const QString text = QStringLiteral("version %1 ").arg(version).repeated(200);
    task.SelectAll();
    task.InsertText(text, false);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task.GetProperties(p);
    p->SetTitle(QStringLiteral("version %1").arg(version));
    p->SetTags({{QStringLiteral("tag%1").arg(version), 0}});
}

// Runs only as the child of the test below.
TEST(ArticleSaveChild, SavesUntilKilled)
{
    const QString path = qEnvironmentVariable(kDbVar);
    // In an ordinary run of the whole program the variable is not set; without this skip the run
    // would enter the endless loop below.
    if (path.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    LoadLibraries();
    auto dbTask = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    ASSERT_EQ(dbTask->SignIn(path, kNoPasswordMarker, token, 1), 0);
    QWidget panel;
    auto task = OpenTask(token, panel);
    task->Load(qEnvironmentVariableIntValue(kIdVar));
    task->LoadContentIntoEditor(true);
    for (int version = 1;; ++version) {
        WriteVersion(*task, version);
        ASSERT_TRUE(task->Save());
        std::printf("saved %d\n", version);
        // Output to a pipe is buffered, so without the flush the parent would see the lines late
        // or not at all. The line follows a successful Save, so "saved 3" means version 3 is
        // stored.
        std::fflush(stdout);
    }
}

TEST(ArticleSaveKilled, LeavesTheOldOrTheNewEntryWhole)
{
    LoadLibraries();
    pvtest::TempDatabase file;
    std::int32_t id = 0;
    QWidget panel;
    {
        auto dbTask = pvtest::newDBTask();
        TPvQjDBAuthenticateToken token;
        ASSERT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        AddUnfiledCollection(file.path());
        auto task = OpenTask(token, panel);
        task->New(1, 0, -2, pv::Today());
        task->LoadContentIntoEditor(true);
        WriteVersion(*task, 0);
        ASSERT_TRUE(task->Save());
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        id = p->GetArticleId();
        dbTask->SignOut(file.path());
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDbVar), file.path());
    env.insert(QString::fromLatin1(kIdVar), QString::number(id));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ArticleSaveChild.SavesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    // Also ends when the child stops by itself, so an early failure there is reported at once and
    // not after the 60-second guard.
    const bool saving = ProcessEventsUntil([&] {
        child.waitForReadyRead(50);
        out += child.readAllStandardOutput();
        return out.contains("saved 3\n") || child.state() == QProcess::NotRunning;
    });
    ASSERT_TRUE(saving);
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString() << out.toStdString();
    child.kill(); // SIGKILL, in the middle of a save most of the time
    child.waitForFinished();

    auto dbTask = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    ASSERT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
    auto task = OpenTask(token, panel);
    task->Load(id);
    task->LoadContentIntoEditor(true);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    const QString title = p->GetTitle();
    ASSERT_TRUE(title.startsWith(QStringLiteral("version "))) << title.toStdString();
    const int version = title.mid(8).toInt();
    // "version " has 8 characters, so mid(8) leaves the number. It is at least 3, because the kill
    // came after "saved 3" was read.
    EXPECT_GE(version, 3);
    const QString expected = QStringLiteral("version %1 ").arg(version).repeated(200).trimmed();
    EXPECT_EQ(p->GetPlainText().trimmed(), expected);
    QString shown;
    task->GetActiveEditor()->GetPlainText(shown);
    EXPECT_EQ(shown.trimmed(), expected);
    ASSERT_EQ(p->GetTags().size(), 1);
    EXPECT_EQ(p->GetTags()[0].Name, QStringLiteral("tag%1").arg(version));
}

} // namespace
