/*
 * Holds three in-memory tables, for the blog lists, the backup counts and the items not saved, and
 * the grid models over the last two. SetResult and AddFailedItem write to the tables, and the
 * models read them through cursors. Counts are stored as numbers and turned into texts by
 * calculated fields, while a blog's name is looked up by id in the blog-list table, so callers
 * pass neither. The constructor's order matters: blog lists first, then the fields that look names
 * up there, then a cursor on each result table, then the models that use those cursors.
 */
#include "publishing/dmImportPostWizard.h"

#include "core/db/PvSQLHelper.h"
#include "core/dmImages.h"
#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/data/DataTableModel.h"

#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <QApplication>

namespace dmImportPostWizardLocal {

using pv::DataField;
using pv::DataRecord;
using pv::DataValue;
using pv::FieldType;

// The URL column is a memo; this calculated field gives the same text as an ordinary string field.
std::vector<DataField> importBlogListExtra()
{
    return {DataField::calculated(QStringLiteral("BlogURLInString"), FieldType::WideString,
                                  [](const DataRecord& r) { return DataValue(r.asString(QStringLiteral("PQZJBL_URL"))); })};
}

// The statistics grid: the kind's picture, then the blog and its counts as texts.
class ImportResultModel : public pv::DataTableModel {
public:
    // Skipped stands before Failed here, while the table and SetResult have failed before skipped.
    // The captions in headerData must follow this order, not the table's.
    explicit ImportResultModel(pv::DataCursor& cursor)
        : pv::DataTableModel(cursor, {QStringLiteral("PostType"), QStringLiteral("BlogListName"), QStringLiteral("DisplayTotalBlog"),
                                      QStringLiteral("DisplayTotalSuccess"), QStringLiteral("DisplayTotalSkip"),
                                      QStringLiteral("DisplayTotalFail")})
    {
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() != 0)
            return role == Qt::EditRole ? QVariant() : pv::DataTableModel::data(index, role);
        // Asks the base class, not this override, for the raw number. A kind other than comments
        // or pages is treated as posts in the branches below.
        const int kind = pv::DataTableModel::data(index, Qt::EditRole).toInt();
        if (role == Qt::DecorationRole) {
            // the kinds' pictures of the shared 16-pixel list, else the style's
            const int index = kind == TdmImportPostWizard::kComments ? 97 : kind == TdmImportPostWizard::kPages ? 143 : 31;
            // From here index is the picture's number and hides the parameter of that name.
            // Without dmImages, or when its list has no such picture, the style's picture below is
            // used.
            if (dmImages && dmImages->cximgl16x16.isValidIndex(index))
                return QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(index)));
            const QStyle::StandardPixmap picture = kind == TdmImportPostWizard::kComments ? QStyle::SP_MessageBoxInformation
                                                   : kind == TdmImportPostWizard::kPages   ? QStyle::SP_FileDialogDetailedView
                                                                                           : QStyle::SP_FileIcon;
            return QApplication::style()->standardIcon(picture);
        }
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return kind == TdmImportPostWizard::kComments ? QStringLiteral("Comments")
                   : kind == TdmImportPostWizard::kPages  ? QStringLiteral("Pages")
                                                          : QStringLiteral("Posts");
        if (role == Qt::UserRole)
            return kind;
        // This covers the display role too, so no 0, 1 or 2 is drawn next to the picture.
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const captions[] = {"", "Blog Name", "Total", "Saved", "Skipped", "Failed"};
        // The 6 is the length of captions and must change with it, or the index could run past the
        // array.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
            return QString::fromLatin1(captions[section]);
        return pv::DataTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
};

