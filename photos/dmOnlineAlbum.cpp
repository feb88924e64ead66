/*
 * Drives one view of the upload target tree through a controller that dmImageUploadMethod hands
 * out. The focus, tick and filter methods work on the controller's Rows() cursor, and the queries
 * walk its viewRows(), so the current filter decides which ticked rows are reported. A new filter
 * replaces the previous one together with its exclusions, whereas ExcludeAlbums adds to what is
 * set. The constructor needs dmImageUploadMethod to exist; without it there is no controller for
 * the other methods to use.
 */
#include "photos/dmOnlineAlbum.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "platform/data/DataCursor.h"

#include <algorithm>

namespace {

using pv::DataValue;
namespace T = PvPhotoAlbumType;

// Nodes with the web album mark and the tick.
bool kindTakesTicks(int type)
{
    // The single toggles and setMarks both ask here, so a kind added to this list becomes markable
    // in all of them.
    return type == T::DefaultWebAlbum || type == T::WebAlbum || type == T::WebGroup || type == T::DefaultFTPFolder || type == T::FTPFolder
        || type == T::BlogList;
}

// Ids from -10000 to 0 are left out: -10001 and 5 pass, -10000 and 0 do not.
const QString kRealNodes = QStringLiteral("((Id < -10000) or (Id > 0))");
// A mark that was not set yet counts as configured; a row drops out when the mark is False.
const QString kConfiguredNodes = QStringLiteral("((ConfigAsWebAlbum is Null) or (ConfigAsWebAlbum = True))");

} // namespace

TdmOnlineAlbum::TdmOnlineAlbum()
{
    if (dmImageUploadMethod) {
        m_controller = dmImageUploadMethod->NewController();
        // The lambda looks at OnChanged when it is called, so the view may set or replace its
        // handler after construction. It captures this, which is why the destructor has to give
        // the controller back.
        m_controller->OnChanged = [this] {
            if (OnChanged)
                OnChanged();
        };
    }
}

TdmOnlineAlbum::~TdmOnlineAlbum()
{
    // When dmImageUploadMethod is already null, the controller is not touched any more.
    if (!m_controller || !dmImageUploadMethod)
        return;
    // The ticks go first because clearing them still works through m_controller.
    SetAllSelection(false);
    dmImageUploadMethod->RemoveController(m_controller);
}

pv::DataCursor& TdmOnlineAlbum::GetDataSource() const { return m_controller->Rows(); }

void TdmOnlineAlbum::GetFocusedAlbum(TPvLkSelectedAlbumRec& album) const
{
    // Reset first, so an empty view yields a default record and not what the caller's variable
    // held before.
    album = {};
    const pv::DataCursor& c = m_controller->Rows();
    if (c.isEmpty())
        return;
    album.Id = std::int32_t(c.asInteger(QStringLiteral("Id")));
    album.Pid = std::int32_t(c.asInteger(QStringLiteral("Pid")));
    album.ServerAlbumId = c.asString(QStringLiteral("ServerAlbumId"));
    album.Name = c.asString(QStringLiteral("Name"));
    album.Type = std::uint8_t(c.asInteger(QStringLiteral("AlbumType")));
    album.Permalink = c.asString(QStringLiteral("Permalink"));
}

int TdmOnlineAlbum::GetFocusedId() const
{
    const pv::DataCursor& c = m_controller->Rows();
    return c.isEmpty() ? 0 : int(c.asInteger(QStringLiteral("Id")));
}

int TdmOnlineAlbum::GetFocusedAlbumType() const
{
    const pv::DataCursor& c = m_controller->Rows();
    return c.isEmpty() ? 0 : int(c.asInteger(QStringLiteral("AlbumType")));
}

// A target that cannot be located, for example after it was deleted, falls back to the first row.
void TdmOnlineAlbum::FocusAlbum(const TPvLkSelectedAlbumRec& album)
{
    if (!Locate(album.Id))
        First();
}

bool TdmOnlineAlbum::Locate(int id)
{
    return m_controller->Locate(id);
}

void TdmOnlineAlbum::FocusFirstChild()
{
    pv::DataCursor& c = m_controller->Rows();
    if (c.isEmpty())
        return;
    // Looks for the first row whose Pid is the focused row's id. A negative position means no
    // child was found, and the focus stays where it is.
    const int at = c.find(QStringLiteral("Pid"), {DataValue(GetFocusedId())});
    if (at >= 0)
        c.setPosition(at);
}

