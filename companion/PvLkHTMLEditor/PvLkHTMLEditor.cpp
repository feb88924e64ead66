/*
 * Keeps one HTML entry in m_doc and carries it between the editing page, the source view, the
 * print forms, and files or streams. Before the entry is saved or changed, SyncFromSource brings
 * in what was typed in the page and the source view. A change to the whole document then follows a
 * fixed order: Remember takes an undo snapshot, m_doc is altered, and Changed sends the result
 * back to the views and tells the owner. Caret-level commands go straight to the page instead, and
 * m_doc catches up at the next sync. Public methods that work on the document hold m_mutex; the
 * helpers SyncFromSource, Remember and Changed take no lock themselves.
 */
#include "companion/PvLkHTMLEditor/PvLkHTMLEditor.h"

#include "companion/PvLkHTMLEditor/PvLkHTMLEditView.h"
#include "companion/PvLkHTMLEditor/PvLkHTMLPrint.h"
#include "companion/PvLkHTMLEditor/PvLkHTMLSourceView.h"
#include "companion/PvLkHTMLEditor/PvLkWebSupport.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "companion/PvLkHTMLTask/PvLkHTMLTaskIntf.h"
#include "core/ui/PvJLibDlg.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/PvQjDataClasses.h"
#include "editor/PvJPrintOptionRec.h"
#include "editor/PvQjPrintPreviewIntf.h"
#include "editor/PvQjEditorTagUtils.h"
#include "editor/dlgPvQjEditorDialogs.h"
#include "editor/PvQjEditorTextIO.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QFont>
#include <QThread>
#include <QVBoxLayout>
#include <QtGlobal>

using namespace pvhtml;

namespace {

// Each undo step is the whole entry as markup, so this bounds memory as well as history: the 101st
// snapshot pushes out the first.
constexpr int kUndoDepth = 100;

// False for a null stream, an error or a short write. Empty bytes on a working stream count as
// success, since 0 written equals size 0.
bool WriteAll(QIODevice* stream, const QByteArray& bytes)
{
    return stream && stream->write(bytes) == bytes.size();
}

} // namespace

TPvLkHTMLEditor::TPvLkHTMLEditor() = default;
TPvLkHTMLEditor::~TPvLkHTMLEditor()
{
    // No transfer calls back after this; completions still queued die with their receiver.
    if (m_downloads)
        m_downloads->StopAll();
    delete m_fetchReceiver;
    // The forms and views go while the editor's other members still exist, because their callbacks
    // hold a plain pointer to this editor.
    m_preview.reset();
    m_view.reset();
    delete m_source.data();
}

// Gives the editing view only to callers on its widget's own thread, and null to everybody else.
// Callers take null as "no view", so a worker thread works on m_doc alone and never touches the
// widget.
TPvLkHTMLEditView* TPvLkHTMLEditor::View()
{
    return m_view && m_view->Widget() && m_view->Widget()->thread() == QThread::currentThread() ? m_view.get() : nullptr;
}

void TPvLkHTMLEditor::SyncFromView()
{
    // The page is the document while it is shown; its change notes arrive late, so it is always read.
    if (!View())
        return;
    m_pageDirty = false;
    // Rebuilds the document from the page's markup, so anything changed in m_doc but not yet
    // pushed to the page would be lost here. That is why every change to m_doc ends in Changed.
    m_doc.Parse(m_view->Content());
}

// The opposite direction of SyncFromView. It uses the Content form, the same one that undo
// snapshots and SaveContent use, so the page shows what would be stored.
void TPvLkHTMLEditor::PushToView()
{
    if (!View())
        return;
    m_view->SetContent(m_doc.Html(THtmlForm::Content));
    m_pageDirty = false;
}

// execCommand toggles, so the present state is asked first and the command runs only when it
// differs. With value true on text that already has the format, the comparison is true != true and
// nothing is switched off.
void TPvLkHTMLEditor::SetState(const QString& command, bool value)
{
    if (TPvLkHTMLEditView* v = View()) {
        v->Run(QStringLiteral("if (document.queryCommandState('%1') != %2) document.execCommand('%1'); 'ok'")
                   .arg(command, value ? QStringLiteral("true") : QStringLiteral("false")));
        m_modified = true;
    } else
        NeedsView("formatting");
}

// Brings m_doc up to date from both views. The page is read first and the source view second, so
// where both hold changes the source text wins, and the page's version stays reachable as the undo
// snapshot taken in between.
void TPvLkHTMLEditor::SyncFromSource()
{
    SyncFromView();
    // The modified flag of the source view's document is the sign that somebody typed. Every place
    // that fills the view from the program clears the flag afterwards, or its own text would be
    // parsed back as an edit.
    if (!m_source || m_source->thread() != QThread::currentThread() || !m_source->document()->isModified())
        return;
    PushUndo();
    m_doc.Parse(m_source->toPlainText());
    m_source->document()->setModified(false);
    // Keeps Changed from writing the text back into the source view it just came from.
    // setPlainText there would drop that view's undo history and move its caret.
    m_syncing = true;
    Changed();
    m_syncing = false;
}

