/*
 * Builds and runs a two-page wizard: the first page picks the proxy type, the second edits the
 * settings stored for that type. Execute() prepares the first page and blocks until the window
 * closes. Next reads the store and fills the second page; Next there checks the input, writes it
 * back and closes with mrOk. The checked radio buttons are the only record of type and mode, and
 * both reading and saving derive their numbers from them. The default store and the reload handler
 * are shared by all wizards.
 */
#include "core/ui/frmPvJWizardProxySetup.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvSkinController.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>

namespace {

// Created on first use and empty until SetDefaultStore() is called. A wizard without any store
// still opens, but reading or saving reports an error.
pv::IntfPtr<IPvJProxySettingsStore>& defaultStore()
{
    static pv::IntfPtr<IPvJProxySettingsStore> store;
    return store;
}

std::function<void()>& applyHandler()
{
    static std::function<void()> handler;
    return handler;
}

QLabel* description(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Indents the text so that it stands under the caption of its radio button rather than under
    // the circle.
    label->setIndent(20);
    return label;
}

} // namespace

// Reaches only wizards created afterwards, because each takes its store in the constructor.
void TfrmPvJWizardProxySetup::SetDefaultStore(pv::IntfPtr<IPvJProxySettingsStore> store)
{
    defaultStore() = std::move(store);
}

// Looked up when Execute() finishes, so a handler set while a wizard is open is still used by it.
void TfrmPvJWizardProxySetup::SetApplyProxySettingsHandler(std::function<void()> handler)
{
    applyHandler() = std::move(handler);
}

