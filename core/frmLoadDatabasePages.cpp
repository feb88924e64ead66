// The pages of the sign-in form: built once, shown one at a time with their buttons.
#include "core/frmLoadDatabase.h"

#include "core/frmLoadDatabaseParts.h"
#include "core/ObjStringUtils.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "core/PvJBackupRestore.h"
#include "core/PvJSystemUtils.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/PvQjSystemTrayManager.h"
#include "core/PvRegEdit.h"
#include "core/binder/PvJBinders.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/SchemaScript.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/Format.h"
#include "platform/MessageWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractItemView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace pv::loaddb;

namespace {

// Captions of the Next action.
const QString kNextCaptions[] = {QStringLiteral("&Next"),   QStringLiteral("&Sign In"), QStringLiteral("C&reate"),
                                 QStringLiteral("&Update"), QStringLiteral("Back&up"),  QStringLiteral("&Restore"),
                                 QStringLiteral("&Finish")};

// Wrapping lets a long text grow in height instead of forcing the form to be wider.
QLabel* wrapLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Lists of paths keep their width whatever the paths: long entries are elided in the middle.
void keepComboWidth(QComboBox* combo)
{
    // The width hint now comes from a fixed 20 characters plus the icon and not from the entries.
    // Cutting in the middle keeps the start of a path and its file name readable.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(20);
    combo->view()->setTextElideMode(Qt::ElideMiddle);
}

} // namespace