// Only writes a warning to the log. The caller returns without having done anything, and what
// names the operation in the message.
void TPvLkHTMLEditor::NeedsView(const char* what)
{
    qWarning("The HTML editor cannot do this without its editing view, or not yet in this version: %s is not available.", what);
}

// Call this before altering m_doc, never after. Syncing first puts typed text into the snapshot;
// if the source view had edits, the sync pushes a snapshot of its own, so the typing and the
// following change undo as two steps.
void TPvLkHTMLEditor::Remember()
{
    SyncFromSource();
    PushUndo();
}

void TPvLkHTMLEditor::PushUndo()
{
    m_undo.append(m_doc.Html(THtmlForm::Content));
    if (m_undo.size() > kUndoDepth)
        m_undo.removeFirst();
    // A new change starts a new line of history; the redo snapshots belong to the one just left
    // and would bring back text without this change.
    m_redo.clear();
}

// Ends every change of the whole document: marks the entry modified, refills the source view and
// the page, then tells the owner. It takes no undo snapshot, so that Undo and Redo can use it too.
void TPvLkHTMLEditor::Changed()
{
    m_modified = true;
    if (m_source && !m_syncing && m_source->thread() == QThread::currentThread()) {
        m_source->setPlainText(m_doc.SourceText());
        m_source->document()->setModified(false);
    }
    PushToView();
    // Events reach the owner on the main thread only; workers' editors change silently.
    if (m_onModified && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        m_onModified(nullptr, 1);
}

// Returns false when the file cannot be opened or decoded, and then leaves into as it was.
// InsertHTMLFragments counts on that: an unreadable file gives it an empty part to append.
bool TPvLkHTMLEditor::ReadHTMLFile(const QString& fileName, TPvLkHTMLDocument& into,
                                   const TPvQjArticlePictureArray& pictures)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text;
    if (!pvtextio::DecodeText(file.readAll(), text))
        return false;
    into.Parse(text);
    into.AttachPictures(pictures);
    return true;
}

// Hands a copy of the markup to the owner's tidy handler, which changes it in place. Without a
// handler, or for simplified output, the markup comes back unchanged.
QString TPvLkHTMLEditor::PostProcess(const QString& html, bool simplified)
{
    if (simplified || !m_onTidyHTML)
        return html;
    QString text = html;
    m_onTidyHTML(1, text, 0);
    return text;
}

// Runs one editing command at the caret of the page. A read-only entry ignores it silently, while
// a missing view is logged. The result stays in the page until the next SyncFromView reads it into
// m_doc.
void TPvLkHTMLEditor::Command(const char* command, const QString& value)
{
    std::lock_guard lock(m_mutex);
    if (m_readOnly)
        return;
    if (TPvLkHTMLEditView* v = View()) {
        // Insertion of markup has a method of its own in the view; the other commands are passed
        // on by name.
        if (qstrcmp(command, "insertHTML") == 0)
            v->InsertHTML(value);
        else
            v->Exec(QString::fromLatin1(command), value);
        m_modified = true;
    } else {
        NeedsView(command);
    }
}

// Runs a changing script in the page and returns its answer. An empty string also comes back when
// there is no view or the entry is read-only. The entry counts as modified whatever the script
// answered, so scripts that only read should not go through here.
QString TPvLkHTMLEditor::Edit(const char* what, const QString& script)
{
    std::lock_guard lock(m_mutex);
    TPvLkHTMLEditView* v = View();
    if (!v) {
        NeedsView(what);
        return QString();
    }
    if (m_readOnly)
        return QString();
    const QString answer = v->Run(script);
    m_modified = true;
    return answer;
}

// The source view only while it is the shown mode (4) and the caller is on its thread. Focus, undo
// and redo use this, so they do not act on a source view that exists but is not in front.
QPlainTextEdit* TPvLkHTMLEditor::ActiveSource() const
{
    return m_viewMode == 4 && m_source && m_source->thread() == QThread::currentThread() ? m_source.data() : nullptr;
}

// The number is cast straight to the view's Action, so action must follow that enum's order, from
// 0 for Cut to 5 for SelectAll. Reordering the enum changes what callers trigger.
void TPvLkHTMLEditor::Trigger(int action, const char* what)
{
    if (TPvLkHTMLEditView* v = View())
        v->Trigger(TPvLkHTMLEditView::Action(action));
    else
        NeedsView(what);
}

