/*
 * Drives a two-page update wizard and a small about box. A manual check shows the waiting page,
 * registers a handler with the task manager and moves to the result page when the answer arrives,
 * while the answer of an automatic check goes straight to the result page. One shared slot records
 * which wizard's handler is registered, so that a closing wizard removes just its own. The address
 * and the question of an answer stay in the wizard until the user presses Download.
 */
#include "main_window/frmPvJWizardVersionCheck.h"

#include "core/framAboutImageForPvLk.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "platform/ColorsGui.h"
#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Addresses that come from the version text open only on the web.
void openWebAddress(const QString& address, QWidget* owner)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        // At most 200 characters go into the message, so that a very long address cannot stretch
        // the dialog.
        ShowErrorMessage(QObject::tr("The address \"%1\" cannot be opened.").arg(address.left(200)), owner);
        return;
    }
    pv::openOutsideLink(url.toString());
}

// The wizard whose handler the hub holds: a wizard freed after another one started its check must
// not take that one's answer away.
TfrmPvJWizardVersionCheck*& versionListener()
{
    // Returned by reference, so callers read and assign the same slot. It is null until a check
    // registers its wizard.
    static TfrmPvJWizardVersionCheck* listener = nullptr;
    return listener;
}

QString programVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral("N/A") : v;
}

} // namespace

TfrmPvJWizardVersionCheck::TfrmPvJWizardVersionCheck(QWidget* parent) : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardVersionCheck"));
    // An accepted close also deletes the object, so it must be created with new, and a plain
    // pointer to it must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Check For Update"));
    setWindowFlag(Qt::Window);
    resize(480, 360);
    auto* checking = new QVBoxLayout(cxtsMain);
    checking->addStretch(1);
    checking->addWidget(new QLabel(tr("Connecting to server..."), cxtsMain), 0, Qt::AlignCenter);
    pbChecking = new QProgressBar(cxtsMain);
    pbChecking->setObjectName(QStringLiteral("pbChecking"));
    pbChecking->setTextVisible(false);
    // A maximum of 1 is the idle state and 0 the waiting state; CheckingRuns tells them apart by
    // this value alone.
    pbChecking->setRange(0, 1);
    checking->addWidget(pbChecking);
    checking->addStretch(1);
    auto* main = new QWidget;
    auto* layout = new QVBoxLayout(main);
    lblBody = new QLabel(main);
    lblBody->setWordWrap(true);
    mmVersionInfo = new QPlainTextEdit(main);
    mmVersionInfo->setReadOnly(true);
    layout->addWidget(lblBody);
    layout->addWidget(mmVersionInfo, 1);
    AddPage(main);
    connect(acNext, &QAction::triggered, this, [this] { Download(); });
    connect(acCancel, &QAction::triggered, this, [this] { close(); });
    InitThemeClient();
}

TfrmPvJWizardVersionCheck::~TfrmPvJWizardVersionCheck()
{
    // The hub's handler captures this wizard, so leaving it set would call into a freed object. If
    // wizard A checks and then B does, the slot names B, and destroying A leaves B's handler
    // alone.
    if (versionListener() == this) {
        versionListener() = nullptr;
        if (dmQeTaskManager)
            dmQeTaskManager->OnVersionChecked = nullptr;
    }
    // Runs in the middle of destruction, so the callback must not hold on to the wizard.
    if (OnClosed)
        OnClosed();
}

TfrmPvJWizardVersionCheck* TfrmPvJWizardVersionCheck::ShowVersionUpdateResult(const TPvLkVersionUpdateResultRec& Result)
{
    // One wizard for the automatic check's answers: a later answer refreshes the open one.
    static QPointer<TfrmPvJWizardVersionCheck> shown;
    // The QPointer becomes null when the closed wizard is deleted, so the next answer builds a new
    // one instead of touching freed memory.
    if (!shown)
        shown = new TfrmPvJWizardVersionCheck;
    shown->ShowResult(Result);
    shown->raise();
    return shown.data();
}

