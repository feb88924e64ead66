#pragma once
// The keyword search of the article store. The article store object answers it through the
// interface below (queryInterface on IPvQjDBTask::Article()); the keyword is always bound as a
// parameter and matched as plain text.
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

} // namespace pv::dbtask::search
