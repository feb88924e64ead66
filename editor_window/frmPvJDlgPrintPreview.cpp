/*
 * Shows an entry's print preview in a window and hands the entry on for printing. The window draws
 * no pages itself: it lends a container widget to an attached task and turns toolbar clicks, typed
 * text and resizes into calls on that task. Attaching comes first; showing then reports the
 * container's size and starts a short timer, whose slot formats the pages and goes to page 1. Page
 * moves write the number the task returns back into the page box. The print and about actions go
 * through handlers kept in function statics, shared by the whole program.
 */
#include "editor_window/frmPvJDlgPrintPreview.h"

#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "editor_window/PvJThreadPrint.h"
#include "editor_window/frmPvJWizardPrintSetup.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>

namespace {

// Built on first use, so a handler can be set whatever the order in which static objects are
// built. PrintClick looks it up at the click, so a new handler also serves windows already open.
TfrmPvJDlgPrintPreview::PrintHandler& printHandler()
{
    static TfrmPvJDlgPrintPreview::PrintHandler handler;
    return handler;
}

// Without an installed handler: the wizard, then the print thread's queue.
void QueueWithWizard(const TPvJArticleTitleInfoRec& entry, QWidget* owner)
{
    TPvJPrintOptionRec options;
    TfrmPvJWizardPrintSetup::GetDefaultPrintOptions(options);
    // The wizard starts from the defaults and edits options in place; false ends here with nothing
    // queued.
    if (!TfrmPvJWizardPrintSetup::ShowPrintSetup(options, owner))
        return;
    if (!PvJThreadPrint) {
        ShowErrorMessage(QObject::tr("Printing is not available."), owner);
        return;
    }
    PvJThreadPrint->AddBatch({entry}, options);
}

} // namespace

void TfrmPvJDlgPrintPreview::SetPrintHandler(PrintHandler handler)
{
    printHandler() = std::move(handler);
}

namespace {
std::function<void(QWidget*)>& aboutHandler()
{
    static std::function<void(QWidget*)> handler;
    return handler;
}
} // namespace

void TfrmPvJDlgPrintPreview::SetAboutHandler(std::function<void(QWidget* owner)> handler)
{
    aboutHandler() = std::move(handler);
}

