/*
 * Checks an address from outside text against three schemes and hands it to the installed opener,
 * or to QDesktopServices when none is set. The opener is one global guarded by a mutex, which
 * setLinkOpener swaps. A call from a worker thread is queued to the application's thread.
 */
#include "foundation/PvLinkOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <mutex>

namespace {

std::mutex g_openerLock;
pv::LinkOpener g_opener;

bool openWith(const pv::LinkOpener& opener, const QString& address)
{
    return opener ? opener(address) : QDesktopServices::openUrl(QUrl(address));
}

} // namespace

namespace pv {

bool isOpenableLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

bool isWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openOutsideLink(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (!isOpenableLink(QUrl(trimmed)))
        return false;
    LinkOpener opener;
    {
        // The opener is copied under the lock and called after its release, so it may itself call
        // setLinkOpener without a deadlock.
        std::lock_guard lock(g_openerLock);
        opener = g_opener;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return openWith(opener, trimmed);
    // The desktop services belong to the main thread; nothing waits for the browser.
    QTimer::singleShot(0, app, [opener, trimmed] { openWith(opener, trimmed); });
    // From a worker, true means only that the address was queued; the opener's own result is
    // dropped.
    return true;
}

LinkOpener setLinkOpener(LinkOpener opener)
{
    std::lock_guard lock(g_openerLock);
    LinkOpener previous = std::move(g_opener);
    g_opener = std::move(opener);
    return previous;
}

} // namespace pv