// Builds the pages first and the buttons after them. It must run before ShowPage or updateButtons,
// which use the widgets created here without checking them for null.
void TfrmLoadDatabase::buildPages()
{
    auto* layout = new QVBoxLayout(this);
    cxpcLoadDatabase = new QStackedWidget(this);
    cxpcLoadDatabase->setObjectName(QStringLiteral("cxpcLoadDatabase"));
    // The order of these calls is the page numbering: ShowPage passes its number straight to the
    // stack as an index. Moving or inserting a page shifts the ones after it, so the kPage
    // constants have to change with it.
    cxpcLoadDatabase->addWidget(buildOpenPage());
    cxpcLoadDatabase->addWidget(buildCreatePage());
    cxpcLoadDatabase->addWidget(buildProgressPage());
    // An empty page that holds index 3. Open, create and progress take 0 to 2, and without this
    // one the privacy page would slip from 4 to 3.
    auto* editorType = new QWidget(this);
    editorType->setObjectName(QStringLiteral("cxtsDefaultContentType"));
    cxpcLoadDatabase->addWidget(editorType);
    cxpcLoadDatabase->addWidget(buildPrivacyPage());
    cxpcLoadDatabase->addWidget(buildSNSAccountPage());
    cxpcLoadDatabase->addWidget(buildTestConfirmPage());
    cxpcLoadDatabase->addWidget(buildSignupPage());
    cxpcLoadDatabase->addWidget(buildImportPage());
    cxpcLoadDatabase->addWidget(buildBackupPage());
    cxpcLoadDatabase->addWidget(buildRestorePage());
    cxpcLoadDatabase->addWidget(buildBackupSuccessPage());
    cxpcLoadDatabase->addWidget(buildRestoreSuccessPage());
    // The stretch of 1 gives spare height to the pages, so the button row stays at the bottom with
    // its own height.
    layout->addWidget(cxpcLoadDatabase, 1);

    // One menu serves both split buttons. A tool button does not take ownership of its menu, so
    // the form is made its parent.
    m_backupMenu = new QMenu(this);
    m_backupMenu->addAction(QStringLiteral("Back&up"), this, [this] { ShowBackupPage(); });
    m_backupMenu->addAction(QStringLiteral("&Restore"), this, [this] { ShowRestorePage(); });

    auto* buttons = new QHBoxLayout();
    btnCreateNew = new QToolButton(this);
    btnCreateNew->setObjectName(QStringLiteral("btnCreateNew"));
    btnCreateNew->setText(QStringLiteral("&Create New"));
    // In this mode the arrow opens the menu while a click on the button itself still emits
    // clicked, which switches the page.
    btnCreateNew->setPopupMode(QToolButton::MenuButtonPopup);
    btnCreateNew->setMenu(m_backupMenu);
    connect(btnCreateNew, &QToolButton::clicked, this, [this] { ShowPage(kPageCreate); });
    btnOpenExisting = new QToolButton(this);
    btnOpenExisting->setObjectName(QStringLiteral("btnOpenExisting"));
    btnOpenExisting->setText(QStringLiteral("&Open Existing"));
    btnOpenExisting->setPopupMode(QToolButton::MenuButtonPopup);
    btnOpenExisting->setMenu(m_backupMenu);
    connect(btnOpenExisting, &QToolButton::clicked, this, [this] { ShowPage(kPageOpen); });
    btnBack = new QPushButton(QStringLiteral("&Back"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    connect(btnBack, &QPushButton::clicked, this, &TfrmLoadDatabase::BackAction);
    // This caption is just the starting one. updateButtons sets the text again at each page
    // change.
    btnNext = new QPushButton(kNextCaptions[0], this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    connect(btnNext, &QPushButton::clicked, this, &TfrmLoadDatabase::NextStep);
    btnClose = new QPushButton(QStringLiteral("&Cancel"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &TfrmLoadDatabase::CloseAction);
    buttons->addWidget(btnCreateNew);
    buttons->addWidget(btnOpenExisting);
    // Pushes the two page buttons to the left edge and Back, Next and Cancel to the right.
    buttons->addStretch(1);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(560, 400);
}

// Builds the page for opening an existing file. The password row is created here but stays hidden
// at first, and the recent list is left empty for other code to fill.
QWidget* TfrmLoadDatabase::buildOpenPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsOpenDatabase"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapLabel(QStringLiteral("Select the jotara you want to open:"), page));
    auto* row = new QHBoxLayout();
    cxextlcbRecentDatabase = new QComboBox(page);
    cxextlcbRecentDatabase->setObjectName(QStringLiteral("cxextlcbRecentDatabase"));
    keepComboWidth(cxextlcbRecentDatabase);
    // This signal also fires when code changes the selection, so filling or clearing the list can
    // run onRecentDatabaseChanged as well as a choice by the user.
    connect(cxextlcbRecentDatabase, &QComboBox::currentIndexChanged, this, [this] { onRecentDatabaseChanged(); });
    auto* browse = new QToolButton(page);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Browse Jotara"));
    connect(browse, &QToolButton::clicked, this, &TfrmLoadDatabase::browseDatabase);
    auto* remove = new QToolButton(page);
    remove->setObjectName(QStringLiteral("btnRemoveRecent"));
    remove->setText(QStringLiteral("X"));
    remove->setToolTip(QStringLiteral("Remove from the list"));
    // The selection is read at the moment of the click, so the entry removed is the one shown
    // then.
    connect(remove, &QToolButton::clicked, this, [this] { RemoveRecentDatabase(SelectedRecentDatabase()); });
    row->addWidget(cxextlcbRecentDatabase, 1);
    row->addWidget(browse);
    row->addWidget(remove);
    layout->addLayout(row);
    lblDatabaseStatus = new QLabel(page);
    lblDatabaseStatus->setObjectName(QStringLiteral("lblDatabaseStatus"));
    layout->addWidget(lblDatabaseStatus);
    auto* form = new QFormLayout();
    lblPassword = new QLabel(QStringLiteral("Password:"), page);
    cxtedPassword = new QLineEdit(page);
    cxtedPassword->setObjectName(QStringLiteral("cxtedPassword"));
    cxtedPassword->setEchoMode(QLineEdit::Password);
    // A typed password is never the remembered one.
    connect(cxtedPassword, &QLineEdit::textEdited, this, [this] { m_passwordFromLogin = false; });
    form->addRow(lblPassword, cxtedPassword);
    layout->addLayout(form);
    lblAnyoneCanOpen = new QLabel(QStringLiteral("Anyone can open this jotara!"), page);
    lblAnyoneCanOpen->setObjectName(QStringLiteral("lblAnyoneCanOpen"));
    layout->addWidget(lblAnyoneCanOpen);
    cxchkRememberPassword = new QCheckBox(QStringLiteral("&Remember password"), page);
    cxchkRememberPassword->setObjectName(QStringLiteral("cxchkRememberPassword"));
    cxchkAutoSignIn = new QCheckBox(QStringLiteral("S&ign in this jotara automatically"), page);
    cxchkAutoSignIn->setObjectName(QStringLiteral("cxchkAutoSignIn"));
    // Signing in automatically needs a remembered password, so ticking this box ticks the other
    // one. Where no password is visible or the other box is disabled it is left alone, and
    // automatic sign-in can be on by itself.
    connect(cxchkAutoSignIn, &QCheckBox::toggled, this, [this](bool on) {
        if (on && cxchkRememberPassword->isEnabled() && m_passwordVisible)
            cxchkRememberPassword->setChecked(true);
    });
    // The reverse of the rule above: without a remembered password automatic sign-in is switched
    // off. The two handlers cannot chase each other, because toggled fires just on a real change
    // and each handler acts on the opposite state.
    connect(cxchkRememberPassword, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            cxchkAutoSignIn->setChecked(false);
    });
    layout->addWidget(cxchkRememberPassword);
    layout->addWidget(cxchkAutoSignIn);
    auto* modeRow = new QHBoxLayout();
    modeRow->addWidget(new QLabel(QStringLiteral("Startup Mode:"), page));
    cxcbStartupMode = new QComboBox(page);
    cxcbStartupMode->setObjectName(QStringLiteral("cxcbStartupMode"));
    // The position in this list is the number stored as the startup mode, because the combo's
    // index is saved and restored directly. The items must therefore keep the order of
    // GetStartupModes.
    for (const TPvQjStartupModeInfoRec& mode : TPvQjFileDataUtilsAppOptions::GetStartupModes())
        cxcbStartupMode->addItem(mode.Name);
    // Mode 0 is used when the application object or its options do not exist.
    int startupMode = 0;
    if (PvAmbrel && PvAmbrel->AppOptions())
        startupMode = PvAmbrel->AppOptions()->GetStartupMode();
    // A stored number outside the list falls back to the first mode: with three modes, a stored 5
    // selects index 0. The change handler is connected after this line, so the fallback is not
    // written over the stored value.
    cxcbStartupMode->setCurrentIndex(startupMode >= 0 && startupMode < cxcbStartupMode->count() ? startupMode : 0);
    // An index of -1 means that nothing is selected, for instance after the list is cleared, and
    // is not saved.
    connect(cxcbStartupMode, &QComboBox::currentIndexChanged, this, [](int index) {
        if (PvAmbrel && PvAmbrel->AppOptions() && index >= 0)
            PvAmbrel->AppOptions()->SetStartupMode(index);
    });
    modeRow->addWidget(cxcbStartupMode, 1);
    layout->addLayout(modeRow);
    layout->addStretch(1);
    // Neither the password row nor its hint shows until a probe says what the file is.
    for (QWidget* w : {static_cast<QWidget*>(lblPassword), static_cast<QWidget*>(cxtedPassword),
                       static_cast<QWidget*>(cxchkRememberPassword), static_cast<QWidget*>(lblAnyoneCanOpen)})
        w->setVisible(false);
    return page;
}

// Collects the name and folder of a new file. Nothing is checked or created here; the boxes just
// hold the input for the next step.
QWidget* TfrmLoadDatabase::buildCreatePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsNewDatabase"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapLabel(pv::Format(QStringLiteral("%s will store all your important data, including jotara entries, pictures and "
                                                          "other digital media inside a single password-protected jotara file, which will "
                                                          "make it easy for you to perform search, organization or backup of all your "
                                                          "important data."),
                                           {appName()}),
                                page));
    auto* form = new QFormLayout();
    cxtedDatabaseName = new QLineEdit(page);
    cxtedDatabaseName->setObjectName(QStringLiteral("cxtedDatabaseName"));
    form->addRow(QStringLiteral("Name:"), cxtedDatabaseName);
    auto* row = new QHBoxLayout();
    cxtedDatabaseLocation = new QLineEdit(page);
    cxtedDatabaseLocation->setObjectName(QStringLiteral("cxtedDatabaseLocation"));
    // Without a path controller, or when it gives an empty path, the folder of the program itself
    // is offered, ending in a slash.
    QString folder = PvJAppPathController ? PvJAppPathController->GetDatabasePath() : QString();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    cxtedDatabaseLocation->setText(folder);
    auto* browse = new QToolButton(page);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        // A set ChooseFileHook answers in place of the folder dialog. Both start from the folder
        // now in the box.
        const QString chosen = ChooseFileHook ? ChooseFileHook(5, cxtedDatabaseLocation->text())
                                              : QFileDialog::getExistingDirectory(this, QStringLiteral("Location:"), cxtedDatabaseLocation->text());
        // An empty answer means that the choice was cancelled, and the folder already entered
        // stays.
        if (!chosen.isEmpty())
            cxtedDatabaseLocation->setText(chosen);
    });
    row->addWidget(cxtedDatabaseLocation, 1);
    row->addWidget(browse);
    form->addRow(QStringLiteral("Location:"), row);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

