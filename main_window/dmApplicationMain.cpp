/*
 * Provides services shared by the program's windows: opening links and local files, choosing a
 * backup file, keeping the list of dialog windows, repairing hints, and opening or closing
 * editors. AttachApplication installs the hint filter and the handlers through which dialogs and
 * the sign-in form reach this object, and the destructor withdraws those handlers. Opening a local
 * path depends on a process-wide list that AllowLocalPath must have filled beforehand.
 * CloseAllEditors does not use the dialog list; it finds its windows by scanning Qt's top-level
 * widgets.
 */
#include "main_window/dmApplicationMain.h"

#include "core/frmLoadDatabase.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/frmPvQj.h"
#include "core/ui/frmTask.h"
#include "editor_window/PvJFormMessages.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "foundation/PvLinkOpener.h"
#include "main_window/frmPvJMain.h"
#include "photos/frmPvJPhotoEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

TdmApplicationMain* dmApplicationMain = nullptr;

namespace {

// Built on the first call, so its use does not depend on the order in which static objects of
// different source files are constructed.
QStringList& allowedPaths()
{
    static QStringList paths;
    return paths;
}

// A local path of the text: an absolute path or a file: address; empty for anything else.
QString localPathOf(const QString& text)
{
    // Tested before the address form because a bare path such as /home/x has no scheme, and QUrl
    // would not report it as a local file. Cleaning turns /a/../b into /b.
    if (QDir::isAbsolutePath(text))
        return QDir::cleanPath(text);
    const QUrl url(text);
    if (url.isLocalFile())
        return QDir::cleanPath(url.toLocalFile());
    return QString();
}

// With delay set, the call returns at once and open runs 0 to 1999 ms later, so the function must
// own what it uses; the callers capture their text by value. The timer is tied to qApp and does
// not fire once that is gone.
void openLater(bool delay, std::function<void()> open)
{
    if (!delay) {
        open();
        return;
    }
    QTimer::singleShot(int(QRandomGenerator::global()->bounded(2000)), qApp, std::move(open));
}

// Hints keep "|" as "{PVPIPE}" where a bar would cut them; they are shown with the bar back.
class HintFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString text = widget->toolTip();
        // Hints without the placeholder go on to Qt's own tooltip handling.
        if (!text.contains(QLatin1String("{PVPIPE}")))
            return false;
        const QString hint = TdmApplicationMain::HintText(text);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, widget, {}, widget->toolTipDuration());
        // Consumes the event; passed on, it would let the widget show its text with the
        // placeholder still in it.
        return true;
    }
};

} // namespace

void TdmApplicationMain::ShowMainWindow()
{
    if (!frmPvJMain)
        return;
    // show() would leave a minimized window minimized, so that state needs showNormal().
    if (frmPvJMain->isMinimized())
        frmPvJMain->showNormal();
    else
        frmPvJMain->show();
    frmPvJMain->raise();
    frmPvJMain->activateWindow();
}

void TdmApplicationMain::AllowLocalPath(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!clean.isEmpty() && !allowedPaths().contains(clean))
        allowedPaths().append(clean);
}

void TdmApplicationMain::ForgetLocalPaths()
{
    allowedPaths().clear();
}

bool TdmApplicationMain::IsAllowedLocalPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Links and ".." are resolved first, so a path cannot step out of an allowed folder.
    const QFileInfo info(path);
    // canonicalFilePath returns an empty string for a path that does not exist, so such a path is
    // compared in its cleaned absolute form.
    const QString real = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    for (const QString& allowed : allowedPaths()) {
        const QFileInfo a(allowed);
        // The allowed entry is resolved as well; otherwise a folder allowed through a symbolic
        // link would never match the resolved path of a file inside it.
        const QString base = a.exists() ? a.canonicalFilePath() : allowed;
        // The added slash keeps out neighbours with the same beginning: /data/a admits /data/a and
        // /data/a/x.pdf but not /data/ab.
        if (real == base || real.startsWith(base + QLatin1Char('/')))
            return true;
    }
    return false;
}

