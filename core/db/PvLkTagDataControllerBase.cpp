/*
 * Keeps two cursors over one table of tag rows: the view, which is filtered, sorted and holds the
 * focus, and the lookup, which ticks tags without moving that focus. The filter setters store
 * their part of the condition and then go through applyFilter, which joins the type text with the
 * name predicate. Adding and deleting tags is left to the callbacks, and the result is then shown
 * through the cursors.
 */
#include "core/db/PvLkTagDataControllerBase.h"

#include "platform/data/DataCursor.h"

#include <QStringList>

using pv::DataCursor;
using pv::DataValue;

TPvLkTagDataControllerBase::TPvLkTagDataControllerBase(const std::shared_ptr<pv::DataTable>& rows, bool shared,
                                                       const QString& indexFieldNames)
    : m_table(rows), m_shared(shared)
{
    m_view = std::make_unique<DataCursor>(m_table);
    m_view->setIndexFieldNames(indexFieldNames);
    m_view->first();
    m_lookup = std::make_unique<DataCursor>(*m_view, true);
}

TPvLkTagDataControllerBase::~TPvLkTagDataControllerBase() = default;

void TPvLkTagDataControllerBase::applyFilter()
{
    // Filtering is off while text and predicate are replaced, so the view never works with a new
    // half and an old half. It goes on again only if at least one of them is set.
    m_view->disableControls();
    m_view->setFiltered(false);
    m_view->setFilter(m_filterText);
    if (m_nameFilter.isEmpty()) {
        m_view->setFilterCallback(nullptr);
    } else {
        // A predicate, so that no typed name ever becomes filter text.
        const QString needle = m_nameFilter;
        // The needle is already lower case from SetNameFilter, so only the tag name is lowered
        // here: "Work" finds "Homework".
        m_view->setFilterCallback([needle](const pv::DataRecord& r) { return r.asString(QStringLiteral("TagName")).toLower().contains(needle); });
    }
    m_view->setFiltered(!m_filterText.isEmpty() || !m_nameFilter.isEmpty());
    m_view->enableControls();
}

int TPvLkTagDataControllerBase::addUserTag(const QString& name, bool select, bool moduleSelect)
{
    if (!OnAddTag)
        return 0;
    // The handler reports through this variable; if it leaves it untouched, the 0 counts as a
    // refusal.
    int id = 0;
    OnAddTag(name, kUserTagType, id, moduleSelect);
    if (id <= 0)
        return 0;
    if (select)
        SelectTag(id);
    // The result is ignored: the tag exists by now, so its id is returned even if the view could
    // not focus it.
    FocusTagId(id);
    return id;
}

void TPvLkTagDataControllerBase::DeleteFocusedTag()
{
    if (OnDeleteTag && !m_view->isEmpty())
        OnDeleteTag(GetFocusedType(), GetFocusedName());
}

bool TPvLkTagDataControllerBase::FocusTagId(int Id)
{
    return m_view->locate(QStringLiteral("Id"), DataValue(Id));
}

int TPvLkTagDataControllerBase::GetFocusedId() const
{
    return m_view->isEmpty() ? 0 : int(m_view->asInteger(QStringLiteral("Id")));
}

QString TPvLkTagDataControllerBase::GetFocusedName() const
{
    return m_view->isEmpty() ? QString() : m_view->asString(QStringLiteral("TagName"));
}

int TPvLkTagDataControllerBase::GetFocusedType() const
{
    // The empty answer is -1 because 0 is itself a valid node type.
    return m_view->isEmpty() ? -1 : int(m_view->asInteger(QStringLiteral("TagType")));
}

bool TPvLkTagDataControllerBase::GetFocusedSelected() const
{
    return !m_view->isEmpty() && m_view->asBoolean(QStringLiteral("Selection"));
}

bool TPvLkTagDataControllerBase::IsEmpty() const
{
    return m_view->isEmpty();
}

void TPvLkTagDataControllerBase::SelectTag(int Id)
{
    if (!m_lookup->locate(QStringLiteral("Id"), DataValue(Id)))
        return;
    m_lookup->edit();
    m_lookup->setValue(QStringLiteral("Selection"), true);
    m_lookup->post();
}

void TPvLkTagDataControllerBase::ToggleFocusedSelection()
{
    if (m_view->isEmpty() || GetFocusedType() != kUserTagType)
        return;
    m_view->edit();
    m_view->setValue(QStringLiteral("Selection"), !m_view->asBoolean(QStringLiteral("Selection")));
    m_view->post();
}

void TPvLkTagDataControllerBase::SetShowAll(bool Value)
{
    m_showAll = Value;
    // This shares m_filterText with SetExcludedTypes, so the later call of the two replaces the
    // earlier condition. The name filter is kept apart and survives both.
    m_filterText = Value ? QString() : QStringLiteral("TagType = %1").arg(kUserTagType);
    applyFilter();
}

void TPvLkTagDataControllerBase::SetExcludedTypes(std::uint16_t Types)
{
    QStringList parts;
    // Types = 5 has bits 0 and 2 set and gives "TagType <> 0 and TagType <> 2"; Types = 0 leaves
    // the text empty, which means no type condition.
    for (int type = 0; type < 16; ++type)
        if (Types & (1u << type))
            parts << QStringLiteral("TagType <> %1").arg(type);
    m_filterText = parts.join(QStringLiteral(" and "));
    applyFilter();
}

void TPvLkTagDataControllerBase::SetNameFilter(const QString& Text)
{
    m_nameFilter = Text.toLower();
    applyFilter();
}

void TPvLkTagDataControllerBase::BeginUpdate()
{
    // Each call needs a matching EndUpdate.
    m_view->disableControls();
}

void TPvLkTagDataControllerBase::EndUpdate()
{
    m_view->enableControls();
}
