/*
 * Shows a one-page dialog in which the user picks a post from the archive browser, and hands that
 * post's address and title to the caller. Run creates the dialog, shows it modally and reads
 * GetLink and GetLinkTitle once it has ended with mrOk. Both getters ask the embedded browser
 * directly, so the dialog holds no copy of the choice that could go stale. The side list picks the
 * page through ShowLinkPage, and ApplyTheme passes the theme colours on to list and browser.
 */
#include "publishing/frmPvJWizardLinkArchive.h"
#include "publishing/framBlogArchiveBrowser.h"

#include "core/ui/PvWidgets.h"
#include "platform/Colors.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmPvJWizardLinkArchive::TfrmPvJWizardLinkArchive(QWidget* parent) : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardLinkArchive"));
    setWindowTitle(QStringLiteral("Link Library"));
    resize(640, 440);

    auto* main = new QHBoxLayout(cxtsMain);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    auto* side = new QVBoxLayout;
    side->setContentsMargins(6, 6, 0, 6);
    auto* group = new QLabel(QStringLiteral("Link"), cxtsMain);
    SetBoldFont(group);
    side->addWidget(group);
    dxnbLinkType = new QListWidget(cxtsMain);
    dxnbLinkType->setObjectName(QStringLiteral("dxnbLinkType"));
    dxnbLinkType->setFixedWidth(150);
    dxnbLinkType->setIconSize(QSize(32, 32));
    auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DriveNetIcon), QStringLiteral("Web Jotara Archive"), dxnbLinkType);
    item->setData(Qt::UserRole, 0);
    side->addWidget(dxnbLinkType, 1);
    main->addLayout(side);

    cxpcLinkContent = new QTabWidget(cxtsMain);
    cxpcLinkContent->setObjectName(QStringLiteral("cxpcLinkContent"));
    cxpcLinkContent->tabBar()->hide();
    cxpcLinkContent->setDocumentMode(true);
    framBlogArchiveBrowser = new TframBlogArchiveBrowser(cxpcLinkContent);
    framBlogArchiveBrowser->SetMargins(35, 5, 12, 6);
    cxpcLinkContent->addTab(framBlogArchiveBrowser, QStringLiteral("Web Jotara Archive"));
    main->addWidget(cxpcLinkContent, 1);

    // One page, no steps: Next is the OK of this dialog.
    btnBack->hide();
    acNext->setText(QStringLiteral("OK"));
    acCancel->setText(QStringLiteral("Cancel"));
    btnNext->show();
    btnClose->show();
    // Next sets no result of its own; it forwards to the inherited acOk, while Cancel sets
    // mrCancel directly.
    connect(acNext, &QAction::triggered, acOk, &QAction::trigger);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    connect(dxnbLinkType, &QListWidget::currentRowChanged, this, [this](int row) { ShowLinkPage(row); });
    // The browser's callback holds a QPointer instead of this, so a call that comes after the
    // wizard is destroyed finds null and does nothing.
    QPointer<TfrmPvJWizardLinkArchive> self(this);
    framBlogArchiveBrowser->OnPostChosen = [self](const QString&) {
        if (self)
            self->SetModalResult(mrOk);
    };
    dxnbLinkType->setCurrentRow(0);
    // Selecting a row emits a signal only when the row changes, so the direct call makes sure that
    // title and picture are set. Running ShowLinkPage(0) twice leaves the same state.
    ShowLinkPage(0);
    InitThemeClient();
}

void TfrmPvJWizardLinkArchive::ShowLinkPage(int index)
{
    // Also catches -1, which the list reports when no row is current; the page and title then stay
    // as they are.
    if (index != 0)
        return;
    cxpcLinkContent->setCurrentIndex(0);
    SetPageTitle(QStringLiteral("Web Jotara Archive"), QStringLiteral("Hyperlink to shared jotara posts"));
    imgNewPost->setPixmap(dxnbLinkType->item(0)->icon().pixmap(32, 32));
}

QString TfrmPvJWizardLinkArchive::GetLink() const
{
    return cxpcLinkContent->currentIndex() == 0 ? framBlogArchiveBrowser->GetPermalink() : QString();
}

QString TfrmPvJWizardLinkArchive::GetLinkTitle() const
{
    return cxpcLinkContent->currentIndex() == 0 ? framBlogArchiveBrowser->GetTitle() : QString();
}

void TfrmPvJWizardLinkArchive::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjWizard::ApplyTheme(ThemeInfo);
    // The constructor creates the browser after the side list, so a browser that exists means the
    // list exists too. Before that point only the base class is themed.
    if (!framBlogArchiveBrowser)
        return;
    const QString border = pv::colorToHtml(ThemeInfo.ThemeBorder);
    dxnbLinkType->setStyleSheet(QStringLiteral("QListWidget::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                               "stop:0 %1, stop:1 %2); border: 1px solid %3; color: %4; }")
                                    .arg(pv::colorToHtml(ThemeInfo.ThemeGradientStart), pv::colorToHtml(ThemeInfo.ThemeGradientEnd),
                                         border, pv::colorToHtml(ThemeInfo.FontColor)));
    framBlogArchiveBrowser->SetPanelBorderColor(QColor(border));
    framBlogArchiveBrowser->SetSkinName(ThemeInfo.SkinName);
}

bool TfrmPvJWizardLinkArchive::Run(QWidget* owner, QString& address, QString& title)
{
    auto* wizard = new TfrmPvJWizardLinkArchive(owner);
    if (wizard->ShowModal() != mrOk)
        return false;
    // OK without a post row gives nothing: the hyperlink dialog keeps its address.
    const QString link = wizard->GetLink();
    if (link.isEmpty())
        return false;
    // The caller's strings are written only here, so every path that returns false leaves them
    // unchanged.
    address = link;
    title = wizard->GetLinkTitle();
    return true;
}
