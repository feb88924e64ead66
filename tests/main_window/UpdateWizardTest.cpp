// The check-for-update wizard against version texts served by a loopback http.server through the
// hub and the system service's version process: newer, none, failures, the three-button question,
// and addresses that are not web addresses.
#include "common/ServiceLibraries.h"
#include "article_library/EntryTaskFixture.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "core/PvAmbrel.h"
#include "main_window/dmMainFunction.h"
#include "main_window/frmPvJWizardVersionCheck.h"
#include "core/framAboutImageForPvLk.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QDeadlineTimer>
#include <QPointer>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

using pvtest::WaitFor;

namespace {

// Runs update checks against version texts that a loopback server hands out from a temporary
// folder. A test writes the text, points the hub's address at it and opens the wizard or asks the
// hub directly; the answer arrives while the test pumps events, and the wizard then shows its main
// page or closes itself with a message. Message boxes and link openings are replaced by recorders,
// so tests compare lists instead of facing real dialogs or a browser. The about box is tested at
// the end, without the server.
QByteArray VersionText(const char* version, const char* extra = "")
{
    // Each key has a line of its own ending in a colon, and its value follows on the next. "2.5"
    // gives version 2.5 and version_no "2.5 build 9". The extra text comes last, after the new_msg
    // value, so it has to start with a key line.
    return QByteArray("version:\n") + version + "\nversion_no:\n" + version + " build 9\nurl:\nhttps://example.org/get\nnew_msg:\nFaster.\n" + extra;
}

// Each test gets its own folder, server and hub. The recorders capture this fixture, so they must
// be taken out again before it is destroyed.
class UpdateWizard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder is set first, because the library is then loaded by name alone.
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvSystemService"));
    }
    void SetUp() override
    {
        server = std::make_unique<pvtest::PythonPeer>(pvtest::programPath(PV_TEST_SOURCE_DIR "/../system_service/version_server.py"),
                                                      QStringList{temp.path()});
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        dmQeTaskManager = &hub;
        // The version all texts are measured against: 2.5 and 3.0 are newer, 2.0 is the same and
        // 1.5 is older.
        hub.CurrentVersion = 2.0;
        // Answers each message at once, so nothing blocks. A nonzero answer is returned as it is;
        // 0 means the test chose none, and the first button's result is used, or kMrOk when there
        // are no buttons.
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer ? answer : (r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result);
        });
        previousOpener = pv::setLinkOpener([this](const QString& address) {
            opened << address;
            return true;
        });
    }
    void TearDown() override
    {
        // The wizard goes first, while the hub is still reachable. If it has already deleted
        // itself the pointer is null, and deleting null does nothing.
        delete wizard.data();
        dmQeTaskManager = nullptr;
        pv::setLinkOpener(previousOpener);
        pv::setMessageService(previousMessages);
    }

    // Serves the text and checks; returns once the wizard shows an answer or is gone.
    void Check(const QByteArray& text)
    {
        pvtest::writeFile(temp.file(QStringLiteral("version.txt")), text);
        hub.VersionCheckAddress = server->baseUrl() + QStringLiteral("/version.txt");
        CheckAt();
    }
    void CheckAt()
    {
        wizard = TfrmPvJWizardVersionCheck::OpenCheckNow();
        // Null is tested first, because the wizard may delete itself during the wait. A failed
        // ASSERT leaves only this helper, so callers look at the wizard again before using it.
        ASSERT_TRUE(WaitFor([&] {
            return wizard.isNull() || !wizard->isVisible() || wizard->GetActivePageIndex() == TfrmPvJWizardVersionCheck::PageMain;
        }));
    }

    pvtest::TempFolder temp;
    std::unique_ptr<pvtest::PythonPeer> server;
    pvtest::TaskHubLibraries libraries;
    TdmQeTaskManager hub;
    // Turns null when the wizard is destroyed, which is how the tests see that it is gone.
    QPointer<TfrmPvJWizardVersionCheck> wizard;
    QStringList messages;
    QStringList opened;
    int answer = 0;
    pv::MessageService previousMessages;
    pv::LinkOpener previousOpener;
};

