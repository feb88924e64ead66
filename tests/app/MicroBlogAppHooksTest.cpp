// The microblog account data reaches the modules above it through the program's hooks: "Update
// Message" is on only while an account exists, the notes' message rows learn each account's service
// and rules, and deleting a message online goes through the account data.
#include "app/PvJAppMicroBlog.h"
#include "app/PvJTaskHubMicroBlogHost.h"
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "main_window/dmMainFunction.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"
#include "notes/PvQjMyNotes.h"
#include "notes/dmNotes.h"
#include "companion/PvQjDBTask/IPvQjDBTaskNote.h"

#include <QAction>
#include <gtest/gtest.h>
#include <memory>

using namespace pvtest;

namespace {

class MicroBlogAppHooks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadServiceLibraries({"PvQjDBTask"}); }

    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        functions = std::make_unique<TdmMainFunction>();
        dmMainFunction = functions.get();
        notes = std::make_unique<TdmNotes>();
        dmNotes = notes.get();
        accounts = std::make_unique<TdmMicroBlogAccount>();
        accounts->Store = db->MicroBlogAccount();
        accounts->StorePasskey = QStringLiteral("passkey");
        // one service whose retweets name their sender and carry a comment
        TPvLkMicroBlogServerInfoRec service;
        service.ServiceCode = 2;
        service.Name = QStringLiteral("Peer");
        service.AdditionalInfo.RetweetRule.Flags = 2 | 32;
        accounts->AddProvider(service);
    }

    void TearDown() override
    {
        PvJDisconnectAppMicroBlog();
        accounts.reset();
        dmNotes = nullptr;
        notes.reset();
        dmMainFunction = nullptr;
        functions.reset();
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    std::unique_ptr<TdmMainFunction> functions;
    std::unique_ptr<TdmNotes> notes;
    std::unique_ptr<TdmMicroBlogAccount> accounts;
};

TEST_F(MicroBlogAppHooks, UpdateMessageFollowsWhetherAnAccountExists)
{
    QAction* write = functions->acWriteMicroBlog;
    accounts->LoadData();
    PvJConnectAppMicroBlog();
    EXPECT_FALSE(write->isEnabled());

    TPvLkMicroBlogAccountRec account;
    account.AccountName = QStringLiteral("Mine");
    account.Username = QStringLiteral("me");
    account.HostId = 2;
    QString error;
    ASSERT_TRUE(accounts->UpdateAccount(account, &error)) << error.toStdString();
    EXPECT_TRUE(write->isEnabled());
    EXPECT_TRUE(write->statusTip().isEmpty());

    // a refused delete leaves it on; the last account gone turns it off
    EXPECT_FALSE(accounts->DeleteAccount(account.AccountId + 1, &error));
    EXPECT_TRUE(write->isEnabled());
    ASSERT_TRUE(accounts->DeleteAccount(account.AccountId, &error)) << error.toStdString();
    EXPECT_FALSE(write->isEnabled());
}

