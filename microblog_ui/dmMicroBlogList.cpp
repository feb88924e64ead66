/*
 * Keeps the tree of microblog accounts and their lists, and the list of focused friends, in two
 * in-memory tables that several views share. LoadLists refills both from the store, and later
 * changes add, update or remove single nodes. Each view works through a controller with its own
 * cursor, so filter and current row belong to the view while edits to a shared row reach the
 * others. Bulk changes run between BeginUpdateAll and EndUpdateAll, which must be paired because
 * they count nesting over the module's cursors and the controllers. Friend pictures become image
 * indexes, cached per user and account, and can arrive later through a posted message.
 */
#include "microblog_ui/dmMicroBlogList.h"

#include "core/db/dmQessikDB.h"
#include "core/dmImages.h"
#include "microblog_ui/PvJMicroBlogImages.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "platform/DateTime.h"
#include "platform/MessageWindow.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/HourglassCursor.h"

#include <QBuffer>
#include <QStringList>

TdmMicroBlogList* dmMicroBlogList = nullptr;

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

namespace {

// These are image indexes in the same numbering that AddPngToList16 returns, because
// RegisterFriendIcon hands back either kind to its caller. Changing the order of the image list
// means changing them here.
constexpr int kRootImage = 52;
constexpr int kTimeMachineImage = 98;
constexpr int kLatestImage = 66;
constexpr int kArchiveImage = 47;
constexpr int kConnectionsImage = 54;
constexpr int kUnknownProviderImage = 13;
// The plain user image, used when a friend has no cached icon or its picture cannot be turned into
// one. An empty picture passed to RegisterFriendIcon gives kNoPictureImage instead.
constexpr int kFriendImage = 76;
constexpr int kNoPictureImage = 59;

// Shown as the schedule text of an account without a time. Rows of other kinds get an empty text
// when their time is cleared by setTimeOf.
const QString kPublishNow = QStringLiteral("Publish Now");

// An empty ScheduleTime field is read as kDateTimeNotSet, so callers compare with that one value
// and need no null check of their own.
double timeOf(const pv::DataRecord& r)
{
    const DataValue v = r.value(QStringLiteral("ScheduleTime"));
    return v.isNull() ? pv::kDateTimeNotSet : v.toFloat();
}

// Sets fields of one row through a cursor that sees every row.
void setRow(pv::DataCursor& cursor, pv::RowId row, std::initializer_list<std::pair<const char*, DataValue>> values)
{
    // A row that cannot be reached is skipped without an error. Going on would edit whatever row
    // the cursor stood on before.
    if (!cursor.gotoRow(row))
        return;
    // All values go into one edit and one post, so the row changes in a single step. The cursor
    // passed in is left standing on this row, which is why controllers pass m_lookup and not the
    // view's cursor.
    cursor.edit();
    for (const auto& [field, value] : values)
        cursor.setValue(QString::fromLatin1(field), value);
    cursor.post();
}

} // namespace

// ---- list controller

TPvLkNoteMicroBlogListDataController::TPvLkNoteMicroBlogListDataController(TdmMicroBlogList& source, bool shared)
    : m_source(source), m_shared(shared)
{
    // A shared controller sees the module's table, so its edits show up in other shared
    // controllers. Otherwise it gets an empty table of its own with five fields. Methods that need
    // AccountId, Selection or ScheduleTime test hasField first and do nothing, or return a neutral
    // value, on such a private table.
    if (shared) {
        m_table = source.cdsMicroBlogListTable;
    } else {
        m_table = pv::DataTable::create({DataField(QStringLiteral("Id"), FieldType::Integer), DataField(QStringLiteral("Pid"), FieldType::Integer),
                                         DataField(QStringLiteral("MicroBlogListName"), FieldType::WideString, 255),
                                         DataField(QStringLiteral("MicroBlogListType"), FieldType::Integer),
                                         DataField(QStringLiteral("Permalink"), FieldType::WideString, 255)});
    }
    m_view = std::make_unique<pv::DataCursor>(m_table);
    // Sorted by kind and then by name. GetSelectedLists and ApplySchedule walk the rows in this
    // order, so it also decides which account gets the earliest time.
    m_view->setIndexFieldNames(QStringLiteral("MicroBlogListType;MicroBlogListName"));
    // A second cursor on the same table without filter or index. Searches and writes through it
    // reach rows the view hides and leave the view's current row alone.
    m_lookup = std::make_unique<pv::DataCursor>(m_table);
}

TPvLkNoteMicroBlogListDataController::~TPvLkNoteMicroBlogListDataController() = default;

bool TPvLkNoteMicroBlogListDataController::hasField(const QString& name) const
{
    // A missing field has a negative index. This is how the controller tells a private table from
    // the module's table.
    return m_table->fieldIndex(name) >= 0;
}

// Holds back updates of this controller's view only. The module's BeginUpdateAll covers the views
// of all its controllers, and both act on the same cursor, so each call needs its own EndUpdate.
void TPvLkNoteMicroBlogListDataController::BeginUpdate()
{
    m_view->disableControls();
}

void TPvLkNoteMicroBlogListDataController::EndUpdate()
{
    m_view->enableControls();
}

void TPvLkNoteMicroBlogListDataController::GoFirst()
{
    m_view->first();
}

bool TPvLkNoteMicroBlogListDataController::LocateId(std::int32_t id)
{
    return m_view->locate(QStringLiteral("Id"), DataValue(id));
}

bool TPvLkNoteMicroBlogListDataController::LocateAccountList(std::int32_t accountId, int kind)
{
    // Kinds 0 to 2 are found by kind alone and the account id is ignored, so this part also works
    // on a private table, which has no AccountId. Higher kinds exist once per account and need
    // both values.
    if (kind >= 0 && kind <= 2)
        return m_view->locate(QStringLiteral("MicroBlogListType"), DataValue(kind));
    if (!hasField(QStringLiteral("AccountId")))
        return false;
    return m_view->locate(QStringLiteral("AccountId;MicroBlogListType"), {DataValue(accountId), DataValue(kind)});
}

std::int32_t TPvLkNoteMicroBlogListDataController::GetFocusedId() const
{
    return m_view->isEmpty() ? 0 : static_cast<std::int32_t>(m_view->asInteger(QStringLiteral("Id")));
}

