#pragma once
// The online-storage store: photo-service accounts and their web albums as the hub reads and adds them.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QString>
#include <cstdint>

// One stored FTP account. Host carries its scheme ("ftp://" or "ftps://"), RemotePath and URL end
// in "/". Password is what the table holds (sealed) unless a call says it opened it.
struct TPvLkFTPInfoRec {
    std::int32_t Id = 0;
    QString Name;
    QString UserName;
    QString Password;
    QString HostName;
    std::int32_t Port = 21;
    QString RemotePath;
    QString URL;
    std::uint8_t UsePassive = 1;
};
using TPvLkFTPInfoArray = QList<TPvLkFTPInfoRec>;

// One folder of an FTP account: the default one is named "PV_LK_DEFAULT_ALBUM" with IsDefault 1.
struct TPvLkFTPDirectoryInfoRec {
    std::int32_t Id = 0;
    QString Name;
    std::uint8_t IsDefault = 0;
};
using TPvLkFTPDirectoryInfoArray = QList<TPvLkFTPDirectoryInfoRec>;

// An FTP folder name is joined to the account's path on the server: only a plain name (no "/",
// "\", control or line-separator characters, not "." or "..") may be listed or stored.
inline bool PvIsPlainFTPFolderName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
        const QChar::Category k = c.category();
        if (k == QChar::Other_Control || k == QChar::Separator_Line || k == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

// What the online storage wizard saves: the account with the folders the user saw.
struct TPvLkSaveFTPAccountRec {
    std::uint8_t Reserved = 0;
    TPvLkFTPInfoRec Account;
    TPvLkFTPDirectoryInfoArray Folders;
};

// How much of a photo-service account SavePhotoServiceAccount writes.
namespace PvPhotoAccountSave {
inline constexpr std::uint8_t Full = 0;        // the account, its albums and its groups
inline constexpr std::uint8_t AccountOnly = 1; // the account row alone
} // namespace PvPhotoAccountSave

struct IPvQjDBTaskOnlineStorage : IInterface {
    PV_INTERFACE(IPvQjDBTaskOnlineStorage, IInterface, "{8D3B6E21-5C7A-4F0E-9B44-2E61A7C3D915}")
    // A web album the service made for the account: stored once per (account, album id), a second
    // call updates its texts; returns its row id (0 when the account is not stored).
    virtual std::int32_t AddWebAlbum(std::int32_t accountId, const QString& albumId, const QString& name,
                                     const QString& description, const QString& permalink, TPvQjExecResultRec& result) = 0;
    // The account's name and home page; false when no account has the id.
    virtual bool GetPhotoServiceAccount(std::int32_t accountId, QString& name, QString& homePage, TPvQjExecResultRec& result) = 0;
    // The name of a web album row as the upload targets show it (an account's default album is
    // ":: Default ::"); empty when no album has the id.
    virtual QString GetWebAlbumName(std::int32_t albumId, TPvQjExecResultRec& result) = 0;

    // Every stored FTP account by name; passwords as the table holds them (sealed), never opened.
    virtual TPvLkFTPInfoArray GetFTPAccounts(TPvQjExecResultRec& result) = 0;
    // The password of the one account being edited, opened with the passkey; false when no
    // account has the id (one that does not open comes back empty).
    virtual bool GetFTPAccountPassword(std::int32_t accountId, const QString& passkey, QString& password,
                                       TPvQjExecResultRec& result) = 0;
    // Removes the account with its folders; false when it could not be removed.
    virtual bool DeleteFTPAccount(std::int32_t accountId, TPvQjExecResultRec& result) = 0;
    // Stores the account (a new row when Account.Id is 0) with its password sealed with the passkey,
    // and its folders: folders that stay keep their ids, new ones get one, the others go. Fills the
    // account id and the folder ids into the record. All or nothing; false when refused.
    virtual bool SaveFTPAccount(TPvLkSaveFTPAccountRec& account, const QString& passkey, TPvQjExecResultRec& result) = 0;
    // Stores a photo-service account (a new row when AccountId is 0), its password and token sealed
    // with the passkey; with PvPhotoAccountSave::Full also its albums and groups (albums that stay
    // keep their ids). Fills the ids into the record. All or nothing; false when refused.
    virtual bool SavePhotoServiceAccount(std::uint8_t flag, TPvLkPhotoServiceAccountRec& account, const QString& passkey,
                                         TPvQjExecResultRec& result) = 0;
};

// One node of the upload targets as the store lists them: photo-service accounts (3), their web
// albums (5) and groups (6), FTP accounts (7) and folders (9), blog accounts (10) and their blog
// lists (11). Configured: 1 when a folder or blog list serves as a web album (albums and groups of
// photo services always do), 0 otherwise and for accounts.
struct TPvLkOnlineAlbumDataRec {
    std::int32_t Id = 0;
    std::int32_t Pid = 0;          // the account of an album, folder or blog list; -1 for accounts
    std::uint8_t AlbumType = 0;
    QString Name;
    QString ServerAlbumId;
    QString Permalink;
    std::int32_t HostId = 0;       // the photo service of an account
    std::uint8_t Configured = 0;
};
using TPvLkOnlineAlbumDataArray = QList<TPvLkOnlineAlbumDataRec>;

struct IPvQjDBTaskOnlineAlbums : IInterface {
    PV_INTERFACE(IPvQjDBTaskOnlineAlbums, IInterface, "{6B0E4C71-2F9A-4D38-8E15-C7A3D24F9B06}")
    // Accounts first, each followed by its albums, groups, folders or blog lists.
    virtual TPvLkOnlineAlbumDataArray GetOnlineAlbums(TPvQjExecResultRec& result) = 0;
    // Whether an FTP folder (8, 9) or a blog list (11) serves as a web album.
    virtual void SetUseAsWebAlbum(std::int32_t id, std::uint8_t albumType, TPvQjExecResultRec& result, bool flag) = 0;
};

// The root of the database-task library hands the stores out (asked for by query on the root).
struct IPvQjDBTaskOnlineStorageRoot : IInterface {
    PV_INTERFACE(IPvQjDBTaskOnlineStorageRoot, IInterface, "{3F7C2A90-61D4-4B8E-A5C3-9E0D47B21F68}")
    virtual pv::IntfPtr<IPvQjDBTaskOnlineStorage> OnlineStorage() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskOnlineAlbums> OnlineAlbums() = 0;
};

// The online-storage store of a database-task instance; empty without one.
inline pv::IntfPtr<IPvQjDBTaskOnlineStorage> PvQjOnlineStorageOf(const pv::IntfPtr<IPvQjDBTask>& db)
{
    if (!db)
        return {};
    const pv::IntfPtr<IPvQjDBTaskOnlineStorageRoot> root = pv::queryInterface<IPvQjDBTaskOnlineStorageRoot>(db);
    return root ? root->OnlineStorage() : pv::IntfPtr<IPvQjDBTaskOnlineStorage>();
}

// The online-album store of a database-task instance; empty without one.
inline pv::IntfPtr<IPvQjDBTaskOnlineAlbums> PvQjOnlineAlbumsOf(const pv::IntfPtr<IPvQjDBTask>& db)
{
    if (!db)
        return {};
    const pv::IntfPtr<IPvQjDBTaskOnlineStorageRoot> root = pv::queryInterface<IPvQjDBTaskOnlineStorageRoot>(db);
    return root ? root->OnlineAlbums() : pv::IntfPtr<IPvQjDBTaskOnlineAlbums>();
}