void TdmOnlineAlbum::First()
{
    m_controller->Rows().first();
}

// With exactly one account there is nothing to choose, so it is selected at once; with none or
// several the root is.
void TdmOnlineAlbum::SelectDefaultAccount()
{
    if (m_controller->AccountCount() == 1)
        m_controller->SelectFirstAccount();
    else
        m_controller->SelectRoot();
}

void TdmOnlineAlbum::GetNodeName(int id, QString& name)
{
    const DataValue v = m_controller->Rows().lookup(QStringLiteral("Id"), {DataValue(id)}, QStringLiteral("Name"));
    name = v.isNull() ? QString() : v.toString();
}

// Reads the values by row id straight from the table, which leaves the focused row alone. A null
// tick counts as not ticked.
bool TdmOnlineAlbum::HasSelection() const
{
    const pv::DataCursor& c = m_controller->Rows();
    const int field = c.fieldIndex(QStringLiteral("Selection"));
    for (const pv::RowId row : c.viewRows()) {
        const DataValue v = c.table().value(row, field);
        if (!v.isNull() && v.toBool())
            return true;
    }
    return false;
}

// FTP folders and blog lists do not count here, although they can be ticked.
bool TdmOnlineAlbum::HasWebAlbum() const
{
    const pv::DataCursor& c = m_controller->Rows();
    const int field = c.fieldIndex(QStringLiteral("AlbumType"));
    for (const pv::RowId row : c.viewRows()) {
        const qint64 type = c.table().value(row, field).toInt();
        if (type == T::DefaultWebAlbum || type == T::WebAlbum || type == T::WebGroup)
            return true;
    }
    return false;
}

bool TdmOnlineAlbum::HasAccount() const
{
    const pv::DataCursor& c = m_controller->Rows();
    const int field = c.fieldIndex(QStringLiteral("AlbumType"));
    for (const pv::RowId row : c.viewRows()) {
        const qint64 type = c.table().value(row, field).toInt();
        if (type == T::PhotoAccount || type == T::FTPAccount || type == T::BlogAccount)
            return true;
    }
    return false;
}

// ---- ticks

namespace {

void flipFocusedMark(pv::DataCursor& c, const QString& field)
{
    if (c.isEmpty() || !kindTakesTicks(int(c.asInteger(QStringLiteral("AlbumType")))))
        return;
    // A null mark is read as off, so the first toggle turns it on. For ConfigAsWebAlbum this means
    // that a null row, which the configured filter already shows, becomes True first and False on
    // the second toggle.
    const bool on = !c.isNull(field) && c.asBoolean(field);
    c.edit();
    c.setValue(field, !on);
    c.post();
}

} // namespace

void TdmOnlineAlbum::ToggleSelection()
{
    flipFocusedMark(m_controller->Rows(), QStringLiteral("Selection"));
}

void TdmOnlineAlbum::setMarks(const QString& field, bool flag, bool lastOnly)
{
    pv::DataCursor& rows = m_controller->Rows();
    // The row ids are copied before anything is written, so the loop does not depend on how the
    // view reacts to the changed marks.
    std::vector<pv::RowId> view = rows.viewRows();
    if (lastOnly && !view.empty())
        view = {view.back()};
    // Accounts and the fixed nodes carry no tick: an account is never an upload target itself.
    pv::DataCursor c(rows.sharedTable());
    // A second cursor on the same table does the edits, so the view's own cursor keeps its focused
    // row.
    const int typeField = c.fieldIndex(QStringLiteral("AlbumType"));
    for (const pv::RowId row : view) {
        if (!kindTakesTicks(int(c.table().value(row, typeField).toInt())) || !c.gotoRow(row))
            continue;
        c.edit();
        c.setValue(field, flag);
        c.post();
    }
}

void TdmOnlineAlbum::SetAllSelection(bool flag)
{
    setMarks(QStringLiteral("Selection"), flag, false);
}

// With an account and its one album in view, the album gets the tick, because setMarks passes over
// the account. Any other row count leaves the ticks alone.
void TdmOnlineAlbum::SelectAllIfTwoRows()
{
    if (m_controller->Rows().recordCount() == 2)
        setMarks(QStringLiteral("Selection"), true, false);
}

// Looks at the second row alone; if its kind takes no tick, nothing is ticked.
void TdmOnlineAlbum::SelectLastIfTwoRows()
{
    if (m_controller->Rows().recordCount() == 2)
        setMarks(QStringLiteral("Selection"), true, true);
}