// Shared by the longer operations, which write to it through setProgress. The page has no edit or
// combo, so ShowPage moves no focus when it appears.
QWidget* TfrmLoadDatabase::buildProgressPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsProgressiveCreate"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    lblProgress = new QLabel(page);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    layout->addWidget(lblProgress);
    pbProgress = new QProgressBar(page);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    // The range at the start. setProgress replaces it whenever it is given a position of 0 or
    // more.
    pbProgress->setRange(0, 100);
    layout->addWidget(pbProgress);
    layout->addStretch(1);
    return page;
}

// Lets the user choose between an open file and one with a password. The password boxes and the
// remember box follow the choice, while automatic sign-in can be ticked in both cases.
QWidget* TfrmLoadDatabase::buildPrivacyPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsPasswordOption"));
    auto* layout = new QVBoxLayout(page);
    // The two radio buttons have the same parent, so Qt lets just one of them be checked at a
    // time.
    rbNoPassword = new QRadioButton(QStringLiteral("Allow anyone to open my jotara"), page);
    rbNoPassword->setObjectName(QStringLiteral("rbNoPassword"));
    rbPasswordProtect = new QRadioButton(QStringLiteral("Only allow me to open my jotara"), page);
    rbPasswordProtect->setObjectName(QStringLiteral("rbPasswordProtect"));
    layout->addWidget(rbNoPassword);
    layout->addWidget(rbPasswordProtect);
    auto* form = new QFormLayout();
    cxtedNewPassword = new QLineEdit(page);
    cxtedNewPassword->setObjectName(QStringLiteral("cxtedNewPassword"));
    cxtedNewPassword->setEchoMode(QLineEdit::Password);
    cxtedConfirmPassword = new QLineEdit(page);
    cxtedConfirmPassword->setObjectName(QStringLiteral("cxtedConfirmPassword"));
    cxtedConfirmPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password:"), cxtedNewPassword);
    form->addRow(QStringLiteral("Confirm Password:"), cxtedConfirmPassword);
    layout->addLayout(form);
    cxchkNewRememberPassword = new QCheckBox(QStringLiteral("&Remember password"), page);
    cxchkNewRememberPassword->setObjectName(QStringLiteral("cxchkNewRememberPassword"));
    cxchkNewAutoSignIn = new QCheckBox(QStringLiteral("S&ign in this jotara automatically"), page);
    cxchkNewAutoSignIn->setObjectName(QStringLiteral("cxchkNewAutoSignIn"));
    // Same pairing as on the open page. With "Allow anyone" chosen the remember box is disabled
    // and is not ticked, so automatic sign-in can be on without it.
    connect(cxchkNewAutoSignIn, &QCheckBox::toggled, this, [this](bool on) {
        if (on && cxchkNewRememberPassword->isEnabled())
            cxchkNewRememberPassword->setChecked(true);
    });
    // Dropping the remembered password drops automatic sign-in too, as the open page does.
    connect(cxchkNewRememberPassword, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            cxchkNewAutoSignIn->setChecked(false);
    });
    // Disabling leaves the typed passwords and the tick in place, so they are still there when the
    // user switches back. Code that reads them has to look at the chosen radio button as well.
    auto protectChanged = [this] {
        const bool on = rbPasswordProtect->isChecked();
        cxtedNewPassword->setEnabled(on);
        cxtedConfirmPassword->setEnabled(on);
        cxchkNewRememberPassword->setEnabled(on);
    };
    connect(rbPasswordProtect, &QRadioButton::toggled, this, protectChanged);
    rbNoPassword->setChecked(true);
    // Called by hand for the starting state. The protect button was unchecked already, so checking
    // the other one does not make it emit toggled, and the boxes would otherwise stay enabled.
    protectChanged();
    layout->addWidget(cxchkNewRememberPassword);
    layout->addWidget(cxchkNewAutoSignIn);
    layout->addStretch(1);
    return page;
}

