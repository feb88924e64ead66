// The photo store's keyword search on a real database: name, description, comment or a tag, letter
// case aside (non-ASCII too), the keyword taken literally (quotes, backslash, % and _ are plain
// characters), newest first, only the album's photos, the list fields filled, failures reported.
#include "PhotoLibraryTestSupport.h"

#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"

using namespace pvtest;

namespace {

// Adds photos through the shared fixture and searches them through the task's search interface.
// Tests compare lists of ids, so a wrong order fails just as a missing or extra photo does.
class PhotoSearchStore : public PhotoLibraryFixture {
protected:
    // A photo with the texts and tags; its key from a counter.
    std::int64_t Add(const QString& name, const QString& description, const QString& comment = QString(),
                     const QStringList& tagNames = {})
    {
        // The counter is written as 40 hex digits padded with zeros: the first photo gets 39 zeros
        // and a 1, the tenth ends in A. Each photo in a test thus has its own key, and add never
        // meets one that exists.
        TPvQjPhotoInfoRec p = newPhoto(QStringLiteral("%1").arg(++m_added, 40, 16, QLatin1Char('0')).toUpper());
        p.Name = name;
        p.Description = description;
        p.Comment = comment;
        p.Tags = tags(tagNames);
        return add(p);
    }

    // The search interface is asked of the task's own photo store, so it works with that task's
    // session and ends with its sign-out.
    pv::IntfPtr<IPvQjDBTaskPhotoSearch> Store()
    {
        auto store = pv::queryInterface<IPvQjDBTaskPhotoSearch>(task->Photo());
        EXPECT_TRUE(store);
        return store;
    }