// The lowest byte is red and the third is blue, the reverse of the order in HTML. 0x00FF8000 gives
// red 00, green 80 and blue ff, so "#0080ff". Each part is padded to two digits, and bits above
// the third byte are ignored.
QString TPvLkHTMLEditor::HtmlColor(std::uint32_t bgr)
{
    return QStringLiteral("#%1%2%3")
        .arg(bgr & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// ---- Set-up and view ----

void TPvLkHTMLEditor::Initialize(const TPvQjCreateInfoRec& info)
{
    std::lock_guard lock(m_mutex);
    if (info.Fonts)
        m_fonts = *info.Fonts;
    // Cleared first, so that setting up again without a readable icon leaves none instead of the
    // previous one.
    m_introIcon.clear();
    if (info.IntroTagIcon && info.IntroTagIcon->isReadable())
        m_introIcon = info.IntroTagIcon->readAll();
}

void TPvLkHTMLEditor::ReservedSetupOp()
{
    TPvLkHTMLEditView::WarmUp();
}
bool TPvLkHTMLEditor::IsViewCreated(std::uint8_t kind)
{
    // The preview counts as present also while Print works with a temporary form of its own, which
    // m_printing marks.
    return (kind == 4 && m_source) || (kind == 1 && m_view) || (kind == 2 && (m_preview || m_printing));
}

// Makes the editing view on the first call and returns the same widget on later calls, when host
// is no longer looked at. The view starts with the document as it stands, so an entry loaded
// before there was a window appears in it.
QWidget* TPvLkHTMLEditor::SetHostWindow(QWidget* host)
{
    std::lock_guard lock(m_mutex);
    if (!m_view) {
        m_view = std::make_unique<TPvLkHTMLEditView>(host, m_doc.Html(THtmlForm::Content), m_fonts.Font1.Name,
                                                    m_fonts.Font1.Size, [this] {
                                                        // An edit in the page only sets flags and notifies
                                                        // the owner; the markup itself is fetched when
                                                        // something needs it, which spares a parse for every
                                                        // key press.
                                                        m_pageDirty = true;
                                                        m_modified = true;
                                                        if (m_onModified)
                                                            m_onModified(nullptr, 1);
                                                    });
        m_view->SetOnCaret([this](const QString& state) { ReportCaret(state); });
        m_view->SetOnContextMenu([this](const QPoint& at) { return ContextMenuAt(at); });
        m_view->SetOnDropFiles([this](const QPoint& at, QStringList& files) { return DropFiles(at, files); });
        m_view->SetOnPicturePasted([this] { PastePicture(); });
        m_view->SetOnPictureAddress([this](const QString& url) { FetchPicture(url); });
        // LoadContent may have made the entry read-only before the view existed, when there was
        // nothing to pass that on to.
        if (m_readOnly)
            m_view->SetReadOnly(true);
    }
    return m_view->Widget();
}

// Makes the source view once; later calls only report the existing widget and the size. The size
// is that of host when there is one, else that of the view itself.
void TPvLkHTMLEditor::CreateSourceView(QWidget* host, QWidget*& handle, std::int32_t& width, std::int32_t& height)
{
    std::lock_guard lock(m_mutex);
    if (!m_source) {
        m_source = new TPvLkHTMLSourceView(host);
        if (host) {
            QLayout* layout = host->layout();
            // A layout that host already has is kept and extended, since a widget can have only
            // one; a new one gets no margins, so the view fills the host.
            if (!layout) {
                layout = new QVBoxLayout(host);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            layout->addWidget(m_source);
        }
        m_source->ApplyOptions(m_options.SourceEditor);
        // The handler is looked up at each request, so the owner may set it after the view was
        // made. True means that the owner's handler was run.
        m_source->onPopupMenu = [this] {
            if (!m_onGetPopupMenu)
                return false;
            m_onGetPopupMenu();
            return true;
        };
        m_source->setReadOnly(m_readOnly);
        m_source->setPlainText(m_doc.SourceText());
        m_source->document()->setModified(false);
    }
    handle = m_source;
    width = host ? host->width() : m_source->width();
    height = host ? host->height() : m_source->height();
}

void TPvLkHTMLEditor::ApplyLayout() {}
QWidget* TPvLkHTMLEditor::GetHandle()
{
    return m_view ? m_view->Widget() : nullptr;
}

bool TPvLkHTMLEditor::IsModified()
{
    std::lock_guard lock(m_mutex);
    // Text typed in the source view stays out of m_modified until it is synced, so that view's own
    // flag is asked as well. Edits in the page have already set m_modified through the change
    // callback.
    return m_modified || (m_source && m_source->thread() == QThread::currentThread() && m_source->document()->isModified());
}

bool TPvLkHTMLEditor::HasPictures()
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    return !m_doc.Pictures().isEmpty();
}

void TPvLkHTMLEditor::SetFocus()
{
    if (QPlainTextEdit* source = ActiveSource())
        source->setFocus();
    else if (TPvLkHTMLEditView* v = View())
        v->Focus();
}
void TPvLkHTMLEditor::ReservedViewOpA() {}
void TPvLkHTMLEditor::ReservedViewOpB() {}

void TPvLkHTMLEditor::SetHTMLParagraphTags(bool value)
{
    std::lock_guard lock(m_mutex);
    m_paragraphTags = value;
}

void TPvLkHTMLEditor::MoveCaretAfterCurrentItem()
{
    if (TPvLkHTMLEditView* v = View())
        v->Run(QStringLiteral("window.pvCaretTo('after')"));
    else
        NeedsView("moving the caret");
}

// Edge 0 is the start of the entry and 1 its end; other values are ignored.
void TPvLkHTMLEditor::MoveCaretToEdge(std::uint8_t edge)
{
    if (edge > 1)
        return;
    if (TPvLkHTMLEditView* v = View())
        v->Run(QStringLiteral("window.pvCaretTo('%1')").arg(edge == 0 ? QStringLiteral("start") : QStringLiteral("end")));
    else
        NeedsView("moving the caret");
}
void TPvLkHTMLEditor::SetContainerForm(QWidget*) {}
std::int32_t TPvLkHTMLEditor::GetEditorKind() { return 2; }

void TPvLkHTMLEditor::GetCapabilities(TPvJSupportedEditModeInfoArray& modes)
{
    // The editing view, the preview and the source view.
    modes.clear();
    for (const std::uint8_t view : {1, 3, 4}) {
        TPvJSupportedEditModeInfoRec rec;
        rec.Mode = view;
        modes.append(rec);
    }
}

void TPvLkHTMLEditor::SetViewMode(std::uint8_t mode)
{
    std::lock_guard lock(m_mutex);
    // Switching carries the text both ways: out of the source view into the document, and back in.
    if (m_viewMode == 4 && mode != 4)
        SyncFromSource();
    // The source view is refilled only when coming from another mode. Asking for mode 4 while
    // already in it must not overwrite what is being typed there.
    if (mode == 4 && m_source && m_viewMode != 4) {
        SyncFromView();
        m_source->setPlainText(m_doc.SourceText());
        m_source->document()->setModified(false);
    }
    // Back to editing, the pages laid out for the preview are dropped.
    if (mode == 1 && m_preview)
        m_preview->ClearPrint();
    // Set last, because the tests above compare the new mode with the one being left.
    m_viewMode = mode;
}

// ---- Content in and out ----

bool TPvLkHTMLEditor::SaveHTMLForPublish(const QString& fileName, std::uint8_t flags)
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    TPvQjArticlePictureArray pictures;
    // Flag 8 asks for the entry's markup alone, without it a whole page is written. Either call
    // also fills pictures, which ApplyExtendedProperties needs below.
    const QString html = (flags & 8) ? m_doc.Html(THtmlForm::Publish, &pictures) : m_doc.Page(THtmlForm::Publish, &pictures);
    if (!pvtextio::WriteFileReplacing(fileName, html.toUtf8()))
        return false;
    // The pictures' tag attributes go onto their img elements as for entries of the rich-text mode; a
    // failure is a failed save, never an exception across the library border.
    QString error;
    try {
        auto properties = pv::bindExport<IPvLkHTMLExtendedProperties>(QStringLiteral("PvLkHTMLTask"),
                                                                       QStringLiteral("GetHTMLExtendedProperties"));
        // When the library does not offer this export, the file stands as written and the save
        // counts as done. Only a refusal or an exception makes it fail.
        if (!properties || properties->ApplyExtendedProperties(fileName, TPvLkHTMLExtendedPropertiesRec{pictures}, error))
            return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    qWarning("The HTML editor could not publish %s: %s", qPrintable(fileName), qPrintable(error));
    return false;
}

// Writes the parts before and after the read-more mark as two complete pages. False means either
// that the entry has no split or that a file could not be written; the second file is tried even
// when the first one failed.
bool TPvLkHTMLEditor::SaveHTMLSplitAtReadMore(const QString& beforeFile, const QString& afterFile, bool simplified)
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    QString before, after;
    if (!m_doc.Split(THtmlForm::Publish, before, after))
        return false;
    const bool a = pvtextio::WriteFileReplacing(beforeFile, PostProcess(TPvLkHTMLDocument::PageAround(before), simplified).toUtf8());
    const bool b = pvtextio::WriteFileReplacing(afterFile, PostProcess(TPvLkHTMLDocument::PageAround(after), simplified).toUtf8());
    if (a && b)
        return true;
    // Reported as no split, so the caller publishes the whole entry instead of a missing part.
    qWarning("The HTML editor could not write the two parts of the entry.");
    return false;
}

// Like SaveHTMLSplitAtReadMore, but gives the stored form as bare markup to two streams. Either
// stream may be null, and an empty part writes nothing. The answer tells whether the entry has a
// split.
bool TPvLkHTMLEditor::SplitAtReadMoreTag(QIODevice* before, QIODevice* after)
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    QString head, tail;
    if (!m_doc.Split(THtmlForm::Content, head, tail))
        return false;
    if (before && !head.isEmpty())
        WriteAll(before, head.toUtf8());
    if (after && !tail.isEmpty())
        WriteAll(after, tail.toUtf8());
    return true;
}

