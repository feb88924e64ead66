// The keyword search of the article store: title or plain text, letter case aside (non-ASCII too),
// the keyword taken literally (quotes, % and _ are plain characters), failures reported.
#include "core/db/DbTestSupport.h"

#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"
#include "core/db/FirebirdEmbedded.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

class EntrySearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        pvtest::addUnfiledCollection(file.path());
    }

    std::int64_t Add(const QString& title, const QString& text, double date, bool draft = false)
    {
        TPvQjDBEntryRec e;
        e.CollectionId = -2;
        e.ArticleType = 0;
        e.EntryDate = date;
        e.EntryTime = 0.25;
        e.Title = title;
        e.PlainText = text;
        e.Draft = draft;
        TPvQjExecResultRec r;
        task->Article()->SaveEntry(e, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return e.Id;
    }

    QList<std::int64_t> Find(const QString& keyword, TPvQjExecResultRec* failure = nullptr)
    {
        TPvJArticleSearchInfoRec info;
        info.Keyword = keyword;
        TPvJArticleSearchResultArray rows;
        TPvQjExecResultRec r;
        const int count = Store()->Search(info, rows, r);
        if (failure)
            *failure = r;
        else
            EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        EXPECT_EQ(count, rows.size());
        QList<std::int64_t> ids;
        for (const auto& row : rows)
            ids << row.Id;
        return ids;
    }

    pv::IntfPtr<IPvQjDBTaskArticleSearch> Store()
    {
        auto store = pv::queryInterface<IPvQjDBTaskArticleSearch>(task->Article());
        EXPECT_TRUE(store);
        return store;
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
};

TEST_F(EntrySearch, MatchesTitleOrTextLiterallyAndIgnoringCase)
{
    const auto river = Add(QStringLiteral("River walk"), QStringLiteral("Cold morning by the water."), 45001);
    const auto sale = Add(QStringLiteral("Shopping"), QStringLiteral("Everything was 50% off, even item_7."), 45002);
    const auto quote = Add(QStringLiteral("O'Brien's visit"), QStringLiteral("He said \"hello\"."), 45003);
    const auto anger = Add(QStringLiteral("Ärger im Büro"), QStringLiteral("Schöne Grüße aus Zürich"), 45004);
    const auto cyrillic = Add(QStringLiteral("Письмо"), QStringLiteral("Привет из Москвы"), 45005);

    const struct {
        const char* keyword;
        QList<std::int64_t> ids; // newest entry date first
    } cases[] = {
        {"river", {river}},                 // title, other case
        {"WATER", {river}},                 // text only
        {"%", {sale}},                      // no wildcard: only the text with a percent sign
        {"50%", {sale}},
        {"_", {sale}},
        {"it_m", {}},                       // "_" is no single-character wildcard ("item")
        {"'", {quote}},
        {"\"hello\"", {quote}},
        {"ärger", {anger}},                 // non-ASCII letters ignore case too
        {"grüße", {anger}},
        {"ZÜRICH", {anger}},
        {"москвы", {cyrillic}},
        {"ПИСЬМО", {cyrillic}},
        {"o", {anger, quote, sale, river}}, // the Cyrillic "о" is another letter
        {"nothing like this", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(QString::fromUtf8(c.keyword)), c.ids) << c.keyword;
    // Blanks around the keyword do not count.
    EXPECT_EQ(Find(QStringLiteral("  river  ")), QList<std::int64_t>{river});
}

// The rows of the plain statement the search replaces: title or text CONTAINING the keyword,
// newest date first, equal dates by the higher id.
QList<std::int64_t> statementRows(const QString& path, const QString& keyword, QString* error = nullptr)
{
    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("reference"));
    pv::fb::Error fail;
    if (!pv::fb::openConnection(c, path, &fail)) {
        ADD_FAILURE() << fail.message.toStdString();
        return {};
    }
    QList<std::int64_t> ids;
    {
        QSqlQuery q(QSqlDatabase::database(c, false));
        q.prepare(QStringLiteral("select PQZJAR_ID from PV_QZJ_ARTICLE where PQZJAR_ARTICLE_TITLE containing ? "
                                 "or PQZJAR_ARTICLE_TEXT containing ? order by PQZJAR_ARTICLE_DATE desc, PQZJAR_ID desc"));
        q.bindValue(0, keyword);
        q.bindValue(1, keyword);
        if (!q.exec() && error)
            *error = q.lastError().text();
        while (q.next())
            ids << q.value(0).toLongLong();
        if (q.lastError().isValid() && error)
            *error = q.lastError().text();
    }
    pv::fb::closeConnection(c);
    return ids;
}

// Non-ASCII letters, empty and missing texts, texts beyond the search table's row (and far beyond
// one blob segment) and equal dates: the search finds what the plain statement finds, in its
// order, on one connection and split over several.
TEST_F(EntrySearch, FindsWhatThePlainStatementFindsRowForRow)
{
    const QString words = QStringLiteral("grey river under the old bridge ");
    for (int i = 0; i < 37; ++i) {
        QString text = words.repeated(i % 5 == 0 ? 3000 : 3); // some texts beyond one row of the search table
        if (i % 3 == 0)
            text += QStringLiteral(" Heron");
        if (i % 7 == 0)
            text.prepend(QStringLiteral("Straße "));
        Add(QStringLiteral("Day %1%2").arg(i).arg(i % 4 == 0 ? QStringLiteral(" heron") : QString()), text, 45000 + i % 6);
    }
    Add(QStringLiteral("Ελληνικά"), QStringLiteral("Καλημέρα από την Αθήνα, ΟΔΟΣ"), 45001);
    Add(QStringLiteral("Письмо"), QStringLiteral("Привет из Москвы"), 45002);
    Add(QStringLiteral("日記"), QStringLiteral("今日は晴れ 🌞 sunny"), 45003);
    Add(QStringLiteral("Crème brûlée"), QString(), 45004);                                   // empty text
    Add(QStringLiteral("Ärger"), QStringLiteral("x").repeated(8190) + QStringLiteral("ÜBER"), 45005); // across the row's width
    Add(QStringLiteral("50% off"), QStringLiteral("O'Brien said \"item_7\""), 45001);
    {
        // An entry without any text at all.
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("fixture"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, file.path(), &error));
        QSqlQuery(QSqlDatabase::database(c, false))
            .exec(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, "
                                 "PQZJAR_PQZJAG_ID, PQZJAR_ARTICLE_DATE) values (9001, 'No text heron', 0, 'NOTEXT', -2, '2023-01-01')"));
        pv::fb::closeConnection(c);
    }
    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("search"));
    pv::fb::Error error;
    ASSERT_TRUE(pv::fb::openConnection(c, file.path(), &error));
    QSqlDatabase db = QSqlDatabase::database(c, false);
    for (const char* keyword : {"heron", "HERON", "straße", "STRASSE", "bridge", "Day 3", "ελληνικά", "οδος", "αθηνα", "МОСКВЫ", "晴れ",
                                "🌞", "brûlée", "CRÈME", "über", "xxxÜber", "ärger", "%", "50%", "_", "it_m", "'", "\"item",
                                "nothing"}) {
        const QString k = QString::fromUtf8(keyword);
        const QList<std::int64_t> reference = statementRows(file.path(), k);
        EXPECT_EQ(reference.isEmpty(), std::string(keyword) == "nothing" || std::string(keyword) == "STRASSE"
                                           || std::string(keyword) == "αθηνα" || std::string(keyword) == "it_m")
            << keyword;
        EXPECT_EQ(Find(k), reference) << keyword;
        for (int shares : {1, 3, 4}) {
            TPvJArticleSearchResultArray rows;
            EXPECT_EQ(pv::dbtask::search::searchArticles(db, k, rows, shares), reference.size()) << keyword;
            QList<std::int64_t> ids;
            for (const auto& row : rows)
                ids << row.Id;
            EXPECT_EQ(ids, reference) << keyword << " on " << shares;
        }
    }
    db = QSqlDatabase();
    pv::fb::closeConnection(c);
}

