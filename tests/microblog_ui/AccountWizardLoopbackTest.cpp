// The account wizard's browser sign-ins that take the service's answer on a loopback address: kind
// 2 (the code page stays, without a code) and kind 3 (no window: the login starts at once).
// They need the service library to keep its loopback listener from the token request until the
// login of that token; a library that sends no loopback callback skips them.
#include "AccountWizardSignInFixture.h"

#include <QTabWidget>
#include <QTest>

namespace mbsignintest {
namespace {

class AccountWizardLoopback : public AccountWizardSignInFixture {
protected:
    void SetUp() override
    {
        AccountWizardSignInFixture::SetUp();
        ensureProvider(kFanfouWeb, QStringLiteral("Fanfou"), 2);
        setSignInKind(kFanfouWeb, 2);
    }

    // The oauth_callback the token request sent; empty without one.
    static QString sentCallback()
    {
        for (const auto& entry : MicroBlogPeer::instance().log()) {
            const QJsonObject o = entry.toObject();
            if (!o[QStringLiteral("path")].toString().endsWith(QLatin1String("request_token")))
                continue;
            const QString query = o[QStringLiteral("query")].toObject()[QStringLiteral("oauth_callback")].toString();
            return query.isEmpty() ? o[QStringLiteral("oauth")].toObject()[QStringLiteral("oauth")].toObject()[QStringLiteral("oauth_callback")].toString()
                                   : query;
        }
        return {};
    }
    static bool loopbackSent() { return sentCallback().startsWith(QLatin1String("http://127.0.0.1:")); }

    // The verifiers of the access-token requests.
    static QStringList sentVerifiers()
    {
        QStringList out;
        for (const auto& entry : MicroBlogPeer::instance().log()) {
            const QJsonObject o = entry.toObject();
            if (o[QStringLiteral("path")].toString().endsWith(QLatin1String("access_token")))
                out << o[QStringLiteral("oauth")].toObject()[QStringLiteral("oauth")].toObject()[QStringLiteral("oauth_verifier")].toString();
        }
        return out;
    }

    void script(const QString& kind, bool withAccess)
    {
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        peer.reply(kind, QStringLiteral("GET"), QStringLiteral("/oauth/request_token"), QStringLiteral("oauth_token=rt&oauth_token_secret=rts"),
                   QJsonObject{{"token", "rt"}});
        if (withAccess)
            peer.reply(kind, QStringLiteral("GET"), QStringLiteral("/oauth/access_token"), QStringLiteral("oauth_token=at&oauth_token_secret=ats"));
        for (const char* host : {"twitter", "fanfou", "fanfouweb"})
            for (const QString& path : {QStringLiteral("/1/account/verify_credentials.xml"), QStringLiteral("/account/verify_credentials.xml")})
                peer.reply(QString::fromLatin1(host), QStringLiteral("GET"), path, userXml(QStringLiteral("r1"), QStringLiteral("roamer")),
                           QJsonObject{{"repeat", true}});
    }

    // The test's browser, once the token request went out: the user agrees on the authorize page the
    // service library opened and the service redirects to the loopback address. (The library opens
    // the page with its own opener, out of the test's reach.)
    static void agreeInBrowser(const QString& kind)
    {
        ASSERT_TRUE(pvtest::pumpUntil([] { return !sentCallback().isEmpty(); }));
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        peer.browse(peer.address(kind) + QStringLiteral("/oauth/authorize?oauth_token=rt"));
    }

    // Start page to the authorization page of the service.
    void toAuthorizePage(Wizard* w, std::int32_t code)
    {
        toAccountPage(w, code);
        EXPECT_FALSE(w->pnlUserPassword->isVisible());
        fill(w, QStringLiteral("Roaming"));
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageOwnAppKey);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageStartAuthorize);
    }
};

