/*
 * Holds the tree of photo tags in one main table and hands out controllers, which work either on
 * that table or on a private copy with ticks of their own. TdmPhotoTag writes a change to the
 * store first, then to each table from allTables, between BeginUpdate and EndUpdate so that the
 * controllers can put their focus back. Controllers reach AddTag and DeleteTag through callbacks.
 * Ids are made up in memory: fixed negative ones for built-in nodes, a running counter for user
 * tags, and 0 for none.
 */
#include "photos/dmPhotoTag.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"

#include <QHash>
#include <QStringList>
#include <utility>

TdmPhotoTag* dmPhotoTag = nullptr;

namespace {

using pv::DataCursor;
using pv::DataField;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;

constexpr int kRootId = -1;
constexpr int kMyTagsId = -3;

struct TPvJPhotoTagRec {
    int Id;
    const char* Name;
    int TagType;
};
const TPvJPhotoTagRec kBuiltInTags[] = {{-5, "All Photos", PvPhotoTagType::AllPhotos},
                                        {-6, "Shared", PvPhotoTagType::Shared},
                                        {-7, "Private", PvPhotoTagType::Private}};

const QString kId = QStringLiteral("Id");
const QString kTagName = QStringLiteral("TagName");
const QString kTagType = QStringLiteral("TagType");
const QString kSelection = QStringLiteral("Selection");
const QString kNameType = QStringLiteral("TagName;TagType");

// The order is relied on by position: rowValues and AddTagRow fill rows in it, and RefreshTags
// sets Selection as values[4].
std::vector<DataField> tagFields()
{
    return {DataField(kId, FieldType::Integer), DataField(QStringLiteral("Pid"), FieldType::Integer),
            DataField(kTagName, FieldType::WideString, kPhotoTagNameWidth), DataField(kTagType, FieldType::Integer),
            DataField(kSelection, FieldType::Boolean)};
}

std::vector<DataValue> rowValues(const pv::DataRecord& r)
{
    return {r.value(kId), r.value(QStringLiteral("Pid")), r.value(kTagName), r.value(kTagType), r.value(kSelection)};
}

std::shared_ptr<DataTable> privateCopy(const std::shared_ptr<DataTable>& tags)
{
    auto copy = DataTable::create(tagFields());
    for (const pv::RowId id : tags->rowIds())
        copy->appendRow(rowValues(tags->record(id)));
    return copy;
}

// A user tag by name (letter case aside); another node by its type.
std::optional<pv::RowId> findTag(const DataTable& t, int tagType, const QString& name)
{
    return tagType == PvPhotoTagType::UserTag ? t.findRow(kNameType, {DataValue(name), DataValue(tagType)}, {true, false})
                                              : t.findRow(kTagType, {DataValue(tagType)});
}

// Type and lower-case name stand in for the id, since RefreshTags gives user tags new ids. The
// type keeps a user tag called Shared apart from the built-in node of that name.
QString tickKey(const pv::DataRecord& r)
{
    return QString::number(r.asInteger(kTagType)) + QLatin1Char(':') + r.asString(kTagName).toLower();
}

} // namespace

// ---------------------------------------------------------------------------------------------

TPvLkPhotoTagDataController::TPvLkPhotoTagDataController(const std::shared_ptr<pv::DataTable>& tags, bool shared)
    : TPvLkTagDataControllerBase(shared ? tags : privateCopy(tags), shared, QStringLiteral("TagType;TagName"))
{
}

int TPvLkPhotoTagDataController::AddUserTag(const QString& name, bool select)
{
    // The module adds the row unticked; this controller ticks it where asked.
    return addUserTag(name.trimmed(), select, false);
}

bool TPvLkPhotoTagDataController::FocusTagByType(int tagType, const QString& name)
{
    if (tagType == PvPhotoTagType::UserTag)
        return m_view->locate(kNameType, {DataValue(name), DataValue(tagType)}, {true, false});
    return m_view->locate(kTagType, DataValue(tagType));
}

// Adds to the array without clearing it, so a caller who wants just the ticked tags passes an
// empty one.
void TPvLkPhotoTagDataController::GetSelectedTags(TPvLkTagInfoArray& tags)
{
    if (m_view->state() != DataCursor::State::Browse)
        m_view->post();
    // The lookup cursor walks every row; the view keeps its focus.
    DataCursor& c = *m_lookup;
    for (c.first(); !c.eof(); c.next())
        if (c.asBoolean(kSelection))
            tags.append({c.asString(kTagName), static_cast<std::uint8_t>(c.asInteger(kTagType))});
}

void TPvLkPhotoTagDataController::SetSelectedTags(const TPvLkTagInfoArray& tags)
{
    QStringList wanted;
    for (const TPvLkTagInfoRec& t : tags)
        wanted << t.Name;
    m_view->disableControls();
    DataCursor& c = *m_lookup;
    // Names missing from the list are unticked, so an empty list clears the ticks. Only rows whose
    // tick differs are written.
    for (c.first(); !c.eof(); c.next()) {
        const bool on = wanted.contains(c.asString(kTagName), Qt::CaseSensitive);
        if (c.asBoolean(kSelection) != on) {
            c.edit();
            c.setValue(kSelection, on);
            c.post();
        }
    }
    m_view->enableControls();
}

