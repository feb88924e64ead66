/*
 * Gives a list frame its own clone of the browser's entry list and answers questions about the row
 * it has focused. SetSource must come first: until then there is no display set, so IsEmpty is
 * true, the focus queries find nothing and the group-row switches return at once.
 */
#include "article_library/dmArticleList.h"

#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

namespace {

// A null date comes back as -70000.0, so callers must test for that value before treating the
// result as a date.
double dateOrUnset(const pv::DataCursor& c, const QString& field)
{
    return c.isNull(field) ? -70000.0 : c.asDateTime(field);
}

} // namespace

TdmArticleList::TdmArticleList() = default;
TdmArticleList::~TdmArticleList() = default;

std::vector<pv::DataField> TdmArticleList::ListFields()
{
    using pv::DataField;
    using pv::FieldType;
    return {DataField(QStringLiteral("ArticleId"), FieldType::Integer),
            DataField(QStringLiteral("ArticlePID"), FieldType::Integer),
            DataField(QStringLiteral("ArticleTitle"), FieldType::WideString, 254),
            DataField(QStringLiteral("ArticleType"), FieldType::Integer),
            DataField(QStringLiteral("ImageIndex"), FieldType::Integer),
            DataField(QStringLiteral("DraftStatus"), FieldType::Boolean),
            DataField(QStringLiteral("LockStatus"), FieldType::Boolean),
            DataField(QStringLiteral("LastModified"), FieldType::DateTime),
            DataField(QStringLiteral("LastPublished"), FieldType::DateTime),
            DataField(QStringLiteral("ArticleDateTime"), FieldType::DateTime),
            DataField(QStringLiteral("PublishStatus"), FieldType::Integer)};
}

void TdmArticleList::SetSource(const pv::DataCursor& source)
{
    // The previous clone is destroyed here, so pointers from an earlier GetDisplaySource dangle. A
    // filter set by HideGroupRows goes with it and must be applied again.
    m_display = std::make_unique<pv::DataCursor>(source, true, false);
}

bool TdmArticleList::IsEmpty() const
{
    return !m_display || m_display->isEmpty();
}

bool TdmArticleList::IsGroupRowFocused() const
{
    return !IsEmpty() && m_display->asInteger(QStringLiteral("ArticleType")) == kArticleListGroupRow;
}

void TdmArticleList::GetFocusedArticle(TPvJArticleTitleInfoRec& info) const
{
    // With no focused row, info stays as the caller passed it, so it should be initialised
    // beforehand.
    if (IsEmpty())
        return;
    const pv::DataCursor& c = *m_display;
    info.ArticleId = static_cast<std::int32_t>(c.asInteger(QStringLiteral("ArticleId")));
    info.ParentArticleId = static_cast<std::int32_t>(c.asInteger(QStringLiteral("ArticlePID")));
    info.Title = c.asString(QStringLiteral("ArticleTitle"));
    const int type = static_cast<int>(c.asInteger(QStringLiteral("ArticleType")));
    // Kind 1 gives SourceType 0 and kind 2 gives 1; a group row (kind 0) leaves SourceType
    // unchanged.
    if (type == kArticleListRichText)
        info.SourceType = 0;
    else if (type == kArticleListHTML)
        info.SourceType = 1;
    info.Draft = c.asBoolean(QStringLiteral("DraftStatus"));
    info.Locked = c.asBoolean(QStringLiteral("LockStatus"));
    info.ArticleDateTime = dateOrUnset(c, QStringLiteral("ArticleDateTime"));
    info.LastModified = dateOrUnset(c, QStringLiteral("LastModified"));
    info.LastShared = dateOrUnset(c, QStringLiteral("LastPublished"));
    info.PublishState = static_cast<int>(c.asInteger(QStringLiteral("PublishStatus")));
}

void TdmArticleList::HideGroupRows()
{
    if (!m_display)
        return;
    // The expression becomes "ArticleType <> 0", which keeps the rich text and HTML rows.
    m_display->setFilter(QStringLiteral("ArticleType <> %1").arg(kArticleListGroupRow));
    m_display->setFiltered(true);
}

void TdmArticleList::ShowGroupRows()
{
    if (!m_display)
        return;
    m_display->setFilter(QString());
    m_display->setFiltered(false);
}
