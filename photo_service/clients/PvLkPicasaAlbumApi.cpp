/*
 * Talks to the Picasa Web Albums data service: an operation turns its info record into an address,
 * sends one request and reads the Atom reply into a result record. Control runs from begin, which
 * resets the status and header lines, through BuildURL and request to readAlbum or readOnePhoto.
 * The single document m_doc serves both to build outgoing entries and to hold the reply, so an
 * entry must be saved as text before request clears it. The header lines and the body's content
 * type are shared state too and are set after begin. Failures land in the execution status instead
 * of being raised to the caller.
 */
#include "photo_service/clients/PvLkPicasaAlbumApi.h"

#include "web_service_base/PvAtomEntry.h"
#include "photo_service/clients/PvPhotoReplyXml.h"

#include "foundation/PvLibUtils.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QDateTime>
#include <QTimeZone>

namespace {

// These are XML namespace names. They are compared as text, not fetched, so a changed character
// would make the service see different elements.
const QString kAtomNS = QStringLiteral("http://www.w3.org/2005/Atom");
const QString kMediaNS = QStringLiteral("http://search.yahoo.com/mrss/");
const QString kPhotoNS = QStringLiteral("http://schemas.google.com/photos/2007");
const QString kKindScheme = QStringLiteral("http://schemas.google.com/g/2005#kind");
// The same text must appear in the multipart header and in the three delimiters of the body that
// UploadPhotoWithMeta writes, or the receiver cannot split the parts.
const QString kBoundary = QStringLiteral("END_OF_PART");

// The tables are indexed by the numeric fields of the URI record. An empty access text means that
// no access is sent: BuildURL leaves the parameter out for 0 and 4.
const char* const kAccessText[] = {"", "all", "public", "private", ""};
const char* const kKindText[] = {"", "album", "photo", "comment", "tag"};
// Projection 2 alone gives "base"; the other entries give "api", and BuildURL maps values above 4
// to index 3.
const char* const kProjectionText[] = {"api", "api", "base", "api", "api"};

// Returns an index into kAccessText, ignoring case: "Private" gives 3 and "ALL" gives 1. Empty or
// unknown text counts as public, 2.
std::uint8_t readAccess(const QString& text)
{
    const QString t = text.toLower();
    return t == QLatin1String("all") ? 1 : t == QLatin1String("private") ? 3 : 2;
}

bool isTrue(const QString& text)
{
    return text.toLower() == QLatin1String("true");
}

// The full-size and 144-pixel addresses of a media address.
void photoAddresses(const QString& src, std::int32_t width, QString& photoURL, QString& smallURL)
{
    // With a width of 800, a source ending in "/a.jpg" gives "/a.jpg?imgmax=800" and
    // "/a.jpg?imgmax=144". A source that already ends in "?imgmax=512" is kept as the photo
    // address, and for the small one everything from the marker on is replaced.
    const qsizetype at = src.indexOf(QLatin1String("?imgmax="), 0, Qt::CaseInsensitive);
    smallURL = (at < 0 ? src : src.left(at)) + QStringLiteral("?imgmax=144");
    photoURL = at < 0 ? src + QStringLiteral("?imgmax=") + QString::number(width) : src;
}

// An absent height or width attribute reads as 0, while text that is no number throws out of
// ReadInt and fails the whole reading step.
TPvLkPAPhotoInfoRec mediaContent(const QDomElement& group)
{
    const QDomElement c = PvAtom::Child(group, QStringLiteral("media:content"));
    TPvLkPAPhotoInfoRec r;
    r.URL = c.attribute(QStringLiteral("url"));
    r.Height = TPvLkPicasaAlbumApi::ReadInt(c.attribute(QStringLiteral("height")));
    r.Width = TPvLkPicasaAlbumApi::ReadInt(c.attribute(QStringLiteral("width")));
    r.MimeType = c.attribute(QStringLiteral("type"));
    return r;
}

class EFeedError : public pv::Exception {
public:
    using pv::Exception::Exception;
    // request passes this name to the execution status together with the message, so it is how a
    // reply that cannot be read is told from a transport failure.
    QString className() const override { return QStringLiteral("EPvFeedError"); }
};

} // namespace

QString TPvLkPicasaAlbumApi::DefaultDataHost()
{
    return QStringLiteral("https://picasaweb.google.com");
}

TPvLkPicasaAlbumApi::TPvLkPicasaAlbumApi(const QString& dataHost)
    : m_dataHost(dataHost), m_doc(std::make_unique<TPvLkPicasaXML>())
{
    while (m_dataHost.endsWith(QLatin1Char('/')))
        m_dataHost.chop(1);
    m_http.SetRequestType(6);
}

// Cancel comes last and aborts the transport while m_http and m_doc still exist, since members are
// destroyed after this body has run.
TPvLkPicasaAlbumApi::~TPvLkPicasaAlbumApi()
{
    m_headerLines.clear();
    m_doc->Clear();
    Cancel();
}

void TPvLkPicasaAlbumApi::ResetExecutionStatus()
{
    // A cancelled object keeps its abort status: nothing is reset here, and begin then returns
    // false, so the operation sends nothing.
    if (m_cancelled.load())
        return;
    TPvLkGeneral::ResetExecutionStatus();
    // begin comes through here, so the proxy is chosen anew before an operation, by whether the
    // data host is reached over https.
    m_http.SetProxy(PvPhotoReply::TransportProxy(*this, m_dataHost.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)));
    // The callback keeps a bare pointer to this object, so the transport must not report progress
    // after the object is gone.
    m_http.SetOnProgress([this](int& v) { return UpdateProgress(v); });
}

void TPvLkPicasaAlbumApi::Cancel()
{
    // The exchange lets the first call through and turns later ones into no-ops, so the status is
    // set and the transport aborted once, even when two threads cancel together.
    if (m_cancelled.exchange(true))
        return;
    SetAbortStatus();
    m_http.Abort();
}

