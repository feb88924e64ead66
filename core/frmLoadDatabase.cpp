#include "core/frmLoadDatabase.h"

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

TfrmLoadDatabase* frmLoadDatabase = nullptr;
std::function<QString(int, const QString&)> TfrmLoadDatabase::ChooseFileHook;
std::function<std::uint8_t(const QString&)> TfrmLoadDatabase::UpgradeQuestion;

namespace {

const QString kExtension = QStringLiteral(".PVQJ");
constexpr int kMsgBackup = 3454;
constexpr int kMsgRestore = 3470;
constexpr int kPathRole = Qt::UserRole + 1;

// Captions of the Next action.
const QString kNextCaptions[] = {QStringLiteral("&Next"),   QStringLiteral("&Sign In"), QStringLiteral("C&reate"),
                                 QStringLiteral("&Update"), QStringLiteral("Back&up"),  QStringLiteral("&Restore"),
                                 QStringLiteral("&Finish")};

QString displayName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (name.toUpper().endsWith(kExtension))
        name.chop(kExtension.size());
    return name;
}

bool isDatabaseFile(const QString& path)
{
    return QLatin1Char('.') + QFileInfo(path).suffix().toUpper() == kExtension;
}

bool isBackupFile(const QString& path)
{
    return path.toUpper().endsWith(kBackupExtension.toUpper());
}

QLabel* wrapLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Shows a path elided in the middle to the width it is given, the whole path in its tool tip; the
// path never widens the window.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setPath(const QString& path)
    {
        setText(path);
        setToolTip(path);
    }
    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        return {fontMetrics().averageCharWidth() * 20 + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect r = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()));
    }
};

// Lists of paths keep their width whatever the paths: long entries are elided in the middle.
void keepComboWidth(QComboBox* combo)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(20);
    combo->view()->setTextElideMode(Qt::ElideMiddle);
}

QString elidedEntry(const QComboBox* combo, const QString& text)
{
    const QFontMetrics metrics(combo->font());
    return metrics.elidedText(text, Qt::ElideMiddle, metrics.averageCharWidth() * 80);
}

// The open-result code of what keeps a file from opening.
std::uint8_t openCode(pv::fb::FileProblem problem)
{
    using P = pv::fb::FileProblem;
    switch (problem) {
    case P::Missing: return 1;
    case P::Locked: return 2;
    case P::Network: return 13;
    case P::NotAFile:
    case P::NotADatabase: return 24;
    case P::Damaged: return kOpenCodeDamaged;
    case P::NoAccess: return kOpenCodeNoAccess;
    default: return 0;
    }
}

// The open page's one-line status of a file that cannot be opened.
QString probeStatusText(std::uint8_t code)
{
    switch (code) {
    case 1: return QStringLiteral("This jotara does not exist!");
    case 2: return QStringLiteral("This jotara is being used by another application!");
    case 13: return QStringLiteral("Unable to access jotara from a networked resource.");
    case 24: return QStringLiteral("This is not a valid jotara!");
    case kOpenCodeDamaged: return QStringLiteral("This jotara is corrupted!");
    case kOpenCodeNoAccess: return QStringLiteral("You do not have permission to open this jotara!");
    default: return QStringLiteral("This jotara cannot be opened!");
    }
}

TStartupParamRec& startupParamStore()
{
    static TStartupParamRec params = [] {
        TStartupParamRec p;
        const QStringList args = QCoreApplication::arguments();
        if (args.size() > 1 && !args.at(1).isEmpty()) {
            QString path = QFileInfo(args.at(1)).absoluteFilePath();
            QString shellPath;
            TObjStringUtils::ShellDisplayNameToPath(path, shellPath);
            if (!shellPath.isEmpty())
                path = shellPath;
            p.DatabasePath = pv::normalizeDatabasePath(path);
        }
        if (args.size() > 2) {
            p.Password = args.at(2);
            p.HasPassword = true;
        }
        return p;
    }();
    return params;
}

} // namespace

const TStartupParamRec& StartupParams()
{
    return startupParamStore();
}

QString pv::normalizeDatabasePath(const QString& path)
{
    QString full = QFileInfo(path).absoluteFilePath();
    if (!isDatabaseFile(full))
        full += kExtension;
    return full;
}

QString RememberPasswordKey()
{
    const QString fallback = QStringLiteral("QX_HOLD_MY_KEY");
    if (PvAmbrel && PvAmbrel->AppOptions()) {
        const QString key = PvAmbrel->AppOptions()->ReadString(QStringLiteral("Security"), QStringLiteral("RememberPasswordKey"), fallback);
        return key.isEmpty() ? fallback : key;
    }
    return fallback;
}

QString EncipherRememberedPassword(const QString& password)
{
    QString cipher;
    TPvJSystemUtils().Encrypt(password, RememberPasswordKey(), cipher);
    return cipher;
}

bool DecipherRememberedPassword(const QString& cipher, QString& password)
{
    password.clear();
    if (cipher.isEmpty())
        return false;
    TPvJSystemUtils utils;
    utils.Decrypt(cipher, RememberPasswordKey(), password);
    if (password.isEmpty())
        utils.Decrypt(cipher, QString(), password);
    return !password.isEmpty();
}

// ---------------------------------------------------------------------------------------------------

TfrmLoadDatabase::TfrmLoadDatabase(QWidget* parent, bool accountMode)
    : TfrmPvQjDialog(parent), m_mode(accountMode ? Mode::Account : Mode::SignIn)
{
    frmLoadDatabase = this;
    setObjectName(QStringLiteral("frmLoadDatabase"));
    setWindowTitle(appName());
    setWindowFlag(Qt::Window, true);
    // Freed by whoever made it, after Execute.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_window = std::make_unique<pv::MessageWindow>(QStringLiteral("frmLoadDatabase"));
    m_window->setHandler(kMsgBackup, [this](const pv::Message& m) {
        const QString* text = m.payloadAs<QString>();
        return handleBackupMessage(int(m.wParam), m.lParam, text ? *text : QString());
    });
    m_window->setHandler(kMsgRestore, [this](const pv::Message& m) {
        const QString* text = m.payloadAs<QString>();
        return handleRestoreMessage(int(m.wParam), m.lParam, text ? *text : QString());
    });
    if (PvQjFileStorage)
        m_login = std::make_unique<TPvQjFileDataUtilsLogin>(PvQjFileStorage->FilePath(2));
    buildPages();
    tmAutoCreateDB = new QTimer(this);
    tmAutoCreateDB->setSingleShot(true);
    tmAutoCreateDB->setInterval(10);
    connect(tmAutoCreateDB, &QTimer::timeout, this, &TfrmLoadDatabase::runPendingAction);
    loadLists();
    connectCommunity();
    MakeLabelsTransparent();
    InitThemeClient();
    ShowPage(accountMode ? kPageTestConfirm : kPageOpen);
}

TfrmLoadDatabase::~TfrmLoadDatabase()
{
    disconnectCommunity();
    // Workers waiting on a send are released before the job lets its zip thread go.
    m_window.reset();
    if (m_job)
        m_job->abort();
    m_job.reset();
    if (frmLoadDatabase == this)
        frmLoadDatabase = nullptr;
}