TfrmPvJDlgPrintPreview::TfrmPvJDlgPrintPreview(QWidget* parent) : TfrmPvQjDialog(parent)
{
    setWindowTitle(tr("Print Preview"));
    setSizeGripEnabled(true);
    resize(800, 700);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    // The "Preview" tab of the command bar: groups "Print", "Zoom", "Navigation".
    rbPreview = new QToolBar(tr("Preview"), this);
    rbPreview->setObjectName(QStringLiteral("rbPreview"));
    acPrint = rbPreview->addAction(tr("&Print..."));
    acPrint->setShortcut(QKeySequence::Print);
    acAbout = rbPreview->addAction(tr("&About"));
    acClose = rbPreview->addAction(tr("&Close"));
    // Tested once per window: a handler set later leaves About disabled in windows already built.
    if (!aboutHandler()) {
        acAbout->setEnabled(false);
        acAbout->setToolTip(tr("The about box is not available in this build."));
    }
    rbPreview->addSeparator();
    rbPreview->addWidget(new QLabel(tr("Zoom:"), rbPreview));
    cbZoom = new QComboBox(rbPreview);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    // Being editable gives the box its line edit; otherwise lineEdit() is null, and the filter
    // installed on it below needs it.
    cbZoom->setEditable(true);
    cbZoom->setInsertPolicy(QComboBox::NoInsert);
    cbZoom->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"), QStringLiteral("75%"),
                      QStringLiteral("50%"), QStringLiteral("25%"), QStringLiteral("10%"), tr("Page Width"),
                      tr("Full Page")});
    rbPreview->addWidget(cbZoom);
    rbPreview->addSeparator();
    acFirst = rbPreview->addAction(tr("&First"));
    acPrevious = rbPreview->addAction(tr("&Previous"));
    rbPreview->addWidget(new QLabel(tr("Page:"), rbPreview));
    edPage = new QLineEdit(rbPreview);
    edPage->setObjectName(QStringLiteral("edPage"));
    edPage->setMaximumWidth(60);
    // From here on eventFilter can run, and it reads cbZoom->lineEdit() for events other than the
    // page box's keys, so cbZoom has to be built before this line.
    edPage->installEventFilter(this);
    rbPreview->addWidget(edPage);
    acNext = rbPreview->addAction(tr("&Next"));
    acLast = rbPreview->addAction(tr("&Last"));
    root->addWidget(rbPreview);
    const std::pair<QAction*, const char*> pictures[] = {
        {acPrint, "document-print"}, {acAbout, "help-about"},   {acClose, "window-close"}, {acFirst, "go-first"},
        {acPrevious, "go-previous"}, {acNext, "go-next"},       {acLast, "go-last"}};
    for (const auto& [action, name] : pictures)
        pv::SetCommandIcon(action, QString::fromLatin1(name));
    rbPreview->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    pnPreviewContainer = new QWidget(this);
    pnPreviewContainer->setObjectName(QStringLiteral("pnPreviewContainer"));
    pnPreviewContainer->installEventFilter(this);
    root->addWidget(pnPreviewContainer, 1);

    timShowContent = new QTimer(this);
    timShowContent->setSingleShot(true);
    timShowContent->setInterval(100);
    connect(timShowContent, &QTimer::timeout, this, &TfrmPvJDlgPrintPreview::ShowContent);

    connect(acFirst, &QAction::triggered, this, [this] { Navigate(0); });
    connect(acLast, &QAction::triggered, this, [this] { Navigate(1); });
    connect(acNext, &QAction::triggered, this, [this] { Navigate(2); });
    connect(acPrevious, &QAction::triggered, this, [this] { Navigate(3); });
    connect(acPrint, &QAction::triggered, this, &TfrmPvJDlgPrintPreview::PrintClick);
    connect(acClose, &QAction::triggered, this, [this] { SetModalResult(mrCancel); close(); });
    connect(cbZoom, &QComboBox::textActivated, this, &TfrmPvJDlgPrintPreview::ApplyZoomText);
    // A typed zoom applies on Enter: the box adds no items, so it never reports typed text as chosen.
    cbZoom->lineEdit()->installEventFilter(this);
    connect(acAbout, &QAction::triggered, this, [this] {
        if (aboutHandler())
            aboutHandler()(this);
    });
}

// Covers a task attached without ShowPreview. The container still exists here, because child
// widgets are deleted later by the base destructor.
TfrmPvJDlgPrintPreview::~TfrmPvJDlgPrintPreview()
{
    DetachTask();
}

void TfrmPvJDlgPrintPreview::ShowPreview(std::shared_ptr<IPvJPrintPreviewTask> Task)
{
    AttachTask(std::move(Task));
    ShowModal();
    DetachTask();
}

// Frees an earlier task's preview before the container goes to the new one. A null Task is
// accepted; the methods that use m_task test it first.
void TfrmPvJDlgPrintPreview::AttachTask(std::shared_ptr<IPvJPrintPreviewTask> Task)
{
    DetachTask();
    m_task = std::move(Task);
    if (m_task)
        m_task->CreatePrintPreview(pnPreviewContainer);
}

// The preview is freed explicitly because the task may be shared, so dropping this reference need
// not destroy it. A second call finds m_task null and does nothing.
void TfrmPvJDlgPrintPreview::DetachTask()
{
    if (m_task)
        m_task->FreePrintPreview();
    m_task.reset();
}

void TfrmPvJDlgPrintPreview::showEvent(QShowEvent* event)
{
    TfrmPvQjDialog::showEvent(event);
    if (m_task)
        m_task->SetPrintPreviewSize(pnPreviewContainer->height(), pnPreviewContainer->width());
    // Waiting 100 ms lets showEvent return and the window be painted before formatting holds up
    // the event loop.
    timShowContent->start();
}

