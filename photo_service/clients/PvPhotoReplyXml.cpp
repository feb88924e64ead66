/*
 * Helpers for both sides of a photo service request. On the reply side, text passes
 * pv::CheckXmlReply before a tree is built, and First and All search that tree with an iterative
 * walk. On the request side, the site address and proxy are derived from settings and upload
 * bodies are composed: SignedUploadBody adds a signature field and hands over to MultipartBody,
 * which frames a seekable file with TPvChainedBody. The functions keep no state between calls, but
 * a chained body points at the caller's device, which must outlive it.
 */
#include "photo_service/clients/PvPhotoReplyXml.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvInputLimits.h"
#include "foundation/PvLibUtils.h"
#include "foundation/PvMultiPartFormDataStream.h"
#include "photo_service/clients/PvLkPhotoApi.h"

#include <QCryptographicHash>
#include <cstring>

namespace {

// The element after e in document order, staying below root; null at the end. Walks the tree by its
// own links, so no depth of a reply reaches the stack.
QDomElement nextBelow(const QDomElement& e, const QDomElement& root)
{
    const QDomElement child = e.firstChildElement();
    if (!child.isNull())
        return child;
    // With no child left, climb until an ancestor has a next sibling. For a root holding a, with
    // child b, and then c, the step after b climbs to a and returns c. Stopping at root keeps the
    // walk from entering root's own siblings.
    for (QDomElement at = e; !at.isNull() && at != root; at = at.parentNode().toElement()) {
        const QDomElement sibling = at.nextSiblingElement();
        if (!sibling.isNull())
            return sibling;
    }
    return {};
}

} // namespace

bool PvPhotoReply::LoadDocument(QDomDocument& doc, const QString& text, QString* error, int* line)
{
    // This raises instead of returning false, and doc is still untouched at that point, so callers
    // have two kinds of failure to handle.
    pv::CheckXmlReply(text);
    return static_cast<bool>(doc.setContent(text, error, line));
}

bool PvPhotoReply::LoadDocument(QDomDocument& doc, const QByteArray& raw, QString* error, int* line)
{
    pv::CheckXmlReply(raw);
    // Raw bytes leave the decoding to the parser, which follows the encoding the XML declares; the
    // QString overload is for text already decoded.
    return static_cast<bool>(doc.setContent(raw, error, line));
}

QString PvPhotoReply::EncodeValue(const QString& value)
{
    return TPvLibUtils::URLEncode(value, true);
}

QDomElement PvPhotoReply::First(const QDomElement& from, const QString& name)
{
    // The search starts at the first child, so from itself is never a match. Names are compared
    // with their prefix, and a null from simply yields null.
    for (QDomElement c = from.firstChildElement(); !c.isNull(); c = nextBelow(c, from))
        if (c.tagName() == name)
            return c;
    return {};
}

QList<QDomElement> PvPhotoReply::All(const QDomElement& from, const QString& name)
{
    QList<QDomElement> out;
    // The walk goes on into a matching element, so a match nested in another match is listed too,
    // after its parent.
    for (QDomElement c = from.firstChildElement(); !c.isNull(); c = nextBelow(c, from))
        if (c.tagName() == name)
            out.append(c);
    return out;
}

QString PvPhotoReply::SiteURL(const TPvLkPAHostInfoRec& host)
{
    // EndPoint is expected without a scheme, as the text before its first slash becomes the host.
    // "host/services" with Https and Port 8443 gives host:8443; Port 443 adds nothing, and a port
    // already written in EndPoint wins over Port.
    const QString name = host.EndPoint.section(QLatin1Char('/'), 0, 0);
    QString url = (host.Https ? QStringLiteral("https://") : QStringLiteral("http://")) + name;
    if (!name.contains(QLatin1Char(':')) && host.Port != (host.Https ? 443 : 80))
        url += QLatin1Char(':') + QString::number(host.Port);
    return url;
}

TPvProxyRec PvPhotoReply::TransportProxy(const TPvLkGeneral& client, bool https)
{
    TPvProxyRec p;
    p.Secure = https;
    const TPvLkUseProxyRec& use = client.EffectiveProxy();
    if (use.UseProxy) {
        p.ProxyType = client.TransportProxyType();
        p.Host = use.Proxy.Host;
        p.Port = use.Proxy.Port;
        p.UserName = use.Proxy.Authentication.UserName;
        p.Password = use.Proxy.Authentication.Password;
        // The credentials are copied either way; only this flag says whether the proxy asks for
        // them.
        p.Flag = use.Proxy.NeedAuthentication ? 1 : 0;
    }
    return p;
}

QString PvPhotoReply::MD5Lower(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex()).toLower();
}