QString TfrmLoadDatabase::lockedMessage(const QString& path) const
{
    return pv::Format(QStringLiteral("%s is unable to access \"%s\" because it is currently being locked by other application. "
                                     "Please try again later after quitting the application which is currently accessing the "
                                     "selected jotara."),
                      {appName(), path});
}

QString TfrmLoadDatabase::appName() const
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Jotara") : name;
}

// ---------------------------------------------------------------------------------------------------
// Pages

void TfrmLoadDatabase::buildPages()
{
    auto* layout = new QVBoxLayout(this);
    cxpcLoadDatabase = new QStackedWidget(this);
    cxpcLoadDatabase->setObjectName(QStringLiteral("cxpcLoadDatabase"));
    cxpcLoadDatabase->addWidget(buildOpenPage());
    cxpcLoadDatabase->addWidget(buildCreatePage());
    cxpcLoadDatabase->addWidget(buildProgressPage());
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
    layout->addWidget(cxpcLoadDatabase, 1);

    m_backupMenu = new QMenu(this);
    m_backupMenu->addAction(QStringLiteral("Back&up"), this, [this] { ShowBackupPage(); });
    m_backupMenu->addAction(QStringLiteral("&Restore"), this, [this] { ShowRestorePage(); });

    auto* buttons = new QHBoxLayout();
    btnCreateNew = new QToolButton(this);
    btnCreateNew->setObjectName(QStringLiteral("btnCreateNew"));
    btnCreateNew->setText(QStringLiteral("&Create New"));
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
    btnNext = new QPushButton(kNextCaptions[0], this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    connect(btnNext, &QPushButton::clicked, this, &TfrmLoadDatabase::NextStep);
    btnClose = new QPushButton(QStringLiteral("&Cancel"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &TfrmLoadDatabase::CloseAction);
    buttons->addWidget(btnCreateNew);
    buttons->addWidget(btnOpenExisting);
    buttons->addStretch(1);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(560, 400);
}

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
    connect(cxextlcbRecentDatabase, &QComboBox::currentIndexChanged, this, [this] { onRecentDatabaseChanged(); });
    auto* browse = new QToolButton(page);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Browse Jotara"));
    connect(browse, &QToolButton::clicked, this, &TfrmLoadDatabase::browseDatabase);
    auto* remove = new QToolButton(page);
    remove->setObjectName(QStringLiteral("btnRemoveRecent"));
    remove->setText(QStringLiteral("X"));
    remove->setToolTip(QStringLiteral("Remove from the list"));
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
    connect(cxchkAutoSignIn, &QCheckBox::toggled, this, [this](bool on) {
        if (on && cxchkRememberPassword->isEnabled() && m_passwordVisible)
            cxchkRememberPassword->setChecked(true);
    });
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
    for (const TPvQjStartupModeInfoRec& mode : TPvQjFileDataUtilsAppOptions::GetStartupModes())
        cxcbStartupMode->addItem(mode.Name);
    int startupMode = 0;
    if (PvAmbrel && PvAmbrel->AppOptions())
        startupMode = PvAmbrel->AppOptions()->GetStartupMode();
    cxcbStartupMode->setCurrentIndex(startupMode >= 0 && startupMode < cxcbStartupMode->count() ? startupMode : 0);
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
    QString folder = PvJAppPathController ? PvJAppPathController->GetDatabasePath() : QString();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    cxtedDatabaseLocation->setText(folder);
    auto* browse = new QToolButton(page);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString chosen = ChooseFileHook ? ChooseFileHook(5, cxtedDatabaseLocation->text())
                                              : QFileDialog::getExistingDirectory(this, QStringLiteral("Location:"), cxtedDatabaseLocation->text());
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
    pbProgress->setRange(0, 100);
    layout->addWidget(pbProgress);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmLoadDatabase::buildPrivacyPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsPasswordOption"));
    auto* layout = new QVBoxLayout(page);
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
    connect(cxchkNewAutoSignIn, &QCheckBox::toggled, this, [this](bool on) {
        if (on && cxchkNewRememberPassword->isEnabled())
            cxchkNewRememberPassword->setChecked(true);
    });
    connect(cxchkNewRememberPassword, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            cxchkNewAutoSignIn->setChecked(false);
    });
    auto protectChanged = [this] {
        const bool on = rbPasswordProtect->isChecked();
        cxtedNewPassword->setEnabled(on);
        cxtedConfirmPassword->setEnabled(on);
        cxchkNewRememberPassword->setEnabled(on);
    };
    connect(rbPasswordProtect, &QRadioButton::toggled, this, protectChanged);
    rbNoPassword->setChecked(true);
    protectChanged();
    layout->addWidget(cxchkNewRememberPassword);
    layout->addWidget(cxchkNewAutoSignIn);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmLoadDatabase::buildSNSAccountPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxtsSNSAccount"));
    auto* layout = new QVBoxLayout(page);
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
    auto* link = new QLabel(QStringLiteral("<a href=\"signup\">No Velmoor account yet? Sign up here.</a>"), page);
    connect(link, &QLabel::linkActivated, this, [this] { ShowPage(kPageSignupInfo); });
    layout->addWidget(link);
    layout->addStretch(1);
    return page;
}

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
    rbCreateSNSAccount->setChecked(true);
    layout->addStretch(1);
    return page;
}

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
    connect(cxtedSignupUserName, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.toLower()) {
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
    rbImportLater->setChecked(true);
    layout->addWidget(rbImportNow);
    layout->addWidget(rbImportLater);
    layout->addStretch(1);
    return page;
}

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
    connect(cxextlcbBackupDatabase, &QComboBox::currentIndexChanged, this, [this] {
        const QString path = cxextlcbBackupDatabase->currentData(kPathRole).toString();
        cxextlcbBackupDatabase->setToolTip(path);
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
    cxtedBackupFile->setReadOnly(true);
    auto* change = new QPushButton(QStringLiteral("Change..."), page);
    connect(change, &QPushButton::clicked, this, &TfrmLoadDatabase::changeBackupTarget);
    fileRow->addWidget(cxtedBackupFile, 1);
    fileRow->addWidget(change);
    layout->addLayout(fileRow);
    layout->addStretch(1);
    return page;
}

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
    connect(cxextlcbRecentBackup, &QComboBox::currentIndexChanged, this,
            [this] { cxextlcbRecentBackup->setToolTip(cxextlcbRecentBackup->currentData(kPathRole).toString()); });
    auto* browse = new QPushButton(QStringLiteral("Browse..."), page);
    connect(browse, &QPushButton::clicked, this, &TfrmLoadDatabase::browseBackupFile);
    auto* remove = new QToolButton(page);
    remove->setText(QStringLiteral("X"));
    remove->setToolTip(QStringLiteral("Remove from the list"));
    connect(remove, &QToolButton::clicked, this, [this] { RemoveRecentBackup(SelectedBackup()); });
    row->addWidget(cxextlcbRecentBackup, 1);
    row->addWidget(browse);
    row->addWidget(remove);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Restore to:"), page));
    auto* folderRow = new QHBoxLayout();
    cxtedRestoreTo = new QLineEdit(page);
    cxtedRestoreTo->setObjectName(QStringLiteral("cxtedRestoreTo"));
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

void TfrmLoadDatabase::ShowPage(int page)
{
    cxpcLoadDatabase->setCurrentIndex(page);
    updateButtons();
    if (QWidget* current = cxpcLoadDatabase->currentWidget()) {
        const auto edits = current->findChildren<QWidget*>();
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

void TfrmLoadDatabase::updateButtons()
{
    const int page = CurrentPage();
    const bool account = m_mode == Mode::Account;
    btnCreateNew->setVisible(!account && page == kPageOpen);
    btnOpenExisting->setVisible(!account && page != kPageOpen && cxextlcbRecentDatabase->count() > 0);
    int caption = 0;
    switch (page) {
    case kPageOpen: caption = 1; break;
    case kPagePrivacy: caption = 2; break;
    case kPageBackup: caption = 4; break;
    case kPageRestore: caption = 5; break;
    case kPageImportFiles:
    case kPageRestoreSuccess: caption = 6; break;
    case kPageSNSAccount: caption = (m_account && cxtedSNSUserName && !cxtedSNSUserName->isEnabled()) ? 3 : 0; break;
    default: caption = 0;
    }
    btnNext->setText(kNextCaptions[caption]);
    btnNext->setVisible(page != kPageProgress);
    btnBack->setVisible(page == kPagePrivacy || page == kPageSNSAccount || page == kPageTestConfirm || page == kPageSignupInfo);
    btnBack->setEnabled(page != kPageTestConfirm && !(account && m_account && !cxtedSNSUserName->isEnabled()));
    // Tag 1 leaves the program; tag 0 steps back.
    const bool exitCaption = !account && page == kPageOpen;
    btnClose->setText(exitCaption ? QStringLiteral("E&xit") : QStringLiteral("&Cancel"));
    btnClose->setProperty("Tag", exitCaption ? 1 : 0);
    btnClose->setEnabled(page != kPageProgress || m_mode == Mode::BackupRunning || account);
}

void TfrmLoadDatabase::setPageControlsEnabled(bool enabled)
{
    cxpcLoadDatabase->setEnabled(enabled);
    btnNext->setEnabled(enabled);
    btnBack->setEnabled(enabled);
    btnCreateNew->setEnabled(enabled);
    btnOpenExisting->setEnabled(enabled);
    if (enabled)
        updateButtons();
}

void TfrmLoadDatabase::setProgress(const QString& text, int position, int maximum)
{
    if (!text.isNull())
        lblProgress->setText(text);
    if (position >= 0) {
        pbProgress->setRange(0, std::max(1, maximum));
        pbProgress->setValue(std::min(position, std::max(1, maximum)));
    }
}

// ---------------------------------------------------------------------------------------------------
// Lists

void TfrmLoadDatabase::addToCombo(QComboBox* combo, const QString& path, bool databases, bool select)
{
    int found = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i, kPathRole).toString() == path)
            found = i;
    const int before = combo->currentIndex();
    if (found < 0) {
        // The entry added last shows first; its data is in place before anyone hears of it.
        QSignalBlocker block(combo);
        combo->insertItem(0, elidedEntry(combo, databases ? pv::Format(QStringLiteral("%s  (%s)"), {displayName(path), path}) : path));
        combo->setItemData(0, path, kPathRole);
        combo->setItemData(0, path, Qt::ToolTipRole);
        if (before < 0)
            combo->setCurrentIndex(-1);
        found = 0;
    }
    if (select) {
        if (combo->currentIndex() == found && !combo->signalsBlocked())
            emit combo->currentIndexChanged(found);
        else
            combo->setCurrentIndex(found);
    }
}

void TfrmLoadDatabase::fillCombo(QComboBox* combo, const QStringList& paths, bool databases)
{
    QSignalBlocker block(combo);
    combo->clear();
    // Oldest first, so that the newest ends on top.
    for (auto it = paths.crbegin(); it != paths.crend(); ++it)
        if (databases ? isDatabaseFile(*it) : isBackupFile(*it))
            addToCombo(combo, *it, databases, false);
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

void TfrmLoadDatabase::loadLists()
{
    QStringList databases;
    QStringList backups;
    if (m_login) {
        if (!m_login->ReadRecentDatabases(databases) && PvAmbrel) {
            // A path kept by an older version in the registry moves into the login file once.
            TPvRegEdit registry;
            const QString key = QStringLiteral("SOFTWARE\\Parvane\\Parvane Qessik");
            QString old;
            if (registry.ReadString(HKEY_CURRENT_USER, key, old, QStringLiteral("DatabasePath")) && !old.isEmpty()) {
                registry.DeleteValue(HKEY_CURRENT_USER, key, QStringLiteral("DatabasePath"));
                m_login->AddRecentDatabase(old);
                m_login->ReadRecentDatabases(databases);
            }
        }
        m_login->ReadRecentBackups(backups);
    }
    fillCombo(cxextlcbRecentDatabase, databases, true);
    fillCombo(cxextlcbBackupDatabase, databases, true);
    fillCombo(cxextlcbRecentBackup, backups, false);
    QString restoreTo = m_login ? m_login->GetRestoreTo() : QString();
    if (restoreTo.isEmpty())
        restoreTo = PvJAppPathController ? PvJAppPathController->GetDatabasePath() : QString();
    cxtedRestoreTo->setText(restoreTo);
}

QStringList TfrmLoadDatabase::RecentDatabases() const
{
    QStringList out;
    for (int i = 0; i < cxextlcbRecentDatabase->count(); ++i)
        out << cxextlcbRecentDatabase->itemData(i, kPathRole).toString();
    return out;
}

QStringList TfrmLoadDatabase::RecentBackups() const
{
    QStringList out;
    for (int i = 0; i < cxextlcbRecentBackup->count(); ++i)
        out << cxextlcbRecentBackup->itemData(i, kPathRole).toString();
    return out;
}

QStringList TfrmLoadDatabase::DatabasesForBackup() const
{
    QStringList out;
    for (int i = 0; i < cxextlcbBackupDatabase->count(); ++i)
        out << cxextlcbBackupDatabase->itemData(i, kPathRole).toString();
    return out;
}

void TfrmLoadDatabase::SelectRecentDatabase(const QString& path)
{
    addToCombo(cxextlcbRecentDatabase, path, true, true);
}

QString TfrmLoadDatabase::SelectedRecentDatabase() const
{
    return cxextlcbRecentDatabase->currentData(kPathRole).toString();
}

QString TfrmLoadDatabase::SelectedBackup() const
{
    return cxextlcbRecentBackup->currentData(kPathRole).toString();
}

void TfrmLoadDatabase::RemoveRecentDatabase(const QString& path)
{
    if (path.isEmpty())
        return;
    if (m_login)
        m_login->RemoveRecentDatabase(path);
    {
        // The next row comes up by itself: its status shows, no question is asked.
        const bool quiet = std::exchange(m_quietProbe, true);
        for (int i = cxextlcbRecentDatabase->count() - 1; i >= 0; --i)
            if (cxextlcbRecentDatabase->itemData(i, kPathRole).toString() == path)
                cxextlcbRecentDatabase->removeItem(i);
        m_quietProbe = quiet;
    }
    updateButtons();
}

void TfrmLoadDatabase::RemoveRecentBackup(const QString& path)
{
    if (path.isEmpty())
        return;
    if (m_login)
        m_login->RemoveRecentBackup(path);
    for (int i = cxextlcbRecentBackup->count() - 1; i >= 0; --i)
        if (cxextlcbRecentBackup->itemData(i, kPathRole).toString() == path)
            cxextlcbRecentBackup->removeItem(i);
}

QString TfrmLoadDatabase::RestoreFolder() const
{
    return cxtedRestoreTo->text();
}

void TfrmLoadDatabase::SetRestoreFolder(const QString& folder)
{
    cxtedRestoreTo->setText(folder);
    if (m_login)
        m_login->SetRestoreTo(folder);
}

void TfrmLoadDatabase::SetBackupFile(const QString& file)
{
    cxtedBackupFile->setText(file);
}

QString TfrmLoadDatabase::BackupFile() const
{
    return cxtedBackupFile->text();
}

void TfrmLoadDatabase::onRecentDatabaseChanged()
{
    if (m_probing)
        return;
    TPvQjDBOpenResultRec result;
    ProbeDatabase(QString(), result);
    cxextlcbRecentDatabase->setToolTip(result.DatabasePath);
    if (!result.Success && result.Code != 18 && !m_quietProbe)
        ShowOpenResult(result);
}

// ---------------------------------------------------------------------------------------------------
// Probing and signing in

QString TfrmLoadDatabase::DefaultDatabaseFileName(bool unique) const
{
    QString folder = PvJAppPathController ? PvJAppPathController->GetDatabasePath() : QString();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("Jotara") + kExtension;
    return unique ? pv::uniqueFileInFolder(folder, name) : QDir(folder).filePath(name);
}

void TfrmLoadDatabase::showProbeProblem(TPvQjDBOpenResultRec& result, std::uint8_t code)
{
    result.Code = code;
    lblDatabaseStatus->setText(probeStatusText(code));
    lblDatabaseStatus->setProperty("Icon", code == 1 || code == 2 ? QStringLiteral("warning") : QStringLiteral("error"));
    m_passwordVisible = false;
    lblPassword->setVisible(false);
    cxtedPassword->setVisible(false);
    cxchkRememberPassword->setVisible(false);
    lblAnyoneCanOpen->setVisible(false);
}

void TfrmLoadDatabase::ProbeDatabase(const QString& path, TPvQjDBOpenResultRec& result)
{
    result = TPvQjDBOpenResultRec();
    const QString file = path.isEmpty() ? SelectedRecentDatabase() : path;
    result.DatabasePath = file;
    lblDatabaseStatus->clear();
    auto showPasswordRow = [this](bool visible) {
        m_passwordVisible = visible;
        lblPassword->setVisible(visible);
        cxtedPassword->setVisible(visible);
        cxchkRememberPassword->setVisible(visible);
        lblAnyoneCanOpen->setVisible(!visible);
    };
    if (file.isEmpty()) {
        result.Code = 18;
        showPasswordRow(true);
        lblAnyoneCanOpen->setVisible(false);
        return;
    }
    // What the file system alone tells (missing, a folder, no access) needs no engine.
    const pv::fb::FileProblem seen = pv::fb::fileProblem(file);
    if (seen != pv::fb::FileProblem::None) {
        showProbeProblem(result, openCode(seen));
        return;
    }
    pv::IntfPtr<IPvQjDBTask> task;
    BindDBTask(task);
    if (!task) {
        result.Message = QStringLiteral("PvQjDBTask cannot be loaded.");
        showProbeProblem(result, 0);
        return;
    }
    TPvQjExecResultRec exec;
    const bool isProtected = task->IsPasswordProtected(file, exec);
    if (exec.Failed) {
        result.Message = exec.Message;
        showProbeProblem(result, openCode(pv::fb::fileProblem(file, {exec.Code, exec.Message})));
        return;
    }
    result.Protected = isProtected ? 1 : 0;
    result.Success = 1;
    showPasswordRow(isProtected);
    {
        QSignalBlocker b1(cxchkRememberPassword);
        QSignalBlocker b2(cxchkAutoSignIn);
        cxtedPassword->clear();
        m_passwordFromLogin = false;
        cxchkRememberPassword->setChecked(false);
        const QString remembered = (m_login && isProtected) ? m_login->ReadRememberedPassword(file) : QString();
        if (!remembered.isEmpty()) {
            cxtedPassword->setText(remembered);
            m_passwordFromLogin = true;
            cxchkRememberPassword->setChecked(true);
        }
        const bool autoSignIn = m_login && m_login->GetAutoSignIn(file) == 1;
        cxchkAutoSignIn->setChecked(autoSignIn);
        if (autoSignIn && isProtected)
            cxchkRememberPassword->setChecked(true);
    }
}

void TfrmLoadDatabase::SignIn(const QString& path, const QString& password, TPvQjDBOpenResultRec& result,
                              bool autoUpgrade, bool rememberedPassword)
{
    result = TPvQjDBOpenResultRec();
    result.DatabasePath = path;
    pv::HourglassCursor hourglass;
    cxpcLoadDatabase->setEnabled(false);
    auto fail = [&](std::uint8_t code, const QString& message = QString()) {
        result.Code = code;
        result.Message = message;
    };
    try {
        const pv::fb::FileProblem seen = pv::fb::fileProblem(path);
        if (seen != pv::fb::FileProblem::None) {
            fail(openCode(seen));
        } else {
            QString plain = password;
            bool ok = true;
            if (rememberedPassword && !password.isEmpty()) {
                if (!DecipherRememberedPassword(password, plain)) {
                    fail(22);
                    ok = false;
                }
            }
            if (ok) {
                const std::uint8_t signIn = dmQessikDB->SignIn(path, plain, false);
                if (signIn == 1 || signIn == 3)
                    fail(5);
                else if (signIn == 4)
                    fail(21);
                else if (signIn != 0)
                    fail(0, QStringLiteral("Error try to login database, error code is %1").arg(signIn));
                else
                    finishSignIn(path, plain, result, autoUpgrade);
            }
        }
    } catch (const pv::fb::EDatabaseError& e) {
        dmQessikDB->CloseDatabase();
        // Locked, damaged and foreign files get their own message from the open result.
        fail(openCode(pv::fb::fileProblem(path, {e.code(), e.message()})), e.message());
    } catch (const std::exception& e) {
        dmQessikDB->CloseDatabase();
        fail(0, QString::fromUtf8(e.what()));
    }
    if (result.Code != 23)
        cxpcLoadDatabase->setEnabled(true);
    if (!result.Success) {
        if (PvAmbrel)
            PvAmbrel->DatabaseOpened = false;
        dmQessikDB->CloseDatabase();
    }
}

void TfrmLoadDatabase::finishSignIn(const QString& path, const QString& password, TPvQjDBOpenResultRec& result, bool autoUpgrade)
{
    applyProxySettings();
    const int version = dmQessikDB->Version;
    if (version > pv::kDatabaseVersion) {
        result.Code = 4;
        return;
    }
    if (version <= 17) {
        result.Code = 12;
        return;
    }
    if (version < 105) {
        result.Code = 11;
        return;
    }
    loadCommunityAccount(version >= 4300);
    if (version < pv::kDatabaseVersion) {
        bool upgrade = autoUpgrade;
        if (!upgrade) {
            if (!isVisible()) {
                result.Code = 17;
                return;
            }
            QString backupFile;
            const std::uint8_t answer = askUpgrade(path);
            if (answer == 0) {
                result.Code = 16;
                return;
            }
            if (answer == 1) {
                dmQessikDB->CloseDatabase();
                ShowBackupPage(path);
                result.Code = 23;
                return;
            }
            upgrade = true;
        }
        if (upgrade && !RunSchemaScript(password, path, version)) {
            result.Code = 9;
            return;
        }
    }
    const bool isProtected = password != kNoPasswordMarker && !password.isEmpty();
    rememberAfterSignIn(path, password, isProtected && cxchkRememberPassword->isChecked(), cxchkAutoSignIn->isChecked());
    if (PvAmbrel)
        PvAmbrel->DatabaseOpened = true;
    m_creating = false;
    if (Callback)
        Callback();
    result.Success = 1;
}

void TfrmLoadDatabase::rememberAfterSignIn(const QString& path, const QString& password, bool remember, bool autoSignIn)
{
    if (!m_login)
        return;
    m_login->AddRecentDatabase(path);
    if (remember)
        m_login->WriteRememberedPassword(path, EncipherRememberedPassword(password));
    else
        m_login->DeleteRememberedPassword(path);
    m_login->SetAutoSignIn(path, autoSignIn ? 1 : 0);
    // The file holds enciphered passwords: readable by its owner only.
    QFile::setPermissions(PvQjFileStorage->FilePath(2), QFile::ReadOwner | QFile::WriteOwner);
}

bool TfrmLoadDatabase::RunSchemaScript(const QString& password, const QString& path, int version)
{
    Q_UNUSED(password);
    m_busy = true;
    const int previous = CurrentPage();
    ShowPage(kPageProgress);
    setPageControlsEnabled(false);
    TPvQjSchemaRunOptions options;
    options.Progress = [this](int position, int maximum, const QString& label) {
        setProgress(label, position, maximum);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    if (version == 0)
        options.BeforePublish = m_beforePublish;
    const TPvQjSchemaRunResult run = TPvQjSchemaEngine::RunSchemaScript(*dmQessikDB, path, version, options);
    m_busy = false;
    setPageControlsEnabled(true);
    if (!run.Success) {
        ShowPage(previous);
        ShowErrorMessage(run.Message, this);
    }
    return run.Success;
}

void TfrmLoadDatabase::SignInSelected(bool autoUpgrade)
{
    const QString path = SelectedRecentDatabase();
    TPvQjDBOpenResultRec result;
    if (path.isEmpty()) {
        result.Code = 1;
        ShowOpenResult(result);
        return;
    }
    if (m_passwordVisible)
        SignIn(path, cxtedPassword->text(), result, autoUpgrade, m_passwordFromLogin);
    else
        SignIn(path, kNoPasswordMarker, result, autoUpgrade, false);
    if (result.Success) {
        SetModalResult(1);
        done(1);
        return;
    }
    ShowOpenResult(result);
}

void TfrmLoadDatabase::ShowOpenResult(const TPvQjDBOpenResultRec& result)
{
    const QString name = appName();
    switch (result.Code) {
    case 0:
        ShowErrorMessage(pv::Format(QStringLiteral("Error opening jotara: \r\n\"%s\""), {result.Message}), this);
        break;
    case 1:
        if (!result.DatabasePath.isEmpty()) {
            if (AskYesNo(pv::Format(QStringLiteral("Jotara '%s' does not exist. Do you want to create a new jotara?"), {result.DatabasePath}), this)
                == kMrYes) {
                cxtedDatabaseLocation->setText(QFileInfo(result.DatabasePath).absolutePath());
                cxtedDatabaseName->setText(displayName(result.DatabasePath));
                ShowPage(kPageCreate);
            } else {
                ShowPage(kPageOpen);
            }
        } else {
            if (AskYesNo(QStringLiteral("You have not selected a jotara yet. Do you want to create a new jotara?\r\n\r\nClick \"Yes\" to "
                                        "create new jotara, \"No\" to browse for a jotara."),
                         this)
                == kMrYes) {
                ShowPage(kPageCreate);
            } else {
                ShowPage(kPageOpen);
                browseDatabase();
            }
        }
        break;
    case 2:
        ShowErrorMessage(lockedMessage(result.DatabasePath), this);
        break;
    case 4:
        ShowWarningMessage(pv::Format(QStringLiteral("The version number of %s is older than the version number of the selected jotara, "
                                                     "hence for data security reason, it could not be opened for access. Please use the "
                                                     "latest version of %s in order to access the selected jotara."),
                                      {name, name}),
                           this);
        ShowPage(kPageOpen);
        break;
    case 5:
        ShowErrorMessage(QStringLiteral("Please enter a valid password."), this);
        ShowPage(kPageOpen);
        break;
    case 9:
    case 16:
        ShowPage(kPageOpen);
        break;
    case 11:
        ShowInfoMessage(pv::Format(QStringLiteral("%s is unable to upgrade jotara created by Alpha editions. Please create a new jotara."), {name}), this);
        ShowPage(kPageOpen);
        break;
    case 12:
        ShowInfoMessage(pv::Format(QStringLiteral("%s is unable to upgrade current jotara directly. You may try to import your existing "
                                                  "data after creating a new jotara."),
                                   {name}),
                        this);
        ShowPage(kPageOpen);
        break;
    case 13:
        ShowErrorMessage(QStringLiteral("Unable to access jotara from a networked resource."), this);
        break;
    case 21:
        ShowInfoMessage(QStringLiteral("Jotara is unable to access the selected jotara directly because it was created with an outdated "
                                       "version of jotara technology."),
                        this);
        ShowPage(kPageOpen);
        break;
    case 22:
        ShowErrorMessage(QStringLiteral("Unable to decrypt saved password, please confirm your password again."), this);
        cxtedPassword->clear();
        m_passwordFromLogin = false;
        break;
    case 24:
        ShowErrorMessage(pv::Format(QStringLiteral(" \"%s\" is not a valid %s database."), {result.DatabasePath, name}), this);
        break;
    case kOpenCodeDamaged:
        ShowErrorMessage(pv::Format(QStringLiteral("%s is unable to access \"%s\" because it is corrupted."), {name, result.DatabasePath}), this);
        break;
    case kOpenCodeNoAccess:
        // The engine opens a file for reading and writing or not at all: a read-only file cannot open either.
        ShowErrorMessage(pv::Format(QStringLiteral("%s is unable to access \"%s\" because you do not have permission to read and write it."),
                                    {name, result.DatabasePath}),
                         this);
        break;
    default:
        break;
    }
    ShowPage(CurrentPage());
}

// ---------------------------------------------------------------------------------------------------
// Start

int TfrmLoadDatabase::Execute()
{
    if (PvAmbrel && PvAmbrel->TrayManager())
        PvAmbrel->TrayManager()->ShowIcon();
    const TStartupParamRec& params = StartupParams();
    {
        QSignalBlocker block(cxextlcbRecentDatabase);
        if (!params.DatabasePath.isEmpty())
            SelectRecentDatabase(params.DatabasePath);
    }
    ShowPage(kPageOpen);
    TPvQjDBOpenResultRec probe;
    ProbeDatabase(QString(), probe);
    if (probe.Success) {
        bool typedPassword = false;
        if (params.HasPassword && !params.DatabasePath.isEmpty() && m_passwordVisible) {
            cxtedPassword->setText(params.Password);
            m_passwordFromLogin = false;
            typedPassword = true;
        }
        if (cxchkAutoSignIn->isChecked() || !params.DatabasePath.isEmpty()) {
            TPvQjDBOpenResultRec result;
            const QString path = SelectedRecentDatabase();
            if (!m_passwordVisible)
                SignIn(path, kNoPasswordMarker, result, false, false);
            else if (typedPassword)
                SignIn(path, cxtedPassword->text(), result, false, false);
            else
                SignIn(path, cxtedPassword->text(), result, false, true);
            if (result.Success)
                return 1;
            if (result.Code == 17)
                m_pendingAction = 2;
            else if (result.Code == 2 || result.Code == 22 || result.Code == 24 || result.Code == kOpenCodeDamaged
                     || result.Code == kOpenCodeNoAccess)
                ShowOpenResult(result);
        }
    } else if (probe.Code == 18) {
        const QString path = DefaultDatabaseFileName(false);
        if (QFileInfo::exists(path)) {
            SelectRecentDatabase(path);
        } else {
            m_pendingAction = 1;
            m_createPath = path;
            cxchkNewAutoSignIn->setChecked(true);
            cxchkAutoSignIn->setChecked(true);
        }
    }
    return exec();
}

void TfrmLoadDatabase::showEvent(QShowEvent* e)
{
    TfrmPvQjDialog::showEvent(e);
    if (m_pendingAction != 0)
        tmAutoCreateDB->start();
}

void TfrmLoadDatabase::runPendingAction()
{
    const int action = std::exchange(m_pendingAction, 0);
    if (action == 1) {
        m_createdAutomatically = true;
        rbNoPassword->setChecked(true);
        CreateDatabase();
    } else if (action == 2) {
        SignInSelected(false);
    }
}

void TfrmLoadDatabase::closeEvent(QCloseEvent* e)
{
    // Nothing may close the form while a script or a backup runs.
    if (m_busy || (m_job && m_mode != Mode::SignIn && m_mode != Mode::Account)) {
        e->ignore();
        return;
    }
    TfrmPvQjDialog::closeEvent(e);
}

void TfrmLoadDatabase::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        CloseAction();
        e->accept();
        return;
    }
    TfrmPvQjDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------------
// Actions

void TfrmLoadDatabase::CloseAction()
{
    if (m_busy)
        return;
    if (btnClose->property("Tag").toInt() == 1) {
        done(mrCancel);
        return;
    }
    switch (CurrentPage()) {
    case kPageCreate:
        ShowPage(kPageOpen);
        break;
    case kPageProgress:
        if (m_mode == Mode::Account) {
            done(mrCancel);
        } else if (m_job && m_mode == Mode::BackupRunning) {
            m_mode = Mode::BackupAborting;
            m_job->abort();
        }
        break;
    case kPageBackup:
    case kPageRestore:
        ShowPage(m_backupReturnPage);
        break;
    case kPageSNSAccount:
    case kPageTestConfirm:
    case kPageSignupInfo:
        if (m_mode == Mode::Account)
            done(mrCancel);
        else
            ShowPage(kPageOpen);
        break;
    default:
        if (m_mode == Mode::Account)
            done(mrCancel);
        else
            ShowPage(kPageOpen);
    }
}

void TfrmLoadDatabase::BackAction()
{
    switch (CurrentPage()) {
    case kPagePrivacy:
        ShowPage(kPageCreate);
        break;
    case kPageSNSAccount:
    case kPageSignupInfo:
        ShowPage(kPageTestConfirm);
        break;
    default:
        break;
    }
}

bool TfrmLoadDatabase::passwordPageValid(QString& password)
{
    password = kNoPasswordMarker;
    if (!rbPasswordProtect->isChecked())
        return true;
    if (cxtedNewPassword->text().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter a new password."), this);
        cxtedNewPassword->setFocus();
        return false;
    }
    if (cxtedConfirmPassword->text().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter a confirm password."), this);
        cxtedConfirmPassword->setFocus();
        return false;
    }
    if (cxtedConfirmPassword->text() != cxtedNewPassword->text()) {
        ShowInfoMessage(QStringLiteral("Your password does not match."), this);
        cxtedConfirmPassword->setFocus();
        return false;
    }
    password = cxtedNewPassword->text();
    return true;
}

void TfrmLoadDatabase::NextStep()
{
    switch (CurrentPage()) {
    case kPageOpen:
        SignInSelected(false);
        break;
    case kPageCreate: {
        const QString location = cxtedDatabaseLocation->text().trimmed();
        QString name = cxtedDatabaseName->text().trimmed();
        if (location.isEmpty()) {
            ShowInfoMessage(QStringLiteral("Please enter a jotara location."), this);
            cxtedDatabaseLocation->setFocus();
            return;
        }
        if (name.isEmpty()) {
            ShowInfoMessage(QStringLiteral("Please enter a jotara name."), this);
            cxtedDatabaseName->setFocus();
            return;
        }
        QString invalid;
        TPvJSystemUtils::GetInvalidFileNameChars(invalid);
        if (std::any_of(name.begin(), name.end(), [&](QChar c) { return invalid.contains(c) || c.unicode() < 32; })) {
            ShowWarningMessage(pv::Format(QStringLiteral("A jotara name cannot contain any of the following characters:\r\n\r\n%s"), {invalid}), this);
            cxtedDatabaseName->setFocus();
            return;
        }
        if (!TPvJSystemUtils::IsValidPath(location)) {
            ShowWarningMessage(pv::Format(QStringLiteral("A jotara location cannot contain any of the following characters:\r\n\r\n%s"), {invalid}), this);
            cxtedDatabaseLocation->setFocus();
            return;
        }
        if (name.toUpper().endsWith(kExtension))
            name.chop(kExtension.size());
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            ShowInfoMessage(QStringLiteral("Please enter a jotara name."), this);
            cxtedDatabaseName->setFocus();
            return;
        }
        QString path = location;
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += name + kExtension;
        if (QFileInfo::exists(path)
            && AskYesNo(QStringLiteral("There is an existing jotara at the location you selected. Do you want to overwrite the exising jotara?"), this)
                   != kMrYes) {
            cxtedDatabaseName->setFocus();
            return;
        }
        m_createPath = QFileInfo(path).absoluteFilePath();
        m_creating = true;
        rbNoPassword->setChecked(true);
        ShowPage(kPagePrivacy);
        break;
    }
    case kPagePrivacy:
        CreateDatabase();
        break;
    case kPageSNSAccount:
        nextSNSAccount();
        break;
    case kPageTestConfirm:
        if (rbCreateSNSAccount->isChecked()) {
            ShowPage(kPageSignupInfo);
            cxtedSignupUserName->setFocus();
        } else {
            ShowPage(kPageSNSAccount);
        }
        break;
    case kPageSignupInfo:
        nextSignup();
        break;
    case kPageImportFiles:
        FinishLoading();
        break;
    case kPageBackup:
        startBackup();
        break;
    case kPageRestore:
        startRestore();
        break;
    case kPageRestoreSuccess:
        finishRestoreDone();
        break;
    default:
        break;
    }
}

void TfrmLoadDatabase::CreateDatabase()
{
    QString password;
    if (!passwordPageValid(password))
        return;
    const QString path = m_createPath;
    // An overwritten database is kept aside until the new one stands, so a failed creation loses nothing.
    QString aside;
    if (QFileInfo::exists(path)) {
        // A program still using the old file would go on writing to a file that nobody can open again.
        pv::fb::Error error;
        const bool held = !pv::fb::probeAttach(path, &error) && pv::fb::fileProblem(path, error) == pv::fb::FileProblem::Locked;
        aside = QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() + QStringLiteral(".replaced");
        if (!held)
            QFile::remove(aside);
        if (held || !QFile::rename(path, aside)) {
            ShowInfoMessage(QStringLiteral("Error deleting old jotara file."), this);
            ShowPage(kPageCreate);
            return;
        }
    } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        ShowWarningMessage(pv::Format(QStringLiteral("%s is unable to create jotara at this location \"%s\""), {appName(), path}), this);
        ShowPage(kPageCreate);
        return;
    }
    // The sign-in choices are stored before the file takes its name: a crash right after leaves a database
    // that the next start opens as chosen. A failed creation puts back what was stored before.
    struct LoginEntry {
        bool recent = false;
        int autoSignIn = 0;
        QString password;
    } before;
    if (m_login) {
        QStringList recent;
        m_login->ReadRecentDatabases(recent);
        before = {recent.contains(path, Qt::CaseInsensitive), m_login->GetAutoSignIn(path), m_login->ReadRememberedPassword(path)};
    }
    bool stored = false;
    m_beforePublish = [&] {
        rememberAfterSignIn(path, password, password != kNoPasswordMarker && cxchkNewRememberPassword->isChecked(),
                            cxchkNewAutoSignIn->isChecked());
        stored = true;
    };
    const bool ok = RunSchemaScript(kNoPasswordMarker, path, 0);
    m_beforePublish = nullptr;
    if (!ok) {
        if (stored && m_login) {
            if (!before.recent)
                m_login->RemoveRecentDatabase(path);
            m_login->SetAutoSignIn(path, before.autoSignIn);
            if (before.password.isEmpty())
                m_login->DeleteRememberedPassword(path);
            else
                m_login->WriteRememberedPassword(path, before.password);
        }
        if (!aside.isEmpty())
            QFile::rename(aside, path);
        ShowPage(m_createdAutomatically ? kPageOpen : kPageCreate);
        m_createdAutomatically = false;
        return;
    }
    if (!aside.isEmpty())
        QFile::remove(aside);
    bool isProtected = password != kNoPasswordMarker;
    if (isProtected) {
        // The flag commits together with the password, so the file never says one without the other.
        try {
            dmQessikDB->WriteInfoInteger(!dmQessikDB->HasInfoInteger(QStringLiteral("PROTECTED")), QStringLiteral("PROTECTED"), false, 1);
            dmQessikDB->ChangePassword(password);
        } catch (const std::exception& e) {
            try {
                dmQessikDB->LoadDatabaseInfo();
            } catch (...) {
            }
            isProtected = false;
            password = kNoPasswordMarker;
            ShowErrorMessage(QString::fromUtf8(e.what()), this);
        }
    }
    applyProxySettings();
    rememberAfterSignIn(path, password, isProtected && cxchkNewRememberPassword->isChecked(), cxchkNewAutoSignIn->isChecked());
    {
        QSignalBlocker block(cxextlcbRecentDatabase);
        SelectRecentDatabase(path);
        addToCombo(cxextlcbBackupDatabase, path, true, false);
    }
    if (m_createdAutomatically)
        FinishLoading();
    else
        ShowPage(kPageImportFiles);
}