// Used both for signing in and for updating the password of a held account. SetAccount makes the
// difference by filling the boxes and locking the name.
QWidget* TfrmLoadDatabase::buildSNSAccountPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsSNSAccount"));
    auto* layout = new QVBoxLayout(page);
    // Starts empty because the text depends on the account: SetAccount writes it.
    lblSNSDescription = wrapLabel(QString(), page);
    lblSNSDescription->setObjectName(QStringLiteral("lblSNSDescription"));
    layout->addWidget(lblSNSDescription);
    auto* form = new QFormLayout();
    cxtedSNSUserName = new QLineEdit(page);
    cxtedSNSUserName->setObjectName(QStringLiteral("cxtedSNSUserName"));
    cxtedSNSPassword = new QLineEdit(page);
    cxtedSNSPassword->setObjectName(QStringLiteral("cxtedSNSPassword"));
    cxtedSNSPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Username:"), cxtedSNSUserName);
    form->addRow(QStringLiteral("Password:"), cxtedSNSPassword);
    layout->addLayout(form);
    // The link target is not an address to open. QLabel does not open links by itself unless told
    // to, so a click just emits linkActivated, which switches to the sign-up page.
    auto* link = new QLabel(QStringLiteral("<a href=\"signup\">No Velmoor account yet? Sign up here.</a>"), page);
    connect(link, &QLabel::linkActivated, this, [this] { ShowPage(kPageSignupInfo); });
    layout->addWidget(link);
    layout->addStretch(1);
    return page;
}