// True means that the opening was started or scheduled, not that it succeeded, since the results
// of the openers are not looked at. Text that names a local path is decided by the list alone and
// is never tried as a link.
bool TdmApplicationMain::OpenURL(const QString& text, bool delay)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    pv::HourglassCursor busy;
    const QString local = localPathOf(trimmed);
    if (!local.isEmpty()) {
        if (!IsAllowedLocalPath(local))
            return false;
        openLater(delay, [local] { QDesktopServices::openUrl(QUrl::fromLocalFile(local)); });
        return true;
    }
    if (!pv::isOpenableLink(QUrl(trimmed)))
        return false;
    openLater(delay, [trimmed] { pv::openOutsideLink(trimmed); });
    return true;
}

bool TdmApplicationMain::OpenExplorerSelect(const QString& path)
{
    const QString local = localPathOf(path.trimmed());
    if (local.isEmpty() || !IsAllowedLocalPath(local))
        return false;
    const QFileInfo info(local);
    // A folder is opened itself and a file through its parent: /d/a.txt opens /d.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// FileName goes in as the suggestion, giving the start folder and the name, and is overwritten
// only when a new file is accepted. Cancelling leaves it unchanged, and after a refused name the
// dialog starts again from the same suggestion.
bool TdmApplicationMain::SelectBackupFileName(const QString& DatabasePath, QString& FileName)
{
    for (;;) {
        const QString start = FileName.isEmpty() ? QFileInfo(DatabasePath).absolutePath() : QFileInfo(FileName).absolutePath();
        QFileDialog dialog(QApplication::activeWindow(), QObject::tr("Jotara Backup File"), start);
        dialog.setObjectName(QStringLiteral("savedlgBackup"));
        // Existing files are refused below, not overwritten.
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QObject::tr("Database Backup (*.pvbackup)"));
        dialog.setDefaultSuffix(QStringLiteral("pvbackup"));
        if (!FileName.isEmpty())
            dialog.selectFile(QFileInfo(FileName).fileName());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        const QString chosen = dialog.selectedFiles().constFirst();
        // The chosen name already carries the default suffix, so typing "my" is checked as
        // my.pvbackup.
        if (QFileInfo::exists(chosen)) {
            ShowInfoMessage(QObject::tr("There is another jotara backup with the same filename, please enter a new filename."),
                            QApplication::activeWindow());
            continue;
        }
        FileName = chosen;
        return true;
    }
}

TdmApplicationMain::~TdmApplicationMain()
{
    // The handlers capture this object and would call into it after its end if they stayed set. An
    // instance that never attached leaves them alone, as they may belong to another one.
    if (Attached) {
        PvJSetDialogWindowHandlers({}, {});
        TfrmLoadDatabase::SelectBackupFileName = {};
    }
}

void TdmApplicationMain::AttachApplication()
{
    Attached = true;
    // Attaching again sets the handlers anew but does not install a second filter.
    if (!m_hintFilter) {
        m_hintFilter = std::make_unique<HintFilter>();
        qApp->installEventFilter(m_hintFilter.get());
    }
    PvJSetDialogWindowHandlers([this](const TPvQjHandleInfoRec& e) { return AddDialogWindow(e); },
                               [this](const TPvQjHandleInfoRec& e) { RemoveDialogWindow(e); });
    // The sign-in's backup page picks its file with the same chooser as the rest of the program.
    TfrmLoadDatabase::SelectBackupFileName = [this](const QString& database, QString& file) {
        return SelectBackupFileName(database, file);
    };
}

void TdmApplicationMain::BroadcastFormMessage(int msg, qintptr wParam, qintptr lParam)
{
    PvJSendToEveryForm(msg, wParam, lParam);
}

int TdmApplicationMain::AddDialogWindow(const TPvQjHandleInfoRec& entry)
{
    m_dialogWindows.append(entry);
    // The index holds only until an earlier entry is removed and the later ones move up;
    // RemoveDialogWindow therefore searches by handle.
    return int(m_dialogWindows.size()) - 1;
}

void TdmApplicationMain::RemoveDialogWindow(const TPvQjHandleInfoRec& entry)
{
    // Searches from the end and removes one entry per call, so a handle added twice loses its
    // newer entry first. An unknown handle changes nothing.
    for (qsizetype i = m_dialogWindows.size() - 1; i >= 0; --i) {
        if (m_dialogWindows.at(i).Handle == entry.Handle) {
            m_dialogWindows.removeAt(i);
            return;
        }
    }
}

