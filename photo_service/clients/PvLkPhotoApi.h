/*
 * Declares the records and the abstract interface through which a caller works with three photo
 * services: Flickr, Yupoo and Bababian. The caller gets the object from Create, describes the
 * account and endpoint through SetHostInfo, and then calls operations that take an input record or
 * a few plain values and return their result by value. Flickr and Yupoo share nearly all their
 * records, so a field changed for one reaches the other, while Bababian has its own. A failed
 * operation still returns a value, so an empty result means little until the execution status has
 * been read.
 */
#pragma once
// The one object through which the photo library talks to the photo services. Every operation
// fills its result, never raises, and leaves its outcome in the execution status (the first
// failure wins, an abort is never overwritten).
#include "web_service_base/PvLkGeneral.h"

#include <QList>
#include <QString>
#include <cstdint>

// A forward declaration is enough because the upload records hold only pointers to the device;
// code that opens or fills one needs the Qt header itself.
class QIODevice;

// The endpoint, keys and account start empty, while the three site addresses below have usable
// defaults. A replacement for ImageHost must keep its %1, since that is where the farm number
// goes: farm 5 turns the host label into farm5.
struct TPvLkPAHostInfoRec {
    QString EndPoint;   // host[:port] followed by the XML-RPC path, e.g. "api.example/services/xmlrpc/"
    QString Path;       // appended to the endpoint
    // Port and Https are separate settings whose defaults belong together. Clearing Https leaves
    // Port at 443 unless the caller changes that too.
    std::int32_t Port = 443;
    bool Https = true;
    QString APIKey;
    QString SharedSecret;
    QString UserName;
    QString Password;
    TPvJProxyRec Proxy;
    // The site whose pages the Bababian results link to (scheme, host and port).
    QString BababianSite = QStringLiteral("https://www.bababian.com");
    // Where the Yupoo pictures are served (scheme, host and port).
    QString PictureHost = QStringLiteral("https://photo.yupoo.com");
    // Where the pictures of a photo are served; %1 is the farm number.
    QString ImageHost = QStringLiteral("https://farm%1.staticflickr.com");
};

