#pragma once
// The photo data of the program: local albums, the photo list the grid and the picker show, the
// photo-service accounts with their web albums and groups. Runs its own statements on the
// program's connection (dmQessikDB) and reaches the rest through the photo store of the session.
// Created by the start-up sequence without owner, loaded after sign-in. Main thread only.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>
#include <memory>

class TdmQessikDB;
struct TPvLkSelectedAlbumRec;
namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// Node kinds of the upload targets (AlbumType).
namespace PvPhotoAlbumType {
inline constexpr int Root = 1;
inline constexpr int TaskList = 2;
inline constexpr int PhotoAccount = 3;
inline constexpr int DefaultWebAlbum = 4;
inline constexpr int WebAlbum = 5;
inline constexpr int WebGroup = 6;
inline constexpr int FTPAccount = 7;
inline constexpr int DefaultFTPFolder = 8;
inline constexpr int FTPFolder = 9;
inline constexpr int BlogAccount = 10;
inline constexpr int BlogList = 11;
} // namespace PvPhotoAlbumType

// PQZJP_IMAGE_TYPE.
namespace PvPhotoImageType {
inline constexpr int Stored = 0;
inline constexpr int WebOnly = 2;
inline constexpr int WebCopyInList = 3; // a list row whose stored bytes went, shown with the link mark
inline constexpr int LinkOnly = 4;
} // namespace PvPhotoImageType

// Local album kinds (PQZJPG_TYPE) and the built-in album ids.
namespace PvPhotoGroup {
inline constexpr int RootType = 0;
inline constexpr int UserAlbum = 1;
inline constexpr int UnclassifiedType = 2;
inline constexpr int EntriesType = 3;
inline constexpr int FromAlbumsType = 4;
inline constexpr int OthersType = 5;
inline constexpr int PhotoAlbumsId = 1;
inline constexpr int UnclassifiedId = -1;
inline constexpr int EntriesId = -10000;
inline constexpr int OthersId = -10001;
inline constexpr int FromAlbumsId = -10002;
} // namespace PvPhotoGroup

class TdmPhotoAlbum {
public:
    TdmPhotoAlbum();
    ~TdmPhotoAlbum();
    TdmPhotoAlbum(const TdmPhotoAlbum&) = delete;
    TdmPhotoAlbum& operator=(const TdmPhotoAlbum&) = delete;

    // After sign-in: the local albums, then LoadWebAccountData.
    void LoadData();
    // Reloads cdsPhotoGroup (WebAlbumName from the target kind's list).
    void LoadAlbums();
    // The name of an album's upload target: web albums and groups, FTP folders, blog lists.
    QString TargetName(int targetId, int targetType);
    static constexpr int kAlbumNameLength = 50;
    // Every photo list is shown in this order and with this filter.
    static inline const QString kPhotoListIndex = QStringLiteral("DateTimeCreateSort");
    static inline const QString kPhotoListFilter = QStringLiteral("WantToShow = 'Y'");

    // --- local albums (cdsPhotoGroup)
    // id 0 appends a new album; otherwise edits the album of that id (0 and nothing written when
    // the list has none). Returns the album's id.
    int SaveAlbumRow(pv::DataCursor& list, const QString& name, int id, int parentId, bool favourite, const QTime& time,
                     const QDate& date);
    void WriteAlbumRow(pv::DataCursor& list, bool isNew, int id);
    void WriteBuiltInAlbum(const QString& name, int parentId, bool favourite, int id, int type, bool isNew);
    // The one writer of built-in album rows (also the upgrade steps'), in db's current transaction.
    static void WriteBuiltInAlbumRow(TdmQessikDB& db, const QString& name, int parentId, bool favourite, int id, int type,
                                     bool isNew);
    int NewAlbumId();
    // 0 when none.
    int FindAlbumId(int parentId, const QString& name);
    // The first "<base> n" (n = 1, 2, ...) that no album under the parent has.
    void MakeUniqueAlbumName(const QString& baseName, int parentId, QString& name);
    bool HasChildAlbums(int id);
    // Whether photos belong to the album (the entry albums: photos of their origin).
    bool HasAlbumPhotos(int id);
    // The condition on PQZJP_ORIGIN of an entry album; empty for the albums that list by membership.
    static QString OriginCondition(int albumId);
    void SelectAlbum(int id);
    // withPhotos: the album's photos (and its sub-albums') are deleted too; otherwise they move to
    // "Unclassified". "Unclassified" itself cannot be deleted.
    void DeleteAlbum(int id, bool withPhotos);
    void DeleteAlbumRecord(int id);
    void WriteAlbumTarget(int albumId, int targetId, int targetType);
    void AssignDefaultTargetAlbum(int targetId, int targetType, const QString& targetName);
    // Photos dropped on a local album move there (not to the entry albums, which list by origin).
    void MovePhotoToAlbum(std::int64_t photoId, int albumId);

