#pragma once
// The "Post Backup" wizard's data: every blog list (the look-up of blog names), the statistics of
// one backup per blog list and kind, and the items it skipped or could not save with the reason.
#include "platform/DateTime.h"

#include <QString>
#include <cstdint>
#include <memory>

class QAbstractItemModel;
namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TdmImportPostWizard {
public:
    // Reads the blog lists of the open database (none when it is closed).
    TdmImportPostWizard();
    ~TdmImportPostWizard();
    TdmImportPostWizard(const TdmImportPostWizard&) = delete;
    TdmImportPostWizard& operator=(const TdmImportPostWizard&) = delete;

    // Kinds of a result row.
    static constexpr std::uint8_t kPosts = 0;
    static constexpr std::uint8_t kPages = 1;
    static constexpr std::uint8_t kComments = 2;

    void LoadBlogLists();
    // Edits or appends the row of (blog list, kind); -1 is a count not reported.
    void SetResult(std::int32_t blogListId, std::uint8_t kind, std::int32_t total, std::int32_t saved, std::int32_t failed,
                   std::int32_t skipped);
    void AddFailedItem(std::uint8_t kind, const QString& serverPostId, const QString& title, pv::TDateTime dateTime,
                       std::int32_t reason, std::int32_t blogListId, const QString& errorMessage);
    void ClearResults();
    // The text a skipped or failed item is listed with.
    static QString ReasonText(std::uint8_t kind, std::int32_t reason, const QString& errorMessage);
    // "Not Supported" for a total not reported, "-" for another count, else the number.
    static QString TotalText(std::int32_t total);
    static QString CountText(std::int32_t count);
    QString BlogListName(std::int32_t blogListId) const;

    std::shared_ptr<pv::DataTable> cdsImportPostBlogListTable;
    std::unique_ptr<pv::DataCursor> cdsImportPostBlogList;
    std::shared_ptr<pv::DataTable> cdsImportResultTable;
    std::unique_ptr<pv::DataCursor> cdsImportResult;
    std::shared_ptr<pv::DataTable> cdsFailedPostTable;
    std::unique_ptr<pv::DataCursor> cdsFailedPost;

    // The grids of the result page: kind, "Blog Name", "Total", "Saved", "Skipped", "Failed"; and
    // "Title", "Blog Name", "Post Date Time", "Error Details".
    QAbstractItemModel* ResultModel() const;
    QAbstractItemModel* FailedModel() const;

private:
    std::unique_ptr<QAbstractItemModel> m_resultModel;
    std::unique_ptr<QAbstractItemModel> m_failedModel;
};