void TfrmLoadDatabase::FinishLoading()
{
    ShowPage(kPageProgress);
    setProgress(QStringLiteral("Loading application..."));
    if (PvAmbrel)
        PvAmbrel->DatabaseOpened = true;
    addAnonymousPlanningTask();
    m_creating = false;
    if (Callback)
        Callback();
    SetModalResult(1);
    done(1);
}

// ---------------------------------------------------------------------------------------------------
// Backup and restore

void TfrmLoadDatabase::ShowBackupPage(const QString& databasePath)
{
    const int from = CurrentPage();
    if (from == kPageOpen || from == kPageCreate || from == kPagePrivacy)
        m_backupReturnPage = from;
    else
        m_backupReturnPage = kPageOpen;
    if (!databasePath.isEmpty())
        addToCombo(cxextlcbBackupDatabase, databasePath, true, true);
    else if (cxextlcbBackupDatabase->count() > 0)
        cxextlcbBackupDatabase->setCurrentIndex(0);
    const QString selected = cxextlcbBackupDatabase->currentData(kPathRole).toString();
    cxtedBackupFile->setText(selected.isEmpty() ? QString() : MakeBackupFileName(selected, true));
    ShowPage(kPageBackup);
}

void TfrmLoadDatabase::ShowRestorePage()
{
    const int from = CurrentPage();
    m_backupReturnPage = (from == kPageOpen || from == kPageCreate || from == kPagePrivacy) ? from : kPageOpen;
    if (cxextlcbRecentBackup->count() > 0)
        cxextlcbRecentBackup->setCurrentIndex(0);
    ShowPage(kPageRestore);
}

