// The sign-in form driven offscreen against the real database engine, the real database-task and
// system-service libraries: create, open, passwords, upgrade, backup and restore.
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "core/PvJBackupRestore.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/binder/PvJBinders.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/SchemaScript.h"
#include "core/db/dmQessikDB.h"
#include "core/frmLoadDatabase.h"
#include "core/ui/PvJLibDlg.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "companion/PvQjDBTask/PvQjBlogAccountRecords.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <unistd.h>
#include "common/ProgramPath.h"

namespace {

const QString kBinDir = pvtest::programPath(PV_BIN_DIR);

// Gives each test its own home folder, settings objects and database module, and replaces
// everything that would wait for a user. Message boxes, the upgrade question and the file chooser
// are answered from member variables, so a test sets the answers first, drives the form with
// NextStep, and then reads m_messages and the counters. The settings and database objects are
// globals, so just one fixture can be alive in a process at a time.
class SignInFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Outside the per-test home, which goes with each test.
        pvtest::useEngineFolders(QDir::tempPath() + QStringLiteral("/pvjotara-test-engine-%1").arg(::getuid()));
        // Saved before anything is overwritten. A variable that was not set is read as an empty
        // array and written back empty in TearDown, which the check below treats the same as not
        // set.
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "TMPDIR", kParentHome})
            m_saved.append({var, qgetenv(var)});
        // A child process of a test (a death test) works in the home of the test that started it.
        if (!qEnvironmentVariableIsEmpty(kParentHome))
            m_homePath = qEnvironmentVariable(kParentHome);
        // The environment is redirected before the path controller and the storage are built, so
        // whatever they derive from it falls inside the test's home.
        qputenv("HOME", m_homePath.toUtf8());
        qputenv("XDG_CONFIG_HOME", home(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home(QStringLiteral("data")).toUtf8());
        qputenv("TMPDIR", home(QStringLiteral("tmp")).toUtf8());
        QDir().mkpath(home(QStringLiteral("tmp")));
        QDir().mkpath(home(QStringLiteral("Documents")));
        pv::setServiceLibraryFolder(kBinDir);
        // The libraries have to be loaded before BindDBTask asks for its interface. The results
        // are not looked at here; if no task can be bound, the assertion on it ends the set-up.
        for (const char* lib : {"PvSystemService", "PvLkImageRes", "PvLkSystemRes", "PvQjDBTask"})
            LoadServiceLibrary(QString::fromLatin1(lib));
        PvJAppPathController = new TPvJAppPathController(kBinDir + QStringLiteral("/PvJotara"));
        // The three objects depend on each other in this order: the storage is rooted in the
        // controller's settings folder, and PvAmbrel takes a path from the storage.
        PvQjFileStorage = new TPvQjFileStorage(PvJAppPathController->GetSettingsRoot());
        PvAmbrel = new TPvAmbrel(PvQjFileStorage->FilePath(1));
        pv::IntfPtr<IPvQjDBTask> task;
        BindDBTask(task);
        ASSERT_TRUE(task);
        // The pointer is dropped on purpose: from here on the object is reached through the global
        // dmQessikDB, and TearDown deletes it through that same global.
        new TdmQessikDB(task);
        // Each box is recorded and answered without being shown. Scripted answers are used up from
        // the front, one per box; with {kMrNo}, the first box gets No and the second falls through
        // to the default below.
        m_previous = pv::setMessageService([this](TPvJMessageRequest& request) {
            m_messages << request.Text;
            if (!m_answers.empty()) {
                const int answer = m_answers.front();
                m_answers.pop_front();
                return answer;
            }
            // Without a scripted answer, the first button offered is pressed, or OK when the
            // request names no buttons. A test that depends on a particular choice has to queue
            // it, since the first button may be the one that goes ahead.
            return request.Buttons.isEmpty() ? kMrOk : request.Buttons.first().Result;
        });
        // The answer is read when the question comes up, so a test may set m_upgradeAnswer at any
        // time before it signs in.
        TfrmLoadDatabase::UpgradeQuestion = [this](const QString&) {
            ++m_upgradeQuestions;
            return m_upgradeAnswer;
        };
        // Looks the path up by the kind of file asked for; a kind the test has not filled in gives
        // an empty path. The restore tests put the backup to browse to under kind 2.
        TfrmLoadDatabase::ChooseFileHook = [this](int kind, const QString&) { return m_chooseAnswer.value(kind); };
    }

    void TearDown() override
    {
        // The hooks and the message service capture this fixture, so they are taken down before it
        // is destroyed; a form in a later test would otherwise call into a dead object.
        TfrmLoadDatabase::UpgradeQuestion = {};
        TfrmLoadDatabase::ChooseFileHook = {};
        pv::setMessageService(m_previous);
        // TearDown also runs when an assertion stopped SetUp halfway, and then the database module
        // may never have been made.
        if (dmQessikDB) {
            dmQessikDB->CloseDatabase();
            delete dmQessikDB;
        }
        // Deleted in the reverse of the order they were built in. The pointers are cleared so that
        // nothing later in the process finds a stale one.
        delete PvAmbrel;
        PvAmbrel = nullptr;
        delete PvQjFileStorage;
        PvQjFileStorage = nullptr;
        delete PvJAppPathController;
        PvJAppPathController = nullptr;
        for (const auto& [var, value] : m_saved)
            qputenv(var, value);
    }

    // A database made by the engine, closed again; protected with the password when one is given.
    QString makeDatabase(const QString& path, const QString& password = QString(), int lastVersion = INT_MAX)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // With the default INT_MAX no version is held back. A lower limit stops the script early,
        // which is how the upgrade test gets a database one version behind the program.
        TPvQjSchemaRunOptions options;
        options.LastVersion = lastVersion;
        const TPvQjSchemaRunResult run = TPvQjSchemaEngine::RunSchemaScript(*dmQessikDB, path, 0, options);
        EXPECT_TRUE(run.Success) << run.Message.toStdString();
        if (!password.isEmpty()) {
            // The password and the PROTECTED entry are both written while the database is still
            // open from the schema run, so they have to come before CloseDatabase.
            EXPECT_TRUE(dmQessikDB->ChangePassword(password));
            dmQessikDB->WriteInfoInteger(false, QStringLiteral("PROTECTED"), true, 1);
        }
        // Closed so that a form, a second connection or another process can open the file
        // afterwards.
        dmQessikDB->CloseDatabase();
        return path;
    }

    // Made afresh on each call from the path of storage file 2, so a test holds no login object of
    // its own while the form works with its own one.
    TPvQjFileDataUtilsLogin login() const { return TPvQjFileDataUtilsLogin(PvQjFileStorage->FilePath(2)); }

    // Runs the event loop until the condition holds (or 60 s pass).
    static bool waitFor(const std::function<bool()>& condition)
    {
        // Events are handled in slices of at most 20 ms, so timers and queued results reach the
        // form while the test waits. The condition is tested once more at the end, so one that
        // became true in the last slice still counts.
        QDeadlineTimer deadline(60000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    // Returns the first column of each row as text. A database that cannot be opened gives one row
    // with the reason, so a comparison fails with that text and an empty list cannot be mistaken
    // for a failed open.
    static QStringList rows(const QString& path, const QString& sql)
    {
        const QString name = pv::fb::uniqueConnectionName(QStringLiteral("SignInTest"));
        pv::fb::Error error;
        QStringList out;
        if (!pv::fb::openConnection(name, path, &error))
            return {QStringLiteral("open failed: ") + error.message};
        {
            // The query lives in its own block because it must be destroyed before the connection
            // is closed; Qt regards a connection as in use while a query on it exists. The false
            // argument keeps database() from opening the connection by itself.
            QSqlQuery q(QSqlDatabase::database(name, false));
            q.exec(sql);
            while (q.next())
                out << q.value(0).toString();
        }
        pv::fb::closeConnection(name);
        return out;
    }

    QString home(const QString& name) const { return m_homePath + QLatin1Char('/') + name; }
    QString docs(const QString& name) const { return home(QStringLiteral("Documents/") + name); }

    // Death tests of this test then run their child process in this test's home.
    static constexpr const char* kParentHome = "PV_TEST_PARENT_HOME";
    // Has to be called before EXPECT_EXIT. In the "threadsafe" style the child runs the test
    // binary again and passes through SetUp itself; this variable makes it take the parent's home,
    // so the files it leaves behind are where the parent looks. TearDown puts the old value back.
    void shareHomeWithChildren() { qputenv(kParentHome, m_homePath.toUtf8()); }

    pvtest::TempFolder m_home;
    // Initialised from m_home, so it must stay declared after it. SetUp replaces it in the child
    // of a death test, where m_home is still created but not used as the home.
    QString m_homePath = m_home.path();
    QList<std::pair<const char*, QByteArray>> m_saved;
    pv::MessageService m_previous;
    // The texts of the boxes in the order they came up. Tests mostly compare the whole list, so an
    // unexpected extra box fails them too.
    QStringList m_messages;
    std::deque<int> m_answers;
    // 2 upgrades now, 1 backs up first and 0 leaves the database alone, as the cases of
    // UpgradeTest show.
    std::uint8_t m_upgradeAnswer = 2;
    int m_upgradeQuestions = 0;
    QMap<int, QString> m_chooseAnswer;
    int m_callbacks = 0;
};

// --- start-up ---

TEST_F(SignInFixture, FirstStartCreatesTheDefaultDatabaseAndLaterStartsSignInWithoutTheForm)
{
    auto* form = new TfrmLoadDatabase();
    form->Callback = [this] { ++m_callbacks; };
    // No database exists in the fresh home, so this one call creates it, signs in and returns 1
    // without a single message.
    EXPECT_EQ(form->Execute(), 1);
    delete form;
    const QString path = PvJAppPathController->GetDatabasePath() + QStringLiteral("Jotara.PVQJ");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(m_callbacks, 1);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
    QStringList recent;
    login().ReadRecentDatabases(recent);
    EXPECT_EQ(recent, QStringList{path});
    // This stored flag is what the second half depends on: the database is remembered as one to
    // sign in to automatically.
    EXPECT_EQ(login().GetAutoSignIn(path), 1);
    EXPECT_TRUE(dmQessikDB->isConnected());
    // Closed so that the second form has to open the database itself and cannot pass on the
    // connection left by the first.
    dmQessikDB->CloseDatabase();

    // The next start signs in at once: Execute returns before any window is shown.
    auto* again = new TfrmLoadDatabase();
    // Visibility is sampled inside the callback, at the moment of signing in; asking after Execute
    // could miss a window that had been shown and closed again.
    bool shown = false;
    again->Callback = [&] {
        ++m_callbacks;
        shown = again->isVisible();
    };
    EXPECT_EQ(again->Execute(), 1);
    EXPECT_FALSE(shown);
    delete again;
    EXPECT_EQ(m_callbacks, 2);
}

// Starts the real program on the command line's database and password; true once its session started.
bool startProgram(QProcess& program, const QString& home, const QStringList& args)
{
    // The program reports its progress through a trace file in the test's home. The message log
    // beside it lets a failing test print what the program would have shown in a box.
    const QString trace = home + QStringLiteral("/trace.txt");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PV_STARTUP_TRACE"), trace);
    env.insert(QStringLiteral("PV_MESSAGE_LOG"), home + QStringLiteral("/messages.txt"));
    program.setProcessEnvironment(env);
    program.start(kBinDir + QStringLiteral("/PvJotara"), args);
    if (!program.waitForStarted(10000))
        return false;
    // Read again from disk on each poll. This trace entry marks the start of the session, which
    // comes later than the mere start of the process.
    const auto started = [&] { return pvtest::readFile(trace).contains("load 32 TPvAmbrel.StartSession"); };
    QDeadlineTimer deadline(60000);
    // waitForFinished serves as a pause of up to 100 ms that ends early if the program exits. The
    // loop gives up when the program stops running or after 60 s, and the trace then decides the
    // result.
    while (!started() && program.state() == QProcess::Running && !deadline.hasExpired())
        program.waitForFinished(100);
    return started();
}

TEST_F(SignInFixture, ProgramOpensTheCommandLineDatabaseWithItsPassword)
{
    // Named without its extension, protected, with the password as the second argument.
    const QString path = makeDatabase(docs(QStringLiteral("Cmd.PVQJ")), QStringLiteral("pw"));
    QProcess program;
    EXPECT_TRUE(startProgram(program, m_homePath, {docs(QStringLiteral("Cmd")), QStringLiteral("pw")}))
        << pvtest::readFile(home(QStringLiteral("messages.txt"))).toStdString();
    // terminate() sends SIGTERM on Unix, and the exit code 0 below expects the program to answer
    // it with an orderly end.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    QStringList recent;
    login().ReadRecentDatabases(recent);
    // The argument was "Cmd" without an extension, yet the list has to hold the full path ending
    // in "Cmd.PVQJ".
    EXPECT_EQ(recent.value(0), path);
    // The password came from the command line: nothing is remembered.
    EXPECT_TRUE(login().ReadRememberedPassword(path).isEmpty());
}

// --- probing, passwords and the open result ---

TEST_F(SignInFixture, WrongPasswordIsRefusedAndTheRightOneRemembered)
{
    const QString path = makeDatabase(docs(QStringLiteral("Secret.PVQJ")), QStringLiteral("s3cret"));
    auto form = std::make_unique<TfrmLoadDatabase>();
    form->Callback = [this] { ++m_callbacks; };
    form->SelectRecentDatabase(path);
    // The form is never shown here, so isVisible() would be false for every widget.
    // isVisibleTo(form) tells whether the widget would appear if the form did.
    EXPECT_TRUE(form->cxtedPassword->isVisibleTo(form.get()));
    EXPECT_FALSE(form->lblAnyoneCanOpen->isVisibleTo(form.get()));

    form->cxtedPassword->setText(QStringLiteral("wrong"));
    form->NextStep();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Please enter a valid password.")});
    EXPECT_EQ(m_callbacks, 0);
    // A refused password must leave no half-open session behind, and the same form must then
    // accept the right one.
    EXPECT_FALSE(dmQessikDB->isConnected());

    form->cxtedPassword->setText(QStringLiteral("s3cret"));
    form->cxchkAutoSignIn->setChecked(true); // ticks remember too
    EXPECT_TRUE(form->cxchkRememberPassword->isChecked());
    form->NextStep();
    EXPECT_EQ(m_callbacks, 1);
    EXPECT_EQ(form->result(), 1);
    const QString stored = login().ReadRememberedPassword(path);
    EXPECT_FALSE(stored.isEmpty());
    // The settings hold the password in enciphered form: the plain text must not appear in the
    // stored string, and deciphering it has to give exactly the same password back.
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
    QString plain;
    EXPECT_TRUE(DecipherRememberedPassword(stored, plain));
    EXPECT_EQ(plain, QStringLiteral("s3cret"));
    EXPECT_EQ(login().GetAutoSignIn(path), 1);
    dmQessikDB->CloseDatabase();

    // A remembered password that no longer deciphers clears the box with its message.
    login().WriteRememberedPassword(path, QStringLiteral("not a cipher"));
    auto next = std::make_unique<TfrmLoadDatabase>();
    next->Callback = [this] { ++m_callbacks; };
    next->SelectRecentDatabase(path);
    m_messages.clear();
    // Selecting the database just puts the stored text into the box. It is deciphered in NextStep,
    // and that is why the message appears there and not on selection.
    EXPECT_EQ(next->cxtedPassword->text(), QStringLiteral("not a cipher"));
    next->NextStep();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Unable to decrypt saved password, please confirm your password again.")});
    EXPECT_TRUE(next->cxtedPassword->text().isEmpty());
    // Still 1 from the first form: the failed decipher must not lead to a sign-in.
    EXPECT_EQ(m_callbacks, 1);
}

// The content is written 4096 times over, so "garbage!" with its 8 bytes becomes a file of 32768
// bytes and is not refused merely for being tiny.
struct ProbeCase {
    const char* name;
    const char* content; // nullptr: no file at all
    std::uint8_t code;
};
// GoogleTest finds this overload through the argument's type and prints the case name in its
// output; without it, the raw bytes of the struct would be listed.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class ProbeTest : public SignInFixture, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, BadFilesGiveTheirCodeAndLoseNothing)
{
    const ProbeCase c = GetParam();
    const QString path = docs(QStringLiteral("Bad.PVQJ"));
    if (c.content)
        pvtest::writeFile(path, QByteArray(c.content).repeated(4096));
    TfrmLoadDatabase form;
    TPvQjDBOpenResultRec result;
    // Called directly, without NextStep, so the result record and the status line can be checked
    // on their own.
    form.ProbeDatabase(path, result);
    EXPECT_EQ(result.Success, 0);
    EXPECT_EQ(result.Code, c.code) << result.Message.toStdString();
    if (c.content)
        EXPECT_EQ(pvtest::readFile(path), QByteArray(c.content).repeated(4096));
    else
        EXPECT_EQ(form.lblDatabaseStatus->text(), QStringLiteral("This jotara does not exist!"));
}

// The generator turns the name field into the last part of the test name. GoogleTest accepts just
// letters, digits and underscores there, so the names must be unique and free of spaces and
// hyphens.
INSTANTIATE_TEST_SUITE_P(Files, ProbeTest,
                         ::testing::Values(ProbeCase{"Missing", nullptr, 1}, ProbeCase{"NotADatabase", "garbage!", 24}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SignInFixture, VanishedRecentDatabaseOffersToCreateItAndKeepsTheList)
{
    const QString path = makeDatabase(docs(QStringLiteral("Gone.PVQJ")));
    // Entered in the list while the file still exists and deleted afterwards, as happens when a
    // user removes a database outside the program.
    login().AddRecentDatabase(path);
    QFile::remove(path);
    TfrmLoadDatabase form;
    // The vanished file has to stay listed: the form must not drop an entry silently because its
    // file is missing.
    ASSERT_EQ(form.RecentDatabases(), QStringList{path});
    m_answers = {kMrNo};
    form.NextStep();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages.first(), QStringLiteral("Jotara '%1' does not exist. Do you want to create a new jotara?").arg(path));
    EXPECT_EQ(form.CurrentPage(), kPageOpen);
    // Removing it by hand has to reach the stored list as well as the form's own, so the list is
    // read back from the settings.
    form.RemoveRecentDatabase(path);
    QStringList recent;
    login().ReadRecentDatabases(recent);
    EXPECT_TRUE(recent.isEmpty());
}

// --- first look at a chosen database ---

enum class Shape { Empty, Garbage, Folder, NoAccess, ReadOnly };

// One row per kind of unusable file: the code ProbeDatabase must report, the status line, and the
// full text of the box. Empty, garbage and permission problems have codes of their own, while a
// folder shares code 24 with garbage.
struct FirstLookCase {
    const char* name;
    Shape shape;
    std::uint8_t code;
    const char* status;  // the open page's status line
    const char* message; // %1 the program's name, %2 the path
};
void PrintTo(const FirstLookCase& c, std::ostream* os) { *os << c.name; }

class FirstLookTest : public SignInFixture, public ::testing::WithParamInterface<FirstLookCase> {
protected:
    // Neither the password row nor the no-password hint beside it; the status line says what the file is.
    static void expectStatusOnly(const TfrmLoadDatabase& form, const char* status)
    {
        EXPECT_EQ(form.lblDatabaseStatus->text(), QString::fromUtf8(status));
        EXPECT_FALSE(form.cxtedPassword->isVisibleTo(&form));
        EXPECT_FALSE(form.lblAnyoneCanOpen->isVisibleTo(&form));
    }
};

TEST_P(FirstLookTest, SaysWhatTheFileIsAtOnceAndNeverOffersToCreateIt)
{
    const FirstLookCase c = GetParam();
    const QString path = docs(QStringLiteral("Bad.PVQJ"));
    switch (c.shape) {
    case Shape::Empty: pvtest::writeFile(path, QByteArray()); break;
    case Shape::Garbage: pvtest::writeFile(path, QByteArray("garbage!").repeated(4096)); break;
    case Shape::Folder: QDir().mkpath(path); break;
    case Shape::NoAccess:
    case Shape::ReadOnly:
        makeDatabase(path);
        // NoAccess removes every permission bit and ReadOnly leaves reading to owner and group.
        // Both must give code 26, because the program needs to read and write the file.
        QFile::setPermissions(path, c.shape == Shape::NoAccess ? QFile::Permissions() : QFile::ReadOwner | QFile::ReadGroup);
        break;
    }
    const QFileInfo before(path);
    const QString name = QGuiApplication::applicationDisplayName();
    // The two-argument arg() fills both places in one pass, so a percent sign in the name or path
    // is not taken for a marker, and the templates may name %2 before %1.
    const QString expected = QString::fromUtf8(c.message).arg(name, path);
    login().AddRecentDatabase(path);

    // At start-up the page says it, without a box.
    {
        TfrmLoadDatabase form;
        // Execute blocks until the form closes, so the closing is queued beforehand and runs as
        // soon as the event loop turns. The 0 passed to done() comes back as Execute's result.
        QTimer::singleShot(0, &form, [&] { form.done(0); });
        EXPECT_EQ(form.Execute(), 0);
        expectStatusOnly(form, c.status);
    }
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();

    // Chosen in the list: the same status and its message at once; signing in says the same again.
    TfrmLoadDatabase form;
    form.Callback = [this] { ++m_callbacks; };
    form.SelectRecentDatabase(path);
    TPvQjDBOpenResultRec probe;
    form.ProbeDatabase(path, probe);
    EXPECT_EQ(probe.Code, c.code) << probe.Message.toStdString();
    expectStatusOnly(form, c.status);
    // Exactly one box so far: it comes from the selection, and the direct probe after it must not
    // add another.
    EXPECT_EQ(m_messages, QStringList{expected});
    form.NextStep();
    EXPECT_EQ(m_messages, (QStringList{expected, expected}));
    EXPECT_EQ(form.CurrentPage(), kPageOpen);
    EXPECT_EQ(m_callbacks, 0);

    const QFileInfo after(path);
    EXPECT_EQ(after.isDir(), before.isDir());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.lastModified(), before.lastModified());
    // The pattern has a star at both ends and hidden entries are included, so a work file such as
    // ".Bad.PVQJ.x.tmp" would be caught next to the original.
    EXPECT_EQ(QDir(docs(QString())).entryList({QStringLiteral("*Bad*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Bad.PVQJ")});
    // Gives the owner full access again so that the temporary home can be removed; the execute bit
    // matters for the Folder case, where it allows entering the folder.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Templates for the FirstLookTest cases. The filled-in text is compared in full, so each character
// counts, including the leading space of kNotValid.
const char* const kCorrupted = "%1 is unable to access \"%2\" because it is corrupted.";
const char* const kNotValid = " \"%2\" is not a valid %1 database.";
const char* const kNoAccess = "%1 is unable to access \"%2\" because you do not have permission to read and write it.";

INSTANTIATE_TEST_SUITE_P(Files, FirstLookTest,
                         ::testing::Values(FirstLookCase{"Empty", Shape::Empty, 25, "This jotara is corrupted!", kCorrupted},
                                           FirstLookCase{"NotADatabase", Shape::Garbage, 24, "This is not a valid jotara!", kNotValid},
                                           FirstLookCase{"Folder", Shape::Folder, 24, "This is not a valid jotara!", kNotValid},
                                           FirstLookCase{"Unreadable", Shape::NoAccess, 26, "You do not have permission to open this jotara!", kNoAccess},
                                           FirstLookCase{"ReadOnly", Shape::ReadOnly, 26, "You do not have permission to open this jotara!", kNoAccess}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SignInFixture, DatabaseOpenInAnotherProgramIsReportedLocked)
{
    const QString path = makeDatabase(docs(QStringLiteral("Busy.PVQJ")));
    QProcess program;
    // A second process runs the real program and keeps the database open, so the lock comes from
    // outside the test's own engine.
    ASSERT_TRUE(startProgram(program, m_homePath, {path})) << pvtest::readFile(home(QStringLiteral("messages.txt"))).toStdString();
    const QString expected = QStringLiteral("%1 is unable to access \"%2\" because it is currently being locked by other application. Please "
                                            "try again later after quitting the application which is currently accessing the selected jotara.")
                                 .arg(QGuiApplication::applicationDisplayName(), path);
    TfrmLoadDatabase form;
    form.SelectRecentDatabase(path);
    EXPECT_EQ(form.lblDatabaseStatus->text(), QStringLiteral("This jotara is being used by another application!"));
    EXPECT_FALSE(form.cxtedPassword->isVisibleTo(&form));
    EXPECT_FALSE(form.lblAnyoneCanOpen->isVisibleTo(&form));
    EXPECT_EQ(m_messages, QStringList{expected});
    form.NextStep();
    EXPECT_EQ(m_messages, (QStringList{expected, expected}));
    // Nor is it replaced by a new one while the other program writes to it.
    const QFileInfo before(path);
    m_messages.clear();
    // The Yes answers the first box raised on the way to overwriting Busy.PVQJ. The failure to
    // delete is therefore expected as the second message, index 1; value() gives an empty string
    // if it is missing, so the check fails without a crash.
    m_answers = {kMrYes};
    form.ShowPage(kPageCreate);
    form.cxtedDatabaseLocation->setText(docs(QString()));
    form.cxtedDatabaseName->setText(QStringLiteral("Busy"));
    form.NextStep();
    ASSERT_EQ(form.CurrentPage(), kPagePrivacy);
    form.NextStep();
    EXPECT_EQ(m_messages.value(1), QStringLiteral("Error deleting old jotara file.")) << m_messages.join(QLatin1Char('\n')).toStdString();
    // After the failed deletion the form has to return to the create page, so the user can pick
    // another name.
    EXPECT_EQ(form.CurrentPage(), kPageCreate);
    EXPECT_EQ(QFileInfo(path).size(), before.size());
    EXPECT_EQ(QFileInfo(path).lastModified(), before.lastModified());
    EXPECT_EQ(QDir(docs(QString())).entryList({QStringLiteral("*Busy*")}, QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Busy.PVQJ")});
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000));
    // Once the other program is gone the same choice opens.
    m_messages.clear();
    // The same form is used again, which shows that it keeps no memory of the lock: the choice is
    // examined anew, and the hint for an unprotected database appears without a box.
    form.ShowPage(kPageOpen);
    form.SelectRecentDatabase(path);
    EXPECT_TRUE(form.lblAnyoneCanOpen->isVisibleTo(&form));
    EXPECT_TRUE(m_messages.isEmpty());
}

// The answer given to the offer to create, and the page the form must then be on. The page also
// tells the test whether the file should exist at the end.
struct VanishedCase {
    const char* name;
    int answer;
    int page;
};
void PrintTo(const VanishedCase& c, std::ostream* os) { *os << c.name; }

class VanishedTest : public SignInFixture, public ::testing::WithParamInterface<VanishedCase> {};

TEST_P(VanishedTest, SelectingItSaysSoAndAsksToCreateIt)
{
    const VanishedCase c = GetParam();
    const QString path = docs(QStringLiteral("Gone.PVQJ"));
    login().AddRecentDatabase(path);
    // A second, existing database is added after the vanished one, so the form has a usable entry
    // as well and the single expected message comes from selecting "Gone".
    login().AddRecentDatabase(makeDatabase(docs(QStringLiteral("Other.PVQJ"))));
    TfrmLoadDatabase form;
    m_answers = {c.answer};
    form.SelectRecentDatabase(path);
    EXPECT_EQ(form.lblDatabaseStatus->text(), QStringLiteral("This jotara does not exist!"));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Jotara '%1' does not exist. Do you want to create a new jotara?").arg(path)});
    ASSERT_EQ(form.CurrentPage(), c.page);
    if (c.page == kPageCreate) {
        // The create page holds the vanished database's name and folder: creating makes it again.
        EXPECT_EQ(form.cxtedDatabaseName->text(), QStringLiteral("Gone"));
        // The name and folder are left as the form filled them in; two steps, with no password
        // chosen on the privacy page, must recreate the file at its old path.
        form.NextStep();
        ASSERT_EQ(form.CurrentPage(), kPagePrivacy);
        form.NextStep();
        EXPECT_EQ(form.CurrentPage(), kPageImportFiles);
    }
    // One comparison covers both answers: after Yes the file has to be there, and after No it must
    // not have been created.
    EXPECT_EQ(QFileInfo(path).isFile(), c.page == kPageCreate);
}

INSTANTIATE_TEST_SUITE_P(Answers, VanishedTest,
                         ::testing::Values(VanishedCase{"Yes", kMrYes, kPageCreate}, VanishedCase{"No", kMrNo, kPageOpen}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SignInFixture, LongPathsAreElidedAndTheWindowKeepsItsSize)
{
    TfrmLoadDatabase form;
    form.show();
    QCoreApplication::processEvents();
    // Measured after the events are processed, when the first layout is done; the later comparison
    // would otherwise pick up the form's own initial resizing.
    const QSize before = form.size();
    const QString prefix = docs(QString());
    // The 5 is the length of ".PVQJ". With a prefix of 40 characters, for example, 4955 letters
    // are added, and 40 + 4955 + 5 gives the 5000 asserted below.
    const QString path = prefix + QString(5000 - prefix.size() - 5, QLatin1Char('x')) + QStringLiteral(".PVQJ");
    ASSERT_EQ(path.size(), 5000);
    // No file has this path, so selecting it raises the offer to create one; No keeps the form
    // from going on to the create page.
    m_answers = {kMrNo};
    form.SelectRecentDatabase(path);
    form.ShowBackupPage(path);
    form.lblRestoredPath->setText(path);
    form.ShowPage(kPageRestoreSuccess);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(), before);
    EXPECT_LE(form.minimumSizeHint().width(), before.width());
    // The shown text has to be cut with an ellipsis character, while the item's tooltip still
    // carries the full 5000 characters.
    for (QComboBox* combo : {form.cxextlcbRecentDatabase, form.cxextlcbBackupDatabase}) {
        EXPECT_EQ(combo->currentData(Qt::ToolTipRole).toString(), path);
        EXPECT_LT(combo->currentText().size(), 200);
        EXPECT_TRUE(combo->currentText().contains(QChar(0x2026))) << combo->currentText().toStdString();
    }
    EXPECT_EQ(form.cxextlcbRecentDatabase->toolTip(), path);
}

// --- interrupted creation ---

// The files of a folder, hidden ones too.
QStringList folderEntries(const QString& folder)
{
    // Sorted by name, and tests rely on that by reading entries by index. Names that begin with a
    // dot come before "Second.PVQJ", and ".Second" comes before ".notes" because capitals sort
    // first.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST_F(SignInFixture, CreationKilledBeforePublishingLeavesWhatTheNextCreationRemoves)
{
    // The "threadsafe" style starts the binary again for the death test instead of going on in a
    // forked copy, which matters in a process that may have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    shareHomeWithChildren();
    const QString folder = docs(QStringLiteral("Kill"));
    QDir().mkpath(folder);
    // Builds options that kill the process just before the first statement of the given version.
    // The version is captured by value because the callback outlives this call. SIGKILL cannot be
    // caught, so no destructor or clean-up gets to tidy the folder.
    const auto killAt = [](int version) {
        TPvQjSchemaRunOptions options;
        options.BeforeStatement = [version](int v, const QString&) {
            if (v == version)
                ::raise(SIGKILL);
        };
        return options;
    };
    EXPECT_EXIT(TPvQjSchemaEngine::RunSchemaScript(*dmQessikDB, folder + QStringLiteral("/First.PVQJ"), 0, killAt(8)),
                ::testing::KilledBySignal(SIGKILL), "");
    const QStringList left = folderEntries(folder);
    // The parent sees the child's remains: the unfinished database under a hidden work name and
    // its lock file, but no "First.PVQJ". The lock sorts first because ".lock" comes before
    // ".tmp".
    ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left.value(0).startsWith(QStringLiteral(".First.PVQJ.")) && left.value(0).endsWith(QStringLiteral(".lock")));
    EXPECT_TRUE(left.value(1).startsWith(QStringLiteral(".First.PVQJ.")) && left.value(1).endsWith(QStringLiteral(".tmp")));
    // A work file of an older version (no lock file) is a leftover too; files of others are not.
    const QString older = QStringLiteral(".Older.PVQJ.0123456789abcdef0123456789abcdef.tmp");
    // It has the same shape as a work file, but the name inside does not end in ".PVQJ", so the
    // cleaner has to leave it alone.
    const QString foreign = QStringLiteral(".notes.txt.0123456789abcdef0123456789abcdef.tmp");
    pvtest::writeFile(folder + QLatin1Char('/') + older, "old");
    pvtest::writeFile(folder + QLatin1Char('/') + foreign, "keep");

    // The next creation removes them; its own work file, held while it runs, survives a cleaner.
    QStringList during;
    TPvQjSchemaRunOptions options;
    options.BeforeStatement = [&](int version, const QString&) {
        // Acts once, at the first statement of version 8; later statements find the list filled
        // and return. Cleaning while the creation is under way checks that a work file in use is
        // not taken for a leftover.
        if (version != 8 || !during.isEmpty())
            return;
        TPvQjSchemaEngine::RemoveStaleCreations(folder);
        during = folderEntries(folder);
    };
    const TPvQjSchemaRunResult run = TPvQjSchemaEngine::RunSchemaScript(*dmQessikDB, folder + QStringLiteral("/Second.PVQJ"), 0, options);
    ASSERT_TRUE(run.Success) << run.Message.toStdString();
    dmQessikDB->CloseDatabase();
    // The three are the running creation's lock and work file, and the foreign file. The remains
    // of "First" and the file without a lock must already be gone.
    ASSERT_EQ(during.size(), 3) << during.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(during.value(0).startsWith(QStringLiteral(".Second.PVQJ.")));
    EXPECT_TRUE(during.value(1).startsWith(QStringLiteral(".Second.PVQJ.")));
    EXPECT_EQ(during.value(2), foreign);
    // After success, the lock and work names have disappeared too, and the database stands under
    // its final name.
    EXPECT_EQ(folderEntries(folder), (QStringList{foreign, QStringLiteral("Second.PVQJ")}));
}

TEST_F(SignInFixture, FirstStartKilledRightAfterPublishingSignsInAutomaticallyNextTime)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    shareHomeWithChildren();
    const QString path = PvJAppPathController->GetDatabasePath() + QStringLiteral("Jotara.PVQJ");
    // The first start dies the moment the new database has its name.
    EXPECT_EXIT(
        {
            TfrmLoadDatabase form;
            dmQessikDB->OnTokenChanged = [&](const TPvQjDBAuthenticateToken&) {
                // The callback may run earlier, while the database still has its work name.
                // Checking for the final name lets those calls pass and kills at the first one
                // after publishing.
                if (QFileInfo::exists(path))
                    ::raise(SIGKILL);
            };
            form.Execute();
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ASSERT_TRUE(QFileInfo(path).isFile());
    // The database must be alone in its folder: no lock or work file may remain even though the
    // process died right after the name was given.
    EXPECT_EQ(folderEntries(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("Jotara.PVQJ")});

    // The next start signs in without showing the form (a form that shows closes at once).
    auto* again = new TfrmLoadDatabase();
    QTimer::singleShot(0, again, [again] { again->done(0); });
    // Starts as true, so the check below also fails if the callback never runs.
    bool shown = true;
    again->Callback = [&] {
        ++m_callbacks;
        shown = again->isVisible();
    };
    EXPECT_EQ(again->Execute(), 1);
    delete again;
    EXPECT_EQ(m_callbacks, 1);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
}

// An overwrite killed on the way: the next start puts the old database back when the new one never took
// its name, and removes it when it did; a new database never stands without its chosen password.
struct OverwriteKillCase {
    const char* name;
    const char* password; // empty: no password
    bool afterPublishing; // killed once the new file has its name, else while it is built
};
void PrintTo(const OverwriteKillCase& c, std::ostream* os) { *os << c.name; }

class OverwriteKillTest : public SignInFixture, public ::testing::WithParamInterface<OverwriteKillCase> {};

// The child overwrites "Keep" and is killed at the chosen point; the parent then plays the next
// start and looks at which database survived. A marker row written into the old database tells the
// two apart, since a newly created one does not have it.
TEST_P(OverwriteKillTest, NextStartLosesNothingAndLeavesNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    shareHomeWithChildren();
    const OverwriteKillCase c = GetParam();
    const QString path = makeDatabase(docs(QStringLiteral("Keep.PVQJ")));
    {
        const QString name = pv::fb::uniqueConnectionName(QStringLiteral("mark"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(name, path, &error)) << error.message.toStdString();
        // The query is a temporary that is gone at the end of this statement, before
        // closeConnection, for the same reason as the block in rows().
        QSqlQuery(QSqlDatabase::database(name, false)).exec(QStringLiteral("insert into PV_QZJ_OPTIONS (PQZJO_CODE, PQZJO_VALUE) values ('MARK', 42)"));
        pv::fb::closeConnection(name);
    }
    const QString mark = QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = 'MARK'");
    // Confirms that the marker really was stored; otherwise its absence later would prove nothing.
    ASSERT_EQ(rows(path, mark), QStringList{QStringLiteral("42")});

    EXPECT_EXIT(
        {
            TfrmLoadDatabase form;
            if (c.afterPublishing) {
                // Killed once a token change finds a file under the final name. That it is the new
                // file and not the old one is shown further down, where the marker must be
                // missing.
                dmQessikDB->OnTokenChanged = [&](const TPvQjDBAuthenticateToken&) {
                    if (QFileInfo::exists(path))
                        ::raise(SIGKILL);
                };
            } else {
                // Killed through the progress bar once it reaches 20, while the new database is
                // still being built. At that point the old one has been moved away and nothing
                // stands under the final name.
                QObject::connect(form.pbProgress, &QProgressBar::valueChanged, [](int position) {
                    if (position >= 20)
                        ::raise(SIGKILL);
                });
            }
            form.ShowPage(kPageCreate);
            form.cxtedDatabaseLocation->setText(docs(QString()));
            form.cxtedDatabaseName->setText(QStringLiteral("Keep"));
            m_answers = {kMrYes};
            form.NextStep();
            if (*c.password) {
                form.rbPasswordProtect->setChecked(true);
                form.cxtedNewPassword->setText(QString::fromUtf8(c.password));
                form.cxtedConfirmPassword->setText(QString::fromUtf8(c.password));
            }
            form.NextStep();
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // Checks that the kill came at the intended point: the name is taken after publishing and free
    // while building.
    EXPECT_EQ(QFileInfo::exists(path), c.afterPublishing);

    // The next start.
    auto* again = new TfrmLoadDatabase();
    // If the form does show itself, it closes at once, so Execute cannot hang the test. Its result
    // is not checked, because only the state of the files matters here.
    QTimer::singleShot(0, again, [again] { again->done(0); });
    again->Execute();
    delete again;
    // This start may have signed in, so the connection is closed before the files are listed and
    // opened separately.
    dmQessikDB->CloseDatabase();
    // The filter matches "Keep" anywhere in the name, so a saved copy of the old database, a work
    // file or a lock would all show up here.
    EXPECT_EQ(folderEntries(docs(QString())).filter(QStringLiteral("Keep")), QStringList{QStringLiteral("Keep.PVQJ")});
    if (c.afterPublishing) {
        // An empty list means that the database opened and has no marker, because rows() reports a
        // failed open as a row.
        EXPECT_EQ(rows(path, mark), QStringList());
        if (*c.password)
            EXPECT_EQ(dmQessikDB->SignIn(path, kNoPasswordMarker, false), 3);
        const QString password = *c.password ? QString::fromUtf8(c.password) : QString(kNoPasswordMarker);
        // SignIn gives 3 when the password does not fit and 0 on success, so a protected database
        // must refuse the marker for no password and accept the chosen one.
        EXPECT_EQ(dmQessikDB->SignIn(path, password, false), 0);
    } else {
        EXPECT_EQ(rows(path, mark), QStringList{QStringLiteral("42")});
    }
}

INSTANTIATE_TEST_SUITE_P(Points, OverwriteKillTest,
                         ::testing::Values(OverwriteKillCase{"WhileBuilding", "", false},
                                           OverwriteKillCase{"RightAfterPublishing", "", true},
                                           OverwriteKillCase{"RightAfterPublishingWithPassword", "pw1", true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SignInFixture, NewerSchemaIsRefusedWithItsMessage)
{
    const QString path = makeDatabase(docs(QStringLiteral("Future.PVQJ")));
    ASSERT_EQ(dmQessikDB->SignIn(path, kNoPasswordMarker, false), 0);
    dmQessikDB->StartTransaction();
    // Just the second value goes beyond the program's own version, by one, and that alone has to
    // get the database refused.
    dmQessikDB->StoreVersion(pv::kDatabaseVersion, pv::kDatabaseVersion + 1);
    dmQessikDB->Commit();
    dmQessikDB->CloseDatabase();
    TfrmLoadDatabase form;
    form.Callback = [this] { ++m_callbacks; };
    form.SelectRecentDatabase(path);
    form.NextStep();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.first().startsWith(QStringLiteral("The version number of"))) << m_messages.first().toStdString();
    EXPECT_EQ(m_callbacks, 0);
    // The version can only be read once the database is open, so a refusal has to close it again.
    EXPECT_FALSE(dmQessikDB->isConnected());
    EXPECT_EQ(form.CurrentPage(), kPageOpen);
}

// --- upgrade ---

struct UpgradeCase {
    const char* name;
    std::uint8_t answer;
    bool signedIn;
    int page;
    int versionAfter;
};
void PrintTo(const UpgradeCase& c, std::ostream* os) { *os << c.name; }

class UpgradeTest : public SignInFixture, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(UpgradeTest, OlderSchemaAsksAndFollowsTheAnswer)
{
    const UpgradeCase c = GetParam();
    // Built up to one version below the program's, which is the smallest step that still needs an
    // upgrade.
    const QString path = makeDatabase(docs(QStringLiteral("Old.PVQJ")), QString(), pv::kDatabaseVersion - 1);
    m_upgradeAnswer = c.answer;
    TfrmLoadDatabase form;
    form.Callback = [this] { ++m_callbacks; };
    form.show();
    form.SelectRecentDatabase(path);
    form.NextStep();
    EXPECT_EQ(m_upgradeQuestions, 1);
    EXPECT_EQ(m_callbacks, c.signedIn ? 1 : 0);
    if (!c.signedIn)
        EXPECT_EQ(form.CurrentPage(), c.page);
    // Choosing to back up first must also put this database at the top of the backup page's list,
    // ready to be saved.
    if (c.page == kPageBackup)
        EXPECT_EQ(form.DatabasesForBackup().value(0), path);
    dmQessikDB->CloseDatabase();
    // Signs in directly, past the form, to read the version stored in the file. This adds no
    // upgrade of its own: after "NotNow" the version is still one behind.
    ASSERT_EQ(dmQessikDB->SignIn(path, kNoPasswordMarker, false), 0);
    EXPECT_EQ(dmQessikDB->Version, c.versionAfter);
}

INSTANTIATE_TEST_SUITE_P(Answers, UpgradeTest,
                         ::testing::Values(UpgradeCase{"UpgradeNow", 2, true, kPageOpen, pv::kDatabaseVersion},
                                           UpgradeCase{"NotNow", 0, false, kPageOpen, pv::kDatabaseVersion - 1},
                                           UpgradeCase{"BackUpFirst", 1, false, kPageBackup, pv::kDatabaseVersion - 1}),
                         [](const auto& info) { return info.param.name; });

// --- creating ---

struct CreateCase {
    const char* name;
    const char* location; // relative to Documents; nullptr: empty
    const char* typed;
    const char* message;  // nullptr: the privacy page opens
    const char* file;     // the file the form will create
};
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

class CreatePageTest : public SignInFixture, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreatePageTest, ChecksTheNameAndLocation)
{
    const CreateCase c = GetParam();
    TfrmLoadDatabase form;
    form.ShowPage(kPageCreate);
    // An empty location string stands for the Documents folder itself, while a null pointer leaves
    // the field blank, which is the case refused for having no location.
    form.cxtedDatabaseLocation->setText(c.location ? docs(QString::fromUtf8(c.location)) : QString());
    form.cxtedDatabaseName->setText(QString::fromUtf8(c.typed));
    form.NextStep();
    if (c.message) {
        ASSERT_EQ(m_messages.size(), 1);
        // Compared by its beginning, so a message may go on after the given text, for example by
        // naming the characters that are not allowed.
        EXPECT_TRUE(m_messages.first().startsWith(QString::fromUtf8(c.message))) << m_messages.first().toStdString();
        EXPECT_EQ(form.CurrentPage(), kPageCreate);
        return;
    }
    EXPECT_TRUE(m_messages.isEmpty());
    ASSERT_EQ(form.CurrentPage(), kPagePrivacy);
    EXPECT_TRUE(form.rbNoPassword->isChecked());
    form.NextStep();
    EXPECT_EQ(form.CurrentPage(), kPageImportFiles);
    // "Diary.pvqj" typed for the folder "New" must become "New/Diary.PVQJ": the missing folder is
    // made, and the extension is put in capitals and not added a second time.
    EXPECT_TRUE(QFileInfo::exists(docs(QString::fromUtf8(c.file))));
}

INSTANTIATE_TEST_SUITE_P(Inputs, CreatePageTest,
                         ::testing::Values(CreateCase{"NoLocation", nullptr, "Diary", "Please enter a jotara location.", nullptr},
                                           CreateCase{"NoName", "", "   ", "Please enter a jotara name.", nullptr},
                                           CreateCase{"BadName", "", "a/b", "A jotara name cannot contain", nullptr},
                                           CreateCase{"LowerCaseExtension", "New", "Diary.pvqj", nullptr, "New/Diary.PVQJ"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SignInFixture, ProtectedCreationNeedsMatchingPasswordsAndAppliesThem)
{
    TfrmLoadDatabase form;
    form.Callback = [this] { ++m_callbacks; };
    form.ShowPage(kPageCreate);
    form.cxtedDatabaseLocation->setText(docs(QString()));
    form.cxtedDatabaseName->setText(QStringLiteral("Locked"));
    form.NextStep();
    form.rbPasswordProtect->setChecked(true);
    // Both boxes are still empty here, which gives the first of the two messages; the mismatch of
    // "pw1" and "pw2" gives the second. Neither attempt may create the file.
    form.NextStep();
    form.cxtedNewPassword->setText(QStringLiteral("pw1"));
    form.cxtedConfirmPassword->setText(QStringLiteral("pw2"));
    form.NextStep();
    EXPECT_EQ(m_messages, (QStringList{QStringLiteral("Please enter a new password."), QStringLiteral("Your password does not match.")}));
    const QString path = docs(QStringLiteral("Locked.PVQJ"));
    EXPECT_FALSE(QFileInfo::exists(path));
    form.cxtedConfirmPassword->setText(QStringLiteral("pw1"));
    form.NextStep();
    ASSERT_EQ(form.CurrentPage(), kPageImportFiles);
    // Leaving the import page completes the sign-in, so the callback runs here and not when the
    // file is created.
    form.NextStep();
    EXPECT_EQ(m_callbacks, 1);
    dmQessikDB->CloseDatabase();
    // A different password must fail as well as the right one succeed; otherwise a database
    // created without its protection would pass unnoticed.
    EXPECT_EQ(dmQessikDB->SignIn(path, kNoPasswordMarker, false), 3);
    EXPECT_EQ(dmQessikDB->SignIn(path, QStringLiteral("pw1"), false), 0);
}

TEST_F(SignInFixture, OverwritingKeepsTheOldFileWhenCreationFails)
{
    const QString path = makeDatabase(docs(QStringLiteral("Keep.PVQJ")));
    const QByteArray before = pvtest::readFile(path);
    TfrmLoadDatabase form;
    form.ShowPage(kPageCreate);
    form.cxtedDatabaseLocation->setText(docs(QString()));
    form.cxtedDatabaseName->setText(QStringLiteral("Keep"));
    m_answers = {kMrYes};
    form.NextStep();
    ASSERT_EQ(form.CurrentPage(), kPagePrivacy);
    // The folder refuses new files: the engine cannot create, the old database comes back.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    // Permissions change after the privacy page is reached, so the failure falls in the creation
    // step itself. Without write permission on the folder, no file in it can be created, renamed
    // or removed.
    QFile::setPermissions(docs(QString()), QFile::ReadOwner | QFile::ExeOwner);
    form.NextStep();
    // Write permission has to be back before the test ends, or the temporary home could not be
    // emptied.
    QFile::setPermissions(docs(QString()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(pvtest::readFile(path), before);
}

// --- backup and restore ---

class BackupFixture : public SignInFixture {
protected:
    // A database with a few articles, closed.
    QString filledDatabase(const QString& name, int articles)
    {
        const QString path = makeDatabase(docs(name));
        EXPECT_EQ(dmQessikDB->SignIn(path, kNoPasswordMarker, false), 0);
        dmQessikDB->StartTransaction();
        // The articles below refer to this group by its id 0, so it is inserted ahead of them in
        // the same transaction.
        dmQessikDB->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (0, 'Root', 0)"));
        // The GUID is the entry's number padded to 32 digits: entry 7 gets 31 zeros and a 7.
        // Sorting by GUID therefore gives the order of insertion, which articles() uses.
        for (int i = 0; i < articles; ++i)
            dmQessikDB->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, "
                                               "PQZJAR_PQZJAG_ID, PQZJAR_ARTICLE_TEXT) values (?, 0, ?, 0, ?)"),
                                {QStringLiteral("Entry %1").arg(i), QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0')),
                                 QStringLiteral("text of entry %1").arg(i)});
        dmQessikDB->Commit();
        dmQessikDB->CloseDatabase();
        return path;
    }

    static QStringList articles(const QString& path)
    {
        return rows(path, QStringLiteral("select PQZJAR_ARTICLE_TITLE || '|' || PQZJAR_ARTICLE_TEXT from PV_QZJ_ARTICLE order by PQZJAR_GUID"));
    }

    // Backs the database up through the form and waits until the form is back on the open page.
    QString backUp(TfrmLoadDatabase& form, const QString& path)
    {
        form.ShowBackupPage(path);
        // The file name is read before the step that starts the backup, since the form is back on
        // another page by the time the wait ends.
        const QString file = form.BackupFile();
        form.NextStep();
        EXPECT_TRUE(waitFor([&] { return form.FormMode() == TfrmLoadDatabase::Mode::SignIn; }));
        return file;
    }
};

// The folder and date are passed in, so the names can be foretold. A name already taken gets a
// number directly after the date, and a database without the ".PVQJ" extension gets no date even
// when one is asked for.
TEST_F(BackupFixture, BackupNamesTheArchiveByDateAndNumber)
{
    const QDate day(2025, 3, 3);
    const QString folder = docs(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    EXPECT_EQ(pv::makeBackupFileName(folder, QStringLiteral("/x/Travel.PVQJ"), true, day), folder + QStringLiteral("/Travel(03-03-2025).pvbackup"));
    pvtest::writeFile(folder + QStringLiteral("/Travel(03-03-2025).pvbackup"), "x");
    EXPECT_EQ(pv::makeBackupFileName(folder, QStringLiteral("/x/Travel.PVQJ"), true, day), folder + QStringLiteral("/Travel(03-03-2025)1.pvbackup"));
    EXPECT_EQ(pv::makeBackupFileName(folder, QStringLiteral("/x/Travel.PVQJ"), false, day), folder + QStringLiteral("/Travel.pvbackup"));
    EXPECT_EQ(pv::makeBackupFileName(folder, QStringLiteral("/x/Plain"), true, day), folder + QStringLiteral("/Plain.pvbackup"));
}

TEST_F(BackupFixture, BackupThenRestoreBesideTheOriginalKeepsEveryEntry)
{
    const QString path = filledDatabase(QStringLiteral("Diary.PVQJ"), 25);
    const QStringList before = articles(path);
    ASSERT_EQ(before.size(), 25);

    TfrmLoadDatabase form;
    form.Callback = [this] { ++m_callbacks; };
    form.SelectRecentDatabase(path);
    const QString backup = backUp(form, path);
    EXPECT_TRUE(QFileInfo::exists(backup)) << backup.toStdString();
    EXPECT_TRUE(backup.startsWith(PvJAppPathController->GetBackupPath())) << backup.toStdString();
    EXPECT_EQ(form.RecentBackups().value(0), backup);
    QStringList recentBackups;
    login().ReadRecentBackups(recentBackups);
    EXPECT_EQ(recentBackups.value(0), backup);
    // The backup is followed by signing in to the open page's selection.
    EXPECT_EQ(m_callbacks, 1);
    dmQessikDB->CloseDatabase();

    // Restoring into the database's own folder never replaces the original.
    const QByteArray original = pvtest::readFile(path);
    // "Diary.PVQJ" is already in this folder, so the restored copy has to take the next free name,
    // "Diary1.PVQJ".
    form.SetRestoreFolder(docs(QString()));
    form.ShowRestorePage();
    ASSERT_EQ(form.SelectedBackup(), backup);
    form.NextStep();
    // The restore runs while the form stays on the progress page, so leaving that page marks its
    // end, whether it worked or failed; the next assertion tells which.
    ASSERT_TRUE(waitFor([&] { return form.CurrentPage() != kPageProgress; }));
    ASSERT_EQ(form.CurrentPage(), kPageRestoreSuccess) << m_messages.join(QLatin1Char('\n')).toStdString();
    const QString restored = docs(QStringLiteral("Diary1.PVQJ"));
    EXPECT_EQ(form.lblRestoredPath->text(), restored);
    EXPECT_EQ(form.lblRestoredPath->toolTip(), restored);
    // Byte for byte, so even a change that leaves the entries readable would be noticed.
    EXPECT_EQ(pvtest::readFile(path), original);
    EXPECT_EQ(articles(restored), before);
    // Nothing of the unpacking is left beside them.
    EXPECT_EQ(QDir(docs(QString())).entryList({QStringLiteral("*.PVQJ"), QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Diary.PVQJ"), QStringLiteral("Diary1.PVQJ")}));

    // Finish signs in to the restored, unprotected database.
    form.NextStep();
    // The first call came after the backup; this second one belongs to the restored copy, as the
    // open path confirms.
    EXPECT_EQ(m_callbacks, 2);
    EXPECT_EQ(dmQessikDB->DatabasePath, restored);
}

// The message is looked for inside the reported text. "rror" leaves out the first letter so that
// both "Error" and "error" match.
struct BadBackupCase {
    const char* name;
    int kind; // 0 truncated archive, 1 archive without a database, 2 not an archive, 3 a damaged database
    const char* message;
};
void PrintTo(const BadBackupCase& c, std::ostream* os) { *os << c.name; }

class BadBackupTest : public BackupFixture, public ::testing::WithParamInterface<BadBackupCase> {};

TEST_P(BadBackupTest, IsRefusedAndLeavesTheFolderAsItWas)
{
    const BadBackupCase c = GetParam();
    const QString bad = docs(QStringLiteral("bad.pvbackup"));
    if (c.kind == 2) {
        pvtest::writeFile(bad, "this is not a zip archive at all");
    } else {
        pv::IntfPtr<IPvZipClass> zip;
        BindZipClass(zip);
        ASSERT_TRUE(zip);
        // A copy is handed to ZipFile, so the original name stays as it is for the steps that
        // follow.
        QString target = bad;
        if (c.kind == 0 || c.kind == 3) {
            const QString path = filledDatabase(QStringLiteral("Whole.PVQJ"), 10);
            if (c.kind == 3) {
                // Garbage over the page that holds the entries; the archive itself is sound.
                QByteArray bytes = pvtest::readFile(path);
                // The title is found as plain bytes in the database file. The assertion stops the
                // test if it is missing, because the damage would otherwise land in the wrong
                // place.
                const qsizetype at = bytes.indexOf("Entry 5");
                ASSERT_GT(at, 0);
                // Integer division rounds down to the start of the 8192-byte page: an offset of
                // 20000 gives 2 * 8192 = 16384.
                const qsizetype page = at / 8192 * 8192;
                // Leaves the first 16 bytes of the page alone and changes the 384 after them. XOR
                // with a value other than zero alters each byte it touches, so the damage is
                // certain.
                for (qsizetype k = page + 16; k < page + 400; ++k)
                    bytes[k] = char(bytes[k] ^ 0x5a);
                pvtest::writeFile(path, bytes);
            }
            ASSERT_TRUE(zip->ZipFile(path, target));
            if (c.kind == 0) {
                QFile f(bad);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                // Cutting the file in half removes the zip's directory, which is stored at the
                // end.
                f.resize(f.size() / 2);
            }
        } else {
            const QString note = docs(QStringLiteral("note.txt"));
            pvtest::writeFile(note, "hello");
            ASSERT_TRUE(zip->ZipFile(note, target));
        }
    }
    const QString folder = docs(QStringLiteral("RestoreHere"));
    QDir().mkpath(folder);
    TfrmLoadDatabase form;
    form.SetRestoreFolder(folder);
    // The chooser hook returns this path when the visible Browse button is clicked below.
    m_chooseAnswer[2] = bad;
    form.ShowRestorePage();
    // Chosen by browsing, as a user would.
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Browse...") && b->isVisibleTo(&form))
            b->click();
    // Makes sure that the browsing took effect before the restore starts; a different selection
    // would make the refusal meaningless.
    ASSERT_EQ(form.SelectedBackup(), bad);
    form.NextStep();
    ASSERT_TRUE(waitFor([&] { return form.CurrentPage() != kPageProgress; }));
    EXPECT_EQ(form.CurrentPage(), kPageRestore);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.first().startsWith(QStringLiteral("Failed to restore jotara."))) << m_messages.first().toStdString();
    EXPECT_TRUE(m_messages.first().contains(QString::fromUtf8(c.message))) << m_messages.first().toStdString();
    // Hidden entries count as well, so a half-unpacked database or work folder left behind would
    // fail the test. The backup itself must also survive.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(bad));
}

INSTANTIATE_TEST_SUITE_P(Archives, BadBackupTest,
                         ::testing::Values(BadBackupCase{"Truncated", 0, ""}, BadBackupCase{"NoDatabase", 1, "holds no jotara"},
                                           BadBackupCase{"NotAnArchive", 2, ""}, BadBackupCase{"DamagedDatabase", 3, "rror"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(BackupFixture, UnwritableTargetsGiveTheirMessageAndLoseNothing)
{
    // A plain file where a folder is expected stands for a folder nobody may write to (root ignores
    // permissions).
    const QString path = filledDatabase(QStringLiteral("Safe.PVQJ"), 3);
    const QByteArray database = pvtest::readFile(path);
    const QString blocker = docs(QStringLiteral("blocker"));
    pvtest::writeFile(blocker, "keep me");
    TfrmLoadDatabase form;
    form.ShowBackupPage(path);
    // The path leads through a plain file, so the archive cannot be created there under any user.
    form.SetBackupFile(blocker + QStringLiteral("/Safe.pvbackup"));
    form.NextStep();
    ASSERT_TRUE(waitFor([&] { return form.FormMode() == TfrmLoadDatabase::Mode::SignIn; }));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Failed to back up jotara.")});
    EXPECT_EQ(form.CurrentPage(), kPageOpen);
    // A backup that failed must not be offered later as one to restore from.
    EXPECT_TRUE(form.RecentBackups().isEmpty());

    // A restore into it.
    const QString backup = docs(QStringLiteral("Safe.pvbackup"));
    form.ShowBackupPage(path);
    form.SetBackupFile(backup);
    form.NextStep();
    ASSERT_TRUE(waitFor([&] { return form.FormMode() == TfrmLoadDatabase::Mode::SignIn; }));
    ASSERT_TRUE(QFileInfo::exists(backup));
    // Cleared so that the single message expected below can only come from the failed restore.
    m_messages.clear();
    form.SetRestoreFolder(blocker);
    form.ShowRestorePage();
    form.NextStep();
    ASSERT_TRUE(waitFor([&] { return form.CurrentPage() != kPageProgress; }));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.first().startsWith(QStringLiteral("Failed to restore jotara."))) << m_messages.first().toStdString();
    // The blocking file must not be replaced by a folder of the same name, and both the database
    // and its backup have to come through unchanged.
    EXPECT_EQ(pvtest::readFile(blocker), QByteArray("keep me"));
    EXPECT_EQ(pvtest::readFile(path), database);
    EXPECT_TRUE(QFileInfo::exists(backup));
}

TEST_F(BackupFixture, BackupOfANewerSchemaRestoresAndMeetsTheVersionMessage)
{
    const QString path = filledDatabase(QStringLiteral("Newer.PVQJ"), 2);
    ASSERT_EQ(dmQessikDB->SignIn(path, kNoPasswordMarker, false), 0);
    dmQessikDB->StartTransaction();
    dmQessikDB->StoreVersion(pv::kDatabaseVersion, pv::kDatabaseVersion + 1);
    dmQessikDB->Commit();
    dmQessikDB->CloseDatabase();
    pv::IntfPtr<IPvZipClass> zip;
    BindZipClass(zip);
    QString backup = docs(QStringLiteral("Newer.pvbackup"));
    // Zipped directly through the service and not through the form, so the form knows nothing of
    // this backup until it is chosen by browsing.
    ASSERT_TRUE(zip->ZipFile(path, backup));

    TfrmLoadDatabase form;
    form.Callback = [this] { ++m_callbacks; };
    form.SetRestoreFolder(docs(QStringLiteral("Restored")));
    m_chooseAnswer[2] = backup;
    form.ShowRestorePage();
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Browse...") && b->isVisibleTo(&form))
            b->click();
    form.NextStep();
    ASSERT_TRUE(waitFor([&] { return form.CurrentPage() != kPageProgress; }));
    // Restoring succeeds although the schema is too new: the version is met only when the next
    // step tries to sign in.
    ASSERT_EQ(form.CurrentPage(), kPageRestoreSuccess) << m_messages.join(QLatin1Char('\n')).toStdString();
    form.NextStep();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.first().startsWith(QStringLiteral("The version number of"))) << m_messages.first().toStdString();
    EXPECT_EQ(m_callbacks, 0);
    // The refusal must not undo the restore, so the file stays in the folder, which did not exist
    // before.
    EXPECT_TRUE(QFileInfo::exists(docs(QStringLiteral("Restored/Newer.PVQJ"))));
}

TEST_F(SignInFixture, CreatingWhereNoFolderCanBeMadeSaysSo)
{
    const QString blocker = docs(QStringLiteral("blocker"));
    pvtest::writeFile(blocker, "keep me");
    TfrmLoadDatabase form;
    form.ShowPage(kPageCreate);
    // A folder below a plain file cannot be made. The location still passes the create page, and
    // the failure shows up once the privacy page starts the creation.
    form.cxtedDatabaseLocation->setText(blocker + QStringLiteral("/sub"));
    form.cxtedDatabaseName->setText(QStringLiteral("Diary"));
    form.NextStep();
    ASSERT_EQ(form.CurrentPage(), kPagePrivacy);
    form.NextStep();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.first().contains(QStringLiteral("is unable to create jotara at this location"))) << m_messages.first().toStdString();
    EXPECT_EQ(form.CurrentPage(), kPageCreate);
    EXPECT_EQ(pvtest::readFile(blocker), QByteArray("keep me"));
}

TEST_F(BackupFixture, AbortedBackupLeavesNoArchive)
{
    // A large file keeps the zip thread busy long enough to abort it.
    const QString big = docs(QStringLiteral("Big.PVQJ"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One block is 1 MiB and is written 96 times, so the file has 96 MiB. The pseudo-random
    // content hardly compresses, which keeps the zip work long.
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 seed = 7;
    for (int i = 0; i < 96; ++i) {
        for (auto& byte : block) {
            // The unsigned arithmetic wraps at 2**32 by definition, so the data is the same on
            // every run. Starting from 7, the first seed is 1025555898, and its top byte is 61.
            seed = seed * 1664525u + 1013904223u;
            byte = char(seed >> 24);
        }
        f.write(block);
    }
    f.close();
    TPvJBackupDatabaseSettingRec settings;
    settings.DatabasePath = big;
    settings.BackupFile = docs(QStringLiteral("Big.pvbackup"));
    // Atomic because the job may report from another thread. -1 means still running, 0 failed, 1
    // finished and 2 aborted; an abort takes precedence over the success flag.
    std::atomic<int> outcome{-1};
    pv::BackupRestoreJob::Events events;
    events.finished = [&](bool ok, bool aborted, const QString&) { outcome = aborted ? 2 : (ok ? 1 : 0); };
    auto job = pv::BackupRestoreJob::startBackup(settings, events);
    // Requested immediately after the start, with most of the 96 MiB still ahead, so the job has
    // to stop early and remove whatever it has written.
    job->abort();
    ASSERT_TRUE(waitFor([&] { return outcome.load() >= 0; }));
    EXPECT_EQ(outcome.load(), 2);
    EXPECT_FALSE(QFileInfo::exists(settings.BackupFile));
}

} // namespace

// --- community account pages ---

class CommunityFixture : public SignInFixture {
protected:
    // The base set-up comes first because the steps here use its home and database module. The
    // database stays signed in for the whole test, since the account pages store their results in
    // it.
    void SetUp() override
    {
        SignInFixture::SetUp();
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvBlogService"));
        dmQeTaskManager = &m_hub;
        const QString path = makeDatabase(docs(QStringLiteral("Community.PVQJ")));
        ASSERT_EQ(dmQessikDB->SignIn(path, kNoPasswordMarker, false), 0);
    }
    void TearDown() override
    {
        // Cleared before the rest is taken down: the global points at a member of this fixture and
        // must not be left pointing at it.
        dmQeTaskManager = nullptr;
        SignInFixture::TearDown();
    }
    // Starts a local Python server and points the hub at it. Tests call this themselves, so one of
    // them can leave the address unset. An assertion that fails here ends this helper but not the
    // calling test.
    void serve()
    {
        m_peer = std::make_unique<pvtest::PythonPeer>(pvtest::programPath(PV_TEST_SOURCE_DIR "/../peers/community_peer.py"));
        ASSERT_TRUE(m_peer->started()) << m_peer->errorText().toStdString();
        m_hub.SetCommunityServiceAddress(m_peer->baseUrl());
    }
    void fillSignup(TfrmLoadDatabase& form, const QString& user, const QString& password, const QString& confirm,
                    const QString& email, const QString& name)
    {
        form.cxtedSignupUserName->setText(user);
        form.cxtedSignupPassword->setText(password);
        form.cxtedSignupConfirm->setText(confirm);
        form.cxtedSignupEmail->setText(email);
        form.cxtedSignupActualName->setText(name);
    }

    // Members are destroyed from the last to the first: the server goes first, then the hub, and
    // the libraries stay loaded until both are gone.
    pvtest::TaskHubLibraries m_libraries;
    TdmQeTaskManager m_hub;
    std::unique_ptr<pvtest::PythonPeer> m_peer;
};

TEST_F(CommunityFixture, WithoutAnAddressThePagesSayTheServiceIsNotConfigured)
{
    TfrmLoadDatabase form(nullptr, true);
    form.SetAccount(TPvQjBlogAccountInfoRec());
    EXPECT_EQ(form.lblSNSDescription->text(), QStringLiteral("The Velmoor account service is not configured."));
    // With no service to ask, the page says so in its own text, blocks the way on, and raises no
    // box.
    EXPECT_FALSE(form.btnNext->isEnabled());
    EXPECT_TRUE(m_messages.isEmpty());
}

// Each refused row spoils a single field and leaves the others valid, so its message can come only
// from the check for that field. "abcd" and "abcde" test both sides of the five-character minimum.
struct SignupCase {
    const char* name;
    const char* user;
    const char* password;
    const char* confirm;
    const char* email;
    const char* actual;
    const char* message; // nullptr: the request goes out
};
void PrintTo(const SignupCase& c, std::ostream* os) { *os << c.name; }

class SignupCheckTest : public CommunityFixture, public ::testing::WithParamInterface<SignupCase> {};

TEST_P(SignupCheckTest, ChecksEachFieldInOrder)
{
    const SignupCase c = GetParam();
    serve();
    TfrmLoadDatabase form(nullptr, true);
    form.SetAccount(TPvQjBlogAccountInfoRec());
    ASSERT_EQ(form.CurrentPage(), kPageTestConfirm);
    form.NextStep(); // "I need to create a new Velmoor account" is chosen at first
    ASSERT_EQ(form.CurrentPage(), kPageSignupInfo);
    fillSignup(form, QString::fromUtf8(c.user), QString::fromUtf8(c.password), QString::fromUtf8(c.confirm),
               QString::fromUtf8(c.email), QString::fromUtf8(c.actual));
    form.NextStep();
    if (c.message) {
        EXPECT_EQ(m_messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(form.CurrentPage(), kPageSignupInfo);
    } else {
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
        // The step to the progress page shows that the checks were passed and the request started;
        // the server's reply is not waited for.
        EXPECT_EQ(form.CurrentPage(), kPageProgress);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SignupCheckTest,
    ::testing::Values(SignupCase{"NoUser", " ", "pw", "pw", "a@b.c", "A", "Please enter your username."},
                      SignupCase{"FourCharacters", "abcd", "pw", "pw", "a@b.c", "A", "Username must have at least 5 characters."},
                      SignupCase{"NoPassword", "abcde", "", "pw", "a@b.c", "A", "Please enter your password."},
                      SignupCase{"NoConfirmation", "abcde", "pw", "", "a@b.c", "A", "Please confirm your password."},
                      SignupCase{"Mismatch", "abcde", "pw", "px", "a@b.c", "A", "Your password does not match."},
                      SignupCase{"NoEmail", "abcde", "pw", "pw", " ", "A", "Please enter your email."},
                      SignupCase{"NoName", "abcde", "pw", "pw", "a@b.c", "", "Please enter your actual name."},
                      SignupCase{"FiveCharacters", "abcde", "pw", "pw", "a@b.c", "A", nullptr}),
    [](const auto& info) { return info.param.name; });

TEST_F(CommunityFixture, RefusedSignUpMarksBothBoxesInOneMessage)
{
    serve();
    TfrmLoadDatabase form(nullptr, true);
    form.SetAccount(TPvQjBlogAccountInfoRec());
    form.NextStep();
    fillSignup(form, QStringLiteral("taken"), QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("t@x.y"), QStringLiteral("T"));
    form.NextStep();
    // The refusal comes from the server, so the event loop has to run until the box appears.
    ASSERT_TRUE(waitFor([&] { return !m_messages.isEmpty(); }));
    // Both reasons arrive in one box, separated by a blank line, so the user does not have to
    // correct one field just to hear about the other.
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("This username is already taken.\r\n\r\nThis email is already registered.")});
    EXPECT_EQ(form.CurrentPage(), kPageSignupInfo);
    // The style sheet of an unmarked box is empty, so any content shows that the box was marked;
    // the tooltip repeats the reason for that one field.
    EXPECT_FALSE(form.cxtedSignupUserName->styleSheet().isEmpty());
    EXPECT_FALSE(form.cxtedSignupEmail->styleSheet().isEmpty());
    EXPECT_EQ(form.cxtedSignupEmail->toolTip(), QStringLiteral("This email is already registered."));
}

TEST_F(CommunityFixture, SigningInStoresTheAccountWithItsJournals)
{
    serve();
    TfrmLoadDatabase form(nullptr, true);
    form.SetAccount(TPvQjBlogAccountInfoRec());
    form.rbUseSNSAccount->setChecked(true);
    form.NextStep();
    ASSERT_EQ(form.CurrentPage(), kPageSNSAccount);
    form.cxtedSNSUserName->setText(QStringLiteral("alice"));
    form.cxtedSNSPassword->setText(QStringLiteral("wrong"));
    form.NextStep();
    ASSERT_TRUE(waitFor([&] { return !m_messages.isEmpty(); }));
    EXPECT_EQ(m_messages.first(), QStringLiteral("The username or password is incorrect."));
    EXPECT_EQ(form.CurrentPage(), kPageSNSAccount);

    // Just the password is corrected on the same form, so the failed attempt must have left the
    // page usable and the user name in place.
    form.cxtedSNSPassword->setText(QStringLiteral("secret"));
    form.NextStep();
    ASSERT_TRUE(waitFor([&] { return form.result() == 1; })) << m_messages.join(QLatin1Char('\n')).toStdString();
    TPvQjBlogAccountInfoRec account;
    ASSERT_TRUE(form.TakeAccount(account));
    EXPECT_EQ(account.UserName, QStringLiteral("alice"));
    EXPECT_EQ(account.HostId, 89);
    EXPECT_EQ(account.BlogHomePage, QStringLiteral("https://alice.velmoor.example/"));
    // The account must be handed to the caller and also be known to the running session's account
    // manager.
    EXPECT_EQ(PvAmbrel->CommunityAccounts()->Account().UserName, QStringLiteral("alice"));
    QSqlQuery q(QSqlDatabase::database(dmQessikDB->connectionName(), false));
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = 1")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    // Ends the result set, so the connection carries no active query when the database is closed
    // below.
    q.finish();
    const QString dbPath = dmQessikDB->DatabasePath;
    dmQessikDB->CloseDatabase();
    // Counted again over a fresh connection after closing, which proves that the two journals were
    // committed to the file and were not just visible inside the session.
    EXPECT_EQ(rows(dbPath, QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST")), QStringList{QStringLiteral("2")});
}

TEST_F(CommunityFixture, AnExistingAccountOnlyUpdatesItsPassword)
{
    serve();
    TPvQjBlogAccountInfoRec existing;
    existing.Present = true;
    existing.UserName = QStringLiteral("alice");
    existing.Password = QStringLiteral("old");
    TfrmLoadDatabase form(nullptr, true);
    // An account marked as present skips the choice between signing up and signing in. Its page
    // opens with the user name locked, no way back, and a button that updates the password.
    form.SetAccount(existing);
    EXPECT_EQ(form.CurrentPage(), kPageSNSAccount);
    EXPECT_FALSE(form.cxtedSNSUserName->isEnabled());
    EXPECT_EQ(form.btnNext->text(), QStringLiteral("&Update"));
    EXPECT_FALSE(form.btnBack->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velmoor Account"));
}