// Appends to the caller's array without clearing it. Ticked rows that the current filter hides are
// not in viewRows() and so are not reported.
void TdmOnlineAlbum::GetSelectedAlbums(TPvLkSelectedAlbumArray& albums) const
{
    const pv::DataCursor& c = m_controller->Rows();
    for (const pv::RowId row : c.viewRows()) {
        const pv::DataRecord r = c.table().record(row);
        if (r.isNull(QStringLiteral("Selection")) || !r.asBoolean(QStringLiteral("Selection")))
            continue;
        TPvLkSelectedAlbumRec album;
        album.Id = std::int32_t(r.asInteger(QStringLiteral("Id")));
        album.Pid = std::int32_t(r.asInteger(QStringLiteral("Pid")));
        album.Name = r.asString(QStringLiteral("Name"));
        album.Type = std::uint8_t(r.asInteger(QStringLiteral("AlbumType")));
        album.ServerAlbumId = r.asString(QStringLiteral("ServerAlbumId"));
        album.Permalink = r.asString(QStringLiteral("Permalink"));
        albums.append(album);
    }
}

// Groups the ticked albums by their Pid, in order of first appearance. Albums with the Pids 7, 9
// and 7 give two entries: 7 with two albums and 9 with one. Accounts the caller's array already
// holds are extended, not repeated.
void TdmOnlineAlbum::GetSelectedAccountAlbums(TPvLkPhotoAccountAlbumArray& accounts) const
{
    TPvLkSelectedAlbumArray selected;
    GetSelectedAlbums(selected);
    for (const TPvLkSelectedAlbumRec& album : selected) {
        auto at = std::find_if(accounts.begin(), accounts.end(), [&](const TPvLkPhotoAccountAlbumRec& a) { return a.AccountId == album.Pid; });
        if (at == accounts.end()) {
            accounts.append(TPvLkPhotoAccountAlbumRec{album.Pid, {}});
            // Appending may move the list's storage, so the iterator has to be taken anew.
            at = accounts.end() - 1;
        }
        TPvLkSelectedAlbumRec entry;
        entry.Id = album.Id;
        entry.ServerAlbumId = album.ServerAlbumId;
        entry.Name = album.Name;
        entry.Type = album.Type;
        at->Albums.append(entry);
    }
}

// ---- web album marks

void TdmOnlineAlbum::ToggleConfigAsWebAlbum()
{
    flipFocusedMark(m_controller->Rows(), QStringLiteral("ConfigAsWebAlbum"));
}

void TdmOnlineAlbum::RememberWebAlbumChoice()
{
    m_controller->SaveWebAlbumChoice();
}

void TdmOnlineAlbum::RestoreWebAlbumChoice()
{
    m_controller->RestoreWebAlbumChoice();
}

void TdmOnlineAlbum::SaveWebAlbumChoice()
{
    if (!dmImageUploadMethod)
        return;
    // A store set on dmImageUploadMethod comes first; otherwise the session database's task
    // supplies it. With neither, nothing is saved and nothing is reported.
    pv::IntfPtr<IPvQjDBTaskOnlineAlbums> store = dmImageUploadMethod->Store;
    if (!store && dmQessikDB && dmQessikDB->DBTask())
        store = PvQjOnlineAlbumsOf(pv::IntfPtr<IPvQjDBTask>(dmQessikDB->DBTask()));
    if (!store)
        return;
    const pv::DataCursor& c = m_controller->Rows();
    QString failure;
    for (const pv::RowId row : c.viewRows()) {
        const pv::DataRecord r = c.table().record(row);
        const int type = int(r.asInteger(QStringLiteral("AlbumType")));
        // Web albums and web groups can carry the mark too, but are not written here.
        if (type != T::DefaultFTPFolder && type != T::FTPFolder && type != T::BlogList)
            continue;
        const bool flag = !r.isNull(QStringLiteral("ConfigAsWebAlbum")) && r.asBoolean(QStringLiteral("ConfigAsWebAlbum"));
        TPvQjExecResultRec result;
        store->SetUseAsWebAlbum(std::int32_t(r.asInteger(QStringLiteral("Id"))), std::uint8_t(type), result, flag);
        // The loop goes on after a refusal and keeps the first message, so the user sees one
        // message however many rows fail.
        if (result.Failed && failure.isEmpty())
            failure = result.Message;
    }
    // A refused mark is told; the others are kept.
    if (!failure.isEmpty())
        ShowErrorMessage(failure);
}

// ---- filters

