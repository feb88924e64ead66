/*
 * Implements a rich-text editor engine around a QTextEdit that is created on first need, with
 * loading, saving, import, export, snapshots, printing and typing helpers. Work that may start on
 * another thread passes through OnMain, which runs it on the thread of the engine's message window
 * and returns its failures to the caller. Content from outside is read into a separate
 * QTextDocument first and reaches the shown document when the read succeeded. The control subclass
 * hands keys, clicks, pastes and focus changes to the engine, which answers through optional
 * callbacks. m_loading silences change reports while a document is swapped, and m_objects draws
 * the inline objects for each layout it is registered with.
 */
#include "editor/PvQjRVEditor.h"
#include "editor/PvQjSpelling.h"
#include "editor/PvQjRVEditorShared.h"
#include "editor/PvQjParallel.h"

#include "core/PvLkContextLabel.h"
#include "core/db/PvQjDataClasses.h"
#include "editor/PvJPrintOptionRec.h"
#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTextIO.h"
#include "editor/PvQjHTMLConverter.h"
#include "editor/PvQjRTF.h"
#include "editor/PvQjPrintPreviewIntf.h"
#include "editor/dlgPvQjEditorDialogs.h"
#include "platform/MessageWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

using namespace pvrveditor;

namespace {

// Message id that carries a std::function through the engine's message window; the handler set in
// the constructor and the send in OnMain have to use the same value.
constexpr int kRunOnMain = 3468;
// One setting for the whole process: SetHTMLParagraphTags on one editor changes what
// PvQjHTMLParagraphTags returns for all of them.
bool g_htmlParagraphTags = true;

// A function-local static is built on first use, so a drawer can be registered even during static
// initialisation elsewhere. PreviewFactory relies on the same rule.
TPvQjMetafileDrawer& MetafileDrawer()
{
    static TPvQjMetafileDrawer drawer;
    return drawer;
}

TPvQjPrintPreviewFactory& PreviewFactory()
{
    static TPvQjPrintPreviewFactory factory;
    return factory;
}

QString PvQjContentMimeType()
{
    return QStringLiteral("application/x-pvjotara-content");
}

// Fallback marker icon for when no usable icon was supplied: a dashed line on a transparent
// square, grey for the hidden state and blue for the shown one.
QImage DefaultIntroIcon(bool hidden)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(hidden ? QColor(160, 160, 160) : QColor(0, 102, 204));
    // x takes the values 1, 5, 9 and 13, which gives four short dashes across row 8 of the 16
    // pixel image.
    for (int x = 1; x < 15; x += 4)
        p.drawLine(x, 8, x + 2, 8);
    return image;
}

} // namespace

void PvQjSetImageFormatDetector(TPvQjImageFormatDetector detector)
{
    Detector() = std::move(detector);
}

// Returns the format name in lower case, or an empty string for an empty name or a file that does
// not exist. A registered detector takes precedence; without one, Qt decides through QImageReader.
QString PvQjPictureFormat(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return {};
    if (Detector())
        return Detector()(fileName).toLower();
    return QString::fromLatin1(QImageReader::imageFormat(fileName)).toLower();
}

void PvQjSetMetafileDrawer(TPvQjMetafileDrawer drawer)
{
    MetafileDrawer() = std::move(drawer);
}

// A null image stands for every ordinary failure here: no drawer registered, or a drawer that
// threw a std::exception. Callers therefore test isNull instead of catching.
QImage PvQjDrawMetafile(const QByteArray& bytes, int width, int height)
{
    try {
        return MetafileDrawer() ? MetafileDrawer()(bytes, width, height) : QImage();
    } catch (const std::exception&) {
        return {};
    }
}

void PvQjSetPrintPreviewFactory(TPvQjPrintPreviewFactory factory)
{
    PreviewFactory() = std::move(factory);
}

// The returned factory may be empty when none was registered; NewPreview tests for that and
// throws.
const TPvQjPrintPreviewFactory& PvQjPrintPreviewFactory()
{
    return PreviewFactory();
}

// Draws bookmarks and the read-more marker, which are inline objects of the document.
class TPvQjEditorObjects : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    QImage IntroShow, IntroHide;
    // A copy of the engine's m_showBookmarks. SetShowBookmarks updates both and then has the
    // document laid out again, because the size reported below depends on this flag.
    bool ShowBookmarks = false;

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        // Hidden bookmarks keep a tiny size of 0.01 by 1, so they stay in the text as objects
        // while taking practically no room in the line.
        if (format.objectType() == PvObjBookmark)
            return ShowBookmarks ? QSizeF(6, 12) : QSizeF(0.01, 1);
        // The marker's own format property selects the icon, so two markers in one document can
        // differ. The layout reserves the icon's pixel size, and drawObject makes the same choice
        // for painting.
        const QImage& icon = format.boolProperty(PvPropMarkerHidden) ? IntroHide : IntroShow;
        return QSizeF(icon.size());
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        if (format.objectType() == PvObjBookmark) {
            // A shown bookmark gets a 6 by 12 rectangle; taking 1 off each side and 4 off the
            // bottom leaves a bar 4 wide and 8 high. A hidden one paints nothing.
            if (ShowBookmarks)
                painter->fillRect(rect.adjusted(1, 0, -1, -4), QColor(0, 128, 0));
            return;
        }
        painter->drawImage(rect, format.boolProperty(PvPropMarkerHidden) ? IntroHide : IntroShow);
    }
};

