/*
 * Builds the search address from a configured host, a keyword and an engine number. The host is
 * fetched through a callback at each call, so a changed option takes effect without a new
 * installation.
 */
#include "editor_window/PvJWebSearch.h"

#include <QUrl>

namespace {
std::function<QString()>& hostSource()
{
    static std::function<QString()> source;
    return source;
}
} // namespace

const TPvJSearchEngineInfoRec& PvJSearchEngineInfo(int engine)
{
    static const TPvJSearchEngineInfoRec table[] = {
        {QStringLiteral("Google"), 0, 89},
        {QStringLiteral("Wikipedia"), 1, 90},
    };
    return table[engine == 1 ? 1 : 0];
}

void PvJSetWebSearchHostSource(std::function<QString()> source)
{
    hostSource() = std::move(source);
}

QString PvJWebSearchHost()
{
    return hostSource() ? hostSource()().trimmed() : QString();
}

QString PvJBuildWebSearchAddress(const QString& host, const QString& keyword, int engine)
{
    QString base = host.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A path in the host is allowed, but a query or fragment is refused, because the script path
    // appended below would become part of it.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.hasQuery() || url.hasFragment())
        return QString();
    // Encoded so that a keyword cannot add keys of its own ("&", "#", "=").
    const QString q = QString::fromLatin1(QUrl::toPercentEncoding(keyword));
    // Engine 1 gives "w"; other numbers fall back to "g", matching the table's fallback row.
    return base + QStringLiteral("/pv_search.php?q=%1&s=%2&l=en").arg(q, engine == 1 ? QStringLiteral("w") : QStringLiteral("g"));
}