void TdmOnlineAlbum::applyCallback()
{
    pv::DataCursor& c = m_controller->Rows();
    // With neither a test nor exclusions the callback is removed, and the filter text decides
    // alone.
    if (!m_test && m_excluded.isEmpty()) {
        c.setFilterCallback({});
        return;
    }
    const int idField = c.fieldIndex(QStringLiteral("Id"));
    const int pidField = c.fieldIndex(QStringLiteral("Pid"));
    const int typeField = c.fieldIndex(QStringLiteral("AlbumType"));
    // The test and the exclusions are copied into the callback, so later changes to the members
    // take effect when applyCallback runs again. Exclusions are checked first and win over the
    // test.
    c.setFilterCallback([test = m_test, excluded = m_excluded, idField, pidField, typeField](const pv::DataRecord& r) {
        const int id = int(r.value(idField).toInt());
        const int type = int(r.value(typeField).toInt());
        if (excluded.contains({id, type}))
            return false;
        return !test || test(id, int(r.value(pidField).toInt()), type);
    });
}

// Clears the exclusions, so ExcludeAlbums has to be called after the filter it should narrow, not
// before.
void TdmOnlineAlbum::applyFilter(const QString& text, std::function<bool(int id, int pid, int type)> test)
{
    pv::DataCursor& c = m_controller->Rows();
    m_test = std::move(test);
    m_excluded.clear();
    c.setFilter(text);
    applyCallback();
    c.setFiltered(true);
}

void TdmOnlineAlbum::ClearFilter()
{
    pv::DataCursor& c = m_controller->Rows();
    m_test = {};
    m_excluded.clear();
    c.setFiltered(false);
    c.setFilterCallback({});
    c.setFilter(QString());
}

void TdmOnlineAlbum::FilterConfigured()
{
    applyFilter(QStringLiteral("(%1 and %2)").arg(kRealNodes, kConfiguredNodes));
}

// With the task list, types 1 and 2 show whatever their mark is. Without it, type 2 is hidden and
// type 1 has to pass the mark test like the other rows.
void TdmOnlineAlbum::FilterConfiguredWithRoots()
{
    if (IncludeTaskList)
        applyFilter(QStringLiteral("(AlbumType in (1, 2)) or ") + kConfiguredNodes);
    else
        applyFilter(kConfiguredNodes + QStringLiteral(" and (AlbumType <> 2)"));
}

// Without all, the node with id 1 and its direct children, whose PID is 1, are hidden as well.
void TdmOnlineAlbum::FilterRealNodes(bool all)
{
    if (all)
        applyFilter(QStringLiteral("(Id < -10000) or (Id > 0)"));
    else
        applyFilter(kRealNodes + QStringLiteral(" and ((Id <> 1) and (PID <> 1))"));
}

void TdmOnlineAlbum::FilterPhotoServiceNodes()
{
    applyFilter(kRealNodes + QStringLiteral(" and AlbumType in (3, 4, 5, 6)"));
}

void TdmOnlineAlbum::FilterNonPhotoServiceNodes()
{
    applyFilter(kRealNodes
                + QStringLiteral(" and ((Id <> 1) and (PID <> 1)) and ((AlbumType <> 3) and (AlbumType <> 4) and (AlbumType <> 5) and "
                                 "(AlbumType <> 6))"));
}

// With configuredOnly and no task list the text becomes the mark condition followed by " and
// (AlbumType <> 2)". Without configuredOnly and with the task list it stays empty, and the parent
// test alone decides.
void TdmOnlineAlbum::FilterChildren(int parentId, bool configuredOnly)
{
    QString text;
    if (configuredOnly)
        text = kConfiguredNodes;
    if (!IncludeTaskList)
        text += (text.isEmpty() ? QString() : QStringLiteral(" and ")) + QStringLiteral("(AlbumType <> 2)");
    // The parent id is compared in the record test, never written into the filter text.
    applyFilter(text, [parentId](int, int pid, int) { return pid == parentId; });
}

// Repeated calls add up until the next filter or ClearFilter. Id and type are compared together,
// so a row with the same id but another type stays visible.
void TdmOnlineAlbum::ExcludeAlbums(const TPvLkSelectedAlbumArray& albums)
{
    pv::DataCursor& c = m_controller->Rows();
    for (const TPvLkSelectedAlbumRec& album : albums)
        m_excluded.append({album.Id, album.Type});
    applyCallback();
    // Filtering may still be off when no filter was chosen before, and the callback needs it on.
    c.setFiltered(true);
}