QString TdmApplicationMain::HintText(const QString& text)
{
    QString hint = text;
    return hint.replace(QStringLiteral("{PVPIPE}"), QStringLiteral("|"));
}

// Qt's menus and button labels take a single ampersand as the shortcut mark, so "Q&A" must become
// "Q&&A" to be shown as written. Escape a text only once, because a second pass doubles the marks
// again.
QString TdmApplicationMain::EscapeAmpersands(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QDateTime TdmApplicationMain::TruncateToMinute(const QDateTime& value)
{
    // Cuts off and never rounds up: 10:45:59 becomes 10:45:00.
    const QTime t = value.time();
    return QDateTime(value.date(), QTime(t.hour(), t.minute()), value.timeSpec());
}

void TdmApplicationMain::CopyTextToClipboard(const QString& text)
{
    QApplication::clipboard()->setText(text);
}

QString TdmApplicationMain::GetClipboardText()
{
    return QApplication::clipboard()->text();
}

namespace {

// The editor windows: the rich-text editor, and the note and photo editors by their class.
bool isEditorWindow(QWidget* w)
{
    // The note editor is recognised by its class name as text, so renaming that class would make
    // this test fail without a compile error.
    return dynamic_cast<TfrmPvJRichTextEditor*>(w) || w->inherits("TfrmPvJNoteEditor") || qobject_cast<TfrmPvJPhotoEditor*>(w);
}

// Closes as the program closes it: no question asked.
void closeFromProgram(QWidget* w)
{
    if (auto* editor = dynamic_cast<TfrmPvJRichTextEditor*>(w))
        editor->CloseFromApplication();
    else if (auto* task = qobject_cast<TfrmTask*>(w))
        task->CloseFromApplication();
    else
        w->close();
}

// The shown top-level widgets in the order their windows were made: the application's list of widgets
// is a set, so its order says nothing; its list of windows holds the newest first.
QWidgetList shownWindowsInOrder()
{
    QWidgetList ordered;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    const QWindowList windows = QGuiApplication::allWindows();
    // Walking the newest-first list backwards gives the oldest first: C, B, A comes out as A, B,
    // C. A widget that is hidden or has no native window yet is left out.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        for (QWidget* w : widgets)
            if (w->windowHandle() == *it && w->isVisible())
                ordered << w;
    return ordered;
}

} // namespace

// A photo already shown in a visible editor is brought to the front instead of being opened a
// second time.
void TdmApplicationMain::OpenPhotoEditor(std::int64_t PhotoId)
{
    const pv::HourglassCursor hourglass;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* editor = qobject_cast<TfrmPvJPhotoEditor*>(w);
        if (editor && editor->isVisible() && editor->CurrentPhotoId() == PhotoId) {
            if (editor->isMinimized())
                editor->showNormal();
            editor->raise();
            editor->activateWindow();
            return;
        }
    }
    // The window belongs to the application and frees itself when closed.
    auto* editor = new TfrmPvJPhotoEditor(nullptr);
    editor->Open(PhotoId);
}

// Closes the newest windows first, and the other forms before the editors. Only an editor's
// refusal stops the run and returns false; what was closed before it stays closed. With askSave
// false the result is always true.
bool TdmApplicationMain::CloseAllEditors(bool askSave)
{
    // Closing one window can destroy others, so the lists hold QPointers, which turn null, and
    // each is checked before use.
    QList<QPointer<QWidget>> editors;
    QList<QPointer<TfrmPvQj>> others;
    const QWidgetList windows = shownWindowsInOrder();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* w = *it;
        if (w == frmPvJMain)
            continue;
        if (isEditorWindow(w))
            editors << w;
        else if (auto* form = qobject_cast<TfrmPvQj*>(w))
            others << form;
    }
    for (const QPointer<TfrmPvQj>& form : others) {
        if (!form)
            continue;
        // Code that opened a modal form is waiting for its result, so the form is ended with a
        // cancel rather than just closed.
        if (form->isModal())
            form->SetModalResult(mrCancel);
        else
            form->close();
    }
    for (const QPointer<QWidget>& editor : editors) {
        if (!editor)
            continue;
        if (!askSave) {
            closeFromProgram(editor);
            continue;
        }
        // The window's own close asks its question; a refusal leaves it open.
        if (!editor->close())
            return false;
    }
    return true;
}