// Builds both pages once; what they show is filled in later by Execute() and showSettingsPage(). A
// store passed in takes precedence over the default one.
TfrmPvJWizardProxySetup::TfrmPvJWizardProxySetup(QWidget* parent, pv::IntfPtr<IPvJProxySettingsStore> store)
    : TfrmPvQjWizard(parent)
    , m_store(store ? std::move(store) : defaultStore())
{
    setWindowTitle(tr("Proxy Server Setup"));
    imgNewPost->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon, nullptr, this).pixmap(32, 32));

    // Proxy type page.
    auto* typeLayout = new QVBoxLayout(cxtsMain);
    rbHTTPProxy = new QRadioButton(tr("HTTP proxy"), cxtsMain);
    rbHTTPProxy->setObjectName(QStringLiteral("rbHTTPProxy"));
    rbHTTPProxy->setChecked(true);
    lblHTTPProxy = description(tr("Used for publishing posts or photo sharing via normal connection."), cxtsMain);
    rbHTTPSProxy = new QRadioButton(tr("HTTPS proxy"), cxtsMain);
    rbHTTPSProxy->setObjectName(QStringLiteral("rbHTTPSProxy"));
    lblHTTPSProxy = description(
        tr("Used for publishing posts or photo sharing via secure connection (SSL)."), cxtsMain);
    rbFTPProxy = new QRadioButton(tr("FTP proxy"), cxtsMain);
    rbFTPProxy->setObjectName(QStringLiteral("rbFTPProxy"));
    lblFTPProxy = description(
        tr("Used for uploading image, video, mp3 or any other files to File Server Storage (FTP account)."),
        cxtsMain);
    for (QWidget* w : {static_cast<QWidget*>(rbHTTPProxy), static_cast<QWidget*>(lblHTTPProxy),
                       static_cast<QWidget*>(rbHTTPSProxy), static_cast<QWidget*>(lblHTTPSProxy),
                       static_cast<QWidget*>(rbFTPProxy), static_cast<QWidget*>(lblFTPProxy)})
        typeLayout->addWidget(w);
    typeLayout->addStretch(1);
    for (QRadioButton* rb : {rbHTTPProxy, rbHTTPSProxy, rbFTPProxy}) {
        SetBoldFont(rb);
        rb->installEventFilter(this); // a double click acts as Next
    }
    // Hidden but still part of the group: Execute(2) can check the FTP button, and the wizard then
    // works on the FTP settings.
    rbFTPProxy->setVisible(false);
    lblFTPProxy->setVisible(false);

    // Proxy settings page.
    cxtsProxySettings = new QWidget();
    cxtsProxySettings->setObjectName(QStringLiteral("cxtsProxySettings"));
    AddPage(cxtsProxySettings);
    auto* settingsLayout = new QVBoxLayout(cxtsProxySettings);
    rbDoNotUseProxy = new QRadioButton(tr("Do not use proxy"), cxtsProxySettings);
    rbDoNotUseProxy->setObjectName(QStringLiteral("rbDoNotUseProxy"));
    rbUseSystemProxy = new QRadioButton(tr("Use system proxy"), cxtsProxySettings);
    rbUseSystemProxy->setObjectName(QStringLiteral("rbUseSystemProxy"));
    rbUseCustomProxy = new QRadioButton(tr("Use custom proxy"), cxtsProxySettings);
    rbUseCustomProxy->setObjectName(QStringLiteral("rbUseCustomProxy"));
    rbDoNotUseProxy->setChecked(true);
    // The tags 0, 1 and 2 equal the mode numbers that checkedMode() returns, so the order of this
    // list matters. Only tag 2, the custom proxy, opens the details.
    int tag = 0;
    for (QRadioButton* rb : {rbDoNotUseProxy, rbUseSystemProxy, rbUseCustomProxy}) {
        pv::setWidgetTag(rb, tag++);
        settingsLayout->addWidget(rb);
        rb->installEventFilter(this); // focus switches the details by the tag
        connect(rb, &QRadioButton::toggled, this, [this, rb](bool on) {
            // A change of choice emits toggled twice, once for the button going off and once for
            // the one going on. Only the second may decide, or the result would hang on their
            // order.
            if (on)
                enableDetails(pv::widgetTag(rb) >= 2);
        });
    }
    gbProxyDetails = new QGroupBox(tr("Proxy Details"), cxtsProxySettings);
    auto* form = new QFormLayout(gbProxyDetails);
    cxcbProxyType = new QComboBox(gbProxyDetails);
    cxcbProxyType->setObjectName(QStringLiteral("cxcbProxyType"));
    form->addRow(tr("Protocol:"), cxcbProxyType);
    cxtedProxyAddress = new QLineEdit(gbProxyDetails);
    cxtedProxyAddress->setObjectName(QStringLiteral("cxtedProxyAddress"));
    cxtedProxyAddress->setMaxLength(255);
    form->addRow(tr("Proxy Address:"), cxtedProxyAddress);
    cxtedPort = new QLineEdit(gbProxyDetails);
    cxtedPort->setObjectName(QStringLiteral("cxtedPort"));
    cxtedPort->setMaxLength(7);
    cxtedPort->installEventFilter(this); // digits only
    form->addRow(tr("Port:"), cxtedPort);
    cxchkUseAnonymous = new QCheckBox(tr("Anonymous login"), gbProxyDetails);
    cxchkUseAnonymous->setObjectName(QStringLiteral("cxchkUseAnonymous"));
    cxchkUseAnonymous->setChecked(true);
    form->addRow(QString(), cxchkUseAnonymous);
    lblUsername = new QLabel(tr("Username:"), gbProxyDetails);
    cxedUsername = new QLineEdit(gbProxyDetails);
    cxedUsername->setObjectName(QStringLiteral("cxedUsername"));
    cxedUsername->setMaxLength(30);
    form->addRow(lblUsername, cxedUsername);
    lblPassword = new QLabel(tr("Password:"), gbProxyDetails);
    cxedPassword = new QLineEdit(gbProxyDetails);
    cxedPassword->setObjectName(QStringLiteral("cxedPassword"));
    cxedPassword->setMaxLength(50);
    cxedPassword->setEchoMode(QLineEdit::Password);
    form->addRow(lblPassword, cxedPassword);
    settingsLayout->addWidget(gbProxyDetails);
    settingsLayout->addStretch(1);
    connect(cxchkUseAnonymous, &QCheckBox::toggled, this, &TfrmPvJWizardProxySetup::anonymousChanged);
    // The box was ticked before its signal was connected, so the matching state of the login
    // fields has to be set by hand.
    anonymousChanged();
    // Matches "Do not use proxy", which was also checked before its signal was connected.
    enableDetails(false);

    connect(acNext, &QAction::triggered, this, &TfrmPvJWizardProxySetup::acNextExecute);
    connect(acBack, &QAction::triggered, this, &TfrmPvJWizardProxySetup::acBackExecute);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    acBack->setText(tr("&Back"));
    // Comes last because it hooks up ApplyTheme() and asks for the current theme, and the
    // colouring expects both pages to exist.
    InitThemeClient();
}

