#pragma once
// The blog account wizard as the program runs it: the real task hub on the real service libraries,
// a full-schema database copy with the article library's blog tree loaded, the community account
// manager, the application options that name the service addresses. Message boxes are answered by
// the test, opened addresses are captured, and status pauses take no time.
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/UiTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "blog_accounts/dmBloggingDB.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <memory>

namespace wizardtest {

// What the hub reaches above itself; only the opened addresses are watched.
class RecorderHubHost : public IPvJQeTaskHubHost {
public:
    void OpenURL(const QString& url) override { opened.append(url); }
    QStringList opened;
};

// One message box as it was asked.
struct Asked {
    TPvJMessageIcon icon = TPvJMessageIcon::None;
    QString text;
};

using Drive = std::function<void(TfrmPvJWizardBlogAccount*)>;

class WizardFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::loadTaskHubLibraries();
        pvtest::loadServiceLibraries({"PvLkHTMLTask", "PvLkImageRes", "PvLkSystemRes"});
    }

    void SetUp() override
    {
        PvJAppPathController = new TPvJAppPathController(pvtest::programPath(PV_BIN_DIR) + QStringLiteral("/PvJotara"));
        PvQjFileStorage = new TPvQjFileStorage(settings.path());
        setService(QStringLiteral("HomePageAddress"), QStringLiteral("https://www.larkspan.example"));
        setService(QStringLiteral("SupportMailAddress"), QStringLiteral("support@larkspan.example"));
        PvAmbrel = new TPvAmbrel(PvQjFileStorage->FilePath(1));

        db = pvtest::newDataModule();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        dmBloggingDB = &bloggingDB;
        module = std::make_unique<TdmMyArticle>();
        dmMyArticle = module.get();
        module->Load();

        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetHost(&host);
        hub->SetDatabaseToken(db->DBAuthenticateToken, db->Passkey);
        dmQeTaskManager = hub.get();

        TfrmPvJWizardBlogAccount::StatusPauseMs() = 0;
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            asked.push_back({r.Icon, r.Text});
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return r.DefaultResult ? r.DefaultResult : (r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result);
        });
        previousOpener = pv::setLinkOpener([this](const QString& address) {
            opened.append(address);
            return true;
        });
    }

    void TearDown() override
    {
        uitest::flushDeletes();
        pv::setLinkOpener(previousOpener);
        pv::setMessageService(previousMessages);
        dmQeTaskManager = nullptr;
        hub.reset();
        dmMyArticle = nullptr;
        module.reset();
        dmBloggingDB = nullptr;
        dmQessikDB = nullptr;
        if (db)
            db->CloseDatabase();
        db.reset();
        delete PvAmbrel;
        PvAmbrel = nullptr;
        delete PvQjFileStorage;
        PvQjFileStorage = nullptr;
        delete PvJAppPathController;
        PvJAppPathController = nullptr;
    }

    // A [Services] value of the application options.
    void setService(const QString& key, const QString& value)
    {
        TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).WriteString(QStringLiteral("Services"), key, value);
    }

    // The community account as the manager holds it after sign-in (nothing stored).
    void haveCommunityAccount()
    {
        TPvQjBlogAccountInfoRec a;
        a.Present = true;
        a.Id = 1;
        a.UserName = QStringLiteral("alice");
        a.Password = QStringLiteral("Ä & < ' \"");
        a.HostId = 89;
        PvAmbrel->CommunityAccounts()->SetAccount(a);
    }

    // One blog account with blogs (ids from 701), loaded into the article library's tree.
    void addAccount(int id, const QString& name, int blogs)
    {
        pvtest::execOn(file.path(),
                       QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                      "PQZJBA_USERHASH) values (?, ?, 'me', 7, '')"),
                       {id, name});
        for (int i = 0; i < blogs; ++i)
            pvtest::execOn(file.path(),
                           QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, "
                                          "PQZJBL_TYPE) values (?, ?, 'x', ?, 1)"),
                           {id * 100 + i + 1, QStringLiteral("Blog %1").arg(id * 100 + i + 1), id});
        module->Load();
    }

    // Runs the wizard; drive acts on it once it is up and must end it (else Cancel is pressed until
    // it closes). Returns Execute's result.
    int run(int mode, int accountId, const QString& text, const Drive& drive)
    {
        QPointer<TfrmPvJWizardBlogAccount> wizard = new TfrmPvJWizardBlogAccount();
        uitest::whenModal([drive, wizard](QWidget* w) {
            auto* shown = qobject_cast<TfrmPvJWizardBlogAccount*>(w);
            if (!shown || shown != wizard)
                return;
            drive(shown);
            for (int i = 0; i < 10 && wizard && wizard->isVisible(); ++i)
                wizard->acCancel->trigger();
            if (wizard && wizard->isVisible())
                wizard->reject();
        });
        const int result = wizard->Execute(mode, accountId, text);
        uitest::flushDeletes();
        return result;
    }

    QStringList askedTexts() const
    {
        QStringList out;
        for (const Asked& a : asked)
            out << a.text;
        return out;
    }

    pvtest::TempFolder settings;
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db;
    TdmBloggingDB bloggingDB;
    std::unique_ptr<TdmMyArticle> module;
    RecorderHubHost host;
    std::unique_ptr<TdmQeTaskManager> hub;
    pv::MessageService previousMessages;
    pv::LinkOpener previousOpener;
    std::vector<Asked> asked;
    std::deque<int> answers;
    QStringList opened;
};

} // namespace wizardtest
