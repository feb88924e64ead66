/*
 * Records carry a request in and a parsed reply out, and one client class turns the first into the
 * second. A request record pairs AuthLine with a TPvLkPAURIInfoRec that says what to address.
 * BuildURL makes the address from that, request sends it and loads the reply into the client's
 * document, and readAlbum and readPhoto copy an entry into the result records. The document, the
 * HTTP caller, the header lines and the cancel flag belong to the client object, so operations on
 * one client must not overlap.
 */
#pragma once
// The photo albums client of the Google data service: album and photo feeds read through the
// feed document, album and tag entries written through it, raw and multipart/related uploads,
// deletes by method override. Every operation fills its result and never raises; the outcome is
// in the execution status (first failure wins, an abort stays).
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/DateTime.h"
#include "web_service_base/PvJIndyCaller.h"
#include "web_service_base/PvLkGeneral.h"

#include <QList>
#include <QString>
#include <atomic>
#include <memory>


// Forward declarations are enough here because these types appear only behind pointers and
// references; code that uses their members has to include the full definitions.
class TPvLkPicasaXML;
class TPvAtomEntry;
class QIODevice;

// Access starts at 0 here but at 2 in TPvLkPAPicasaAlbumInfoRec and
// TPvLkPAPicasaGetPhotoListResultRec, so an untouched request and an untouched result do not hold
// the same value.
struct TPvLkPAURIInfoRec {
    QString URL;
    std::uint8_t Level = 0, Access = 0, Kind = 0, Projection = 0;
    QString User, AlbumId, AlbumName, AlbumVersion, PhotoId, PhotoVersion;
    std::int32_t ThumbSize = 0, ImgMax = 0;
    QString Tag, Query;
    std::int32_t MaxResults = 0, StartIndex = 0;
};
struct TPvLkPAPhotoInfoRec {
    QString URL;
    std::int32_t Height = 0, Width = 0;
    QString MimeType;
};
struct TPvLkPACommentInfoRec {
    pv::TDateTime Published = 0, Updated = 0;
    QString Title, Content, Link, AuthorName, AuthorURI, CommentId;
};
struct TPvLkPAPicasaAlbumPropertyRec {
    QString Title, Summary, Location;
    bool CommentingEnabled = false;
    QString Timestamp, Keywords;
    pv::TDateTime Published = 0, Updated = 0;
};
struct TPvLkPAPicasaAlbumInfoRec {
    pv::TDateTime Published = 0, Updated = 0;
    QString Title, Subtitle, Summary, Icon;
    bool RightsFlag = false;
    QString Link, AuthorName, AuthorURI, AlbumId, Name, Location;
    std::uint8_t Access = 2;
    QString EditLinkTail, Timestamp;
    std::int32_t NumPhotos = 0;
    QString User, Nickname;
    bool CommentingEnabled = false;
    std::int32_t CommentCount = 0;
    bool IsBlogger = false;
    QString MediaTitle, MediaDescription, Keywords;
    TPvLkPAPhotoInfoRec Content;
    QString Credit, EditLink;
};
struct TPvLkPAPicasaPhotoInfoRec {
    QString EntryId;
    pv::TDateTime Published = 0, Updated = 0;
    QString Title, Subtitle, Icon, AuthorName, AuthorURI, Summary, PhotoURL, Link;
    QString PhotoId, Version, Position, AlbumId;
    std::int32_t Width = 0, Height = 0, Size = 0;
    QString Client, Checksum, Timestamp;
    // The camera values stay text, unlike Width, Height and Size, so an odd reading needs no
    // number conversion and cannot fail one.
    QString FStop, Distance, Exposure;
    bool Flash = false;
    QString FocalLength, ISO, ImageUniqueId;
    bool CommentingEnabled = false;
    std::int32_t CommentCount = 0;
    QList<TPvLkPACommentInfoRec> Comments;
    QString MediaTitle, MediaDescription, Keywords;
    TPvLkPAPhotoInfoRec Content;
    QList<TPvLkPAPhotoInfoRec> Thumbnails;
    QString Credit, EditLink, MediaEditLink;
    // Keywords holds the text form; this is the array type that ReadKeywords returns.
    TPvLkStringArray KeywordList;
    QString SmallPhotoURL;
};