// The bandwidth figures are text, so a caller that wants to compare or subtract them has to
// convert them and handle a failed conversion.
struct TPvLkPAFlickrGetUploadStatusResultRec {
    QString UserId, UserName, BandwidthMax, BandwidthUsed;
};
// Also serves the tag list and public group operations through the aliases below, and the Yupoo
// operations of the same kind. A field added here therefore appears in the input of all of them.
struct TPvLkPAFlickrGetListInfoRec {
    QString UserId, Token;
};
struct TPvLkPAFlickrGetListResultRec {
    QString AlbumId, Title, Description;
    std::int32_t PhotoCount = 0;
    QString URL;
};
using TPvLkPAFlickrGetListResultArray = QList<TPvLkPAFlickrGetListResultRec>;
using TPvLkPAFlickrGetTagListInfoRec = TPvLkPAFlickrGetListInfoRec;
using TPvLkPAFlickrGetPublicGroupsInfoRec = TPvLkPAFlickrGetListInfoRec;
struct TPvLkPAFlickrGetPublicGroupsResultRec {
    QString GroupId, GroupName;
};
using TPvLkPAFlickrGetPublicGroupsResultArray = QList<TPvLkPAFlickrGetPublicGroupsResultRec>;
struct TPvLkPAFlickrDeleteAlbumInfoRec {
    QString AlbumId, Token;
};
struct TPvLkPAFlickrAddAlbumInfoRec {
    QString Token, Title, Description, PrimaryPhotoId;
};
struct TPvLkPAFlickrAddAlbumResultRec {
    QString AlbumId, URL;
};
// The small flags are bytes and not bools, so the type itself doesn't limit them to 0 and 1.
struct TPvLkPAFlickrUploadPhotoInfoRec {
    std::uint8_t Flag = 0;
    std::uint8_t IsFamily = 0, IsFriend = 0, IsPublic = 0;
    QString Title, Description;
    TPvLkStringArray Tags;
    QString Token;
    // Null until the caller sets it. The caller keeps the device alive at least until the upload
    // call has returned.
    QIODevice* PhotoData = nullptr; // not owned
    std::uint8_t SafetyLevel = 0, ContentType = 0, Hidden = 0;
};
// The order here is Token, PhotoId, AlbumId, while TPvLkPAFlickrRemovePhotoInfoRec has PhotoId,
// AlbumId, Token. All are strings, so a positional initializer written for the other record
// compiles and puts the token in the wrong field.
struct TPvLkPAFlickrAddPhotoInfoRec {
    QString Token, PhotoId, AlbumId;
};
struct TPvLkPAFlickrPermissionRec {
    // Exactly four flags, so valid indexes are 0 to 3. The permissions record holds two
    // independent sets of them, one for comments and one for added metadata.
    std::uint8_t Flags[4] = {0, 0, 0, 0};
};
struct TPvLkPAFlickrSetPhotoPermssInfoRec {
    QString PhotoId, Token;
    std::uint8_t Flag = 0;
    std::uint8_t IsFamily = 0, IsFriend = 0, IsPublic = 0;
    TPvLkPAFlickrPermissionRec PermComment, PermAddMeta;
};
// Setting and adding tags take the same record through the alias below. Nothing in the record
// tells the two apart; only the method it is passed to does.
struct TPvLkPAFlickrSetPhotoTagsInfoRec {
    QString PhotoId, Token;
    TPvLkStringArray Tags;
};
using TPvLkPAFlickrAddPhotoTagsInfoRec = TPvLkPAFlickrSetPhotoTagsInfoRec;
struct TPvLkPAFlickrGetPhotoInfoRec {
    QString Token, PhotoId;
};
struct TPvLkPAFlickrGetPhotoResultRec {
    QString Title, Description, Format, ImageURL, ThumbnailURL, BaseURL;
    std::uint8_t Public = 0, IsFamily = 0, IsFriend = 0, IsPublic = 0;
    TPvLkStringArray Tags;
};
using TPvLkPAFlickrGetSizesInfoRec = TPvLkPAFlickrGetPhotoInfoRec;
struct TPvLkPAFlickrPhotoSizeInfoRec {
    QString Label;
    std::int32_t Width = 0, Height = 0;
    QString Source, URL;
};
using TPvLkPAFlickrPhotoSizeInfoArray = QList<TPvLkPAFlickrPhotoSizeInfoRec>;
struct TPvLkPAFlickrGetPhotosInfoRec {
    QString AlbumId, Token;
};
// Album listing and photo search return this same record, because the search result is an alias of
// it.
struct TPvLkPAFlickrGetPhotosResultRec {
    QString PhotoId, Title, ImageURL, ThumbnailURL;
};
using TPvLkPAFlickrGetPhotosResultArray = QList<TPvLkPAFlickrGetPhotosResultRec>;
// Deleting a photo uses this record under an alias, so one filled for reading tags is also
// accepted by the delete operations without a compiler complaint. Its order is PhotoId, Token, the
// reverse of TPvLkPAFlickrGetPhotoInfoRec.
struct TPvLkPAFlickrGetPhotoTagsInfoRec {
    QString PhotoId, Token;
};
using TPvLkPAFlickrDeletePhotoInfoRec = TPvLkPAFlickrGetPhotoTagsInfoRec;
struct TPvLkPAFlickrRemovePhotoInfoRec {
    QString PhotoId, AlbumId, Token;
};
struct TPvLkPAFlickrSearchPhotoInfoRec {
    // Tags is a single string here, unlike the string array used when tags are set or returned.
    QString Token, UserId, Tags, Text;
};
using TPvLkPAFlickrSearchPhotoResultRec = TPvLkPAFlickrGetPhotosResultRec;
using TPvLkPAFlickrSearchPhotoResultArray = QList<TPvLkPAFlickrSearchPhotoResultRec>;