void TPvLkPhotoTagDataController::ExcludeTagTypes(std::uint16_t mask)
{
    // A mask of 0 changes nothing, so it doesn't lift an exclusion set before.
    if (mask != 0)
        SetExcludedTypes(mask);
}

void TPvLkPhotoTagDataController::NotifyChanged()
{
    if (OnChanged)
        OnChanged();
}

void TPvLkPhotoTagDataController::BeginUpdate()
{
    // Taken before the base class starts its update and the rows change. There is one slot: a
    // second BeginUpdate before EndUpdate overwrites it.
    m_rememberedId = GetFocusedId();
    TPvLkTagDataControllerBase::BeginUpdate();
}

void TPvLkPhotoTagDataController::EndUpdate()
{
    // A built-in node keeps its id over a refresh and can get the focus back. User tags are
    // numbered anew, so a focused one with id 4 is not found after RefreshTags and the first row
    // takes the focus; after AddTag its id still holds.
    if (m_rememberedId == 0 || !FocusTagId(m_rememberedId))
        m_view->first();
    TPvLkTagDataControllerBase::EndUpdate();
}

// ---------------------------------------------------------------------------------------------

TdmPhotoTag::TdmPhotoTag()
{
    cdsPhotoTagTable = DataTable::create(tagFields());
    cdsPhotoTag = std::make_unique<DataCursor>(cdsPhotoTagTable);
    cdsPhotoTagProcess = std::make_unique<DataCursor>(*cdsPhotoTag, true);
}

TdmPhotoTag::~TdmPhotoTag()
{
    m_controllers.clear();
}

IPvQjDBTaskPhoto* TdmPhotoTag::store()
{
    // Fetched on first need and then kept; as long as there is no connection or task, each call
    // tries again and returns null.
    if (!PhotoStore && dmQessikDB && dmQessikDB->DBTask())
        PhotoStore = dmQessikDB->DBTask()->Photo();
    return PhotoStore.get();
}

// The module owns the controller, and the returned pointer stays valid until RemoveController or
// the module's end, even when the vector grows. A private copy made before the first RefreshTags
// starts without the stored tags and gets them from that call.
TPvLkPhotoTagDataController* TdmPhotoTag::NewController(bool share)
{
    auto c = std::make_unique<TPvLkPhotoTagDataController>(cdsPhotoTagTable, share);
    c->OnAddTag = [this](const QString& name, int type, int& id, bool selected) { AddTag(name, type, id, selected); };
    c->OnDeleteTag = [this](int type, const QString& name) { DeleteTag(type, name); };
    m_controllers.push_back(std::move(c));
    return m_controllers.back().get();
}

void TdmPhotoTag::RemoveController(TPvLkPhotoTagDataController* controller)
{
    std::erase_if(m_controllers, [&](const auto& c) { return c.get() == controller; });
}

void TdmPhotoTag::BeginUpdate()
{
    cdsPhotoTag->disableControls();
    for (const auto& c : m_controllers)
        c->BeginUpdate();
}

void TdmPhotoTag::EndUpdate(bool notify)
{
    cdsPhotoTag->enableControls();
    for (const auto& c : m_controllers) {
        c->EndUpdate();
        // OnChanged runs inside the loop over m_controllers, so a handler must not create or
        // remove a controller. Controllers later in the list are still in their update at that
        // point.
        if (notify)
            c->NotifyChanged();
    }
}

std::vector<DataTable*> TdmPhotoTag::allTables() const
{
    std::vector<DataTable*> tables{cdsPhotoTagTable.get()};
    // A shared controller uses the main table, which is already in the list; naming it again would
    // insert each row twice.
    for (const auto& c : m_controllers)
        if (!c->Shared())
            tables.push_back(&c->DataSource().table());
    return tables;
}

void TdmPhotoTag::AddTagRow(int id, int pid, const QString& name, int tagType, bool selection)
{
    for (DataTable* t : allTables()) {
        // The parent node comes with the first user tag, and DeleteTag takes it away with the
        // last, so no empty My Tags node is left.
        if (tagType == PvPhotoTagType::UserTag && !t->findRow(kId, {DataValue(kMyTagsId)}))
            t->insertRow({DataValue(kMyTagsId), DataValue(kRootId), DataValue(QStringLiteral("My Tags")),
                          DataValue(PvPhotoTagType::MyTags), DataValue(false)});
        // The selection goes into each table alike: true ticks the tag in the private copies of
        // other controllers too.
        t->insertRow({DataValue(id), DataValue(pid), DataValue(name), DataValue(tagType), DataValue(selection)});
    }
}

