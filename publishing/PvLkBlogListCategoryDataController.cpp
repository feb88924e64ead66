/*
 * Gives one view its own filter, order and position over a tree of accounts, blogs and categories
 * kept in a flat table. The constructor either clones the source cursor, so ticks land in the
 * shared rows, or copies the visible rows into a private table that Clear and AppendCategory then
 * maintain. Navigation and ToggleSelection work through the cursor, while key lookups and the bulk
 * reading or ticking of categories go to its table and so ignore the filter.
 */
#include "publishing/PvLkBlogListCategoryDataController.h"

#include <QHash>
#include <QPair>

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

namespace {

// Names are kept as wide as the module keeps them: a narrower copy would lose the match of a long
// name between the views.
std::vector<DataField> ownCopyFields()
{
    // The constructor and AppendCategory fill rows by position, so a field moved or added here
    // must be changed in both. NodeId and NodePid are LargeInt because a key needs more than 32
    // bits.
    return {DataField(QStringLiteral("Id"), FieldType::Integer),
            DataField(QStringLiteral("Pid"), FieldType::Integer),
            DataField(QStringLiteral("ServerCategoryId"), FieldType::WideString, 100),
            DataField(QStringLiteral("CategoryName"), FieldType::WideString, 100),
            DataField(QStringLiteral("CategoryType"), FieldType::Integer),
            DataField(QStringLiteral("Selection"), FieldType::Boolean),
            DataField(QStringLiteral("ImageIndex"), FieldType::Integer),
            DataField(QStringLiteral("DBBlogListId"), FieldType::Integer),
            DataField(QStringLiteral("NodeId"), FieldType::LargeInt),
            DataField(QStringLiteral("NodePid"), FieldType::LargeInt)};
}

const QString kOrder = QStringLiteral("CategoryType;CategoryName");

} // namespace

namespace {
// The table a kind's rows come from: the built-in rows, accounts, blogs, placeholders, categories.
qint64 tableOf(std::int16_t kind)
{
    using C = TPvLkBlogListCategoryDataController;
    // Community and ordinary rows share a table number, which lets ParentKey name the parent of
    // either sort of blog with kAccount.
    switch (kind) {
    case C::kCommunityAccount:
    case C::kAccount: return 1;
    case C::kCommunityBlogList:
    case C::kBlogList: return 2;
    case C::kPlaceholder: return 3;
    case C::kCategory: return 4;
    default: return 0;
    }
}
} // namespace

qint64 TPvLkBlogListCategoryDataController::NodeKey(std::int16_t kind, std::int32_t id)
{
    // The table number fills the high half and the id the low half: category 7 gives 4 *
    // 4294967296 + 7 = 17179869191, while account 7 gives 4294967303. Going through quint32 keeps
    // a negative id from sign-extending over the table number.
    return (tableOf(kind) << 32) | qint64(quint32(id));
}

qint64 TPvLkBlogListCategoryDataController::ParentKey(std::int16_t kind, std::int32_t pid)
{
    // The result must equal the NodeId of the parent row, so the kind passed on is the parent's: a
    // category with pid 12 yields NodeKey(kBlogList, 12), which is 8589934604.
    switch (kind) {
    case kCommunityBlogList:
    case kBlogList: return NodeKey(kAccount, pid);
    case kPlaceholder:
    case kCategory: return NodeKey(kBlogList, pid);
    default: return NodeKey(kRoot, pid);
    }
}

TPvLkBlogListCategoryDataController::TPvLkBlogListCategoryDataController(pv::DataCursor& source, bool sharedCursor)
    : m_shared(sharedCursor)
{
    if (sharedCursor) {
        m_dataSet = std::make_unique<pv::DataCursor>(source, true);
    } else {
        // Ticks made on this copy stay in it, since it is a table separate from the source.
        m_ownTable = pv::DataTable::create(ownCopyFields());
        m_ownTable->setLogChanges(false);
        m_dataSet = std::make_unique<pv::DataCursor>(m_ownTable);
        // what the module's filtered cursor shows, in its order
        const pv::DataTable& t = source.table();
        for (const pv::RowId row : source.viewRows()) {
            const pv::DataRecord r = t.record(row);
            m_ownTable->appendRow({r.value(QStringLiteral("Id")), r.value(QStringLiteral("Pid")), r.value(QStringLiteral("ServerCategoryId")),
                                   r.value(QStringLiteral("CategoryName")), r.value(QStringLiteral("CategoryType")),
                                   r.value(QStringLiteral("Selection")), r.value(QStringLiteral("ImageIndex")),
                                   r.value(QStringLiteral("DBBlogListId")), r.value(QStringLiteral("NodeId")),
                                   r.value(QStringLiteral("NodePid"))});
        }
    }
    m_dataSet->setIndexFieldNames(kOrder);
    SetShownTypes(kDefaultMask);
    m_dataSet->first();
}