void TPvLkHTMLEditor::SaveContent(TPvQjContentSaveInfoRec& info)
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    // Done before the markup is taken, so that the stream receives the document as renumbering
    // left it, in step with the picture list handed back. With a null stream the caller still gets
    // that list.
    info.Pictures = m_doc.RenumberPictures(m_onGetNextPictureId, info.Pictures);
    if (info.Stream && !WriteAll(info.Stream, m_doc.Html(THtmlForm::Content).toUtf8()))
        qWarning("The HTML editor could not write the entry: %s", qPrintable(info.Stream->errorString()));
}

void TPvLkHTMLEditor::ConditionalUndo(bool keep)
{
    if (!keep)
        Undo();
}

// Writes the entry as a whole page and returns the pictures collected while building it. A failed
// write is only logged, and the list is returned all the same.
TPvQjArticlePictureArray TPvLkHTMLEditor::SaveHTML(const QString& fileName, bool simplified)
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    TPvQjArticlePictureArray pictures;
    const QString page = PostProcess(m_doc.Page(THtmlForm::Publish, &pictures), simplified);
    if (!pvtextio::WriteFileReplacing(fileName, page.toUtf8()))
        qWarning("The HTML editor could not write %s.", qPrintable(fileName));
    return pictures;
}

void TPvLkHTMLEditor::SaveToStream(QIODevice* stream)
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    if (stream && !WriteAll(stream, m_doc.Html(THtmlForm::Content).toUtf8()))
        qWarning("The HTML editor could not write the entry: %s", qPrintable(stream->errorString()));
}

