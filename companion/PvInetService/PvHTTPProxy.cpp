// The system proxy: on this platform the proxy variables of the environment.
#include "companion/PvInetService/PvFTPClientIntf.h"
#include "companion/PvInetService/PvInetServiceIntf.h"

#include <QUrl>
#include <cstdlib>

namespace {

// Turns proxy variables of the environment into proxy records for HTTP, HTTPS and FTP. The
// variables are read again on every call, and each getter fills the caller's record through one
// shared parser.
QString envValue(const char* lower, const char* upper)
{
    const char* v = std::getenv(lower);
    // An empty lower-case variable counts as unset. One holding just blanks does not: it hides the
    // upper-case one and is trimmed to empty, which leads on to all_proxy.
    if (!v || !*v)
        v = std::getenv(upper);
    return v ? QString::fromLocal8Bit(v).trimmed() : QString();
}

// The proxy named by one variable of the environment (lower or upper case), else by all_proxy.
void fromEnvironment(const char* lower, const char* upper, TPvLkUseProxyRec& rec)
{
    // Cleared first, so both early returns below leave a record that says no proxy.
    rec = TPvLkUseProxyRec{};
    QString text = envValue(lower, upper);
    if (text.isEmpty())
        text = envValue("all_proxy", "ALL_PROXY");
    if (text.isEmpty())
        return;
    // Without a scheme, QUrl would not read "myproxy:3128" as host and port; with the prefix it
    // yields host myproxy, port 3128.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QStringLiteral("http://"));
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return;
    const QString scheme = url.scheme().toLower();
    rec.UseProxy = true;
    // socks5 and socks5h both give 3; a scheme not listed, https included, gives 0, an HTTP proxy.
    rec.ProxyKind = scheme == QLatin1String("socks4") ? 1 : scheme == QLatin1String("socks4a") ? 2
        : scheme.startsWith(QLatin1String("socks5")) ? 3 : 0;
    rec.Proxy.Host = url.host();
    rec.Proxy.Port = url.port(rec.ProxyKind == 0 ? 8080 : 1080);
    rec.Proxy.Authentication.UserName = url.userName(QUrl::FullyDecoded);
    rec.Proxy.Authentication.Password = url.password(QUrl::FullyDecoded);
    // PvProxyOfUse copies the credentials when this is set, so a password without a user name is
    // not passed on.
    rec.Proxy.NeedAuthentication = !rec.Proxy.Authentication.UserName.isEmpty();
}

} // namespace

class TPvHTTPProxy : public pv::InterfacedObject<IPvLkHTTPProxy> {
public:
    void GetSystemHTTPProxy(TPvLkUseProxyRec& proxy) override { fromEnvironment("http_proxy", "HTTP_PROXY", proxy); }
    void GetSystemHTTPSProxy(TPvLkUseProxyRec& proxy) override { fromEnvironment("https_proxy", "HTTPS_PROXY", proxy); }
};

class TPvFTPProxy : public pv::InterfacedObject<IPvLkFTPProxy> {
public:
    void GetFTPProxy(TPvLkUseProxyRec& proxy) override { fromEnvironment("ftp_proxy", "FTP_PROXY", proxy); }
};

pv::IntfPtr<IInterface> makeHTTPProxy()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvHTTPProxy));
}

pv::IntfPtr<IInterface> makeFTPProxy()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvFTPProxy));
}
