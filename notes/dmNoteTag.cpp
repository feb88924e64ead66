/*
 * Holds the tree of note tags that views show and tick, and keeps it in step with the note store.
 * RefreshTags rebuilds it from fixed entries plus the user tags the store returns. A controller
 * either shares the module's table or works on a private copy, so the module makes its row changes
 * in every table that allTables lists. Controllers hand additions and deletions back through
 * callbacks; the store is asked first and rows change only after it agrees. BeginUpdate and
 * EndUpdate bracket these changes and bring each view back to its focused tag.
 */
#include "notes/dmNoteTag.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"

#include <QStringList>
#include <algorithm>

TdmNoteTag* dmNoteTag = nullptr;

namespace {

using pv::DataCursor;
using pv::DataField;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;

// Fixed nodes have negative ids while user tags count up from 1, so the two never meet, and 0
// stays free to mean no tag.
constexpr int kRootId = -1;
constexpr int kMyTagsId = -3;

struct BuiltInTag {
    int Id;
    const char* Name;
    int TagType;
};
const BuiltInTag kBuiltIn[] = {{-7, "All Notes", PvNoteTagType::AllNotes},
                               {-4, "Important", PvNoteTagType::Important},
                               {-5, "Not yet Published", PvNoteTagType::NotPublished},
                               {-6, "Published", PvNoteTagType::Published}};

std::vector<DataField> tagFields(int nameWidth)
{
    return {DataField(QStringLiteral("Id"), FieldType::Integer), DataField(QStringLiteral("Pid"), FieldType::Integer),
            DataField(QStringLiteral("TagName"), FieldType::WideString, nameWidth), DataField(QStringLiteral("TagType"), FieldType::Integer),
            DataField(QStringLiteral("Selection"), FieldType::Boolean)};
}

const QString kNameType = QStringLiteral("TagName;TagType");

// User tags all have the same type, so the name is needed to tell them apart. The fixed nodes
// occur once per type, and for them the name is ignored.
std::optional<pv::RowId> findTag(const DataTable& t, int tagType, const QString& name)
{
    return tagType == PvNoteTagType::UserTag ? t.findRow(kNameType, {DataValue(name), DataValue(tagType)}, {true, false})
                                             : t.findRow(QStringLiteral("TagType"), {DataValue(tagType)});
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// The copy starts with the check marks the module's rows have at this moment. Values are appended
// by position, so their order must follow tagFields. Tags added later reach the copy through
// AddTagRow.
std::shared_ptr<DataTable> privateCopy(const std::shared_ptr<DataTable>& tags)
{
    auto copy = DataTable::create(tagFields(kNoteTagNameWidth));
    for (const pv::RowId id : tags->rowIds()) {
        const pv::DataRecord r = tags->record(id);
        copy->appendRow({r.value(QStringLiteral("Id")), r.value(QStringLiteral("Pid")), r.value(QStringLiteral("TagName")),
                         r.value(QStringLiteral("TagType")), r.value(QStringLiteral("Selection"))});
    }
    return copy;
}

} // namespace

TPvLkNoteTagDataController::TPvLkNoteTagDataController(const std::shared_ptr<DataTable>& tags, bool shared)
    : TPvLkTagDataControllerBase(shared ? tags : privateCopy(tags), shared, QStringLiteral("TagType;TagName"))
{
}

int TPvLkNoteTagDataController::AddTag(const QString& name, bool select)
{
    // The module adds the row unticked; this controller ticks its own copy.
    return addUserTag(name.trimmed(), select, false);
}

bool TPvLkNoteTagDataController::LocateTag(int tagType, const QString& name)
{
    if (tagType == PvNoteTagType::UserTag)
        return m_view->locate(kNameType, {DataValue(name), DataValue(tagType)}, {true, false});
    return m_view->locate(QStringLiteral("TagType"), DataValue(tagType));
}

bool TPvLkNoteTagDataController::LocateFirstUserTag()
{
    return m_view->locate(QStringLiteral("TagType"), DataValue(PvNoteTagType::UserTag));
}

void TPvLkNoteTagDataController::GetSelectedTags(TPvLkTagInfoArray& tags)
{
    // A tick that is still being edited is posted first, so that the scan through the second
    // cursor counts it.
    if (m_view->state() != DataCursor::State::Browse)
        m_view->post();
    // Scanning with m_lookup leaves the focused row of the view alone. Hits are appended; what the
    // caller already has in tags stays.
    DataCursor& c = *m_lookup;
    for (c.first(); !c.eof(); c.next())
        if (c.asBoolean(QStringLiteral("Selection")))
            tags.append({c.asString(QStringLiteral("TagName")), static_cast<std::uint8_t>(c.asInteger(QStringLiteral("TagType")))});
}

void TPvLkNoteTagDataController::SetSelectedTags(const TPvLkTagInfoArray& tags)
{
    // The list is taken as complete: a row whose name is not in it gets unticked. Names are
    // compared in exact letter case.
    QStringList wanted;
    for (const TPvLkTagInfoRec& t : tags)
        wanted << t.Name;
    m_view->disableControls();
    DataCursor& c = *m_lookup;
    for (c.first(); !c.eof(); c.next()) {
        const bool on = wanted.contains(c.asString(QStringLiteral("TagName")), Qt::CaseSensitive);
        // Rows that already have the wanted mark are skipped, so they are not edited and posted
        // for nothing.
        if (c.asBoolean(QStringLiteral("Selection")) != on) {
            c.edit();
            c.setValue(QStringLiteral("Selection"), on);
            c.post();
        }
    }
    m_view->enableControls();
}

void TPvLkNoteTagDataController::BeginUpdate()
{
    // The id is kept rather than a row position, because RefreshTags deletes and reinserts all
    // rows before EndUpdate looks for the tag again.
    m_rememberedId = GetTagId();
    TPvLkTagDataControllerBase::BeginUpdate();
}

void TPvLkNoteTagDataController::EndUpdate(bool returnToTag)
{
    // The focus is set before the base class ends its update. If the tag has gone meanwhile, the
    // first row takes its place.
    if (returnToTag && !LocateTagId(m_rememberedId))
        m_view->first();
    TPvLkTagDataControllerBase::EndUpdate();
}

// ---------------------------------------------------------------------------------------------

TdmNoteTag::TdmNoteTag()
{
    cdsNoteTagTable = DataTable::create(tagFields(100));
    cdsNoteTag = std::make_unique<DataCursor>(cdsNoteTagTable);
    cdsNoteTagProcess = std::make_unique<DataCursor>(*cdsNoteTag, true);
}

TdmNoteTag::~TdmNoteTag()
{
    // The controllers' callbacks hold this module, so they go while its tables and cursors still
    // exist.
    m_controllers.clear();
}

IPvQjDBTaskNote* TdmNoteTag::store()
{
    // A NoteStore set from outside wins; otherwise the session's store is fetched on first use and
    // kept. The result is null when there is neither, so callers test it.
    if (!NoteStore && dmQessikDB && dmQessikDB->DBTask())
        NoteStore = dmQessikDB->DBTask()->Note();
    return NoteStore.get();
}

TPvLkNoteTagDataController* TdmNoteTag::CreateDataController(bool shared)
{
    auto c = std::make_unique<TPvLkNoteTagDataController>(cdsNoteTagTable, shared);
    // The id is passed on by reference, which is how the controller learns the number AddTag
    // chose, or 0 after a refusal.
    c->OnAddTag = [this](const QString& name, int type, int& id, bool selection) { AddTag(name, type, id, selection); };
    c->OnDeleteTag = [this](int type, const QString& name) { DeleteTag(type, name); };
    m_controllers.push_back(std::move(c));
    return m_controllers.back().get();
}

void TdmNoteTag::RemoveController(TPvLkNoteTagDataController* controller)
{
    m_controllers.erase(std::remove_if(m_controllers.begin(), m_controllers.end(), [&](const auto& c) { return c.get() == controller; }),
                        m_controllers.end());
}

void TdmNoteTag::BeginUpdate()
{
    cdsNoteTag->disableControls();
    // Each controller notes its focused tag here, so this has to run before any row is touched.
    for (const auto& c : m_controllers)
        c->BeginUpdate();
}

void TdmNoteTag::EndUpdate(bool changed)
{
    cdsNoteTag->enableControls();
    // A controller's OnChanged runs once its own focus is back, while controllers further down the
    // list are still in their update. A handler must not create or remove controllers, as that
    // would alter the list being walked.
    for (const auto& c : m_controllers) {
        c->EndUpdate(true);
        if (changed && c->OnChanged)
            c->OnChanged();
    }
}

void TdmNoteTag::RefreshTags()
{
    BeginUpdate();
    struct End {
        TdmNoteTag* m;
        ~End() { m->EndUpdate(true); }
    } end{this};
    cdsNoteTagTable->emptyTable();
    // AddTagRow writes into every table, so the private copies have to be emptied too or they
    // would hold each node twice. Their check marks are lost with the rows.
    for (const auto& c : m_controllers)
        if (!c->Shared())
            c->DataSource().table().emptyTable();
    AddTagRow(kRootId, 0, QStringLiteral("Jotara"), PvNoteTagType::Root, false);
    for (const BuiltInTag& t : kBuiltIn)
        AddTagRow(t.Id, kRootId, QString::fromLatin1(t.Name), t.TagType, false);
    if (IPvQjDBTaskNote* s = store()) {
        TPvLkTagInfoArray tags;
        TPvQjExecResultRec result;
        s->GetTags(tags, result);
        // Start-up goes on with the built-in entries; the user learns why the tags are missing.
        if (result.Failed)
            ShowErrorMessage(result.Message);
        // The counter is not reset. Three tags get ids 1 to 3 on the first run and 4 to 6 on the
        // next, so a user tag's id holds only until the next refresh.
        for (const TPvLkTagInfoRec& t : tags)
            AddTagRow(++m_counter, kMyTagsId, t.Name, t.TagType, false);
    }
}

bool TdmNoteTag::TagIdExists(int id) const
{
    return cdsNoteTagTable->findRow(QStringLiteral("Id"), {DataValue(id)}).has_value();
}

int TdmNoteTag::FindUserTag(const QString& name) const
{
    const auto row = findTag(*cdsNoteTagTable, PvNoteTagType::UserTag, name.trimmed());
    return row ? int(cdsNoteTagTable->record(*row).asInteger(QStringLiteral("Id"))) : 0;
}

std::vector<DataTable*> TdmNoteTag::allTables() const
{
    std::vector<DataTable*> tables{cdsNoteTagTable.get()};
    // Shared controllers are left out because their table is already the first entry; listing it
    // again would insert each row twice.
    for (const auto& c : m_controllers)
        if (!c->Shared())
            tables.push_back(&c->DataSource().table());
    return tables;
}

void TdmNoteTag::AddTagRow(int id, int pid, const QString& name, int tagType, bool selection)
{
    const std::vector<DataTable*> tables = allTables();
    for (DataTable* t : tables) {
        // The "My Tags" parent is made on demand, just before the first user tag in that table, so
        // a tree without user tags has no empty branch. DeleteTag takes it away again.
        if (tagType == PvNoteTagType::UserTag && !t->findRow(QStringLiteral("Id"), {DataValue(kMyTagsId)}))
            t->insertRow({DataValue(kMyTagsId), DataValue(kRootId), DataValue(QStringLiteral("My Tags")), DataValue(PvNoteTagType::MyTags),
                          DataValue(false)});
        t->insertRow({DataValue(id), DataValue(pid), DataValue(name), DataValue(tagType), DataValue(selection)});
    }
}

void TdmNoteTag::AddTag(const QString& name, int tagType, int& id, bool selection)
{
    if (tagType != PvNoteTagType::UserTag)
        return;
    // A name that is already there, letter case aside, yields the existing id without asking the
    // store, and its check mark stays as it is.
    const int known = FindUserTag(name);
    if (known != 0) {
        id = known;
        return;
    }
    // Set before the store is asked, so the early returns below all report a refusal.
    id = 0;
    IPvQjDBTaskNote* s = store();
    if (!s)
        return;
    TPvQjExecResultRec result;
    if (!s->AddTag(name, result) || result.Failed) {
        ShowErrorMessage(result.Message);
        return;
    }
    BeginUpdate();
    struct End {
        TdmNoteTag* m;
        ~End() { m->EndUpdate(true); }
    } end{this};
    id = ++m_counter;
    AddTagRow(id, kMyTagsId, name.trimmed(), PvNoteTagType::UserTag, selection);
}

void TdmNoteTag::DeleteTag(int tagType, const QString& name)
{
    IPvQjDBTaskNote* s = store();
    if (!s)
        return;
    TPvQjExecResultRec result;
    if (!s->DeleteTag(name, result) || result.Failed) {
        ShowErrorMessage(result.Message);
        return;
    }
    BeginUpdate();
    struct End {
        TdmNoteTag* m;
        // Passing false restores the focus but does not call OnChanged, unlike adding a tag.
        ~End() { m->EndUpdate(false); }
    } end{this};
    const std::vector<DataTable*> tables = allTables();
    for (DataTable* t : tables) {
        // Each table is searched afresh, because a row key found in one table means nothing in
        // another.
        if (const auto row = findTag(*t, tagType, name))
            t->deleteRow(*row);
        // With the last user tag gone its parent goes too: deleting one of two tags keeps "My
        // Tags", deleting the second removes both rows.
        if (!t->findRow(QStringLiteral("TagType"), {DataValue(PvNoteTagType::UserTag)}))
            if (const auto myTags = t->findRow(QStringLiteral("Id"), {DataValue(kMyTagsId)}))
                t->deleteRow(*myTags);
    }
}