// The editing control: keys, typing and link clicks the engine adds.
class TPvQjEditControl : public QTextEdit {
public:
    // The engine pointer is not owned and is used without a test in the event handlers, so the
    // engine has to outlive event delivery to this control.
    TPvQjEditControl(TPvQjRVEditor* engine, QWidget* parent) : QTextEdit(parent), m_engine(engine)
    {
        // Without mouse tracking Qt sends move events only while a button is held, and link hints
        // would not appear on plain hovering.
        setMouseTracking(true);
        setTabChangesFocus(false);
        setAcceptRichText(true);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // A key the engine has dealt with stops here: neither Qt nor AfterKey sees it. For the
        // others Qt changes the text first, so AfterKey examines a document that already holds the
        // typed character.
        if (m_engine->HandleKey(e))
            return;
        QTextEdit::keyPressEvent(e);
        m_engine->AfterKey(e->text());
    }
    // Reports the link under the mouse on each move over it, and the end of a hint on each move
    // elsewhere. The end callback can therefore come many times in a row and without a hint before
    // it.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        QTextEdit::mouseMoveEvent(e);
        const QTextCursor c = cursorForPosition(e->pos());
        QTextCursor probe(c);
        // QTextCursor::charFormat describes the character before the cursor's position. Stepping
        // one character on makes that the character after the hit position; without the step, the
        // first character of a link would report the text before it.
        probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        const QTextCharFormat f = probe.charFormat();
        const QString tag = f.stringProperty(PvPropLinkTag);
        if (IsLinkFormat(f) && !tag.isEmpty()) {
            // m_tags is one shared parser: loading a tag replaces what it held, so the target has
            // to be read right after the load.
            m_engine->m_tags->LoadHyperlinkTag(tag);
            QString href;
            std::uint8_t kind = 0;
            m_engine->m_tags->GetHyperlinkTarget(href, kind);
            // The hand cursor appears only when a plain click opens the link. When Ctrl is
            // required the text cursor stays, and the hint callback is told so through its last
            // argument.
            viewport()->setCursor(g_ctrlClickLinks ? Qt::IBeamCursor : Qt::PointingHandCursor);
            if (m_engine->m_onHint)
                m_engine->m_onHint(href, kind, g_ctrlClickLinks);
        } else {
            viewport()->setCursor(Qt::IBeamCursor);
            if (m_engine->m_onHintEnd)
                m_engine->m_onHintEnd();
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // A right-click acts where it points (the word to spell, the table cell), unless it falls
        // in the selection the popup's commands are for.
        if (e->button() == Qt::RightButton) {
            // The caret moves for a point before or after the selection; both ends count as
            // inside. With 10 to 20 selected, a right-click at 20 keeps the selection and one at
            // 21 drops it.
            const QTextCursor at = cursorForPosition(e->position().toPoint());
            const QTextCursor c = textCursor();
            if (!c.hasSelection() || at.position() < c.selectionStart() || at.position() > c.selectionEnd())
                setTextCursor(at);
            // Qt's own press handling is skipped for the right button, so it cannot disturb the
            // selection that was just kept.
            return;
        }
        QTextEdit::mousePressEvent(e);
    }
    // Misspelt words are underlined over the painted text, never through its formats.
    void paintEvent(QPaintEvent* e) override
    {
        QTextEdit::paintEvent(e);
        PvQjPaintSpellMarks(this, e->rect());
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        // The window shows its own popup on the release; Qt's standard menu would come on top of it.
        if (!m_engine->m_onContextMenuRequest)
            QTextEdit::contextMenuEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QTextEdit::mouseReleaseEvent(e);
        // The popup request is raised on release, after the press has placed the caret, so its
        // commands act on the item that was pointed at. The coordinates are relative to the widget
        // that received the event.
        if (e->button() == Qt::RightButton && m_engine->m_onContextMenuRequest) {
            m_engine->m_onContextMenuRequest(m_engine->ItemKindAt(cursorForPosition(e->position().toPoint())),
                                             int(e->position().x()), int(e->position().y()));
            return;
        }
        // A drag that ended in a selection is not a click, even when it ends on a link.
        if (e->button() != Qt::LeftButton || textCursor().hasSelection())
            return;
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        // The Ctrl state has to match the setting exactly: with Ctrl-click on, a plain click only
        // places the caret, and with it off, a Ctrl-click does not open the link.
        if (g_ctrlClickLinks != ctrl)
            return;
        QTextCursor probe = cursorForPosition(e->position().toPoint());
        probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        const QTextCharFormat f = probe.charFormat();
        if (IsLinkFormat(f)) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_engine->OpenLink(f.stringProperty(PvPropLinkTag));
            QApplication::restoreOverrideCursor();
        }
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QTextEdit::focusInEvent(e);
        // Called after Qt's own handling, so the control already counts as focused when the
        // callback runs.
        if (m_engine->m_onFocusEnter)
            m_engine->m_onFocusEnter();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QTextEdit::focusOutEvent(e);
        if (m_engine->m_onFocusExit)
            m_engine->m_onFocusExit(m_engine->m_host);
    }
    // Copies carry the editor's own content, picture bodies included, so tags survive a paste.
    QMimeData* createMimeDataFromSelection() const override
    {
        // Qt's own copy lists only its formats: take its texts into a plain one.
        std::unique_ptr<QMimeData> base(QTextEdit::createMimeDataFromSelection());
        auto* data = new QMimeData;
        data->setHtml(base->html());
        data->setText(base->text());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const QTextCursor c = textCursor();
        // Passing the cursor limits the written content to the selection. The document's font name
        // and size go along because the content format is written relative to them, as in the save
        // and load methods.
        TPvQjEditorContent::Write(document(), &buffer,
                                  {m_engine->DocumentFontName(), m_engine->DocumentFontSize(), true}, &c);
        data->setData(PvQjContentMimeType(), bytes);
        return data;
    }
    // Qt asks this before it offers a paste or accepts a drop, so the editor's own type has to be
    // admitted here for insertFromMimeData to see it.
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return source->hasFormat(PvQjContentMimeType()) || QTextEdit::canInsertFromMimeData(source);
    }
    // Tries the richest source first: the editor's own content, then local files for the picture
    // callback, then HTML, then whatever Qt makes of the data. Own content that cannot be read
    // falls through to the next kinds instead of ending the paste.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source->hasFormat(PvQjContentMimeType())) {
            QByteArray bytes = source->data(PvQjContentMimeType());
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            if (m_engine->InsertContent(&buffer, false))
                return;
        }
        if (source->hasUrls() && m_engine->m_onInsertPictures) {
            TPvQjDragDropFilesArray files;
            for (const QUrl& url : source->urls())
                if (url.isLocalFile())
                    files.append({url.toLocalFile(), false});
            if (!files.isEmpty()) {
                // The callback marks the files it took by setting Accepted in the array. Of three
                // files with one accepted, the other two go on to Qt as URLs; when all are
                // accepted nothing more is inserted.
                m_engine->m_onInsertPictures(files);
                QList<QUrl> rest;
                for (const auto& f : files)
                    if (!f.Accepted)
                        rest.append(QUrl::fromLocalFile(f.FileName));
                if (rest.isEmpty())
                    return;
                QMimeData remaining;
                remaining.setUrls(rest);
                QTextEdit::insertFromMimeData(&remaining);
                return;
            }
        }
        if (source->hasHtml()) {
            try {
                TPvQjHTMLConverter::CheckPastedMarkup(source->html());
            } catch (const EPvQjHTMLLimitError&) {
                // Past a limit Qt's reader or layout takes minutes on this thread: its text alone.
                QMimeData text;
                text.setText(source->text());
                QTextEdit::insertFromMimeData(&text);
                return;
            }
        }
        QTextEdit::insertFromMimeData(source);
    }

private:
    TPvQjRVEditor* m_engine;
};

// The thread that m_window's object belongs to is the one OnMain treats as the main thread, so the
// place where the engine is constructed matters.
TPvQjRVEditor::TPvQjRVEditor()
    : m_window(std::make_unique<pv::MessageWindow>(QStringLiteral("PvQjRVEditor"))),
      m_tags(pv::makeIntf<TPvQjEditorTagUtilsClass>())
{
    m_window->setHandler(kRunOnMain, [](const pv::Message& m) -> qintptr {
        // The payload is the std::function built in OnMain. It stays in the sender's stack frame
        // and is called here, not kept.
        if (auto* fn = m.payloadAs<std::function<void()>>())
            (*fn)();
        return 1;
    });
}

// The message window closes first, so that no call from a worker starts while the parts are taken
// down. The document layouts hold m_objects as a drawing handler without owning it, so it goes
// last, after a container the engine owns has taken its control and document with it.
TPvQjRVEditor::~TPvQjRVEditor()
{
    m_window->close();
    m_preview.reset();
    // SetHostWindow makes the container a child of the host, and Qt deletes children with their
    // parent, hence the test for a container that is already gone. A form from SetContainerForm
    // belongs to its owner and is left alone.
    if (m_ownContainer && m_container)
        delete m_container.data();
    delete m_objects;
}