TfrmPvJWizardVersionCheck* TfrmPvJWizardVersionCheck::OpenCheckNow()
{
    auto* wizard = new TfrmPvJWizardVersionCheck;
    wizard->CheckNow();
    return wizard;
}

void TfrmPvJWizardVersionCheck::CheckNow()
{
    TPvQjPageInfoRec info;
    info.PageIndex = PageChecking;
    info.Title = tr("Checking New Update");
    info.Description = tr("Connecting to server...");
    info.CancelButton.Visible = true;
    info.CancelButton.Enabled = true;
    info.CancelButton.Caption = tr("&Cancel");
    ShowPage(info);
    pbChecking->setRange(0, 0); // runs until the answer comes
    show();
    // Without a hub no answer would come, so a default-constructed result is passed on at once and
    // the wizard does not wait.
    if (!dmQeTaskManager) {
        VersionChecked(TPvLkVersionUpdateResultRec{});
        return;
    }
    // Slot and handler must change together, since the destructor trusts the slot. Both are set
    // before the check starts, so even an immediate answer finds them.
    versionListener() = this;
    dmQeTaskManager->OnVersionChecked = [this](const TPvLkVersionUpdateResultRec& r) { VersionChecked(r); };
    dmQeTaskManager->CheckForNewVersion(true);
}

void TfrmPvJWizardVersionCheck::VersionChecked(const TPvLkVersionUpdateResultRec& Result)
{
    pbChecking->setRange(0, 1);
    // Status 1 reports the failure and closes, another non-zero status closes without a message,
    // and 0 leads to the result page.
    if (Result.Status == 1) {
        ShowErrorMessage(tr("Update check failed. Please try again later."), this);
        setResult(mrCancel);
        close();
        return;
    }
    if (Result.Status != 0) {
        setResult(mrCancel);
        close();
        return;
    }
    // Without a newer version the stored query and address stay as they were; Download ignores
    // them because showPageOf records false.
    if (Result.NewVersion) {
        m_query = Result.Query;
        showVersionInfo(Result.VersionText, Result.NewVersionMessage, Result.DownloadAddress);
    }
    showPageOf(Result.NewVersion);
}

// Takes the answer as a newer version without looking at Status or NewVersion, so callers must
// pass only answers of that kind.
void TfrmPvJWizardVersionCheck::ShowResult(const TPvLkVersionUpdateResultRec& Result)
{
    m_query = Result.Query;
    showVersionInfo(Result.VersionText, Result.NewVersionMessage, Result.DownloadAddress);
    showPageOf(true);
    show();
}

void TfrmPvJWizardVersionCheck::showPageOf(bool NewVersion)
{
    // Download checks this flag, so it has to match the page being shown.
    m_newVersionShown = NewVersion;
    TPvQjPageInfoRec info;
    info.PageIndex = PageMain;
    info.CancelButton.Visible = true;
    info.CancelButton.Enabled = true;
    if (NewVersion) {
        info.Title = tr("New Version Found");
        info.Description = tr("New version of Jotara is available now!");
        info.NextButton.Visible = true;
        info.NextButton.Enabled = true;
        info.NextButton.Caption = tr("&Download");
        info.CancelButton.Caption = tr("&Later");
        info.FocusControl = mmVersionInfo;
        lblBody->setText(tr("Please click \"Download\" to upgrade to the latest version immediately."));
        mmVersionInfo->show();
    } else {
        info.Title = tr("No Update Available");
        info.Description = tr("This version of Jotara is already the most current release");
        info.CancelButton.Caption = tr("&Close");
        lblBody->setText(tr("No update is available at this moment."));
        mmVersionInfo->hide();
    }
    ShowPage(info);
}

