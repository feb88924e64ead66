#pragma once
// The keyword searches of the article and photo stores. The store objects answer them through the
// interfaces below (queryInterface on IPvQjDBTask::Article() and IPvQjDBTask::Photo()); the keyword
// is always bound as a parameter and matched as plain text.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

// The criteria of an entry search (the fixed values after the keyword are the callers' own).
struct TPvJArticleSearchInfoRec {
    QString Keyword;
    std::int16_t Value1 = 0;
    std::uint8_t Value2 = 0;
    std::int16_t Value3 = -1;
};

// One entry found by a search (date and time parts as date-time doubles; -70000.0 unset).
struct TPvJArticleSearchResultRec {
    std::int64_t Id = 0;
    QString Title;
    bool Draft = false;
    bool Locked = false;
    double ArticleDate = -70000.0;
    double ArticleTime = -70000.0;
    double DateCreated = -70000.0;
    double TimeCreated = -70000.0;
    double DateModified = -70000.0;
    double TimeModified = -70000.0;
    std::int32_t PostCount = -1; // -1 none stored
    double LastPublishDateTime = -70000.0;
    int ArticleType = 0;
    int PublishStatus = 0;
    QString CollectionName;
};
using TPvJArticleSearchResultArray = QList<TPvJArticleSearchResultRec>;

struct IPvQjDBTaskArticleSearch : IInterface {
    PV_INTERFACE(IPvQjDBTaskArticleSearch, IInterface, "{C3F1A2B4-5D6E-4F70-8A9B-0C1D2E3F4A5B}")
    // Appends the entries whose title or plain text contains the keyword (letter case aside, the
    // keyword taken literally), newest entry date first; returns their number. A blank keyword fails.
    virtual int Search(const TPvJArticleSearchInfoRec& info, TPvJArticleSearchResultArray& rows, TPvQjExecResultRec& result) = 0;
};

// The criteria of a photo search (the fixed values after the keyword are the callers' own).
struct TPvJPhotoSearchInfoRec {
    QString Keyword;
    std::int16_t Value1 = 3;
    std::uint8_t Value2 = 0;
    std::uint8_t Value3 = 0;
};

// One photo found by a search (dates and times as date-time doubles; -70000.0 unset).
struct TPvJPhotoSearchResultRec {
    std::int64_t Id = 0;
    QString Name;
    QString Description;
    QString Comment;
    QByteArray Thumbnail;
    std::uint8_t Origin = 0;
    std::int64_t LocationId = 0; // 0: none
    std::int64_t FileTypeId = 0;
    std::int64_t ThumbnailFileTypeId = 0;
    double DateTaken = -70000.0;
    std::uint8_t ImageType = 0; // 0 bytes stored, 2 only web copies, 4 only the link
    double DateCreated = -70000.0;
    double TimeCreated = -70000.0;
    double DateModified = -70000.0;
    double TimeModified = -70000.0;
    QString FileExt;
    QString ThumbnailExt;
};
using TPvJPhotoSearchResultArray = QList<TPvJPhotoSearchResultRec>;

struct IPvQjDBTaskPhotoSearch : IInterface {
    PV_INTERFACE(IPvQjDBTaskPhotoSearch, IInterface, "{8E2B6C41-3A9D-4F15-B7E0-5C19D2A4F863}")
    // Appends the album's photos (not the pictures other stores keep) whose name, description,
    // comment or one of whose tags contains the keyword (letter case aside, the keyword taken
    // literally), newest first; returns their number. A blank keyword fails.
    virtual int Search(const TPvJPhotoSearchInfoRec& info, TPvJPhotoSearchResultArray& rows, TPvQjExecResultRec& result) = 0;
};

namespace pv::dbtask::search {

// Longest keyword the store matches (characters).
inline constexpr int kMaxKeywordLength = 4000;

// How many connections share a search by default (after the machine's cores, at most four).
int searchShares();

// The statement behind Search, the entries split by id into shares: one on the store's connection,
// the others on connections of their own in parallel (shares below 1: up to searchShares(), fewer
// on few entries).
// Failures raise pv::fb::EDatabaseError.
int searchArticles(QSqlDatabase& db, const QString& keyword, TPvJArticleSearchResultArray& rows, int shares = 0);

// A LIKE pattern that finds the text anywhere, its own "%", "_" and backslash taken literally
// (the escape character is the backslash).
QString containsPattern(const QString& text);

// The statement behind the photo store's Search. Failures raise pv::fb::EDatabaseError.
int searchPhotos(QSqlDatabase& db, const QString& keyword, TPvJPhotoSearchResultArray& rows);

} // namespace pv::dbtask::search