TEST_F(AccountWizardLoopback, Kind2KeepsTheCodePageWithoutACodeAndTakesTheRedirectsVerifier)
{
    script(QStringLiteral("fanfouweb"), true);
    bool loopback = true;
    run(0, 0, [&](Wizard* w) {
        toAuthorizePage(w, kFanfouWeb);
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageAuthVerifier));
        loopback = loopbackSent();
        if (!loopback)
            return;
        agreeInBrowser(QStringLiteral("fanfouweb"));
        EXPECT_FALSE(w->edVerifier->isVisible());
        EXPECT_FALSE(w->lblVerifier->isVisible());
        EXPECT_EQ(w->lblVerifierDescription->text(),
                  QStringLiteral("After completing the authorization, Jotara will be able to start retrieving your account information in the next step."));
        next(w);
        EXPECT_TRUE(asked.empty());
        ASSERT_TRUE(waitPage(w, Wizard::kPageBackup));
    });
    if (!loopback)
        GTEST_SKIP() << "the service library sends no loopback callback";
    EXPECT_EQ(sentVerifiers(), QStringList{QStringLiteral("v-好")});
    const TPvLkMicroBlogAccountRec stored = storedAccount(QStringLiteral("Roaming"));
    EXPECT_EQ(stored.Username, QStringLiteral("roamer"));
    EXPECT_EQ(stored.Token, QStringLiteral("at"));
    EXPECT_EQ(stored.HostId, kFanfouWeb);
}

TEST_F(AccountWizardLoopback, Kind3SignsInWithoutAWindowOfItsOwn)
{
    setSignInKind(kTwitter, 3);
    script(QStringLiteral("twitter"), true);
    QList<int> pages;
    run(0, 0, [&](Wizard* w) {
        toAuthorizePage(w, kTwitter);
        QObject::connect(w->cxpcWizardPage, &QTabWidget::currentChanged, w, [&](int page) { pages << page; });
        next(w);
        agreeInBrowser(QStringLiteral("twitter"));
        ASSERT_TRUE(waitPage(w, Wizard::kPageBackup));
    });
    if (!loopbackSent())
        GTEST_SKIP() << "the service library sends no loopback callback";
    EXPECT_FALSE(pages.contains(Wizard::kPageAuthVerifier));
    EXPECT_EQ(sentVerifiers(), QStringList{QStringLiteral("v-好")});
    EXPECT_EQ(storedAccount(QStringLiteral("Roaming")).Username, QStringLiteral("roamer"));
}

// The user refuses at the service: the redirect carries no verifier; the sign-in starts over.
TEST_F(AccountWizardLoopback, Kind3DeniedInTheBrowserReturnsToTheAuthorizationPage)
{
    setSignInKind(kTwitter, 3);
    script(QStringLiteral("twitter"), true);
    run(0, 0, [&](Wizard* w) {
        toAuthorizePage(w, kTwitter);
        next(w);
        ASSERT_TRUE(pvtest::pumpUntil([] { return !sentCallback().isEmpty(); }));
        const QString callback = sentCallback();
        if (callback.startsWith(QLatin1String("http://127.0.0.1:")))
            httpGet(callback + (callback.contains(u'?') ? u'&' : u'?') + QStringLiteral("denied=rt"));
        ASSERT_TRUE(pvtest::pumpUntil([&] { return w->GetActivePageIndex() != Wizard::kPageProgress; }));
        if (!loopbackSent())
            return;
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageStartAuthorize);
    });
    if (!loopbackSent())
        GTEST_SKIP() << "the service library sends no loopback callback";
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(storedCount(), 0);
}

// Cancel while the login waits for the browser's redirect: the wait ends at once, quietly.
TEST_F(AccountWizardLoopback, Kind3CancelWhileWaitingForTheBrowserEndsTheWait)
{
    setSignInKind(kTwitter, 3);
    script(QStringLiteral("twitter"), true);
    // the user never finishes in the browser
    run(0, 0, [&](Wizard* w) {
        toAuthorizePage(w, kTwitter);
        next(w);
        ASSERT_TRUE(pvtest::pumpUntil([&] { return !sentCallback().isEmpty(); }));
        if (!loopbackSent())
            return;
        // the login waits on the progress page
        QTest::qWait(300);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageProgress);
        cancel(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageStartAuthorize));
    });
    if (!loopbackSent())
        GTEST_SKIP() << "the service library sends no loopback callback";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(sentVerifiers().isEmpty());
    EXPECT_EQ(storedCount(), 0);
}

} // namespace
} // namespace mbsignintest
