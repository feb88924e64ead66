/*
 * Turns the proxy variables of an environment into one record per protocol, once, in the
 * constructor; the getters then hand out the stored records. Both constructors pass a lookup
 * function to read, which fetches the variables and lets parseProxyAddress split them. A protocol
 * without a usable address of its own falls back to all_proxy, and the SOCKS record comes from
 * all_proxy alone. Later changes to the environment are not seen by an existing object.
 */
#include "system_service/PvLkGetProxy.h"

#include "platform/Exception.h"

#include <QHash>
#include <QUrl>

TPvLkGetProxy::TPvLkGetProxy()
{
    read([](const char* name) { return qEnvironmentVariable(name); });
}

TPvLkGetProxy::TPvLkGetProxy(const QHash<QString, QString>& environment)
{
    read([&](const char* name) { return environment.value(QLatin1String(name)); });
}

bool TPvLkGetProxy::parseProxyAddress(const QString& text, TPvLkUseProxyRec& proxy)
{
    proxy = TPvLkUseProxyRec();
    QString rest = text.trimmed();
    if (rest.isEmpty())
        return false;
    QString scheme;
    const qsizetype sep = rest.indexOf(QLatin1String("://"));
    if (sep >= 0) {
        scheme = rest.left(sep).toLower();
        rest = rest.mid(sep + 3);
    }
    // The scheme must be gone by now, or its own "//" would be taken for the start of the path.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        rest.truncate(slash);
    // The last "@" ends the credentials, so a password may hold a plain one. Percent decoding
    // comes after the split, so "%3A" in a user name is not mistaken for the separator.
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString user = rest.left(at);
        rest = rest.mid(at + 1);
        const qsizetype colon = user.indexOf(QLatin1Char(':'));
        proxy.Proxy.NeedAuthentication = true;
        proxy.Proxy.Authentication.UserName = QUrl::fromPercentEncoding(user.left(colon < 0 ? user.size() : colon).toUtf8());
        if (colon >= 0)
            proxy.Proxy.Authentication.Password = QUrl::fromPercentEncoding(user.mid(colon + 1).toUtf8());
    }
    QString host = rest, port;
    // Brackets protect the colons of an IPv6 address: "[::1]:8080" gives host "::1" and port
    // "8080".
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        host = rest.mid(1, close - 1);
        if (close >= 0 && rest.mid(close + 1).startsWith(QLatin1Char(':')))
            port = rest.mid(close + 2);
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            host = rest.left(colon);
            port = rest.mid(colon + 1);
        }
    }
    if (scheme == QLatin1String("socks4"))
        proxy.ProxyKind = 1;
    else if (scheme == QLatin1String("socks4a"))
        proxy.ProxyKind = 2;
    else if (scheme.startsWith(QLatin1String("socks5")) || scheme == QLatin1String("socks"))
        proxy.ProxyKind = 3;
    proxy.Proxy.Host = host;
    if (port.isEmpty()) {
        proxy.Proxy.Port = scheme == QLatin1String("https") ? 443 : 1080; // the transport's defaults
    } else {
        bool ok = false;
        proxy.Proxy.Port = port.toInt(&ok);
        if (!ok)
            throw pv::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(port));
    }
    return !host.isEmpty();
}

void TPvLkGetProxy::read(const std::function<QString(const char*)>& variable)
{
    auto value = [&](const char* lower, const char* upper) {
        // An empty lower-case variable counts as unset, and the upper-case one is tried.
        const QString v = variable(lower);
        return v.isEmpty() ? variable(upper) : v;
    };
    TPvLkUseProxyRec all;
    const bool hasAll = parseProxyAddress(value("all_proxy", "ALL_PROXY"), all);
    struct Slot {
        TPvLkUseProxyRec* rec;
        const char* lower;
        const char* upper;
    };
    const Slot entries[] = {{&m_http, "http_proxy", "HTTP_PROXY"},
                          {&m_ftp, "ftp_proxy", "FTP_PROXY"},
                          {&m_https, "https_proxy", "HTTPS_PROXY"},
                          {&m_gopher, "gopher_proxy", "GOPHER_PROXY"},
                          {&m_socks, nullptr, nullptr}};
    bool any = hasAll;
    for (const Slot& s : entries) {
        if (s.lower && parseProxyAddress(value(s.lower, s.upper), *s.rec))
            any = true;
        else if (hasAll)
            *s.rec = all; // one proxy for every protocol
    }
    m_enabled = any;
    // Needs the final m_enabled, so it runs after the loop above. With only http_proxy set,
    // m_enabled is true but the FTP record has no host and stays unused.
    for (const Slot& s : entries)
        s.rec->UseProxy = m_enabled && !s.rec->Proxy.Host.isEmpty();
    m_noProxy = value("no_proxy", "NO_PROXY");
}