// Returns -1 on an empty view, because 0 is itself a kind that LocateAccountList accepts.
int TPvLkNoteMicroBlogListDataController::GetFocusedType() const
{
    return m_view->isEmpty() ? -1 : static_cast<int>(m_view->asInteger(QStringLiteral("MicroBlogListType")));
}

std::int32_t TPvLkNoteMicroBlogListDataController::GetFocusedAccountId() const
{
    // Gives -1 for an empty view, for kinds 0 and 1, and for a table without AccountId. The fixed
    // nodes store 0 as their account, so reading the field there would return an id that belongs
    // to no account.
    if (m_view->isEmpty() || GetFocusedType() < 2 || !hasField(QStringLiteral("AccountId")))
        return -1;
    return static_cast<std::int32_t>(m_view->asInteger(QStringLiteral("AccountId")));
}

void TPvLkNoteMicroBlogListDataController::GetSelectedListInfo(TPvLkNoteMicroBlogListInfoRec& info) const
{
    info = {};
    // Without any account the record stays at its defaults, even when the root node is focused, so
    // callers see an Id of 0 and not the root's -1.
    if (!HasAccounts() || m_view->isEmpty())
        return;
    const pv::DataRecord r = m_view->record();
    info.Id = static_cast<std::int32_t>(r.asInteger(QStringLiteral("Id")));
    info.Pid = static_cast<std::int32_t>(r.asInteger(QStringLiteral("Pid")));
    info.MicroBlogListName = r.asString(QStringLiteral("MicroBlogListName"));
    info.MicroBlogListType = static_cast<std::uint8_t>(r.asInteger(QStringLiteral("MicroBlogListType")));
    info.Permalink = r.asString(QStringLiteral("Permalink"));
    // A private table stops at the common fields above. The account fields and the time then keep
    // the defaults set by the reset at the top.
    if (hasField(QStringLiteral("AccountId"))) {
        info.DBUserId = static_cast<std::int32_t>(r.asInteger(QStringLiteral("DBUserId")));
        info.AccountId = static_cast<std::int32_t>(r.asInteger(QStringLiteral("AccountId")));
        info.HostId = static_cast<std::int32_t>(r.asInteger(QStringLiteral("HostId")));
        info.ScheduleTime = timeOf(r);
    }
}

// Adds the ticked rows to infos without clearing it first, so the caller decides whether to start
// from an empty array. Only rows in the current view count; a ticked row that the filter hides is
// left out.
void TPvLkNoteMicroBlogListDataController::GetSelectedLists(TPvLkNoteMicroBlogListInfoArray& infos)
{
    // Selection exists only in the module's table, so once this test passes the account fields
    // read below are there too and need no test of their own.
    if (!hasField(QStringLiteral("Selection")))
        return;
    // read in view order without moving the cursor
    for (pv::RowId row : m_view->viewRows()) {
        const pv::DataRecord r = m_table->record(row);
        if (!r.asBoolean(QStringLiteral("Selection")))
            continue;
        TPvLkNoteMicroBlogListInfoRec info;
        info.Id = static_cast<std::int32_t>(r.asInteger(QStringLiteral("Id")));
        info.Pid = static_cast<std::int32_t>(r.asInteger(QStringLiteral("Pid")));
        info.MicroBlogListName = r.asString(QStringLiteral("MicroBlogListName"));
        info.MicroBlogListType = static_cast<std::uint8_t>(r.asInteger(QStringLiteral("MicroBlogListType")));
        info.Permalink = r.asString(QStringLiteral("Permalink"));
        info.DBUserId = static_cast<std::int32_t>(r.asInteger(QStringLiteral("DBUserId")));
        info.AccountId = static_cast<std::int32_t>(r.asInteger(QStringLiteral("AccountId")));
        info.HostId = static_cast<std::int32_t>(r.asInteger(QStringLiteral("HostId")));
        info.ScheduleTime = timeOf(r);
        infos.append(info);
    }
}

bool TPvLkNoteMicroBlogListDataController::HasAccounts() const
{
    // Asks m_lookup and not the view, so the answer stays the same when a filter hides the account
    // rows.
    return m_lookup->find(QStringLiteral("MicroBlogListType"), {DataValue(PvMicroBlogListType::Account)}) >= 0;
}

bool TPvLkNoteMicroBlogListDataController::HasSchedule() const
{
    return GetScheduleTime() != pv::kDateTimeNotSet;
}

bool TPvLkNoteMicroBlogListDataController::IsSelected() const
{
    return !m_view->isEmpty() && hasField(QStringLiteral("Selection")) && m_view->asBoolean(QStringLiteral("Selection"));
}

double TPvLkNoteMicroBlogListDataController::GetScheduleTime() const
{
    if (m_view->isEmpty() || !hasField(QStringLiteral("ScheduleTime")))
        return pv::kDateTimeNotSet;
    // A row with an empty time gives kDateTimeNotSet as well, so HasSchedule needs just one
    // comparison.
    return timeOf(m_view->record());
}

// ---- filters

void TPvLkNoteMicroBlogListDataController::applyFilter()
{
    QStringList hidden;
    // The mask has 16 bits, so only kinds 0 to 15 can be hidden this way.
    for (int kind = 0; kind < 16; ++kind)
        if (m_hidden & (1u << kind))
            hidden << QStringLiteral("MicroBlogListType <> %1").arg(kind);
    QString text = m_filter;
    // The brackets keep an "or" inside m_filter from mixing with the "and" of the hidden kinds.
    // With one part empty the other is used as it is.
    if (!hidden.isEmpty())
        text = text.isEmpty() ? hidden.join(QStringLiteral(" and ")) : QStringLiteral("(%1) and (%2)").arg(text, hidden.join(QStringLiteral(" and ")));
    m_view->setFilter(text);
    // With nothing to filter by, filtering is switched off instead of running with an empty text.
    m_view->setFiltered(!text.isEmpty());
}

void TPvLkNoteMicroBlogListDataController::ClearFilter()
{
    // Drops both parts. The other Show methods replace m_filter and keep the hidden kinds, apart
    // from ShowStandard, which sets both.
    m_filter.clear();
    m_hidden = 0;
    applyFilter();
}

void TPvLkNoteMicroBlogListDataController::ShowNothing()
{
    // Relies on no node having Id 0. The fixed nodes use -1 and -2, and list nodes take their ids
    // from a counter that is raised before use.
    m_filter = QStringLiteral("Id = 0");
    applyFilter();
}

