/*
 * Fills an in-memory table with microblog users, page by page or from a search, and caches each
 * account's following and follower counts in a second table. Both ways of filling end in
 * AddOrUpdateFriendRow, which finds a known user through a hash from user key to row and edits
 * that row instead of adding another. The hash and the friends table must change together, so
 * clearing or deleting rows also drops their keys. Views read through cdsFriends, while edits and
 * lookups run on cdsFriendsProcess over the same rows. Store failures leave as exceptions.
 */
#include "microblog_ui/dmMicroBlogFriends.h"

#include "core/db/dmQessikDB.h"
#include "core/dmImages.h"
#include "platform/Exception.h"
#include "platform/data/DataCursor.h"
#include "platform/DateTime.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/HourglassCursor.h"

#include <QBuffer>
#include <QImage>

using pv::DataCursor;
using pv::DataField;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;

// Helpers of their own namespace: the library is built in unity batches.
namespace pv::mbfriendsdata {

const QString kNotAvailable = QStringLiteral("N/A");

// Blank text, spaces included, becomes the placeholder; other text is returned untrimmed.
QString orNotAvailable(const QString& text)
{
    return text.trimmed().isEmpty() ? kNotAvailable : text;
}

// User "123" on host 4 gives "123;4", so equal ids on different hosts stay apart. The account is
// not part of the key: a user reached again through another account of the same host updates the
// row already there.
QString userKey(const QString& serverUserId, std::int32_t hostId)
{
    return serverUserId + QLatin1Char(';') + QString::number(hostId);
}

// Controls come back on every way out, a failing store included.
struct ControlsOff {
    // These guards nest: LoadFriends and FindFriends hold one while ClearFriends opens its own on
    // the same cursor.
    DataCursor& c;
    explicit ControlsOff(DataCursor& cursor) : c(cursor) { c.disableControls(); }
    ~ControlsOff() { c.enableControls(); }
};

// The name the schedule table shows.
DataField displayUsername()
{
    // Two names of up to 100 characters plus the space and brackets make 203, which fits the 210.
    DataField f(QStringLiteral("DisplayUsername"), FieldType::WideString, 210);
    f.displayLabel = QStringLiteral("Name");
    return f;
}

} // namespace pv::mbfriendsdata

using namespace pv::mbfriendsdata;

TdmMicroBlogFriends::TdmMicroBlogFriends()
{
    cdsFriendsTable = DataTable::create({
        DataField(QStringLiteral("Id"), FieldType::Integer),
        DataField(QStringLiteral("ServerUserId"), FieldType::WideString, 50),
        DataField(QStringLiteral("Username"), FieldType::WideString, 100),
        DataField(QStringLiteral("DisplayName"), FieldType::WideString, 100),
        DataField(QStringLiteral("AccountId"), FieldType::Integer),
        DataField(QStringLiteral("HostId"), FieldType::Integer),
        DataField(QStringLiteral("Homepage"), FieldType::WideMemo),
        DataField(QStringLiteral("ExtraURL"), FieldType::WideMemo),
        DataField(QStringLiteral("Location"), FieldType::WideString, 100),
        DataField(QStringLiteral("AboutMe"), FieldType::WideMemo),
        DataField(QStringLiteral("Picture"), FieldType::Blob),
        DataField(QStringLiteral("PictureURL"), FieldType::WideMemo),
        displayUsername(),
        DataField(QStringLiteral("ProtectUpdate"), FieldType::Boolean),
        DataField(QStringLiteral("DateTimeCreated"), FieldType::DateTime),
    });
    for (const auto& [name, fields] : {std::pair{QStringLiteral("SortLatestJoin"), QStringLiteral("DateTimeCreated")},
                                       std::pair{QStringLiteral("SortUsername"), QStringLiteral("Username")}}) {
        pv::IndexDef index;
        index.name = name;
        index.fields = fields;
        cdsFriendsTable->addIndexDef(index);
    }
    // Pages only grow or are dropped: nothing is ever reverted.
    cdsFriendsTable->setLogChanges(false);
    cdsFriends = std::make_unique<DataCursor>(cdsFriendsTable);
    // Built from cdsFriends, so both cursors see the same rows, but writing a page does not have
    // to be done on the cursor that marks the user's place.
    cdsFriendsProcess = std::make_unique<DataCursor>(*cdsFriends, true);

    cdsAccountFriendStatTable = DataTable::create({
        DataField(QStringLiteral("AccountId"), FieldType::Integer),
        DataField(QStringLiteral("FriendTotalCount"), FieldType::Integer),
        DataField(QStringLiteral("FollowerTotalCount"), FieldType::Integer),
    });
    cdsAccountFriendStatTable->setLogChanges(false);
    cdsAccountFriendStat = std::make_unique<DataCursor>(cdsAccountFriendStatTable);
}

TdmMicroBlogFriends::~TdmMicroBlogFriends() = default;

