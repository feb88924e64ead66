#include "photo_service/clients/PvPhotoReplyXml.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvMultiPartFormDataStream.h"
#include "photo_service/clients/PvLkPhotoApi.h"

#include <QCryptographicHash>

namespace {

void collect(const QDomElement& from, const QString& name, QList<QDomElement>& out)
{
    for (QDomElement c = from.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == name)
            out.append(c);
        collect(c, name, out);
    }
}

} // namespace

QDomElement PvPhotoReply::First(const QDomElement& from, const QString& name)
{
    for (QDomElement c = from.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == name)
            return c;
        const QDomElement inner = First(c, name);
        if (!inner.isNull())
            return inner;
    }
    return {};
}

QList<QDomElement> PvPhotoReply::All(const QDomElement& from, const QString& name)
{
    QList<QDomElement> out;
    collect(from, name, out);
    return out;
}

QString PvPhotoReply::SiteURL(const TPvLkPAHostInfoRec& host)
{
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

void PvPhotoReply::WriteSignedUpload(TPvMultiPartFormDataStream& body, const QString& secret,
                                     const QList<QPair<QString, QString>>& fields, QIODevice* photo)
{
    QString signText = secret;
    for (const auto& f : fields)
        signText += f.first + f.second;
    body.SetUTF8(true);
    for (const auto& f : fields)
        body.AddFormField(f.first, f.second);
    body.AddFormField(QStringLiteral("api_sig"), MD5Lower(signText));
    body.AddFile(QStringLiteral("photo"), QStringLiteral("Sorivel"), QStringLiteral("image/jpeg"), photo);
    body.CloseParts();
}
