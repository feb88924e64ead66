/*
 * Loads the service libraries once, then gives each test a signed-in temporary database, with the
 * globals dmQessikDB and dmMyArticle pointing at the fixture's own objects. Only one article group
 * is filled in beforehand; a test builds the rest with the row helpers. Callers choose the ids,
 * and these tie the rows together: a blog names its account, a post its entry and blog, a comment
 * its post and blog. Every helper commits, so the rows are in place when it returns. Messages are
 * recorded and answered with OK.
 */
#pragma once
// A database with the community account (id 1) and another account, their blog lists, entries
// published on them and comments on the posts, for the comment browser and the link library.
#include "core/db/DbTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/ui/PvJLibDlg.h"
#include "common/ProgramPath.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>
#include <memory>

namespace pvtest {

// The service libraries the comment page and its view come from, loaded as the program loads them.
inline void loadCommentBrowserLibraries()
{
    // A local static is initialised once per process, so later tests skip the loading.
    static const bool loaded = [] {
        // The folder has to be set before the first LoadServiceLibrary call below.
        pv::setServiceLibraryFolder(programPath(PV_BIN_DIR));
        for (const char* lib : {"PvSystemService", "PvLkImageRes", "PvLkSystemRes", "PvLkHTMLEditor"})
            LoadServiceLibrary(QString::fromLatin1(lib));
        return true;
    }();
    (void)loaded;
}

class CommentBrowserDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the sign-in and the message handler, so the libraries are in place for all
        // that follows.
        loadCommentBrowserLibraries();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        dmMyArticle = module.get();
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        // entry() files every article under group -2, which is this row.
        run("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)");
    }
    // Puts the message service back and clears the globals while the objects they point to are
    // still alive.
    void TearDown() override
    {
        pv::setMessageService(previous);
        dmMyArticle = nullptr;
        dmQessikDB = nullptr;
    }
    void run(const QString& sql, const QVariantList& params = {})
    {
        db->Execute(sql, params);
        db->Commit();
    }
    // Lets the helpers pass plain literals, read as UTF-8, and hands them to the overload above.
    void run(const char* sql, const QVariantList& params = {}) { run(QString::fromUtf8(sql), params); }
    void account(int id, const QString& name)
    {
        run("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
            "values (?, ?, 'me', 7, '')",
            {id, name});
    }
    void blog(int id, int accountId, const QString& name, int type = 1)
    {
        // The list id is the row id as text, so blog 5 gets "5".
        run("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) values (?, ?, ?, ?, ?)",
            {id, name, QString::number(id), accountId, type});
    }
    void entry(int id, const QString& title)
    {
        // The GUID is the id padded with zeros to 32 characters: entry 7 gets 31 zeros and a 7.
        // Different ids therefore give different GUIDs.
        run("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
            "values (?, ?, 0, ?, -2)",
            {id, title, QString::number(id).rightJustified(32, QLatin1Char('0'))});
    }
    // A post row with its own id; serverId empty: not published. kind 1 is a page.
    void post(int id, int articleId, int blogId, const QString& serverId, const QVariant& permalink, const QDate& date,
              const QTime& time = QTime(12, 0), int kind = 0)
    {
        // The GUID is built as in entry(), from the post's own id. The date and time go into
        // separate columns.
        run("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_GUID, "
            "PQZJPP_PERMALINK, PQZJPP_POST_DATE, PQZJPP_POST_TIME, PQZJPP_TYPE) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, articleId, blogId, serverId, QString::number(id).rightJustified(32, QLatin1Char('0')), permalink, date, time, kind});
    }
    void comment(int postId, int blogId, const QString& serverId, const QString& author, const QString& content,
                 const QString& link, const QDateTime& when)
    {
        // The parent hash is left empty and the status is 1 for every comment made here.
        run("insert into PV_QZJ_POST_COMMENT (PQZJPCM_COMMENT_ID, PQZJPCM_COMMENT_ID_HASH, PQZJPCM_COMMENT_PID_HASH, PQZJPCM_CONTENT, "
            "PQZJPCM_PERMALINK, PQZJPCM_STATUS, PQZJPCM_PUBLISH_DATE, PQZJPCM_PQZJPP_ID, PQZJPCM_PQZJBL_ID, PQZJPCM_AUTHOR_NAME) "
            "values (?, ?, '', ?, ?, 1, ?, ?, ?, ?)",
            {serverId, hashOf(serverId), content, link, when, postId, blogId, author});
    }
    // Pads the id to eight characters behind an H, so "12" becomes "H00000012"; a longer id is
    // kept whole. Being static and separate, it lets a test work out the hash that comment()
    // stored.
    static QString hashOf(const QString& serverId) { return QStringLiteral("H") + serverId.rightJustified(8, QLatin1Char('0')); }

    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    // Declared after db, so it is destroyed while the database object still exists.
    std::unique_ptr<TdmMyArticle> module = std::make_unique<TdmMyArticle>();
    pv::MessageService previous;
    QStringList messages;
};

} // namespace pvtest