TEST_F(MicroBlogAppHooks, MessageRowsLearnTheAccountsServiceAndRules)
{
    TPvLkMicroBlogAccountRec account;
    account.AccountName = QStringLiteral("Mine");
    account.Username = QStringLiteral("me");
    account.HostId = 2;
    QString error;
    ASSERT_TRUE(accounts->UpdateAccount(account, &error)) << error.toStdString();
    PvJConnectAppMicroBlog();
    ASSERT_TRUE(notes->MessageServices.AccountService);
    struct Case {
        const char* name;
        std::int32_t accountId;
        bool known;
        std::int32_t hostId;
        bool senderInOriginal;
        bool comment;
    };
    const Case cases[] = {
        {"the account", account.AccountId, true, 2, true, true},
        {"an unknown account", account.AccountId + 9, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvJNoteAccountServiceRec service;
        EXPECT_EQ(notes->MessageServices.AccountService(c.accountId, service), c.known);
        EXPECT_EQ(service.HostId, c.hostId);
        EXPECT_EQ(service.SenderInOriginalRetweet, c.senderInOriginal);
        EXPECT_EQ(service.CommentOnRetweet, c.comment);
    }
}

// The hub's account questions are answered by the account data module, its secrets included.
TEST_F(MicroBlogAppHooks, TheHubsAccountSlotsAskTheAccountData)
{
    TPvLkMicroBlogAccountRec account;
    account.AccountName = QStringLiteral("Mine");
    account.Username = QStringLiteral("me");
    account.Password = QStringLiteral("secret pw");
    account.HostId = 2;
    QString error;
    ASSERT_TRUE(accounts->UpdateAccount(account, &error)) << error.toStdString();
    TPvJTaskHubMicroBlogHost host({});
    EXPECT_TRUE(host.HasAccountData());

    TPvLkMicroBlogAccountRec read;
    ASSERT_TRUE(host.GetAccount(account.AccountId, true, read));
    EXPECT_EQ(read.AccountName, QStringLiteral("Mine"));
    EXPECT_EQ(read.Password, QStringLiteral("secret pw"));
    TPvLkMicroBlogAccountRec untouched;
    untouched.AccountName = QStringLiteral("untouched");
    EXPECT_FALSE(host.GetAccount(account.AccountId + 1, true, untouched));
    EXPECT_EQ(untouched.AccountName, QStringLiteral("untouched"));

    QList<std::int32_t> counts;
    accounts->OnFollowerCountChanged = [&](std::int32_t, std::int32_t count) { counts << count; };
    EXPECT_TRUE(host.FollowerCountChanged(account.AccountId, 7));
    EXPECT_TRUE(host.SetFollowerCount(account.AccountId, 7));
    EXPECT_FALSE(host.FollowerCountChanged(account.AccountId, 7));
    EXPECT_EQ(accounts->GetAccountFollowerCount(account.AccountId), 7);
    EXPECT_EQ(counts, QList<std::int32_t>{7});

    host.SetLatestStatusIds(account.AccountId, 1, QStringLiteral("991"), 45000.5);
    QString newest;
    double date = 0;
    TPvQjExecResultRec r;
    db->MicroBlogAccount()->GetListLatestIds(account.AccountId, 1, newest, date, r);
    EXPECT_EQ(newest, QStringLiteral("991"));
}

// A message of an account that is gone, or without the account data or the hub, is refused with its
// reason: nothing is asked of the service.
TEST_F(MicroBlogAppHooks, DeleteRequestsWithoutTheirAccountAreRefused)
{
    TPvLkMicroBlogPostRec post;
    post.ServerPostId = QStringLiteral("53");
    post.AccountId = 77;
    QString error;
    EXPECT_FALSE(PvJRequestDeleteMicroBlogStatus(post, false, false, error)); // no hub in this test
    EXPECT_EQ(error, QStringLiteral("Published messages cannot be deleted: no microblog account can be reached."));
    TdmMicroBlogAccount* data = dmMicroBlogAccount;
    dmMicroBlogAccount = nullptr;
    error.clear();
    EXPECT_FALSE(PvJRequestDeleteMicroBlogStatus(post, true, true, error));
    EXPECT_FALSE(error.isEmpty());
    dmMicroBlogAccount = data;
}

// The account wizard's share message is saved as a note by the notes module, which gives it its id;
// without the module the hook refuses with the notes' message. Shutting down clears the hook.
TEST_F(MicroBlogAppHooks, TheWizardsShareMessageIsSavedThroughTheNotesModule)
{
    PvJConnectAppMicroBlog();
    ASSERT_TRUE(PvJMicroBlogSaveNoteHook());
    TPvQjNoteInfoRec note;
    note.Content = QStringLiteral("I share \"Mine\" 好 & 100%");
    QString error;
    EXPECT_FALSE(PvJMicroBlogSaveNoteHook()(note, error));
    EXPECT_EQ(error, QStringLiteral("Error saving note."));
    EXPECT_EQ(note.Id, 0);
    {
        TPvQjMyNotes myNotes;
        myNotes.NoteStore = db->Note();
        PvQjMyNotes = &myNotes;
        error.clear();
        const bool saved = PvJMicroBlogSaveNoteHook()(note, error);
        PvQjMyNotes = nullptr;
        ASSERT_TRUE(saved) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
    }
    dmNotes = notes.get();
    ASSERT_GT(note.Id, 0);
    TPvLkNoteDataController stored;
    TPvQjExecResultRec r;
    ASSERT_TRUE(db->Note()->GetNote(note.Id, stored, r)) << r.Message.toStdString();
    ASSERT_EQ(stored.Notes.size(), 1);
    EXPECT_EQ(stored.Notes[0].Content, note.Content);

    PvJDisconnectAppMicroBlog();
    EXPECT_FALSE(PvJMicroBlogSaveNoteHook());
}

} // namespace