void TPvLkHTMLEditor::GetPlainText(QString& text)
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    text = pvtextio::WithCrLf(m_doc.PlainText());
}

void TPvLkHTMLEditor::SaveSnapshot(const QString& fileName, std::int32_t width, TPvJSaveContentToImageResultRec& result,
                                   std::uint8_t outputType)
{
    // Starts out as failure; the code becomes 0 only once the image has been drawn and saved.
    result.Code = 2;
    if (outputType != 0) {
        result.Text = QStringLiteral("Output type not supported!");
        return;
    }
    QString html;
    {
        // The lock covers only the copying of the markup. Layout and drawing can take long and
        // work on that copy, so other threads may use the editor meanwhile.
        std::lock_guard lock(m_mutex);
        html = m_doc.Html(THtmlForm::Content);
    }
    // Qt's own importer lays the entry out windowless; pictures load from their local files.
    QTextDocument doc;
    doc.setHtml(html);
    const QImage image = pvtextio::DrawSnapshot(&doc, width);
    if (!image.isNull() && image.save(fileName, "PNG"))
        result.Code = 0;
}

void TPvLkHTMLEditor::SaveTextToStream(QIODevice* stream)
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    // Wrapping comes before the change to CR LF, so that the breaks it adds get the same line ends
    // as the rest.
    const QByteArray bytes = pvtextio::WithCrLf(pvtextio::WrapText(m_doc.PlainText(), 80)).toUtf8();
    if (stream && !WriteAll(stream, bytes))
        qWarning("The HTML editor could not write the text: %s", qPrintable(stream->errorString()));
}

void TPvLkHTMLEditor::GetText(QString& text)
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    // Paragraphs and cells each end with a carriage return, so neighbouring words stay apart.
    text = m_doc.PlainText();
    // "a\nb" becomes "a\rb\r", while an empty entry stays empty and gets no closing carriage
    // return.
    text.replace(u'\n', u'\r');
    if (!text.isEmpty())
        text += u'\r';
}