pv::IntfPtr<IPvHTTPPostFile> PvPhotoReply::BindHTTPPost()
{
    pv::IntfPtr<IPvHTTPPostFile> post =
        pv::bindExport<IPvHTTPPostFile>(QStringLiteral("PvInetService"), QStringLiteral("HTTPPost"));
    if (!post)
        throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("HTTPPost")));
    return post;
}

namespace {

// Head bytes, then a random-access device, then tail bytes, read as one body.
class TPvChainedBody final : public QIODevice {
public:
    TPvChainedBody(QByteArray head, QIODevice* middle, QByteArray tail)
        : m_head(std::move(head)), m_middle(middle), m_middleSize(middle ? middle->size() : 0), m_tail(std::move(tail))
    {
        // Unbuffered matters: readData finds its place from pos(), and read-ahead would leave
        // pos() trailing behind the bytes already fetched.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Being random-access lets a sender learn the full length beforehand and seek back to repeat
    // the body.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_head.size() + m_middleSize + m_tail.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 done = 0;
        qint64 at = pos();
        // One call may cross sections. With a head of 100 bytes and a file of 1000, reading 300
        // from the start takes 100 from the head and 200 from the file; the next call starts at
        // 300, which is file offset 200.
        while (done < maxSize && at < size()) {
            qint64 n = 0;
            if (at < m_head.size()) {
                n = std::min(maxSize - done, m_head.size() - at);
                memcpy(data + done, m_head.constData() + at, static_cast<size_t>(n));
            } else if (at < m_head.size() + m_middleSize) {
                const qint64 inner = at - m_head.size();
                // Offsets count from the file's first byte, so the whole file is sent wherever the
                // caller left its position, and a device moved between reads is put back.
                if (m_middle->pos() != inner && !m_middle->seek(inner))
                    return done > 0 ? done : -1;
                n = m_middle->read(data + done, std::min(maxSize - done, m_middleSize - inner));
                // A file that ends early or fails must leave the loop, since neither counter would
                // advance. Bytes already gathered are returned first, and a repeat of the failure
                // then gives -1.
                if (n <= 0)
                    return done > 0 ? done : -1;
            } else {
                const qint64 inner = at - m_head.size() - m_middleSize;
                n = std::min(maxSize - done, m_tail.size() - inner);
                memcpy(data + done, m_tail.constData() + inner, static_cast<size_t>(n));
            }
            done += n;
            at += n;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    QIODevice* m_middle;
    // Taken once at construction, so the announced size stays fixed; the file must not change
    // length while it is being sent.
    qint64 m_middleSize;
    QByteArray m_tail;
};

} // namespace

std::unique_ptr<QIODevice> PvPhotoReply::MultipartBody(const QList<QPair<QString, QString>>& fields,
                                                      const QString& fileField, const QString& fileName,
                                                      const QString& fileType, QIODevice* file, QString& contentType)
{
    auto parts = std::make_unique<TPvMultiPartFormDataStream>();
    parts->SetUTF8(true);
    for (const auto& f : fields)
        parts->AddFormField(f.first, f.second);
    contentType = parts->ContentType();
    // A sequential device has no reliable total size and cannot seek, so TPvChainedBody could not
    // serve it.
    if (!file || file->isSequential()) {
        parts->AddFile(fileField, fileName, fileType, file);
        parts->CloseParts();
        return parts;
    }
    // The part's header without content; the file follows from its own device.
    parts->AddFile(fileField, fileName, fileType, nullptr);
    // CloseParts is not called on this path, because the buffer must end right where the file's
    // bytes begin. The closing delimiter is made by hand instead: boundary "abc" gives CRLF,
    // "--abc--", CRLF, 11 bytes.
    const QByteArray tail = QStringLiteral("\r\n--%1--\r\n").arg(parts->Boundary()).toLatin1();
    return std::make_unique<TPvChainedBody>(parts->buffer(), file, tail);
}

std::unique_ptr<QIODevice> PvPhotoReply::SignedUploadBody(const QString& secret,
                                                         const QList<QPair<QString, QString>>& fields,
                                                         QIODevice* photo, QString& contentType)
{
    // Secret "s" with fields a=1 and b=2 signs "sa1b2". The fields are not sorted here, so the
    // caller's order decides the signature, and the photo's bytes are not part of it.
    QString signText = secret;
    for (const auto& f : fields)
        signText += f.first + f.second;
    QList<QPair<QString, QString>> all = fields;
    all.append({QStringLiteral("api_sig"), MD5Lower(signText)});
    return MultipartBody(all, QStringLiteral("photo"), QStringLiteral("Sorivel"), QStringLiteral("image/jpeg"), photo,
                         contentType);
}