// Operations reached from workers run on the main thread; their failures reach the caller.
template <class F>
void TPvQjRVEditor::OnMain(F&& fn)
{
    // Already on the right thread: call directly. This is also what lets the methods nest, as
    // SaveContent does when it calls SaveToStream inside its own OnMain.
    if (QThread::currentThread() == m_window->object()->thread()) {
        fn();
        return;
    }
    // An exception cannot travel through the message loop to another thread. It is stored here and
    // thrown again on the calling thread with its type kept, so callers can catch it as in a
    // direct call.
    std::exception_ptr failure;
    // Captures fn and failure by reference, which requires that send does not return while the
    // call is still running.
    std::function<void()> call = [&] {
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    const pv::SendResult r = m_window->send(kRunOnMain, 0, 0, call);
    // A dropped message means fn did not run. Throwing keeps the caller from using results that
    // were not filled in.
    if (r.dropped())
        throw EPvQjEditorError(QStringLiteral("The editor was closed."));
    if (failure)
        std::rethrow_exception(failure);
}

// An ordinary function in front of the OnMain template, for callers that cannot see the template's
// body.
void TPvQjRVEditor::RunOnMain(const std::function<void()>& fn)
{
    OnMain(fn);
}

bool PvQjHTMLParagraphTags()
{
    return g_htmlParagraphTags;
}

// Takes over the fonts and the marker icon. CreateControl copies the icons into m_objects, so a
// supplied icon has to arrive before the control is made. An absent, empty or unreadable icon
// leads to the drawn default, unless an earlier call already set one.
void TPvQjRVEditor::Initialize(const TPvQjCreateInfoRec& info)
{
    if (info.Fonts)
        m_fonts = *info.Fonts;
    if (info.IntroTagIcon && info.IntroTagIcon->size() > 0) {
        // The stream may have been read before; without the rewind the image would be loaded from
        // the current position.
        info.IntroTagIcon->seek(0);
        QImage icon;
        if (icon.loadFromData(info.IntroTagIcon->readAll(), "PNG")) {
            m_introShow = icon;
            m_introHide = icon.convertToFormat(QImage::Format_Grayscale8);
        }
    }
    if (m_introShow.isNull()) {
        m_introShow = DefaultIntroIcon(false);
        m_introHide = DefaultIntroIcon(true);
    }
    m_find = TPvQjFindReplaceInfoRec();
}

// Safe to call repeatedly: once the control exists it returns at once, which is why many methods
// simply start with it. The order inside matters: m_objects needs its icons and bookmark flag
// before HookDocument registers it, and the signals are connected after the default fonts are set.
void TPvQjRVEditor::CreateControl()
{
    if (m_control)
        return;
    if (!m_container) {
        // Without a form from SetContainerForm the engine makes a parentless widget of its own, so
        // content can be loaded, saved or drawn before a host window is known.
        m_container = new QWidget(nullptr, Qt::FramelessWindowHint);
        m_container->setProperty("tag", 1);
        m_ownContainer = true;
    }
    auto* layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    m_control = new TPvQjEditControl(this, m_container);
    m_control->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_control);
    m_control->document()->setDefaultStyleSheet(QString());
    m_control->setTabStopDistance(24);
    m_objects = new TPvQjEditorObjects;
    m_objects->IntroShow = m_introShow.isNull() ? DefaultIntroIcon(false) : m_introShow;
    m_objects->IntroHide = m_introHide.isNull() ? DefaultIntroIcon(true) : m_introHide;
    m_objects->ShowBookmarks = m_showBookmarks;
    HookDocument();
    AttachSpelling(true);
    ApplyDefaultFonts();
    // With m_control as the context object, these connections end together with the control.
    QObject::connect(m_control, &QTextEdit::cursorPositionChanged, m_control, [this] { ReportCaret(); });
    QObject::connect(m_control, &QTextEdit::currentCharFormatChanged, m_control, [this](const QTextCharFormat&) {
        if (m_onCurrentFontChange && !m_loading)
            m_onCurrentFontChange(FontReport());
    });
    QObject::connect(m_control, &QTextEdit::selectionChanged, m_control, [this] {
        // A selection that grows from the caret's place moves no caret but changes the item kind.
        if (m_onCaretItemChange && !m_loading && !m_suspendCaret)
            ReportCaret();
        if (!m_loading)
            ReportSelectionFont();
    });
}

// Drawing handlers belong to a document's layout, not to the control. A document that replaces
// this one therefore needs both registrations and ReportEditsOf again, as LoadContent does.
void TPvQjRVEditor::HookDocument()
{
    QTextDocument* doc = m_control->document();
    doc->documentLayout()->registerHandler(PvObjBookmark, m_objects);
    doc->documentLayout()->registerHandler(PvObjReadMore, m_objects);
    ReportEditsOf(doc);
}

void TPvQjRVEditor::ReportEditsOf(QTextDocument* doc)
{
    // Qt raises the document's change signal for layout-only changes too: only a new revision is an edit.
    auto revision = std::make_shared<int>(doc->revision());
    QObject::connect(doc, &QTextDocument::contentsChanged, m_control, [this, doc, revision] {
        if (doc->revision() == *revision)
            return;
        *revision = doc->revision();
        if (m_onModified && !m_loading)
            m_onModified(m_control, 0);
    });
}

// A null host still creates the control but attaches nothing and returns null. Otherwise the
// container becomes a child of the host and fills it; ApplyLayout repeats the sizing after the
// host has changed size.
QWidget* TPvQjRVEditor::SetHostWindow(QWidget* host)
{
    CreateControl();
    if (!host)
        return nullptr;
    m_host = host;
    m_container->setParent(host);
    m_container->setGeometry(0, 0, host->width(), host->height());
    m_container->show();
    RefreshParaStyleState();
    RefreshTextStyleState();
    return m_container;
}

// Kind 1 asks for the editing control and kind 2 for the print preview; other values give false.
bool TPvQjRVEditor::IsViewCreated(std::uint8_t kind)
{
    if (kind == 1)
        return m_control != nullptr;
    if (kind == 2)
        return m_preview != nullptr;
    return false;
}

void TPvQjRVEditor::ApplyLayout()
{
    if (m_container && m_host)
        m_container->setGeometry(0, 0, m_host->width(), m_host->height());
}

QWidget* TPvQjRVEditor::GetHandle()
{
    return m_container;
}

QTextEdit* TPvQjRVEditor::Control() const
{
    return m_control;
}

QTextDocument* TPvQjRVEditor::Document() const
{
    return m_control ? m_control->document() : nullptr;
}

// Needs an existing control, unlike Document, which returns null without one. The cursor is a
// copy: edits through it change the document, but moving it shows only after setTextCursor.
QTextCursor TPvQjRVEditor::Cursor() const
{
    return m_control->textCursor();
}

bool TPvQjRVEditor::IsModified()
{
    return m_control && m_control->document()->isModified();
}

bool TPvQjRVEditor::HasPictures()
{
    if (!m_control)
        return false;
    // Videos are controls, not pictures.
    for (QTextBlock b = Document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat() && ItemKind(f) != ikVideo)
                return true;
        }
    return false;
}

