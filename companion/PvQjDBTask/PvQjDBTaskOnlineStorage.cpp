// The online-storage store: FTP accounts with their folders, and photo-service accounts with their
// albums and groups, as the online storage and web album wizards save them.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

#include "core/db/SchemaScript.h"

#include <QHash>

namespace pv::dbtask::onlinestorage {

namespace {

// Column widths of the schema.
constexpr int kTitleWidth = 50;      // account, folder and group names
constexpr int kUserNameWidth = 100;
constexpr int kUserIdWidth = 100;
constexpr int kServiceKeyWidth = 50; // the service's ids of albums and groups
constexpr int kAlbumNameWidth = 254;

// Throws and does not return, so callers use it as a plain statement after a check. Inside a save
// it leaves before commit() and before the caller's record is assigned.
[[noreturn]] void refuse(const QString& text)
{
    throw StoreError(text);
}

// Flags are stored as the texts Y and N; getFTPAccounts compares against N when it reads one back.
QString yesNo(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Empty texts are stored as null, as the readers expect of unset columns.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// Name columns take no null.
QString notNull(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// A key of 0 or less is refused because the save functions take such an id to mean "not stored
// yet": a row stored under key 0 would be inserted again on its next save instead of updated.
std::int32_t newKey(QSqlDatabase& db, const char* column)
{
    const std::int32_t id = nextKey(db, QLatin1String(column));
    if (id <= 0)
        throw StoreError(QStringLiteral("No new key for %1.").arg(QLatin1String(column)));
    return id;
}

} // namespace

// Lists the accounts without their folders. The values are read by position, so the numbers below
// must follow the order of the select list. The id is the second sort key and keeps accounts whose
// names differ only in case in a steady order.
TPvLkFTPInfoArray getFTPAccounts(QSqlDatabase& db)
{
    TPvLkFTPInfoArray out;
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJF_ID, PQZJF_NAME, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, PQZJF_PORT, "
                                              "PQZJF_REMOTE_PATH, PQZJF_URL_LINK, PQZJF_USE_PASSIVE from PV_QZJ_FTP "
                                              "order by upper(PQZJF_NAME), PQZJF_ID"));
    while (q.next()) {
        TPvLkFTPInfoRec a;
        a.Id = q.value(0).toInt();
        a.Name = columnText(q.value(1));
        a.UserName = columnText(q.value(2));
        a.Password = columnText(q.value(3)); // sealed: opened only for the account being edited
        a.HostName = columnText(q.value(4));
        // A port that is null, zero or negative reads as 21, the standard FTP port: null gives 21,
        // 0 gives 21, 2121 stays 2121.
        a.Port = q.value(5).isNull() || q.value(5).toInt() <= 0 ? 21 : q.value(5).toInt();
        a.RemotePath = columnText(q.value(6));
        a.URL = columnText(q.value(7));
        // accounts stored before the flag existed connect passively
        a.UsePassive = columnText(q.value(8)) == QLatin1String("N") ? 0 : 1;
        out.append(a);
    }
    return out;
}

// The result tells whether the account row exists, not whether a password is stored in it. The
// output is cleared first, so a false result leaves it empty.
bool getFTPAccountPassword(QSqlDatabase& db, std::int32_t accountId, const QString& passkey, QString& password)
{
    password.clear();
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJF_PASSWORD from PV_QZJ_FTP where PQZJF_ID = ?"), {accountId});
    if (!q.next())
        return false;
    password = openedSecret(columnText(q.value(0)), passkey);
    return true;
}

// Returns false when no account has this id; that is not treated as an error.
bool deleteFTPAccount(QSqlDatabase& db, bool inBatch, std::int32_t accountId)
{
    // The folders cascade (their triggers free the blog-list storage and default-album settings that
    // named them); blog lists drop the account by their key.
    Transaction t(db, inBatch);
    QSqlQuery q = runBound(db, QStringLiteral("delete from PV_QZJ_FTP where PQZJF_ID = ?"), {accountId});
    // Read before finish(), because Qt reports -1 affected rows for a query that is no longer
    // active. The query is then ended before the commit.
    const bool removed = q.numRowsAffected() > 0;
    q.finish();
    t.commit();
    return removed;
}

// Checks the input, seals the password, then in one transaction checks the name against the other
// accounts, stores the account row and brings the stored folders in line with the list sent. An id
// of 0 or less inserts a new account, any other id updates that one. Account.Password goes to
// sealedSecret as it stands, whereas getFTPAccounts fills the same field with the stored, sealed
// text, so the two are not interchangeable.
void saveFTPAccount(QSqlDatabase& db, bool inBatch, TPvLkSaveFTPAccountRec& record, const QString& passkey)
{
    // Worked on a copy: the caller's record gains the ids only when everything was stored.
    TPvLkSaveFTPAccountRec out = record;
    // A reference into the copy: the trimmed name and a new id set through it reach the caller
    // with the final assignment.
    TPvLkFTPInfoRec& a = out.Account;
    a.Name = a.Name.trimmed();
    if (a.Name.isEmpty())
        refuse(QStringLiteral("Please enter a valid FTP Account Name."));
    if (a.Name.size() > kTitleWidth)
        refuse(QStringLiteral("FTP account names cannot exceed %1 characters.").arg(kTitleWidth));
    if (a.UserName.size() > kUserNameWidth)
        refuse(QStringLiteral("Usernames cannot exceed %1 characters.").arg(kUserNameWidth));
    // All folder names are checked before the transaction opens, so one bad name refuses the whole
    // save with nothing written.
    for (const TPvLkFTPDirectoryInfoRec& f : std::as_const(out.Folders)) {
        if (!PvIsPlainFTPFolderName(f.Name))
            refuse(QStringLiteral("\"%1\" cannot be stored as an FTP folder name.").arg(f.Name));
        if (f.Name.size() > kTitleWidth)
            refuse(QStringLiteral("FTP folder names cannot exceed %1 characters.").arg(kTitleWidth));
    }
    // Sealed ahead of the transaction, so a failure here has nothing to undo. An empty result
    // later selects the update that leaves the password column alone.
    const QString password = sealedSecret(a.Password, passkey, pv::kSealedSecretWidth, "password");

    // Opened before the name check, so that the check and the writes that rely on it belong to the
    // same transaction. The blocks around the selects end each query before the next write.
    Transaction t(db, inBatch);
    {
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJF_ID, PQZJF_NAME from PV_QZJ_FTP"));
        while (q.next()) {
            // The account's own row is skipped, so account 3 can be renamed from "Home" to "HOME",
            // while account 4 cannot take "home". A new account still has an id of 0 or less,
            // matches no stored key and is compared with every row.
            if (q.value(0).toInt() != a.Id && columnText(q.value(1)).compare(a.Name, Qt::CaseInsensitive) == 0)
                refuse(QStringLiteral("This FTP Account Name has already existed. Please enter a different name."));
        }
    }
    // Shared by the insert and both updates, whose first seven placeholders must keep this order;
    // the password and the id follow at the end.
    const QVariantList values{a.Name,        a.Port,  textOrNull(a.UserName), textOrNull(a.HostName), textOrNull(a.RemotePath),
                              textOrNull(a.URL), yesNo(a.UsePassive != 0)};
    if (a.Id <= 0) {
        // The new key goes into the record at once, since the folder rows below are stored under
        // it.
        a.Id = newKey(db, "PQZJF_ID");
        runBound(db, QStringLiteral("insert into PV_QZJ_FTP (PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_HOSTNAME, PQZJF_REMOTE_PATH, "
                                    "PQZJF_URL_LINK, PQZJF_USE_PASSIVE, PQZJF_PASSWORD, PQZJF_ID) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 values + QVariantList{textOrNull(password), a.Id});
    } else {
        // A caller that does not know the password sends none: the stored one stays.
        const QString sql = password.isEmpty()
                                ? QStringLiteral("update PV_QZJ_FTP set PQZJF_NAME = ?, PQZJF_PORT = ?, PQZJF_USERNAME = ?, PQZJF_HOSTNAME = ?, "
                                                 "PQZJF_REMOTE_PATH = ?, PQZJF_URL_LINK = ?, PQZJF_USE_PASSIVE = ? where PQZJF_ID = ?")
                                : QStringLiteral("update PV_QZJ_FTP set PQZJF_NAME = ?, PQZJF_PORT = ?, PQZJF_USERNAME = ?, PQZJF_HOSTNAME = ?, "
                                                 "PQZJF_REMOTE_PATH = ?, PQZJF_URL_LINK = ?, PQZJF_USE_PASSIVE = ?, PQZJF_PASSWORD = ? "
                                                 "where PQZJF_ID = ?");
        // The bound tail follows the chosen statement: only the id when the password stays,
        // otherwise the password and then the id.
        QSqlQuery q = runBound(db, sql, values + (password.isEmpty() ? QVariantList{a.Id} : QVariantList{password, a.Id}));
        // No row changed means the account was deleted since the caller loaded it. Going on would
        // store folders for an account that is gone.
        if (q.numRowsAffected() < 1)
            refuse(QStringLiteral("The FTP account is no longer stored."));
    }

    // Folders are matched by name: those that stay keep their ids, which blog-list storage and
    // uploaded photos refer to, and whether they serve as web albums.
    QHash<QString, std::int32_t> stored;
    {
        // The names become hash keys and so match by exact case, unlike account names: "Photos"
        // and "photos" are two folders.
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJFD_ID, PQZJFD_NAME from PV_QZJ_FTP_DIR where PQZJFD_PQZJF_ID = ?"), {a.Id});
        while (q.next())
            stored.insert(q.value(1).toString(), q.value(0).toInt());
    }
    // Collects the folders handled in this call. With www as 5 and img as 6 stored, and www and
    // new sent, www keeps 5, new gets a fresh key, and img is in stored but not in kept, so row 6
    // is deleted.
    QHash<QString, std::int32_t> kept;
    for (TPvLkFTPDirectoryInfoRec& f : out.Folders) {
        if (const auto it = kept.constFind(f.Name); it != kept.constEnd()) {
            f.Id = it.value(); // a name sent twice is one folder
            // The first entry decides: the root flag of a repeated one is not stored.
            continue;
        }
        if (const auto it = stored.constFind(f.Name); it != stored.constEnd()) {
            f.Id = it.value();
            // Only the root flag is written, which leaves the web-album flag of the row as it was.
            runBound(db, QStringLiteral("update PV_QZJ_FTP_DIR set PQZJFD_IS_ROOT = ? where PQZJFD_ID = ?"), {yesNo(f.IsDefault != 0), f.Id});
        } else {
            f.Id = newKey(db, "PQZJFD_ID");
            runBound(db, QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT, PQZJFD_AS_WEB_ALBUM) "
                                        "values (?, ?, ?, ?, 'N')"),
                     {f.Id, a.Id, f.Name, yesNo(f.IsDefault != 0)});
        }
        kept.insert(f.Name, f.Id);
    }
    // The list sent is taken as the complete one, so folders left out of it are deleted, and an
    // empty list deletes all folders of the account. A caller that only renames an account must
    // still send its folders.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        if (!kept.contains(it.key()))
            runBound(db, QStringLiteral("delete from PV_QZJ_FTP_DIR where PQZJFD_ID = ?"), {it.value()});
    }
    t.commit();
    record = out;
}