void TfrmPvJWizardProxySetup::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjWizard::ApplyTheme(ThemeInfo);
    ApplyPageColors(ThemeInfo);
}

// Kind must be 0 to 2 for a type to be preselected. Checking one button releases the others: with
// Kind 1 the HTTP button ignores setChecked(false) while it is the checked one, then goes off when
// HTTPS is checked.
int TfrmPvJWizardProxySetup::Execute(int Kind)
{
    rbHTTPProxy->setChecked(Kind == 0);
    rbHTTPSProxy->setChecked(Kind == 1);
    rbFTPProxy->setChecked(Kind == 2);
    if (Kind < 0 || Kind > 2) {
        // None checked: the buttons are exclusive only while one of them is.
        for (QRadioButton* rb : {rbHTTPProxy, rbHTTPSProxy, rbFTPProxy}) {
            // Qt refuses to uncheck the checked button of an exclusive group, so the rule is
            // lifted for the moment of clearing.
            rb->setAutoExclusive(false);
            rb->setChecked(false);
            rb->setAutoExclusive(true);
        }
    }
    prepareFirstPage();
    const int result = ShowModal();
    // Reading a member here is fine although ShowModal() may have scheduled the form for deletion:
    // deleteLater() acts only once control is back in the event loop. The handler runs after the
    // window has closed, not during the save.
    if (m_settingsSaved && applyHandler())
        applyHandler()();
    return result;
}

// Serves both the opening of the wizard and the Back button. It leaves the settings page as it is,
// but the next showSettingsPage() reads the store again, so details typed before going back are
// lost.
void TfrmPvJWizardProxySetup::prepareFirstPage()
{
    SetPageTitle(tr("Proxy Type"), tr("Configure HTTP or HTTPS proxy"));
    acBack->setEnabled(false);
    SetNextCaption(1, QString());
    SetCancelCaption(1, QString());
    cxpcWizardPage->setCurrentWidget(cxtsMain);
}

std::uint8_t TfrmPvJWizardProxySetup::checkedKind() const
{
    if (rbHTTPProxy->isChecked())
        return kProxyHTTP;
    if (rbHTTPSProxy->isChecked())
        return kProxyHTTPS;
    return kProxyFTP;
}

// 0 is no proxy, 1 the system proxy, 2 a custom one; showSettingsPage() maps the same numbers back
// to the buttons.
std::uint8_t TfrmPvJWizardProxySetup::checkedMode() const
{
    if (rbUseCustomProxy->isChecked())
        return 2;
    return rbUseSystemProxy->isChecked() ? 1 : 0;
}

// The visible page decides what Next means. Both steps report their own errors and leave the page
// unchanged on failure, so their results need no handling here.
void TfrmPvJWizardProxySetup::acNextExecute()
{
    if (cxpcWizardPage->currentWidget() == cxtsMain)
        showSettingsPage();
    else
        finish();
}

void TfrmPvJWizardProxySetup::acBackExecute()
{
    if (cxpcWizardPage->currentWidget() == cxtsProxySettings)
        prepareFirstPage();
}