TPvLkBlogListCategoryDataController::~TPvLkBlogListCategoryDataController() = default;

// A non-zero mask replaces the whole filter text and drops an earlier blog restriction, so
// RestrictToBlogList has to come after this call. Mask 0 switches filtering off.
void TPvLkBlogListCategoryDataController::SetShownTypes(std::uint16_t mask)
{
    m_shownTypes = mask;
    if (mask == 0) {
        m_dataSet->setFiltered(false);
        return;
    }
    // Mask 80 has bits 4 and 6 set and becomes "CategoryType = 4 or CategoryType = 6".
    QString text;
    for (int n = 0; n <= 8; ++n) {
        if (!(mask & (1u << n)))
            continue;
        const QString condition = QStringLiteral("CategoryType = %1").arg(n);
        text = text.isEmpty() ? condition : QStringLiteral("%1 or %2").arg(text, condition);
    }
    m_dataSet->setFilter(text);
    m_dataSet->setFiltered(true);
}

void TPvLkBlogListCategoryDataController::RestrictToBlogList(std::int32_t blogListId)
{
    DisableControls();
    // Adds to the present filter, so restricting to blog 5 and then to 9 leaves no row. The inner
    // parentheses keep the chain of "or" conditions together, as "and" would otherwise bind to its
    // last one alone.
    const QString current = m_dataSet->filter();
    // an id is a number of ours, never outside text
    m_dataSet->setFilter(current.isEmpty() ? QStringLiteral("(DBBlogListId = %1)").arg(blogListId)
                                           : QStringLiteral("((%1) and (DBBlogListId = %2))").arg(current).arg(blogListId));
    m_dataSet->setFiltered(true);
    EnableControls();
}

void TPvLkBlogListCategoryDataController::ToggleSelection()
{
    if (m_dataSet->isEmpty() || m_dataSet->asInteger(QStringLiteral("CategoryType")) != kCategory)
        return;
    m_dataSet->edit();
    m_dataSet->setValue(QStringLiteral("Selection"), DataValue(!m_dataSet->asBoolean(QStringLiteral("Selection"))));
    m_dataSet->post();
}

void TPvLkBlogListCategoryDataController::setSelection(pv::RowId row, bool selected)
{
    pv::DataTable& t = m_dataSet->table();
    const int fSel = t.fieldIndex(QStringLiteral("Selection"));
    const DataValue* values = t.rowValues(row);
    // A null tick counts as different from both values, so clearing it writes an explicit false. A
    // row that already has the wanted value is not updated.
    if (!values || (!values[fSel].isNull() && values[fSel].toBool() == selected))
        return;
    std::vector<DataValue> changed(values, values + t.fieldCount());
    changed[size_t(fSel)] = DataValue(selected);
    // the row changes in place: every view keeps its filter, order and place
    t.updateRow(row, std::move(changed));
}

void TPvLkBlogListCategoryDataController::SetCategorySelected(std::int32_t id, bool selected)
{
    // only a category carries a tick; a blog list may share its id with one
    const auto row = m_dataSet->table().findRow(QStringLiteral("Id;CategoryType"), {DataValue(id), DataValue(int(kCategory))});
    if (row)
        setSelection(*row, selected);
}