// An assigned Store wins; otherwise the open database's store is fetched on first use and kept.
// Callers need no null test, because having none throws.
pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> TdmMicroBlogFriends::store()
{
    if (!Store && dmQessikDB && dmQessikDB->DBTask())
        Store = dmQessikDB->DBTask()->MicroBlogAccount();
    if (!Store)
        throw pv::Exception(QStringLiteral("No database is open."));
    return Store;
}

QByteArray TdmMicroBlogFriends::defaultPicture()
{
    // the shared 50x50 user picture, made once per module
    if (!m_defaultPictureMade && dmImages) {
        // The flag is set only once bytes arrive, so an empty result is asked for again on the
        // next call.
        m_defaultPicture = dmImages->Png50Bytes(0);
        m_defaultPictureMade = !m_defaultPicture.isEmpty();
    }
    return m_defaultPicture;
}

// Adds the next page, or starts over when reset is set. The totals come first, so a failure there
// leaves the list untouched. The out parameters are written only on success, and loaded counts all
// rows held, not just this page.
void TdmMicroBlogFriends::LoadFriends(std::int32_t accountId, int friendType, int pageSize, bool reset, int& total, int& loaded,
                                      bool refreshTotals)
{
    pv::HourglassCursor hourglass;
    LastFriendType = friendType;
    RefreshTotals(accountId, refreshTotals);
    if (pageSize <= 0)
        pageSize = PvMicroBlogFriendList::DefaultPageSize;
    TPvLkMicroBlogFriendArray page;
    {
        ControlsOff off(*cdsFriends);
        // The place must be noted before the rows can be cleared; an empty list has none.
        const pv::RowId current = cdsFriends->isEmpty() ? pv::kNoRow : cdsFriends->currentRow();
        if (reset)
            ClearFriends();
        TPvQjExecResultRec r;
        // The rows already held serve as the start position: with 100 rows and a page size of 50,
        // the call passes 100 and 50. A switch to another account or list therefore needs reset,
        // or the paging starts from the wrong count.
        store()->GetFriends(accountId, friendType, reset ? 0 : cdsFriendsTable->rowCount(), pageSize, page, r);
        if (r.Failed)
            throw pv::Exception(r.Message);
        for (const TPvLkMicroBlogFriendRec& user : page)
            AddOrUpdateFriendRow(user);
        // Adding a page keeps the user on the same row; a fresh list, or a row that is gone, goes
        // to the top.
        if (reset || current == pv::kNoRow || !cdsFriends->gotoRow(current))
            cdsFriends->first();
    }
    loaded = cdsFriendsTable->rowCount();
    total = GetTotal(accountId, friendType == PvMicroBlogFriendList::Following ? 1 : 2);
}

// Replaces the list with the matches. The store is asked before anything is cleared, so a failed
// search keeps the old rows.
bool TdmMicroBlogFriends::FindFriends(std::int32_t accountId, const QString& text, bool all)
{
    pv::HourglassCursor hourglass;
    TPvLkMicroBlogFriendArray found;
    TPvQjExecResultRec r;
    store()->FindFriends(accountId, text, all ? 3 : 0, found, r);
    if (r.Failed)
        throw pv::Exception(r.Message);
    {
        ControlsOff off(*cdsFriends);
        ClearFriends();
        // Users without a user name or display name are skipped, so the result can be false
        // although the store found someone.
        for (const TPvLkMicroBlogFriendRec& user : found)
            if (!user.Username.trimmed().isEmpty() && !user.DisplayName.trimmed().isEmpty())
                AddOrUpdateFriendRow(user);
        cdsFriends->first();
    }
    return !IsEmpty();
}

void TdmMicroBlogFriends::AddOrUpdateFriendRow(const TPvLkMicroBlogFriendRec& user)
{
    DataCursor& c = *cdsFriendsProcess;
    const QString key = userKey(user.ServerUserId, user.HostId);
    const auto known = m_rowByUser.constFind(key);
    // A key whose row can no longer be reached falls through to append, and the insert at the end
    // then overwrites the stale entry.
    if (known != m_rowByUser.constEnd() && c.gotoRow(known.value())) {
        c.edit();
    } else {
        c.append();
        // These four are written only for a new row; an update leaves them as first stored.
        c.setValue(QStringLiteral("Id"), DataValue(user.Id));
        c.setValue(QStringLiteral("ServerUserId"), DataValue(user.ServerUserId));
        c.setValue(QStringLiteral("AccountId"), DataValue(user.AccountId));
        c.setValue(QStringLiteral("HostId"), DataValue(user.HostId));
    }
    c.setValue(QStringLiteral("Picture"), DataValue(user.Picture.isEmpty() ? defaultPicture() : user.Picture));
    c.setValue(QStringLiteral("Username"), DataValue(user.Username));
    c.setValue(QStringLiteral("DisplayName"), DataValue(user.DisplayName));
    c.setValue(QStringLiteral("Homepage"), DataValue(orNotAvailable(user.Homepage)));
    c.setValue(QStringLiteral("ExtraURL"), DataValue(orNotAvailable(user.ExtraURL)));
    c.setValue(QStringLiteral("Location"), DataValue(orNotAvailable(user.Location)));
    c.setValue(QStringLiteral("AboutMe"), DataValue(orNotAvailable(user.AboutMe)));
    c.setValue(QStringLiteral("ProtectUpdate"), DataValue(user.ProtectUpdate != 0));
    c.setValue(QStringLiteral("PictureURL"), DataValue(user.PictureURL));
    // The two-argument form fills both places in one pass, so a "%2" inside a display name stays
    // as typed. "Ann" and "ann1" give "Ann (ann1)".
    c.setValue(QStringLiteral("DisplayUsername"), DataValue(QStringLiteral("%1 (%2)").arg(user.DisplayName, user.Username)));
    c.setValue(QStringLiteral("DateTimeCreated"),
               pv::isDateTimeSet(user.DateTimeCreated) ? DataValue(user.DateTimeCreated) : DataValue());
    c.post();
    m_rowByUser.insert(key, c.currentRow());
}