void TfrmPvJDlgPrintPreview::ShowContent()
{
    timShowContent->stop();
    // The task may have been detached between the show and the timer's tick.
    if (!m_task)
        return;
    pv::HourglassCursor hourglass;
    m_task->FormatPrintPreview();
    m_task->SetPrintPreviewZoom(0, 100);
    edPage->setText(QString::number(m_task->PreviewGoToPage(4, 1)));
    // setEditText does not emit textActivated, so the zoom is not applied a second time.
    cbZoom->setEditText(tr("Full Page"));
}

// Mode 0 is the full page, 1 the page width and 2 a percentage. The two names go through tr() like
// the list items, so they match in a translated window too. A refused value leaves the task's zoom
// and the typed text as they are.
bool TfrmPvJDlgPrintPreview::ApplyZoomText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(tr("Page Width"), Qt::CaseInsensitive) == 0) {
        if (m_task)
            m_task->SetPrintPreviewZoom(1, 100);
        return true;
    }
    if (t.compare(tr("Full Page"), Qt::CaseInsensitive) == 0) {
        if (m_task)
            m_task->SetPrintPreviewZoom(0, 100);
        return true;
    }
    QString number = t;
    if (number.endsWith(QLatin1Char('%')))
        number.chop(1);
    // toInt gives 0 for text that is no whole number, so the range test refuses that too. "75 %"
    // loses its sign, then its blank, and gives 75; "12.5%" gives 0 and "600" exceeds 500, so both
    // bring the warning.
    const int percent = number.trimmed().toInt();
    if (percent < 10 || percent > 500) {
        ShowWarningMessage(tr("Please enter number from 10 to 500"), this);
        return false;
    }
    if (m_task)
        m_task->SetPrintPreviewZoom(2, percent);
    return true;
}

void TfrmPvJDlgPrintPreview::GoToTypedPage()
{
    bool ok = false;
    const int page = edPage->text().trimmed().toInt(&ok);
    // Empty or unreadable text means page 1. The box then shows the page the task reports, which
    // replaces what was typed.
    if (m_task)
        edPage->setText(QString::number(m_task->PreviewGoToPage(4, ok ? page : 1)));
}

void TfrmPvJDlgPrintPreview::Navigate(std::uint8_t kind)
{
    if (m_task)
        edPage->setText(QString::number(m_task->PreviewGoToPage(kind, 0)));
}

void TfrmPvJDlgPrintPreview::PrintClick()
{
    if (!m_task)
        return;
    TPvJArticleTitleInfoRec entry;
    entry.ArticleId = m_task->ArticleId();
    entry.Title = m_task->ArticleTitle();
    // Kinds 0 and 50 give source type 0, kinds 1 and 51 give 1; with another kind the click does
    // nothing.
    switch (m_task->ArticleKind()) {
    case 0:
    case 50: entry.SourceType = 0; break;
    case 1:
    case 51: entry.SourceType = 1; break;
    default: return;
    }
    if (printHandler())
        printHandler()(entry, this);
    else
        QueueWithWizard(entry, this);
}

bool TfrmPvJDlgPrintPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edPage && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed here, otherwise it would travel on to the dialog and could press its
        // default button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            GoToTypedPage();
            return true;
        }
        const QString text = key->text();
        // Refuses printable characters that are not digits, such as "a" or "-". Arrow keys have no
        // text and Backspace has an unprintable one, so editing keys pass. Pasted text does not
        // come this way; GoToTypedPage copes with it.
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit()) {
            QApplication::beep();
            return true;
        }
    } else if (watched == cbZoom->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ApplyZoomText(cbZoom->currentText());
            return true;
        }
    } else if (watched == pnPreviewContainer && event->type() == QEvent::Resize && m_task) {
        // Height comes before width in this call. The event is not consumed, so the container
        // still handles its own resize.
        m_task->SetPrintPreviewSize(pnPreviewContainer->height(), pnPreviewContainer->width());
    }
    return TfrmPvQjDialog::eventFilter(watched, event);
}