void TPvLkNoteMicroBlogListDataController::ShowChildrenOf(std::int32_t pid)
{
    // The lists of an account carry the account's id as Pid, while accounts and the Time Machine
    // node hang under the root, so pid -1 shows those.
    m_filter = QStringLiteral("Pid = %1").arg(pid);
    applyFilter();
}

void TPvLkNoteMicroBlogListDataController::ShowAccountsOnly()
{
    m_filter = QStringLiteral("MicroBlogListType = %1").arg(PvMicroBlogListType::Account);
    applyFilter();
}

void TPvLkNoteMicroBlogListDataController::ShowSelectedAccounts()
{
    // Needs the module's table, since a private one has no Selection field to filter by.
    m_filter = QStringLiteral("MicroBlogListType = %1 and Selection = True").arg(PvMicroBlogListType::Account);
    applyFilter();
}

void TPvLkNoteMicroBlogListDataController::ShowAccount(std::int32_t id)
{
    // The kind is part of the condition because Id alone is not the key of an account: the lists
    // below it draw their ids from a separate counter.
    m_filter = QStringLiteral("Id = %1 and MicroBlogListType = %2").arg(id).arg(PvMicroBlogListType::Account);
    applyFilter();
}

void TPvLkNoteMicroBlogListDataController::HideKinds(std::uint16_t kinds)
{
    // Replaces the earlier mask and does not add to it. A value of 6 hides kinds 1 and 2 and shows
    // again any other kind hidden before.
    m_hidden = kinds;
    applyFilter();
}

void TPvLkNoteMicroBlogListDataController::ShowStandard()
{
    m_filter.clear();
    // Starts from all 16 bits and clears those of the kinds to keep, so every other kind up to 15
    // is hidden, including one added later.
    m_hidden = static_cast<std::uint16_t>(0xFFFF & ~((1u << PvMicroBlogListType::TimeMachine) | (1u << 2) | (1u << PvMicroBlogListType::Account)));
    applyFilter();
}

// ---- targets and schedule

void TPvLkNoteMicroBlogListDataController::restore(std::int32_t id)
{
    // Puts the view back on the row remembered before a bulk change. If that row cannot be found,
    // for example because the view was empty and the id is 0, the first row is taken.
    if (!LocateId(id))
        m_view->first();
}

// Writes the time and its display text together so that they cannot drift apart. Without a time
// the field becomes null, which timeOf reads back as not set, and the text depends on whether the
// row is an account.
void TPvLkNoteMicroBlogListDataController::setTimeOf(pv::RowId row, double time, bool account)
{
    if (pv::isDateTimeSet(time))
        setRow(*m_lookup, row, {{"ScheduleTime", DataValue(time)}, {"DisplayScheduleInfo", DataValue(pv::DateTimeToStr(time))}});
    else
        setRow(*m_lookup, row, {{"ScheduleTime", DataValue()}, {"DisplayScheduleInfo", DataValue(account ? kPublishNow : QString())}});
}

// Edits through the view's own cursor, as the row is the current one. The bulk methods below use
// m_lookup instead and so leave the current row in place.
void TPvLkNoteMicroBlogListDataController::ToggleSelection()
{
    if (m_view->isEmpty() || !hasField(QStringLiteral("Selection")))
        return;
    m_view->edit();
    m_view->setValue(QStringLiteral("Selection"), DataValue(!m_view->asBoolean(QStringLiteral("Selection"))));
    m_view->post();
}

void TPvLkNoteMicroBlogListDataController::SelectAll()
{
    if (!hasField(QStringLiteral("Selection")))
        return;
    pv::HourglassCursor wait;
    // Walks the rows of the view, so rows hidden by the filter keep their mark. SetTargets and
    // ResetTargets go over the whole table instead.
    for (pv::RowId row : m_view->viewRows())
        setRow(*m_lookup, row, {{"Selection", DataValue(true)}});
}

void TPvLkNoteMicroBlogListDataController::UnselectAll()
{
    if (!hasField(QStringLiteral("Selection")))
        return;
    pv::HourglassCursor wait;
    for (pv::RowId row : m_view->viewRows())
        setRow(*m_lookup, row, {{"Selection", DataValue(false)}});
}

void TPvLkNoteMicroBlogListDataController::ClearSchedule()
{
    // Goes through SetSchedule, so the field becomes null and the text returns to "Publish Now".
    SetSchedule(pv::kDateTimeNotSet);
}

void TPvLkNoteMicroBlogListDataController::SetSchedule(double time)
{
    if (m_view->isEmpty() || !hasField(QStringLiteral("ScheduleTime")))
        return;
    setTimeOf(m_view->currentRow(), time, true);
}

// Mode 0 sets the time on the current row only. Mode 1 spreads times over the accounts in the view
// that have none yet, plus the current one. Any other mode reschedules every account in the view.
void TPvLkNoteMicroBlogListDataController::ApplySchedule(int mode, int intervalMinutes, double time)
{
    if (m_view->isEmpty() || !hasField(QStringLiteral("ScheduleTime")))
        return;
    pv::HourglassCursor wait;
    if (mode == 0) {
        SetSchedule(time);
        return;
    }
    // The row id serves the comparison in the loop, and the node id lets restore find the row
    // again afterwards.
    const pv::RowId current = m_view->currentRow();
    const std::int32_t currentId = GetFocusedId();
    bool first = true;
    double next = time;
    for (pv::RowId row : m_view->viewRows()) {
        const pv::DataRecord r = m_table->record(row);
        // Kinds other than accounts are skipped before the time moves on, so they use up no
        // interval.
        if (r.asInteger(QStringLiteral("MicroBlogListType")) != PvMicroBlogListType::Account)
            continue;
        // In mode 1 the current row is set again even when it has a time. Skipped rows do not
        // advance the time either.
        if (mode == 1 && row != current && timeOf(r) != pv::kDateTimeNotSet)
            continue; // already scheduled
        // The first account gets the time itself and each later one adds the interval to the time
        // before it. With 10:00 and 15 minutes, three accounts get 10:00, 10:15 and 10:30; with an
        // interval of 0 all three get 10:00.
        if (!first)
            next = intervalMinutes < 1 ? time : pv::IncMinute(next, intervalMinutes);
        first = false;
        setTimeOf(row, next, true);
    }
    restore(currentId);
}