    // --- photo lists (cdsPhotoAlbum, cdsPhotoAlbumClone)
    // The photos of a local album (the entry albums list by origin).
    void OpenPhotoList(pv::DataCursor& list, int albumId);
    void OpenTagPhotoList(pv::DataCursor& list, const QString& tagName, int tagType);
    void OpenTargetPhotoList(pv::DataCursor& list, int nodeId, int albumType);
    void SelectPhoto(std::int64_t photoId);
    // A photo the add-photo thread stored (main thread), shown when the list shows its album.
    void AddPhotoRow(pv::DataCursor& list, const TPvQjPhotoInfoRec& photo);
    void SavePhotoProperties(pv::DataCursor& list, const QString& name, const TPvLkTagInfoArray& tags, std::int64_t photoId,
                             std::int64_t locationId, std::uint8_t license, double dateTaken, const QString& comment,
                             const QString& description);
    void SetPhotoTag(std::int64_t photoId, const QString& tag, bool flag);
    // Many photos at once (a drop on a tag): one write.
    void SetPhotoTags(const QList<std::int64_t>& photoIds, const QString& tag, bool flag);
    void GetPhotoTitle(std::int64_t photoId, QString& title);
    bool ExtractPhotoFile(std::int64_t photoId, QString& fileName);
    int CountWebCopies(std::int64_t photoId);
    void DeleteLocalPhoto(pv::DataCursor& list, std::int64_t photoId, bool keepWebCopies);
    void RemovePhotoData(std::int64_t photoId, bool keepWebCopies);
    void DeleteWebPhotoLink(pv::DataCursor& list, std::int64_t photoId, std::int64_t albumId);
    // The thumbnail of a listed photo, read on demand (empty when it has none).
    QByteArray GetThumbnail(std::int64_t photoId);
    // Whether the photo list shows a local list (else an upload target's photos).
    bool IsLocalList() const { return m_localList; }
    // The local album the photo list shows; 0 for a tag's photos or a target's.
    int ListAlbumId() const { return m_listAlbum; }
    int TargetNodeId() const { return m_targetNode; }
    int TargetAlbumType() const { return m_targetType; }

    // --- web copies
    // Raises "GetUploadMethod: Unknown album type!" outside 3..11.
    static int GetUploadMethod(int albumType);
    // The address of the photo's copy on that target, matched on the target kind's upload method.
    void GetPhotoUrl(std::int64_t photoId, std::int64_t albumId, int albumType, QString& url);
    void GetPhotoUrlByPhotoAccount(std::int64_t photoId, int accountId, QString& url);
    void GetPhotoUrlByBlogAccount(std::int64_t photoId, int accountId, QString& url);
    void GetPhotoUrlByFTPAccount(std::int64_t photoId, int accountId, QString& url);

    // --- photo-service accounts, web albums, web groups
    void LoadWebAccountData();
    void LoadPhotoAccounts();
    void LoadWebAlbums();
    void LoadWebGroups();
    void SaveAccountRow(int serviceId, const QString& name, int id, int authMethod, const QString& homePage,
                        const QString& password, const QString& userName, const QString& userId, const QString& token);
    void SaveWebAlbumRow(const QString& serverAlbumId, const QString& name, int id, int accountId, const QString& permalink,
                         const QString& description);
    void SaveWebGroupRow(const QString& serverGroupId, const QString& name, int id, int accountId, const QString& description);
    void RemoveAccountWebAlbums(int accountId);
    void RemoveAccountWebGroups(int accountId);
    void FilterWebAlbumsByAccount(int accountId);
    void FilterWebGroupsByAccount(int accountId);
    void LocatePhotoAccount(int id);
    QString GetFocusedAccountName() const;
    bool FindPhotoAccount(int serviceId, const QString& userName, int& id, QString& name);
    void DeletePhotoAccount(int id);
    void GetWebAlbumName(int id, QString& name);