    // Without a failure pointer a failed search fails the test. With one, the result is handed to
    // the caller, who then has to check it. In both cases the returned count must equal the number
    // of rows.
    QList<std::int64_t> Find(const QString& keyword, TPvQjExecResultRec* failure = nullptr)
    {
        TPvJPhotoSearchInfoRec info;
        info.Keyword = keyword;
        TPvJPhotoSearchResultArray rows;
        TPvQjExecResultRec r;
        const int count = Store()->Search(info, rows, r);
        if (failure)
            *failure = r;
        else
            EXPECT_FALSE(r.Failed) << keyword.toStdString() << ": " << r.Message.toStdString();
        EXPECT_EQ(count, rows.size());
        QList<std::int64_t> ids;
        for (const auto& row : rows)
            ids << row.Id;
        return ids;
    }

private:
    int m_added = 0;
};

// Six photos are spread over the searched fields so that each keyword has a known set of owners.
// Many keywords would find more if a character in them worked as a wildcard, which is what the
// empty lists guard against.
TEST_F(PhotoSearchStore, MatchesNameDescriptionCommentOrTagLiterallyAndIgnoringCase)
{
    const auto river = Add(QStringLiteral("River at dawn"), QStringLiteral("IMG_0001.jpg"), QStringLiteral("Cold morning by the water."));
    const auto sale = Add(QStringLiteral("Market"), QStringLiteral("50% off"), QStringLiteral("stall_7 \"fresh\""));
    const auto quote = Add(QStringLiteral("O'Brien's garden"), QStringLiteral("roses"), QString(), {QStringLiteral("Family")});
    const auto anger = Add(QStringLiteral("Ärger im Büro"), QStringLiteral("Grüße aus Zürich"), QString(), {QStringLiteral("Schöne Tage")});
    const auto path = Add(QStringLiteral("Scan"), QStringLiteral("C:\\photos\\scan.png"), QString(), {QStringLiteral("Москва")});
    const auto phonetic = Add(QStringLiteral("The vowel ɑ"), QStringLiteral("ɐ as in cut"));

    // The texts are UTF-8 and decoded before the search. "%off" finds nothing because "50% off"
    // has a blank after the sign; as a wildcard it would match. "im__0" would likewise match
    // "IMG_0001", and "c:\%" the path of the scan. "_" has two owners, and the market photo comes
    // first as it was added later.
    const struct {
        const char* keyword;
        QList<std::int64_t> ids; // newest first
    } cases[] = {
        {"river", {river}},                        // name, other case
        {"img_0001", {river}},                     // description
        {"WATER", {river}},                        // comment
        {"family", {quote}},                       // tag
        {"schöne TAGE", {anger}},                  // tag, non-ASCII, other case
        {"москва", {path}},
        {"ärger", {anger}},
        {"ZÜRICH", {anger}},
        {"%", {sale}},                             // no wildcard: only the text with a percent sign
        {"50%", {sale}},
        {"_", {sale, river}},                      // "stall_7", "IMG_0001"
        {"stall_", {sale}},
        {"img_0", {river}},
        {"im__0", {}},                             // "_" is no single-character wildcard
        {"%off", {}},
        {"'", {quote}},
        {"O'BRIEN", {quote}},
        {"\"fresh\"", {sale}},
        {"\\", {path}},                            // the escape character itself
        {"\\photos\\", {path}},
        {"c:\\%", {}},
        {"ɑ", {phonetic}},                         // letters whose upper case is longer do not fail
        {"Ɐ AS", {phonetic}},
        {"nothing like this", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(QString::fromUtf8(c.keyword)), c.ids) << c.keyword;
    // Blanks around the keyword do not count.
    EXPECT_EQ(Find(QStringLiteral("  river  ")), QList<std::int64_t>{river});
}

// Pictures that entries keep are not the album's photos; a tag beyond the photo's cut tag text is
// still found; saves and deletes show in the next search.
TEST_F(PhotoSearchStore, FindsOnlyTheAlbumsPhotosAsTheyAreNow)
{
    const auto album = Add(QStringLiteral("Lighthouse"), QStringLiteral("gulls"));
    // Matches the same keywords as the album photo, so only its origin can keep it out of the
    // results.
    const auto entryPicture = Add(QStringLiteral("Lighthouse in an entry"), QStringLiteral("gulls"));
    // The origin is set by SQL after the photo was added as a normal one.
    exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_ORIGIN = 1 where PQZJP_ID = ?"), {QVariant::fromValue<qlonglong>(entryPicture)});
    EXPECT_EQ(Find(QStringLiteral("lighthouse")), QList<std::int64_t>{album});

    QStringList many;
    // Six tags of 43 characters put 258 characters ahead of the last tag, enough to push it out of
    // the photo's tag text.
    for (int i = 0; i < 6; ++i)
        many << QStringLiteral("tag number %1 of the many tags on this photo").arg(i);
    many << QStringLiteral("Kingfisher on the willow branch over the pond");
    const auto tagged = Add(QStringLiteral("Pond"), QStringLiteral("reeds"), QString(), many);
    // Makes sure the tag text really was cut; otherwise the next search could succeed through that
    // column and prove nothing about the separate tags.
    EXPECT_FALSE(one(QStringLiteral("select PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(tagged)).contains(QStringLiteral("Kingfisher")));
    EXPECT_EQ(Find(QStringLiteral("kingfisher")), QList<std::int64_t>{tagged});

    // The record carries the id of an existing photo, and AddPhoto gets 0 and 1 where the
    // fixture's add passes 1 and 0, so the call changes that photo instead of adding one.
    TPvQjPhotoInfoRec changed;
    changed.Id = album;
    changed.Name = QStringLiteral("Beacon");
    changed.Description = QStringLiteral("terns");
    changed.Tags = tags({QStringLiteral("coast")});
    TPvQjExecResultRec r;
    bool existed = false;
    task->Photo()->AddPhoto(0, changed, r, 1, existed);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // The old name is gone from the album photo, and the entry picture, which still has the word
    // in its name, must stay hidden.
    EXPECT_EQ(Find(QStringLiteral("lighthouse")), QList<std::int64_t>{});
    EXPECT_EQ(Find(QStringLiteral("TERNS")), QList<std::int64_t>{album});
    EXPECT_EQ(Find(QStringLiteral("coast")), QList<std::int64_t>{album});
    // Deleted by SQL behind the task's back, so a result remembered from the search above would
    // show here.
    exec(QStringLiteral("delete from PV_QZJ_PHOTO where PQZJP_ID = ?"), {QVariant::fromValue<qlonglong>(album)});
    EXPECT_EQ(Find(QStringLiteral("terns")), QList<std::int64_t>{});
}

TEST_F(PhotoSearchStore, RowsCarryTheListFieldsNewestFirst)
{
    const auto older = Add(QStringLiteral("Harbour one"), QStringLiteral("boats"));
    // The key is "AB" twenty times, 40 characters that the counter in Add does not reach. Passing
    // false makes it a photo stored only as a link.
    TPvQjPhotoInfoRec linked = newPhoto(QStringLiteral("AB").repeated(20), false);
    linked.Name = QStringLiteral("Harbour two");
    linked.Description = QStringLiteral("masts");
    linked.Comment = QStringLiteral("evening");
    const auto newer = add(linked);
    // Both photos get the same day, so the date alone cannot order them; the times, 10:00 and
    // 18:00, agree with the order in which they were added.
    exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_DATE_CREATED = '2020-05-01', PQZJP_TIME_CREATED = '10:00' where PQZJP_ID = ?"),
         {QVariant::fromValue<qlonglong>(older)});
    exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_DATE_CREATED = '2020-05-01', PQZJP_TIME_CREATED = '18:00' where PQZJP_ID = ?"),
         {QVariant::fromValue<qlonglong>(newer)});

    TPvJPhotoSearchInfoRec info;
    info.Keyword = QStringLiteral("harbour");
    TPvJPhotoSearchResultArray rows;
    TPvQjExecResultRec r;
    // Fatal, because the rows are read by index below.
    ASSERT_EQ(Store()->Search(info, rows, r), 2) << r.Message.toStdString();
    EXPECT_EQ(rows[0].Id, newer);
    EXPECT_EQ(rows[1].Id, older);
    const TPvJPhotoSearchResultRec& row = rows[0];
    EXPECT_EQ(row.Name, QStringLiteral("Harbour two"));
    EXPECT_EQ(row.Description, QStringLiteral("masts"));
    EXPECT_EQ(row.Comment, QStringLiteral("evening"));
    EXPECT_EQ(row.Thumbnail, QByteArray("THUMB-") + QStringLiteral("AB").repeated(20).toLatin1());
    EXPECT_EQ(row.ImageType, 4); // only the link
    EXPECT_EQ(row.Origin, 0);
    EXPECT_EQ(row.LocationId, 0);
    EXPECT_EQ(row.FileExt, QStringLiteral("jpg"));
    EXPECT_EQ(row.ThumbnailExt, QStringLiteral("jpg"));
    // The photo was added with an extension but no file type id, so the store has to supply it.
    EXPECT_GT(row.FileTypeId, 0);
    EXPECT_EQ(row.DateTaken, pv::EncodeDate(2021, 7, 14));
    EXPECT_EQ(row.DateCreated, pv::EncodeDate(2020, 5, 1));
    // Times are fractions of a day: 18:00 is 18 / 24 = 0.75.
    EXPECT_DOUBLE_EQ(row.TimeCreated, 0.75);
    EXPECT_NE(row.DateModified, -70000.0);
    EXPECT_EQ(rows[1].ImageType, 0); // bytes stored
}

// Tries the length limits from both sides, then blank keywords, and last a search after the
// sign-out. A refused search has to give a message and no rows.
TEST_F(PhotoSearchStore, BlankOrOverlongKeywordAndLostSessionFail)
{
    Add(QStringLiteral("Anything"), QStringLiteral("text"));
    // Keywords longer than the tag, description and name columns still run, and find what holds them.
    const QString longName = QStringLiteral("n").repeated(254);
    const QString longDescription = QStringLiteral("d").repeated(100);
    const auto wide = Add(longName, longDescription);
    EXPECT_EQ(Find(longName), QList<std::int64_t>{wide});
    EXPECT_EQ(Find(longDescription), QList<std::int64_t>{wide});
    // One character more than the description holds: the search runs as usual and finds nothing.
    EXPECT_EQ(Find(longDescription + QStringLiteral("d")), QList<std::int64_t>{});
    // The longest keyword, each character escaped, still runs.
    EXPECT_EQ(Find(QStringLiteral("%").repeated(pv::dbtask::search::kMaxKeywordLength)), QList<std::int64_t>{});
    // A missing keyword, one of blanks only, and one a single character over the limit.
    for (const QString& keyword : {QString(), QStringLiteral("   "), QStringLiteral("x").repeated(pv::dbtask::search::kMaxKeywordLength + 1)}) {
        TPvQjExecResultRec r;
        EXPECT_TRUE(Find(keyword, &r).isEmpty());
        EXPECT_TRUE(r.Failed) << keyword.size();
        EXPECT_FALSE(r.Message.isEmpty());
    }
    task->SignOut(file.path());
    TPvQjExecResultRec r;
    // The keyword has a match in the database, so the failure can only come from the lost session.
    Find(QStringLiteral("Anything"), &r);
    EXPECT_TRUE(r.Failed);
    EXPECT_FALSE(r.Message.isEmpty());
}

// The pattern is the keyword between two percent signs, with a backslash before each percent sign,
// underscore or backslash of its own: 50% becomes %50\%%. Quotes are left as they are. An empty
// text gives %%, which as a pattern matches any text, so Search has to turn blank keywords away
// itself.
TEST(PhotoSearchPattern, EscapesItsOwnWildcardsAndTheEscape)
{
    const struct {
        const char* text;
        const char* pattern;
    } cases[] = {
        {"river", "%river%"}, {"50%", "%50\\%%"}, {"a_b", "%a\\_b%"}, {"c:\\x", "%c:\\\\x%"}, {"'\"", "%'\"%"}, {"", "%%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pv::dbtask::search::containsPattern(QString::fromUtf8(c.text)), QString::fromUtf8(c.pattern)) << c.text;
}

} // namespace