void TPvLkNoteMicroBlogListDataController::SetTargets(const TPvJAccountWithScheduleInfoArray& targets)
{
    if (!hasField(QStringLiteral("Selection")))
        return;
    const std::int32_t currentId = GetFocusedId();
    // Goes over the table and not the view, so marks on hidden rows are cleared too and cannot
    // slip into the new set of targets. Times of accounts that are not among the targets stay as
    // they are.
    for (pv::RowId row : m_table->rowIds())
        if (m_table->record(row).asBoolean(QStringLiteral("Selection")))
            setRow(*m_lookup, row, {{"Selection", DataValue(false)}});
    for (const TPvJAccountWithScheduleInfoRec& target : targets) {
        // Looks for the account's own row by kind as well, because its lists hold the same
        // AccountId. A target whose account is not loaded is passed over.
        const auto row = m_table->findRow(QStringLiteral("AccountId;MicroBlogListType"), {DataValue(target.AccountId), DataValue(PvMicroBlogListType::Account)});
        if (!row)
            continue;
        setRow(*m_lookup, *row, {{"Selection", DataValue(true)}});
        // A target without a time clears the one the account had. If an account is listed twice,
        // the later entry decides.
        setTimeOf(*row, target.ScheduleTime, true);
    }
    restore(currentId);
}

void TPvLkNoteMicroBlogListDataController::ResetTargets()
{
    if (!hasField(QStringLiteral("Selection")))
        return;
    for (pv::RowId row : m_table->rowIds()) {
        // Decides the text of the cleared row: accounts go back to "Publish Now", other kinds to
        // an empty text.
        const bool account = m_table->record(row).asInteger(QStringLiteral("MicroBlogListType")) == PvMicroBlogListType::Account;
        setRow(*m_lookup, row, {{"Selection", DataValue(false)}});
        setTimeOf(row, pv::kDateTimeNotSet, account);
    }
}

void TPvLkNoteMicroBlogListDataController::UpdateNewMessageCounts(std::int32_t accountId, int unread)
{
    if (!hasField(QStringLiteral("NewUpdateCount")))
        return;
    // The counts live on the account's Latest node, not on the account node itself. An account
    // without that node is ignored.
    const auto row = m_table->findRow(QStringLiteral("AccountId;MicroBlogListType"), {DataValue(accountId), DataValue(PvMicroBlogListType::Latest)});
    if (!row)
        return;
    const pv::DataRecord r = m_table->record(*row);
    const QString name = r.asString(QStringLiteral("MicroBlogListName"));
    int final = static_cast<int>(r.asInteger(QStringLiteral("FinalNewUpdateCount")));
    int total = 0;
    // The kept count holds messages already read, and the total adds the unread ones. With 5 kept
    // and 4 unread the total is 9 and the title ends in "(4/9)". A following call with 0 unread
    // adds the stored 4 to the kept count, giving 9 kept and "(0/9)".
    if (unread > 0) {
        total = final + unread;
    } else {
        // the unread ones have been read: they join the kept count
        final += static_cast<int>(r.asInteger(QStringLiteral("NewUpdateUnReadCount")));
        total = final;
    }
    // The title is built from MicroBlogListName and not from the old DisplayTitle, so counts do
    // not pile up behind one another. With a total of 0 the plain name is shown.
    const QString title = total < 1 ? name : QStringLiteral("%1 (%2/%3)").arg(name).arg(unread).arg(total);
    setRow(*m_lookup, *row,
           {{"FinalNewUpdateCount", DataValue(final)}, {"NewUpdateCount", DataValue(total)}, {"NewUpdateUnReadCount", DataValue(unread)},
            {"WantBold", DataValue(unread > 0)}, {"DisplayTitle", DataValue(title)}});
}

// Stores the text in the form user@list name, so user "jo" on a row named "Home" gives "jo@Home".
// It is a snapshot: renaming the row later does not change it.
void TPvLkNoteMicroBlogListDataController::SetUserAtAccount(const QString& user)
{
    if (m_view->isEmpty() || !hasField(QStringLiteral("UserAtAccount")))
        return;
    m_view->edit();
    m_view->setValue(QStringLiteral("UserAtAccount"), DataValue(QStringLiteral("%1@%2").arg(user, m_view->asString(QStringLiteral("MicroBlogListName")))));
    m_view->post();
}

void TPvLkNoteMicroBlogListDataController::DeleteCurrent()
{
    if (m_view->isEmpty())
        return;
    // Parent and kind are read before the deletion, as the cursor stands on another row
    // afterwards.
    const std::int32_t pid = static_cast<std::int32_t>(m_view->asInteger(QStringLiteral("Pid")));
    const int kind = GetFocusedType();
    m_view->deleteRecord();
    // Moves to a sibling of the same kind under the same parent, and to the parent when none is
    // left. After the last account is deleted this is the root, because accounts have Pid -1.
    if (!m_view->locate(QStringLiteral("Pid;MicroBlogListType"), {DataValue(pid), DataValue(kind)}))
        LocateId(pid);
}

// ---- focused-friend controller

TPvLkMicroBlogFocusedFriendDataController::TPvLkMicroBlogFocusedFriendDataController(TdmMicroBlogList& source) : m_source(source)
{
    m_view = std::make_unique<pv::DataCursor>(source.cdsFocusedFriendTable);
    // Sorted by node type and then by name, like the module's own friend cursor.
    m_view->setIndexFieldNames(QStringLiteral("FriendType;FriendName"));
}

TPvLkMicroBlogFocusedFriendDataController::~TPvLkMicroBlogFocusedFriendDataController() = default;

void TPvLkMicroBlogFocusedFriendDataController::ShowAccount(std::int32_t accountId)
{
    m_accountId = accountId;
    // The root node has AccountId 0, so it needs its own condition to stay visible for every
    // account. The account id is also kept, since GetFocusedFilter uses it for the root.
    m_view->setFilter(QStringLiteral("(FriendType = %1) or (AccountId = %2)").arg(PvMicroBlogFriendNodeType::Root).arg(accountId));
    m_view->setFiltered(true);
}

bool TPvLkMicroBlogFocusedFriendDataController::SelectFriend(std::int32_t id)
{
    if (m_view->locate(QStringLiteral("Id"), DataValue(id)))
        return true;
    // An unknown id falls back to the "All" node, which addFriendRoot stores with Id -1. The
    // caller learns from the result that its own friend was not found.
    m_view->locate(QStringLiteral("Id"), DataValue(-1));
    return false;
}