// Asks whether to sign up or to sign in. The choice is also read later: when saving fails,
// handleBlogLists returns to the account page if the existing account was chosen.
QWidget* TfrmLoadDatabase::buildTestConfirmPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsTestConfirm"));
    auto* layout = new QVBoxLayout(page);
    rbCreateSNSAccount = new QRadioButton(QStringLiteral("I need to create a new Velmoor account"), page);
    rbCreateSNSAccount->setObjectName(QStringLiteral("rbCreateSNSAccount"));
    layout->addWidget(rbCreateSNSAccount);
    layout->addWidget(wrapLabel(QStringLiteral("If you don't have a Velmoor account yet, you may create a new one in the next step."), page));
    rbUseSNSAccount = new QRadioButton(QStringLiteral("I want to use my existing Velmoor account"), page);
    rbUseSNSAccount->setObjectName(QStringLiteral("rbUseSNSAccount"));
    QFont bold = rbUseSNSAccount->font();
    bold.setBold(true);
    rbUseSNSAccount->setFont(bold);
    layout->addWidget(rbUseSNSAccount);
    layout->addWidget(wrapLabel(QStringLiteral("If you have already signed up a Velmoor account, you may enter your Velmoor account "
                                               "credentials in the next step."),
                                page));
    // One option is checked from the start, so the page cannot be left without a choice. Checking
    // it leaves the other one unchecked.
    rbCreateSNSAccount->setChecked(true);
    layout->addStretch(1);
    return page;
}

// Collects the data for nextSignup, which checks it on Next. Apart from the length limits and the
// lower-case username, nothing is enforced while typing.
QWidget* TfrmLoadDatabase::buildSignupPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsSignupInfo"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapLabel(QStringLiteral("Enter your credentials to create a new Velmoor account."), page));
    auto* form = new QFormLayout();
    cxtedSignupUserName = new QLineEdit(page);
    cxtedSignupUserName->setObjectName(QStringLiteral("cxtedSignupUserName"));
    cxtedSignupUserName->setMaxLength(100);
    // Keeps the username in lower case as it is typed. textEdited fires for the user's edits but
    // not for setText, so the correction below does not call this handler again.
    connect(cxtedSignupUserName, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.toLower()) {
            // setText moves the cursor to the end, so its position is kept and restored. Typing B
            // between a and c gives "aBc" with the cursor at 2; the text becomes "abc" and the
            // cursor goes back to 2.
            const int pos = cxtedSignupUserName->cursorPosition();
            cxtedSignupUserName->setText(text.toLower());
            cxtedSignupUserName->setCursorPosition(pos);
        }
    });
    cxtedSignupPassword = new QLineEdit(page);
    cxtedSignupPassword->setObjectName(QStringLiteral("cxtedSignupPassword"));
    cxtedSignupPassword->setEchoMode(QLineEdit::Password);
    cxtedSignupConfirm = new QLineEdit(page);
    cxtedSignupConfirm->setObjectName(QStringLiteral("cxtedSignupConfirm"));
    cxtedSignupConfirm->setEchoMode(QLineEdit::Password);
    cxtedSignupEmail = new QLineEdit(page);
    cxtedSignupEmail->setObjectName(QStringLiteral("cxtedSignupEmail"));
    cxtedSignupActualName = new QLineEdit(page);
    cxtedSignupActualName->setObjectName(QStringLiteral("cxtedSignupActualName"));
    cxtedSignupActualName->setMaxLength(100);
    form->addRow(QStringLiteral("Username:"), cxtedSignupUserName);
    form->addRow(QStringLiteral("Password:"), cxtedSignupPassword);
    form->addRow(QStringLiteral("Confirm Password:"), cxtedSignupConfirm);
    form->addRow(QStringLiteral("Email:"), cxtedSignupEmail);
    form->addRow(QStringLiteral("Actual Name:"), cxtedSignupActualName);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("All fields are required."), page));
    layout->addStretch(1);
    return page;
}

