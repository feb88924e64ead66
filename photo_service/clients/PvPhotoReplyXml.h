#pragma once
// Small readers shared by the photo clients: element searches over a reply document, the site
// address of an account's endpoint, and the transport proxy of a client.
#include "companion/PvInetService/PvInetServiceIntf.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class QIODevice;

struct TPvLkPAHostInfoRec;
class TPvLkGeneral;

namespace PvPhotoReply {
// Album id of an account's default web album; operations on it act on the account's photos.
inline const QString kDefaultAlbum = QStringLiteral("PV_LK_DEFAULT_ALBUM");
// The extra photo fields asked for by album listings and searches.
inline const QString kPhotoExtras =
    QStringLiteral("date_taken,date_upload,icon_server,license,owner_name,original_format,last_update,tags,geo");
// A value percent-encoded for a query or one path segment ("/" included).
QString EncodeValue(const QString& value);
// A server's reply read into doc, once streamed through the reply limits: raises pv::EInputLimit for a
// document type, nesting past "Reply Depth" or a size past "Reply Size" before any tree is built.
// Otherwise as QDomDocument::setContent: false, with the parser's error, for text that is not XML.
bool LoadDocument(QDomDocument& doc, const QString& text, QString* error = nullptr, int* line = nullptr);
bool LoadDocument(QDomDocument& doc, const QByteArray& raw, QString* error = nullptr, int* line = nullptr);
// The first element of that name below from (depth-first, document order); null when none.
QDomElement First(const QDomElement& from, const QString& name);
// Every element of that name below from, in document order.
QList<QDomElement> All(const QDomElement& from, const QString& name);
// Scheme, host and port of the endpoint, without its path.
QString SiteURL(const TPvLkPAHostInfoRec& host);
// The proxy a client's transfers go through.
TPvProxyRec TransportProxy(const TPvLkGeneral& client, bool https);
// Lower-case hexadecimal MD5 of the UTF-8 text.
QString MD5Lower(const QString& text);
// The multipart post of PvInetService; raises when the library lacks it.
pv::IntfPtr<IPvHTTPPostFile> BindHTTPPost();
// A multipart body: the text fields in order, then one file part. The file is read from its own
// device while sending, never copied; a sequential source is read into the body first. The result
// is open and at its start; contentType receives the body's type with its boundary.
std::unique_ptr<QIODevice> MultipartBody(const QList<QPair<QString, QString>>& fields, const QString& fileField,
                                         const QString& fileName, const QString& fileType, QIODevice* file,
                                         QString& contentType);
// A signed upload body: the fields in order, "api_sig" signed over them with the secret first,
// then the photo part. The photo is read from its own device while sending, never copied; a
// sequential photo source is read into the body first. The result is open and at its start.
std::unique_ptr<QIODevice> SignedUploadBody(const QString& secret, const QList<QPair<QString, QString>>& fields,
                                            QIODevice* photo, QString& contentType);
} // namespace PvPhotoReply
