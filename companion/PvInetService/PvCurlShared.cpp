/*
 * Sets libcurl up once and keeps one share object through which separate transfers can use the
 * same connections. Both accessors rest on function-local statics: the first call builds the
 * object, and concurrent first calls wait for it. Building the share runs the global setup first,
 * so callers may use the two functions in either order. libcurl calls back into lock and unlock,
 * which pick one mutex by the kind of data.
 */
#include "companion/PvInetService/PvCurlShared.h"

#include <curl/curl.h>

#include <mutex>

const QString kPvAbortClass = QStringLiteral("EPvAbortException");

namespace {
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
// One lock per kind of shared data, as libcurl asks for them.
struct CurlConnectionShare {
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];

    CurlConnectionShare()
    {
        PvEnsureCurl();
        share = curl_share_init();
        if (!share)
            return;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlConnectionShare::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlConnectionShare::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        // A share that cannot hold connections has no use here, so it is freed, and the null is
        // what callers get.
        if (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK) {
            curl_share_cleanup(share);
            share = nullptr;
        }
    }
    // Closes the idle connections when the library goes away; every transfer has ended by then.
    ~CurlConnectionShare()
    {
        if (share)
            curl_share_cleanup(share);
    }
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        if (data >= 0 && data < CURL_LOCK_DATA_LAST)
            static_cast<CurlConnectionShare*>(user)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user)
    {
        if (data >= 0 && data < CURL_LOCK_DATA_LAST)
            static_cast<CurlConnectionShare*>(user)->locks[data].unlock();
    }
};

} // namespace

void PvEnsureCurl()
{
    static CurlGlobal global;
}

void* PvCurlConnectionShare()
{
    static CurlConnectionShare connections;
    return connections.share;
}