// Shown when a new file is ready. updateButtons captions Next as Finish on this page.
QWidget* TfrmLoadDatabase::buildImportPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsImportFiles"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapLabel(QStringLiteral("Your new jotara is ready."), page));
    rbImportNow = new QRadioButton(QStringLiteral("I want to import my jotara files now"), page);
    rbImportNow->setObjectName(QStringLiteral("rbImportNow"));
    // No import wizard is built in yet.
    rbImportNow->setEnabled(false);
    rbImportLater = new QRadioButton(QStringLiteral("I will import my jotara files later"), page);
    rbImportLater->setObjectName(QStringLiteral("rbImportLater"));
    // Checked from the start because the other option is disabled and could not be picked.
    rbImportLater->setChecked(true);
    layout->addWidget(rbImportNow);
    layout->addWidget(rbImportLater);
    layout->addStretch(1);
    return page;
}

// Picks the file to back up and the name of the backup. Choosing a file proposes a backup name,
// which Change... can then replace.
QWidget* TfrmLoadDatabase::buildBackupPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsBackupDatabase"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapLabel(QStringLiteral("Select the jotara to be backed up:"), page));
    auto* row = new QHBoxLayout();
    cxextlcbBackupDatabase = new QComboBox(page);
    cxextlcbBackupDatabase->setObjectName(QStringLiteral("cxextlcbBackupDatabase"));
    keepComboWidth(cxextlcbBackupDatabase);
    // This handler writes to cxtedBackupFile, which is created further down. That works because
    // the list is still empty here and no selection can change; entries must not be added before
    // that box exists.
    connect(cxextlcbBackupDatabase, &QComboBox::currentIndexChanged, this, [this] {
        // The full path is kept in the item's data and not taken from its text, which may be
        // shortened for display. The tooltip shows it whole.
        const QString path = cxextlcbBackupDatabase->currentData(kPathRole).toString();
        cxextlcbBackupDatabase->setToolTip(path);
        // With nothing selected the tooltip is cleared, but the backup name last proposed stays in
        // its box.
        if (!path.isEmpty())
            cxtedBackupFile->setText(MakeBackupFileName(path, true));
    });
    auto* browse = new QPushButton(QStringLiteral("Browse..."), page);
    connect(browse, &QPushButton::clicked, this, &TfrmLoadDatabase::browseBackupDatabase);
    row->addWidget(cxextlcbBackupDatabase, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Backup file:"), page));
    auto* fileRow = new QHBoxLayout();
    cxtedBackupFile = new QLineEdit(page);
    cxtedBackupFile->setObjectName(QStringLiteral("cxtedBackupFile"));
    // The target cannot be typed. It is set by code, such as the selection handler above, so
    // picking another file replaces an earlier target.
    cxtedBackupFile->setReadOnly(true);
    auto* change = new QPushButton(QStringLiteral("Change..."), page);
    connect(change, &QPushButton::clicked, this, &TfrmLoadDatabase::changeBackupTarget);
    fileRow->addWidget(cxtedBackupFile, 1);
    fileRow->addWidget(change);
    layout->addLayout(fileRow);
    layout->addStretch(1);
    return page;
}