// Builds path first, then query. Level 0 addresses the user, 1 an album, 2 a photo; higher levels
// get no user part. For example, target 0, level 1, kind 2, user "default", album id 42 and 50
// results give "/data/feed/api/user/default/albumid/42?kind=photo&max-results=50" after the host.
// The record is taken by value, so the fields cleared below stay intact for the caller.
QString TPvLkPicasaAlbumApi::BuildURL(bool queryAllowed, int target, TPvLkPAURIInfoRec u) const
{
    // A ready address, such as an edit link read earlier, wins over every other field, including
    // the level, the kind and the "default" user set by begin.
    if (!u.URL.isEmpty())
        return u.URL;
    // Image sizes are sent for album and photo kinds only; for comments and tags they are dropped
    // even when the caller filled them in.
    if (!queryAllowed || (u.Kind != 1 && u.Kind != 2))
        u.ThumbSize = u.ImgMax = 0;
    if (!queryAllowed || u.Level > 1)
        u.Tag.clear();
    // Write addresses carry no search or paging. Kind and Access are not cleared, so a caller who
    // sets them still gets them in the address.
    if (!queryAllowed) {
        u.Query.clear();
        u.StartIndex = u.MaxResults = 0;
    }
    static const char* const targets[] = {"/data/feed/", "/data/entry/", "/data/media/"};
    // Target 0 is the feed, which takes new items, 1 the entry with its metadata, and 2 the media
    // itself. A target out of range falls back to the feed.
    QString url = m_dataHost + QLatin1String(targets[target < 0 || target > 2 ? 0 : target])
        + QLatin1String(kProjectionText[u.Projection > 4 ? 3 : u.Projection]);
    const int level = u.Level > 4 ? 3 : u.Level;
    if (level <= 2)
        url += QStringLiteral("/user/") + PvPhotoReply::EncodeValue(u.User);
    if (level == 1 || level == 2) {
        // The id is preferred and the name used only when the id is empty. The album version goes
        // in at level 1 only; at level 2 the photo's own version may follow its id.
        url += u.AlbumId.isEmpty() ? QStringLiteral("/album/") + PvPhotoReply::EncodeValue(u.AlbumName) : QStringLiteral("/albumid/") + PvPhotoReply::EncodeValue(u.AlbumId);
        if (level == 1 && !u.AlbumVersion.isEmpty())
            url += QLatin1Char('/') + PvPhotoReply::EncodeValue(u.AlbumVersion);
    }
    if (level == 2) {
        url += QStringLiteral("/photoid/") + PvPhotoReply::EncodeValue(u.PhotoId);
        if (!u.PhotoVersion.isEmpty())
            url += QLatin1Char('/') + PvPhotoReply::EncodeValue(u.PhotoVersion);
    }
    if (u.Kind != 0)
        url += QStringLiteral("?kind=") + QLatin1String(u.Kind > 4 ? "" : kKindText[u.Kind]);
    // Without a kind the access text starts the query rather than run into the path.
    if (level == 0 && u.Access <= 4 && *kAccessText[u.Access])
        url += (u.Kind != 0 ? QStringLiteral("&access=") : QStringLiteral("?access=")) + QLatin1String(kAccessText[u.Access]);
    // The two sizes exclude each other: when both are set, thumbsize is sent and imgmax is
    // dropped.
    if (u.ThumbSize != 0)
        url += QStringLiteral("&thumbsize=") + QString::number(u.ThumbSize);
    else if (u.ImgMax != 0)
        url += QStringLiteral("&imgmax=") + QString::number(u.ImgMax);
    if (!u.Tag.isEmpty())
        url += QStringLiteral("&tag=") + PvPhotoReply::EncodeValue(u.Tag);
    if (!u.Query.isEmpty())
        url += QStringLiteral("&q=") + PvPhotoReply::EncodeValue(u.Query);
    if (u.StartIndex != 0)
        url += QStringLiteral("&start-index=") + QString::number(u.StartIndex);
    if (u.MaxResults != 0)
        url += QStringLiteral("&max-results=") + QString::number(u.MaxResults);
    return url;
}

// "yyyy-mm-ddThh:nn:ss" with an optional fraction and zone; a zone is honoured, a bare time is
// local. Empty text is now.
pv::TDateTime TPvLkPicasaAlbumApi::ReadDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return pv::Now();
    // The form with a fraction is tried first and the plain form is the fallback. With a local
    // zone two hours ahead of UTC, "2010-05-04T10:00:00.000Z" becomes 12:00 local time.
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return pv::fromQDateTime(dt.toLocalTime());
    throw EFeedError(QStringLiteral("\"%1\" is not a valid date and time.").arg(t));
}

// Blank text gives 0, but anything else must be a whole 32-bit number: "1024" is read, while
// "1,024" and "3000000000" throw. Callers therefore run it inside a try block.
std::int32_t TPvLkPicasaAlbumApi::ReadInt(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const std::int32_t v = t.toInt(&ok);
    if (!ok)
        throw EFeedError(QStringLiteral("\"%1\" is not a valid integer value.").arg(t));
    return v;
}

// Empty pieces are kept, so "sea, sun,,sky" gives four items: "sea", "sun", an empty one and
// "sky". Entirely empty text gives an empty list, not a list with one empty item.
TPvLkStringArray TPvLkPicasaAlbumApi::ReadKeywords(const QString& text)
{
    TPvLkStringArray out;
    if (text.isEmpty())
        return out;
    for (const QString& piece : text.split(QLatin1Char(',')))
        out.append(piece.trimmed());
    return out;
}

