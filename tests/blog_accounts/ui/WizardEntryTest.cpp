// How the account wizard starts and ends: adding asks for the community account only while the
// community service is configured; only one wizard runs at a time; Cancel on the pages closes with
// the result its caption stands for.
#include "WizardFixture.h"

#include "blog_accounts/PvJCommunityAccountSetup.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccountPages.h"

#include <QLabel>
#include <QRadioButton>

using namespace wizardtest;

namespace {

const QString kCommunityQuestion =
    "To share your feeling and thoughts with other members of web jotara community, you will need to set up your web jotara "
    "account first. Do you want to set up now?";

class WizardEntry : public WizardFixture {
protected:
    void TearDown() override
    {
        CommunityAccountSetupRunner() = {};
        WizardFixture::TearDown();
    }
};

TEST_F(WizardEntry, AddingAsksForTheCommunityAccountOnlyWhileTheServiceIsConfigured)
{
    struct Case {
        const char* name;
        bool configured;
        bool account;
        int answer;        // to the question, when asked
        bool setUpSaves;   // the community set-up ends with the account saved
        bool asked;
        bool shown;        // page 31 came up
        bool freeBlogOffered;
    };
    const Case cases[] = {
        {"no service, no account", false, false, 0, false, false, true, false},
        {"no service, account", false, true, 0, false, false, true, false},
        {"service, account", true, true, 0, false, false, true, true},
        {"service, no account, No", true, false, kMrNo, false, true, false, false},
        {"service, no account, Yes, set up", true, false, kMrYes, true, true, true, true},
        {"service, no account, Yes, set-up cancelled", true, false, kMrYes, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        answers.clear();
        PvAmbrel->CommunityAccounts()->SetAccount({});
        if (c.account)
            haveCommunityAccount();
        hub->SetCommunityServiceAddress(c.configured ? QStringLiteral("https://velmoor.example/") : QString());
        int setUps = 0;
        CommunityAccountSetupRunner() = [&](QWidget*) {
            ++setUps;
            if (!c.setUpSaves)
                return kMrCancel;
            haveCommunityAccount();
            return kMrOk;
        };
        if (c.answer)
            answers.push_back(c.answer);
        bool shown = false;
        bool offered = false;
        int back = -1;
        const int result = run(0, 0, QString(), [&](TfrmPvJWizardBlogAccount* w) {
            shown = w->GetActivePageIndex() == TfrmPvJWizardBlogAccount::pgNewAccount;
            offered = w->rbSignUpOstrel->isEnabled();
            back = w->acBack->isEnabled();
            EXPECT_TRUE(w->IsNew);
        });
        EXPECT_EQ(askedTexts().contains(kCommunityQuestion), c.asked);
        EXPECT_EQ(setUps, c.answer == kMrYes ? 1 : 0);
        EXPECT_EQ(shown, c.shown);
        if (c.shown) {
            EXPECT_EQ(offered, c.freeBlogOffered);
            EXPECT_EQ(back, 0);
        } else {
            EXPECT_EQ(result, 0);
        }
    }
}

TEST_F(WizardEntry, OneWizardAtATime)
{
    QPointer<TfrmPvJWizardBlogAccount> second;
    int secondResult = -1;
    bool eventsKept = false;
    TfrmPvJWizardBlogAccount* runningInside = nullptr;
    run(0, 0, QString(), [&](TfrmPvJWizardBlogAccount* w) {
        runningInside = TfrmPvJWizardBlogAccount::Running();
        EXPECT_EQ(runningInside, w);
        second = new TfrmPvJWizardBlogAccount();
        secondResult = second->Execute(1, 0, QString());
        uitest::flushDeletes();
        // The first still has its hub events and stays up.
        eventsKept = bool(hub->OnRSDComplete) && bool(hub->OnGetBlogListsComplete);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(TfrmPvJWizardBlogAccount::Running(), w);
    });
    EXPECT_NE(runningInside, nullptr);
    EXPECT_EQ(secondResult, 0);
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(eventsKept);
    EXPECT_EQ(TfrmPvJWizardBlogAccount::Running(), nullptr);
    // Closed, the wizard lets go of the hub's events.
    EXPECT_FALSE(hub->OnRSDComplete);
    EXPECT_FALSE(hub->OnGetUserInfoComplete);
}

// Asked from a running wizard, the community set-up runs a wizard of its own meanwhile.
TEST_F(WizardEntry, CommunitySetUpFromARunningWizardRunsItsOwnWizard)
{
    int innerResult = -1;
    bool innerWasFirst = false;
    bool goesOn = false;
    bool eventsBack = false;
    run(0, 0, QString(), [&](TfrmPvJWizardBlogAccount* w) {
        hub->SetCommunityServiceAddress(QStringLiteral("https://velmoor.example/"));
        CommunityAccountSetupRunner() = [&](QWidget*) {
            innerWasFirst = TfrmPvJWizardBlogAccount::Running() == nullptr;
            auto* inner = new TfrmPvJWizardBlogAccount();
            uitest::whenModal(
                [inner](QWidget* m) {
                    if (m == inner)
                        inner->acCancel->trigger();
                },
                w);
            innerResult = inner->Execute(6, 0, QString());
            haveCommunityAccount();
            return kMrOk;
        };
        answers.push_back(kMrYes);
        goesOn = w->AskCommunityAccountFirst();
        eventsBack = TfrmPvJWizardBlogAccount::Running() == w && bool(hub->OnRSDComplete);
    });
    EXPECT_TRUE(innerWasFirst);
    EXPECT_EQ(innerResult, kMrCancel);
    EXPECT_TRUE(goesOn);
    EXPECT_TRUE(eventsBack);
}

TEST_F(WizardEntry, CancelOnAPageClosesWithItsCaptionsResult)
{
    struct Case {
        const char* name;
        int page;
        std::uint8_t cancelKind;
        int result;
    };
    const Case cases[] = {
        {"close", 0, 1, kMrOk},
        {"own caption", 9, 0, kMrOk},
        {"cancel", 3, 2, kMrCancel},
        {"skip elsewhere", 7, 3, kMrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = run(0, 0, QString(), [&](TfrmPvJWizardBlogAccount* w) {
            TPvQjPageInfoRec info = PvJBlogAccountPageInfo(c.page);
            info.CancelButton.CaptionKind = c.cancelKind;
            info.CancelButton.Caption = QStringLiteral("Done");
            w->ShowPage(info);
            w->acCancel->trigger();
        });
        EXPECT_EQ(result, c.result);
    }
}

} // namespace
