/*
 * Keeps the article tags as an in-memory tree and hands out controllers that views use to show,
 * tick, add and delete them. A shared controller works on the module's own rows, ticks included; a
 * private one works on a copy, to which the module passes on the nodes it adds or removes. Adding
 * or deleting a tag goes to the store first and touches the tree only if the store succeeded.
 * Changes to the tree run between BeginUpdate and EndUpdate, which cover the module's cursor and
 * the controllers.
 */
#include "article_library/dmArticleTag.h"

#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"

#include <QStringList>
#include <algorithm>

TdmArticleTag* dmArticleTag = nullptr;

namespace {

using pv::DataCursor;
using pv::DataField;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;

// Tag names are stored with up to 200 characters; every copy keeps them whole.
constexpr int kTagNameSize = 254;
// Fixed nodes have negative ids, while tags get theirs from ++Count, starting at 1. The two cannot
// collide, and 0 is free to mean that there is no such tag.
constexpr int kGroupId = -3;

const TPvJArticleTagRec kRoot = {-1, "Jotara", 0, 1};
const TPvJArticleTagRec kFixedNodes[] = {
    {-5, "To be Synchronized", 2, 4}, {-8, "Private", 5, 2}, {-9, "Shared", 6, 3}, {-4, "All Entries", 9, 5}};
const TPvJArticleTagRec kGroup = {kGroupId, "My Tags", PvTagKind::Group, 6};

// insertRow and appendRow pass their values by position, so a change of this column order has to
// be made in those calls too.
std::vector<DataField> tagFields()
{
    return {DataField(QStringLiteral("Id"), FieldType::Integer),          DataField(QStringLiteral("Pid"), FieldType::Integer),
            DataField(QStringLiteral("TagName"), FieldType::WideString, kTagNameSize), DataField(QStringLiteral("TagType"), FieldType::Integer),
            DataField(QStringLiteral("Selection"), FieldType::Boolean),   DataField(QStringLiteral("SortControl"), FieldType::Integer)};
}

const QString kNameType = QStringLiteral("TagName;TagType");

bool holds(const DataTable& t, const QString& name, int type)
{
    return t.findRow(kNameType, {DataValue(name), DataValue(type)}, {true, false}).has_value();
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// Ticks start cleared, and SortControl is 0 in each copied row, so an order by SortControl and
// TagName comes down to the name alone.
std::shared_ptr<DataTable> privateCopy(const std::shared_ptr<DataTable>& DataSet)
{
    auto copy = DataTable::create(tagFields());
    for (const pv::RowId id : DataSet->rowIds()) {
        const pv::DataRecord r = DataSet->record(id);
        copy->appendRow({r.value(QStringLiteral("Id")), r.value(QStringLiteral("Pid")), r.value(QStringLiteral("TagName")),
                         r.value(QStringLiteral("TagType")), DataValue(false), DataValue(0)});
    }
    return copy;
}

} // namespace

TPvLkTagDataController::TPvLkTagDataController(const std::shared_ptr<DataTable>& DataSet, bool Shared)
    : TPvLkTagDataControllerBase(Shared ? DataSet : privateCopy(DataSet), Shared, QStringLiteral("SortControl;TagName"))
{
}

int TPvLkTagDataController::AddTag(const QString& Name, bool Select)
{
    const QString name = Name.trimmed();
    return name.isEmpty() ? 0 : addUserTag(name, Select, Select);
}

// The type is part of the key because a user's tag may bear the name of a fixed node, such as
// Private.
bool TPvLkTagDataController::FocusTag(int TagType, const QString& Name)
{
    return m_view->locate(kNameType, {DataValue(Name), DataValue(TagType)}, {true, false});
}

void TPvLkTagDataController::GetSelectedTags(TPvLkTagInfoArray& Tags)
{
    // An edit still open, such as a tick just set, is posted first so that the rows read below
    // include it.
    if (m_view->state() != DataCursor::State::Browse)
        m_view->post();
    const int selection = m_view->fieldIndex(QStringLiteral("Selection"));
    const int name = m_view->fieldIndex(QStringLiteral("TagName"));
    const int type = m_view->fieldIndex(QStringLiteral("TagType"));
    const int rows = m_view->recordCount();
    for (int i = 0; i < rows; ++i)
        if (m_view->valueAt(i, selection).toBool())
            Tags.append({m_view->valueAt(i, name).toString(), static_cast<std::uint8_t>(m_view->valueAt(i, type).toInt())});
}

// Goes through the lookup cursor with its filter off, so rows the view hides are ticked or cleared
// too. Matching uses the name alone, not the tag type. The view's current row is marked before the
// walk and restored after it.
void TPvLkTagDataController::SetSelectedTags(const TPvLkTagInfoArray& Tags)
{
    QStringList wanted;
    for (const TPvLkTagInfoRec& t : Tags)
        wanted << t.Name.toLower();
    const pv::RowId mark = m_view->bookmark();
    m_view->disableControls();
    DataCursor& c = *m_lookup;
    c.setFiltered(false);
    for (c.first(); !c.eof(); c.next()) {
        const bool on = wanted.contains(c.asString(QStringLiteral("TagName")).toLower());
        if (c.asBoolean(QStringLiteral("Selection")) != on) {
            c.edit();
            c.setValue(QStringLiteral("Selection"), on);
            c.post();
        }
    }
    if (mark != pv::kNoRow)
        m_view->gotoBookmark(mark);
    m_view->enableControls();
}

void TPvLkTagDataController::PostEdit()
{
    if (m_view->isEmpty())
        return;
    if (m_view->state() == DataCursor::State::Browse)
        m_view->edit();
    m_view->post();
}

// ---------------------------------------------------------------------------------------------

TdmArticleTag::TdmArticleTag()
{
    cdsArticleTagTable = DataTable::create(tagFields());
    cdsArticleTag = std::make_unique<DataCursor>(cdsArticleTagTable);
    cdsArticleTagProcess = std::make_unique<DataCursor>(*cdsArticleTag, true);
}

// Controllers carry callbacks into this object and use its table, so they are destroyed first,
// while the rest still exists.
TdmArticleTag::~TdmArticleTag()
{
    m_controllers.clear();
}

// Takes the session's article store on first need and keeps it; a store set beforehand wins. The
// result is null as long as there is no database task, so callers have to test it.
IPvQjDBTaskArticle* TdmArticleTag::store()
{
    if (!ArticleStore && dmQessikDB && dmQessikDB->DBTask())
        ArticleStore = dmQessikDB->DBTask()->Article();
    return ArticleStore.get();
}

void TdmArticleTag::BeginUpdate()
{
    cdsArticleTag->disableControls();
    for (const auto& c : m_controllers)
        c->BeginUpdate();
}

void TdmArticleTag::EndUpdate(bool Notify)
{
    cdsArticleTag->enableControls();
    // Each controller is released and notified before the next one is released, so a handler may
    // run while later controllers are still held. Handlers must not create or unregister
    // controllers, as that would change the vector during this loop.
    for (const auto& c : m_controllers) {
        c->EndUpdate();
        if (Notify && c->OnChanged)
            c->OnChanged();
    }
}

void TdmArticleTag::LoadTagTree()
{
    ++LoadCount;
    BeginUpdate();
    struct End {
        TdmArticleTag* m;
        ~End() { m->EndUpdate(true); }
    } end{this};
    Loaded = false;
    // Only the module's table is emptied. Private copies keep their rows and ticks, and AddTagNode
    // skips what they already hold.
    cdsArticleTagTable->emptyTable();
    AddTagNode(kRoot.Id, 0, false, kRoot.TagType, QString::fromLatin1(kRoot.Name), kRoot.SortControl);
    for (const TPvJArticleTagRec& n : kFixedNodes)
        AddTagNode(n.Id, kRoot.Id, false, n.TagType, QString::fromLatin1(n.Name), n.SortControl);
    if (IPvQjDBTaskArticle* s = store()) {
        TPvQjExecResultRec result;
        const TPvLkTagInfoArray tags = s->GetTags(result);
        // After a failed read the fixed nodes stand alone and Loaded still becomes true, so
        // AddStoredTags can fetch the tags later. Count runs on across loads: three tags with ids
        // 1 to 3 get 4 to 6 on the next load.
        if (!result.Failed)
            for (const TPvLkTagInfoRec& t : tags)
                AddTagNode(++Count, kGroupId, false, t.TagType, t.Name, 7);
    }
    Loaded = true;
}

// The module owns the controller; the pointer stays valid until UnregisterController or the end of
// the module.
TPvLkTagDataController* TdmArticleTag::CreateController(bool Shared)
{
    auto c = std::make_unique<TPvLkTagDataController>(cdsArticleTagTable, Shared);
    c->OnAddTag = [this](const QString& name, int type, int& id, bool select) { AddTag(name, type, id, select); };
    c->OnDeleteTag = [this](int type, const QString& name) { DeleteTag(type, name); };
    m_controllers.push_back(std::move(c));
    return m_controllers.back().get();
}

void TdmArticleTag::UnregisterController(TPvLkTagDataController* Controller)
{
    m_controllers.erase(std::remove_if(m_controllers.begin(), m_controllers.end(), [&](const auto& c) { return c.get() == Controller; }),
                        m_controllers.end());
}

int TdmArticleTag::FindTagId(const QString& Name) const
{
    const auto row = cdsArticleTagTable->findRow(kNameType, {DataValue(Name.trimmed()), DataValue(PvTagKind::Tag)}, {true, false});
    return row ? int(cdsArticleTagTable->record(*row).asInteger(QStringLiteral("Id"))) : 0;
}

bool TdmArticleTag::HasNode(int Id) const
{
    return cdsArticleTagTable->findRow(QStringLiteral("Id"), {DataValue(Id)}).has_value();
}

// The group node exists only while there are tags. The first tag creates it through one recursive
// call, which goes no deeper because the group is not of type Tag. Shared controllers see the row
// in the module's table and are skipped, while a private copy gets it only if it lacks that name
// and type.
void TdmArticleTag::AddTagNode(int Id, int Pid, bool Selected, int TagType, const QString& Name, int SortControl)
{
    if (TagType == PvTagKind::Tag && !HasNode(kGroupId))
        AddTagNode(kGroup.Id, kRoot.Id, false, kGroup.TagType, QString::fromLatin1(kGroup.Name), kGroup.SortControl);
    cdsArticleTagTable->insertRow({DataValue(Id), DataValue(Pid), DataValue(Name), DataValue(TagType), DataValue(Selected), DataValue(SortControl)});
    for (const auto& c : m_controllers) {
        if (c->Shared())
            continue;
        DataTable& t = c->View().table();
        if (!holds(t, Name, TagType))
            t.insertRow({DataValue(Id), DataValue(Pid), DataValue(Name), DataValue(TagType), DataValue(Selected), DataValue(0)});
    }
}

void TdmArticleTag::RemoveTagNode(int TagType, const QString& Name)
{
    const auto removeFrom = [&](DataTable& t) {
        const auto row = TagType == PvTagKind::Tag ? t.findRow(kNameType, {DataValue(Name), DataValue(TagType)}, {true, false})
                                                   : t.findRow(QStringLiteral("TagType"), {DataValue(TagType)});
        if (row)
            t.deleteRow(*row);
        // With the last tag gone the group goes too, and AddTagNode creates it again for the next
        // tag.
        if (!t.findRow(QStringLiteral("TagType"), {DataValue(PvTagKind::Tag)}))
            if (const auto group = t.findRow(QStringLiteral("TagType"), {DataValue(PvTagKind::Group)}))
                t.deleteRow(*group);
    };
    removeFrom(*cdsArticleTagTable);
    for (const auto& c : m_controllers)
        if (!c->Shared())
            removeFrom(c->View().table());
}

// The result is passed back in Id. A tag that exists already gives its id without a call to the
// store; with no store or a failed add, Id ends as 0. A type other than Tag leaves Id as it was
// passed.
void TdmArticleTag::AddTag(const QString& Name, int TagType, int& Id, bool Select)
{
    if (TagType != PvTagKind::Tag)
        return;
    Id = FindTagId(Name);
    if (Id != 0)
        return;
    IPvQjDBTaskArticle* s = store();
    if (!s)
        return;
    TPvQjExecResultRec result;
    s->AddTag(Name.trimmed(), result);
    if (result.Failed)
        return;
    BeginUpdate();
    Id = ++Count;
    AddTagNode(Id, kGroupId, Select, PvTagKind::Tag, Name.trimmed(), 0);
    EndUpdate(true);
}

void TdmArticleTag::AddStoredTags()
{
    IPvQjDBTaskArticle* s = Loaded ? store() : nullptr;
    if (!s)
        return;
    TPvQjExecResultRec result;
    const TPvLkTagInfoArray tags = s->GetTags(result);
    if (result.Failed)
        return;
    // Names are gathered first so that nothing is updated or announced when none is missing. If
    // the store returns "News" and "news ", neither is in the tree yet, so the check against this
    // list keeps the second one out.
    QStringList missing;
    for (const TPvLkTagInfoRec& t : tags)
        if (t.TagType == PvTagKind::Tag && FindTagId(t.Name) == 0
            && !missing.contains(t.Name.trimmed(), Qt::CaseInsensitive))
            missing << t.Name.trimmed();
    if (missing.isEmpty())
        return;
    BeginUpdate();
    for (const QString& name : missing)
        AddTagNode(++Count, kGroupId, false, PvTagKind::Tag, name, 7);
    EndUpdate(true);
}

void TdmArticleTag::DeleteTag(int TagType, const QString& Name)
{
    IPvQjDBTaskArticle* s = store();
    if (!s)
        return;
    TPvQjExecResultRec result;
    s->DeleteTag(Name, result);
    if (result.Failed)
        return;
    BeginUpdate();
    RemoveTagNode(TagType, Name);
    EndUpdate(false);
}