// Replaces the entry as a fresh start, not as an edit: it does not go through Changed, so the
// owner is not notified and no undo step is made. A null stream gives an empty entry.
void TPvLkHTMLEditor::LoadContent(QIODevice* stream, bool editable)
{
    std::lock_guard lock(m_mutex);
    m_doc.ParseUtf8(stream ? stream->readAll() : QByteArray());
    m_readOnly = !editable;
    // Old snapshots belong to the previous entry; keeping them would let Undo bring that text into
    // this one.
    m_undo.clear();
    m_redo.clear();
    if (m_source && m_source->thread() == QThread::currentThread()) {
        m_source->setReadOnly(m_readOnly);
        m_source->setPlainText(m_doc.SourceText());
        m_source->document()->setModified(false);
    }
    if (TPvLkHTMLEditView* v = View()) {
        PushToView();
        v->SetReadOnly(m_readOnly);
    }
    // Cleared after the views are filled, so that nothing done on the way leaves a newly loaded
    // entry marked as changed.
    m_modified = false;
}

// Appends the first file, a read-more mark and the second file to the entry. An entry X with parts
// H and T becomes X, H, mark, T. An empty afterFile is allowed and leaves nothing after the mark;
// an unreadable file is logged and adds nothing.
void TPvLkHTMLEditor::InsertHTMLFragments(const QString& beforeFile, const QString& afterFile,
                                          const TPvQjArticlePictureArray& pictures)
{
    std::lock_guard lock(m_mutex);
    TPvLkHTMLDocument head, tail;
    if (!ReadHTMLFile(beforeFile, head, pictures))
        qWarning("The HTML editor could not read %s.", qPrintable(beforeFile));
    if (!afterFile.isEmpty() && !ReadHTMLFile(afterFile, tail, pictures))
        qWarning("The HTML editor could not read %s.", qPrintable(afterFile));
    Remember();
    // The old mark goes first, so that the entry is split at the new place only.
    m_doc.RemoveReadMore();
    m_doc.Append(std::move(head));
    m_doc.AppendReadMore();
    m_doc.Append(std::move(tail));
    Changed();
}

// Replaces the text as an edit, unlike LoadContent: it can be undone, marks the entry modified and
// leaves the read-only state alone.
bool TPvLkHTMLEditor::LoadHTML(const QString& html)
{
    std::lock_guard lock(m_mutex);
    Remember();
    m_doc.Parse(html);
    Changed();
    return true;
}

void TPvLkHTMLEditor::Clear()
{
    std::lock_guard lock(m_mutex);
    Remember();
    m_doc.Clear();
    Changed();
}

// Adds the file's content at the end of the document, not at the caret. The file is read before
// Remember, so a failure leaves no empty undo step behind.
void TPvLkHTMLEditor::InsertHTML(const QString& fileName, const TPvQjArticlePictureArray& pictures)
{
    std::lock_guard lock(m_mutex);
    TPvLkHTMLDocument part;
    if (!ReadHTMLFile(fileName, part, pictures)) {
        qWarning("The HTML editor could not read %s.", qPrintable(fileName));
        return;
    }
    Remember();
    m_doc.Append(std::move(part));
    Changed();
}

// Kind 2 is plain text and kind 4 is HTML; others are refused. All failures return before
// Remember, so a false answer means the entry was left as it was, even with clearFirst.
bool TPvLkHTMLEditor::ImportFile(const QString& fileName, std::uint8_t kind, bool clearFirst)
{
    if (kind != 2 && kind != 4)
        return false;
    std::lock_guard lock(m_mutex);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text;
    if (!pvtextio::DecodeText(file.readAll(), text))
        return false;
    TPvLkHTMLDocument part;
    if (kind == 4) {
        part.Parse(text);
    } else {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString html;
        // Each line becomes a paragraph, and an empty one gets a br so that it keeps its height.
        // "a\r\n\r\nb" gives "<p>a</p><p><br></p><p>b</p>". Escaping keeps a "<" in the text from
        // being read as a tag.
        for (const QString& line : text.split(u'\n'))
            html += QStringLiteral("<p>") + (line.isEmpty() ? QStringLiteral("<br>") : EscapeText(line))
                    + QStringLiteral("</p>");
        part.Parse(html);
    }
    Remember();
    if (clearFirst)
        m_doc.Clear();
    m_doc.Append(std::move(part));
    Changed();
    return true;
}

// Kind 2 writes wrapped plain text in UTF-8 with a byte order mark, kind 5 a whole page; for any
// other kind the answer is false and no file is written.
bool TPvLkHTMLEditor::ExportToFile(const QString& fileName, std::uint8_t kind, bool selectionOnly, const QString& title)
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    // Only the selection when there is one in the editing view, else the whole entry.
    TPvLkHTMLDocument selection;
    // Points at the document itself unless a selection is found, which saves copying the entry.
    // selection is declared outside the branch because source may point to it until the end.
    const TPvLkHTMLDocument* source = &m_doc;
    if (selectionOnly) {
        const QString part = View() ? View()->Run(QStringLiteral("window.pvSelectionHtml()")) : QString();
        if (!part.isEmpty()) {
            selection.Parse(part);
            source = &selection;
        }
    }
    if (kind == 2) {
        const QString text = pvtextio::WithCrLf(pvtextio::WrapText(source->PlainText(), 80));
        return pvtextio::WriteFileReplacing(fileName, pvtextio::EncodeText(text, pvtextio::TextEncoding::Utf8Bom));
    }
    if (kind == 5) {
        QString page = source->Page(THtmlForm::Publish);
        // Relies on Page writing an empty title element in exactly this spelling; otherwise the
        // title would be left out without notice. It is escaped because it comes in as plain text.
        page.replace(QStringLiteral("<title></title>"), QStringLiteral("<title>%1</title>").arg(EscapeText(title)));
        return pvtextio::WriteFileReplacing(fileName, page.toUtf8());
    }
    return false;
}

