/*
 * Holds the outbox as an in-memory table with one row per task and keeps it in step as tasks are
 * added, change status or go. Changes go through cdsOutboxPost, while the views read a clone of it
 * through a model, so finding a row to change does not move the row the user has selected. The
 * task status is computed from the post status and is never written.
 */
#include "publishing/dmBlogOutbox.h"

#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"

#include <cmath>

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

// Both fields are needed, as one entry can wait for several blogs. The field name is spelled the
// same way in the table and in AddPost, so it can only change in all places together.
const QString kOutboxKeyFields = QStringLiteral("AritcleId;DBBlogListId");

std::vector<DataField> outboxFields()
{
    std::vector<DataField> f{
        {QStringLiteral("DBPostId"), FieldType::Integer},
        {QStringLiteral("ServerPostId"), FieldType::WideString},
        {QStringLiteral("AritcleId"), FieldType::Integer},
        {QStringLiteral("ArticleCollectionId"), FieldType::Integer},
        {QStringLiteral("DBBlogListId"), FieldType::Integer},
        {QStringLiteral("PostTitle"), FieldType::WideString},
        {QStringLiteral("PostStatus"), FieldType::Integer},
        {QStringLiteral("DateModified"), FieldType::DateTime},
        {QStringLiteral("TimeModified"), FieldType::DateTime},
        {QStringLiteral("ArticleDate"), FieldType::DateTime},
        {QStringLiteral("CollectionName"), FieldType::WideString},
        {QStringLiteral("BlogListName"), FieldType::WideString},
    };
    // Being calculated, this column follows each change of PostStatus.
    f.push_back(DataField::calculated(QStringLiteral("TaskStatus"), FieldType::Integer, [](const pv::DataRecord& r) {
        return DataValue(int(TdmBlogOutbox::TaskStatusOf(std::int16_t(r.asInteger(QStringLiteral("PostStatus"))))));
    }));
    f.push_back({QStringLiteral("BlogSignatureId"), FieldType::Integer});
    f.push_back({QStringLiteral("BlogSignatureSize"), FieldType::Integer});
    return f;
}

} // namespace

TdmBlogOutbox::TdmBlogOutbox()
    : cdsOutboxPostTable(pv::DataTable::create(outboxFields())),
      cdsOutboxPost(std::make_unique<pv::DataCursor>(cdsOutboxPostTable))
{
    cdsOutboxPostDisplay = std::make_unique<pv::DataCursor>(*cdsOutboxPost, true);
    dsOutboxPostDisplay = std::make_unique<pv::DataTableModel>(*cdsOutboxPostDisplay);
}

TdmBlogOutbox::~TdmBlogOutbox()
{
    // the model listens to the cursor: it goes first
    dsOutboxPostDisplay.reset();
    cdsOutboxPostDisplay.reset();
}

std::int16_t TdmBlogOutbox::TaskStatusOf(std::int16_t s)
{
    // For example 112 gives 1, 162 gives 2 and 115 gives 0. A status code not named here counts as
    // 0.
    if (s == 2 || s == 5 || s == 7 || (s >= 110 && s <= 114) || s == 210)
        return 1;
    if (s == 3 || s == 6 || (s >= 160 && s <= 164))
        return 2;
    return 0;
}

void TdmBlogOutbox::AddPost(const TPvLkTaskInfoBlogPostRec& info)
{
    const double day = std::floor(info.Modified);
    pv::DataCursor& c = *cdsOutboxPost;
    // Appends without looking for a row with the same entry and blog list. Deleting and updating
    // act on one located row, so the caller must keep the pair unique.
    c.append();
    c.setValue(QStringLiteral("DBPostId"), info.DBPostId);
    c.setValue(QStringLiteral("ServerPostId"), info.ServerPostId);
    c.setValue(QStringLiteral("AritcleId"), info.AritcleId);
    c.setValue(QStringLiteral("ArticleCollectionId"), info.ArticleCollectionId);
    c.setValue(QStringLiteral("DBBlogListId"), info.DBBlogListId);
    c.setValue(QStringLiteral("PostTitle"), info.PostTitle);
    c.setValue(QStringLiteral("PostStatus"), int(info.PostStatus));
    c.setValue(QStringLiteral("DateModified"), day);
    // The whole part is the day and the fraction the time: 45000.75 is stored as 45000 and 0.75.
    // ArticleDate keeps only its day.
    c.setValue(QStringLiteral("TimeModified"), info.Modified - day);
    c.setValue(QStringLiteral("ArticleDate"), std::floor(info.ArticleDate));
    c.setValue(QStringLiteral("CollectionName"), info.CollectionName);
    c.setValue(QStringLiteral("BlogListName"), info.BlogListName);
    c.setValue(QStringLiteral("BlogSignatureId"), info.Signature.Id);
    c.setValue(QStringLiteral("BlogSignatureSize"), int(info.Signature.Size));
    c.post();
}

void TdmBlogOutbox::DeletePost(std::int32_t articleId, std::int32_t blogListId)
{
    if (cdsOutboxPost->locate(kOutboxKeyFields, {DataValue(articleId), DataValue(blogListId)}))
        cdsOutboxPost->deleteRecord();
}

void TdmBlogOutbox::UpdatePostStatus(std::int32_t articleId, std::int32_t blogListId, std::int16_t status)
{
    pv::DataCursor& c = *cdsOutboxPost;
    if (!c.locate(kOutboxKeyFields, {DataValue(articleId), DataValue(blogListId)}))
        return;
    c.edit();
    // Only this column is set; going from 2 to 3 turns the computed task status from 1 to 2.
    c.setValue(QStringLiteral("PostStatus"), int(status));
    c.post();
}

std::int32_t TdmBlogOutbox::GetFocusedPostId() const
{
    // Asks the display cursor, because cdsOutboxPost stands wherever the last add or search left
    // it.
    if (cdsOutboxPostDisplay->isEmpty())
        return 0;
    return std::int32_t(cdsOutboxPostDisplay->asInteger(QStringLiteral("DBPostId")));
}