void TPvQjRVEditor::SetFocus()
{
    // The host is focused first and the control last, so the control ends up with the keyboard.
    if (m_host && m_host->isVisible())
        m_host->setFocus();
    if (m_control)
        m_control->setFocus();
}

void TPvQjRVEditor::SetHTMLParagraphTags(bool value)
{
    g_htmlParagraphTags = value;
}

void TPvQjRVEditor::MoveCaretAfterCurrentItem()
{
    QTextCursor c = Cursor();
    // Takes the later end whichever way the selection was made: both 5 to 6 and 6 to 5 leave the
    // caret at 6. Without a selection the caret stays where it is.
    const int pos = qMax(c.position(), c.anchor());
    c.setPosition(pos);
    m_control->setTextCursor(c);
}

void TPvQjRVEditor::MoveCaretToEdge(std::uint8_t edge)
{
    if (edge > 1)
        return;
    m_control->moveCursor(edge == 0 ? QTextCursor::Start : QTextCursor::End);
}

// Works only before the control exists, since the control is built inside the container. The form
// remains its owner's to delete.
void TPvQjRVEditor::SetContainerForm(QWidget* form)
{
    if (!form || m_control)
        return;
    m_container = form;
    m_ownContainer = false;
}

void TPvQjRVEditor::GetCapabilities(TPvJSupportedEditModeInfoArray& modes)
{
    modes = {TPvJSupportedEditModeInfoRec{1, {}, {}}};
}

void TPvQjRVEditor::SetViewMode(std::uint8_t mode)
{
    if (mode == 1 && m_preview)
        m_preview->ClearPrint();
}

// ---- Content ----

namespace {
// Restores the cursor when the scope ends, by return or by exception. Qt keeps override cursors on
// a stack, so each set needs exactly one restore; a copy would restore twice, hence no copying.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Empty for a null image or a failed encoding.
QByteArray PngBytes(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Quality 80 is the fastest deflate level: a snapshot is mostly white and shrinks as well.
    if (image.isNull() || !image.save(&buffer, "PNG", 80))
        png.clear();
    return png;
}

// Characters copied first for a capped snapshot: a few screens more than 8192 pixels usually hold.
constexpr int kSnapshotFirstReach = 65536;
} // namespace

void TPvQjRVEditor::GetPlainText(QString& text)
{
    // Made in memory: nothing is left behind in the temporary folder.
    OnMain([&] {
        CreateControl();
        text = pvtextio::WithCrLf(pvtextio::DocumentText(Document()));
    });
}

void TPvQjRVEditor::SaveTextToStream(QIODevice* stream)
{
    if (!stream)
        return;
    // The text is built on the main thread, but the write below runs on the caller's thread, so a
    // slow stream does not hold up the window. A short write counts as failure.
    QByteArray bytes;
    OnMain([&] {
        CreateControl();
        bytes = pvtextio::WithCrLf(pvtextio::WrapText(pvtextio::DocumentText(Document()), 80)).toUtf8();
    });
    if (stream->write(bytes) != bytes.size())
        throw EPvQjEditorError(QStringLiteral("The text could not be written: %1").arg(stream->errorString()));
}

// Draws the article as an image of the given width. A maxHeight of zero or less means no cap, and
// the whole document is copied at once.
QImage TPvQjRVEditor::DrawSnapshot(std::int32_t width, int maxHeight)
{
    QImage image;
    OnMain([&] {
        CreateControl();
        // A copy of the document, so the shrunk pictures and margins stay out of the article. A capped
        // picture copies only the top, reaching further until the copy shows all the picture holds.
        const QTextDocument* source = Document();
        // A QTextDocument counts one closing paragraph separator beyond its text, so this is the
        // last position a cursor can take.
        const int last = source->characterCount() - 1;
        // The reach doubles until the copy is enough. With 200000 characters and a cap it tries
        // 65536, then 131072; the next step, 262144, passes the end and clones the whole document.
        // Most capped pictures stop at the first try.
        for (int reach = maxHeight > 0 ? kSnapshotFirstReach : last;; reach *= 2) {
            const bool whole = reach >= last;
            std::unique_ptr<QTextDocument> copy(whole ? source->clone() : pvtextio::CopyDocumentTop(source, reach));
            copy->documentLayout()->registerHandler(PvObjBookmark, m_objects);
            copy->documentLayout()->registerHandler(PvObjReadMore, m_objects);
            bool shownWhole = whole;
            // A partial copy reports through shownWhole whether it held everything the picture can
            // show. For a full copy the question does not arise, so null is passed and the loop
            // ends.
            image = pvtextio::DrawSnapshot(copy.get(), width, maxHeight, whole ? nullptr : &shownWhole);
            if (shownWhole)
                break;
        }
    });
    return image;
}

void TPvQjRVEditor::SaveSnapshot(const QString& fileName, std::int32_t width, TPvJSaveContentToImageResultRec& result,
                                 std::uint8_t outputType)
{
    // Code 2 is set before anything can fail, so an exception or a failed write leaves it
    // standing; 0 is set once the file is written and found on disk.
    result.Code = 2;
    if (outputType != 0)
        throw EPvQjEditorError(QStringLiteral("Output type not supported!"));
    const QByteArray png = PngBytes(DrawSnapshot(width, pvtextio::SnapshotMaxHeight));
    if (!png.isEmpty() && pvtextio::WriteFileReplacing(fileName, png) && QFileInfo::exists(fileName))
        result.Code = 0;
}

bool TPvQjRVEditor::SaveSnapshotBeside(const QString& target)
{
    const QByteArray png = PngBytes(DrawSnapshot(440, pvtextio::SnapshotMaxHeight));
    return !png.isEmpty()
           && pvtextio::WriteNewFile(QFileInfo(target).absoluteDir().filePath(QStringLiteral("TweetImage.png")), png);
}

// Writes what stands before the marker and what stands after it; the marker goes into neither.
// With the marker selected as 120 to 121, the parts are 0 to 120 and 121 to the end. False means
// no marker and untouched streams. A null stream or an empty part is skipped.
bool TPvQjRVEditor::SplitAtReadMoreTag(QIODevice* before, QIODevice* after)
{
    QTextCursor marker;
    if (!FindReadMore(marker))
        return false;
    const TPvQjContentWriteOptions o{DocumentFontName(), DocumentFontSize(), false};
    QTextCursor head(Document());
    head.setPosition(marker.selectionStart(), QTextCursor::KeepAnchor);
    head.setPosition(0);
    head.setPosition(marker.selectionStart(), QTextCursor::KeepAnchor);
    if (before && head.hasSelection())
        TPvQjEditorContent::Write(Document(), before, o, &head);
    QTextCursor tail(Document());
    tail.setPosition(marker.selectionEnd());
    tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (after && tail.hasSelection())
        TPvQjEditorContent::Write(Document(), after, o, &tail);
    return true;
}