// ---- Undo ----

bool TPvLkHTMLEditor::CanUndo()
{
    std::lock_guard lock(m_mutex);
    // Typing in the source view undoes there first.
    if (QPlainTextEdit* source = ActiveSource(); source && source->document()->isUndoAvailable())
        return true;
    if (TPvLkHTMLEditView* v = View(); v && v->CanTrigger(TPvLkHTMLEditView::Undo))
        return true;
    return !m_undo.isEmpty();
}

bool TPvLkHTMLEditor::CanRedo()
{
    std::lock_guard lock(m_mutex);
    if (QPlainTextEdit* source = ActiveSource(); source && source->document()->isRedoAvailable())
        return true;
    if (TPvLkHTMLEditView* v = View(); v && v->CanTrigger(TPvLkHTMLEditView::Redo))
        return true;
    return !m_redo.isEmpty();
}

void TPvLkHTMLEditor::Undo()
{
    std::lock_guard lock(m_mutex);
    if (QPlainTextEdit* source = ActiveSource(); source && source->document()->isUndoAvailable()) {
        source->undo();
        return;
    }
    // Typing in the view undoes there first; whole-document changes come from our own stack.
    if (TPvLkHTMLEditView* v = View(); v && v->CanTrigger(TPvLkHTMLEditView::Undo)) {
        v->Trigger(TPvLkHTMLEditView::Undo);
        return;
    }
    if (m_undo.isEmpty())
        return;
    // The present text must be saved before Parse replaces it. With snapshots A, B and the text C,
    // this leaves A to undo, shows B and keeps C for Redo.
    m_redo.append(m_doc.Html(THtmlForm::Content));
    m_doc.Parse(m_undo.takeLast());
    Changed();
}

void TPvLkHTMLEditor::Redo()
{
    std::lock_guard lock(m_mutex);
    if (QPlainTextEdit* source = ActiveSource(); source && source->document()->isRedoAvailable()) {
        source->redo();
        return;
    }
    if (TPvLkHTMLEditView* v = View(); v && v->CanTrigger(TPvLkHTMLEditView::Redo)) {
        v->Trigger(TPvLkHTMLEditView::Redo);
        return;
    }
    if (m_redo.isEmpty())
        return;
    // Added directly and not through PushUndo, which would clear the remaining redo steps. No
    // trimming is needed, since Redo only puts back a place that Undo took from the stack.
    m_undo.append(m_doc.Html(THtmlForm::Content));
    m_doc.Parse(m_redo.takeLast());
    Changed();
}

// ---- Printing ----

