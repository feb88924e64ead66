// The started program loads the microblog services and the stored accounts after sign-in and connects
// them: "Update Message" is on, the notes learn the account's service, online deletions have a way.
#include "ProgramStart.h"
#include "../editor/ArticleTestSupport.h"
#include "common/ProgramPath.h"
#include "core/db/DbTestSupport.h"
#include "main_window/dmMainFunction.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "notes/PvQjMyNotes.h"
#include "notes/dmNotes.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

// Starts the program once for the suite on a temporary database that already holds one microblog
// account, then checks what the start left in the global modules. The account row has to be in the
// file before the session is loaded, because the test reads it back through those modules. The
// shared flag started turns true after both steps, so a failed start ends the test at its first
// assertion.
constexpr std::int32_t kMbAccount = 5401;

class MicroBlogStartup : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        database = new pvtest::TempDatabase();
        pvtest::addUnfiledCollection(database->path());
        // written before secrets were sealed: read as it is
        pvtest::execOn(database->path(),
                       QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                                      "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) "
                                      "values (?, 'u1', 'Started', 'me', 'Me', 'old password', 2, '')"),
                       {kMbAccount});
        if (!pvtest::StartProgramOn(database->path(), pvtest::programPath(PV_BIN_DIR)))
            return;
        pvtest::LoadSession();
        started = true;
    }
    static void TearDownTestSuite()
    {
        // The program's objects go first, while the database file they were started on still
        // exists. The check skips this when a failed start left no dmQessikDB.
        if (dmQessikDB)
            FreeApplicationObjects();
        delete database;
        database = nullptr;
    }

    static inline pvtest::TempDatabase* database = nullptr;
    static inline bool started = false;
};

TEST_F(MicroBlogStartup, AccountsAndServicesAreLoadedAndConnected)
{
    ASSERT_TRUE(started) << "the program did not start";
    ASSERT_TRUE(dmMicroBlogAccount);
    EXPECT_GT(dmMicroBlogAccount->cdsMicroBlogServiceProvider->recordCount(), 0);
    EXPECT_TRUE(dmMicroBlogAccount->HasAccounts());
    TPvLkMicroBlogAccountRec account;
    dmMicroBlogAccount->GetAccount(kMbAccount, false, account);
    EXPECT_EQ(account.AccountName, QStringLiteral("Started"));
    EXPECT_EQ(account.Password, QStringLiteral("old password"));
    EXPECT_TRUE(dmMainFunction->acWriteMicroBlog->isEnabled());
    // Module and callback are both asserted, since the next statements call through them and a
    // null one would crash the run.
    ASSERT_TRUE(dmNotes && dmNotes->MessageServices.AccountService);
    TPvJNoteAccountServiceRec service;
    EXPECT_TRUE(dmNotes->MessageServices.AccountService(kMbAccount, service));
    // 2 is the PQZJMBA_HOST_ID written with the account in the suite's set-up.
    EXPECT_EQ(service.HostId, 2);
    ASSERT_TRUE(PvQjMyNotes);
    EXPECT_TRUE(bool(PvQjMyNotes->OnRequestDeleteStatus));
}

} // namespace