void TPvLkBlogListCategoryDataController::SelectCategories(const TPvQjBlogCategoryArray& categories)
{
    if (categories.isEmpty())
        return;
    // one pass over the categories, then each request by its key: exact and case-sensitive
    const pv::DataTable& t = m_dataSet->table();
    const int fId = t.fieldIndex(QStringLiteral("Id"));
    const int fType = t.fieldIndex(QStringLiteral("CategoryType"));
    const int fList = t.fieldIndex(QStringLiteral("DBBlogListId"));
    const int fServer = t.fieldIndex(QStringLiteral("ServerCategoryId"));
    const int fName = t.fieldIndex(QStringLiteral("CategoryName"));
    // Rows with equal keys overwrite each other in these maps, so the one met last in rowIds is
    // found. The blog list is part of two keys because different blogs may use the same server id
    // or name.
    QHash<std::int32_t, pv::RowId> byId;
    QHash<QPair<QString, std::int32_t>, pv::RowId> byServerId;
    QHash<QPair<std::int32_t, QString>, pv::RowId> byName;
    for (const pv::RowId row : t.rowIds()) {
        const DataValue* v = t.rowValues(row);
        if (v[fType].toInt() != kCategory)
            continue;
        const std::int32_t list = std::int32_t(v[fList].toInt());
        byId.insert(std::int32_t(v[fId].toInt()), row);
        byServerId.insert({v[fServer].toString(), list}, row);
        byName.insert({list, v[fName].toString()}, row);
    }
    for (const TPvQjBlogCategoryRec& c : categories) {
        pv::RowId row = pv::kNoRow;
        // Just one key is tried per request: an unknown Id is skipped even when the name would
        // match. The trim only decides whether a server id is blank; the lookup uses it as given.
        if (c.Id != 0)
            row = byId.value(c.Id, pv::kNoRow);
        else if (!c.ServerCategoryId.trimmed().isEmpty())
            row = byServerId.value({c.ServerCategoryId, c.DBBlogListId}, pv::kNoRow);
        else
            row = byName.value({c.DBBlogListId, c.CategoryName}, pv::kNoRow);
        if (row != pv::kNoRow)
            setSelection(row, true);
    }
}

QHash<std::int32_t, TPvQjBlogCategoryArray> TPvLkBlogListCategoryDataController::SelectedByBlogList() const
{
    QHash<std::int32_t, TPvQjBlogCategoryArray> out;
    const pv::DataTable& t = m_dataSet->table();
    const int fId = t.fieldIndex(QStringLiteral("Id"));
    const int fType = t.fieldIndex(QStringLiteral("CategoryType"));
    const int fList = t.fieldIndex(QStringLiteral("DBBlogListId"));
    const int fSel = t.fieldIndex(QStringLiteral("Selection"));
    const int fServer = t.fieldIndex(QStringLiteral("ServerCategoryId"));
    const int fName = t.fieldIndex(QStringLiteral("CategoryName"));
    // Walks the table and not the cursor, so ticked categories hidden by the filter are included
    // and the current row stays put.
    for (const pv::RowId row : t.rowIds()) {
        const DataValue* v = t.rowValues(row);
        if (v[fType].toInt() != kCategory || !v[fSel].toBool())
            continue;
        TPvQjBlogCategoryRec c;
        c.Id = std::int32_t(v[fId].toInt());
        c.ServerCategoryId = v[fServer].toString();
        c.CategoryName = v[fName].toString();
        c.DBBlogListId = std::int32_t(v[fList].toInt());
        out[c.DBBlogListId].append(c);
    }
    return out;
}

void TPvLkBlogListCategoryDataController::GetSelectedCategories(std::int32_t blogListId, TPvQjBlogCategoryArray& categories)
{
    // Appends without clearing what the caller passes in; a blog with no ticks adds nothing.
    categories += SelectedByBlogList().value(blogListId);
}

namespace {
void readRecord(const pv::DataRecord& r, TPvLkBlogListCategoryTreeListRec& rec)
{
    rec.Id = std::int32_t(r.asInteger(QStringLiteral("Id")));
    rec.Pid = std::int32_t(r.asInteger(QStringLiteral("Pid")));
    rec.Name = r.asString(QStringLiteral("CategoryName"));
    rec.ServerCategoryId = r.asString(QStringLiteral("ServerCategoryId"));
    rec.CategoryType = std::int16_t(r.asInteger(QStringLiteral("CategoryType")));
    rec.Selected = r.asBoolean(QStringLiteral("Selection"));
}
} // namespace

