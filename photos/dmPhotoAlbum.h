#pragma once
// Local albums, upload targets and web albums.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QByteArray>
#include <QString>

class TdmQessikDB;
struct TPvLkSelectedAlbumRec;

class TdmPhotoAlbum {
public:
    TdmPhotoAlbum() = default;
    TdmPhotoAlbum(const TdmPhotoAlbum&) = delete;
    TdmPhotoAlbum& operator=(const TdmPhotoAlbum&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;

    // Schema version steps, on the session transaction of db. The album seeds add only the
    // built-in albums that are missing.
    static void SeedBuiltInAlbums(TdmQessikDB& db);    // 1
    static void AddUnclassifiedAlbum(TdmQessikDB& db); // 9
    // 18: every photo whose picture can be read gets a new thumbnail and a new GUID.
    static void UpgradeVersion18(TdmQessikDB& db);
    static void RegisterVersionSteps();

    // The default picture upload storage, kept in the database options: pictures of an entry go
    // there when the blog list has no storage of its own. Without signed-in options it is none.
    void GetDefaultUploadTarget(TPvLkSelectedAlbumRec& target) const;
    bool HasDefaultUploadTarget() const;
    // Id 0 clears the choice.
    void SetDefaultUploadTarget(const TPvLkSelectedAlbumRec& target);
    // The id and kind options are the database's own (a deleted web album clears them); codes hold
    // at most 20 characters.
    static inline const QString kDefUploadTargetId = QStringLiteral("DEF_P_ALBUM_ID");
    static inline const QString kDefUploadTargetType = QStringLiteral("DEF_P_ALBUM_TYPE");
    static inline const QString kDefUploadTargetName = QStringLiteral("DEF_P_ALBUM_NAME");

    // The thumbnail of a picture: scaled to fit 100 x 100 (aspect kept, never enlarged), as JPEG
    // for a JPEG picture and PNG otherwise; ext receives "jpg" or "png". Empty for bytes that are
    // no picture.
    static QByteArray MakeThumbnail(const QByteArray& picture, QString& ext);
    static constexpr int kThumbnailSize = 100;
    static constexpr int kPhotoAlbumsRoot = 1;
};

// Set while the object exists.
extern TdmPhotoAlbum* dmPhotoAlbum;
