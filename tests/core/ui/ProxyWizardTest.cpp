// The proxy setup wizard driven by keys and clicks, saving and reloading through the system service.
#include "ServiceSandbox.h"
#include "UiTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "core/ui/frmPvJWizardProxySetup.h"
#include "system_service/PvLibRegEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Wizard = TfrmPvJWizardProxySetup;

// Runs the wizard against a real settings store whose registry is a file in the sandbox, so tests
// can check both the values read back and the raw bytes on disk. SetUp hands the wizard that
// store, a handler counting reloads and a message service collecting warnings instead of showing
// them. run() queues a test's steps, executes the wizard and returns its modal result. Store and
// registry stay alive for the whole test, so what one run saves is there for the next.
class ProxyWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is built on this encryption service, so without it no test here could save a
        // password.
        ASSERT_TRUE(services.encryption);
        registryFile = services.file(QStringLiteral("registry.ini"));
        registry = pv::makeIntf<TPvLibRegEdit>(registryFile);
        store = pv::makeIntf<TPvJRegistryProxyStore>(registry, services.encryption);
        Wizard::SetDefaultStore(store);
        Wizard::SetApplyProxySettingsHandler([this] { ++reloads; });
        // Answers each warning at once, so that no second modal window opens on top of the wizard
        // and blocks the steps.
        pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return 1;
        });
    }
    // Store and handlers are set on the class and the service on the library, not on one wizard,
    // and the lambdas refer to this fixture; left in place they would outlive it.
    void TearDown() override
    {
        pv::setMessageService({});
        Wizard::SetDefaultStore({});
        Wizard::SetApplyProxySettingsHandler({});
    }

    // Runs the wizard for Kind with steps done by the "person" once it is up.
    int run(int kind, std::function<void(Wizard*)> steps)
    {
        auto* wizard = new Wizard();
        uitest::whenModal([steps](QWidget* w) {
            auto* wz = qobject_cast<Wizard*>(w);
            ASSERT_TRUE(wz);
            steps(wz);
            // Steps that do not close the wizard end in Escape and so in mrCancel, which makes a
            // test expecting mrOk fail instead of waiting.
            if (wz->isVisible())
                QTest::keyClick(wz, Qt::Key_Escape); // never leave a test hanging
        });
        const int result = wizard->Execute(kind);
        uitest::flushDeletes();
        return result;
    }
    // Radio buttons and check boxes answer clicks on their box and caption only.
    static void click(QWidget* w)
    {
        const bool boxed = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w);
        // A null QPoint means the middle of the widget. On a wide radio button or check box the
        // middle can lie beyond the caption, hence the point near the left edge.
        QTest::mouseClick(w, Qt::LeftButton, {}, boxed ? QPoint(8, w->height() / 2) : QPoint());
    }
    static void next(Wizard* w) { click(w->btnNext); }
    // Clears the old text and enters the new one as key presses, so that input limits such as the
    // port's digits apply; setText would bypass a validator.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    uitest::ThemeSandbox themes;
    uitest::ServiceSandbox services;
    QString registryFile;
    pv::IntfPtr<IPvLibRegEdit> registry;
    pv::IntfPtr<IPvJProxySettingsStore> store;
    QStringList messages;
    int reloads = 0;
};