bool TPvLkBlogListCategoryDataController::GetCategoryInfo(std::int32_t id, TPvLkBlogListCategoryTreeListRec& rec, std::int16_t kind)
{
    // The kind is needed because a bare id could belong to an account, a blog or a category. When
    // nothing is found rec stays untouched, unlike in GetCurrentInfo, which resets it first.
    const auto row = m_dataSet->table().findRow(QStringLiteral("NodeId"), {DataValue(NodeKey(kind, id))});
    if (!row)
        return false;
    readRecord(m_dataSet->table().record(*row), rec);
    return true;
}

void TPvLkBlogListCategoryDataController::GetCurrentInfo(TPvLkBlogListCategoryTreeListRec& rec) const
{
    rec = TPvLkBlogListCategoryTreeListRec{};
    if (m_dataSet->isEmpty())
        return;
    readRecord(m_dataSet->record(), rec);
}

bool TPvLkBlogListCategoryDataController::HasCategories(std::int32_t blogListId) const
{
    // The kind is tested as well, since a placeholder has the same NodePid as the categories of
    // its blog.
    return m_dataSet->table().findRow(QStringLiteral("NodePid;CategoryType"), {DataValue(ParentKey(kCategory, blogListId)), DataValue(int(kCategory))})
        .has_value();
}

bool TPvLkBlogListCategoryDataController::LocateFirstChild(std::int32_t accountId)
{
    return m_dataSet->locate(QStringLiteral("NodePid"), DataValue(ParentKey(kBlogList, accountId)));
}

bool TPvLkBlogListCategoryDataController::Locate(std::int32_t id)
{
    return m_dataSet->locate(QStringLiteral("Id"), DataValue(id));
}

void TPvLkBlogListCategoryDataController::SaveCurrent()
{
    // The flag is kept apart from the key because 0 is a valid key: NodeKey(kRoot, 0) gives it.
    m_hasCurrent = !m_dataSet->isEmpty();
    m_currentKey = m_hasCurrent ? m_dataSet->asInteger(QStringLiteral("NodeId")) : 0;
}

void TPvLkBlogListCategoryDataController::RestoreCurrent()
{
    if (m_hasCurrent && m_dataSet->locate(QStringLiteral("NodeId"), DataValue(m_currentKey)))
        return;
    m_dataSet->first();
    // Tells the listener which row is current now that the saved one cannot be found. With nothing
    // saved, the move to the first row is silent.
    if (m_hasCurrent && OnCurrentRowChanged) {
        TPvLkBlogListCategoryTreeListRec rec;
        GetCurrentInfo(rec);
        OnCurrentRowChanged(rec);
    }
}

void TPvLkBlogListCategoryDataController::GotoFirst()
{
    m_dataSet->first();
}

void TPvLkBlogListCategoryDataController::Clear()
{
    // A shared cursor has no own table, so the module's rows are not emptied from here.
    if (m_ownTable)
        m_ownTable->emptyTable();
}

void TPvLkBlogListCategoryDataController::DisableControls()
{
    m_dataSet->disableControls();
}

void TPvLkBlogListCategoryDataController::EnableControls()
{
    m_dataSet->enableControls();
}

void TPvLkBlogListCategoryDataController::AppendCategory(std::int32_t id, std::int32_t pid, const QString& serverCategoryId,
                                                         const QString& name, const DataValue& selection, std::int16_t kind,
                                                         std::int32_t imageIndex, std::int32_t blogListId)
{
    if (!m_ownTable)
        return;
    // Values follow ownCopyFields and not the parameter order: the kind goes before the tick. Both
    // keys are derived here, so callers pass plain ids.
    m_ownTable->appendRow({DataValue(id), DataValue(pid), DataValue(serverCategoryId), DataValue(name), DataValue(int(kind)), selection,
                           DataValue(imageIndex), DataValue(blogListId), DataValue(NodeKey(kind, id)), DataValue(ParentKey(kind, pid))});
}

void TPvLkBlogListCategoryDataController::NotifyChanged()
{
    if (OnChanged)
        OnChanged(m_dataSet->isEmpty());
}