struct TPvLkPABababianUserBindInfoRec {
    QString User, Password;
};
struct TPvLkPABababianUserBindResultRec {
    QString Value1, Value2;
};
// Paging figures only. The array alias below is a list of these records and holds no sets or
// photos, whatever its name suggests.
struct TPvLkPABababianPagingRec {
    std::int32_t Total = 0, PageCount = 0, CurrentPage = 0;
};
using TPvLkPABababianSetPhotoInfoArray = QList<TPvLkPABababianPagingRec>;
struct TPvLkPABababianSetInfoRec {
    QString CoverURL, Title, SetId, URL;
    std::int32_t PhotoCount = 0;
};
struct TPvLkPABababianGetSetListInfoRec {
    QString UserId;
    // Pages count from 1 by default. PerPage starts at 0, so a caller that wants a certain page
    // size sets it.
    std::int32_t Page = 1, PerPage = 0;
};
struct TPvLkPABababianGetSetListResultRec {
    // A list and not a single record, so it can be empty; check that before reading the first
    // entry.
    TPvLkPABababianSetPhotoInfoArray Paging;
    QList<TPvLkPABababianSetInfoRec> Sets;
};
struct TPvLkPABababianPhotoInfoRec {
    QString Title, Description, Date, PhotoId, ImageURL, ThumbnailURL, URL;
};
struct TPvLkPABababianGetSetPhotoListInfoRec {
    QString SetId;
    std::int32_t Page = 1, PerPage = 0;
};
struct TPvLkPABababianGetSetPhotoListResultRec {
    // Here the paging figures are plain fields of the result, unlike the list in
    // TPvLkPABababianGetSetListResultRec.
    std::int32_t Total = 0, PageCount = 0, CurrentPage = 0;
    QString CoverURL, SetTitle, Description, SetId, URL;
    std::int32_t Views = 0;
    QList<TPvLkPABababianPhotoInfoRec> Photos;
};
struct TPvLkPABababianGetDefaultSetPhotoListInfoRec {
    QString User;
    std::int32_t Page = 1, PerPage = 0;
    QString Extra;
};
struct TPvLkPABababianGetDefaultSetPhotoListResultRec {
    std::int32_t Total = 0, PageCount = 0, CurrentPage = 0;
    QList<TPvLkPABababianPhotoInfoRec> Photos;
};
struct TPvLkPABababianGetPhotoInfoRec {
    QString PhotoId;
    std::int32_t Value1 = 0, Value2 = 0;
};
struct TPvLkPABababianPhotoExifRec {
    QString ExifText, Camera, Exposure, Aperture, FocalLength, ISOSpeed, ExposureBias, Orientation, Flash,
        XResolution, YResolution;
    // Dates are doubles, like the result of ParseServiceDate. They start at 0, so 0 marks a date
    // that was not filled in.
    double DateAndTime = 0, DateAndTimeOriginal = 0, DateAndTimeDigitized = 0;
};
struct TPvLkPABababianPhotoCommentRec {
    double Date = 0;
    QString UserId, IconURL, Content, UserName;
};
struct TPvLkPABababianGetPhotoResultRec {
    double Date = 0;
    // Tags is one string here, while the Flickr photo record returns a string array.
    QString Description, PhotoId, Title, ImageURL, ThumbnailURL, URL, Tags;
    TPvLkPABababianPhotoExifRec Exif;
    std::int32_t CommentTotal = 0, CommentPageCount = 0, CommentCurrentPage = 0;
    QList<TPvLkPABababianPhotoCommentRec> Comments;
};
struct TPvLkPABababianUploadSessionResultRec {
    QString Text1, Text2, Text3;
};
struct TPvLkPABababianUploadPhotoInfoRec {
    std::uint8_t FileType = 0; // 0 photo, 1 zip archive
    QString FileName;
    QString UploadKey;
    QIODevice* PhotoData = nullptr; // not owned
};
struct TPvLkPABababianUploadPhotoResultRec {
    QString ImageURL, PhotoId, URL;
};

// A Yupoo upload: the Flickr upload's fields plus the target album and group.
struct TPvLkPAYupooUploadPhotoInfoRec {
    // Not a superset of the Flickr upload record: IsContact is extra, while Flag, SafetyLevel,
    // ContentType and Hidden have no counterpart. Code that converts between the two has to copy
    // field by field.
    std::uint8_t IsContact = 0, IsFamily = 0, IsFriend = 0, IsPublic = 0;
    QString Title, Description;
    TPvLkStringArray Tags;
    QString Token;
    QString AlbumId;
    QString GroupId;
    QIODevice* PhotoData = nullptr; // not owned
};