// Loads the settings of the checked type and switches to the second page. Titles, buttons and
// fields change only after a successful read, and the page is shown last, when it is completely
// filled.
bool TfrmPvJWizardProxySetup::showSettingsPage()
{
    const std::uint8_t kind = checkedKind();
    // Read first: a failed read keeps the wizard on the type page.
    std::uint8_t mode = 0;
    TPvLkProxyInfoRec info;
    TPvJProxyStoreResultRec result;
    if (m_store) {
        m_store->GetSettings(kind, mode, info, result);
    } else {
        // A missing store takes the same path as a failed read, so there is one place that reports
        // the error.
        result.Failed = true;
        result.Message = tr("The proxy settings cannot be read.");
    }
    if (result.Failed) {
        ShowErrorMessage(result.Message, this);
        return false;
    }

    if (kind == kProxyHTTP)
        SetPageTitle(tr("HTTP Proxy"), tr("Enter HTTP proxy details"));
    else if (kind == kProxyHTTPS)
        SetPageTitle(tr("HTTPS Proxy"), tr("Enter HTTPs proxy details"));
    else
        SetPageTitle(tr("FTP Proxy"), tr("Enter FTP proxy details"));
    acBack->setEnabled(true);
    SetNextCaption(2, QString());
    SetCancelCaption(2, QString());

    // Refilled on every visit, because the first protocol is named after the proxy type. The
    // position in the list is the stored ProxyType: 0 FTP or HTTP, 1 SOCKS 4, 2 SOCKS 4a, 3 SOCKS
    // 5. Reordering the entries would change the meaning of stored settings.
    cxcbProxyType->clear();
    cxcbProxyType->addItems({kind == kProxyFTP ? QStringLiteral("FTP") : QStringLiteral("HTTP"),
                             QStringLiteral("SOCKS 4"), QStringLiteral("SOCKS 4a"), QStringLiteral("SOCKS 5")});
    cxtedProxyAddress->setText(info.Host);
    cxtedPort->setText(QString::number(info.Port));
    cxedUsername->setText(info.UserName);
    cxedPassword->setText(info.Password);
    {
        // Setting the box must not empty the stored login.
        const QSignalBlocker block(cxchkUseAnonymous);
        // No user name and no password means an anonymous login. With the signal blocked the login
        // fields are not switched here; enableDetails() below does that and so must come after
        // this line.
        cxchkUseAnonymous->setChecked(info.UserName.isEmpty() && info.Password.isEmpty());
    }
    // A stored number above 3 has no entry and falls back to the first one.
    cxcbProxyType->setCurrentIndex(info.ProxyType <= 3 ? info.ProxyType : 0);
    QRadioButton* modeButton = mode == 2 ? rbUseCustomProxy : mode == 1 ? rbUseSystemProxy : rbDoNotUseProxy;
    modeButton->setChecked(true);
    // Called directly because checking a button that is already checked emits no toggled signal,
    // and the fields would keep their earlier state.
    enableDetails(mode == 2);
    cxpcWizardPage->setCurrentWidget(cxtsProxySettings);
    return true;
}