bool TPvLkMicroBlogFocusedFriendDataController::SelectFriendFilter(std::int32_t id, TPvLkMicroBlogFocusFriendFilterInfoRec& filter)
{
    const bool found = SelectFriend(id);
    // The filter is filled in both cases. When the friend is missing it describes the row the
    // fallback chose, so the caller gets a usable filter along with false.
    GetFocusedFilter(filter);
    return found;
}

void TPvLkMicroBlogFocusedFriendDataController::GetFocusedFilter(TPvLkMicroBlogFocusFriendFilterInfoRec& filter) const
{
    filter = {};
    if (m_view->isEmpty()) {
        // Even with nothing to show, the filter names the account, so a caller can still limit its
        // query to it.
        filter.AccountId = m_accountId;
        return;
    }
    const pv::DataRecord r = m_view->record();
    filter.Id = static_cast<std::int32_t>(r.asInteger(QStringLiteral("Id")));
    filter.FriendName = r.asString(QStringLiteral("FriendName"));
    filter.FriendType = static_cast<std::uint8_t>(r.asInteger(QStringLiteral("FriendType")));
    filter.Permalink = r.asString(QStringLiteral("Permalink"));
    filter.ImageIndex = static_cast<int>(r.asInteger(QStringLiteral("ImageIndex")));
    // The root row is shared by all accounts and stores 0, so the account passed to ShowAccount is
    // put in its place.
    filter.AccountId = filter.FriendType == PvMicroBlogFriendNodeType::Root ? m_accountId : static_cast<std::int32_t>(r.asInteger(QStringLiteral("AccountId")));
}

bool TPvLkMicroBlogFocusedFriendDataController::RemoveFocused()
{
    // Only focused friends can be removed. The root and the account's own node stay.
    if (m_view->isEmpty() || m_view->asInteger(QStringLiteral("FriendType")) != PvMicroBlogFriendNodeType::Focused)
        return false;
    // The store is changed first and a failure leaves the row in the table, so the two keep
    // matching. Without a store only the row is removed.
    if (auto store = m_source.store()) {
        TPvQjExecResultRec result;
        store->SetFocusState(static_cast<std::int32_t>(m_view->asInteger(QStringLiteral("AccountId"))), m_view->asString(QStringLiteral("ServerUserId")),
                             false, 0, result);
        if (result.Failed)
            return false;
    }
    m_view->deleteRecord();
    return true;
}

// ---- module

TdmMicroBlogList::TdmMicroBlogList()
{
    // addListNode fills a row by position, so the order of these 20 fields must match the values
    // listed there. A new field needs a value at the same place.
    cdsMicroBlogListTable = pv::DataTable::create({
        DataField(QStringLiteral("Id"), FieldType::Integer),
        DataField(QStringLiteral("Pid"), FieldType::Integer),
        DataField(QStringLiteral("MicroBlogListName"), FieldType::WideString, 255),
        DataField(QStringLiteral("DisplayTitle"), FieldType::WideString, 255),
        DataField(QStringLiteral("MicroBlogListType"), FieldType::Integer),
        DataField(QStringLiteral("Permalink"), FieldType::WideString, 255),
        DataField(QStringLiteral("DBUserId"), FieldType::Integer),
        DataField(QStringLiteral("AccountId"), FieldType::Integer),
        DataField(QStringLiteral("HostId"), FieldType::Integer),
        DataField(QStringLiteral("ImageIndex"), FieldType::Integer),
        DataField(QStringLiteral("FollowerCount"), FieldType::Integer),
        DataField(QStringLiteral("NewUpdateUnReadCount"), FieldType::Integer),
        DataField(QStringLiteral("NewUpdateCount"), FieldType::Integer),
        DataField(QStringLiteral("FinalNewUpdateCount"), FieldType::Integer),
        DataField(QStringLiteral("WantBold"), FieldType::Boolean),
        DataField(QStringLiteral("MessageFilterId"), FieldType::Integer),
        DataField(QStringLiteral("Selection"), FieldType::Boolean),
        DataField(QStringLiteral("ScheduleTime"), FieldType::DateTime),
        DataField(QStringLiteral("DisplayScheduleInfo"), FieldType::WideString, 100),
        DataField(QStringLiteral("UserAtAccount"), FieldType::WideMemo),
    });
    // Two cursors on one table: edits and deletions go through the Process cursor, so the first
    // one does not move during them.
    cdsMicroBlogList = std::make_unique<pv::DataCursor>(cdsMicroBlogListTable);
    cdsMicroBlogListProcess = std::make_unique<pv::DataCursor>(cdsMicroBlogListTable);
    // Rows are appended by position here as well, in addFriendRoot, UpdateAccountNodes and
    // LoadFocusedFriends. All three must follow a change in the field order.
    cdsFocusedFriendTable = pv::DataTable::create({
        DataField(QStringLiteral("Id"), FieldType::Integer),
        DataField(QStringLiteral("Pid"), FieldType::Integer),
        DataField(QStringLiteral("FriendName"), FieldType::WideString, 255),
        DataField(QStringLiteral("FriendType"), FieldType::Integer),
        DataField(QStringLiteral("Permalink"), FieldType::WideString, 255),
        DataField(QStringLiteral("AccountId"), FieldType::Integer),
        DataField(QStringLiteral("ImageIndex"), FieldType::Integer),
        // the user's id at the service: what the store knows the focus by
        DataField(QStringLiteral("ServerUserId"), FieldType::WideString, 100),
    });
    cdsFocusedFriend = std::make_unique<pv::DataCursor>(cdsFocusedFriendTable);
    cdsFocusedFriend->setIndexFieldNames(QStringLiteral("FriendType;FriendName"));
    // The root is there from the start, so SelectFriend has its fallback row even before LoadLists
    // runs.
    addFriendRoot();

    m_window = std::make_unique<pv::MessageWindow>(QStringLiteral("TdmMicroBlogList"));
    // Handles what SetFriendIconAsync posts. A message without a PendingIcon payload is ignored.
    m_window->setHandler(PvMicroBlogSetFriendIconMessage, [this](const pv::Message& m) -> qintptr {
        if (const PendingIcon* icon = m.payloadAs<PendingIcon>())
            setFriendIcon(*icon);
        return 0;
    });
}