QString TfrmLoadDatabase::chooseDatabaseFile(int kind, const QString& current)
{
    // Starts beside the current choice, else in the database folder.
    const QString start = current.isEmpty() ? cxtedDatabaseLocation->text() : QFileInfo(current).absolutePath();
    const QString file = ChooseFileHook ? ChooseFileHook(kind, start)
                                        : QFileDialog::getOpenFileName(this, QStringLiteral("Browse Jotara"), start,
                                                                       QStringLiteral("Jotara (*.PVQJ *.pvqj)"));
    return file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
}

void TfrmLoadDatabase::browseDatabase()
{
    const QString file = chooseDatabaseFile(0, SelectedRecentDatabase());
    if (file.isEmpty())
        return;
    SelectRecentDatabase(file);
    updateButtons();
}

void TfrmLoadDatabase::browseBackupDatabase()
{
    const QString file = chooseDatabaseFile(1, cxextlcbBackupDatabase->currentData(kPathRole).toString());
    if (!file.isEmpty())
        addToCombo(cxextlcbBackupDatabase, file, true, true);
}

void TfrmLoadDatabase::browseBackupFile()
{
    const QString current = SelectedBackup();
    QString start = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    if (start.isEmpty())
        start = cxtedDatabaseLocation->text();
    const QString filter = pv::Format(QStringLiteral("%0:s (*%1:s)"), {QStringLiteral("Jotara Backup Jotara"), kBackupExtension});
    const QString file = ChooseFileHook ? ChooseFileHook(2, start)
                                        : QFileDialog::getOpenFileName(this, QStringLiteral("Browse Backup File"), start, filter);
    if (file.isEmpty())
        return;
    const QString path = QFileInfo(file).absoluteFilePath();
    addToCombo(cxextlcbRecentBackup, path, false, true);
    if (m_login)
        m_login->AddRecentBackup(path);
}