// The conversion to UTC is what makes the closing Z true; without it local clock time would be
// sent as if it were UTC.
QString TPvLkPicasaAlbumApi::WriteDate(pv::TDateTime value)
{
    return pv::toQDateTime(value).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// Must come first in an operation, since it drops header lines and the content type left by the
// previous one; anything set earlier is lost. With a login the user becomes "default", meaning the
// owner of the login, whatever user the caller named. False means that nothing may be sent, either
// because of a bad header value or because the object was cancelled.
bool TPvLkPicasaAlbumApi::begin(const QString& authLine, TPvLkPAURIInfoRec& uri)
{
    ResetExecutionStatus();
    m_headerLines.clear();
    m_sendContentType.clear();
    if (!authLine.isEmpty()) {
        uri.User = QStringLiteral("default");
        if (!checkHeaderValue(authLine))
            return false;
        m_headerLines.append(authLine);
    }
    return !m_cancelled.load();
}

// A header value with a line break would start a header of its own: refused before sending.
bool TPvLkPicasaAlbumApi::checkHeaderValue(const QString& value)
{
    if (!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')))
        return true;
    SetError(QStringLiteral("EPvHeaderError"), QStringLiteral("A header value holds a line break and was not sent."));
    return false;
}

// Sends one request and, when loadReply is set, leaves the parsed reply in m_doc for the caller to
// read and clear. A POST or PUT needs either a stream or a body: the stream wins when both are
// given, and the body is dereferenced without a test when there is no stream. False means that the
// reason is already in the execution status.
bool TPvLkPicasaAlbumApi::request(Send verb, const QString& url, const QByteArray* body, QIODevice* stream,
                                  QByteArray* reply, bool loadReply)
{
    // This also wipes an entry just built in the same document, which is why callers take its text
    // beforehand.
    m_doc->Clear();
    QByteArray raw;
    try {
        TPvJCustomHeaderRec header;
        // The transport gets a pointer to the list, so m_headerLines has to be complete before
        // this point and stay unchanged during the request.
        header.ExtraHeaders = &m_headerLines;
        m_http.SetURL(url);
        m_http.SetCustomHeader(header);
        switch (verb) {
        case Send::Get:
            m_http.Get(raw);
            break;
        case Send::Post:
            // A streamed POST takes its type from m_sendContentType. The streamed PUT below has no
            // such argument, so UpdatePhoto adds a Content-Type header line instead.
            if (stream)
                m_http.PostStreamWithContentType(stream, m_sendContentType, raw);
            else
                m_http.PostRawData(*body, raw);
            break;
        case Send::Put:
            if (stream)
                m_http.PutStream(stream, raw);
            else
                m_http.SendPut(*body, false, raw);
            break;
        case Send::Delete:
            if (!m_http.Delete())
                throw pv::Exception(QStringLiteral("The delete request was not answered."));
            break;
        }
        // A cancel may arrive while the transport is at work and the call still returns. The reply
        // is then discarded and the abort recorded, not a success.
        if (m_cancelled.load()) {
            SetAbortStatus();
            return false;
        }
        // The raw bytes are handed over before parsing, so the caller has them even when the text
        // turns out not to load.
        if (reply)
            *reply = raw;
        TraceResponse(raw);
        if (!loadReply)
            return true;
        QString error;
        if (!m_doc->LoadText(DecodeResponseText(raw, m_charset), &error))
            throw EFeedError(error);
        return true;
    } catch (const pv::Exception& e) {
        // The transport's own status is fetched and recorded together with the exception's class
        // and message, so that its details are not lost.
        TPvLkExecutionStatusRec inner;
        m_http.GetExecutionStatus(inner);
        SetErrorFromStatus(inner, e.className(), e.message());
    } catch (const std::exception& e) {
        TPvLkExecutionStatusRec inner;
        m_http.GetExecutionStatus(inner);
        SetErrorFromStatus(inner, pv::exceptionClassName(e), QString::fromUtf8(e.what()));
    }
    return false;
}

// Works on an entry of a feed and equally on the document's root, which GetPhotoList and sendAlbum
// pass in. A malformed number or date throws partway, leaving the earlier fields filled, so
// callers catch around it.
void TPvLkPicasaAlbumApi::readAlbum(const TPvAtomEntry& entry, TPvLkPAPicasaAlbumInfoRec& a)
{
    a.Published = ReadDate(entry.Value(QStringLiteral("published")));
    a.Updated = ReadDate(entry.Value(QStringLiteral("updated")));
    a.Title = entry.Value(QStringLiteral("title"));
    a.Subtitle = entry.Value(QStringLiteral("subtitle"));
    a.Summary = entry.Value(QStringLiteral("summary"));
    a.Icon = entry.Value(QStringLiteral("icon"));
    a.RightsFlag = isTrue(entry.Value(QStringLiteral("rights")));
    a.Link = entry.LinkHref(QStringLiteral("alternate"));
    const QDomElement author = entry.ChildNode(QStringLiteral("author"));
    a.AuthorName = PvAtom::ChildText(author, QStringLiteral("name"));
    a.AuthorURI = PvAtom::ChildText(author, QStringLiteral("uri"));
    a.AlbumId = entry.Value(QStringLiteral("gphoto:id"));
    a.Name = entry.Value(QStringLiteral("gphoto:name"));
    a.Location = entry.Value(QStringLiteral("gphoto:location"));
    a.Access = readAccess(entry.Value(QStringLiteral("gphoto:access")));
    a.Timestamp = entry.Value(QStringLiteral("gphoto:timestamp"));
    a.NumPhotos = ReadInt(entry.Value(QStringLiteral("gphoto:numphotos")));
    a.User = entry.Value(QStringLiteral("gphoto:user"));
    a.Nickname = entry.Value(QStringLiteral("gphoto:nickname"));
    a.CommentingEnabled = isTrue(entry.Value(QStringLiteral("gphoto:commentingEnabled")));
    a.CommentCount = ReadInt(entry.Value(QStringLiteral("gphoto:commentCount")));
    a.IsBlogger = entry.Value(QStringLiteral("gphoto:albumType")) == QLatin1String("Blogger");
    const QDomElement group = entry.ChildNode(QStringLiteral("media:group"));
    a.MediaTitle = PvAtom::ChildText(group, QStringLiteral("media:title"));
    a.MediaDescription = PvAtom::ChildText(group, QStringLiteral("media:description"));
    a.Keywords = PvAtom::ChildText(group, QStringLiteral("media:keywords"));
    a.Content = mediaContent(group);
    a.Credit = PvAtom::ChildText(group, QStringLiteral("media:credit"));
    a.EditLink = entry.LinkHref(QStringLiteral("edit"), true);
    // Holds the last 16 characters of the edit link, or the whole link when it is shorter.
    a.EditLinkTail = a.EditLink.right(16);
}

// Reads a photo either from an entry in an album's feed (fromFeed) or from the root of a photo's
// own document. The two differ in where the image address is found and in how the page link is
// chosen. Thumbnails are appended, so the record should come in fresh.
void TPvLkPicasaAlbumApi::readPhoto(const TPvAtomEntry& entry, TPvLkPAPicasaPhotoInfoRec& p, bool fromFeed)
{
    p.EntryId = entry.Value(QStringLiteral("id"));
    p.Published = ReadDate(entry.Value(QStringLiteral("published")));
    p.Updated = ReadDate(entry.Value(QStringLiteral("updated")));
    p.Title = entry.Value(QStringLiteral("title"));
    p.Subtitle = entry.Value(QStringLiteral("subtitle"));
    p.Icon = entry.Value(QStringLiteral("icon"));
    p.Summary = entry.Value(QStringLiteral("summary"));
    const QDomElement author = entry.ChildNode(QStringLiteral("author"));
    p.AuthorName = PvAtom::ChildText(author, QStringLiteral("name"));
    p.AuthorURI = PvAtom::ChildText(author, QStringLiteral("uri"));
    p.PhotoId = entry.Value(QStringLiteral("gphoto:id"));
    p.Version = entry.Value(QStringLiteral("gphoto:version"));
    p.Position = entry.Value(QStringLiteral("gphoto:position"));
    p.AlbumId = entry.Value(QStringLiteral("gphoto:albumid"));
    p.Width = ReadInt(entry.Value(QStringLiteral("gphoto:width")));
    p.Height = ReadInt(entry.Value(QStringLiteral("gphoto:height")));
    p.Size = ReadInt(entry.Value(QStringLiteral("gphoto:size")));
    p.Client = entry.Value(QStringLiteral("gphoto:client"));
    p.Checksum = entry.Value(QStringLiteral("gphoto:checksum"));
    p.Timestamp = entry.Value(QStringLiteral("gphoto:timestamp"));
    const QDomElement exif = entry.ChildNode(QStringLiteral("exif:tags"));
    p.FStop = PvAtom::ChildText(exif, QStringLiteral("exif:fstop"));
    p.Distance = PvAtom::ChildText(exif, QStringLiteral("exif:distance"));
    p.Exposure = PvAtom::ChildText(exif, QStringLiteral("exif:exposure"));
    p.Flash = isTrue(PvAtom::ChildText(exif, QStringLiteral("exif:flash")));
    p.FocalLength = PvAtom::ChildText(exif, QStringLiteral("exif:focallength"));
    p.ISO = PvAtom::ChildText(exif, QStringLiteral("exif:iso"));
    p.ImageUniqueId = PvAtom::ChildText(exif, QStringLiteral("exif:imageUniqueID"));
    p.CommentingEnabled = isTrue(entry.Value(QStringLiteral("gphoto:commentingEnabled")));
    p.CommentCount = ReadInt(entry.Value(QStringLiteral("gphoto:commentCount")));
    const QDomElement group = entry.ChildNode(QStringLiteral("media:group"));
    p.MediaTitle = PvAtom::ChildText(group, QStringLiteral("media:title"));
    p.MediaDescription = PvAtom::ChildText(group, QStringLiteral("media:description"));
    p.Keywords = PvAtom::ChildText(group, QStringLiteral("media:keywords"));
    p.Content = mediaContent(group);
    for (const QDomElement& t : PvAtom::Children(group, QStringLiteral("media:thumbnail"))) {
        TPvLkPAPhotoInfoRec r;
        r.URL = t.attribute(QStringLiteral("url"));
        r.Height = ReadInt(t.attribute(QStringLiteral("height")));
        r.Width = ReadInt(t.attribute(QStringLiteral("width")));
        // Thumbnails take over the type of the main image, so p.Content must be filled before this
        // loop.
        r.MimeType = p.Content.MimeType;
        p.Thumbnails.append(r);
    }
    p.Credit = PvAtom::ChildText(group, QStringLiteral("media:credit"));
    p.KeywordList = ReadKeywords(p.Keywords);
    // In an album feed the image address is the src attribute of the content element; for a
    // photo's own document it comes from the media group.
    const QString src = fromFeed ? entry.ChildNode(QStringLiteral("content")).attribute(QStringLiteral("src"))
                                 : p.Content.URL;
    photoAddresses(src, p.Width, p.PhotoURL, p.SmallPhotoURL);
    // When several links share a relation, the last one wins. For feed entries the alternate link
    // is then set again through LinkHref.
    for (const TPvAtomLink& l : entry.GetLinks()) {
        const QString rel = l.GetRel();
        if (rel == QLatin1String("alternate"))
            p.Link = l.GetHref();
        else if (rel == QLatin1String("edit"))
            p.EditLink = l.GetHref();
        else if (rel == QLatin1String("media-edit"))
            p.MediaEditLink = l.GetHref();
    }
    if (fromFeed)
        p.Link = entry.LinkHref(QStringLiteral("alternate"));
}

// The photo of the document's root, its entries being the comments.
bool TPvLkPicasaAlbumApi::readOnePhoto(TPvLkPAPicasaGetPhotoResultRec& result)
{
    // Comments and thumbnails are appended to the caller's result, so a reused result would
    // collect those of several photos. If a date or number is malformed, the error is recorded and
    // what was read so far stays in the result. The document is cleared on both ways out.
    try {
        readPhoto(*m_doc, result.Photo, false);
        for (const TPvAtomEntry& e : m_doc->GetEntries()) {
            TPvLkPACommentInfoRec c;
            c.Published = ReadDate(e.Value(QStringLiteral("published")));
            c.Updated = ReadDate(e.Value(QStringLiteral("updated")));
            c.Title = e.Value(QStringLiteral("title"));
            c.Content = e.Value(QStringLiteral("summary"));
            const QDomElement author = e.ChildNode(QStringLiteral("author"));
            c.AuthorName = PvAtom::ChildText(author, QStringLiteral("name"));
            c.AuthorURI = PvAtom::ChildText(author, QStringLiteral("uri"));
            c.CommentId = e.Value(QStringLiteral("gphoto:id"));
            c.Link = e.LinkHref(QStringLiteral("alternate"));
            result.Photo.Comments.append(c);
        }
        m_doc->Clear();
        return true;
    } catch (const std::exception& e) {
        SetExceptionError(e);
    }
    m_doc->Clear();
    return false;
}

bool TPvLkPicasaAlbumApi::GetPhotoVersion(const QString& authLine, const QString& albumId, const QString& photoId,
                                          QString& version)
{
    // This record only satisfies begin; the address below is written out by hand for the user
    // "default", so the call needs the owner's login line.
    TPvLkPAURIInfoRec uri;
    if (!begin(authLine, uri))
        return false;
    // Both ids go in with one arg call, which replaces the markers in a single pass. With two
    // chained calls, an escape such as %2F in the encoded album id would be taken for the marker
    // %2.
    const QString url = m_dataHost + QStringLiteral("/data/entry/api/user/default/albumid/%1/photoid/%2").arg(PvPhotoReply::EncodeValue(albumId), PvPhotoReply::EncodeValue(photoId));
    if (!request(Send::Get, url, nullptr, nullptr, nullptr))
        return false;
    // The output is assigned on success only; after a failure the caller's text is unchanged.
    version = m_doc->Value(QStringLiteral("gphoto:version"));
    m_doc->Clear();
    return true;
}

// Fetches the album's entry and returns its edit link, which can be put into the URL field of a
// later update or delete, where BuildURL uses it as it stands.
bool TPvLkPicasaAlbumApi::GetAlbumEditLink(const QString& authLine, const QString& albumId, QString& link)
{
    TPvLkPAURIInfoRec uri;
    if (!begin(authLine, uri))
        return false;
    const QString url = m_dataHost + QStringLiteral("/data/entry/api/user/default/albumid/%1").arg(PvPhotoReply::EncodeValue(albumId));
    if (!request(Send::Get, url, nullptr, nullptr, nullptr))
        return false;
    link = m_doc->LinkHref(QStringLiteral("edit"));
    m_doc->Clear();
    return true;
}

bool TPvLkPicasaAlbumApi::GetPhotoEditLink(bool mediaLink, const QString& authLine, const QString& albumId,
                                           const QString& photoId, QString& link)
{
    TPvLkPAURIInfoRec uri;
    if (!begin(authLine, uri))
        return false;
    const QString url = m_dataHost + QStringLiteral("/data/entry/api/user/default/albumid/%1/photoid/%2").arg(PvPhotoReply::EncodeValue(albumId), PvPhotoReply::EncodeValue(photoId));
    if (!request(Send::Get, url, nullptr, nullptr, nullptr))
        return false;
    // "media-edit" is the address for replacing the image data, "edit" the one for changing the
    // entry that describes it.
    link = m_doc->LinkHref(mediaLink ? QStringLiteral("media-edit") : QStringLiteral("edit"));
    m_doc->Clear();
    return true;
}

void TPvLkPicasaAlbumApi::GetAlbumList(TPvLkPAPicasaGetAlbumListInfoRec info, TPvLkPAPicasaGetAlbumListResultRec& r)
{
    if (!begin(info.AuthLine, info.URI))
        return;
    // Level, kind, projection and access are fixed after begin, so values the caller gave for them
    // are ignored; paging, search and sizes still count.
    info.URI.Level = 0;
    info.URI.Kind = 1;
    info.URI.Projection = 1;
    // Without a login "&access=public" is sent. With one, 0 selects the empty text and the
    // parameter is left out.
    info.URI.Access = info.AuthLine.isEmpty() ? 2 : 0;
    bool ok = request(Send::Get, BuildURL(true, 0, info.URI), nullptr, nullptr, &r.Reply);
    if (ok) {
        try {
            const TPvLkPicasaXML& d = *m_doc;
            r.Updated = ReadDate(d.Value(QStringLiteral("updated")));
            r.Title = d.Value(QStringLiteral("title"));
            r.Subtitle = d.Value(QStringLiteral("subtitle"));
            r.Icon = d.Value(QStringLiteral("icon"));
            r.User = d.Value(QStringLiteral("gphoto:user"));
            r.Nickname = d.Value(QStringLiteral("gphoto:nickname"));
            r.Thumbnail = d.Value(QStringLiteral("gphoto:thumbnail"));
            const QDomElement author = d.ChildNode(QStringLiteral("author"));
            r.AuthorName = PvAtom::ChildText(author, QStringLiteral("name"));
            r.AuthorURI = PvAtom::ChildText(author, QStringLiteral("uri"));
            r.Generator = d.Value(QStringLiteral("generator"));
            r.GeneratorURI = d.ChildNode(QStringLiteral("generator")).attribute(QStringLiteral("uri"));
            r.Link = d.LinkHref(QStringLiteral("alternate"));
            for (const TPvAtomEntry& e : d.GetEntries()) {
                TPvLkPAPicasaAlbumInfoRec a;
                readAlbum(e, a);
                r.Albums.append(a);
                // The keywords of the albums are joined in feed order without removing duplicates:
                // two albums tagged "sea" put it in twice.
                r.Keywords += ReadKeywords(a.Keywords);
            }
        } catch (const std::exception& e) {
            SetExceptionError(e);
            ok = false;
        }
    }
    m_doc->Clear();
    // Only a failed album list has code 13 replaced by 137; other codes pass unchanged. Callers
    // that test for 13 after other operations must test for 137 here.
    if (!ok && m_status.ErrorCode == 13)
        m_status.ErrorCode = 137;
}

void TPvLkPicasaAlbumApi::GetPhotoList(TPvLkPAPicasaGetPhotoListInfoRec info, TPvLkPAPicasaGetPhotoListResultRec& r)
{
    if (!begin(info.AuthLine, info.URI))
        return;
    info.URI.Level = 1;
    info.URI.Kind = 2;
    info.URI.Projection = 1;
    if (request(Send::Get, BuildURL(true, 0, info.URI), nullptr, nullptr, &r.Reply)) {
        try {
            TPvLkPAPicasaAlbumInfoRec a;
            // The root of an album's photo feed describes the album itself, so it is read like an
            // album entry and copied into the result, and the entries below are the photos.
            readAlbum(*m_doc, a);
            r.Updated = a.Updated;
            r.Title = a.Title;
            r.RightsFlag = a.RightsFlag;
            r.Icon = a.Icon;
            r.Link = a.Link;
            r.AuthorName = a.AuthorName;
            r.AuthorURI = a.AuthorURI;
            r.AlbumId = a.AlbumId;
            r.Name = a.Name;
            r.Location = a.Location;
            r.Access = a.Access;
            r.Timestamp = a.Timestamp;
            r.NumPhotos = a.NumPhotos;
            r.User = a.User;
            r.Nickname = a.Nickname;
            r.CommentingEnabled = a.CommentingEnabled;
            r.CommentCount = a.CommentCount;
            for (const TPvAtomEntry& e : m_doc->GetEntries()) {
                TPvLkPAPicasaPhotoInfoRec p;
                readPhoto(e, p, true);
                r.Photos.append(p);
            }
        } catch (const std::exception& e) {
            // Photos read before the faulty entry stay in the list, so the status has to be
            // checked before the list is taken as complete.
            SetExceptionError(e);
        }
    }
    m_doc->Clear();
}

void TPvLkPicasaAlbumApi::GetPhoto(TPvLkPAPicasaGetPhotoInfoRec info, TPvLkPAPicasaGetPhotoResultRec& r)
{
    if (!begin(info.AuthLine, info.URI))
        return;
    info.URI.Level = 2;
    // Asking for the comment kind makes the photo the root of the reply and its comments the
    // entries, the shape readOnePhoto expects. Photo 7 of album 42 gives
    // "/albumid/42/photoid/7?kind=comment" at the end of the address.
    info.URI.Kind = 3;
    info.URI.Projection = 1;
    if (request(Send::Get, BuildURL(true, 0, info.URI), nullptr, nullptr, &r.Reply))
        readOnePhoto(r);
}

// Builds the entry in m_doc, discarding what it held, and returns it as text. Empty fields are
// left out instead of being sent as empty elements, but the commenting flag and both dates are
// written every time.
QString TPvLkPicasaAlbumApi::albumEntry(const TPvLkPAPicasaAddAlbumInfoRec& info)
{
    TPvLkPicasaXML& d = *m_doc;
    d.Clear();
    d.NewRoot(QStringLiteral("entry"));
    d.AddRootAttribute(QStringLiteral("xmlns"), kAtomNS);
    d.AddRootAttribute(QStringLiteral("xmlns:media"), kMediaNS);
    d.AddRootAttribute(QStringLiteral("xmlns:gphoto"), kPhotoNS);
    d.NewGenerator(QStringLiteral("3.0"));
    if (!info.URI.AlbumId.isEmpty())
        d.NewNode(QStringLiteral("gphoto:id"), info.URI.AlbumId);
    if (!info.URI.AlbumName.isEmpty())
        d.NewNode(QStringLiteral("gphoto:name"), info.URI.AlbumName);
    const TPvLkPAPicasaAlbumPropertyRec& a = info.Album;
    if (!a.Title.isEmpty())
        d.NewTitle(a.Title);
    if (!a.Summary.isEmpty())
        d.NewSummary(a.Summary);
    if (!a.Location.isEmpty())
        d.NewNode(QStringLiteral("gphoto:location"), a.Location);
    // Only 1 to 3 have a text in kAccessText; for other values the element is omitted.
    if (info.URI.Access >= 1 && info.URI.Access <= 3)
        d.NewNode(QStringLiteral("gphoto:access"), QLatin1String(kAccessText[info.URI.Access]));
    d.NewNode(QStringLiteral("gphoto:commentingEnabled"),
              a.CommentingEnabled ? QStringLiteral("true") : QStringLiteral("false"));
    if (!a.Timestamp.isEmpty())
        d.NewNode(QStringLiteral("gphoto:timestamp"), a.Timestamp);
    if (!a.Keywords.isEmpty()) {
        // Keywords belong inside a media group, so an empty group is created first and the
        // keywords are added as its child. The media prefix relies on the namespace declared on
        // the root.
        QDomElement group = d.NewNode(QStringLiteral("media:group"), QString()).Node();
        PvAtom::AppendText(group, QStringLiteral("media:keywords"), a.Keywords);
    }
    // The category states what kind of item the entry is; the upload and tag entries differ here
    // in the suffix, "#photo" or "#tag".
    d.NewCategory(kKindScheme, kPhotoNS + QStringLiteral("#album"));
    d.NewNode(QStringLiteral("published"), WriteDate(a.Published));
    d.NewNode(QStringLiteral("updated"), WriteDate(a.Updated));
    return d.SaveText();
}

// Adding and updating send the same entry; only the address kind and the verb differ.
void TPvLkPicasaAlbumApi::sendAlbum(TPvLkPAPicasaAddAlbumInfoRec& info, bool update, TPvLkPAPicasaAddAlbumResultRec& r)
{
    if (!begin(info.AuthLine, info.URI))
        return;
    // An update is a PUT to the album's entry, an addition a POST to the feed. The level is not
    // set here, so the caller chooses it: 0 for the user's feed, 1 for an existing album.
    const QString url = BuildURL(false, update ? 1 : 0, info.URI);
    // The text must be taken now, because request clears the document the entry was built in.
    const QString text = albumEntry(info);
    TraceRequest(text);
    const QByteArray body = EncodeRequestText(text, 3);
    if (request(update ? Send::Put : Send::Post, url, &body, nullptr, &r.Reply)) {
        try {
            readAlbum(*m_doc, r.Album);
            r.KeywordList = ReadKeywords(r.Album.Keywords);
        } catch (const std::exception& e) {
            SetExceptionError(e);
        }
    }
    m_doc->Clear();
}

void TPvLkPicasaAlbumApi::AddAlbum(TPvLkPAPicasaAddAlbumInfoRec info, TPvLkPAPicasaAddAlbumResultRec& r)
{
    sendAlbum(info, false, r);
}

void TPvLkPicasaAlbumApi::UpdateAlbum(TPvLkPAPicasaUpdateAlbumInfoRec info, TPvLkPAPicasaAddAlbumResultRec& r)
{
    sendAlbum(info, true, r);
}

bool TPvLkPicasaAlbumApi::DeleteAlbum(TPvLkPAPicasaDeleteAlbumInfoRec info)
{
    // The transport adds the method override line itself.
    if (!begin(info.AuthLine, info.URI))
        return false;
    // The reply to a deletion is not parsed, so an empty answer is no error. The caller's level
    // decides what is deleted: 1 addresses the album, 2 the photo.
    return request(Send::Delete, BuildURL(false, 1, info.URI), nullptr, nullptr, nullptr, false);
}

bool TPvLkPicasaAlbumApi::DeletePhoto(TPvLkPAPicasaDeletePhotoInfoRec info)
{
    // The same request serves both, as only the address differs. The record must carry level 2 and
    // the photo id, or a ready URL; with level 1 the address would be that of the whole album.
    return DeleteAlbum(info);
}

void TPvLkPicasaAlbumApi::AddPhotoTags(TPvLkPAPicasaAddPhotoTagsInfoRec info, TPvLkPAPicasaAddPhotoTagsResultRec& r)
{
    if (!begin(info.AuthLine, info.URI))
        return;
    const QString url = BuildURL(false, 0, info.URI);
    TPvLkPicasaXML& d = *m_doc;
    d.Clear();
    d.NewRoot(QStringLiteral("entry"));
    d.AddRootAttribute(QStringLiteral("xmlns"), kAtomNS);
    d.NewTitle(info.TagName);
    d.NewCategory(kKindScheme, kPhotoNS + QStringLiteral("#tag"));
    const QString text = d.SaveRootText();
    TraceRequest(text);
    const QByteArray body = EncodeRequestText(text, 3);
    // The reply is still parsed, so text that does not load is recorded as an error, but of its
    // content only the raw bytes reach the result.
    request(Send::Post, url, &body, nullptr, &r.Reply);
    m_doc->Clear();
}

void TPvLkPicasaAlbumApi::UploadPhoto(TPvLkPAPicasaUploadPhotoInfoRec info, TPvLkPAPicasaGetPhotoResultRec& r)
{
    if (!begin(info.AuthLine, info.URI))
        return;
    // Both values end up in header lines, so they are checked before anything is stored or sent.
    if (!checkHeaderValue(info.MimeType) || !checkHeaderValue(info.Slug))
        return;
    if (!info.Stream) {
        SetError(QStringLiteral("EPvArgumentError"), QStringLiteral("No photo data was given."));
        return;
    }
    // The body's own type replaces the profile's; it goes out as the one Content-Type line.
    m_sendContentType = info.MimeType;
    // The Slug header proposes a name for the new photo. It follows the login line, which begin
    // has already put into the list.
    m_headerLines << QStringLiteral("Slug: ") + info.Slug;
    // The stream stays with the caller and must remain open and readable until this call returns.
    if (request(Send::Post, BuildURL(false, 0, info.URI), nullptr, info.Stream, &r.Reply))
        readOnePhoto(r);
}

void TPvLkPicasaAlbumApi::UpdatePhoto(TPvLkPAPicasaUpdatePhotoInfoRec info, TPvLkPAPicasaGetPhotoResultRec& r)
{
    if (!begin(info.AuthLine, info.URI))
        return;
    if (!checkHeaderValue(info.MimeType) || !checkHeaderValue(info.Slug))
        return;
    if (!info.Stream) {
        SetError(QStringLiteral("EPvArgumentError"), QStringLiteral("No photo data was given."));
        return;
    }
    // Here the type travels as a header line, since the streamed PUT in request does not use
    // m_sendContentType.
    m_headerLines << QStringLiteral("Content-Type: ") + info.MimeType << QStringLiteral("Slug: ") + info.Slug;
    // Target 2 addresses the media itself, so the image is replaced; UpdatePhotoMetaData uses
    // target 1 to change the description alone.
    if (request(Send::Put, BuildURL(false, 2, info.URI), nullptr, info.Stream, &r.Reply))
        readOnePhoto(r);
}

void TPvLkPicasaAlbumApi::UpdatePhotoMetaData(TPvLkPAPicasaUpdatePhotoMetaDataInfoRec info,
                                              TPvLkPAPicasaGetPhotoResultRec& r)
{
    if (!begin(info.AuthLine, info.URI))
        return;
    const QString url = BuildURL(false, 1, info.URI);
    TPvLkPicasaXML& d = *m_doc;
    d.Clear();
    d.NewRoot(QStringLiteral("entry"));
    d.AddRootAttribute(QStringLiteral("xmlns"), kAtomNS);
    d.AddRootAttribute(QStringLiteral("xmlns:gphoto"), kPhotoNS);
    d.NewGenerator(QStringLiteral("3.0"));
    // The title is sent both as the Atom title and as the photo's name; an empty one sends
    // neither.
    if (!info.Title.isEmpty()) {
        d.NewTitle(info.Title);
        d.NewNode(QStringLiteral("gphoto:name"), info.Title);
    }
    if (!info.Summary.isEmpty())
        d.NewSummary(info.Summary);
    // The table holds pointers into info, which is this method's own copy and outlives the loop.
    // Empty values are skipped, so a field left blank is not sent at all.
    const std::pair<const char*, const QString*> optional[] = {{"gphoto:client", &info.Client},
                                                               {"gphoto:checksum", &info.Checksum},
                                                               {"gphoto:rotation", &info.Rotation},
                                                               {"gphoto:timestamp", &info.Timestamp}};
    for (const auto& [name, value] : optional)
        if (!value->isEmpty())
            d.NewNode(QLatin1String(name), *value);
    d.NewNode(QStringLiteral("gphoto:commentingEnabled"),
              info.CommentingEnabled ? QStringLiteral("true") : QStringLiteral("false"));
    d.NewCategory(kKindScheme, kPhotoNS + QStringLiteral("#photo"));
    d.NewNode(QStringLiteral("published"), WriteDate(info.Published));
    d.NewNode(QStringLiteral("updated"), WriteDate(info.Updated));
    // As in sendAlbum, the text is taken before request empties the document.
    const QString text = d.SaveRootText();
    TraceRequest(text);
    const QByteArray body = EncodeRequestText(text, 3);
    if (request(Send::Put, url, &body, nullptr, &r.Reply))
        readOnePhoto(r);
}

void TPvLkPicasaAlbumApi::UploadPhotoWithMeta(TPvLkPAPicasaUploadPhotoWithMetaInfoRec info,
                                              TPvLkPAPicasaUploadPhotoWithMetaResultRec& r)
{
    const QString authLine = info.AuthLine;
    info.AuthLine.clear(); // appended after the content-type lines below
    // begin gets an empty login line so that it adds none to the list. The steps it would have
    // taken for a login, setting the user to "default" and checking the line for breaks, are
    // therefore done by hand below.
    if (!begin(QString(), info.URI))
        return;
    if (!authLine.isEmpty())
        info.URI.User = QStringLiteral("default");
    // The title is checked because it becomes the Slug header, and the MIME type because it is
    // written into the header of the second body part.
    if (!checkHeaderValue(authLine) || !checkHeaderValue(info.MimeType) || !checkHeaderValue(info.Title))
        return;
    if (!info.Stream) {
        SetError(QStringLiteral("EPvArgumentError"), QStringLiteral("No photo data was given."));
        return;
    }
    // The photo and its description travel in one POST as two related parts. This has to follow
    // begin, which clears the content type.
    m_sendContentType = QStringLiteral("multipart/related; boundary=\"%1\"").arg(kBoundary);
    m_headerLines << QStringLiteral("MIME-Version: 1.0");
    if (!authLine.isEmpty())
        m_headerLines << authLine;
    m_headerLines << QStringLiteral("Slug: ") + info.Title;
    const QString url = BuildURL(false, 0, info.URI);

    TPvLkPicasaXML& d = *m_doc;
    d.Clear();
    d.NewRoot(QStringLiteral("entry"));
    d.AddRootAttribute(QStringLiteral("xmlns"), kAtomNS);
    d.NewGenerator(QStringLiteral("3.0"));
    if (!info.Title.isEmpty())
        d.NewTitle(info.Title);
    if (!info.Summary.isEmpty())
        d.NewSummary(info.Summary);
    d.NewCategory(kKindScheme, kPhotoNS + QStringLiteral("#photo"));
    d.NewNode(QStringLiteral("published"), WriteDate(info.Published));
    d.NewNode(QStringLiteral("updated"), WriteDate(info.Updated));
    const QString entry = d.SaveRootText();
    TraceRequest(entry);

    QByteArray body;
    // The body is a delimiter, a header, a blank line and the entry, then the same again with the
    // photo's bytes, then the closing delimiter with two extra dashes. The line break before a
    // delimiter belongs to the delimiter, so it does not become part of the photo.
    body += "\r\n--" + kBoundary.toLatin1() + "\r\nContent-Type: application/atom+xml\r\n\r\n";
    body += entry.toUtf8();
    body += "\r\n--" + kBoundary.toLatin1() + "\r\nContent-Type: " + info.MimeType.toUtf8() + "\r\n\r\n";
    // A stream that can seek is rewound, so the whole photo goes out even if it was read before. A
    // sequential one cannot be rewound and is sent from where it stands.
    if (!info.Stream->isSequential())
        info.Stream->seek(0);
    // The whole photo is copied into memory next to the entry, so memory use grows with its size.
    body += info.Stream->readAll();
    body += "\r\n--" + kBoundary.toLatin1() + "--";
    // The buffer works on body without copying it, so body must stay alive and unchanged until
    // request returns.
    QBuffer stream(&body);
    stream.open(QIODevice::ReadOnly);
    if (request(Send::Post, url, nullptr, &stream, &r.Reply))
        readOnePhoto(r);
}