void TdmPhotoTag::RefreshTags()
{
    BeginUpdate();
    // Ends the update on each way out, also when something raises. It is set up before the ticks
    // are put back and runs after that, so OnChanged sees the finished rows.
    struct End {
        TdmPhotoTag* m;
        ~End() { m->EndUpdate(true); }
    } end{this};
    // An own copy keeps its ticks but takes the refreshed rows; otherwise every refresh would add
    // each tag to it once more.
    std::vector<std::pair<DataTable*, QHash<QString, bool>>> copies;
    for (const auto& c : m_controllers) {
        if (c->Shared())
            continue;
        DataTable& t = c->DataSource().table();
        QHash<QString, bool> ticks;
        for (const pv::RowId id : t.rowIds()) {
            const pv::DataRecord r = t.record(id);
            if (r.asBoolean(kSelection))
                ticks.insert(tickKey(r), true);
        }
        t.emptyTable();
        copies.emplace_back(&t, std::move(ticks));
    }
    // Ticks were saved for private copies only; the main table's rows come back unticked.
    cdsPhotoTagTable->emptyTable();
    AddTagRow(kRootId, 0, QStringLiteral("Jotara"), PvPhotoTagType::Root, false);
    for (const TPvJPhotoTagRec& t : kBuiltInTags)
        AddTagRow(t.Id, kRootId, QString::fromLatin1(t.Name), t.TagType, false);
    if (IPvQjDBTaskPhoto* s = store()) {
        TPvQjExecResultRec result;
        const TPvLkTagInfoArray tags = s->GetTags(result);
        // The built-in sets stay usable; the user learns why the tags are missing.
        if (result.Failed)
            ShowErrorMessage(result.Message);
        for (const TPvLkTagInfoRec& t : tags)
            AddTagRow(++m_counter, kMyTagsId, t.Name, t.TagType, false);
    }
    for (auto& [t, ticks] : copies) {
        if (ticks.isEmpty())
            continue;
        for (const pv::RowId id : t->rowIds()) {
            std::vector<DataValue> values = rowValues(t->record(id));
            if (ticks.contains(tickKey(t->record(id)))) {
                values[4] = DataValue(true);
                t->updateRow(id, std::move(values));
            }
        }
    }
}

void TdmPhotoTag::AddTag(const QString& name, int tagType, int& id, bool selected)
{
    id = 0;
    const QString trimmed = name.trimmed();
    if (tagType != PvPhotoTagType::UserTag || trimmed.isEmpty())
        return;
    // A name that differs only in letter case is the same tag: with Beach present, beach returns
    // its id, and neither the store nor the ticks change.
    if (const int known = FindUserTagId(trimmed)) {
        id = known;
        return;
    }
    IPvQjDBTaskPhoto* s = store();
    if (!s)
        return;
    TPvQjExecResultRec result;
    if (!s->AddTag(trimmed, result) || result.Failed) {
        if (!result.Message.isEmpty())
            ShowErrorMessage(result.Message);
        return;
    }
    BeginUpdate();
    struct End {
        TdmPhotoTag* m;
        ~End() { m->EndUpdate(true); }
    } end{this};
    id = ++m_counter;
    AddTagRow(id, kMyTagsId, trimmed, PvPhotoTagType::UserTag, selected);
}

void TdmPhotoTag::DeleteTag(int tagType, const QString& name)
{
    // Only user tags live in the store: a built-in node never goes, not even when a user tag
    // shares its name.
    if (tagType != PvPhotoTagType::UserTag)
        return;
    IPvQjDBTaskPhoto* s = store();
    if (!s)
        return;
    TPvQjExecResultRec result;
    if (!s->DeleteTag(name, result) || result.Failed) {
        if (!result.Message.isEmpty())
            ShowErrorMessage(result.Message);
        return;
    }
    BeginUpdate();
    struct End {
        TdmPhotoTag* m;
        // Passing false gives the controllers their focus back without calling OnChanged, unlike
        // after AddTag.
        ~End() { m->EndUpdate(false); }
    } end{this};
    for (DataTable* t : allTables()) {
        if (const auto row = findTag(*t, tagType, name))
            t->deleteRow(*row);
        if (!t->findRow(kTagType, {DataValue(PvPhotoTagType::UserTag)}))
            if (const auto myTags = t->findRow(kId, {DataValue(kMyTagsId)}))
                t->deleteRow(*myTags);
    }
}

bool TdmPhotoTag::HasTag(int id) const
{
    return cdsPhotoTagTable->findRow(kId, {DataValue(id)}).has_value();
}

int TdmPhotoTag::FindUserTagId(const QString& name) const
{
    const auto row = findTag(*cdsPhotoTagTable, PvPhotoTagType::UserTag, name.trimmed());
    // 0 means no such tag, which is how AddTag reads it.
    return row ? int(cdsPhotoTagTable->record(*row).asInteger(kId)) : 0;
}