void TfrmLoadDatabase::changeBackupTarget()
{
    const QString current = cxtedBackupFile->text();
    QString file = ChooseFileHook ? ChooseFileHook(4, current)
                                  : QFileDialog::getSaveFileName(this, QStringLiteral("Back&up"), current,
                                                                 pv::Format(QStringLiteral("%0:s (*%1:s)"),
                                                                            {QStringLiteral("Jotara Backup Jotara"), kBackupExtension}));
    if (file.isEmpty())
        return;
    if (!isBackupFile(file))
        file += kBackupExtension;
    cxtedBackupFile->setText(QFileInfo(file).absoluteFilePath());
}

void TfrmLoadDatabase::changeRestoreFolder()
{
    const QString folder = ChooseFileHook ? ChooseFileHook(3, cxtedRestoreTo->text())
                                          : QFileDialog::getExistingDirectory(this, QStringLiteral("Select a location to restore your jotara."),
                                                                              cxtedRestoreTo->text());
    if (!folder.isEmpty())
        SetRestoreFolder(QDir(folder).absolutePath());
}

void TfrmLoadDatabase::startBackup()
{
    const QString database = cxextlcbBackupDatabase->currentData(kPathRole).toString();
    if (database.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please select a jotara to be backed up."), this);
        browseBackupDatabase();
        return;
    }
    if (!QFileInfo(database).isFile()) {
        ShowInfoMessage(QStringLiteral("The selected jotara does not exist. Please select another jotara."), this);
        browseBackupDatabase();
        return;
    }
    TPvJBackupDatabaseSettingRec settings;
    settings.DatabasePath = database;
    settings.BackupFile = cxtedBackupFile->text().isEmpty() ? MakeBackupFileName(database, true) : cxtedBackupFile->text();
    // Never over an existing file: the archive would be appended to, not replaced.
    if (QFileInfo::exists(settings.BackupFile))
        settings.BackupFile = pv::uniqueFileInFolder(QFileInfo(settings.BackupFile).absolutePath(), QFileInfo(settings.BackupFile).fileName());
    cxtedBackupFile->setText(settings.BackupFile);
    m_mode = Mode::BackupRunning;
    setPageControlsEnabled(false);
    ShowPage(kPageProgress);
    setProgress(QStringLiteral("Performing jotara backup..."), 0, 100);
    dmQessikDB->CloseDatabase();
    const pv::MessageTarget target = m_window->target();
    pv::BackupRestoreJob::Events events;
    events.progress = [target](int percent) { target.send(kMsgBackup, 0, percent); };
    events.finished = [target](bool ok, bool aborted, const QString& text) {
        target.send(kMsgBackup, aborted ? 3 : (ok ? 1 : 2), 0, text);
    };
    try {
        m_job = pv::BackupRestoreJob::startBackup(settings, events);
    } catch (const std::exception& e) {
        handleBackupMessage(2, 0, QString::fromUtf8(e.what()));
    }
}