// The engine fails the plain statement on a text holding a letter whose upper case is longer in
// UTF-8 (IPA and a few others): one such entry made every search fail. The search finds them.
TEST_F(EntrySearch, LettersWhoseUpperCaseIsLongerNeitherFailNorHide)
{
    const auto ipa = Add(QStringLiteral("Phonetics"), QStringLiteral("The vowel ɑ as in father, ɐ as in cut"), 45001);
    const auto other = Add(QStringLiteral("Father"), QStringLiteral("A plain text"), 45002);
    QString error;
    statementRows(file.path(), QStringLiteral("father"), &error);
    EXPECT_FALSE(error.isEmpty()); // the engine's truncation error: why the search no longer uses it
    EXPECT_EQ(Find(QStringLiteral("father")), (QList<std::int64_t>{other, ipa}));
    EXPECT_EQ(Find(QStringLiteral("ɑ")), QList<std::int64_t>{ipa});
    EXPECT_EQ(Find(QStringLiteral("Ɑ AS")), QList<std::int64_t>{ipa});
}

// Saving a changed entry and deleting one change what the search finds at once.
TEST_F(EntrySearch, SavesAndDeletesShowInTheNextSearch)
{
    TPvQjDBEntryRec e;
    e.CollectionId = -2;
    e.EntryDate = 45001;
    e.Title = QStringLiteral("Lighthouse");
    e.PlainText = QStringLiteral("Gulls everywhere");
    TPvQjExecResultRec r;
    task->Article()->SaveEntry(e, r);
    ASSERT_FALSE(r.Failed);
    const auto keep = Add(QStringLiteral("Harbour"), QStringLiteral("More gulls"), 45000);
    EXPECT_EQ(Find(QStringLiteral("gulls")), (QList<std::int64_t>{e.Id, keep}));
    e.Title = QStringLiteral("Beacon");
    e.PlainText = QStringLiteral("Terns only");
    task->Article()->SaveEntry(e, r);
    ASSERT_FALSE(r.Failed);
    EXPECT_EQ(Find(QStringLiteral("gulls")), QList<std::int64_t>{keep});
    EXPECT_EQ(Find(QStringLiteral("lighthouse")), QList<std::int64_t>{});
    EXPECT_EQ(Find(QStringLiteral("TERNS")), QList<std::int64_t>{e.Id});
    task->Article()->DeleteArticle(e.Id, r);
    ASSERT_FALSE(r.Failed);
    EXPECT_EQ(Find(QStringLiteral("terns")), QList<std::int64_t>{});
    EXPECT_EQ(Find(QStringLiteral("gulls")), QList<std::int64_t>{keep});
}

