#include "companion/PvInetService/PvCurlShared.h"

#include <curl/curl.h>

const QString kPvAbortClass = QStringLiteral("EPvAbortException");

namespace {
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
} // namespace

void PvEnsureCurl()
{
    static CurlGlobal global;
}