// The grid of the items not saved. It has no data override: the stored title, date and reason text
// and the looked-up blog name are shown as the base class gives them.
class ImportFailedModel : public pv::DataTableModel {
public:
    explicit ImportFailedModel(pv::DataCursor& cursor)
        : pv::DataTableModel(cursor, {QStringLiteral("PostTitle"), QStringLiteral("BlogListName"), QStringLiteral("PostDateTime"),
                                      QStringLiteral("ErrorMessage")})
    {
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const captions[] = {"Title", "Blog Name", "Post Date Time", "Error Details"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromLatin1(captions[section]);
        return pv::DataTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
};

} // namespace dmImportPostWizardLocal

using namespace dmImportPostWizardLocal;

// The blog-list fields are declared here because LoadBlogLists returns early without a connection;
// the index on PQZJBL_PQZJBA_ID and the name look-ups still need their columns then.
TdmImportPostWizard::TdmImportPostWizard()
    : cdsImportPostBlogListTable(pv::DataTable::create({{QStringLiteral("PQZJBL_ID"), FieldType::Integer},
                                                        {QStringLiteral("PQZJBL_PQZJBA_ID"), FieldType::Integer},
                                                        {QStringLiteral("PQZJBL_NAME"), FieldType::WideString},
                                                        {QStringLiteral("PQZJBL_URL"), FieldType::WideMemo},
                                                        {QStringLiteral("PQZJBL_LIST_ID"), FieldType::WideString},
                                                        {QStringLiteral("SelectForImport"), FieldType::WideString}}))
    , cdsImportResultTable(pv::DataTable::create())
    , cdsFailedPostTable(pv::DataTable::create())
{
    LoadBlogLists();
    cdsImportPostBlogList = std::make_unique<pv::DataCursor>(cdsImportPostBlogListTable);
    cdsImportPostBlogList->setIndexFieldNames(QStringLiteral("PQZJBL_PQZJBA_ID"));

    auto lookupName = [this] {
        return DataField::lookup(QStringLiteral("BlogListName"), FieldType::WideString, cdsImportPostBlogListTable,
                                 QStringLiteral("BlogListLocalID"), QStringLiteral("PQZJBL_ID"), QStringLiteral("PQZJBL_NAME"));
    };
    auto total = [](const char* field) {
        // The field name is captured by value, since the calculated field still uses this function
        // after the constructor has returned.
        return [name = QString::fromLatin1(field)](const DataRecord& r) { return DataValue(TotalText(std::int32_t(r.asInteger(name)))); };
    };
    auto count = [](const char* field) {
        return [name = QString::fromLatin1(field)](const DataRecord& r) { return DataValue(CountText(std::int32_t(r.asInteger(name)))); };
    };
    // The first six fields are the stored ones, in the order SetResult fills them by position. The
    // look-up and calculated fields come after them and get no value there, so a new stored field
    // must go before them and into SetResult as well.
    cdsImportResultTable->setFields({{QStringLiteral("BlogListLocalID"), FieldType::Integer},
                                     {QStringLiteral("PostType"), FieldType::Integer},
                                     {QStringLiteral("TotalBlogFound"), FieldType::Integer},
                                     {QStringLiteral("TotalSuccessDownload"), FieldType::Integer},
                                     {QStringLiteral("TotalFailDownload"), FieldType::Integer},
                                     {QStringLiteral("TotalSkip"), FieldType::Integer},
                                     lookupName(),
                                     DataField::calculated(QStringLiteral("DisplayTotalBlog"), FieldType::WideString, total("TotalBlogFound")),
                                     DataField::calculated(QStringLiteral("DisplayTotalSuccess"), FieldType::WideString, count("TotalSuccessDownload")),
                                     DataField::calculated(QStringLiteral("DisplayTotalFail"), FieldType::WideString, count("TotalFailDownload")),
                                     DataField::calculated(QStringLiteral("DisplayTotalSkip"), FieldType::WideString, count("TotalSkip"))});
    cdsImportResult = std::make_unique<pv::DataCursor>(cdsImportResultTable);
    // The same rule holds for AddFailedItem: six stored values by position, then the look-up,
    // which here starts from DBBlogListId.
    cdsFailedPostTable->setFields({{QStringLiteral("ServerPostId"), FieldType::WideString, 100},
                                   {QStringLiteral("PostTitle"), FieldType::WideString, 1000},
                                   {QStringLiteral("PostDateTime"), FieldType::DateTime},
                                   {QStringLiteral("ReasonFail"), FieldType::Integer},
                                   {QStringLiteral("DBBlogListId"), FieldType::Integer},
                                   {QStringLiteral("ErrorMessage"), FieldType::WideString},
                                   DataField::lookup(QStringLiteral("BlogListName"), FieldType::WideString, cdsImportPostBlogListTable,
                                                     QStringLiteral("DBBlogListId"), QStringLiteral("PQZJBL_ID"), QStringLiteral("PQZJBL_NAME"))});
    cdsFailedPost = std::make_unique<pv::DataCursor>(cdsFailedPostTable);
    m_resultModel = std::make_unique<ImportResultModel>(*cdsImportResult);
    m_failedModel = std::make_unique<ImportFailedModel>(*cdsFailedPost);
}

TdmImportPostWizard::~TdmImportPostWizard()
{
    // the models listen to the cursors: they go first
    m_resultModel.reset();
    m_failedModel.reset();
}

void TdmImportPostWizard::LoadBlogLists()
{
    if (!dmQessikDB || !dmQessikDB->isConnected())
        return;
    pv::SqlQuery q(dmQessikDB->connectionName());
    // The rows go into the table that the look-ups and BlogListName read. The query gives each of
    // them Y as SelectForImport.
    q.setTarget(cdsImportPostBlogListTable, importBlogListExtra());
    // A failed read leaves no blog names: the grids then show the ids' rows without them.
    OpenSQLQuery(q, QStringLiteral("select cast(PQZJBL_ID as Integer) as PQZJBL_ID, cast(PQZJBL_PQZJBA_ID as Integer) as PQZJBL_PQZJBA_ID, "
                                   "PQZJBL_NAME, PQZJBL_URL, PQZJBL_LIST_ID, cast('Y' as char(1)) as SelectForImport from PV_QZJ_BLOG_LIST"));
}

// Answers from the blog-list table as last loaded, without a new query; an unknown id gives an
// empty name.
QString TdmImportPostWizard::BlogListName(std::int32_t blogListId) const
{
    const auto row = cdsImportPostBlogListTable->findRow(QStringLiteral("PQZJBL_ID"), {DataValue(blogListId)});
    return row ? cdsImportPostBlogListTable->record(*row).asString(QStringLiteral("PQZJBL_NAME")) : QString();
}

// Replaces the counts of an existing row instead of adding to them, so callers pass full counts,
// not differences. SetResult(7, kPosts, 12, 9, 1, 2) makes a row shown as Total 12, Saved 9,
// Skipped 2, Failed 1; a second call for 7 and kPosts changes that row, while one for 7 and kPages
// gets its own.
void TdmImportPostWizard::SetResult(std::int32_t blogListId, std::uint8_t kind, std::int32_t total, std::int32_t saved, std::int32_t failed,
                                    std::int32_t skipped)
{
    std::vector<DataValue> values{DataValue(blogListId), DataValue(int(kind)), DataValue(total), DataValue(saved), DataValue(failed),
                                  DataValue(skipped)};
    if (const auto row = cdsImportResultTable->findRow(QStringLiteral("BlogListLocalID;PostType"), {DataValue(blogListId), DataValue(int(kind))}))
        cdsImportResultTable->updateRow(*row, std::move(values));
    else
        cdsImportResultTable->insertRow(std::move(values));
}

// Appends without looking for an earlier row, so an item reported twice is listed twice. The kind
// has no field of its own and counts only now, while ReasonText picks the wording; ReasonFail
// keeps the bare number. A date that is not set is stored as null.
void TdmImportPostWizard::AddFailedItem(std::uint8_t kind, const QString& serverPostId, const QString& title, pv::TDateTime dateTime,
                                        std::int32_t reason, std::int32_t blogListId, const QString& errorMessage)
{
    cdsFailedPostTable->insertRow({DataValue(serverPostId), DataValue(title),
                                   pv::isDateTimeSet(dateTime) ? DataValue(dateTime) : DataValue(), DataValue(reason),
                                   DataValue(blogListId), DataValue(ReasonText(kind, reason, errorMessage))});
}

// The blog lists stay, so names can still be looked up for the next results.
void TdmImportPostWizard::ClearResults()
{
    cdsImportResultTable->emptyTable();
    cdsFailedPostTable->emptyTable();
}

// Codes 6 to 9 do not use errorMessage; other codes return it unchanged. For example, kPages with
// 7 gives "This page is skipped because it has already existed in the database."
QString TdmImportPostWizard::ReasonText(std::uint8_t kind, std::int32_t reason, const QString& errorMessage)
{
    // Left empty for comments, which makes codes 6 and 7 return an empty text for them; codes 8
    // and 9 carry the comment wordings and do not look at the kind.
    const QString what = kind == kPosts ? QStringLiteral("post") : kind == kPages ? QStringLiteral("page") : QString();
    switch (reason) {
    case 6:
        return what.isEmpty() ? QString()
                              : QStringLiteral("This %s is skipped because the synchronization ID has already existed in the database.")
                                    .replace(QStringLiteral("%s"), what);
    case 7:
        return what.isEmpty() ? QString()
                              : QStringLiteral("This %s is skipped because it has already existed in the database.").replace(QStringLiteral("%s"), what);
    case 8: return QStringLiteral("The post for this comment does not exist.");
    case 9:
        return QStringLiteral("This %s is skipped because it has already existed in the database.").replace(QStringLiteral("%s"), QStringLiteral("comment"));
    default: return errorMessage;
    }
}

QString TdmImportPostWizard::TotalText(std::int32_t total)
{
    return total < 0 ? QStringLiteral("Not Supported") : QString::number(total);
}

// Used for saved, skipped and failed. A row with -1 in all four counts shows "Not Supported" as
// its total and dashes beside it, while 0 is a real count and shows as "0".
QString TdmImportPostWizard::CountText(std::int32_t count)
{
    return count < 0 ? QStringLiteral("-") : QString::number(count);
}

// The wizard keeps ownership, so the pointer is good only as long as the wizard exists.
QAbstractItemModel* TdmImportPostWizard::ResultModel() const
{
    return m_resultModel.get();
}

QAbstractItemModel* TdmImportPostWizard::FailedModel() const
{
    return m_failedModel.get();
}