// However few entries there are to split among the connections, each is found once.
TEST_F(EntrySearch, FewEntriesAreEachFoundOnce)
{
    QList<std::int64_t> ids;
    for (int i = 0; i < 9; ++i) {
        ids.prepend(Add(QStringLiteral("Walk %1").arg(i), QStringLiteral("text"), 45000 + i));
        EXPECT_EQ(Find(QStringLiteral("walk")), ids) << ids.size();
    }
}

TEST_F(EntrySearch, RowsCarryTheListFields)
{
    const auto id = Add(QStringLiteral("Draft note"), QStringLiteral("body"), 45010, true);
    TPvJArticleSearchInfoRec info;
    info.Keyword = QStringLiteral("draft");
    TPvJArticleSearchResultArray rows;
    TPvQjExecResultRec r;
    ASSERT_EQ(Store()->Search(info, rows, r), 1);
    const TPvJArticleSearchResultRec& row = rows.first();
    EXPECT_EQ(row.Id, id);
    EXPECT_EQ(row.Title, QStringLiteral("Draft note"));
    EXPECT_TRUE(row.Draft);
    EXPECT_FALSE(row.Locked);
    EXPECT_EQ(row.ArticleDate, 45010.0);
    EXPECT_DOUBLE_EQ(row.ArticleTime, 0.25);
    EXPECT_EQ(row.LastPublishDateTime, -70000.0);
    EXPECT_EQ(row.CollectionName, QStringLiteral("Unfiled"));
}

TEST_F(EntrySearch, BlankKeywordAndLostSessionFail)
{
    Add(QStringLiteral("Anything"), QStringLiteral("text"), 45001);
    for (const QString& keyword : {QString(), QStringLiteral("   "), QStringLiteral("x").repeated(4001)}) {
        TPvQjExecResultRec r;
        EXPECT_TRUE(Find(keyword, &r).isEmpty());
        EXPECT_TRUE(r.Failed) << keyword.size();
    }
    task->SignOut(file.path());
    TPvQjExecResultRec r;
    Find(QStringLiteral("Anything"), &r);
    EXPECT_TRUE(r.Failed);
    EXPECT_FALSE(r.Message.isEmpty());
}

} // namespace
