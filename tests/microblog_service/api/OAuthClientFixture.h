/*
 * Prepares an OAuth test from end to end: the service library is loaded, the peer learns the key
 * pairs, and the store file gets the same consumer pairs plus the host addresses. Clients made by
 * client() then sign with credentials the peer already knows. Opened links are recorded, and
 * passed to the peer as a browser visit when a test asks for that.
 */
#pragma once
// The OAuth client's fixture: the loopback peer knows the consumer and token pairs, the registry
// store points every host kind at it, and the link opener is the test's "browser".
#include "ApiTestSupport.h"
#include "MicroBlogPeer.h"

#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvLinkOpener.h"
#include "microblog_service/api/PvJMicroBlogOAuthApi.h"

#include <QJsonDocument>
#include "common/ProgramPath.h"

namespace pvtest::oauth {

using pvtest::MicroBlogPeer;

inline const QString kToken = QStringLiteral("tok-1");
// The secrets hold reserved characters and a non-ASCII one, so a signature built without
// percent-encoding them as UTF-8 would not match.
inline const QString kTokenSecret = QStringLiteral("tok&secret=中");
inline const QString kConsumerSecret = QStringLiteral("cs&=%+中");

inline QString consumerKey(int code)
{
    return QStringLiteral("ck%1").arg(code);
}

class OAuthClient : public pvtest::ApiStoreFixture {
protected:
    void SetUp() override
    {
        pvtest::ApiStoreFixture::SetUp();
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        ASSERT_TRUE(peer.started());
        // Drops replies and log entries of earlier tests before the credentials are given, as the
        // peer lives on between tests.
        peer.reset();
        QJsonObject consumers;
        QMap<QString, QString> settings;
        for (int code : {1, 3, 8, 10, 11, 12, 13}) {
            consumers[consumerKey(code)] = kConsumerSecret;
            settings.insert(QStringLiteral("ConsumerKey%1").arg(code), consumerKey(code));
            settings.insert(QStringLiteral("ConsumerSecret%1").arg(code), kConsumerSecret);
        }
        peer.credentials(consumers, QJsonObject{{kToken, kTokenSecret}, {"rt", "rts"}});
        pvtest::writeMicroBlogSettings(m_folder.file(QStringLiteral("Registry.ini")), settings);
        m_previousOpener = pv::setLinkOpener([this](const QString& url) {
            m_opened.append(url);
            // Read when a link is opened, so a test can still switch browsing on after SetUp.
            if (m_browse)
                MicroBlogPeer::instance().browse(url);
            return true;
        });
    }
    void TearDown() override
    {
        // The installed opener captures this, so it has to be replaced before the fixture goes
        // away.
        pv::setLinkOpener(m_previousOpener);
        pvtest::ApiStoreFixture::TearDown();
    }

    static pv::IntfPtr<TPvJMicroBlogOAuthApi> client(int code)
    {
        pv::IntfPtr<TPvJMicroBlogOAuthApi> api(new TPvJMicroBlogOAuthApi);
        api->SetMicroBlogType(code);
        api->SetOAuthInfo({kToken, kTokenSecret});
        api->SetUserInfo({QStringLiteral("1"), QStringLiteral("me"), QStringLiteral("Me")});
        return api;
    }
    static TPvLkExecutionStatusRec status(IPvLkGeneral& api)
    {
        TPvLkExecutionStatusRec s;
        api.GetExecutionStatus(s);
        return s;
    }
    static QJsonArray requests() { return MicroBlogPeer::instance().log(); }

    QStringList m_opened;
    bool m_browse = false;
    pv::LinkOpener m_previousOpener;
};

} // namespace pvtest::oauth