void TfrmPvJWizardVersionCheck::showVersionInfo(const QString& Version, const QString& Message, const QString& Address)
{
    m_downloadAddress = Address;
    // Set as plain text, so markup in the service's message appears literally. The empty entries
    // become blank lines between the parts.
    mmVersionInfo->setPlainText(QStringList{tr("Current version: ") + programVersion(), QString(), tr("New version: ") + Version, QString(),
                                            tr("Download link: ") + Address, QString(), Message}
                                    .join(u'\n'));
}

void TfrmPvJWizardVersionCheck::Download()
{
    if (!m_newVersionShown)
        return;
    // Without a question the plain address opens. With a question and a "no" address, Yes and No
    // open their own address and Cancel opens none; with a question alone, only Yes opens one. The
    // wizard closes in each case, even after a refused address.
    if (m_query.DialogMessage.isEmpty()) {
        openWebAddress(m_downloadAddress, this);
    } else if (!m_query.ActionNo.isEmpty()) {
        const int answer = AskYesNoCancel(m_query.DialogMessage, 1, this);
        if (answer == kMrYes)
            openWebAddress(m_query.ActionYes, this);
        else if (answer == kMrNo)
            openWebAddress(m_query.ActionNo, this);
    } else if (AskYesNo(m_query.DialogMessage, this) == kMrYes) {
        openWebAddress(m_query.ActionYes, this);
    }
    close();
}

bool TfrmPvJWizardVersionCheck::CheckingRuns() const
{
    return pbChecking->maximum() == 0;
}

bool TfrmPvJWizardVersionCheck::event(QEvent* e)
{
    // Activated while a modal window of the program blocks it: that window comes to the front.
    if (e->type() == QEvent::WindowActivate) {
        // Skips the case where the modal widget is the wizard itself or lies inside it, which
        // needs no raising. The event still goes on to the base class.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != this && !isAncestorOf(modal)) {
            modal->raise();
            modal->activateWindow();
        }
    }
    return TfrmPvQjWizard::event(e);
}

QString TfrmPvJWizardVersionCheck::MemoText() const
{
    return mmVersionInfo->toPlainText();
}

QString TfrmPvJWizardVersionCheck::BodyText() const
{
    return lblBody->text();
}

TfrmPvJDlgAbout::TfrmPvJDlgAbout(QWidget* parent) : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgAbout"));
    setWindowTitle(tr("About"));
    auto* root = new QVBoxLayout(this);
    pnPicture = new QWidget(this);
    pnPicture->setObjectName(QStringLiteral("pnPicture"));
    auto* picture = new QVBoxLayout(pnPicture);
    picture->setContentsMargins(0, 0, 0, 0);
    framAboutImage = new TframAboutImageForPvLk(pnPicture);
    picture->addWidget(framAboutImage);
    root->addWidget(pnPicture);
    pnContent = new QWidget(this);
    // ApplyTheme changes just the Window colour of this panel, which becomes visible because the
    // panel paints its own background.
    pnContent->setAutoFillBackground(true);
    auto* content = new QVBoxLayout(pnContent);
    content->addWidget(new QLabel(tr("Version %1").arg(programVersion()), pnContent));
    root->addWidget(pnContent);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    // The shared button row brings OK and Cancel; here OK is relabelled as the closing button and
    // Cancel is hidden.
    acOk->setText(tr("Close"));
    AddOkCancelRow(root, ok, cancel);
    if (cancel)
        cancel->hide();
    // Stays last: ApplyTheme uses pnContent, which must exist by then.
    InitThemeClient();
}

void TfrmPvJDlgAbout::ShowAbout(QWidget* Owner)
{
    // Lives on the stack, which works because exec returns only after the box is closed.
    TfrmPvJDlgAbout box(Owner ? Owner : QApplication::activeWindow());
    box.exec();
}

void TfrmPvJDlgAbout::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    // The base theme goes first, so that the panel's own colour is set on top of it.
    TfrmPvQjDialog::ApplyTheme(ThemeInfo);
    QPalette p = pnContent->palette();
    p.setColor(QPalette::Window, pv::toQColor(ThemeInfo.LightBackground));
    pnContent->setPalette(p);
}