qintptr TfrmLoadDatabase::handleBackupMessage(int kind, qintptr value, const QString& text)
{
    switch (kind) {
    case 0:
        setProgress(QString(), int(value), 100);
        return 0;
    case 1: {
        m_job.reset();
        m_mode = Mode::SignIn;
        setPageControlsEnabled(true);
        const QString file = cxtedBackupFile->text();
        addToCombo(cxextlcbRecentBackup, file, false, true);
        if (m_login)
            m_login->AddRecentBackup(file);
        ShowPage(kPageOpen);
        SignInSelected(true);
        return 0;
    }
    case 2:
        m_job.reset();
        m_mode = Mode::SignIn;
        if (!text.isEmpty())
            qWarning("Backup failed: %s", qPrintable(text));
        ShowErrorMessage(QStringLiteral("Failed to back up jotara."), this);
        setPageControlsEnabled(true);
        ShowPage(kPageOpen);
        return 0;
    case 3:
        m_job.reset();
        m_mode = Mode::SignIn;
        setPageControlsEnabled(true);
        setProgress(QStringLiteral("Aborting jotara backup..."));
        ShowPage(kPageOpen);
        return 0;
    default:
        return 0;
    }
}

void TfrmLoadDatabase::startRestore()
{
    const QString backup = SelectedBackup();
    if (backup.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please select a backup file to be restored."), this);
        browseBackupFile();
        return;
    }
    if (!QFileInfo(backup).isFile()) {
        ShowInfoMessage(QStringLiteral("The selected backup file does not exist. Please select another backup file."), this);
        browseBackupFile();
        return;
    }
    QString folder = cxtedRestoreTo->text();
    if (folder.isEmpty())
        folder = DefaultDatabaseFileName(false).section(QLatin1Char('/'), 0, -2);
    m_mode = Mode::BackupRunning;
    setPageControlsEnabled(false);
    ShowPage(kPageProgress);
    setProgress(QStringLiteral("Restoring jotara..."), 0, 100);
    const pv::MessageTarget target = m_window->target();
    pv::BackupRestoreJob::Events events;
    events.progress = [target](int percent) { target.send(kMsgRestore, 0, percent); };
    events.finished = [target](bool ok, bool aborted, const QString& text) {
        target.send(kMsgRestore, aborted ? 3 : (ok ? 1 : 2), 0, text);
    };
    try {
        m_job = pv::BackupRestoreJob::startRestore(backup, folder, events);
    } catch (const std::exception& e) {
        handleRestoreMessage(2, 0, QString::fromUtf8(e.what()));
    }
}