    // The default picture upload storage, kept in the database options: pictures of an entry go
    // there when the blog list has no storage of its own. Without signed-in options it is none.
    void GetDefaultUploadAlbum(TPvLkSelectedAlbumRec& target) const;
    bool HasDefaultUploadAlbum() const;
    // Id 0 clears the choice.
    void SetDefaultUploadAlbum(const TPvLkSelectedAlbumRec& target);
    // The id and kind options are the database's own (a deleted web album clears them); codes hold
    // at most 20 characters.
    static inline const QString kDefUploadTargetId = QStringLiteral("DEF_P_ALBUM_ID");
    static inline const QString kDefUploadTargetType = QStringLiteral("DEF_P_ALBUM_TYPE");
    static inline const QString kDefUploadTargetName = QStringLiteral("DEF_P_ALBUM_NAME");

    // The photo store of the session (the program's when unset).
    IPvQjDBTaskPhoto* GetPhotoStore();
    // Raises when there is none.
    IPvQjDBTaskPhoto& RequirePhotoStore();
    pv::IntfPtr<IPvQjDBTaskPhoto> PhotoStore;

    // --- schema version steps, on the session transaction of db
    static void CreateBuiltInAlbums(TdmQessikDB& db);    // 1
    static void CreateUnclassifiedAlbum(TdmQessikDB& db); // 9
    // 18: every photo whose picture can be read gets a new thumbnail and a new GUID.
    static void RebuildThumbnails(TdmQessikDB& db);
    static void RegisterVersionSteps();

    // The one thumbnail maker: the picture fitted in 100 x 100 (aspect kept, never enlarged,
    // turned upright by its EXIF orientation) by the photo editor's graphics object, in the
    // picture's own format; ext receives that format's extension. Empty for bytes that are no
    // picture. Any thread.
    static QByteArray MakeThumbnail(const QByteArray& picture, QString& ext);
    static constexpr int kThumbnailSize = 100;

    // Lists (shared tables, each with its cursor; clones share the rows).
    std::shared_ptr<pv::DataTable> PhotoGroupTable;
    std::unique_ptr<pv::DataCursor> cdsPhotoGroup;
    std::unique_ptr<pv::DataCursor> cdsPhotoGroupClone;
    std::unique_ptr<pv::DataCursor> cdsPhotoGroupFromDialog; // the picker's album tree
    std::shared_ptr<pv::DataTable> PhotoAlbumTable;          // the grid's photo list
    std::unique_ptr<pv::DataCursor> cdsPhotoAlbum;
    std::shared_ptr<pv::DataTable> PhotoAlbumCloneTable;     // the picker's photo list
    std::unique_ptr<pv::DataCursor> cdsPhotoAlbumClone;
    std::shared_ptr<pv::DataTable> PhotoServiceAccTable;
    std::unique_ptr<pv::DataCursor> cdsPhotoServiceAcc;
    std::unique_ptr<pv::DataCursor> cdsPhotoServiceAccClone;
    std::shared_ptr<pv::DataTable> WebAlbumTable;
    std::unique_ptr<pv::DataCursor> cdsWebAlbum;
    std::unique_ptr<pv::DataCursor> cdsWebAlbumClone;
    std::shared_ptr<pv::DataTable> WebGroupTable;
    std::unique_ptr<pv::DataCursor> cdsWebGroup;

private:
    // The resource links to a deleted photo go.
    void photoGone(std::int64_t photoId);
    void fillPhotoList(pv::DataCursor& list, const QString& sql, const QVariantList& params);

    bool m_localList = true;
    int m_listAlbum = 0;
    int m_targetNode = 0;
    int m_targetType = 0;

public:
    // --- the insert-picture wizard's lists: the photos of a tag or of an upload target in a list of
    // the caller's (the clone); the grid's list state stays as it is.
    void OpenPickerTagPhotoList(pv::DataCursor& list, const QString& tagName, int tagType);
    void OpenPickerTargetPhotoList(pv::DataCursor& list, int nodeId, int albumType);
};

// Set while the object exists.
extern TdmPhotoAlbum* dmPhotoAlbum;