// Picks a backup file and the folder it is restored to. Like the backup page it shows elided paths
// with the whole path in a tooltip.
QWidget* TfrmLoadDatabase::buildRestorePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsRestoreDatabase"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapLabel(QStringLiteral("Select the backup file to be restored:"), page));
    auto* row = new QHBoxLayout();
    cxextlcbRecentBackup = new QComboBox(page);
    cxextlcbRecentBackup->setObjectName(QStringLiteral("cxextlcbRecentBackup"));
    keepComboWidth(cxextlcbRecentBackup);
    // Runs on changes made by code too. When nothing is selected the path is empty, which clears
    // the tooltip.
    connect(cxextlcbRecentBackup, &QComboBox::currentIndexChanged, this,
            [this] { cxextlcbRecentBackup->setToolTip(cxextlcbRecentBackup->currentData(kPathRole).toString()); });
    auto* browse = new QPushButton(QStringLiteral("Browse..."), page);
    connect(browse, &QPushButton::clicked, this, &TfrmLoadDatabase::browseBackupFile);
    auto* remove = new QToolButton(page);
    remove->setText(QStringLiteral("X"));
    remove->setToolTip(QStringLiteral("Remove from the list"));
    // Takes the backup selected at the moment of the click.
    connect(remove, &QToolButton::clicked, this, [this] { RemoveRecentBackup(SelectedBackup()); });
    row->addWidget(cxextlcbRecentBackup, 1);
    row->addWidget(browse);
    row->addWidget(remove);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Restore to:"), page));
    auto* folderRow = new QHBoxLayout();
    cxtedRestoreTo = new QLineEdit(page);
    cxtedRestoreTo->setObjectName(QStringLiteral("cxtedRestoreTo"));
    // Read-only, so the folder is changed through the button and not by typing.
    cxtedRestoreTo->setReadOnly(true);
    auto* change = new QPushButton(QStringLiteral("Change..."), page);
    connect(change, &QPushButton::clicked, this, &TfrmLoadDatabase::changeRestoreFolder);
    folderRow->addWidget(cxtedRestoreTo, 1);
    folderRow->addWidget(change);
    layout->addLayout(folderRow);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmLoadDatabase::buildBackupSuccessPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsBackupSuccess"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Jotara Successfully Backed Up"), page));
    layout->addStretch(1);
    return page;
}

// The last page of a restore, with Next captioned Finish. The tick decides about signing in and is
// on by default.
QWidget* TfrmLoadDatabase::buildRestoreSuccessPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsRestoreSuccess"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Jotara Successfully Restored"), page));
    auto* row = new QHBoxLayout();
    lblRestoredPath = new PathLabel(page);
    lblRestoredPath->setObjectName(QStringLiteral("lblRestoredPath"));
    auto* show = new QToolButton(page);
    show->setText(QStringLiteral("..."));
    show->setToolTip(QStringLiteral("Browse Jotara"));
    connect(show, &QToolButton::clicked, this, [this] {
        // Opens the folder that holds the restored file, not the file itself: for /data/a.x it
        // opens /data. While no path is known the click does nothing.
        if (!m_restoredPath.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_restoredPath).absolutePath()));
    });
    row->addWidget(lblRestoredPath, 1);
    row->addWidget(show);
    layout->addLayout(row);
    cxchkSignInRestored = new QCheckBox(QStringLiteral("Sign in this jotara"), page);
    cxchkSignInRestored->setObjectName(QStringLiteral("cxchkSignInRestored"));
    cxchkSignInRestored->setChecked(true);
    layout->addWidget(cxchkSignInRestored);
    layout->addStretch(1);
    return page;
}

// The one place that switches pages. The stack changes first, because updateButtons reads the
// current index, and the focus comes last. Code that brings the user back after a wait should
// enable the controls before calling this.
void TfrmLoadDatabase::ShowPage(int page)
{
    cxpcLoadDatabase->setCurrentIndex(page);
    updateButtons();
    if (QWidget* current = cxpcLoadDatabase->currentWidget()) {
        const auto edits = current->findChildren<QWidget*>();
        // Goes through the children in the order they were created and focuses the first usable
        // edit or combo. On the account page in update mode the name box is locked, so the
        // password box gets the focus. isVisibleTo is asked instead of isVisible, since the latter
        // is false for everything until the form itself is shown.
        for (QWidget* w : edits)
            if (w->isVisibleTo(current) && w->isEnabled() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) {
                w->setFocus();
                break;
            }
    }
}