TEST_F(ProxyWizard, CustomProxyIsSavedEncryptedAndComesBack)
{
    QStringList seen;
    // Kind 1 opens the wizard with HTTPS chosen; the later tests pass 0 for HTTP.
    const int result = run(1, [&](Wizard* w) {
        seen << w->windowTitle() << w->lblPageMainTitle->text() << w->lblPageDescription->text()
             << w->btnNext->text() << w->btnClose->text() << QString::number(w->btnBack->isEnabled());
        EXPECT_TRUE(w->rbHTTPSProxy->isChecked());
        EXPECT_TRUE(w->rbFTPProxy->isHidden());
        next(w);
        seen << w->lblPageMainTitle->text() << w->lblPageDescription->text() << w->btnNext->text()
             << w->btnClose->text();
        QStringList items;
        for (int i = 0; i < w->cxcbProxyType->count(); ++i)
            items << w->cxcbProxyType->itemText(i);
        // The position in this list is what gets stored as ProxyType, so index 3, "SOCKS 5", is
        // read back as 3 below.
        EXPECT_EQ(items, (QStringList{"HTTP", "SOCKS 4", "SOCKS 4a", "SOCKS 5"}));
        EXPECT_TRUE(w->rbDoNotUseProxy->isChecked());
        EXPECT_FALSE(w->cxtedProxyAddress->isEnabled());
        click(w->rbUseCustomProxy);
        EXPECT_TRUE(w->cxtedProxyAddress->isEnabled());
        EXPECT_TRUE(w->cxchkUseAnonymous->isChecked());
        EXPECT_FALSE(w->cxedUsername->isEnabled());
        type(w->cxtedProxyAddress, "proxy.lan");
        type(w->cxtedPort, "31x28"); // letters are dropped
        w->cxcbProxyType->setCurrentIndex(3);
        // Unticking the anonymous box enables the login fields; typing into them before that would
        // reach disabled edits.
        click(w->cxchkUseAnonymous);
        EXPECT_TRUE(w->cxedUsername->isEnabled());
        type(w->cxedUsername, "alice");
        type(w->cxedPassword, "s3cret pass");
        next(w); // Finish
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(seen, (QStringList{"Proxy Server Setup", "Proxy Type", "Configure HTTP or HTTPS proxy", "&Next",
                                 "&Close", "0", "HTTPS Proxy", "Enter HTTPs proxy details", "&Finish", "&Cancel"}));

    // Stored for HTTPS only, the password never in the clear.
    const QByteArray raw = pvtest::readFile(registryFile);
    EXPECT_TRUE(raw.contains("proxy.lan"));
    EXPECT_FALSE(raw.contains("s3cret")) << raw.constData();
    // Starts at 9, which no check expects, so a GetSettings that left mode alone would fail. In
    // the store 0 means no proxy, 1 the system proxy and 2 a custom one.
    std::uint8_t mode = 9;
    TPvLkProxyInfoRec info;
    TPvJProxyStoreResultRec read;
    store->GetSettings(kProxyHTTPS, mode, info, read);
    EXPECT_FALSE(read.Failed);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(info.Host, QStringLiteral("proxy.lan"));
    EXPECT_EQ(info.Port, 3128);
    EXPECT_EQ(info.UserName, QStringLiteral("alice"));
    EXPECT_EQ(info.Password, QStringLiteral("s3cret pass"));
    EXPECT_EQ(info.NeedAuthentication, 1);
    EXPECT_EQ(info.ProxyType, 3);
    // Reuses mode and info, which still hold the HTTPS values, so the call has to overwrite them:
    // mode drops from 2 to 0 and "proxy.lan" gives way to an empty host.
    store->GetSettings(kProxyHTTP, mode, info, read);
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(info.Host.isEmpty());

    // The next wizard shows what was saved; Cancel writes nothing and reloads nothing.
    const QByteArray before = pvtest::readFile(registryFile);
    EXPECT_EQ(run(1, [](Wizard* w) {
                  next(w);
                  EXPECT_TRUE(w->rbUseCustomProxy->isChecked());
                  EXPECT_EQ(w->cxtedProxyAddress->text(), QStringLiteral("proxy.lan"));
                  EXPECT_EQ(w->cxtedPort->text(), QStringLiteral("3128"));
                  EXPECT_FALSE(w->cxchkUseAnonymous->isChecked());
                  EXPECT_EQ(w->cxedUsername->text(), QStringLiteral("alice"));
                  EXPECT_EQ(w->cxedPassword->text(), QStringLiteral("s3cret pass"));
                  EXPECT_EQ(w->cxedPassword->echoMode(), QLineEdit::Password);
                  EXPECT_EQ(w->cxcbProxyType->currentIndex(), 3);
                  // Changes a field before cancelling, so there is an edit that could wrongly be
                  // saved; the registry file must stay the same byte for byte.
                  type(w->cxtedProxyAddress, "changed.lan");
                  click(w->btnClose);
              }),
              mrCancel);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(pvtest::readFile(registryFile), before);
}

TEST_F(ProxyWizard, CustomProxyDetailsAreCheckedBeforeSaving)
{
    // Each Next fails on one more field, in the order address, port, user name, password. The
    // wizard stays open, warns once and moves the focus to the field at fault, so the four
    // messages come in that same order.
    const int result = run(0, [&](Wizard* w) {
        next(w);
        click(w->rbUseCustomProxy);
        // Blanks alone count as no address, just as the two blanks typed further down count as no
        // password.
        type(w->cxtedProxyAddress, "   ");
        next(w);
        EXPECT_EQ(w->focusWidget(), w->cxtedProxyAddress);
        type(w->cxtedProxyAddress, "10.0.0.1");
        type(w->cxtedPort, "0");
        next(w);
        EXPECT_EQ(w->focusWidget(), w->cxtedPort);
        type(w->cxtedPort, "8080");
        // Name and password are checked only once the anonymous box is unticked; until then the
        // port was the last thing to be put right.
        click(w->cxchkUseAnonymous);
        next(w);
        EXPECT_EQ(w->focusWidget(), w->cxedUsername);
        type(w->cxedUsername, "bob");
        type(w->cxedPassword, "  ");
        next(w);
        EXPECT_EQ(w->focusWidget(), w->cxedPassword);
        EXPECT_TRUE(w->isVisible());
        // Back keeps the chosen type; Escape leaves without saving.
        click(w->btnBack);
        EXPECT_TRUE(w->IsActivePage(0));
        EXPECT_TRUE(w->rbHTTPProxy->isChecked());
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Proxy Type"));
        EXPECT_FALSE(w->btnBack->isEnabled());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(messages, (QStringList{"Please enter a proper proxy address.", "Proxy port must be larger than 0.",
                                     "Please enter a username.", "Please enter a password."}));
    EXPECT_EQ(reloads, 0);
    // Nothing was saved, so HTTP still reads as mode 0 with an empty host.
    std::uint8_t mode = 9;
    TPvLkProxyInfoRec info;
    TPvJProxyStoreResultRec read;
    store->GetSettings(kProxyHTTP, mode, info, read);
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(info.Host.isEmpty());
}

// "Anonymous login" ticked: the proxy is asked for no login and none is kept, whether the box was
// ticked from the start or ticked over a login stored before.
TEST_F(ProxyWizard, AnonymousLoginStoresNoAuthentication)
{
    struct Case {
        const char* name;
        bool loginStoredBefore;
    };
    for (const Case& c : {Case{"ticked from the start", false}, Case{"ticked over a stored login", true}}) {
        SCOPED_TRACE(c.name);
        // Each round first stores a custom proxy. This also replaces what the round before saved,
        // so the rounds do not depend on each other.
        TPvLkProxyInfoRec stored;
        stored.Host = QStringLiteral("old.lan");
        stored.Port = 8000;
        if (c.loginStoredBefore) {
            stored.UserName = QStringLiteral("carol");
            stored.Password = QStringLiteral("old pass");
            stored.NeedAuthentication = 1;
        }
        TPvJProxyStoreResultRec written;
        store->SetSettings(kProxyHTTP, 2, stored, written);
        ASSERT_FALSE(written.Failed);

        EXPECT_EQ(run(0, [&](Wizard* w) {
                      next(w);
                      // The box starts out as the opposite of a stored login: ticked in the first
                      // round, unticked in the second, where carol's login is on record. Only the
                      // second round needs the click to tick it.
                      EXPECT_EQ(w->cxchkUseAnonymous->isChecked(), !c.loginStoredBefore);
                      if (c.loginStoredBefore)
                          click(w->cxchkUseAnonymous);
                      EXPECT_TRUE(w->cxchkUseAnonymous->isChecked());
                      type(w->cxtedProxyAddress, "anon.lan");
                      type(w->cxtedPort, "3128");
                      next(w); // Finish
                  }),
                  mrOk);
        std::uint8_t mode = 9;
        TPvLkProxyInfoRec info;
        TPvJProxyStoreResultRec read;
        store->GetSettings(kProxyHTTP, mode, info, read);
        ASSERT_FALSE(read.Failed) << read.Message.toStdString();
        EXPECT_EQ(mode, 2);
        EXPECT_EQ(info.Host, QStringLiteral("anon.lan"));
        EXPECT_EQ(info.Port, 3128);
        // In the second round the stored value was 1, with a name and a password; saving as
        // anonymous has to clear all three and not merely ignore them.
        EXPECT_EQ(info.NeedAuthentication, 0);
        EXPECT_TRUE(info.UserName.isEmpty()) << info.UserName.toStdString();
        EXPECT_TRUE(info.Password.isEmpty());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(ProxyWizard, SystemProxyIsSavedWithoutCheckingTheDetails)
{
    // A custom proxy is stored first, so the switch to the system proxy has to replace real
    // values.
    TPvLkProxyInfoRec stored;
    stored.Host = QStringLiteral("old.lan");
    stored.Port = 8000;
    TPvJProxyStoreResultRec written;
    store->SetSettings(kProxyHTTP, 2, stored, written);
    ASSERT_FALSE(written.Failed);

    EXPECT_EQ(run(0, [](Wizard* w) {
                  QTest::mouseDClick(w->rbHTTPProxy, Qt::LeftButton, {}, QPoint(8, 8)); // a double click acts as Next
                  EXPECT_TRUE(w->IsActivePage(1));
                  // No login stored: anonymous, the login fields off.
                  EXPECT_TRUE(w->cxchkUseAnonymous->isChecked());
                  EXPECT_FALSE(w->cxedUsername->isEnabled());
                  EXPECT_FALSE(w->cxedPassword->isEnabled());
                  click(w->rbUseSystemProxy);
                  EXPECT_FALSE(w->cxtedProxyAddress->isEnabled());
                  // An empty port would be refused for a custom proxy. Here it passes and is
                  // stored as 0, replacing the earlier 8000.
                  w->cxtedPort->setText(QString()); // not checked for the system proxy
                  next(w);
              }),
              mrOk);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(reloads, 1);
    std::uint8_t mode = 9;
    TPvLkProxyInfoRec info;
    TPvJProxyStoreResultRec read;
    store->GetSettings(kProxyHTTP, mode, info, read);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(info.Port, 0);
}

TEST_F(ProxyWizard, UnreadableSettingsKeepTheTypePage)
{
    // Puts plain text where the store expects an encrypted password, so that reading the HTTP
    // settings fails.
    registry->WriteString(HKEY_CURRENT_USER, TPvJRegistryProxyStore::KeyOf(kProxyHTTP), "not sealed", "Password");
    EXPECT_EQ(run(0, [](Wizard* w) {
                  // Leaving the type page is when the settings of the chosen proxy are read. As
                  // that fails, the wizard reports it and stays on page 0, so no details page
                  // appears with values that could not be loaded.
                  next(w);
                  EXPECT_TRUE(w->IsActivePage(0));
                  EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Proxy Type"));
                  click(w->btnClose);
              }),
              mrCancel);
    EXPECT_EQ(messages, QStringList{"The stored proxy password cannot be read."});
    EXPECT_EQ(reloads, 0);
}

} // namespace
