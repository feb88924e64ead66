#pragma once
// The community host's service (host 89): JSON requests to "<base>/<name>" and the pictures its
// replies name. The base is https, or http on a loopback host; credentials go in the JSON body only
// and no error text names them.
//
//   POST <base>/userinfo    {"username", "password"}
//     200 {"user_id", "user_key", "name", "homepage", "has_blog": bool, "create_blog_url"}
//   POST <base>/signup      {"username", "password", "email", "actual_name", "utc_offset_minutes", "app_key"}
//     {"result": 0} signed up; {"result": 1, "username_error", "email_error", "error"} refused (any status)
//   POST <base>/bloglists   {"username", "password", "homepage"}
//     200 {"avatar_url", "photo_url", "blogs": [{"name", "url", "list_id", "api_link", "photo_upload_url",
//          "kind": int, "categories": [text], "labels": [text], "tags": [text]}]}
//   POST <base>/createblog  {"username", "password", "name", "title", "private": bool, "app_key"}
//     {"result": 1, "blog_key"} made; {"result": 0, "title_error", "name_error", "error"} refused (any status)
//   POST <base>/notices     {"username", "password"} ({} for everybody's notices)
//     200 {"count": int, "title", "text", "link", "items": [{"text", "title", "shown": bool, "kind": 0 | 1 | 255,
//          "color_from": int, "color_to": int, "width": int, "picture_url"}]}
//
// Any other status, or a reply without these fields, is a failure; a JSON object's "error" is shown.
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "foundation/PvLkTypeSubSystem.h"

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <mutex>

struct TPvLkCommunityReplyRec {
    bool Ok = false;      // a 2xx reply holding a JSON object
    bool HasJson = false; // the reply was a JSON object, whatever its status
    int Status = 0;
    QJsonObject Json;
};

class TPvLkCommunityClient {
public:
    struct Settings {
        QString Base; // as configured; checked by the requests
        QString CAFile;
        std::int32_t ConnectMs = 0; // 0: the transport's own
        std::int32_t ReadMs = 0;
    };
    // A cancel sets `cancelled` and disconnects what `running` (under `runningLock`) holds.
    TPvLkCommunityClient(const Settings& settings, const std::atomic<bool>& cancelled, std::mutex& runningLock,
                         pv::IntfPtr<IPvHTTPCaller>& running);

    // Raises EPvBlogCallError when the transfer fails without a JSON object to read, or the base is
    // not usable (nothing is sent then).
    TPvLkCommunityReplyRec Post(const QString& name, const QJsonObject& body);
    // A picture of at most 1 MB over http or https; empty when there is none or it cannot be read.
    QByteArray Picture(const QString& url);

    // The error text of a reply that is no success.
    static QString ErrorOf(const TPvLkCommunityReplyRec& reply);

private:
    pv::IntfPtr<IPvHTTPCaller> caller(const QString& url);
    bool attach(const pv::IntfPtr<IPvHTTPCaller>& http);
    void detach();

    Settings m_settings;
    QString m_base;
    const std::atomic<bool>& m_cancelled;
    std::mutex& m_runningLock;
    pv::IntfPtr<IPvHTTPCaller>& m_running;
};

// The stored proxy the program set through the blog rules (PvLkBlogRule.cpp); false for none.
bool PvLkStoredProxy(TPvJProxyRec& proxy);