// Returns one position per image. Neighbouring images of the same format share a fragment: one at
// position 40 with length 3 yields 40, 41 and 42.
QList<int> TPvQjRVEditor::ImagePositions() const
{
    // Collected first: changing an item's format while walking would split the walked runs.
    QList<int> positions;
    for (QTextBlock b = Document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    positions.append(it.fragment().position() + i);
    return positions;
}

// Gives the pictures their final ids, refills info.Pictures in document order and then writes the
// content. Items without a picture record, or of kind 5 and above, keep their tags and are not
// listed.
void TPvQjRVEditor::SaveContent(TPvQjContentSaveInfoRec& info)
{
    OnMain([&] {
        CreateControl();
        m_control->setUpdatesEnabled(false);
        QTextCursor edit(Document());
        edit.beginEditBlock();
        // The pictures handed in are the ones the entry holds: they keep their numbers.
        TPvQjPictureIdKeeper ids(info.Pictures, m_onGetNextPictureId);
        // Cleared only after the id keeper has been built from the old list, since that list tells
        // it which numbers are taken.
        info.Pictures.clear();
        // Document order runs through table cells, nested ones included.
        for (const int pos : ImagePositions()) {
            QTextCharFormat f = FormatOfChar(Document(), pos);
            const QTextCharFormat before = f;
            TPvQjArticlePictureRec rec;
            if (!ReadPictureRecord(f, rec) || rec.Info.Kind >= 5)
                continue;
            rec.Id = ids.IdFor(rec.Id);
            // A picture whose link has kind 4 points at the picture itself, so its address has to
            // follow the id: with id 12 it ends in P:12. An existing href is overwritten whatever
            // its letter case, and a missing one is added.
            if (IsLinkFormat(f) && (rec.Info.Kind == 0 || rec.Info.Kind == 4) && rec.Info.Link.LinkKind == 4) {
                bool found = false;
                const QString address = QStringLiteral("pvhttp://P:%1").arg(rec.Id);
                for (auto& p : rec.Info.Link.Properties)
                    if (p.Name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0) {
                        p.Value = address;
                        found = true;
                    }
                if (!found)
                    rec.Info.Link.Properties.append({QStringLiteral("href"), address});
                f.setProperty(PvPropLinkTag, m_tags->BuildHyperlinkTag(rec.Info.Link));
                f.setAnchorHref(address);
            }
            // Only the id changes: the tag keeps its other pairs as written.
            m_tags->AssignTagText(f.stringProperty(PvPropItemName));
            m_tags->SetInteger(QStringLiteral("pvtpid"), rec.Id);
            f.setProperty(PvPropItemName, m_tags->GetTagText());
            // Unchanged pictures are left alone, so they add nothing to the undo step. Formatting
            // a single character moves no text, which keeps the collected positions valid
            // throughout the loop.
            if (f != before) {
                QTextCursor c(Document());
                c.setPosition(pos);
                c.setPosition(pos + 1, QTextCursor::KeepAnchor);
                c.setCharFormat(f);
            }
            info.Pictures.append(rec);
        }
        edit.endEditBlock();
        // Written after the loop, so the stream carries the same ids as info.Pictures.
        if (info.Stream)
            SaveToStream(info.Stream);
        m_control->setUpdatesEnabled(true);
    });
}

void TPvQjRVEditor::SaveToStream(QIODevice* stream)
{
    if (!stream)
        return;
    OnMain([&] {
        CreateControl();
        TPvQjEditorContent::Write(Document(), stream, {DocumentFontName(), DocumentFontSize(), false});
    });
}

void TPvQjRVEditor::ConditionalUndo(bool keep)
{
    if (!keep)
        Undo();
}

void TPvQjRVEditor::GetText(QString& text)
{
    OnMain([&] {
        text.clear();
        if (!m_control)
            return;
        // Paragraphs and cells each end with a carriage return, so neighbouring words stay apart.
        for (QTextBlock b = Document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                // Pictures and inline objects occupy one placeholder character each, which must
                // not show up in the plain text.
                if (frag.charFormat().isImageFormat() || frag.charFormat().objectType() != 0)
                    continue;
                QString t = frag.text();
                // U+2028 is Qt's line break inside a paragraph. A paragraph "ab", break, "cd"
                // comes out as "ab", CR, "cd", CR.
                t.replace(QChar(0x2028), QLatin1Char('\r'));
                text += t;
            }
            text += QLatin1Char('\r');
        }
    });
}

void TPvQjRVEditor::GetSelectedText(QString& text)
{
    text = m_control ? Cursor().selectedText() : QString();
    // QTextCursor::selectedText separates paragraphs with U+2029 instead of a newline.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
}

// Replaces the shown document with the stream's content. A null stream or a failed read throws
// through OnMain to the caller. With editable false the text is shown greyed, underlined and
// struck out, and spelling is attached with that same false.
void TPvQjRVEditor::LoadContent(QIODevice* stream, bool editable)
{
    OnMain([&] {
        CreateControl();
        if (!stream)
            throw EPvQjEditorError(QStringLiteral("Content stream is empty!"));
        stream->seek(0);
        // Read aside first: a bad stream leaves the document as it was.
        auto* doc = new QTextDocument(m_control);
        // The new document starts from the font in use; otherwise text without a font of its own
        // would fall back to the application's default.
        doc->setDefaultFont(m_control->document()->defaultFont());
        try {
            TPvQjEditorContent::Read(stream, doc, {DocumentFontName(), DocumentFontSize(), false});
            ResolvePictures(doc);
        } catch (...) {
            delete doc;
            throw;
        }
        // The layout is made after reading, so it lays the document out once.
        doc->documentLayout()->registerHandler(PvObjBookmark, m_objects);
        doc->documentLayout()->registerHandler(PvObjReadMore, m_objects);
        if (!editable) {
            QTextCursor c(doc);
            c.select(QTextCursor::Document);
            QTextCharFormat grey;
            grey.setFontUnderline(true);
            grey.setFontStrikeOut(true);
            grey.setForeground(FromBGR(9145227));
            grey.setBackground(FromBGR(14145495));
            c.mergeCharFormat(grey);
        }
        doc->setUndoRedoEnabled(true);
        // Filling and greying the document are not the user's edits: undo must not reach back into
        // them, and the document has to start as unmodified.
        doc->clearUndoRedoStacks();
        doc->setModified(false);
        // Swapping documents raises selection and format signals; the flag keeps their handlers
        // from reporting them as the user's doing.
        m_loading = true;
        // The control frees the document it replaces when that one is its own.
        m_control->setDocument(doc);
        ReportEditsOf(doc);
        m_loading = false;
        m_control->moveCursor(QTextCursor::Start);
        AttachSpelling(editable);
    });
}

void TPvQjRVEditor::Clear()
{
    if (m_control)
        m_control->clear();
}

// Import kinds: 1 is the editor's own content, 2 plain text, 3 RTF and 4 HTML. The numbers differ
// from those of ExportToFile, where 4 is RTF. A file that cannot be opened and any std::exception
// both come back as false.
bool TPvQjRVEditor::ImportFile(const QString& fileName, std::uint8_t kind, bool clearFirst)
{
    bool ok = false;
    try {
        if (kind < 1 || kind > 4)
            return false;
        OnMain([&] {
            const TWaitCursor wait;
            CreateControl();
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly))
                return;
            if (kind == 1)
                ok = InsertContent(&file, clearFirst, true);
            else if (kind == 2)
                ok = InsertPlainText(file.readAll(), clearFirst);
            else if (kind == 4)
                ok = InsertHTMLFile(fileName, clearFirst);
            else
                ok = InsertRTF(file.readAll(), clearFirst);
        });
    } catch (const std::exception&) {
        return false;
    }
    return ok;
}