int TfrmLoadDatabase::CurrentPage() const
{
    return cxpcLoadDatabase->currentIndex();
}

// Works out the buttons from the current page, the mode, the held account and the lock on the name
// box. It keeps no state of its own, so it has to run again after one of these changes.
void TfrmLoadDatabase::updateButtons()
{
    const int page = CurrentPage();
    const bool account = m_mode == Mode::Account;
    btnCreateNew->setVisible(!account && page == kPageOpen);
    // Hidden while the recent list is empty, as the open page would have nothing to offer.
    btnOpenExisting->setVisible(!account && page != kPageOpen && cxextlcbRecentDatabase->count() > 0);
    // An index into kNextCaptions, so the numbers below must follow the order of that array. Pages
    // not named in the switch keep 0, the plain Next.
    int caption = 0;
    switch (page) {
    case kPageOpen: caption = 1; break;
    case kPagePrivacy: caption = 2; break;
    case kPageBackup: caption = 4; break;
    case kPageRestore: caption = 5; break;
    case kPageImportFiles:
    case kPageRestoreSuccess: caption = 6; break;
    // Update is shown when an account is held and its name box is locked, which is how SetAccount
    // leaves the form for an existing account. Otherwise the page is a step in signing in and
    // shows Next.
    case kPageSNSAccount: caption = (m_account && cxtedSNSUserName && !cxtedSNSUserName->isEnabled()) ? 3 : 0; break;
    default: caption = 0;
    }
    btnNext->setText(kNextCaptions[caption]);
    // While work is running there is no next step to take, so the button is hidden and not just
    // disabled.
    btnNext->setVisible(page != kPageProgress);
    btnBack->setVisible(page == kPagePrivacy || page == kPageSNSAccount || page == kPageTestConfirm || page == kPageSignupInfo);
    // Back can be visible but disabled: on the test confirm page, where the account pages begin,
    // and when an existing account is updated, since that starts directly on the account page.
    btnBack->setEnabled(page != kPageTestConfirm && !(account && m_account && !cxtedSNSUserName->isEnabled()));
    // Tag 1 leaves the program; tag 0 steps back.
    const bool exitCaption = !account && page == kPageOpen;
    btnClose->setText(exitCaption ? QStringLiteral("E&xit") : QStringLiteral("&Cancel"));
    btnClose->setProperty("Tag", exitCaption ? 1 : 0);
    // On the progress page Cancel works just for a running backup and in account mode. Other work
    // shown there cannot be stopped with this button.
    btnClose->setEnabled(page != kPageProgress || m_mode == Mode::BackupRunning || account);
}

// Locks the form while an answer is awaited and unlocks it afterwards. btnClose is not touched, so
// Cancel keeps the state updateButtons gave it.
void TfrmLoadDatabase::setPageControlsEnabled(bool enabled)
{
    cxpcLoadDatabase->setEnabled(enabled);
    btnNext->setEnabled(enabled);
    btnBack->setEnabled(enabled);
    btnCreateNew->setEnabled(enabled);
    btnOpenExisting->setEnabled(enabled);
    // Enabling turns Back on for any page, and updateButtons then switches it off again where it
    // does not apply. It is skipped when disabling, because it could turn Back on again.
    if (enabled)
        updateButtons();
}

// Text and bar can be changed separately: a null text keeps the label and a negative position
// keeps the bar. An empty text that is not null clears the label.
void TfrmLoadDatabase::setProgress(const QString& text, int position, int maximum)
{
    if (!text.isNull())
        lblProgress->setText(text);
    if (position >= 0) {
        // Qt shows a range of 0 to 0 as a busy bar, so the maximum is raised to at least 1. The
        // range is set before the value because Qt ignores a value outside the current range:
        // going from 0 of 1 to 50 of 100, the 50 would be lost.
        pbProgress->setRange(0, std::max(1, maximum));
        // A position beyond the end is cut to it, so 7 of 5 shows a full bar instead of being
        // ignored.
        pbProgress->setValue(std::min(position, std::max(1, maximum)));
    }
}