// Stores the account row and, unless the flag is AccountOnly, makes the stored albums and groups
// match the lists in the record. The input is checked and the secrets sealed before the
// transaction opens, and the caller's record is replaced only after the commit call, as in
// saveFTPAccount.
void savePhotoServiceAccount(QSqlDatabase& db, bool inBatch, std::uint8_t flag, TPvLkPhotoServiceAccountRec& record,
                             const QString& passkey)
{
    // Any flag value other than AccountOnly counts as the whole account, which also lets empty
    // secrets and empty lists clear what is stored.
    const bool full = flag != PvPhotoAccountSave::AccountOnly;
    TPvLkPhotoServiceAccountRec out = record;
    out.Name = out.Name.trimmed();
    if (out.Name.isEmpty())
        refuse(QStringLiteral("Please enter a valid account name."));
    if (out.Name.size() > kTitleWidth)
        refuse(QStringLiteral("Account names cannot exceed %1 characters.").arg(kTitleWidth));
    if (out.Authenticate.UserName.size() > kUserNameWidth)
        refuse(QStringLiteral("Usernames cannot exceed %1 characters.").arg(kUserNameWidth));
    if (out.UserId.size() > kUserIdWidth)
        refuse(QStringLiteral("The user id of the account is too long to be stored."));
    if (full) {
        // These ids are refused rather than cut, because rows are matched by them: two ids that
        // share their first 50 characters would become one album. Names are not used for matching
        // and can be shortened.
        for (const TPvLkPhotoServiceAlbumRec& album : std::as_const(out.Albums)) {
            if (album.AlbumId.isEmpty() || album.AlbumId.size() > kServiceKeyWidth)
                refuse(QStringLiteral("The album \"%1\" has no id that can be stored.").arg(album.Name));
        }
        for (const TPvLkPhotoServiceGroupRec& group : std::as_const(out.Groups)) {
            if (group.GroupId.isEmpty() || group.GroupId.size() > kServiceKeyWidth)
                refuse(QStringLiteral("The group \"%1\" has no id that can be stored.").arg(group.Name));
        }
    }
    // The token column is as wide as the password column.
    const QString token = sealedSecret(out.Authenticate.Token, passkey, pv::kSealedSecretWidth, "access token");
    const QString password = sealedSecret(out.Authenticate.Password, passkey, pv::kSealedSecretWidth, "password");

    Transaction t(db, inBatch);
    // The order matches the first six placeholders of both the insert and the update.
    const QVariantList values{out.Name,
                              int(out.Authenticate.AuthKind),
                              textOrNull(out.Authenticate.UserName),
                              textOrNull(out.UserId),
                              out.ServiceId,
                              textOrNull(out.HomePage)};
    // An account new to the store is inserted with either flag; with AccountOnly it starts without
    // albums and groups.
    if (out.AccountId <= 0) {
        out.AccountId = newKey(db, "PQZJWPA_ID");
        runBound(db, QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_NAME, PQZJWPA_AUTH_METHOD, PQZJWPA_USERNAME, PQZJWPA_USERID, "
                                    "PQZJWPA_HOST_ID, PQZJWPA_HOMEPAGE, PQZJWPA_TOKEN, PQZJWPA_PASSWORD, PQZJWPA_ID) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 values + QVariantList{textOrNull(token), textOrNull(password), out.AccountId});
    } else {
        // The whole account (after a sign-in) replaces its secrets; the account row alone keeps
        // those the caller does not send.
        QString sql = QStringLiteral("update PV_QZJ_WEB_PHOTO_ACC set PQZJWPA_NAME = ?, PQZJWPA_AUTH_METHOD = ?, PQZJWPA_USERNAME = ?, "
                                     "PQZJWPA_USERID = ?, PQZJWPA_HOST_ID = ?, PQZJWPA_HOMEPAGE = ?");
        // The statement text and this list grow in step, since the placeholders are positional.
        // With AccountOnly and just a token sent, the list is the six values, the token, then the
        // id, and the password column is not mentioned. With the whole account and no password,
        // the password column is set to null.
        QVariantList params = values;
        if (full || !token.isEmpty()) {
            sql += QStringLiteral(", PQZJWPA_TOKEN = ?");
            params << textOrNull(token);
        }
        if (full || !password.isEmpty()) {
            sql += QStringLiteral(", PQZJWPA_PASSWORD = ?");
            params << textOrNull(password);
        }
        sql += QStringLiteral(" where PQZJWPA_ID = ?");
        params << out.AccountId;
        QSqlQuery q = runBound(db, sql, params);
        // Without this check, albums and groups would be stored for an account that no longer
        // exists.
        if (q.numRowsAffected() < 1)
            refuse(QStringLiteral("The photo service account is no longer stored."));
    }

    // With AccountOnly this part is skipped, so the stored albums and groups stay and the ids in
    // the record's lists are left as the caller sent them.
    if (full) {
        // Albums and groups are matched by the service's id of them, so that the ids that blog-list
        // storage and uploaded photos refer to stay.
        QHash<QString, std::int32_t> stored;
        {
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJWPAB_ID, PQZJWPAB_ALBUM_ID from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_PQZJWPA_ID = ?"),
                                   {out.AccountId});
            while (q.next())
                stored.insert(q.value(1).toString(), q.value(0).toInt());
        }
        QHash<QString, std::int32_t> kept;
        for (TPvLkPhotoServiceAlbumRec& album : out.Albums) {
            // Set ahead of the duplicate check, so that a repeated entry carries the account id as
            // well.
            album.AccountId = out.AccountId;
            if (const auto it = kept.constFind(album.AlbumId); it != kept.constEnd()) {
                album.Id = it.value(); // an album sent twice is one album
                // The texts of the first entry are the ones stored; a repeated one only receives
                // the ids.
                continue;
            }
            // Names are the service's: a longer one is cut to the column rather than losing the account.
            const QVariantList texts{notNull(album.Name.left(kAlbumNameWidth)), textOrNull(album.Description), textOrNull(album.Permalink),
                                     int(album.AlbumType)};
            // An album already stored is updated in place under its old key. The texts come first
            // in both statements so that one list serves both.
            if (const auto it = stored.constFind(album.AlbumId); it != stored.constEnd()) {
                album.Id = it.value();
                runBound(db, QStringLiteral("update PV_QZJ_WEB_PHOTO_ALBUM set PQZJWPAB_NAME = ?, PQZJWPAB_DESCRIPTION = ?, PQZJWPAB_PERMALINK = ?, "
                                            "PQZJWPAB_TYPE = ? where PQZJWPAB_ID = ?"),
                         texts + QVariantList{album.Id});
            } else {
                album.Id = newKey(db, "PQZJWPAB_ID");
                runBound(db, QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_NAME, PQZJWPAB_DESCRIPTION, PQZJWPAB_PERMALINK, "
                                            "PQZJWPAB_TYPE, PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_PQZJWPA_ID) values (?, ?, ?, ?, ?, ?, ?)"),
                         texts + QVariantList{album.Id, album.AlbumId, out.AccountId});
            }
            kept.insert(album.AlbumId, album.Id);
        }
        // Albums the service no longer lists are removed; an empty list removes every album of the
        // account.
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            if (!kept.contains(it.key()))
                runBound(db, QStringLiteral("delete from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_ID = ?"), {it.value()});
        }

        // Both maps are used again for the groups and must be empty by then. A leftover album id
        // equal to a group id would give that group an album's key, and the deletion below would
        // run album keys against the group table.
        stored.clear();
        kept.clear();
        {
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJWPG_ID, PQZJWPG_GROUP_ID from PV_QZJ_WEB_PHOTO_GROUP where PQZJWPG_PQZJWPA_ID = ?"),
                                   {out.AccountId});
            while (q.next())
                stored.insert(q.value(1).toString(), q.value(0).toInt());
        }
        // The same matching as for albums, now by GroupId: known groups are updated, new ones
        // inserted, and repeated ones take the id of the first.
        for (TPvLkPhotoServiceGroupRec& group : out.Groups) {
            if (const auto it = kept.constFind(group.GroupId); it != kept.constEnd()) {
                group.Id = it.value();
                continue;
            }
            // Group names are cut at 50 characters, album names at 254. A null name becomes an
            // empty text, while an empty description is stored as null.
            const QVariantList texts{notNull(group.Name.left(kTitleWidth)), textOrNull(group.Description)};
            if (const auto it = stored.constFind(group.GroupId); it != stored.constEnd()) {
                group.Id = it.value();
                runBound(db, QStringLiteral("update PV_QZJ_WEB_PHOTO_GROUP set PQZJWPG_NAME = ?, PQZJWPG_DESCRIPTION = ? where PQZJWPG_ID = ?"),
                         texts + QVariantList{group.Id});
            } else {
                group.Id = newKey(db, "PQZJWPG_ID");
                runBound(db, QStringLiteral("insert into PV_QZJ_WEB_PHOTO_GROUP (PQZJWPG_NAME, PQZJWPG_DESCRIPTION, PQZJWPG_ID, PQZJWPG_GROUP_ID, "
                                            "PQZJWPG_PQZJWPA_ID) values (?, ?, ?, ?, ?)"),
                         texts + QVariantList{group.Id, group.GroupId, out.AccountId});
            }
            kept.insert(group.GroupId, group.Id);
        }
        // Runs after the whole list was handled, since only then is it known which stored groups
        // were not sent.
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            if (!kept.contains(it.key()))
                runBound(db, QStringLiteral("delete from PV_QZJ_WEB_PHOTO_GROUP where PQZJWPG_ID = ?"), {it.value()});
        }
    }
    t.commit();
    record = out;
}

} // namespace pv::dbtask::onlinestorage

