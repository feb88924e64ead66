/*
 * Builds a working program environment around each wizard test and takes it down again afterwards.
 * SetUp signs in to a database copy, creates the hub and the account and list modules on it, and
 * publishes each one through the global pointer that the wizard code reads. The hub calls back
 * through two hosts: one records what it is asked, the other passes microblog results on to the
 * account module. Message boxes and opened links go through replaceable hooks, so a test queues
 * its answers beforehand and reads afterwards what was asked and opened. TearDown puts the hooks
 * back and then clears each pointer before its object is destroyed.
 */
#pragma once
// The microblog wizards as the program runs them: the real hub on the real microblog service (talking
// to the loopback microblog peer), a template database copy with the account, list and friend data
// modules on it, the application options, the community account manager. Message boxes are answered
// by the test and opened addresses are captured (the test's "browser").
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/UiTestSupport.h"

#include "blog_accounts/PvJSNSAccountManager.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "microblog_ui/PvJMicroBlogImages.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "task_hub/dmQeTaskManager.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace mbwizard {

constexpr std::int32_t kJiwai = 2; // a service of sign-in kind 0 (user name and password)
const QString kPasskey = QStringLiteral("{5B1E0C3A-7D21-4A55-9F0E-2C6B8A4D9E10}");

// What the hub asks above itself: main-window messages are recorded.
class RecordingHubHost : public IPvJQeTaskHubHost {
public:
    // Stored as one row of three numbers under the lock, so a reader should hold the same lock
    // while the hub may still be posting.
    void PostMainWindowMessage(int msg, qintptr w, qintptr l) override
    {
        std::lock_guard g(lock);
        posts.append({msg, w, l});
    }
    // This list holds what the hub itself asks to open; the fixture has its own list of the same
    // name for addresses that go through the link opener.
    void OpenURL(const QString& url) override { opened.append(url); }
    std::mutex lock;
    QList<QList<qintptr>> posts;
    QStringList opened;
};

// The hub's microblog completions reach the account data module, as the program's host does; the
// program always has its notes module, so users' details (their pictures) are taken in.
class AccountDataHost : public IPvJQeTaskMicroBlogHost {
public:
    bool HasNotesModule() override { return true; }
    // Follows the global pointer, so the answer turns to false as soon as TearDown clears it. The
    // methods below use that pointer without a check, so the hub has to ask this first.
    bool HasAccountData() override { return dmMicroBlogAccount != nullptr; }
    bool GetAccount(std::int32_t id, bool withServerInfo, TPvLkMicroBlogAccountRec& account) override
    {
        TPvLkMicroBlogAccountRec found;
        dmMicroBlogAccount->GetAccount(id, withServerInfo, found);
        // The lookup goes into a local record, so the caller's account stays untouched when false
        // is returned. Id 0 is refused even if the record that comes back also carries 0.
        if (id == 0 || found.AccountId != id)
            return false;
        account = found;
        return true;
    }
    bool FollowerCountChanged(std::int32_t accountId, std::int32_t count) override
    {
        return dmMicroBlogAccount->FollowerCountDiffers(accountId, count);
    }
    bool SetFollowerCount(std::int32_t accountId, std::int32_t count) override
    {
        return dmMicroBlogAccount->UpdateFollowerCount(accountId, count);
    }
    QByteArray LoadUserPicture(std::int32_t accountId, const QString& serverUserId) override
    {
        return dmMicroBlogAccount->LoadUserPicture(accountId, serverUserId);
    }
    bool DeleteFriend(std::int32_t accountId, const QString& serverUserId) override
    {
        return dmMicroBlogAccount->DeleteFriend(accountId, serverUserId);
    }
    bool SaveFriend(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendRec& user) override
    {
        // A positive result from AddFriend counts as saved, zero or a negative one as failed. The
        // record is passed by reference, so what the module changes in it reaches the hub.
        return dmMicroBlogAccount->AddFriend(accountId, friendKind, user) > 0;
    }
    void MergeFriendList(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendArray& users,
                         TPvLkMicroBlogFriendArray& needDetails) override
    {
        // Both arrays are the hub's own, so whatever the module puts into needDetails goes
        // straight back to the caller.
        dmMicroBlogAccount->SaveFriends(accountId, friendKind, users, needDetails);
    }
    bool SaveUserDetail(const TPvLkMicroBlogFriendRec& user, std::int32_t accountId) override
    {
        return dmMicroBlogAccount->SaveUserDetail(accountId, user);
    }
    void SetLatestStatusIds(std::int32_t accountId, int listKind, const QString& newestId, double newestDate) override
    {
        dmMicroBlogAccount->SetListLatestIds(accountId, listKind, newestId, newestDate);
    }
};

// One message box as it was asked.
struct Asked {
    TPvJMessageIcon icon = TPvJMessageIcon::None;
    QString text;
};

