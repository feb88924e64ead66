// Data steps 17 and 18 of the article module on a file made by the script up to version 16.
#include "ArticleFixture.h"

#include "core/db/PvQjSchemaEngine.h"

#include <gtest/gtest.h>

using namespace pvtest;

// Fills a version 16 file with old-style data, runs the script from there to version 18 and reads
// the tables directly to see what the two steps made of it.
TEST(ArticleUpgrade, KeywordsBecomeTagsAndEveryDraftFolderEntryBecomesADraft)
{
    TempDatabase old(16);
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    // A folder listed before its parent, both below "My Drafts", and one elsewhere.
    for (const auto& [id, parent] : {std::pair{-202, -10}, std::pair{-201, -202}, std::pair{-203, -1}})
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_PID, PQZJAG_NAME, PQZJAG_TYPE) values (?, ?, 'Folder', 2)"),
                    {id, parent});
    // 501 lies two levels deep, 503 one level, 504 directly in the drafts folder and 502 outside
    // it.
    for (const auto& [id, group] : {std::pair{501, -201}, std::pair{502, -203}, std::pair{503, -202}, std::pair{504, -10}})
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                                   "values (?, 'Entry', 0, ?, ?)"),
                    {id, QString::number(id).leftJustified(32, QLatin1Char('0')), group});
    // Host 1, account 601 and blog 701 exist only because each row refers to the one before and
    // the keyword row needs a blog.
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                               "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (1, 'Host', 'h.example', '/', 1, 1, ?)"),
                {QString(32, QLatin1Char('B'))});
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID) values (601, 'A', 'me', 1)"));
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) values (701, 'L', '1', 601)"));
    // A duplicate first, blank parts, and later keywords that must still arrive.
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_BLOG_PROP (PQZJABP_ID, PQZJABP_PQZJAR_ID, PQZJABP_PQZJBL_ID, PQZJABP_KEYWORD) "
                               "values (1, 502, 701, 'sea, SEA, , sun ,  sand')"));
    // The rows are committed before the engine takes over the connection.
    db->Commit();

    TPvQjSchemaRunOptions options;
    // Starting at 16 with 18 as the last version runs just the two steps under test.
    options.LastVersion = 18;
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), 16, options);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    const QString c = db->connectionName();
    // The five parts "sea", "SEA", blank, "sun" and "sand" become three tags: parts are trimmed,
    // blanks skipped, and the second spelling of sea is dropped without ending the loop.
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJAT_TAG_NAME from PV_QZJ_ARTICLE_TAG where PQZJAT_PQZJAR_ID = 502 order by 1")),
              (QStringList{QStringLiteral("sand"), QStringLiteral("sea"), QStringLiteral("sun")}));
    // The three entries from the drafts chain move to group -2 and get the draft mark Y. Entry 502
    // keeps its folder and gets N.
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJAR_ID, PQZJAR_PQZJAG_ID, PQZJAR_DRAFT from PV_QZJ_ARTICLE order by 1")),
              (QStringList{QStringLiteral("501|-2|Y"), QStringLiteral("502|-203|N"), QStringLiteral("503|-2|Y"), QStringLiteral("504|-2|Y")}));
    // The emptied subfolders -201 and -202 are gone, while -10 itself and the unrelated -203
    // remain.
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJAG_ID from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID in (-10, -201, -202, -203) order by 1")),
              (QStringList{QStringLiteral("-203"), QStringLiteral("-10")}));
    // Moving the entries must neither lose nor duplicate a GUID: four entries, four values.
    EXPECT_EQ(queryRows(c, QStringLiteral("select count(distinct PQZJAR_GUID) from PV_QZJ_ARTICLE")), QStringList{QStringLiteral("4")});
}