namespace pv::dbtask {

namespace {

// Puts the functions above behind the interface. Each method runs its body through released() with
// the session and the caller's result record; the saving and deleting calls also pass on the
// session's batch flag, so they can take part in a transaction that the caller's batch holds. The
// single-album and account-name queries are written here directly on the session.
class TPvQjDBTaskOnlineStorage final : public pv::InterfacedObject<IPvQjDBTaskOnlineStorage> {
public:
    explicit TPvQjDBTaskOnlineStorage(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    // Adds one album or refreshes the one with the same service id in that account, and returns
    // its row id. Unlike savePhotoServiceAccount it leaves the account's other albums alone, binds
    // the texts as they come and does not set the album type.
    std::int32_t AddWebAlbum(std::int32_t accountId, const QString& albumId, const QString& name, const QString& description,
                             const QString& permalink, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int32_t {
            {
                // An unknown account is answered with 0 before anything is written, so callers
                // must check for 0 as well as for a failure.
                Session::Rows q(m_s->exec(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_ACC where PQZJWPA_ID = ?"), {accountId}));
                if (!q.next() || q.value(0).toInt() == 0)
                    return 0;
            }
            std::int32_t id = 0;
            {
                Session::Rows q(m_s->exec(QStringLiteral("select PQZJWPAB_ID from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_PQZJWPA_ID = ? "
                                                         "and PQZJWPAB_ALBUM_ID = ?"),
                                          {accountId, albumId}));
                if (q.next())
                    id = q.value(0).toInt();
            }
            // 0 stands for "not found" here, which relies on stored keys being positive.
            if (id > 0) {
                m_s->exec(QStringLiteral("update PV_QZJ_WEB_PHOTO_ALBUM set PQZJWPAB_NAME = ?, PQZJWPAB_DESCRIPTION = ?, PQZJWPAB_PERMALINK = ? "
                                         "where PQZJWPAB_ID = ?"),
                          {name, description, permalink, id});
                return id;
            }
            {
                // The key is fetched before the insert because it is needed twice, as a value of
                // the new row and as the result.
                Session::Rows q(m_s->exec(QStringLiteral("select PQZJWPAB_ID from PV_GET_PQZJWPAB_ID")));
                if (!q.next())
                    throw StoreError(QStringLiteral("No web album id."));
                id = q.value(0).toInt();
            }
            m_s->exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_DESCRIPTION, "
                                     "PQZJWPAB_PERMALINK, PQZJWPAB_PQZJWPA_ID) values (?, ?, ?, ?, ?, ?)"),
                      {id, albumId, name, description, permalink, accountId});
            return id;
        });
    }