bool TPvQjRVEditor::InsertPlainText(const QByteArray& bytes, bool clearFirst)
{
    QString text;
    // Decoding comes before any change, so bytes that cannot be decoded leave the document
    // untouched, even with clearFirst.
    if (!pvtextio::DecodeText(bytes, text))
        return false;
    // Pairs go first: with single returns replaced before them, "a\r\nb" would become two line
    // breaks instead of one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\f', u'\n');
    QTextCursor c = Cursor();
    // Clearing and inserting share one edit block, so a single undo brings the old text back.
    c.beginEditBlock();
    if (clearFirst) {
        c.select(QTextCursor::Document);
        c.removeSelectedText();
    }
    // Plain text takes the document's font, not a picture's or link's format at the caret.
    c.insertText(text, QTextCharFormat());
    c.endEditBlock();
    m_control->setTextCursor(c);
    return true;
}

bool TPvQjRVEditor::InsertRTF(const QByteArray& bytes, bool clearFirst)
{
    // The reader parses aside and inserts once, replacing the selection: one undo step, nothing on failure.
    QTextCursor c = Cursor();
    // Nothing is deleted here: the whole document is merely selected, and the reader replaces the
    // selection once parsing has succeeded.
    if (clearFirst)
        c.select(QTextCursor::Document);
    QString error;
    if (!PvQjInsertRTF(bytes, c, error))
        return false;
    m_control->setTextCursor(c);
    return true;
}

// Also serves pasting, where a false result lets insertFromMimeData try the other formats. Only
// content errors become false; other exceptions pass through.
bool TPvQjRVEditor::InsertContent(QIODevice* in, bool clearFirst, bool fromFile)
{
    // Read aside first; then one undo step at the caret.
    QTextDocument aside;
    try {
        TPvQjEditorContent::Read(in, &aside, {DocumentFontName(), DocumentFontSize(), false});
    } catch (const EPvQjContentError&) {
        return false;
    }
    if (fromFile)
        RegisterImportedPictures(aside);
    ResolvePictures(&aside, true);
    // Laid out only now: Qt's layout loads a picture without an image by its name, as a file.
    aside.documentLayout()->registerHandler(PvObjBookmark, m_objects);
    aside.documentLayout()->registerHandler(PvObjReadMore, m_objects);
    QTextCursor c = Cursor();
    c.beginEditBlock();
    if (clearFirst) {
        c.select(QTextCursor::Document);
        c.removeSelectedText();
    }
    InsertAsideDocument(aside, c);
    c.endEditBlock();
    m_control->setTextCursor(c);
    return true;
}

// Moves the side document to the cursor in three steps: store its images here under new names,
// point its image formats at those names, and insert it as a fragment. The side document is
// altered on the way. The caller provides the edit block.
void TPvQjRVEditor::InsertAsideDocument(QTextDocument& aside, QTextCursor& c)
{
    // Picture names stay unique in this document.
    QHash<QString, QString> renamed;
    for (const QTextFormat& f : aside.allFormats())
        if (f.isImageFormat()) {
            const QString name = f.toImageFormat().name();
            // Several formats can share one picture name; the test stores that image once and
            // gives them all the same new name.
            if (!renamed.contains(name))
                renamed.insert(name, AddImageResource(
                                         aside.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>()));
        }
    // Positions and formats are gathered before the first change, because setting a format splits
    // and merges the fragments being walked.
    QList<QPair<int, QTextImageFormat>> images;
    for (QTextBlock b = aside.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    images.append({it.fragment().position() + i, it.fragment().charFormat().toImageFormat()});
    for (auto& [pos, img] : images) {
        img.setName(renamed.value(img.name()));
        QTextCursor fc(&aside);
        fc.setPosition(pos);
        fc.setPosition(pos + 1, QTextCursor::KeepAnchor);
        fc.setCharFormat(img);
    }
    c.insertFragment(QTextDocumentFragment(&aside));
}

// Export kinds: 1 is the editor's own content, 2 UTF-8 text with a byte order mark, 3 Windows-1252
// text, 4 RTF, and 5 and 6 go through ExportHTML. The bytes are produced on the main thread and
// the file is written on the caller's.
bool TPvQjRVEditor::ExportToFile(const QString& fileName, std::uint8_t kind, bool selectionOnly, const QString& title)
{
    if (kind < 1 || kind > 6)
        return false;
    QByteArray bytes;
    OnMain([&] {
        CreateControl();
        if (kind == 4) {
            const QTextCursor c = Cursor();
            if (!selectionOnly || !c.hasSelection()) {
                bytes = PvQjWriteRTF(*Document());
                return;
            }
            // The selection with the pictures it shows.
            QTextDocument part;
            part.setDefaultFont(Document()->defaultFont());
            QTextCursor(&part).insertFragment(c.selection());
            for (const QTextFormat& f : part.allFormats())
                if (f.isImageFormat()) {
                    const QUrl name(f.toImageFormat().name());
                    // Images are resources that a document looks up by name, so they are added to
                    // the partial document under the same names for the writer to find.
                    part.addResource(QTextDocument::ImageResource, name, Document()->resource(QTextDocument::ImageResource, name));
                }
            bytes = PvQjWriteRTF(part);
            return;
        }
        if (kind == 1 || kind >= 5) {
            // With picture bodies: the file is whole without the article's picture store.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            const TPvQjContentWriteOptions options{DocumentFontName(), DocumentFontSize(), true};
            const QTextCursor c = Cursor();
            if (!selectionOnly)
                TPvQjEditorContent::Write(Document(), &buffer, options);
            else if (c.hasSelection())
                TPvQjEditorContent::Write(Document(), &buffer, options, &c);
            else {
                // When only the selection is wanted and there is none, the result is a valid file
                // with an empty document.
                QTextDocument empty;
                TPvQjEditorContent::Write(&empty, &buffer, options);
            }
            return;
        }
        const QString text = pvtextio::WithCrLf(pvtextio::WrapText(pvtextio::DocumentText(Document()), 80));
        bytes = pvtextio::EncodeText(text, kind == 2 ? pvtextio::TextEncoding::Utf8Bom
                                                     : pvtextio::TextEncoding::Windows1252);
    });
    // For the HTML kinds the bytes are still the editor's own content with picture bodies;
    // ExportHTML makes the final file from them.
    if (kind >= 5)
        return ExportHTML(fileName, kind, bytes, title);
    const bool written = pvtextio::WriteFileReplacing(fileName, bytes);
    if (kind == 4) {
        // The picture of the article beside the RTF file; its outcome does not change the result.
        try {
            SaveSnapshotBeside(fileName);
        } catch (const std::exception&) {
        }
    }
    return written;
}

bool TPvQjRVEditor::CanUndo() { return m_control && Document()->isUndoAvailable(); }
bool TPvQjRVEditor::CanRedo() { return m_control && Document()->isRedoAvailable(); }
void TPvQjRVEditor::Undo() { if (m_control) m_control->undo(); }
void TPvQjRVEditor::Redo() { if (m_control) m_control->redo(); }

// ---- Printing ----

std::unique_ptr<IPvQjPrintPreviewForm> TPvQjRVEditor::NewPreview(QWidget* host)
{
    if (!PreviewFactory())
        throw EPvQjEditorError(QStringLiteral("Printing is not available: no print form is registered."));
    return PreviewFactory()(m_fonts, host);
}

// An open preview prints as it is, and the result is then 0. Otherwise a temporary form lays the
// document out; its page count is returned, and nothing is printed when that count is not
// positive.
std::int32_t TPvQjRVEditor::Print(const TPvJPrintOptionRec& options, bool showDialog)
{
    std::int32_t pages = 0;
    OnMain([&] {
        CreateControl();
        if (m_preview) {
            m_preview->Print(options, showDialog);
            pages = 0;
            return;
        }
        auto form = NewPreview(nullptr);
        pages = form->FormatDocument(Document(), options);
        if (pages > 0)
            form->Print(options, showDialog);
    });
    return pages;
}

std::int32_t TPvQjRVEditor::GetPageCount()
{
    return m_preview ? m_preview->GetPageCount() : 0;
}

std::int32_t TPvQjRVEditor::PreviewGoToPage(std::uint8_t command, std::int32_t page)
{
    return m_preview ? PvQjPreviewGoToPage(*m_preview, command, page) : 0;
}

void TPvQjRVEditor::CreatePrintPreview(QWidget* host)
{
    // An earlier preview is replaced only after the new one exists, so a missing factory throws
    // and leaves the old one in place.
    m_preview = NewPreview(host);
    m_preview->SetPageChangeHandler([this](int page, int count) {
        if (m_onPreviewPageChange)
            m_onPreviewPageChange(page, count);
    });
}

void TPvQjRVEditor::FreePrintPreview()
{
    m_preview.reset();
}

std::int32_t TPvQjRVEditor::FormatPrintPreview(const TPvJPrintOptionRec& options)
{
    if (!m_preview)
        return 0;
    CreateControl();
    return m_preview->FormatDocument(Document(), options);
}

void TPvQjRVEditor::SetPrintPreviewSize(std::int32_t height, std::int32_t width)
{
    if (m_preview)
        m_preview->SetPreviewSize(height, width);
}

void TPvQjRVEditor::SetPrintPreviewZoom(std::uint8_t mode, std::int32_t percent)
{
    if (m_preview)
        m_preview->SetZoomMode(mode, percent);
}

void TPvQjRVEditor::SetShowBookmarks(bool value)
{
    // Kept even without a control; CreateControl copies it into m_objects later.
    m_showBookmarks = value;
    m_options.ShowBookmarks = value;
    if (m_objects) {
        m_objects->ShowBookmarks = value;
        // Bookmarks change from 0.01 by 1 to 6 by 12 or back, so a repaint is not enough: marking
        // the contents dirty makes the layout ask for the sizes again.
        Document()->markContentsDirty(0, Document()->characterCount());
    }
}

// ---- Clipboard ----

void TPvQjRVEditor::Cut() { m_control->cut(); }
// The clipboard data comes from createMimeDataFromSelection, so it holds the editor's own content
// beside HTML and text. Like Cut and Paste, this needs an existing control.
void TPvQjRVEditor::Copy() { m_control->copy(); }
void TPvQjRVEditor::Paste() { m_control->paste(); }

// ---- Insertions ----

void TPvQjRVEditor::InsertDate()
{
    Cursor().insertText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
}

void TPvQjRVEditor::InsertTime()
{
    Cursor().insertText(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat));
}

