#pragma once
// Small readers shared by the photo clients: element searches over a reply document, the site
// address of an account's endpoint, and the transport proxy of a client.
#include <QDomElement>
#include <QList>
#include <QString>

struct TPvLkPAHostInfoRec;
struct TPvProxyRec;
class TPvLkGeneral;

namespace PvPhotoReply {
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
} // namespace PvPhotoReply