TdmMicroBlogList::~TdmMicroBlogList()
{
    // The handler captured this, so the window is closed before the tables and controllers it
    // works on are destroyed.
    m_window->close();
}

pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> TdmMicroBlogList::store() const
{
    // An instance set in Store comes first. Otherwise the session's database is used, and only
    // while connected. Callers must expect an empty pointer.
    if (Store)
        return Store;
    if (dmQessikDB && dmQessikDB->DBTask() && dmQessikDB->isConnected())
        return dmQessikDB->DBTask()->MicroBlogAccount();
    return {};
}

void TdmMicroBlogList::addListNode(std::int32_t id, std::int32_t pid, const QString& name, int kind, const QString& permalink,
                                   std::int32_t dbUserId, std::int32_t accountId, std::int32_t hostId, int imageIndex)
{
    // The name is used twice, as the name and as the display title, which UpdateNewMessageCounts
    // later extends with counts. A new node starts with all counts at 0, not bold, not selected,
    // without a time and with message filter -1.
    cdsMicroBlogListProcess->appendRecord({DataValue(id), DataValue(pid), DataValue(name), DataValue(name), DataValue(kind), DataValue(permalink),
                                           DataValue(dbUserId), DataValue(accountId), DataValue(hostId), DataValue(imageIndex), DataValue(0),
                                           DataValue(0), DataValue(0), DataValue(0), DataValue(false), DataValue(-1), DataValue(false), DataValue(),
                                           DataValue(kPublishNow), DataValue()});
    // Registers the image under the node's id as well, apart from the ImageIndex stored in the
    // row.
    PvJMicroBlogImages::AddListImage(id, imageIndex);
}

void TdmMicroBlogList::addFriendRoot()
{
    cdsFocusedFriend->appendRecord({DataValue(-1), DataValue(0), DataValue(QStringLiteral("All")), DataValue(PvMicroBlogFriendNodeType::Root),
                                    DataValue(QString()), DataValue(0), DataValue(kRootImage), DataValue(QString())});
}

void TdmMicroBlogList::LoadLists()
{
    // Keeps the views quiet from emptying the tables to the last friend, so they do not redraw
    // half-filled lists.
    BeginUpdateAll();
    cdsMicroBlogListTable->emptyTable();
    cdsFocusedFriendTable->emptyTable();
    // Emptying the table removed the root too, and SelectFriend depends on it.
    addFriendRoot();
    // The fixed nodes have negative ids, and the accounts use -1 as their Pid, so these values
    // must stay in step with AddAccountListNodes.
    addListNode(-1, 0, QStringLiteral("Jotara"), PvMicroBlogListType::Root, QString(), 0, 0, 0, kRootImage);
    addListNode(-2, -1, QStringLiteral("Time Machine"), PvMicroBlogListType::TimeMachine, QString(), 0, 0, 0, kTimeMachineImage);
    if (auto s = store()) {
        TPvQjExecResultRec result;
        const QList<TPvLkMicroBlogAccountRec> accounts = s->GetListAccounts(result);
        // When there is no store, the query fails or no account exists, the tree is left with just
        // the two fixed nodes, and the friend list with its root.
        if (!result.Failed && !accounts.isEmpty()) {
            for (const TPvLkMicroBlogAccountRec& account : accounts)
                AddAccountListNodes(account);
            TPvLkMicroBlogFocusFriendDataController friends;
            s->GetFocusFriends(friends, result);
            // A failure here costs only the focused friends. The accounts loaded before it stay.
            if (!result.Failed)
                LoadFocusedFriends(friends.Items, true);
        }
    }
    EndUpdateAll();
}

void TdmMicroBlogList::AddAccountListNodes(const TPvLkMicroBlogAccountRec& account)
{
    BeginUpdateAll();
    // Searched by kind as well as by Id, so a list node that happens to have the same number is
    // not taken for the account.
    const auto existing = cdsMicroBlogListTable->findRow(QStringLiteral("Id;MicroBlogListType"),
                                                        {DataValue(account.AccountId), DataValue(PvMicroBlogListType::Account)});
    if (existing) {
        // For a known account only the name and title change. Its lists are already there and keep
        // their counts, and the marks and schedule on the account row survive.
        setRow(*cdsMicroBlogListProcess, *existing, {{"MicroBlogListName", DataValue(account.AccountName)}, {"DisplayTitle", DataValue(account.AccountName)}});
    } else {
        // The account module is asked first when it exists, then the image registered for the
        // provider. The unknown-provider image is the last resort.
        int image = kUnknownProviderImage;
        if (dmMicroBlogAccount)
            image = dmMicroBlogAccount->GetProviderIconIndex(account.HostId);
        else if (PvJMicroBlogImages::ProviderImage(account.HostId) >= 0)
            image = PvJMicroBlogImages::ProviderImage(account.HostId);
        addListNode(account.AccountId, -1, account.AccountName, PvMicroBlogListType::Account, account.Homepage, account.AccountId, account.AccountId,
                    account.HostId, image);
        const struct {
            const char* name;
            int kind;
            int image;
        } lists[] = {{"Latest", PvMicroBlogListType::Latest, kLatestImage},
                     {"Archive", PvMicroBlogListType::Archive, kArchiveImage},
                     {"Connections", PvMicroBlogListType::Connections, kConnectionsImage}};
        // Each list takes the next number from m_nextListId, so a counter at 10 gives 11, 12 and
        // 13. LoadLists does not reset it, so ids go on rising over reloads. The account id is
        // stored both as Pid, for the tree, and as AccountId, for lookups.
        for (const auto& list : lists)
            addListNode(++m_nextListId, account.AccountId, QString::fromLatin1(list.name), list.kind, QString(), 0, account.AccountId, account.HostId,
                        list.image);
    }
    EndUpdateAll();
}

