#pragma once
// The posts or the pages of one blog list within a period, read with one statement (post rows joined
// with their entries) and kept current by the post notices. Each user makes its own. Main thread only.
#include "article_library/PvJBlogPostListIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "editor/PvLkBlogPostList.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractItemModel;
class TPvJBlogPostObserver;
namespace pv {
class DataTable;
class DataCursor;
class DataTableModel;
} // namespace pv

// Periods of the lists: 0 today, 1 yesterday, 2 the last seven days, 3 this month, 4 the previous
// month, 5 this year, 6 the previous year, 7 all.
namespace PvBlogPostPeriod {
inline constexpr int Today = 0;
inline constexpr int Yesterday = 1;
inline constexpr int LastSevenDays = 2;
inline constexpr int ThisMonth = 3;
inline constexpr int PreviousMonth = 4;
inline constexpr int ThisYear = 5;
inline constexpr int PreviousYear = 6;
inline constexpr int All = 7;
} // namespace PvBlogPostPeriod

class TdmBlogPost : public IPvJBlogPostList {
public:
    TdmBlogPost();
    ~TdmBlogPost() override;
    TdmBlogPost(const TdmBlogPost&) = delete;
    TdmBlogPost& operator=(const TdmBlogPost&) = delete;

    static constexpr int kMainPageRowId = -1;
    static constexpr int kMainPageKind = 50;

    // Posts (kind 0: only published ones) or pages (kind 1: published or not). A failing statement
    // raises the database's error; the rows are then empty.
    void LoadPosts(int blogListId, int kind, int period) override;
    void LoadPostList(int blogListId, int kind, int period, bool publishedOnly);
    // The row that stands for "no parent page" in a page list.
    void SetShowMainPageRow(bool show);

    QAbstractItemModel* GetDataSource() const;
    pv::DataCursor& Cursor() const override { return *cdsBlogPost; }
    void GotoFirst();
    bool LocatePost(std::int64_t postPropertyId);
    void RemovePostRow(std::int64_t postPropertyId) override;
    // The current row as a parent page: (0, empty, empty) unless it is a page.
    void GetCurrentPageInfo(TPvJPageInfoRec& info) const;
    QString GetFocusedArticleTitle() const override;
    // The entry of a listed post; 0 when none is listed with the id.
    std::int32_t GetArticleIdOfPost(std::int64_t postPropertyId) const;
    // The blog host of the listed blog list (0 when unknown).
    std::int32_t GetHostId() const override { return m_hostId; }

    // Counts from the blog-post store (0 without a database).
    static std::int32_t CountAccountPosts(std::int32_t accountId);
    static std::int32_t CountBlogListPosts(std::int32_t blogListId);

    // A post notice: adds or updates the row when the post belongs to the list's blog list, kind and period.
    void PostChanged(const TPvQjDBBlogPostRec& post);
    bool MatchesPeriod(double postDateTime) const;
    // The condition of a period; an invalid today stands for the database's current date.
    static QString PeriodClause(int period, const QDate& today = {});

    // The day the periods count from; unset: the machine's date (tests give their own).
    std::function<QDate()> Today;

    int BlogListId = 0;
    int PostKind = 0;
    int Period = PvBlogPostPeriod::All;
    bool ShowMainPageRow = false;
    bool PublishedOnly = false;

    std::shared_ptr<pv::DataTable> cdsBlogPostTable;
    std::unique_ptr<pv::DataCursor> cdsBlogPost;
    std::unique_ptr<pv::DataCursor> cdsBlogPostProcess;

private:
    struct StoredRow;
    QDate today() const;
    QString statement(int blogListId, int kind, int period, bool publishedOnly) const;
    void ensureFields();
    void upsertPostRow(const TPvQjDBBlogPostRec& post, const StoredRow* stored);
    bool readStoredRow(std::int64_t postPropertyId, StoredRow& row) const;

    std::unique_ptr<pv::DataTableModel> m_model;
    std::unique_ptr<TPvJBlogPostObserver> m_observer;
    std::int32_t m_hostId = 0;
};
