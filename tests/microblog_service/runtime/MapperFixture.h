/*
 * Gives the mapper tests a peer that plays every service and an account to call it with. SetUp()
 * writes the consumer pairs and peer addresses to the settings and resets the peer; a test then
 * scripts a reply, makes a mapper for a service code, calls it and reads the peer's log. The peer
 * is one shared instance, so a test that loops over services calls resetPeer() for each row, which
 * drops old replies and requests but restores the known pairs. The free functions build reply
 * bodies from ids, so expected values follow from the id alone.
 */
#pragma once
// The mapper against the loopback peer: every host kind points at the peer, the OAuth services
// know the test's consumer and token pairs, and helpers script replies and read the log.
#include "../api/OAuthClientFixture.h"

#include "microblog_service/runtime/PvLkCovertMicroBlogApi.h"
#include "microblog_service/runtime/PvLkMicroBlogMapper.h"

#include <functional>

namespace pvtest::mapper {

using namespace pvtest::oauth;

// Login and password hold a space, Chinese characters, an ampersand and a colon, so a wrong
// encoding shows. The login has no colon, as Basic authorisation ends the user name at the first
// one.
inline const QString kLogin = QStringLiteral("用户 a");
inline const QString kPassword = QStringLiteral("pw&:中");

// The peer's host kind of each service code with endpoints.
inline QString peerKind(int code)
{
    // The service code is the index: 8 and 9 share the sina kind, and 0 and 14 have none.
    static const char* const kinds[] = {"",     "twitter", "jiwai",   "fanfou", "zuosa", "digu",  "huotu", "follow5",
                                        "sina", "sina",    "tencent", "netease", "sohu", "plurk", "",      "renren"};
    // The range check keeps a code such as 16 from reading past the table; it gives an empty
    // string.
    return code >= 1 && code <= 15 ? QString::fromLatin1(kinds[code]) : QString();
}

class MapperPeer : public OAuthClient {
protected:
    void SetUp() override
    {
        OAuthClient::SetUp();
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        QMap<QString, QString> settings;
        // The same codes are listed in resetPeer() and the two lists have to agree, or a mapper
        // would sign with a consumer key the peer does not know.
        for (int code : {1, 3, 8, 10, 11, 12, 13}) {
            settings.insert(QStringLiteral("ConsumerKey%1").arg(code), consumerKey(code));
            settings.insert(QStringLiteral("ConsumerSecret%1").arg(code), kConsumerSecret);
        }
        resetPeer();
        settings.insert(QStringLiteral("JiwaiApiHost"), peer.address(QStringLiteral("jiwai")));
        settings.insert(QStringLiteral("ZuosaApiHost"), peer.address(QStringLiteral("zuosa")));
        settings.insert(QStringLiteral("DiguApiHost"), peer.address(QStringLiteral("digu")));
        settings.insert(QStringLiteral("Follow5ApiHost"), peer.address(QStringLiteral("follow5")));
        settings.insert(QStringLiteral("RenrenApiHost"), peer.address(QStringLiteral("renren")));
        settings.insert(QStringLiteral("TwitterWebHost"), QStringLiteral("web.example"));
        pvtest::writeMicroBlogSettings(m_folder.file(QStringLiteral("Registry.ini")), settings);
    }
    // Forgets replies and log; the peer knows every OAuth service's pairs again.
    static void resetPeer()
    {
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        // The reset comes first because it also forgets the pairs, which are then given again.
        peer.reset();
        QJsonObject consumers;
        for (int code : {1, 3, 8, 10, 11, 12, 13})
            consumers[consumerKey(code)] = kConsumerSecret;
        // The first pair belongs to the signed-in account, while rt/rts is the request token the
        // sign-in test exchanges.
        peer.credentials(consumers, QJsonObject{{kToken, kTokenSecret}, {"rt", "rts"}});
    }
    static TPvLkMBMMicroBlogInfoRec account(int code)
    {
        TPvLkMBMMicroBlogInfoRec info;
        // The order is user id, login handle, display name; the message tests rely on it to tell
        // which one a service was sent.
        info.UserNames = {QStringLiteral("1"), kLogin, QStringLiteral("Me")};
        info.Password = kPassword;
        // Password and token pair are both filled in whatever the code, so the mapper has to
        // choose by service, and expectAuthorised() checks the choice.
        info.MicroBlogType = code;
        info.Source = QStringLiteral("source=pv&");
        info.OAuthToken = kToken;
        info.OAuthTokenSecret = kTokenSecret;
        return info;
    }
    static pv::IntfPtr<IPvLkMicroBlogMapper> mapper(int code)
    {
        auto m = NewMicroBlogMapper();
        m->SetMicroBlogInfo(account(code));
        return m;
    }
    static TPvLkExecutionStatusRec status(IPvLkMicroBlogMapper& m)
    {
        TPvLkExecutionStatusRec s;
        m.GetExecutionStatus(s);
        return s;
    }
    static void script(const QString& kind, const char* method, const QString& path, const QString& body, int code = 200)
    {
        MicroBlogPeer::instance().reply(kind, QString::fromLatin1(method), path, body, QJsonObject{{"status", code}});
    }
    // The request was made as the service wants it: signed for OAuth services, the Basic line of
    // the account for the others.
    static void expectAuthorised(int code, const QJsonObject& entry)
    {
        // For OAuth the peer's own verdict on the signature is read; for the others the decoded
        // line must equal login, colon, password.
        if (IsOAuthMicroBlogType(code))
            EXPECT_TRUE(entry["oauth"].toObject()["valid"].toBool()) << entry["path"].toString().toStdString();
        else
            EXPECT_EQ(entry["basic"].toString(), kLogin + u':' + kPassword);
    }
};

// Reply bodies in each service's format.
inline QString xmlStatuses(const QStringList& ids, const QStringList& dates = {})
{
    QString body = QStringLiteral("<?xml version=\"1.0\"?><statuses>");
    // The text is escaped twice: the XML parser leaves one &amp;, which shows whether the mapper
    // decodes the text once more. With id 5 the user becomes u5, n5 and N 5. Dates may be fewer
    // than ids; the rest stay empty.
    for (qsizetype i = 0; i < ids.size(); ++i)
        body += QStringLiteral("<status><id>%1</id><text>t %1 &amp;amp;</text><created_at>%2</created_at>"
                               "<user><id>u%1</id><screen_name>n%1</screen_name><name>N %1</name></user></status>")
                    .arg(ids[i], i < dates.size() ? dates[i] : QString());
    return body + QStringLiteral("</statuses>");
}

inline QString jsonStatuses(const QStringList& ids)
{
    QStringList items;
    // The id is pasted in without JSON escaping, so it must hold no quote or backslash.
    for (const QString& id : ids)
        items << QStringLiteral(R"({"id": "%1", "text": "t %1", "user": {"id": "u%1", "screen_name": "n%1", "name": "N %1"}})").arg(id);
    return u'[' + items.join(u',') + u']';
}

inline QString xmlStatus(const QString& id)
{
    return QStringLiteral("<?xml version=\"1.0\"?><status><id>%1</id><text>t %1</text>"
                          "<user><id>u%1</id><screen_name>n%1</screen_name></user></status>").arg(id);
}

inline QStringList statusIds(const TPvLkMBMStatusArray& statuses)
{
    // Keeps the order of the statuses, so a test can compare the sorting along with the content.
    QStringList ids;
    for (const auto& s : statuses)
        ids << s.Id;
    return ids;
}

} // namespace pvtest::mapper