// Checks the input, saves it and closes the window. On any failure it returns false and the window
// stays open with everything the user typed.
bool TfrmPvJWizardProxySetup::finish()
{
    // Only a custom proxy is checked. In the other two modes the fields are disabled, and their
    // contents are saved without a check.
    if (rbUseCustomProxy->isChecked()) {
        // Returns false so that each check can show its message, move the focus to the field at
        // fault and leave in one statement.
        auto fail = [this](const QString& text, QWidget* field) {
            ShowInfoMessage(text, this);
            field->setFocus();
            return false;
        };
        if (cxtedProxyAddress->text().trimmed().isEmpty())
            return fail(tr("Please enter a proper proxy address."), cxtedProxyAddress);
        bool ok = false;
        const int port = cxtedPort->text().toInt(&ok);
        // An empty field or text that is no number clears ok; "0" converts but is refused by the
        // second test; "8080" passes.
        if (!ok || port <= 0)
            return fail(tr("Proxy port must be larger than 0."), cxtedPort);
        if (!cxchkUseAnonymous->isChecked()) {
            if (cxedUsername->text().trimmed().isEmpty())
                return fail(tr("Please enter a username."), cxedUsername);
            if (cxedPassword->text().trimmed().isEmpty())
                return fail(tr("Please enter a password."), cxedPassword);
        }
    }
    TPvLkProxyInfoRec info;
    info.Host = cxtedProxyAddress->text();
    // Outside the custom mode the port has not been checked, and text that is no number gives 0
    // here.
    info.Port = cxtedPort->text().isEmpty() ? 0 : cxtedPort->text().toInt();
    // An anonymous login keeps no user name or password and asks the proxy for none.
    const bool anonymous = cxchkUseAnonymous->isChecked();
    if (!anonymous) {
        info.UserName = cxedUsername->text();
        info.Password = cxedPassword->text();
    }
    info.NeedAuthentication = anonymous ? 0 : 1;
    // An empty box has index -1, which the cast alone would turn into 255; qMax makes it 0.
    info.ProxyType = std::uint8_t(qMax(0, cxcbProxyType->currentIndex()));
    TPvJProxyStoreResultRec result;
    if (m_store) {
        m_store->SetSettings(checkedKind(), checkedMode(), info, result);
    } else {
        result.Failed = true;
        result.Message = tr("The proxy settings cannot be saved.");
    }
    if (result.Failed) {
        ShowErrorMessage(result.Message, this);
        return false;
    }
    // Set only after the store has accepted the settings. Execute() relies on it to decide whether
    // the reload handler has to run.
    m_settingsSaved = true;
    SetModalResult(mrOk);
    return true;
}

// The login fields need two conditions: details enabled and the anonymous box off. With a custom
// proxy and the box ticked, address and port can be edited while user name and password stay grey.
// Nothing is cleared here, so switching modes back and forth keeps the text.
void TfrmPvJWizardProxySetup::enableDetails(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(cxcbProxyType), static_cast<QWidget*>(cxtedProxyAddress),
                       static_cast<QWidget*>(cxtedPort), static_cast<QWidget*>(cxchkUseAnonymous)})
        w->setEnabled(enabled);
    const bool login = enabled && !cxchkUseAnonymous->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblUsername), static_cast<QWidget*>(cxedUsername),
                       static_cast<QWidget*>(lblPassword), static_cast<QWidget*>(cxedPassword)})
        w->setEnabled(login);
}

void TfrmPvJWizardProxySetup::anonymousChanged()
{
    const bool login = !cxchkUseAnonymous->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblUsername), static_cast<QWidget*>(cxedUsername),
                       static_cast<QWidget*>(lblPassword), static_cast<QWidget*>(cxedPassword)})
        w->setEnabled(login);
    // Ticking the box discards the login at once; unticking it again gives two empty fields.
    if (!cxedUsername->isEnabled()) {
        cxedUsername->clear();
        cxedPassword->clear();
    }
}

// Watches the port field and the radio buttons of both pages. Returning true swallows the event,
// so the control never sees it.
bool TfrmPvJWizardProxySetup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cxtedPort && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without text, such as the arrows, pass. So do control codes below 32, for example
        // Backspace with 8. Text that does not come from a key press is not filtered, which is why
        // finish() tests the number again.
        if (!text.isEmpty()) {
            const QChar c = text.at(0);
            if (c.unicode() >= 32 && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick
               && (watched == rbHTTPProxy || watched == rbHTTPSProxy || watched == rbFTPProxy)) {
        // The first click of the pair has already checked the button, so Next works with the type
        // that was double-clicked.
        acNext->trigger();
        return true;
    } else if (event->type() == QEvent::FocusIn
               && (watched == rbDoNotUseProxy || watched == rbUseSystemProxy || watched == rbUseCustomProxy)) {
        enableDetails(pv::widgetTag(watched) >= 2);
    }
    // The focus case ends here as well, because the button still has to handle the event itself.
    return TfrmPvQjWizard::eventFilter(watched, event);
}