TEST_F(UpdateWizard, NewerVersionListsItAndDownloadOpensTheAddress)
{
    Check(VersionText("2.5"));
    ASSERT_FALSE(wizard.isNull());
    EXPECT_TRUE(wizard->NewVersionShown());
    EXPECT_EQ(wizard->BodyText(), QStringLiteral("Please click \"Download\" to upgrade to the latest version immediately."));
    const QStringList lines = wizard->MemoText().split(u'\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Current version: ")));
    EXPECT_EQ(lines.mid(1, 5), (QStringList{QString(), QStringLiteral("New version: 2.5 build 9"), QString(),
                                            QStringLiteral("Download link: https://example.org/get"), QString()}));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Faster.")));
    // Next acts as Download on this page. The text carries no dialog_msg, so the address opens
    // without a question.
    wizard->acNext->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/get")});
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UpdateWizard, SameOrOlderVersionSaysNoUpdate)
{
    for (const char* version : {"2.0", "1.5"}) {
        Check(VersionText(version));
        ASSERT_FALSE(wizard.isNull());
        EXPECT_FALSE(wizard->NewVersionShown()) << version;
        EXPECT_EQ(wizard->BodyText(), QStringLiteral("No update is available at this moment."));
        EXPECT_FALSE(wizard->acNext->isVisible());
        wizard->acCancel->trigger();
        // The closed wizard is deleted by a posted event, which is delivered here by hand so that
        // the pointer is null for the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(wizard.isNull());
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateWizard, FailuresSayTryAgainAndOpenNothing)
{
    // An empty file, a text without keys, and a version that is not a number all count as
    // failures, not as "no update".
    const QByteArray texts[] = {QByteArray(), QByteArray("no keys at all\n"), QByteArray("version:\nlatest\nversion_no:\nx\n")};
    for (const QByteArray& text : texts) {
        messages.clear();
        Check(text);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(wizard.isNull()) << text.constData();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Update check failed. Please try again later.")}) << text.constData();
    }
    // A missing file, and no address configured at all.
    for (const QString& address : {server->baseUrl() + QStringLiteral("/missing.txt"), QString()}) {
        messages.clear();
        hub.VersionCheckAddress = address;
        // Not Check(), which would put the working address back.
        CheckAt();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(wizard.isNull());
        EXPECT_EQ(messages, QStringList{QStringLiteral("Update check failed. Please try again later.")});
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateWizard, DialogMessageAsksAndOpensOnlyWebAddresses)
{
    // The message count includes the question itself: 1 means only the question was asked, 2 means
    // a refusal followed it. Cancel opens nothing even though both addresses are given.
    const struct {
        const char* extra;
        int answer;
        QStringList opened;
        int messages;
    } cases[] = {
        {"dialog_msg:\nGet it?\ndialog_action_yes:\nhttps://example.org/yes\ndialog_action_no:\nhttp://example.org/no\n", kMrNo,
         {QStringLiteral("http://example.org/no")}, 1},
        {"dialog_msg:\nGet it?\ndialog_action_yes:\nhttps://example.org/yes\ndialog_action_no:\nhttp://example.org/no\n", kMrCancel, {}, 1},
        {"dialog_msg:\nGet it?\ndialog_action_yes:\nhttps://example.org/yes\n", kMrYes, {QStringLiteral("https://example.org/yes")}, 1},
        // Not a web address: refused with a message.
        {"dialog_msg:\nGet it?\ndialog_action_yes:\nfile:///etc/passwd\n", kMrYes, {}, 2},
    };
    for (const auto& c : cases) {
        opened.clear();
        messages.clear();
        // Set before Next is triggered, since the recorder returns it at the moment the question
        // is asked.
        answer = c.answer;
        Check(VersionText("3.0", c.extra));
        ASSERT_FALSE(wizard.isNull());
        wizard->acNext->trigger();
        EXPECT_EQ(opened, c.opened) << c.extra;
        EXPECT_EQ(messages.size(), c.messages) << c.extra;
        // value(0) gives an empty string when nothing was recorded, so a missing question fails
        // the comparison instead of reading past the end.
        EXPECT_EQ(messages.value(0), QStringLiteral("Get it?")) << c.extra;
    }
}

// The automatic check stays quiet unless the text names a newer version; then its answer reaches
// one wizard, kept while open, which shows the new-version page without a check of its own.
TEST_F(UpdateWizard, AutomaticCheckShowsOnlyANewerVersionInOneWizard)
{
    QList<TPvLkVersionUpdateResultRec> found;
    hub.OnNewVersionFound = [&](const TPvLkVersionUpdateResultRec& r) { found << r; };
    // Counts answers sent to the hook for checks the user asked for; automatic checks must leave
    // it at 0.
    int manualAnswers = 0;
    hub.OnVersionChecked = [&](const TPvLkVersionUpdateResultRec&) { ++manualAnswers; };
    const auto automaticCheck = [&](const QByteArray& text, const QString& address) {
        pvtest::writeFile(temp.file(QStringLiteral("version.txt")), text);
        hub.VersionCheckAddress = address;
        const int checks = hub.VersionChecks;
        hub.CheckForNewVersion(false);
        // The count has to rise even for an empty address, so a quiet result is known to come from
        // a check that was made.
        EXPECT_EQ(hub.VersionChecks, checks + 1);
        // Quiet answers leave nothing to wait for: give the download its time, then look.
        const QDeadlineTimer settle(1500);
        // Ends as soon as a newer version is reported; a quiet case takes the full 1.5 seconds, so
        // the five below need about 7.5 seconds.
        while (!settle.hasExpired() && found.isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    const QString address = server->baseUrl() + QStringLiteral("/version.txt");
    // The last two hold a newer version in the file, so only the missing file or the empty address
    // can keep them quiet.
    const struct {
        QByteArray text;
        QString address;
    } quiet[] = {{VersionText("2.0"), address}, {VersionText("1.5"), address}, {QByteArray("no keys\n"), address},
                 {VersionText("2.5"), server->baseUrl() + QStringLiteral("/missing.txt")}, {VersionText("2.5"), QString()}};
    for (const auto& q : quiet) {
        automaticCheck(q.text, q.address);
        EXPECT_TRUE(found.isEmpty()) << q.text.constData() << q.address.toStdString();
    }
    automaticCheck(VersionText("2.5"), address);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].NewVersion);
    EXPECT_EQ(found[0].VersionText, QStringLiteral("2.5 build 9"));
    EXPECT_EQ(manualAnswers, 0);
    EXPECT_TRUE(messages.isEmpty());

    wizard = TfrmPvJWizardVersionCheck::ShowVersionUpdateResult(found[0]);
    ASSERT_FALSE(wizard.isNull());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardVersionCheck::PageMain);
    EXPECT_TRUE(wizard->NewVersionShown());
    EXPECT_TRUE(wizard->MemoText().contains(QStringLiteral("New version: 2.5 build 9")));
    // A second answer while it is open lands in the same wizard.
    found[0].VersionText = QStringLiteral("2.6");
    // The same window comes back, now showing the second answer's version.
    EXPECT_EQ(TfrmPvJWizardVersionCheck::ShowVersionUpdateResult(found[0]), wizard.data());
    EXPECT_TRUE(wizard->MemoText().contains(QStringLiteral("New version: 2.6")));
    wizard->acNext->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/get")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard.isNull());
    // Closed, the next answer opens a new one.
    wizard = TfrmPvJWizardVersionCheck::ShowVersionUpdateResult(found[0]);
    ASSERT_FALSE(wizard.isNull());
    EXPECT_TRUE(wizard->isVisible());
}

// The command reads the address from [Services] VersionCheckAddress at each check and keeps one
// wizard: a second command while it is open brings that one forward.
TEST_F(UpdateWizard, CommandUsesTheAddressSettingAndKeepsOneWizard)
{
    const QString options = temp.file(QStringLiteral("AppOption.ini"));
    pvtest::writeFile(temp.file(QStringLiteral("version.txt")), VersionText("2.5"));
    {
        // The inner block ends the writer before TPvAmbrel opens the same file.
        pv::IniFile ini(options);
        ini.WriteString(QStringLiteral("Services"), QStringLiteral("VersionCheckAddress"), server->baseUrl() + QStringLiteral("/version.txt"));
    }
    for (const char* lib : {"PvLkImageRes", "PvLkSystemRes"})
        LoadServiceLibrary(QString::fromLatin1(lib));
    auto ambrel = std::make_unique<TPvAmbrel>(options);
    PvAmbrel = ambrel.get();
    TdmMainFunction functions;
    ASSERT_TRUE(functions.acCheckForUpdate->isEnabled());
    functions.acCheckForUpdate->trigger();
    wizard = functions.VersionWizard();
    ASSERT_FALSE(wizard.isNull());
    // The wait also ends if the wizard goes away, as it does on failure; the next ASSERT tells the
    // two outcomes apart.
    ASSERT_TRUE(WaitFor([&] { return wizard.isNull() || wizard->GetActivePageIndex() == TfrmPvJWizardVersionCheck::PageMain; }));
    ASSERT_FALSE(wizard.isNull());
    EXPECT_TRUE(wizard->NewVersionShown());
    functions.acCheckForUpdate->trigger();
    EXPECT_EQ(functions.VersionWizard(), wizard.data());
    wizard->acCancel->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard.isNull());
    // The command lets go of the deleted wizard, so a later check can open a fresh one.
    EXPECT_EQ(functions.VersionWizard(), nullptr);

    // No address configured: the check fails with the message, nothing is opened.
    {
        pv::IniFile ini(options);
        ini.WriteString(QStringLiteral("Services"), QStringLiteral("VersionCheckAddress"), QString());
    }
    // A new object is made to read the changed file. The assignment destroys the old one, so the
    // global has to be pointed at the new one before the command runs again.
    ambrel = std::make_unique<TPvAmbrel>(options);
    PvAmbrel = ambrel.get();
    functions.acCheckForUpdate->trigger();
    wizard = functions.VersionWizard();
    // With no address the wizard may be gone before the wait starts, which the null test allows
    // for.
    ASSERT_TRUE(WaitFor([&] { return wizard.isNull() || !wizard->isVisible(); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Update check failed. Please try again later.")});
    EXPECT_TRUE(opened.isEmpty());
    PvAmbrel = nullptr;
}

// The checking page says what it waits for, with its animation running until the answer, Back and
// Next hidden and only "&Cancel"; the answer stops the animation.
TEST_F(UpdateWizard, CheckingPageAnimatesUntilTheAnswer)
{
    pvtest::writeFile(temp.file(QStringLiteral("version.txt")), VersionText("2.5"));
    hub.VersionCheckAddress = server->baseUrl() + QStringLiteral("/version.txt");
    // Opened directly, because Check() returns only after the checking page has been left.
    wizard = TfrmPvJWizardVersionCheck::OpenCheckNow();
    ASSERT_FALSE(wizard.isNull());
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Check For Update"));
    EXPECT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardVersionCheck::PageChecking);
    EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Checking New Update"));
    EXPECT_EQ(wizard->lblPageDescription->text(), QStringLiteral("Connecting to server..."));
    EXPECT_TRUE(wizard->CheckingRuns());
    EXPECT_FALSE(wizard->acBack->isVisible());
    EXPECT_FALSE(wizard->acNext->isVisible());
    EXPECT_EQ(wizard->acCancel->text(), QStringLiteral("&Cancel"));
    ASSERT_TRUE(WaitFor([&] { return wizard->GetActivePageIndex() == TfrmPvJWizardVersionCheck::PageMain; }));
    EXPECT_FALSE(wizard->CheckingRuns());
    EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("New Version Found"));
    // With a result on show there is nothing left to cancel, so the same action now puts the
    // update off.
    EXPECT_EQ(wizard->acCancel->text(), QStringLiteral("&Later"));
    EXPECT_FALSE(wizard->acBack->isVisible());
}

// The wizard has a window of its own; activated while another window of the program is modal, it
// hands the front to that window.
TEST_F(UpdateWizard, ActivatedUnderAModalWindowBringsThatWindowForward)
{
    // Filled in by hand, so no check or server answer is involved.
    TPvLkVersionUpdateResultRec result;
    result.NewVersion = true;
    result.VersionText = QStringLiteral("2.5");
    wizard = TfrmPvJWizardVersionCheck::ShowVersionUpdateResult(result);
    ASSERT_FALSE(wizard.isNull());
    EXPECT_TRUE(wizard->isWindow());
    EXPECT_EQ(wizard->parentWidget(), nullptr);
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    // show() rather than exec(), which would not return to the test while the dialog is open.
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    QApplication::setActiveWindow(wizard.data());
    // Sent by hand, so the wizard handles an activation whatever the platform makes of the request
    // above.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(wizard.data(), &activate);
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &modal; }, 3000));
}

