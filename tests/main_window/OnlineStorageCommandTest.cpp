// "Online Storage" and "Web Album Account" of the global actions and the routines other parts call:
// off with a reason while the program has not given the wizards, else each runs its wizard the way
// it is asked (start page, new FTP account, web album set-up, new photo-sharing account). My Album's
// "Account" follows the web album command; the Options drop-down offers "Online Storage".
#include "../photos/PhotosFixture.h"
#include "MainWindowSandbox.h"

#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "main_window/dmMainFunction.h"
#include "main_window/frmPvJMain.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Records each wizard run and answers with the result set for it.
struct WizardRuns {
    QStringList runs;
    QList<QWidget*> owners;
    bool result = true;

    void install()
    {
        TPvJOnlineStorageRunners& r = OnlineStorageRunners();
        auto record = [this](const char* name) {
            return [this, name](QWidget* owner) {
                runs << QString::fromLatin1(name);
                owners << owner;
                return result;
            };
        };
        r.RunOnlineStorageSetup = record("online storage");
        r.RunFTPAccountSetup = record("new FTP account");
        r.RunImageUploadMethodSetup = record("web album set-up");
        r.RunPhotoSharingSetup = record("new photo-sharing account");
    }
};

class OnlineStorageCommands : public ::testing::Test {
protected:
    void TearDown() override { OnlineStorageRunners() = TPvJOnlineStorageRunners(); }
};

TEST_F(OnlineStorageCommands, AreOffWithTheirReasonWithoutTheWizards)
{
    TdmMainFunction functions;
    for (QAction* action : {functions.acOnlineStorageSetup, functions.acImageUploadMethod}) {
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_FALSE(action->isEnabled());
        EXPECT_FALSE(action->statusTip().isEmpty());
    }
    EXPECT_FALSE(functions.RunOnlineStorageSetup());
    EXPECT_FALSE(functions.RunFTPAccountSetup());
    EXPECT_FALSE(functions.RunImageUploadMethodSetup());
    EXPECT_FALSE(functions.RunPhotoSharingSetup());
}

TEST_F(OnlineStorageCommands, RunTheWizardTheyNameAndAnswerItsResult)
{
    WizardRuns wizards;
    wizards.install();
    TdmMainFunction functions;
    EXPECT_EQ(functions.acOnlineStorageSetup->text(), QStringLiteral("Online Storage"));
    EXPECT_EQ(functions.acImageUploadMethod->text(), QStringLiteral("Web Album Account"));
    for (QAction* action : {functions.acOnlineStorageSetup, functions.acImageUploadMethod}) {
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        EXPECT_TRUE(action->statusTip().isEmpty()) << action->objectName().toStdString();
    }
    functions.acOnlineStorageSetup->trigger();
    functions.acImageUploadMethod->trigger();
    EXPECT_EQ(wizards.runs, (QStringList{"online storage", "web album set-up"}));

    struct Case {
        const char* name;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"online storage", [&] { return functions.RunOnlineStorageSetup(true); }},
        {"new FTP account", [&] { return functions.RunFTPAccountSetup(); }},
        {"web album set-up", [&] { return functions.RunImageUploadMethodSetup(); }},
        {"new photo-sharing account", [&] { return functions.RunPhotoSharingSetup(); }},
    };
    for (const bool result : {true, false}) {
        wizards.result = result;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            wizards.runs.clear();
            EXPECT_EQ(c.run(), result);
            EXPECT_EQ(wizards.runs, QStringList{QString::fromLatin1(c.name)});
        }
    }
}

class MyAlbumAccountCommand : public photostest::PhotosModule, protected MainWindowSandbox {
protected:
    void SetUp() override
    {
        PhotosModule::SetUp();
        setUpSandbox();
        uploads->Refresh();
    }
    void TearDown() override
    {
        dmMainFunction = nullptr;
        OnlineStorageRunners() = TPvJOnlineStorageRunners();
        tearDownSandbox();
        PhotosModule::TearDown();
    }
};

TEST_F(MyAlbumAccountCommand, AccountOnTheWebAlbumGroupRunsTheWebAlbumSetUp)
{
    WizardRuns wizards;
    wizards.install();
    TdmMainFunction functions;
    dmMainFunction = &functions;
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    ASSERT_TRUE(w.acWebAlbumAccount);
    EXPECT_TRUE(w.acWebAlbumAccount->isEnabled());
    w.acWebAlbumAccount->trigger();
    EXPECT_EQ(wizards.runs, QStringList{"web album set-up"});
    // "Online Storage" sits in the Options drop-down of every tab, between Options and Proxy.
    int menus = 0;
    for (QToolButton* button : w.dxribMain->findChildren<QToolButton*>()) {
        if (button->defaultAction() != w.acOptions || !button->menu())
            continue;
        ++menus;
        EXPECT_EQ(button->menu()->actions(),
                  (QList<QAction*>{w.acOptions, functions.acOnlineStorageSetup, functions.acProxySetup}));
    }
    EXPECT_EQ(menus, 4);
    functions.acOnlineStorageSetup->trigger();
    EXPECT_EQ(wizards.runs, (QStringList{"web album set-up", "online storage"}));
    // Switched off later (the wizards gone), the page's command follows.
    functions.acImageUploadMethod->setEnabled(false);
    EXPECT_FALSE(w.acWebAlbumAccount->isEnabled());
}

} // namespace