void TdmMicroBlogList::UpdateAccountNodes(const TPvLkMicroBlogAccountRec& account, bool relocate)
{
    AddAccountListNodes(account);
    // The account's own friend node has the account id in both fields. Testing both keeps a
    // focused friend with the same Id under another account from being overwritten.
    const auto node = cdsFocusedFriendTable->findRow(QStringLiteral("Id;AccountId"), {DataValue(account.AccountId), DataValue(account.AccountId)});
    if (node) {
        setRow(*cdsFocusedFriend, *node,
               {{"Pid", DataValue(-1)},
                {"FriendType", DataValue(PvMicroBlogFriendNodeType::Account)},
                {"FriendName", DataValue(account.DisplayName)},
                {"Permalink", DataValue(account.Homepage)},
                {"ImageIndex", DataValue(kFriendImage)},
                {"ServerUserId", DataValue(account.AccountUserId)}});
    } else {
        cdsFocusedFriend->appendRecord({DataValue(account.AccountId), DataValue(-1), DataValue(account.DisplayName),
                                        DataValue(PvMicroBlogFriendNodeType::Account), DataValue(account.Homepage), DataValue(account.AccountId),
                                        DataValue(kFriendImage), DataValue(account.AccountUserId)});
    }
    // Moves every list controller to this account, not just the one that asked for the change.
    if (relocate)
        for (const auto& controller : m_listControllers)
            controller->LocateId(account.AccountId);
}

void TdmMicroBlogList::RemoveAccountNodes(std::int32_t accountId)
{
    BeginUpdateAll();
    // The row ids are copied before the first deletion, so the loop does not depend on a table
    // that shrinks under it.
    const std::vector<pv::RowId> rows = cdsMicroBlogListTable->rowIds();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const pv::DataRecord r = cdsMicroBlogListTable->record(*it);
        // The kind test protects the fixed nodes. The lists match through AccountId or Pid, so the
        // account goes together with its children.
        const bool ofAccount = r.asInteger(QStringLiteral("MicroBlogListType")) >= PvMicroBlogListType::Account
                               && (r.asInteger(QStringLiteral("AccountId")) == accountId || r.asInteger(QStringLiteral("Pid")) == accountId);
        if (ofAccount && cdsMicroBlogListProcess->gotoRow(*it))
            cdsMicroBlogListProcess->deleteRecord();
    }
    const std::vector<pv::RowId> friends = cdsFocusedFriendTable->rowIds();
    for (auto it = friends.rbegin(); it != friends.rend(); ++it) {
        const pv::DataRecord r = cdsFocusedFriendTable->record(*it);
        // The root is excepted by type, as it belongs to all accounts. The account's own node and
        // its focused friends are both removed.
        if (r.asInteger(QStringLiteral("FriendType")) != PvMicroBlogFriendNodeType::Root && r.asInteger(QStringLiteral("AccountId")) == accountId
            && cdsFocusedFriend->gotoRow(*it))
            cdsFocusedFriend->deleteRecord();
    }
    EndUpdateAll();
}

void TdmMicroBlogList::RemoveUserListNodes(std::int32_t accountId)
{
    BeginUpdateAll();
    const std::vector<pv::RowId> rows = cdsMicroBlogListTable->rowIds();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const pv::DataRecord r = cdsMicroBlogListTable->record(*it);
        const qint64 kind = r.asInteger(QStringLiteral("MicroBlogListType"));
        // Only kinds in the user-list range go, so the account and its Latest, Archive and
        // Connections nodes are not meant to be touched. An accountId of 0 removes the user lists
        // of all accounts.
        if (kind >= PvMicroBlogListType::FirstUserList && kind <= PvMicroBlogListType::LastUserList
            && (accountId == 0 || r.asInteger(QStringLiteral("AccountId")) == accountId) && cdsMicroBlogListProcess->gotoRow(*it))
            cdsMicroBlogListProcess->deleteRecord();
    }
    EndUpdateAll();
}

bool TdmMicroBlogList::HasAccounts() const
{
    return cdsMicroBlogListTable->findRow(QStringLiteral("MicroBlogListType"), {DataValue(PvMicroBlogListType::Account)}).has_value();
}

// Adds or updates nodes but removes none, so a friend missing from infos keeps its node. LoadLists
// gets a fresh list by emptying the table first.
void TdmMicroBlogList::LoadFocusedFriends(const TPvLkMicroBlogFocusFriendInfoArray& infos, bool withPictures)
{
    BeginUpdateAll();
    for (const TPvLkMicroBlogFocusFriendInfoRec& info : infos) {
        if (info.Id == 0)
            continue; // not stored: nothing to know the node by
        int image = info.ImageIndex;
        // An index of -1 means that none was chosen yet. A picture is registered if withPictures
        // is set, otherwise the plain user image is shown. Without a picture, an icon cached
        // earlier is used when there is one.
        if (image == -1) {
            if (!info.Picture.isEmpty())
                image = withPictures ? RegisterFriendIcon(info.UserId, info.AccountId, info.Picture) : kFriendImage;
            else if (!FindCachedFriendIcon(info.UserId, info.AccountId, image))
                image = kFriendImage;
        }
        const int type = info.OwnNode ? PvMicroBlogFriendNodeType::Account : PvMicroBlogFriendNodeType::Focused;
        const auto node = cdsFocusedFriendTable->findRow(QStringLiteral("Id;AccountId"), {DataValue(info.Id), DataValue(info.AccountId)});
        if (node) {
            // AccountId is not written because the row was found by it.
            setRow(*cdsFocusedFriend, *node,
                   {{"Pid", DataValue(-1)},
                    {"FriendName", DataValue(info.FriendName)},
                    {"FriendType", DataValue(type)},
                    {"Permalink", DataValue(info.Permalink)},
                    {"ImageIndex", DataValue(image)},
                    {"ServerUserId", DataValue(info.UserId)}});
        } else {
            cdsFocusedFriend->appendRecord({DataValue(info.Id), DataValue(-1), DataValue(info.FriendName), DataValue(type), DataValue(info.Permalink),
                                            DataValue(info.AccountId), DataValue(image), DataValue(info.UserId)});
        }
    }
    EndUpdateAll();
}

// Joins both parts, so user "42" under account 7 gives "42|7". The same user seen from two
// accounts has two entries.
QString TdmMicroBlogList::iconKey(const QString& userId, std::int32_t accountId)
{
    return userId + u'|' + QString::number(accountId);
}

