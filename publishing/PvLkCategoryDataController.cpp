/*
 * Puts a filtered and sorted cursor for one view over a table of categories that is either shared
 * with the caller or copied privately. Ticking by id or name goes through an unfiltered clone and
 * so reaches hidden rows, while GetSelectedCategories reads the view's own cursor. Adding and
 * deleting are left to callbacks; the class itself only ticks and locates the new row.
 */
#include "publishing/PvLkCategoryDataController.h"

#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QSet>
#include <QStringList>

using pv::DataCursor;
using pv::DataField;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;

namespace {

const QString kId = QStringLiteral("Id");
const QString kPid = QStringLiteral("Pid");
const QString kName = QStringLiteral("CategoryName");
const QString kSelection = QStringLiteral("Selection");
const QString kType = QStringLiteral("CategoryType");

// Reads by field name, so the source may order its fields differently, but writes by position in
// the order of PvCategoryFields. Ticks set later stay in the copy.
std::shared_ptr<DataTable> privateCopy(const std::shared_ptr<DataTable>& source)
{
    auto copy = DataTable::create(PvCategoryFields());
    for (const pv::RowId id : source->rowIds()) {
        const pv::DataRecord r = source->record(id);
        copy->appendRow({r.value(kId), r.value(kPid), r.value(kName), r.value(kSelection), r.value(kType)});
    }
    return copy;
}

} // namespace

std::vector<pv::DataField> PvCategoryFields()
{
    return {DataField(kId, FieldType::Integer), DataField(kPid, FieldType::Integer),
            DataField(kName, FieldType::WideString, kPvCategoryNameSize), DataField(kSelection, FieldType::Boolean),
            DataField(kType, FieldType::Integer)};
}

TPvLkCategoryDataController::TPvLkCategoryDataController(const std::shared_ptr<DataTable>& source, bool SharedCursor)
    : m_table(SharedCursor ? source : privateCopy(source)), m_sharedCursor(SharedCursor)
{
    m_dataSet = std::make_unique<DataCursor>(m_table);
    m_dataSet->setIndexFieldNames(QStringLiteral("CategoryType;CategoryName"));
    // Hides the kinds in All() at first; the view shows them only after SetHiddenTypes,
    // SetShowRoot or SetShowAllTypes replaces or lifts this filter.
    SetHiddenTypes(TPvLkCategoryTypes::All());
    m_dataSet->first();
}

TPvLkCategoryDataController::~TPvLkCategoryDataController()
{
    // The tree model was built on the cursor, so it has to go first.
    m_dataSource.reset();
    m_dataSet.reset();
}

pv::DataTreeModel* TPvLkCategoryDataController::DataSource()
{
    if (!m_dataSource)
        m_dataSource = std::make_unique<pv::DataTreeModel>(*m_dataSet, QStringList{kName, kSelection, kType, kId}, kId, kPid);
    return m_dataSource.get();
}

int TPvLkCategoryDataController::AddCategory(const QString& Name)
{
    if (!OnAddCategory)
        return 0;
    int id = 0;
    // The handler reports the new id through the reference; if it stays 0, nothing is ticked. The
    // row has to be in the table when the handler returns, or SelectCategory finds nothing and
    // LocateCategory falls back to the uncategorized row.
    OnAddCategory(Name.trimmed(), PvCategoryKind::User, id, false);
    if (id > 0) {
        SelectCategory(id);
        LocateCategory(id);
    }
    return id;
}

void TPvLkCategoryDataController::DeleteCurrentCategory()
{
    if (OnDeleteCategory && !m_dataSet->isEmpty())
        OnDeleteCategory(GetCurrentId());
}

void TPvLkCategoryDataController::setSelection(pv::DataCursor& c, bool on)
{
    if (c.asBoolean(kSelection) == on)
        return;
    c.edit();
    c.setValue(kSelection, on);
    c.post();
}

// Makes the ticks match the list exactly: rows not in it are cleared. Names are compared without
// regard to case and for user categories alone, so an element with Id 0 and name " News " ticks
// the user row "NEWS"; an id matches a row of any kind.
void TPvLkCategoryDataController::SetSelectedCategories(const TPvQjArticleCategoryInfoArray& Categories)
{
    // An entry knows its categories by name (its id is 0 then) or by id.
    QSet<int> wanted;
    QSet<QString> names;
    for (const TPvQjArticleCategoryInfoRec& c : Categories)
        if (c.Id != 0)
            wanted.insert(c.Id);
        else
            names.insert(c.Name.trimmed().toLower());
    const int current = GetCurrentId();
    m_dataSet->disableControls();
    // Every row, whatever the view shows.
    DataCursor all(*m_dataSet, true);
    for (all.first(); !all.eof(); all.next()) {
        const bool named = all.asInteger(kType) == PvCategoryKind::User && names.contains(all.asString(kName).toLower());
        setSelection(all, wanted.contains(int(all.asInteger(kId))) || named);
    }
    if (!m_dataSet->isEmpty())
        m_dataSet->locate(kId, DataValue(current));
    m_dataSet->enableControls();
}