    // Both texts are cleared first, so false comes with empty outputs when the account is not
    // stored.
    bool GetPhotoServiceAccount(std::int32_t accountId, QString& name, QString& homePage, TPvQjExecResultRec& r) override
    {
        name.clear();
        homePage.clear();
        return released(m_s, r, [&] {
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJWPA_NAME, PQZJWPA_HOMEPAGE from PV_QZJ_WEB_PHOTO_ACC where PQZJWPA_ID = ?"),
                                      {accountId}));
            if (!q.next())
                return false;
            name = q.value(0).toString().trimmed();
            homePage = q.value(1).toString().trimmed();
            return true;
        });
    }

    // A missing album gives an empty name, just as an album stored with a blank name does.
    QString GetWebAlbumName(std::int32_t albumId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJWPAB_NAME from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_ID = ?"), {albumId}));
            if (!q.next())
                return QString();
            const QString name = q.value(0).toString().trimmed();
            // The marker name is turned into a text for display, so the result is not suited to
            // finding the album by its stored name.
            return name == QLatin1String("PV_LK_DEFAULT_ALBUM") ? QStringLiteral(":: Default ::") : name;
        });
    }

    // The passwords in this list are still sealed; GetFTPAccountPassword opens the one of a single
    // account.
    TPvLkFTPInfoArray GetFTPAccounts(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return onlinestorage::getFTPAccounts(db);
        });
    }

    bool GetFTPAccountPassword(std::int32_t accountId, const QString& passkey, QString& password, TPvQjExecResultRec& r) override
    {
        // Cleared before the guarded body as well, so that no old password stays in the caller's
        // string if the body fails before the lookup.
        password.clear();
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return onlinestorage::getFTPAccountPassword(db, accountId, passkey, password);
        });
    }

    bool DeleteFTPAccount(std::int32_t accountId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return onlinestorage::deleteFTPAccount(db, m_s->batch, accountId);
        });
    }

    // True is reached only when the save ran through. A refusal leaves by exception, and the
    // caller's account then keeps its old contents, without new ids.
    bool SaveFTPAccount(TPvLkSaveFTPAccountRec& account, const QString& passkey, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            onlinestorage::saveFTPAccount(db, m_s->batch, account, passkey);
            return true;
        });
    }

    // The flag chooses between the account row alone and the account with its albums and groups.
    // In the second case the record's lists must be complete, as stored entries missing from them
    // are deleted.
    bool SavePhotoServiceAccount(std::uint8_t flag, TPvLkPhotoServiceAccountRec& account, const QString& passkey,
                                 TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            onlinestorage::savePhotoServiceAccount(db, m_s->batch, flag, account, passkey);
            return true;
        });
    }

private:
    // Shared ownership keeps the session alive for as long as someone holds this store.
    std::shared_ptr<Session> m_s;
};

} // namespace

} // namespace pv::dbtask

// Each call makes a new object over the same session, so stores obtained separately see the same
// connection and batch flag.
pv::IntfPtr<IPvQjDBTaskOnlineStorage> TPvQjDBTask::OnlineStorage()
{
    return pv::IntfPtr<IPvQjDBTaskOnlineStorage>(new pv::dbtask::TPvQjDBTaskOnlineStorage(m_session));
}