// The aliases below give this one type five names. A field added here reaches all five requests,
// and the compiler does not notice a delete record handed to a read operation.
struct TPvLkPAPicasaRequestRec {
    QString AuthLine;
    TPvLkPAURIInfoRec URI;
};
using TPvLkPAPicasaGetAlbumListInfoRec = TPvLkPAPicasaRequestRec;
using TPvLkPAPicasaGetPhotoListInfoRec = TPvLkPAPicasaRequestRec;
using TPvLkPAPicasaGetPhotoInfoRec = TPvLkPAPicasaRequestRec;
using TPvLkPAPicasaDeleteAlbumInfoRec = TPvLkPAPicasaRequestRec;
using TPvLkPAPicasaDeletePhotoInfoRec = TPvLkPAPicasaRequestRec;
struct TPvLkPAPicasaAddAlbumInfoRec {
    QString AuthLine;
    TPvLkPAURIInfoRec URI;
    TPvLkPAPicasaAlbumPropertyRec Album;
};
using TPvLkPAPicasaUpdateAlbumInfoRec = TPvLkPAPicasaAddAlbumInfoRec;
struct TPvLkPAPicasaAddPhotoTagsInfoRec {
    QString AuthLine;
    TPvLkPAURIInfoRec URI;
    QString TagName;
};
struct TPvLkPAPicasaUploadPhotoInfoRec {
    QString AuthLine;
    TPvLkPAURIInfoRec URI;
    QString MimeType, Slug;
    // Copying the record copies only this pointer, so the by-value parameter of UploadPhoto and
    // UpdatePhoto still reads from the caller's own device, which must stay alive during the call.
    QIODevice* Stream = nullptr; // not owned
};
using TPvLkPAPicasaUpdatePhotoInfoRec = TPvLkPAPicasaUploadPhotoInfoRec;
struct TPvLkPAPicasaUploadPhotoWithMetaInfoRec {
    QString AuthLine;
    TPvLkPAURIInfoRec URI;
    QString MimeType;
    QIODevice* Stream = nullptr; // not owned
    QString Title, Summary;
    pv::TDateTime Published = 0, Updated = 0;
};
struct TPvLkPAPicasaUpdatePhotoMetaDataInfoRec {
    QString AuthLine;
    TPvLkPAURIInfoRec URI;
    QString Title, Summary;
    pv::TDateTime Published = 0, Updated = 0;
    QString Client, Checksum, Rotation, Timestamp;
    bool CommentingEnabled = false;
};
struct TPvLkPAPicasaGetAlbumListResultRec {
    QByteArray Reply;
    QString Title, Subtitle, Icon, User, Nickname, Thumbnail, AuthorName, AuthorURI;
    pv::TDateTime Updated = 0;
    QString Generator, GeneratorURI, Link;
    TPvLkStringArray Keywords;
    QList<TPvLkPAPicasaAlbumInfoRec> Albums;
};
struct TPvLkPAPicasaGetPhotoListResultRec {
    QByteArray Reply;
    pv::TDateTime Updated = 0;
    QString Title;
    bool RightsFlag = false;
    QString Icon, Link, AuthorName, AuthorURI, AlbumId, Name, Location;
    std::uint8_t Access = 2;
    QString Timestamp;
    std::int32_t NumPhotos = 0;
    QString User, Nickname;
    bool CommentingEnabled = false;
    std::int32_t CommentCount = 0;
    QList<TPvLkPAPicasaPhotoInfoRec> Photos;
};
struct TPvLkPAPicasaGetPhotoResultRec {
    QByteArray Reply;
    TPvLkPAPicasaPhotoInfoRec Photo;
};
using TPvLkPAPicasaUploadPhotoWithMetaResultRec = TPvLkPAPicasaGetPhotoResultRec;
struct TPvLkPAPicasaAddAlbumResultRec {
    QByteArray Reply;
    TPvLkPAPicasaAlbumInfoRec Album;
    // The list sits beside Album because TPvLkPAPicasaAlbumInfoRec carries its keywords only as
    // text.
    TPvLkStringArray KeywordList;
};
struct TPvLkPAPicasaAddPhotoTagsResultRec {
    QByteArray Reply;
};

class TPvLkPicasaAlbumApi : public TPvLkGeneralObject<IPvLkGeneral> {
public:
    // dataHost: scheme, host and port of the data service (a setting).
    explicit TPvLkPicasaAlbumApi(const QString& dataHost = DefaultDataHost());
    // Declared here and defined elsewhere because m_doc is a unique_ptr to a type that is
    // incomplete in this header; deleting it needs the full definition.
    ~TPvLkPicasaAlbumApi() override;
    static QString DefaultDataHost();

    void ResetExecutionStatus() override;
    // Reads an atomic, so another thread may ask while an operation is running.
    bool GetCancelled() override { return m_cancelled.load(); }
    void Cancel() override;