namespace {

// False also when there is no application object, so printing is refused in that case too.
bool OnMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// Returns the number of pages laid out, or 0 when nothing was printed. An open preview does the
// printing with the pages it already has; otherwise a temporary form without a host lays out the
// document and is dropped at the end.
std::int32_t TPvLkHTMLEditor::Print(const TPvJPrintOptionRec& options, bool showDialog)
{
    std::lock_guard lock(m_mutex);
    // The print form is a window: it lives on the main thread only.
    if (!OnMainThread()) {
        qWarning("The HTML editor prints on the main thread only; nothing was printed.");
        return 0;
    }
    SyncFromSource();
    // Failures of the printer end here as "nothing printed", never as an exception across the border.
    try {
        if (m_preview) {
            m_preview->Print(options, showDialog);
            return m_preview->GetPageCount();
        }
        auto form = pvhtml::NewPrintForm(m_fonts, nullptr);
        m_printing = true;
        const auto paper = pvhtml::PrintDocument(m_doc, m_fonts);
        const int pages = form->FormatDocument(paper.get(), options);
        if (pages > 0)
            form->Print(options, showDialog);
        m_printing = false;
        return pages;
    } catch (const std::exception& e) {
        // An exception skips the reset above, and without this one IsViewCreated would go on
        // reporting a preview.
        m_printing = false;
        qWarning("The HTML editor could not print: %s", e.what());
        return 0;
    }
}

std::int32_t TPvLkHTMLEditor::GetPageCount()
{
    std::lock_guard lock(m_mutex);
    return m_preview ? m_preview->GetPageCount() : 0;
}

std::int32_t TPvLkHTMLEditor::PreviewGoToPage(std::uint8_t command, std::int32_t page)
{
    std::lock_guard lock(m_mutex);
    return m_preview ? PvQjPreviewGoToPage(*m_preview, command, page) : 0;
}

void TPvLkHTMLEditor::CreatePrintPreview(QWidget* host)
{
    std::lock_guard lock(m_mutex);
    if (!OnMainThread()) {
        qWarning("The HTML editor shows its print preview on the main thread only.");
        return;
    }
    try {
        // The new form replaces an earlier one only after it was made, so an exception here leaves
        // the existing preview in place.
        m_preview = pvhtml::NewPrintForm(m_fonts, host);
    } catch (const std::exception& e) {
        qWarning("The HTML editor could not make its print preview: %s", e.what());
        return;
    }
    // The owner's handler is tested at each page change, so it may be set or removed after the
    // preview was made.
    m_preview->SetPageChangeHandler([this](int page, int count) {
        if (m_onPreviewPageChange)
            m_onPreviewPageChange(page, count);
    });
}

void TPvLkHTMLEditor::FreePrintPreview()
{
    std::lock_guard lock(m_mutex);
    m_preview.reset();
}

// Lays out the current text, including unsynced typing, in the open preview and returns the page
// count. 0 means no preview, no pages or a failed layout.
std::int32_t TPvLkHTMLEditor::FormatPrintPreview(const TPvJPrintOptionRec& options)
{
    std::lock_guard lock(m_mutex);
    if (!m_preview)
        return 0;
    SyncFromSource();
    try {
        const auto paper = pvhtml::PrintDocument(m_doc, m_fonts);
        return m_preview->FormatDocument(paper.get(), options);
    } catch (const std::exception& e) {
        qWarning("The HTML editor could not lay out its pages: %s", e.what());
        return 0;
    }
}

// Height comes before width, here and in the form's own call; both are plain integers, so the
// compiler would not notice a swap.
void TPvLkHTMLEditor::SetPrintPreviewSize(std::int32_t height, std::int32_t width)
{
    std::lock_guard lock(m_mutex);
    if (m_preview)
        m_preview->SetPreviewSize(height, width);
}

void TPvLkHTMLEditor::SetPrintPreviewZoom(std::uint8_t mode, std::int32_t percent)
{
    std::lock_guard lock(m_mutex);
    if (m_preview)
        m_preview->SetZoomMode(mode, percent);
}

// ---- Options and fonts ----

void TPvLkHTMLEditor::GetEditorOptions(TPvQjEditorOptionsRec& options)
{
    std::lock_guard lock(m_mutex);
    options = m_options;
}

// Stores the whole set, and applies the source view's part at once when the caller is on that
// view's thread. Otherwise CreateSourceView applies the stored options if the view is made later.
void TPvLkHTMLEditor::SetEditorOptions(const TPvQjEditorOptionsRec& options)
{
    std::lock_guard lock(m_mutex);
    m_options = options;
    if (m_source && m_source->thread() == QThread::currentThread())
        m_source->ApplyOptions(options.SourceEditor);
}

void TPvLkHTMLEditor::GetDefaultFont(TPvQjDefaultFontRec& fonts)
{
    std::lock_guard lock(m_mutex);
    fonts = m_fonts;
}

// Only stores the fonts. They are read when the editing view or a print form is made and when a
// document is laid out for print, so an editing view already open keeps its font.
void TPvLkHTMLEditor::SetDefaultFont(const TPvQjDefaultFontRec& fonts)
{
    std::lock_guard lock(m_mutex);
    m_fonts = fonts;
}

void TPvLkHTMLEditor::ReservedFontOp() {}

QImage TPvLkHTMLEditor::GetIntroTagIcon()
{
    std::lock_guard lock(m_mutex);
    // Decoded from the stored bytes at each call; without an icon the result is a null image,
    // which the caller has to expect.
    return QImage::fromData(m_introIcon);
}

// This and the next two setters change a single field of m_options, so GetEditorOptions reports
// the new value, and a later SetEditorOptions overwrites it with the rest.
void TPvLkHTMLEditor::SetEmoticonAutoChange(bool value)
{
    std::lock_guard lock(m_mutex);
    m_options.EmoticonAutoChange = value;
}

void TPvLkHTMLEditor::SetCtrlClickLinks(bool value)
{
    std::lock_guard lock(m_mutex);
    m_options.CtrlClickLinks = value;
}

void TPvLkHTMLEditor::SetShowBookmarks(bool value)
{
    std::lock_guard lock(m_mutex);
    m_options.ShowBookmarks = value;
}
