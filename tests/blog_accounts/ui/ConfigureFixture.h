#pragma once
// The account wizard's configure and community pages: the wizard fixture with the community peer on
// 127.0.0.1 (started once per suite), accounts stored with sealed passwords, and the main-window
// messages the hub was asked to post.
#include "WizardFixture.h"

#include "core/db/DBCrypto.h"

#include <QLineEdit>
#include <tuple>

namespace wizardtest {

// What the hub asked of the program: opened addresses and main-window messages.
class MessageRecorderHost : public RecorderHubHost {
public:
    void PostMainWindowMessage(int msg, qintptr wParam, qintptr lParam) override { posted.append({msg, wParam, lParam}); }
    QList<std::tuple<int, qintptr, qintptr>> posted;
};

class ConfigureFixture : public WizardFixture {
protected:
    using W = TfrmPvJWizardBlogAccount;

    static void SetUpTestSuite()
    {
        WizardFixture::SetUpTestSuite();
        s_peer = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../peers/community_peer.py"));
    }
    static void TearDownTestSuite()
    {
        delete s_peer;
        s_peer = nullptr;
    }

    void SetUp() override
    {
        WizardFixture::SetUp();
        ASSERT_TRUE(s_peer->started()) << s_peer->errorText().toStdString();
        s_peer->readAllStdout();
        hub->SetHost(&recorder);
        hub->SetCommunityServiceAddress(s_peer->baseUrl() + QStringLiteral("/"));
        // As the program fills it: the manager's account.
        hub->CommunityCredentials = [](QString& user, QString& password) {
            TPvJSNSAccountManager* m = PvAmbrel ? PvAmbrel->CommunityAccounts() : nullptr;
            if (!m || !m->HasAccount())
                return false;
            user = m->Account().UserName;
            password = m->Account().Password;
            return true;
        };
    }

    // --- Data ---
    void account(int id, const QString& name, const QString& user, const QString& password, int hostId = 7)
    {
        pvtest::execOn(file.path(),
                       QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                      "PQZJBA_PASSWORD, PQZJBA_USERHASH) values (?, ?, ?, ?, ?, '')"),
                       {id, name, user, hostId, pv::DBCrypto::encrypt(password, db->Passkey)});
    }
    void blog(int id, int accountId, const QString& name, int kind = 1)
    {
        pvtest::execOn(file.path(),
                       QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                      "values (?, ?, ?, ?, ?)"),
                       {id, name, QString::number(id), accountId, kind});
    }
    // The community account (alice) with two journals; a blog account with a blog; one without.
    void fill()
    {
        account(1, QStringLiteral("Alice A."), QStringLiteral("alice"), QStringLiteral("secret"), kCommunityHostId);
        blog(801, 1, QStringLiteral("Open"), 1);
        blog(802, 1, QStringLiteral("Closed"), 2);
        account(601, QStringLiteral("Travel"), QStringLiteral("me"), QStringLiteral("s3cret"));
        blog(701, 601, QStringLiteral("Roads"));
        account(602, QStringLiteral("Empty"), QStringLiteral("you"), QStringLiteral("pw"));
        module->Load();
        bloggingDB.LoadData();
    }
    void loadCommunityAccount() { ASSERT_TRUE(PvAmbrel->CommunityAccounts()->LoadAccount(true)); }
    QStringList rows(const QString& sql) const { return pvtest::queryRows(db->connectionName(), sql); }
    QString storedName(int id) const
    {
        return rows(QStringLiteral("select PQZJBA_NAME from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = %1").arg(id)).value(0);
    }

    // --- Driving ---
    static int page(W* w) { return w->GetActivePageIndex(); }
    static void next(W* w) { w->acNext->trigger(); }
    static void back(W* w) { w->acBack->trigger(); }
    // Runs the loop until the wizard left the progress page (or closed).
    static bool settled(W* w)
    {
        QPointer<W> p(w);
        return pvtest::pumpUntil([p] { return !p || !p->isVisible() || p->GetActivePageIndex() != W::pgProgress; });
    }
    // The boxes asked so far as "icon|text".
    QStringList shown() const
    {
        QStringList out;
        for (const Asked& a : asked)
            out << mark(a.icon, a.text);
        return out;
    }
    static QString mark(TPvJMessageIcon icon, const QString& text) { return QStringLiteral("%1|%2").arg(int(icon)).arg(text); }
    static QString info(const QString& t) { return mark(TPvJMessageIcon::Information, t); }
    static QString warning(const QString& t) { return mark(TPvJMessageIcon::Warning, t); }
    static QString error(const QString& t) { return mark(TPvJMessageIcon::Error, t); }
    static QColor base(QLineEdit* e) { return e->palette().color(QPalette::Base); }
    // The paths of the requests the community peer received since the last call.
    QStringList peerPaths()
    {
        QStringList paths;
        for (const QByteArray& line : s_peer->readAllStdout().split('\n'))
            if (const qsizetype at = line.indexOf("\"path\": \""); at >= 0)
                paths << QString::fromUtf8(line.mid(at + 9, line.indexOf('"', at + 9) - at - 9));
        return paths;
    }

    static inline pvtest::PythonPeer* s_peer = nullptr;
    MessageRecorderHost recorder;
};

} // namespace wizardtest
