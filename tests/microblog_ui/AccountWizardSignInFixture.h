#pragma once
// The account wizard's sign-in half as the program runs it: the wizard shown modally offscreen and
// driven page by page while the real hub talks to the microblog peer; the errors the hub's
// completions show are recorded.
#include "microblog_service/api/MicroBlogPeer.h"

namespace mbwizard {
using pvtest::MicroBlogPeer;
}

#include "MicroBlogWizardFixture.h"

#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"
#include "platform/data/DataCursor.h"
#include "task_hub/PvJQeTaskError.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTcpSocket>
#include <QUrl>
#include <thread>

namespace mbsignintest {

using pvtest::MicroBlogPeer;
using Wizard = TfrmPvJWizardMicroBlogAccount;

constexpr std::int32_t kTwitter = 1;   // a service of sign-in kind 1 (a typed code)
constexpr std::int32_t kFanfouWeb = 3; // a service of sign-in kind 2 (the browser's redirect)

inline QString userXml(const QString& id, const QString& name, int followers = 5)
{
    return QStringLiteral("<?xml version=\"1.0\"?><user><id>%1</id><screen_name>%2</screen_name><name>Name %2</name>"
                          "<followers_count>%3</followers_count><profile_image_url></profile_image_url></user>")
        .arg(id, name)
        .arg(followers);
}

// A plain GET from a thread of its own (the caller may be the main thread the wizard runs on); the
// body of the answer, empty when none came.
inline QByteArray httpGet(const QString& address)
{
    QByteArray reply;
    std::thread worker([&] {
        const QUrl url(address);
        QTcpSocket socket;
        socket.connectToHost(url.host(), quint16(url.port(80)));
        if (!socket.waitForConnected(5000))
            return;
        QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
        socket.write("GET " + target + " HTTP/1.0\r\nHost: " + url.host().toUtf8() + "\r\n\r\n");
        socket.waitForBytesWritten(5000);
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        reply += socket.readAll();
    });
    worker.join();
    const int body = reply.indexOf("\r\n\r\n");
    return body < 0 ? QByteArray() : reply.mid(body + 4);
}

class AccountWizardSignInFixture : public mbwizard::MicroBlogWizardFixture {
protected:
    using Drive = std::function<void(Wizard*)>;

    void SetUp() override
    {
        MicroBlogWizardFixture::SetUp();
        TPvJQeTaskError::SetErrorBoxHandler([this](const QString& text) { errors << text; });
        TPvJQeTaskError::SetDetailsHandler([this](const TPvJErrorInfoRec& error) { errors << error.BriefMessage; });
        // the password service the tests sign in at, offered or not by the host kind
        ensureProvider(mbwizard::kJiwai, QStringLiteral("Jiwai"), 0);
    }

    void TearDown() override
    {
        TPvJQeTaskError::SetErrorBoxHandler({});
        TPvJQeTaskError::SetDetailsHandler({});
        MicroBlogWizardFixture::TearDown();
    }

    void ensureProvider(std::int32_t code, const QString& name, std::uint8_t kind)
    {
        if (accounts->LocateProvider(code))
            return;
        TPvLkMicroBlogServerInfoRec service;
        service.ServiceCode = code;
        service.Name = name;
        service.Text1 = QStringLiteral("http://example.com/") + name.toLower();
        service.Text2 = QStringLiteral("http://example.com/") + name.toLower() + QStringLiteral("/join");
        service.AdditionalInfo.AuthenticationType = kind;
        accounts->AddProvider(service);
    }

    // The sign-in kind of an offered service changed in its row (no service offers kind 3 today).
    void setSignInKind(std::int32_t code, int kind)
    {
        std::lock_guard g(PvMicroBlogProvidersLock());
        pv::DataCursor& c = *accounts->cdsMicroBlogServiceProvider;
        ASSERT_TRUE(accounts->LocateProvider(code));
        c.edit();
        c.setValue(QStringLiteral("AutheticationType"), kind);
        c.post();
    }

    // Runs the wizard modally; drive acts on it once it shows, then it is closed if still open.
    int run(int mode, std::int32_t accountId, const Drive& drive, bool* shown = nullptr)
    {
        QPointer<Wizard> wizard = new Wizard();
        uitest::whenModal([drive, wizard, shown](QWidget* w) {
            auto* up = qobject_cast<Wizard*>(w);
            if (!up || up != wizard)
                return;
            if (shown)
                *shown = true;
            drive(up);
            if (wizard && wizard->isVisible())
                wizard->close();
            if (wizard && wizard->isVisible())
                wizard->done(mrCancel);
        });
        const int result = wizard->Run(mode, accountId);
        delete wizard.data();
        uitest::flushDeletes();
        return result;
    }

    static bool waitPage(Wizard* w, int page) { return pvtest::pumpUntil([&] { return w->GetActivePageIndex() == page; }); }
    static void next(Wizard* w) { w->acNext->trigger(); }
    static void back(Wizard* w) { w->acBack->trigger(); }
    static void cancel(Wizard* w) { w->acCancel->trigger(); }

    // Start page (add) to the account page of the service.
    void toAccountPage(Wizard* w, std::int32_t code)
    {
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageMain);
        w->rbAddAccount->setChecked(true);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageSelectHost);
        chooseProvider(w, code);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageAccountInfo);
    }

    void chooseProvider(Wizard* w, std::int32_t code)
    {
        ASSERT_TRUE(accounts->LocateProvider(code));
        int row = 0;
        {
            std::lock_guard g(PvMicroBlogProvidersLock());
            row = accounts->cdsMicroBlogServiceProvider->position();
        }
        w->cxgProviders->setCurrentIndex(w->cxgProviders->model()->index(row, 1));
    }

    static void fill(Wizard* w, const QString& name, const QString& user = {}, const QString& password = {})
    {
        w->edAccountName->setText(name);
        w->edUsername->setText(user);
        w->edPassword->setText(password);
    }

    // The texts of the boxes asked since the last call.
    QStringList newAsked()
    {
        QStringList out;
        for (std::size_t i = m_seen; i < asked.size(); ++i)
            out << asked[i].text;
        m_seen = asked.size();
        return out;
    }

    // The stored account of the name as the data module reads it back (secrets opened).
    TPvLkMicroBlogAccountRec storedAccount(const QString& name)
    {
        std::int32_t id = 0;
        TPvLkMicroBlogAccountRec account;
        if (accounts->FindAccountByName(name, id))
            accounts->GetAccount(id, false, account);
        return account;
    }

    int storedCount() { return rows(QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_ACCOUNT")).value(0).toInt(); }

    // The requests the peer saw, as "METHOD path".
    static QStringList peerRequests()
    {
        QStringList out;
        for (const auto& entry : MicroBlogPeer::instance().log()) {
            const QJsonObject o = entry.toObject();
            out << o[QStringLiteral("method")].toString() + u' ' + o[QStringLiteral("path")].toString();
        }
        return out;
    }

    static QJsonObject peerRequest(const QString& path)
    {
        for (const auto& entry : MicroBlogPeer::instance().log())
            if (entry.toObject()[QStringLiteral("path")].toString() == path)
                return entry.toObject();
        return {};
    }

    QStringList errors;

private:
    std::size_t m_seen = 0;
};

} // namespace mbsignintest