void TPvQjRVEditor::InsertDateTime()
{
    Cursor().insertText(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

void TPvQjRVEditor::InsertHorizontalLine()
{
    QTextCursor c = Cursor();
    c.beginEditBlock();
    // Qt draws a rule as a property of an otherwise empty paragraph. The second block has a plain
    // format, so typing goes on below the line without a rule of its own.
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    c.insertBlock(rule);
    c.insertBlock(QTextBlockFormat());
    c.endEditBlock();
    m_control->setTextCursor(c);
}

void TPvQjRVEditor::InsertPageBreak()
{
    QTextCursor c = Cursor();
    c.beginEditBlock();
    // Starting from the current paragraph's format keeps its alignment and margins; what follows
    // the caret moves to the new page with it.
    QTextBlockFormat f = c.blockFormat();
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.insertBlock(f);
    c.endEditBlock();
    m_control->setTextCursor(c);
}

void TPvQjRVEditor::InsertSymbol()
{
    QString symbol;
    if (PvQjRunSymbolDialog(m_control, symbol))
        Cursor().insertText(symbol);
}

void TPvQjRVEditor::InsertLineBreak()
{
    QTextCursor c = Cursor();
    NewParagraph(c);
}

void TPvQjRVEditor::InsertText(const QString& text, bool newParagraph)
{
    QTextCursor c = Cursor();
    c.beginEditBlock();
    if (newParagraph)
        NewParagraph(c);
    c.insertText(text);
    c.endEditBlock();
    m_control->setTextCursor(c);
}

void TPvQjRVEditor::InsertFormattedText(const QString& text, const TPvQjFontInfoRec& font, bool newParagraph)
{
    QTextCursor c = Cursor();
    // Edit blocks belong to the document, not to one cursor, so the insertion made below through
    // another cursor is part of the same undo step.
    c.beginEditBlock();
    if (newParagraph)
        NewParagraph(c);
    QTextCharFormat f = m_control->currentCharFormat();
    if (font.FontName == DocumentFontName())
        f.clearProperty(QTextFormat::FontFamily);
    else
        f.setFontFamilies({font.FontName});
    if (font.Size == DocumentFontSize())
        f.clearProperty(QTextFormat::FontPointSize);
    else
        f.setFontPointSize(font.Size);
    // Style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout. A value of 5 gives bold
    // underlined text, and a cleared bit switches that trait off instead of inheriting it.
    f.setFontWeight(font.Style & 1 ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.Style & 2);
    f.setFontUnderline(font.Style & 4);
    f.setFontStrikeOut(font.Style & 8);
    f.setForeground(FromBGR(font.Color & 0xFFFFFF));
    QTextCursor end(Document());
    end.movePosition(QTextCursor::End);
    QString t = text;
    // U+2028 breaks the line without starting a paragraph, so a text of several lines stays one
    // paragraph. The CR LF pair is replaced first so that it counts as one break.
    t.replace(QLatin1String("\r\n"), QString(QChar(0x2028))).replace(QLatin1Char('\n'), QChar(0x2028));
    end.insertText(t, f);
    c.endEditBlock();
}

void TPvQjRVEditor::AutoCorrectWord(const QString& word, bool)
{
    QTextCursor c = Cursor();
    // The whole word at the caret, wherever in it the caret stands.
    QTextCursor found;
    // An existing selection is replaced as it is. With neither a selection nor a word at the
    // caret, the correction is simply inserted there.
    if (!c.hasSelection() && PvQjWordAt(c, found))
        c = found;
    c.insertText(word);
    m_control->setTextCursor(c);
}

void TPvQjRVEditor::SetReadOnly(bool value)
{
    CreateControl();
    m_control->setReadOnly(value);
}

void TPvQjRVEditor::SelectAll()
{
    m_control->selectAll();
    m_control->setFocus();
    m_control->viewport()->update();
}

// ---- Keys and typing ----

void TPvQjRVEditor::LeaveLink()
{
    // New text continues in the style of the nearest plain text before the link.
    QTextCursor c = Cursor();
    QTextCharFormat plain;
    bool found = false;
    // Walks back paragraph by paragraph, and within each from the last fragment to the first.
    // Fragments starting at or after the caret are skipped, as are links, pictures and inline
    // objects. If nothing qualifies, the default format applies.
    for (QTextBlock b = c.block(); b.isValid() && !found; b = b.previous()) {
        QList<QTextFragment> frags;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            frags.append(it.fragment());
        for (auto it = frags.rbegin(); it != frags.rend(); ++it) {
            if (it->position() >= c.position())
                continue;
            const QTextCharFormat f = it->charFormat();
            if (!IsLinkFormat(f) && !f.isImageFormat() && f.objectType() == 0) {
                plain = f;
                found = true;
                break;
            }
        }
    }
    m_control->setCurrentCharFormat(found ? plain : QTextCharFormat());
}

// Runs before Qt's own handling. True means the key is used up; false lets Qt continue, possibly
// with a changed typing format, as at the end of a link.
bool TPvQjRVEditor::HandleKey(QKeyEvent* e)
{
    QTextCursor c = Cursor();
    if (e->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return true;
    }
    if (e->key() == Qt::Key_F3) {
        FindNext();
        return true;
    }
    // Qt's Enter copies the block format, page break included, and would put the next paragraph on
    // yet another page. Such paragraphs are split through NewParagraph instead; Shift+Enter and
    // table cells stay with Qt.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier) &&
        c.blockFormat().pageBreakPolicy() != QTextFormat::PageBreak_Auto && !c.currentTable()) {
        c.beginEditBlock();
        c.removeSelectedText();
        NewParagraph(c);
        c.endEditBlock();
        m_control->setTextCursor(c);
        return true;
    }
    if (e->key() == Qt::Key_Backspace && !c.hasSelection()) {
        // Backspace at the start of an indented paragraph takes back one step of 24 instead of
        // joining it to the previous one: a margin of 60 goes to 36, 12 and then 0, where the
        // first-line indent is dropped as well. The next Backspace is Qt's.
        if (c.atBlockStart() && c.blockFormat().leftMargin() > 0) {
            QTextBlockFormat f = c.blockFormat();
            f.setLeftMargin(qMax(0.0, f.leftMargin() - 24));
            if (f.leftMargin() == 0)
                f.setTextIndent(0);
            c.setBlockFormat(f);
            return true;
        }
        if (c.position() > 0) {
            QTextCursor probe(c);
            probe.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            const QTextCharFormat f = FormatOfChar(Document(), c.position() - 1);
            if (f.isImageFormat() && ItemKind(f) == ikEmoticon) {
                // While this is false CheckEmoticonShortcut returns at once, so the shortcut text
                // put back here is not turned into the picture again.
                m_checkEmoticons = false;
                m_tags->LoadEmoticonTag(f.stringProperty(PvPropItemName));
                const QString shortcut = m_tags->GetShortcut();
                bool taken = false;
                if (!shortcut.isEmpty()) {
                    probe.beginEditBlock();
                    // The shortcut has to be ordinary text: the typing format is used without its
                    // item name and kind, or a default format when it still describes a picture.
                    probe.insertText(shortcut, m_control->currentCharFormat().isImageFormat()
                                                   ? QTextCharFormat()
                                                   : [&] {
                                                         QTextCharFormat cf = m_control->currentCharFormat();
                                                         cf.clearProperty(PvPropItemName);
                                                         cf.clearProperty(PvPropItemKind);
                                                         return cf;
                                                     }());
                    probe.endEditBlock();
                    m_control->setTextCursor(probe);
                    taken = true;
                }
                m_checkEmoticons = true;
                // An emoticon without a shortcut is not handled here, so false lets Qt delete the
                // picture in the usual way.
                return taken;
            }
        }
    }
    if (e->key() != Qt::Key_Backspace && !c.hasSelection() && c.position() > 0) {
        const QTextCharFormat before = FormatOfChar(Document(), c.position() - 1);
        const QTextCharFormat after = FormatOfChar(Document(), c.position());
        // The caret is at a link's end when the link stops there: at the paragraph's end, before
        // plain text, or before a link with another tag. Two adjacent links thus count as
        // separate, and text typed between them belongs to neither.
        const bool atLinkEnd = IsLinkFormat(before) &&
                               (c.atBlockEnd() || !IsLinkFormat(after) ||
                                after.stringProperty(PvPropLinkTag) != before.stringProperty(PvPropLinkTag));
        if (atLinkEnd && IsLinkFormat(m_control->currentCharFormat()))
            LeaveLink();
    }
    return false;
}

void TPvQjRVEditor::AfterKey(const QString& typed)
{
    // Arrow keys, Enter and Backspace give no printable text, so only real typing can trigger an
    // emoticon.
    if (!typed.isEmpty() && typed[0].isPrint())
        CheckEmoticonShortcut();
}

void TPvQjRVEditor::CheckEmoticonShortcut()
{
    if (!m_emoticonAutoChange || !m_checkEmoticons || !m_onCheckEmoticonTrigger)
        return;
    QTextCursor c = Cursor();
    if (c.hasSelection() || c.positionInBlock() == 0)
        return;
    // An inline object takes one character in the block's text, so the caret's position in the
    // block is also the right index into the string.
    const QString before = c.block().text().left(c.positionInBlock());
    const QString last = before.right(1);
    bool trigger = false;
    // The last character alone is offered first; this cheap test spares the search for a shortcut
    // on most keystrokes.
    m_onCheckEmoticonTrigger(last, trigger);
    if (!trigger || !m_onReplaceEmoticonShortcuts)
        return;
    // At most seven characters before the caret are searched. After "Hello :-)" that is "llo :-)",
    // so a longer shortcut cannot be found.
    const QString examined = before.right(7);
    bool found = false;
    IPvQjEmoticonInfo* raw = nullptr;
    m_onReplaceEmoticonShortcuts(examined, found, raw);
    // Adopted before the tests, so the early returns below leave the object to the smart pointer.
    auto emo = pv::IntfPtr<IPvQjEmoticonInfo>::adopt(raw);
    if (!found || !emo)
        return;
    const QString shortcut = emo->GetShortcut();
    if (shortcut.isEmpty() || !examined.endsWith(shortcut))
        return;
    c.beginEditBlock();
    // Selects exactly the shortcut: with the caret at 9 and ":-)" of length 3, the selection runs
    // from 9 back to 6. It is set on the control so that InsertEmoticon works on it, within the
    // same undo step.
    c.setPosition(c.position() - int(shortcut.size()), QTextCursor::KeepAnchor);
    m_control->setTextCursor(c);
    InsertEmoticon(emo.get());
    c.endEditBlock();
    if (m_onEmoticonInserted)
        m_onEmoticonInserted(examined, true);
}

#include "PvQjRVEditor.moc"