qintptr TfrmLoadDatabase::handleRestoreMessage(int kind, qintptr value, const QString& text)
{
    switch (kind) {
    case 0:
        setProgress(QString(), int(value), 100);
        return 0;
    case 1:
        m_job.reset();
        m_mode = Mode::SignIn;
        setPageControlsEnabled(true);
        m_restoredPath = text;
        static_cast<PathLabel*>(lblRestoredPath)->setPath(text);
        cxchkSignInRestored->setChecked(true);
        ShowPage(kPageRestoreSuccess);
        return 0;
    case 2:
        m_job.reset();
        m_mode = Mode::SignIn;
        setPageControlsEnabled(true);
        ShowErrorMessage(pv::Format(QStringLiteral("Failed to restore jotara.\r\n\r\n%s"), {text}), this);
        ShowPage(kPageRestore);
        return 0;
    case 3:
        m_job.reset();
        m_mode = Mode::SignIn;
        setPageControlsEnabled(true);
        ShowPage(kPageOpen);
        return 0;
    default:
        return 0;
    }
}

void TfrmLoadDatabase::finishRestoreDone()
{
    if (!cxchkSignInRestored->isChecked() || m_restoredPath.isEmpty()) {
        ShowPage(kPageOpen);
        return;
    }
    {
        QSignalBlocker block(cxextlcbRecentDatabase);
        SelectRecentDatabase(m_restoredPath);
    }
    addToCombo(cxextlcbBackupDatabase, m_restoredPath, true, false);
    ShowPage(kPageOpen);
    TPvQjDBOpenResultRec probe;
    ProbeDatabase(m_restoredPath, probe);
    if (!probe.Success) {
        ShowOpenResult(probe);
        return;
    }
    if (probe.Protected) {
        cxtedPassword->setFocus();
        return;
    }
    SignInSelected(false);
}

// ---------------------------------------------------------------------------------------------------

int ShowLoadDatabaseForm(const std::function<void()>& callback)
{
    if (!dmQessikDB)
        return 0;
    QPointer<TfrmLoadDatabase> form = new TfrmLoadDatabase();
    form->Callback = callback;
    const int result = form->Execute();
    delete form.data();
    return result;
}