// The about box: the image library's two about pictures fill its picture panel, the content panel
// takes the theme's colour, and Close ends it.
TEST(AboutBox, ShowsTheAboutPicturesAndCloses)
{
    // This test does not use the fixture, so it sets the library folder itself.
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvLkImageRes"));
    TfrmPvJDlgAbout box;
    ASSERT_NE(box.framAboutImage, nullptr);
    EXPECT_EQ(box.framAboutImage->parentWidget(), box.pnPicture);
    EXPECT_TRUE(box.framAboutImage->HasPictures());
    EXPECT_EQ(box.framAboutImage->imgLeft->pixmap().height(), 76);
    // Shown before measuring, because sizes and positions are settled only once the layout has
    // run.
    box.show();
    EXPECT_EQ(box.framAboutImage->width(), box.pnPicture->width()) << "the strip fills its panel";
    EXPECT_LT(box.framAboutImage->imgLeft->x(), box.framAboutImage->imgRight->x());
    EXPECT_EQ(box.acOk->text(), QStringLiteral("Close"));
    TPvQjThemeInfoRec theme;
    // The lowest byte is red: 0x99 red, 0x66 green, 0x33 blue, the order QColor takes below.
    theme.LightBackground = 0x00336699; // BGR
    box.ApplyTheme(theme);
    EXPECT_EQ(box.pnContent->palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
}

} // namespace