int TdmMicroBlogList::RegisterFriendIcon(const QString& userId, std::int32_t accountId, const QByteArray& picture)
{
    int index = -1;
    // The cache is asked before the picture is looked at, so the first icon registered for a user
    // and account stays in use and later pictures for them are not read.
    if (FindCachedFriendIcon(userId, accountId, index))
        return index;
    if (picture.isEmpty())
        return kNoPictureImage;
    if (!dmImages)
        return kFriendImage;
    // QBuffer needs an array it may point to and does not own, so this copy has to live until the
    // picture is added.
    QByteArray bytes = picture;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        index = dmImages->AddPngToList16(&buffer, -1);
    } catch (const std::exception&) {
        return kFriendImage; // bytes that are no picture: the plain user image
    }
    // Only a real index is cached. The fallback images returned above are not, so a later call
    // with a readable picture can still register it.
    if (index >= 0)
        m_friendIcons.insert(iconKey(userId, accountId), index);
    return index;
}

// index is written only on success, so a caller can keep its own default in it.
bool TdmMicroBlogList::FindCachedFriendIcon(const QString& userId, std::int32_t accountId, int& index) const
{
    const auto it = m_friendIcons.constFind(iconKey(userId, accountId));
    if (it == m_friendIcons.constEnd())
        return false;
    index = it.value();
    return true;
}

// Returns at once. The icon is registered and the rows are changed later, when the window handles
// the message.
void TdmMicroBlogList::SetFriendIconAsync(const QString& userId, std::int32_t accountId, const QByteArray& picture)
{
    // the message owns its copy: a second call before the first is handled keeps both pictures
    m_window->post(PvMicroBlogSetFriendIconMessage, 0, 0, PendingIcon{userId, accountId, picture});
}

void TdmMicroBlogList::setFriendIcon(const PendingIcon& icon)
{
    const int index = RegisterFriendIcon(icon.UserId, icon.AccountId, icon.Picture);
    bool numeric = false;
    // DBUserId is a number while the service's user id is text. An id such as "ab12" can match no
    // DBUserId, so the account list is skipped and only the focused friends are searched.
    const qint64 dbUserId = icon.UserId.toLongLong(&numeric);
    BeginUpdateAll();
    if (numeric)
        for (pv::RowId row : cdsMicroBlogListTable->rowIds()) {
            const pv::DataRecord r = cdsMicroBlogListTable->record(row);
            if (r.asInteger(QStringLiteral("DBUserId")) == dbUserId && r.asInteger(QStringLiteral("AccountId")) == icon.AccountId)
                setRow(*cdsMicroBlogListProcess, row, {{"ImageIndex", DataValue(index)}});
        }
    // the focused user's own node shows the picture too
    for (pv::RowId row : cdsFocusedFriendTable->rowIds()) {
        const pv::DataRecord r = cdsFocusedFriendTable->record(row);
        if (r.asInteger(QStringLiteral("FriendType")) == PvMicroBlogFriendNodeType::Focused && r.asString(QStringLiteral("ServerUserId")) == icon.UserId
            && r.asInteger(QStringLiteral("AccountId")) == icon.AccountId)
            setRow(*cdsFocusedFriend, row, {{"ImageIndex", DataValue(index)}});
    }
    EndUpdateAll();
}

std::int32_t TdmMicroBlogList::GetMessageFilterId(std::int32_t accountId) const
{
    // Takes the first row found for the account. The result is -1 both for an unknown account and
    // for one whose filter was not set, as new nodes start with -1.
    const auto row = cdsMicroBlogListTable->findRow(QStringLiteral("AccountId"), {DataValue(accountId)});
    if (!row)
        return -1;
    return static_cast<std::int32_t>(cdsMicroBlogListTable->record(*row).asInteger(QStringLiteral("MessageFilterId")));
}

void TdmMicroBlogList::SetMessageFilterId(std::int32_t accountId, std::int32_t id)
{
    // Uses the same search as GetMessageFilterId, so both meet on the same row. Change the two
    // together.
    const auto row = cdsMicroBlogListTable->findRow(QStringLiteral("AccountId"), {DataValue(accountId)});
    if (row)
        setRow(*cdsMicroBlogListProcess, *row, {{"MessageFilterId", DataValue(id)}});
}

// The module owns the controller, and the pointer is good until ReleaseListController or the end
// of the module.
TPvLkNoteMicroBlogListDataController* TdmMicroBlogList::CreateListController(bool shared)
{
    m_listControllers.push_back(std::make_unique<TPvLkNoteMicroBlogListDataController>(*this, shared));
    // A controller made during an update is disabled once per open level, because EndUpdateAll
    // will enable it that often. With m_updateCount at 2 it gets two disables, matching the two
    // enables to come.
    for (int i = 0; i < m_updateCount; ++i)
        m_listControllers.back()->View().disableControls();
    return m_listControllers.back().get();
}

void TdmMicroBlogList::ReleaseListController(TPvLkNoteMicroBlogListDataController* controller)
{
    // Destroys the controller, so the pointer must not be used afterwards. A pointer that is not
    // in the list, null included, removes nothing.
    std::erase_if(m_listControllers, [controller](const auto& c) { return c.get() == controller; });
}

TPvLkMicroBlogFocusedFriendDataController* TdmMicroBlogList::CreateFocusedFriendController()
{
    m_friendControllers.push_back(std::make_unique<TPvLkMicroBlogFocusedFriendDataController>(*this));
    // Catches up with the open update levels in the same way as CreateListController.
    for (int i = 0; i < m_updateCount; ++i)
        m_friendControllers.back()->View().disableControls();
    return m_friendControllers.back().get();
}

void TdmMicroBlogList::ReleaseFocusedFriendController(TPvLkMicroBlogFocusedFriendDataController* controller)
{
    std::erase_if(m_friendControllers, [controller](const auto& c) { return c.get() == controller; });
}

// Calls may nest, as when LoadLists calls AddAccountListNodes. Each one disables every view once
// more, so the views wake up only at the outermost EndUpdateAll.
void TdmMicroBlogList::BeginUpdateAll()
{
    ++m_updateCount;
    cdsMicroBlogList->disableControls();
    cdsFocusedFriend->disableControls();
    for (const auto& c : m_listControllers)
        c->View().disableControls();
    for (const auto& c : m_friendControllers)
        c->View().disableControls();
}

void TdmMicroBlogList::EndUpdateAll()
{
    // A call without a matching begin does nothing, which keeps the count from going below zero
    // and the views from being enabled too often.
    if (m_updateCount == 0)
        return;
    --m_updateCount;
    for (const auto& c : m_friendControllers)
        c->View().enableControls();
    for (const auto& c : m_listControllers)
        c->View().enableControls();
    cdsFocusedFriend->enableControls();
    cdsMicroBlogList->enableControls();
}