    bool GetPhotoVersion(const QString& authLine, const QString& albumId, const QString& photoId, QString& version);
    bool GetAlbumEditLink(const QString& authLine, const QString& albumId, QString& link);
    bool GetPhotoEditLink(bool mediaLink, const QString& authLine, const QString& albumId, const QString& photoId,
                          QString& link);
    // The record arrives by value, here and in the other operations that take one, so changes made
    // on the way, such as those begin can make through its uri reference, never show in the
    // caller's record.
    void GetAlbumList(TPvLkPAPicasaGetAlbumListInfoRec info, TPvLkPAPicasaGetAlbumListResultRec& result);
    void GetPhotoList(TPvLkPAPicasaGetPhotoListInfoRec info, TPvLkPAPicasaGetPhotoListResultRec& result);
    void GetPhoto(TPvLkPAPicasaGetPhotoInfoRec info, TPvLkPAPicasaGetPhotoResultRec& result);
    void AddAlbum(TPvLkPAPicasaAddAlbumInfoRec info, TPvLkPAPicasaAddAlbumResultRec& result);
    void UpdateAlbum(TPvLkPAPicasaUpdateAlbumInfoRec info, TPvLkPAPicasaAddAlbumResultRec& result);
    bool DeleteAlbum(TPvLkPAPicasaDeleteAlbumInfoRec info);
    void AddPhotoTags(TPvLkPAPicasaAddPhotoTagsInfoRec info, TPvLkPAPicasaAddPhotoTagsResultRec& result);
    void UploadPhoto(TPvLkPAPicasaUploadPhotoInfoRec info, TPvLkPAPicasaGetPhotoResultRec& result);
    void UploadPhotoWithMeta(TPvLkPAPicasaUploadPhotoWithMetaInfoRec info,
                             TPvLkPAPicasaUploadPhotoWithMetaResultRec& result);
    void UpdatePhoto(TPvLkPAPicasaUpdatePhotoInfoRec info, TPvLkPAPicasaGetPhotoResultRec& result);
    void UpdatePhotoMetaData(TPvLkPAPicasaUpdatePhotoMetaDataInfoRec info, TPvLkPAPicasaGetPhotoResultRec& result);
    bool DeletePhoto(TPvLkPAPicasaDeletePhotoInfoRec info);

    // The request address; target 0 feed, 1 entry, 2 media. Values are percent-encoded.
    QString BuildURL(bool queryAllowed, int target, TPvLkPAURIInfoRec uri) const;
    // Readers of element texts; a number or date that does not parse raises.
    static pv::TDateTime ReadDate(const QString& text);
    // Since operations promise their callers no exceptions, what these readers raise on bad text
    // has to be caught before it leaves the operation and be turned into a status.
    static std::int32_t ReadInt(const QString& text);
    static TPvLkStringArray ReadKeywords(const QString& text);
    // Written into entries: UTC with its zone designator.
    static QString WriteDate(pv::TDateTime value);

private:
    enum class Send { Get, Post, Put, Delete };
    // One request; false when it failed (recorded). The reply is loaded into the document.
    bool request(Send verb, const QString& url, const QByteArray* body, QIODevice* stream, QByteArray* reply,
                 bool loadReply = true);
    // Takes uri by non-const reference and can therefore alter the operation's copy before the
    // address is built. BuildURL is const and takes its own copy, so nothing it changes comes
    // back.
    bool begin(const QString& authLine, TPvLkPAURIInfoRec& uri);
    bool checkHeaderValue(const QString& value);
    QString albumEntry(const TPvLkPAPicasaAddAlbumInfoRec& info);
    // Adding and updating can share this method because their info records are one type under two
    // names; update is what tells the two apart.
    void sendAlbum(TPvLkPAPicasaAddAlbumInfoRec& info, bool update, TPvLkPAPicasaAddAlbumResultRec& r);
    void readAlbum(const TPvAtomEntry& entry, TPvLkPAPicasaAlbumInfoRec& album);
    // One record type serves both the photos of a list and a single photo, so a field added to it
    // has to be considered for both values of fromFeed.
    void readPhoto(const TPvAtomEntry& entry, TPvLkPAPicasaPhotoInfoRec& photo, bool fromFeed);
    bool readOnePhoto(TPvLkPAPicasaGetPhotoResultRec& result);

    QString m_dataHost;
    TPvJIndyCaller m_http;
    // There is one document per client and request loads replies into it, so values needed from an
    // earlier reply must be copied out before the next request.
    std::unique_ptr<TPvLkPicasaXML> m_doc;
    // request has no parameter for headers or for the content type; they are kept as client state
    // here and in m_sendContentType, so values left from one operation can matter to the next.
    QStringList m_headerLines;
    QString m_sendContentType;
    // Atomic so that one thread can set it while another reads it without a lock. Together with
    // the unique_ptr it also makes the client non-copyable.
    std::atomic<bool> m_cancelled{false};
};