// Callers reach these methods through the virtual table, so inserting, removing or reordering one
// shifts the slots after it. Code built against the old order must then be rebuilt together with
// the library.
struct IPvLkPhotoApi : IPvLkGeneral {
    PV_INTERFACE(IPvLkPhotoApi, IPvLkGeneral, "{2258A8D3-78AD-408C-AC50-BBF43CFF1CC8}")
    virtual void SetHostInfo(const TPvLkPAHostInfoRec& info) = 0;
    // The token is passed by non-const reference, so the call may change the caller's string; pass
    // a copy if the old value is still needed.
    virtual std::int32_t FlickrCheckToken(QString& token) = 0;
    // The login runs in a fixed order: get a frob, build the login address from it, let the user
    // approve there, and then exchange the same frob for a token. The Yupoo methods mirror these
    // steps.
    virtual QString FlickrGetFrob() = 0;
    virtual QString FlickrGetLoginURL(std::int32_t level, const QString& frob) = 0;
    virtual QString FlickrGetToken(const QString& frob) = 0;
    virtual TPvLkPAFlickrGetUploadStatusResultRec FlickrGetUploadStatus(const QString& token) = 0;
    // An empty array can mean that there are no albums or that the request failed. The same holds
    // for the other operations that return lists.
    virtual TPvLkPAFlickrGetListResultArray FlickrGetAlbumList(const TPvLkPAFlickrGetListInfoRec& info) = 0;
    virtual TPvLkStringArray FlickrGetTagList(const TPvLkPAFlickrGetTagListInfoRec& info) = 0;
    virtual TPvLkPAFlickrGetPublicGroupsResultArray FlickrGetPublicGroups(const TPvLkPAFlickrGetPublicGroupsInfoRec& info) = 0;
    virtual bool FlickrDeleteAlbum(const TPvLkPAFlickrDeleteAlbumInfoRec& info) = 0;
    virtual TPvLkPAFlickrAddAlbumResultRec FlickrAddAlbum(const TPvLkPAFlickrAddAlbumInfoRec& info) = 0;
    virtual QString FlickrUploadPhoto(const TPvLkPAFlickrUploadPhotoInfoRec& info) = 0;
    virtual bool FlickrAddPhotoToAlbum(const TPvLkPAFlickrAddPhotoInfoRec& info) = 0;
    virtual bool FlickrSetPhotoPerms(const TPvLkPAFlickrSetPhotoPermssInfoRec& info) = 0;
    virtual bool FlickrSetPhotoTags(const TPvLkPAFlickrSetPhotoTagsInfoRec& info) = 0;
    virtual bool FlickrAddPhotoTags(const TPvLkPAFlickrAddPhotoTagsInfoRec& info) = 0;
    virtual TPvLkPAFlickrGetPhotoResultRec FlickrGetPhotoInfo(const TPvLkPAFlickrGetPhotoInfoRec& info) = 0;
    // The one Flickr operation without a Yupoo counterpart in this interface.
    virtual TPvLkPAFlickrPhotoSizeInfoArray FlickrGetSizes(const TPvLkPAFlickrGetSizesInfoRec& info) = 0;
    virtual TPvLkPAFlickrGetPhotosResultArray FlickrGetAlbumPhotos(const TPvLkPAFlickrGetPhotosInfoRec& info) = 0;
    virtual TPvLkStringArray FlickrGetPhotoTags(const TPvLkPAFlickrGetPhotoTagsInfoRec& info) = 0;
    virtual bool FlickrDeletePhoto(const TPvLkPAFlickrDeletePhotoInfoRec& info) = 0;
    // Takes the photo out of one album and leaves the photo itself in place, whereas
    // FlickrDeletePhoto removes the photo.
    virtual bool FlickrRemovePhotoFromAlbum(const TPvLkPAFlickrRemovePhotoInfoRec& info) = 0;
    virtual TPvLkPAFlickrSearchPhotoResultArray FlickrSearchPhoto(const TPvLkPAFlickrSearchPhotoInfoRec& info) = 0;
    // Yupoo: the same records as the Flickr operation of the same name.
    virtual std::int32_t YupooCheckToken(QString& token) = 0;
    virtual QString YupooGetFrob() = 0;
    virtual QString YupooGetLoginURL(std::int32_t level, const QString& frob) = 0;
    virtual QString YupooGetToken(const QString& frob) = 0;
    virtual TPvLkPAFlickrGetUploadStatusResultRec YupooGetUploadStatus(const QString& token) = 0;
    virtual TPvLkPAFlickrGetListResultArray YupooGetAlbumList(const TPvLkPAFlickrGetListInfoRec& info) = 0;
    virtual TPvLkStringArray YupooGetTagList(const TPvLkPAFlickrGetTagListInfoRec& info) = 0;
    virtual TPvLkPAFlickrGetPublicGroupsResultArray YupooGetPublicGroups(const TPvLkPAFlickrGetPublicGroupsInfoRec& info) = 0;
    virtual bool YupooDeleteAlbum(const TPvLkPAFlickrDeleteAlbumInfoRec& info) = 0;
    virtual TPvLkPAFlickrAddAlbumResultRec YupooAddAlbum(const TPvLkPAFlickrAddAlbumInfoRec& info) = 0;
    // The exception among the Yupoo operations: it takes a record of its own, which also carries
    // the target album and group.
    virtual QString YupooUploadPhoto(const TPvLkPAYupooUploadPhotoInfoRec& info) = 0;
    virtual bool YupooAddPhotoToAlbum(const TPvLkPAFlickrAddPhotoInfoRec& info) = 0;
    virtual bool YupooSetPhotoPerms(const TPvLkPAFlickrSetPhotoPermssInfoRec& info) = 0;
    virtual bool YupooSetPhotoTags(const TPvLkPAFlickrSetPhotoTagsInfoRec& info) = 0;
    virtual bool YupooAddPhotoTags(const TPvLkPAFlickrAddPhotoTagsInfoRec& info) = 0;
    virtual TPvLkPAFlickrGetPhotoResultRec YupooGetPhotoInfo(const TPvLkPAFlickrGetPhotoInfoRec& info) = 0;
    virtual TPvLkPAFlickrGetPhotosResultArray YupooGetAlbumPhotos(const TPvLkPAFlickrGetPhotosInfoRec& info) = 0;
    virtual TPvLkStringArray YupooGetPhotoTags(const TPvLkPAFlickrGetPhotoTagsInfoRec& info) = 0;
    virtual bool YupooDeletePhoto(const TPvLkPAFlickrDeletePhotoInfoRec& info) = 0;
    virtual bool YupooRemovePhotoFromAlbum(const TPvLkPAFlickrRemovePhotoInfoRec& info) = 0;
    virtual TPvLkPAFlickrSearchPhotoResultArray YupooSearchPhoto(const TPvLkPAFlickrSearchPhotoInfoRec& info) = 0;
    virtual TPvLkPABababianUserBindResultRec BababianUserBind(const TPvLkPABababianUserBindInfoRec& info) = 0;
    // Returns a single page. A caller that wants every set raises Page itself and compares it with
    // the page count in the result.
    virtual TPvLkPABababianGetSetListResultRec BababianGetSetList(const TPvLkPABababianGetSetListInfoRec& info) = 0;
    virtual TPvLkStringArray BababianGetUserTagList(const QString& user) = 0;
    virtual TPvLkPABababianGetSetPhotoListResultRec BababianGetSetPhotoList(const TPvLkPABababianGetSetPhotoListInfoRec& info) = 0;
    virtual TPvLkPABababianGetDefaultSetPhotoListResultRec BababianGetDefaultSetPhotoList(
        const TPvLkPABababianGetDefaultSetPhotoListInfoRec& info) = 0;
    virtual TPvLkPABababianGetPhotoResultRec BababianGetPhotoInfo(const TPvLkPABababianGetPhotoInfoRec& info) = 0;
    virtual TPvLkPABababianUploadSessionResultRec BababianUploadSession(const QString& user) = 0;
    virtual TPvLkPABababianUploadPhotoResultRec BababianUploadPhoto(const TPvLkPABababianUploadPhotoInfoRec& info) = 0;
};

namespace PvPhotoApi {
// A new facade (the library export GetPhotoApi hands out the same).
pv::IntfPtr<IPvLkPhotoApi> Create();
// Searches stop after this many pages whatever the service reports.
inline constexpr int kMaxSearchPages = 1000;
// "/x/a_240.jpg" -> image "/x/a.jpg", thumbnail "/x/a_100.jpg".
void SplitImageURL(const QString& src, QString& imageURL, QString& thumbnailURL);
// "yyyy?mm?dd?hh?nn?ss" at fixed places; empty or unreadable text gives now.
double ParseServiceDate(const QString& text);
} // namespace PvPhotoApi