// A derived fixture that overrides SetUp has to call this one first and stop if HasFatalFailure is
// true, because the modules do not exist after a failed sign-in.
class MicroBlogWizardFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::useMicroBlogPeerSettings();
        pvtest::loadTaskHubLibraries();
        pvtest::loadServiceLibraries({"PvLkImageRes", "PvLkSystemRes"});
    }

    void SetUp() override
    {
        // The peer is one shared instance and the images are cleared through a static call, so
        // what an earlier test left in them has to go before this one starts.
        pvtest::MicroBlogPeer::instance().reset();
        PvJMicroBlogImages::Clear();
        PvJAppPathController = new TPvJAppPathController(pvtest::programPath(PV_BIN_DIR) + QStringLiteral("/PvJotara"));
        PvQjFileStorage = new TPvQjFileStorage(settings.path());
        // Built on file 1 of the storage, which therefore has to exist first. setOption writes to
        // the same file.
        PvAmbrel = new TPvAmbrel(PvQjFileStorage->FilePath(1));
        // A failed assertion returns from this function only. The test body is then skipped, but
        // TearDown still runs, with the module pointers empty.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        images = std::make_unique<TdmImages>();
        dmImages = images.get();
        hub = std::make_unique<TdmQeTaskManager>();
        // Both hosts are in place before the token is set and the jobs are loaded, so anything
        // asked during loading finds them. The account module is created later in this function.
        hub->SetHost(&hubHost);
        hub->SetMicroBlogHost(&accountHost);
        // Alerts are swallowed, so no alert window opens over the wizard under test.
        hub->DesktopAlert().SetPresenter([](const TPvQjAlertInfoRec&) {});
        hub->SetDatabaseToken(token, QString());
        hub->LoadJobs(db);
        dmQeTaskManager = hub.get();
        list = std::make_unique<TdmMicroBlogList>();
        list->Store = db->MicroBlogAccount();
        dmMicroBlogList = list.get();
        accounts = std::make_unique<TdmMicroBlogAccount>();
        accounts->Store = db->MicroBlogAccount();
        // The store and the passkey have to be set before LoadData reads the accounts.
        accounts->StorePasskey = kPasskey;
        dmMicroBlogAccount = accounts.get();
        accounts->LoadData();

        // Each box is recorded and then answered from the front of the queue. With an empty queue
        // the default result is used, then the first button's, then kMrOk. With answers {7}, the
        // first box returns 7; a second one with DefaultResult 0 and no buttons returns kMrOk.
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            asked.push_back({r.Icon, r.Text});
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return r.DefaultResult ? r.DefaultResult : (r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result);
        });
        // The address is recorded before browse runs, so browse already finds it in the list.
        // Without a browse function the opening is reported as successful.
        previousOpener = pv::setLinkOpener([this](const QString& address) {
            opened.append(address);
            return browse ? browse(address) : true;
        });
    }

    void TearDown() override
    {
        // Comes first because objects waiting for deletion may still use the modules and hooks
        // that go next.
        uitest::flushDeletes();
        pv::setLinkOpener(previousOpener);
        pv::setMessageService(previousMessages);
        // The pointer is cleared before its object is destroyed, so code running during the
        // destruction sees null and not a half-destroyed module. The order is the reverse of
        // SetUp.
        dmMicroBlogAccount = nullptr;
        accounts.reset();
        dmMicroBlogList = nullptr;
        list.reset();
        dmQeTaskManager = nullptr;
        hub.reset();
        dmImages = nullptr;
        images.reset();
        delete PvAmbrel;
        PvAmbrel = nullptr;
        delete PvQjFileStorage;
        PvQjFileStorage = nullptr;
        delete PvJAppPathController;
        PvJAppPathController = nullptr;
    }

    // A value of the application options (sections "Services", "MicroBlog").
    void setOption(const QString& section, const QString& key, const QString& value)
    {
        // The options object is a temporary, gone at the end of this statement. Call this before
        // the wizard that should see the value is created.
        TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).WriteString(section, key, value);
    }

    // A stored account of the service (sign-in kind 0 by default), loaded into the module.
    std::int32_t storeAccount(const QString& name, const QString& user, std::int32_t hostId = kJiwai)
    {
        TPvLkMicroBlogAccountRec a;
        a.AccountName = name;
        a.Username = user;
        a.AccountUserId = QStringLiteral("id-") + user;
        a.DisplayName = QStringLiteral("Display ") + user;
        a.HostId = hostId;
        a.Password = QStringLiteral("pw-") + user;
        QString error;
        // The record goes in without an id, and the id is read back from it after the save. EXPECT
        // is used because an ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE(accounts->UpdateAccount(a, &error)) << error.toStdString();
        return a.AccountId;
    }

    QStringList askedTexts() const
    {
        QStringList out;
        for (const Asked& a : asked)
            out << a.text;
        return out;
    }

    // Reads the database file by its path and not through the modules, so it shows what was really
    // stored.
    QStringList rows(const QString& sql) { return pvtest::queryRowsOfFile(file.path(), sql); }

    pvtest::TempFolder settings;
    pvtest::TempDatabase file;
    // Declared after the database file and so released before it is removed.
    pv::IntfPtr<IPvQjDBTask> db = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    // The hub is given the addresses of both hosts. They are declared before it and so outlive it.
    RecordingHubHost hubHost;
    AccountDataHost accountHost;
    std::unique_ptr<TdmImages> images;
    std::unique_ptr<TdmQeTaskManager> hub;
    std::unique_ptr<TdmMicroBlogList> list;
    std::unique_ptr<TdmMicroBlogAccount> accounts;
    pv::MessageService previousMessages;
    pv::LinkOpener previousOpener;
    // Collects over the whole test and is not emptied between steps, so comparing the complete
    // list also proves that no further box appeared.
    std::vector<Asked> asked;
    std::deque<int> answers;
    QStringList opened;
    // The test's browser: called with every opened address (after it is recorded).
    std::function<bool(const QString&)> browse;
};

} // namespace mbwizard