// The record is reset first, so id 0 or an unknown id yields a default one. Picture, profile texts
// and creation date are not filled in. Although const, the call moves cdsFriendsProcess.
void TdmMicroBlogFriends::GetFriendById(std::int32_t id, TPvLkMicroBlogFriendRec& user) const
{
    user = TPvLkMicroBlogFriendRec();
    DataCursor& c = *cdsFriendsProcess;
    if (id == 0 || !c.locate(QStringLiteral("Id"), DataValue(id)))
        return;
    user.Id = std::int32_t(c.asInteger(QStringLiteral("Id")));
    user.ServerUserId = c.asString(QStringLiteral("ServerUserId"));
    user.AccountId = std::int32_t(c.asInteger(QStringLiteral("AccountId")));
    user.HostId = std::int32_t(c.asInteger(QStringLiteral("HostId")));
    user.Username = c.asString(QStringLiteral("Username"));
    user.DisplayName = c.asString(QStringLiteral("DisplayName"));
    user.ProtectUpdate = c.asBoolean(QStringLiteral("ProtectUpdate")) ? 1 : 0;
    user.PictureURL = c.asString(QStringLiteral("PictureURL"));
}

void TdmMicroBlogFriends::GetCurrentFriend(TPvLkMicroBlogFriendRec& user) const
{
    GetFriendById(cdsFriends->isEmpty() ? 0 : std::int32_t(cdsFriends->asInteger(QStringLiteral("Id"))), user);
}

void TdmMicroBlogFriends::RemoveFriendRow(std::int32_t accountId, const QString& username)
{
    DataCursor& c = *cdsFriendsProcess;
    if (!c.locate(QStringLiteral("AccountId;Username"), {DataValue(accountId), DataValue(username)}))
        return;
    // The key is built from the row's own fields, so it has to go before the row does.
    m_rowByUser.remove(userKey(c.asString(QStringLiteral("ServerUserId")), std::int32_t(c.asInteger(QStringLiteral("HostId")))));
    c.deleteRecord();
}

// Counts come from the cache alone: 0 can also mean that RefreshTotals has not run for the
// account.
int TdmMicroBlogFriends::GetTotal(std::int32_t accountId, int which) const
{
    DataCursor& c = *cdsAccountFriendStat;
    if (!c.locate(QStringLiteral("AccountId"), DataValue(accountId)))
        return 0;
    return int(c.asInteger(which == 1 ? QStringLiteral("FriendTotalCount") : QStringLiteral("FollowerTotalCount")));
}

// Asks the store only for an account not yet cached, or when forced. The row is opened for writing
// after the store has answered, so a failure keeps the old counts.
void TdmMicroBlogFriends::RefreshTotals(std::int32_t accountId, bool force)
{
    DataCursor& c = *cdsAccountFriendStat;
    const bool known = c.locate(QStringLiteral("AccountId"), DataValue(accountId));
    if (known && !force)
        return;
    std::int32_t following = 0;
    std::int32_t followers = 0;
    TPvQjExecResultRec r;
    store()->GetFriendCounts(accountId, following, followers, r);
    if (r.Failed)
        throw pv::Exception(r.Message);
    if (known) {
        c.edit();
    } else {
        c.append();
        c.setValue(QStringLiteral("AccountId"), DataValue(accountId));
    }
    c.setValue(QStringLiteral("FriendTotalCount"), DataValue(following));
    c.setValue(QStringLiteral("FollowerTotalCount"), DataValue(followers));
    c.post();
}

void TdmMicroBlogFriends::ClearFriends()
{
    ControlsOff off(*cdsFriends);
    cdsFriendsTable->emptyTable();
    // Keys left behind would point at rows that no longer exist.
    m_rowByUser.clear();
}

bool TdmMicroBlogFriends::IsEmpty() const
{
    return cdsFriends->isEmpty();
}
