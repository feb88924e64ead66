#pragma once
// The blog peer as the program knows it: a host, an account with its sealed password and a blog list,
// stored as the account wizard keeps them; and an independent hand on the blog through python's own
// XML-RPC client, for reading back what the program sent.
#include "BlogPeer.h"
#include "common/ProgramPath.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <cstdint>

#ifndef PV_TEST_SOURCE_DIR
#error "PV_TEST_SOURCE_DIR must name the test folder"
#endif

namespace pvtest {

// One XML-RPC call to the blog; the answer as JSON (null when the call failed).
inline QJsonValue BlogPeerCall(const BlogPeer& peer, const QString& method, const QJsonArray& args)
{
    QProcess p;
    p.start(systemPython(), {programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/blog_peer_query.py"), peer.xmlrpc(), method,
                             QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))});
    p.waitForFinished(60000);
    const QJsonDocument doc = QJsonDocument::fromJson("[" + p.readAllStandardOutput() + "]");
    return doc.array().isEmpty() ? QJsonValue() : doc.array().at(0);
}

struct PeerAccountRec {
    std::int32_t Host = 0;    // an existing host id is updated in place
    std::int32_t Account = 0;
    std::int32_t Blog = 0;
    QString HostName = QStringLiteral("Peer host");
    QString AccountName = QStringLiteral("Peer account");
    QString BlogName = QStringLiteral("Peer blog");
    QString Password;         // empty: the peer's own
    QString Api;              // empty: the peer's XML-RPC address
    bool SupportsPages = false;
    int HostApi = PvBlogApi::WordPress;
};

// Stores the account; its password sealed with the database passkey.
inline void StorePeerAccount(const QString& databasePath, const BlogPeer& peer, const QString& passkey, const PeerAccountRec& a)
{
    const QString api = a.Api.isEmpty() ? peer.xmlrpc() : a.Api;
    const QString password = a.Password.isEmpty() ? peer.password() : a.Password;
    execOn(databasePath,
           QStringLiteral("update or insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, "
                          "PQZJBH_HOST_TYPE, PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, ?, '127.0.0.1', '/xmlrpc.php', 1, ?, 'NONE') "
                          "matching (PQZJBH_ID)"),
           {a.Host, a.HostName, a.HostApi});
    execOn(databasePath,
           QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, "
                          "PQZJBA_PQZJBH_ID, PQZJBA_USERHASH, PQZJBA_SUPPORT_PAGE) values (?, ?, ?, ?, ?, '', ?)"),
           {a.Account, a.AccountName, peer.user(), pv::DBCrypto::encrypt(password, passkey, pv::DBCrypto::kRandomKeyIterations), a.Host,
            a.SupportsPages ? QStringLiteral("Y") : QStringLiteral("N")});
    // its pictures go to the blog's own storage (kind 11)
    execOn(databasePath,
           QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK, "
                          "PQZJBL_URL, PQZJBL_PHOTO_STORAGE_ID, PQZJBL_PHOTO_STORAGE_TYPE) values (?, ?, '1', ?, ?, ?, 11, 11)"),
           {a.Blog, a.BlogName, a.Account, api, QString(api).remove(QStringLiteral("xmlrpc.php"))});
}

} // namespace pvtest