void TPvLkCategoryDataController::GetSelectedCategories(TPvQjArticleCategoryInfoArray& Categories)
{
    if (m_dataSet->isEmpty())
        return;
    // A tick still being edited is posted first so that it counts.
    if (m_dataSet->state() != DataCursor::State::Browse)
        m_dataSet->post();
    const int selection = m_dataSet->fieldIndex(kSelection);
    const int id = m_dataSet->fieldIndex(kId);
    const int name = m_dataSet->fieldIndex(kName);
    const int rows = m_dataSet->recordCount();
    // Reading by row number leaves the current row alone. Found rows are appended to whatever the
    // caller's array already holds.
    for (int i = 0; i < rows; ++i)
        if (m_dataSet->valueAt(i, selection).toBool()) {
            TPvQjArticleCategoryInfoRec rec;
            rec.Id = static_cast<std::int32_t>(m_dataSet->valueAt(i, id).toInt());
            rec.Name = m_dataSet->valueAt(i, name).toString();
            Categories.append(rec);
        }
}

void TPvLkCategoryDataController::SelectCategory(int Id)
{
    DataCursor all(*m_dataSet, true);
    if (all.locate(kId, DataValue(Id)))
        setSelection(all, true);
}

void TPvLkCategoryDataController::ToggleSelection()
{
    if (m_dataSet->isEmpty() || GetCurrentType() != PvCategoryKind::User)
        return;
    setSelection(*m_dataSet, !m_dataSet->asBoolean(kSelection));
}

void TPvLkCategoryDataController::GetCategoryInfo(int Id, TPvQjArticleCategoryInfoRec& Info)
{
    // Uses the one bookmark that callers also use, so a position saved before this call is
    // replaced by the current row. Info keeps its old contents when the id is not found.
    SaveBookmark();
    DisableControls();
    DataCursor all(*m_dataSet, true);
    if (all.locate(kId, DataValue(Id))) {
        Info.Id = static_cast<std::int32_t>(all.asInteger(kId));
        Info.Pid = static_cast<std::int32_t>(all.asInteger(kPid));
        Info.Name = all.asString(kName);
        Info.CategoryType = static_cast<std::uint8_t>(all.asInteger(kType));
        Info.Selected = all.asBoolean(kSelection);
    }
    RestoreBookmark();
    EnableControls();
}

int TPvLkCategoryDataController::GetCurrentId() const
{
    return m_dataSet->isEmpty() ? 0 : int(m_dataSet->asInteger(kId));
}

QString TPvLkCategoryDataController::GetCurrentName() const
{
    return m_dataSet->isEmpty() ? QString() : m_dataSet->asString(kName);
}

int TPvLkCategoryDataController::GetCurrentType() const
{
    return m_dataSet->isEmpty() ? -1 : int(m_dataSet->asInteger(kType));
}

void TPvLkCategoryDataController::LocateCategory(int Id)
{
    if (!m_dataSet->locate(kId, DataValue(Id)))
        m_dataSet->locate(kId, DataValue(PvCategoryKind::UncategorizedId));
}

void TPvLkCategoryDataController::applyFilter(const QString& text, bool filtered)
{
    m_dataSet->disableControls();
    // Filtering is off while the text changes and the controls are disabled, so the view does not
    // follow the steps in between. Each of the three setters below decides the whole filter, so
    // the last call wins.
    m_dataSet->setFiltered(false);
    m_dataSet->setFilter(text);
    m_dataSet->setFiltered(filtered);
    m_dataSet->enableControls();
}

void TPvLkCategoryDataController::SetHiddenTypes(const TPvLkCategoryTypes& Types)
{
    m_hiddenTypes = Types;
    QStringList parts;
    // Kinds 0 and 2 give "CategoryType <> 0 and CategoryType <> 2"; joined with "or", every row
    // would pass.
    for (int kind = 0; kind < 4; ++kind)
        if (Types.Contains(kind))
            parts << QStringLiteral("CategoryType <> %1").arg(kind);
    applyFilter(parts.join(QStringLiteral(" and ")), true);
}

void TPvLkCategoryDataController::SetShowRoot(bool Show)
{
    // Switches filtering off but keeps its text, which reveals every kind and not just the root.
    if (Show)
        applyFilter(m_dataSet->filter(), false);
    else
        applyFilter(QStringLiteral("CategoryType <> %1").arg(PvCategoryKind::Root), true);
}

void TPvLkCategoryDataController::SetShowAllTypes(bool Show)
{
    m_showAllTypes = Show;
    if (Show)
        applyFilter(m_dataSet->filter(), false);
    else
        applyFilter(QStringLiteral("CategoryType = %1").arg(PvCategoryKind::User), true);
}

void TPvLkCategoryDataController::SaveBookmark()
{
    // 0 stands for no saved row, and RestoreBookmark then goes to the first.
    m_bookmark = m_dataSet->isEmpty() ? 0 : m_dataSet->asInteger(kId);
}

void TPvLkCategoryDataController::RestoreBookmark()
{
    if (m_bookmark == 0 || !m_dataSet->locate(kId, DataValue(m_bookmark)))
        m_dataSet->first();
}

void TPvLkCategoryDataController::DisableControls()
{
    m_dataSet->disableControls();
}

void TPvLkCategoryDataController::EnableControls()
{
    m_dataSet->enableControls();
}

void TPvLkCategoryDataController::Clear()
{
    m_dataSet->disableControls();
    // With a shared cursor m_table is the source itself, so its other users lose their rows too.
    m_table->emptyTable();
    m_dataSet->enableControls();
}

void TPvLkCategoryDataController::AppendCategory(int Id, int Pid, bool Selection, int CategoryType, const QString& Name)
{
    DisableControls();
    // Values go in field order, with the name third, and not in parameter order.
    m_table->insertRow({DataValue(Id), DataValue(Pid), DataValue(Name), DataValue(Selection), DataValue(CategoryType)});
    EnableControls();
}
