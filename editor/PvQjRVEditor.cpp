#include "editor/PvQjRVEditor.h"
#include "editor/PvQjParallel.h"

#include "core/PvLkContextLabel.h"
#include "core/db/PvQjDataClasses.h"
#include "editor/PvJPrintOptionRec.h"
#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTextIO.h"
#include "editor/PvQjRTF.h"
#include "editor/PvQjPrintPreviewIntf.h"
#include "editor/dlgPvQjEditorDialogs.h"
#include "platform/MessageWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDesktopServices>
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

namespace {

constexpr int kRunOnMain = 3468;
const QColor kLinkColor(0, 0, 255); // BGR 16711680
bool g_ctrlClickLinks = false;
bool g_htmlParagraphTags = true;

TPvQjImageFormatDetector& Detector()
{
    static TPvQjImageFormatDetector detector;
    return detector;
}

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

QColor FromBGR(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

std::uint32_t ToBGR(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

QString FamilyOf(const QTextCharFormat& f)
{
    const QVariant fams = f.property(QTextFormat::FontFamilies);
    if (fams.isValid() && !fams.toStringList().isEmpty())
        return fams.toStringList().first();
    return f.stringProperty(QTextFormat::FontFamily);
}

// The format of the character at pos (a cursor's charFormat looks one character back).
QTextCharFormat FormatOfChar(QTextDocument* doc, int pos)
{
    const QTextBlock b = doc->findBlock(pos);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.contains(pos))
            return f.charFormat();
    }
    return QTextCharFormat();
}

QString PvQjContentMimeType()
{
    return QStringLiteral("application/x-pvjotara-content");
}

bool IsLinkFormat(const QTextCharFormat& f)
{
    return f.boolProperty(PvPropIsLink);
}

int ItemKind(const QTextCharFormat& f)
{
    return f.intProperty(PvPropItemKind);
}

QImage Placeholder(int width, int height)
{
    QImage image(qMax(width, 8), qMax(height, 8), QImage::Format_RGB32);
    image.fill(QColor(224, 224, 224));
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    p.drawLine(0, 0, image.width() - 1, image.height() - 1);
    p.drawLine(0, image.height() - 1, image.width() - 1, 0);
    return image;
}

QImage DefaultIntroIcon(bool hidden)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(hidden ? QColor(160, 160, 160) : QColor(0, 102, 204));
    for (int x = 1; x < 15; x += 4)
        p.drawLine(x, 8, x + 2, 8);
    return image;
}

} // namespace

void PvQjSetImageFormatDetector(TPvQjImageFormatDetector detector)
{
    Detector() = std::move(detector);
}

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
    bool ShowBookmarks = false;

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        if (format.objectType() == PvObjBookmark)
            return ShowBookmarks ? QSizeF(6, 12) : QSizeF(0.01, 1);
        const QImage& icon = format.boolProperty(PvPropMarkerHidden) ? IntroHide : IntroShow;
        return QSizeF(icon.size());
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        if (format.objectType() == PvObjBookmark) {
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
    TPvQjEditControl(TPvQjRVEditor* engine, QWidget* parent) : QTextEdit(parent), m_engine(engine)
    {
        setMouseTracking(true);
        setTabChangesFocus(false);
        setAcceptRichText(true);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (m_engine->HandleKey(e))
            return;
        QTextEdit::keyPressEvent(e);
        m_engine->AfterKey(e->text());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        QTextEdit::mouseMoveEvent(e);
        const QTextCursor c = cursorForPosition(e->pos());
        QTextCursor probe(c);
        probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        const QTextCharFormat f = probe.charFormat();
        const QString tag = f.stringProperty(PvPropLinkTag);
        if (IsLinkFormat(f) && !tag.isEmpty()) {
            m_engine->m_tags->LoadHyperlinkTag(tag);
            QString href;
            std::uint8_t kind = 0;
            m_engine->m_tags->GetHyperlinkTarget(href, kind);
            viewport()->setCursor(g_ctrlClickLinks ? Qt::IBeamCursor : Qt::PointingHandCursor);
            if (m_engine->m_onHint)
                m_engine->m_onHint(href, kind, g_ctrlClickLinks);
        } else {
            viewport()->setCursor(Qt::IBeamCursor);
            if (m_engine->m_onHintEnd)
                m_engine->m_onHintEnd();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QTextEdit::mouseReleaseEvent(e);
        if (e->button() == Qt::RightButton && m_engine->m_onContextMenuRequest) {
            m_engine->m_onContextMenuRequest(m_engine->ItemKindAt(cursorForPosition(e->position().toPoint())),
                                             int(e->position().x()), int(e->position().y()));
            return;
        }
        if (e->button() != Qt::LeftButton || textCursor().hasSelection())
            return;
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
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
        TPvQjEditorContent::Write(document(), &buffer,
                                  {m_engine->DocumentFontName(), m_engine->DocumentFontSize(), true}, &c);
        data->setData(PvQjContentMimeType(), bytes);
        return data;
    }
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return source->hasFormat(PvQjContentMimeType()) || QTextEdit::canInsertFromMimeData(source);
    }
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
        QTextEdit::insertFromMimeData(source);
    }

private:
    TPvQjRVEditor* m_engine;
};

TPvQjRVEditor::TPvQjRVEditor()
    : m_window(std::make_unique<pv::MessageWindow>(QStringLiteral("PvQjRVEditor"))),
      m_tags(pv::makeIntf<TPvQjEditorTagUtilsClass>())
{
    m_window->setHandler(kRunOnMain, [](const pv::Message& m) -> qintptr {
        if (auto* fn = m.payloadAs<std::function<void()>>())
            (*fn)();
        return 1;
    });
}

TPvQjRVEditor::~TPvQjRVEditor()
{
    m_window->close();
    m_preview.reset();
    if (m_ownContainer && m_container)
        delete m_container.data();
    delete m_objects;
}

// Operations reached from workers run on the main thread; their failures reach the caller.
template <class F>
void TPvQjRVEditor::OnMain(F&& fn)
{
    if (QThread::currentThread() == m_window->object()->thread()) {
        fn();
        return;
    }
    std::exception_ptr failure;
    std::function<void()> call = [&] {
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    const pv::SendResult r = m_window->send(kRunOnMain, 0, 0, call);
    if (r.dropped())
        throw EPvQjEditorError(QStringLiteral("The editor was closed."));
    if (failure)
        std::rethrow_exception(failure);
}

void TPvQjRVEditor::RunOnMain(const std::function<void()>& fn)
{
    OnMain(fn);
}

bool PvQjHTMLParagraphTags()
{
    return g_htmlParagraphTags;
}

void TPvQjRVEditor::Initialize(const TPvQjCreateInfoRec& info)
{
    if (info.Fonts)
        m_fonts = *info.Fonts;
    if (info.IntroTagIcon && info.IntroTagIcon->size() > 0) {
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

void TPvQjRVEditor::CreateControl()
{
    if (m_control)
        return;
    if (!m_container) {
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
    ApplyDefaultFonts();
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

void TPvQjRVEditor::HookDocument()
{
    QTextDocument* doc = m_control->document();
    doc->documentLayout()->registerHandler(PvObjBookmark, m_objects);
    doc->documentLayout()->registerHandler(PvObjReadMore, m_objects);
    QObject::connect(doc, &QTextDocument::contentsChanged, m_control, [this] {
        if (m_onModified && !m_loading)
            m_onModified(m_control, 0);
    });
}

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

[[noreturn]] void NotYet(const char* what)
{
    throw EPvQjEditorError(QStringLiteral("%1 is not available in this version of the editor.").arg(QLatin1String(what)));
}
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
    QByteArray bytes;
    OnMain([&] {
        CreateControl();
        bytes = pvtextio::WithCrLf(pvtextio::WrapText(pvtextio::DocumentText(Document()), 80)).toUtf8();
    });
    if (stream->write(bytes) != bytes.size())
        throw EPvQjEditorError(QStringLiteral("The text could not be written: %1").arg(stream->errorString()));
}

QImage TPvQjRVEditor::DrawSnapshot(std::int32_t width, int maxHeight)
{
    QImage image;
    OnMain([&] {
        CreateControl();
        // A copy of the document, so the shrunk pictures and margins stay out of the article. A capped
        // picture copies only the top, reaching further until the copy shows all the picture holds.
        const QTextDocument* source = Document();
        const int last = source->characterCount() - 1;
        for (int reach = maxHeight > 0 ? kSnapshotFirstReach : last;; reach *= 2) {
            const bool whole = reach >= last;
            std::unique_ptr<QTextDocument> copy(whole ? source->clone() : pvtextio::CopyDocumentTop(source, reach));
            copy->documentLayout()->registerHandler(PvObjBookmark, m_objects);
            copy->documentLayout()->registerHandler(PvObjReadMore, m_objects);
            bool shownWhole = whole;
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

void TPvQjRVEditor::SaveContent(TPvQjContentSaveInfoRec& info)
{
    OnMain([&] {
        CreateControl();
        m_control->setUpdatesEnabled(false);
        QTextCursor edit(Document());
        edit.beginEditBlock();
        // The pictures handed in are the ones the entry holds: they keep their numbers.
        TPvQjPictureIdKeeper ids(info.Pictures, m_onGetNextPictureId);
        info.Pictures.clear();
        // Document order runs through table cells, nested ones included.
        for (const int pos : ImagePositions()) {
            QTextCharFormat f = FormatOfChar(Document(), pos);
            const QTextCharFormat before = f;
            TPvQjArticlePictureRec rec;
            if (!ReadPictureRecord(f, rec) || rec.Info.Kind >= 5)
                continue;
            rec.Id = ids.IdFor(rec.Id);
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
            if (f != before) {
                QTextCursor c(Document());
                c.setPosition(pos);
                c.setPosition(pos + 1, QTextCursor::KeepAnchor);
                c.setCharFormat(f);
            }
            info.Pictures.append(rec);
        }
        edit.endEditBlock();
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
                if (frag.charFormat().isImageFormat() || frag.charFormat().objectType() != 0)
                    continue;
                QString t = frag.text();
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
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
}

void TPvQjRVEditor::LoadContent(QIODevice* stream, bool editable)
{
    OnMain([&] {
        CreateControl();
        if (!stream)
            throw EPvQjEditorError(QStringLiteral("Content stream is empty!"));
        stream->seek(0);
        // Read aside first: a bad stream leaves the document as it was.
        auto* doc = new QTextDocument(m_control);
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
        doc->clearUndoRedoStacks();
        doc->setModified(false);
        m_loading = true;
        // The control frees the document it replaces when that one is its own.
        m_control->setDocument(doc);
        QObject::connect(doc, &QTextDocument::contentsChanged, m_control, [this] {
            if (m_onModified && !m_loading)
                m_onModified(m_control, 0);
        });
        m_loading = false;
        m_control->moveCursor(QTextCursor::Start);
    });
}

void TPvQjRVEditor::Clear()
{
    if (m_control)
        m_control->clear();
}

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
    if (!pvtextio::DecodeText(bytes, text))
        return false;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\f', u'\n');
    QTextCursor c = Cursor();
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
    if (clearFirst)
        c.select(QTextCursor::Document);
    QString error;
    if (!PvQjInsertRTF(bytes, c, error))
        return false;
    m_control->setTextCursor(c);
    return true;
}

bool TPvQjRVEditor::InsertContent(QIODevice* in, bool clearFirst, bool fromFile)
{
    // Read aside first; then one undo step at the caret.
    QTextDocument aside;
    aside.documentLayout()->registerHandler(PvObjBookmark, m_objects);
    aside.documentLayout()->registerHandler(PvObjReadMore, m_objects);
    try {
        TPvQjEditorContent::Read(in, &aside, {DocumentFontName(), DocumentFontSize(), false});
    } catch (const EPvQjContentError&) {
        return false;
    }
    if (fromFile)
        RegisterImportedPictures(aside);
    ResolvePictures(&aside);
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

void TPvQjRVEditor::InsertAsideDocument(QTextDocument& aside, QTextCursor& c)
{
    // Picture names stay unique in this document.
    QHash<QString, QString> renamed;
    for (const QTextFormat& f : aside.allFormats())
        if (f.isImageFormat()) {
            const QString name = f.toImageFormat().name();
            if (!renamed.contains(name))
                renamed.insert(name, AddImageResource(
                                         aside.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>()));
        }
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
                QTextDocument empty;
                TPvQjEditorContent::Write(&empty, &buffer, options);
            }
            return;
        }
        const QString text = pvtextio::WithCrLf(pvtextio::WrapText(pvtextio::DocumentText(Document()), 80));
        bytes = pvtextio::EncodeText(text, kind == 2 ? pvtextio::TextEncoding::Utf8Bom
                                                     : pvtextio::TextEncoding::Windows1252);
    });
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

// ---- Clipboard ----

void TPvQjRVEditor::Cut() { m_control->cut(); }
void TPvQjRVEditor::Copy() { m_control->copy(); }
void TPvQjRVEditor::Paste() { m_control->paste(); }

// ---- Character formatting ----

void TPvQjRVEditor::ApplyCharChange(QTextCursor cursor, const std::function<void(QTextCharFormat&)>& change)
{
    if (!cursor.hasSelection()) {
        QTextCharFormat f = m_control->currentCharFormat();
        change(f);
        m_control->setCurrentCharFormat(f);
        return;
    }
    // Each run keeps its own style with the change applied; equal results share one format.
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    cursor.beginEditBlock();
    QTextBlock b = Document()->findBlock(start);
    for (; b.isValid() && b.position() <= end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int a = qMax(start, frag.position()), z = qMin(end, frag.position() + frag.length());
            if (a >= z)
                continue;
            QTextCharFormat f = frag.charFormat();
            change(f);
            QTextCursor c(Document());
            c.setPosition(a);
            c.setPosition(z, QTextCursor::KeepAnchor);
            c.setCharFormat(f);
        }
    }
    cursor.endEditBlock();
}

void TPvQjRVEditor::ConvertText(int code)
{
    if (!m_control)
        return;
    const int docSize = DocumentFontSize() > 0 ? DocumentFontSize() : 10;
    ApplyCharChange(Cursor(), [&](QTextCharFormat& f) {
        switch (code) {
        case 1: case 2: f.setFontWeight(code == 1 ? QFont::Bold : QFont::Normal); break;
        case 3: case 4: f.setFontItalic(code == 3); break;
        case 5: case 6: f.setFontUnderline(code == 5); break;
        case 7: case 8: f.setFontStrikeOut(code == 7); break;
        case 9: f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); break;
        case 11: f.setVerticalAlignment(QTextCharFormat::AlignSubScript); break;
        case 10: case 12: f.clearProperty(QTextFormat::TextVerticalAlignment); break;
        case 13:
            if (m_pendingFontName == DocumentFontName())
                f.clearProperty(QTextFormat::FontFamily), f.clearProperty(QTextFormat::FontFamilies);
            else
                f.clearProperty(QTextFormat::FontFamilies), f.setProperty(QTextFormat::FontFamily, m_pendingFontName);
            break;
        case 14:
            if (m_pendingFontSize == DocumentFontSize())
                f.clearProperty(QTextFormat::FontPointSize);
            else
                f.setFontPointSize(m_pendingFontSize);
            break;
        case 15: f.setForeground(FromBGR(m_pendingTextColor)); break;
        case 16: f.setBackground(FromBGR(m_pendingBackColor)); break;
        case 19: case 20: {
            int size = f.hasProperty(QTextFormat::FontPointSize) ? int(f.fontPointSize()) : docSize;
            if (code == 19 && size < 101)
                ++size;
            if (code == 20 && size > 1)
                --size;
            if (size == DocumentFontSize())
                f.clearProperty(QTextFormat::FontPointSize);
            else
                f.setFontPointSize(size);
            break;
        }
        case 21:
            if (!IsLinkFormat(f) && !f.isImageFormat() && f.objectType() == 0)
                f = QTextCharFormat();
            break;
        default: break;
        }
    });
}

void TPvQjRVEditor::SetAllCaps(bool value)
{
    ApplyCharChange(Cursor(), [&](QTextCharFormat& f) {
        if (value)
            f.setFontCapitalization(QFont::AllUppercase);
        else
            f.clearProperty(QTextFormat::FontCapitalization);
    });
}

void TPvQjRVEditor::SetTextColor(std::uint32_t color)
{
    m_pendingTextColor = color;
    ConvertText(15);
}

void TPvQjRVEditor::SetTextBackColor(std::uint32_t color)
{
    m_pendingBackColor = color;
    ConvertText(16);
}

void TPvQjRVEditor::SetFontName(const QString& name)
{
    m_pendingFontName = name.trimmed().isEmpty() ? DocumentFontName() : name;
    ConvertText(13);
    if (name.trimmed().isEmpty())
        ReportSelectionFont();
}

void TPvQjRVEditor::ReportSelectionFont()
{
    if (!m_onTextStyleChange)
        return;
    if (Cursor().hasSelection()) {
        m_onTextStyleChange(true, FontReport());
        return;
    }
    if (m_onCurrentFontChange)
        m_onCurrentFontChange(FontReport());
    m_onTextStyleChange(false, TPvQjFontInfoRec());
}

void TPvQjRVEditor::SetFontSize(std::int32_t size)
{
    m_pendingFontSize = size;
    ConvertText(14);
}

void TPvQjRVEditor::ClearFormatting()
{
    QTextCursor c = Cursor();
    if (c.hasSelection()) {
        ConvertText(21);
        return;
    }
    c.beginEditBlock();
    c.select(QTextCursor::WordUnderCursor);
    if (c.hasSelection() && !IsLinkFormat(c.charFormat()))
        c.setCharFormat(QTextCharFormat());
    c.endEditBlock();
    m_control->setCurrentCharFormat(QTextCharFormat());
}

void TPvQjRVEditor::RefreshTextStyleState()
{
    if (m_onCurrentFontChange && m_control)
        m_onCurrentFontChange(FontReport());
}

void TPvQjRVEditor::RefreshParaStyleState()
{
    if (!m_control)
        return;
    m_lastAlignment = -1;
    ReportCaret();
}

void TPvQjRVEditor::ShowFontDialog()
{
    QFont current = m_control->currentFont();
    if (PvQjRunFontDialog(m_control, current))
        ApplyCharChange(Cursor(), [&](QTextCharFormat& f) { f.setFont(current, QTextCharFormat::FontPropertiesSpecifiedOnly); });
}

TPvQjFontInfoRec TPvQjRVEditor::FormatToFont(const QTextCharFormat& f) const
{
    TPvQjFontInfoRec r;
    const QString family = FamilyOf(f);
    r.FontName = family.isEmpty() ? DocumentFontName() : family;
    r.Size = f.hasProperty(QTextFormat::FontPointSize) ? int(f.fontPointSize()) : DocumentFontSize();
    r.Color = f.hasProperty(QTextFormat::ForegroundBrush) ? ToBGR(f.foreground().color())
                                                          : (m_fonts.Font1.Color & 0xFFFFFF);
    r.SubSuperScript = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                       : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? 2 : 0;
    r.Style = (f.fontWeight() >= QFont::Bold ? 1 : 0) | (f.fontItalic() ? 2 : 0) | (f.fontUnderline() ? 4 : 0) |
              (f.fontStrikeOut() ? 8 : 0);
    return r;
}

TPvQjFontInfoRec TPvQjRVEditor::FontReport() const
{
    const QTextCursor c = Cursor();
    if (!c.hasSelection())
        return FormatToFont(m_control->currentCharFormat());
    TPvQjFontInfoRec r;
    r.Color = 536870911;
    bool first = true;
    const int start = c.selectionStart(), end = c.selectionEnd();
    for (QTextBlock b = Document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.position() + frag.length() <= start || frag.position() >= end)
                continue;
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat() || f.objectType() != 0)
                continue;
            const TPvQjFontInfoRec one = FormatToFont(f);
            if (first) {
                r.FontName = one.FontName;
                r.Size = one.Size;
                r.Style = one.Style;
                r.Color = one.Color;
                first = false;
                continue;
            }
            if (one.FontName != r.FontName)
                r.FontName.clear();
            if (one.Size != r.Size)
                r.Size = 0;
            if (one.Style != r.Style)
                r.Style = 0;
        }
    return r;
}

void TPvQjRVEditor::ReportCaret()
{
    if (!m_control || m_loading)
        return;
    const QTextCursor c = Cursor();
    const QTextBlock block = c.block();
    const int align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    const int code = (align & Qt::AlignHCenter) ? 1 : (align & Qt::AlignRight) ? 2 : (align & Qt::AlignJustify) ? 3 : 0;
    if (code != m_lastAlignment) {
        m_lastAlignment = code;
        if (m_onParaAlignmentChange)
            m_onParaAlignmentChange(std::uint8_t(code));
    }
    if (m_suspendCaret || Document()->isEmpty())
        return;
    if (m_onCaretPositionChange) {
        TPvQjCaretStateRec s;
        s.Line = block.blockNumber() + 1;
        s.Column = c.positionInBlock() + 1;
        if (QTextList* list = block.textList()) {
            const auto style = list->format().style();
            s.ListKind = (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                          style == QTextListFormat::ListSquare) ? 1 : 2;
            s.ListNo = list->formatIndex();
        }
        m_onCaretPositionChange(s);
    }
    if (m_onCaretItemChange) {
        std::uint8_t kind = 0;
        if (c.currentTable())
            kind = 6;
        else if (c.hasSelection()) {
            const QTextCharFormat f = FormatOfChar(Document(), c.selectionStart());
            if (c.selectionEnd() - c.selectionStart() == 1 && f.isImageFormat()) {
                const int cls = PictureClass(f);
                kind = cls == 1 ? 4 : cls == 2 ? 5 : 0;
            } else {
                kind = SpansItems(c) ? 1 : 2;
            }
        }
        m_onCaretItemChange(kind);
    }
}

int TPvQjRVEditor::PictureClass(const QTextCharFormat& f) const
{
    const QString tag = f.stringProperty(PvPropItemName);
    if (!f.isImageFormat() || tag.isEmpty() || ItemKind(f) == ikVideo)
        return -1;
    const int cls = m_tags->GetItemCategory(tag);
    return cls == 0 ? -1 : cls;
}

bool TPvQjRVEditor::SpansItems(const QTextCursor& c) const
{
    const int start = c.selectionStart(), end = c.selectionEnd();
    if (Document()->findBlock(start) != Document()->findBlock(end))
        return true;
    int n = 0;
    const QTextBlock b = Document()->findBlock(start);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.position() < end && f.position() + f.length() > start)
            n += f.charFormat().isImageFormat() || f.charFormat().objectType() ? qMin(end, f.position() + f.length()) -
                                                                                   qMax(start, f.position())
                                                                             : 1;
    }
    return n > 1;
}

std::uint8_t TPvQjRVEditor::ItemKindAt(const QTextCursor& at)
{
    const QTextCursor c = Cursor();
    if (c.hasSelection() && SpansItems(c))
        return 1;
    if (at.currentTable())
        return 6;
    const QTextCharFormat f = FormatOfChar(Document(), at.position());
    if (f.isImageFormat()) {
        const int cls = PictureClass(f);
        if (cls == 1 || cls == 2) {
            QTextCursor select(Document());
            select.setPosition(at.position());
            select.setPosition(at.position() + 1, QTextCursor::KeepAnchor);
            m_control->setTextCursor(select);
            return std::uint8_t(cls + 3);
        }
        return 0;
    }
    return f.objectType() == 0 && at.block().length() > 1 ? 3 : 0;
}

void TPvQjRVEditor::ApplyDefaultFonts()
{
    if (!m_control)
        return;
    QFont display = m_control->document()->defaultFont();
    if (!m_fonts.Font1.Name.isEmpty())
        display.setFamily(m_fonts.Font1.Name);
    if (m_fonts.Font1.Size > 0)
        display.setPointSize(m_fonts.Font1.Size);
    m_control->document()->setDefaultFont(display);
    QPalette pal = m_control->palette();
    pal.setColor(QPalette::Text, FromBGR(m_fonts.Font1.Color));
    m_control->setPalette(pal);
    m_control->viewport()->update();
}

void TPvQjRVEditor::SetDefaultFont(const TPvQjDefaultFontRec& fonts)
{
    m_fonts = fonts;
    ApplyDefaultFonts();
}

void TPvQjRVEditor::SetEmoticonAutoChange(bool value)
{
    m_emoticonAutoChange = value;
    m_options.EmoticonAutoChange = value;
}

void TPvQjRVEditor::SetCtrlClickLinks(bool value)
{
    g_ctrlClickLinks = value;
    m_options.CtrlClickLinks = value;
}

void TPvQjRVEditor::SetShowBookmarks(bool value)
{
    m_showBookmarks = value;
    m_options.ShowBookmarks = value;
    if (m_objects) {
        m_objects->ShowBookmarks = value;
        Document()->markContentsDirty(0, Document()->characterCount());
    }
}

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

namespace {
// A new paragraph at c: like the one it splits, but a page break stays before the first part only.
void NewParagraph(QTextCursor& c)
{
    QTextBlockFormat f = c.blockFormat();
    f.clearProperty(QTextFormat::PageBreakPolicy);
    c.insertBlock(f);
}
} // namespace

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
    f.setFontWeight(font.Style & 1 ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.Style & 2);
    f.setFontUnderline(font.Style & 4);
    f.setFontStrikeOut(font.Style & 8);
    f.setForeground(FromBGR(font.Color & 0xFFFFFF));
    QTextCursor end(Document());
    end.movePosition(QTextCursor::End);
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar(0x2028))).replace(QLatin1Char('\n'), QChar(0x2028));
    end.insertText(t, f);
    c.endEditBlock();
}

void TPvQjRVEditor::AutoCorrectWord(const QString& word, bool)
{
    QTextCursor c = Cursor();
    const QString before = c.block().text().left(c.positionInBlock());
    const int space = int(before.lastIndexOf(QLatin1Char(' ')));
    c.setPosition(c.block().position() + space + 1, QTextCursor::KeepAnchor);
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

// ---- Paragraphs ----

void TPvQjRVEditor::ConvertParagraph(const std::function<void(QTextBlockFormat&)>& change)
{
    QTextCursor c = Cursor();
    const int start = c.selectionStart(), end = c.selectionEnd();
    c.beginEditBlock();
    for (QTextBlock b = Document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        change(f);
        QTextCursor bc(b);
        bc.setBlockFormat(f);
        if (b.contains(end))
            break;
    }
    c.endEditBlock();
}

void TPvQjRVEditor::ConvertAlignment(int alignment)
{
    static const Qt::Alignment map[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    ConvertParagraph([&](QTextBlockFormat& f) { f.setAlignment(map[alignment]); });
    ReportCaret();
}

void TPvQjRVEditor::SetParagraphBackColor(std::uint32_t color)
{
    m_pendingParaColor = color;
    ConvertParagraph([&](QTextBlockFormat& f) { f.setBackground(FromBGR(m_pendingParaColor)); });
}

void TPvQjRVEditor::ChangeIndent(int delta)
{
    QTextCursor c = Cursor();
    c.beginEditBlock();
    ConvertParagraph([&](QTextBlockFormat& f) { f.setLeftMargin(qBound(0.0, f.leftMargin() + delta, 240.0)); });
    // List paragraphs move one level.
    if (QTextList* list = c.currentList()) {
        QTextListFormat lf = list->format();
        const int indent = qBound(1, lf.indent() + (delta > 0 ? 1 : -1), 9);
        if (indent != lf.indent()) {
            lf.setIndent(indent);
            QTextBlockFormat bf = c.blockFormat();
            list->remove(c.block());
            c.setBlockFormat(bf);
            c.createList(lf);
        }
    }
    c.endEditBlock();
}

void TPvQjRVEditor::ApplyQuote()
{
    QTextCursor c = Cursor();
    c.beginEditBlock();
    if (c.hasSelection()) {
        int start = c.selectionStart(), end = c.selectionEnd();
        QTextCursor e(Document());
        e.setPosition(end);
        if (!e.atBlockEnd())
            e.insertBlock();
        QTextCursor s(Document());
        s.setPosition(start);
        if (!s.atBlockStart()) {
            s.insertBlock();
            ++start;
            ++end;
        }
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        m_control->setTextCursor(c);
    }
    ConvertParagraph([](QTextBlockFormat& f) {
        f.setTopMargin(20);
        f.setBottomMargin(20);
        f.setLeftMargin(20);
        f.setRightMargin(20);
        f.setProperty(PvPropParaStyleName, QStringLiteral("PV_BlockQuote"));
    });
    c.endEditBlock();
}

void TPvQjRVEditor::ShowParagraphDialog()
{
    QTextBlockFormat f = Cursor().blockFormat();
    if (PvQjRunParagraphDialog(m_control, f))
        Cursor().setBlockFormat(f);
}

void TPvQjRVEditor::ShowParagraphBordersDialog()
{
    QTextBlockFormat f = Cursor().blockFormat();
    if (PvQjRunParagraphBordersDialog(m_control, f))
        Cursor().setBlockFormat(f);
}

void TPvQjRVEditor::ShowBulletsNumberingDialog()
{
    bool numbered = false;
    if (PvQjRunListDialog(m_control, numbered))
        ToggleList(numbered);
}

void TPvQjRVEditor::ToggleList(bool numbered)
{
    QTextCursor c = Cursor();
    QTextList* current = c.currentList();
    const auto isBullet = [](QTextList* l) {
        const auto s = l->format().style();
        return s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle || s == QTextListFormat::ListSquare;
    };
    c.beginEditBlock();
    const int start = c.selectionStart(), end = c.selectionEnd();
    QList<QTextBlock> blocks;
    for (QTextBlock b = Document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        blocks.append(b);
        if (b.contains(end))
            break;
    }
    if (current && isBullet(current) != numbered) {
        for (const QTextBlock& b : blocks)
            if (QTextList* l = b.textList()) {
                l->remove(b);
                QTextCursor bc(b);
                QTextBlockFormat bf = bc.blockFormat();
                bf.setIndent(0);
                bc.setBlockFormat(bf);
            }
        c.endEditBlock();
        return;
    }
    const double margin = c.blockFormat().leftMargin();
    const int level = margin >= 1 ? qBound(0, int(qRound(margin / 24.0)), 8) : 0;
    QTextListFormat lf;
    lf.setIndent(level + 1);
    if (numbered) {
        lf.setStyle(QTextListFormat::ListDecimal);
        lf.setNumberSuffix(QStringLiteral("."));
    } else {
        static const QTextListFormat::Style styles[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                        QTextListFormat::ListSquare};
        lf.setStyle(styles[level % 3]);
    }
    // A numbered paragraph right before continues its list.
    QTextList* target = nullptr;
    if (numbered && !blocks.isEmpty()) {
        const QTextBlock prev = blocks.first().previous();
        if (prev.isValid() && prev.textList() && !isBullet(prev.textList()) &&
            prev.textList()->format().indent() == lf.indent())
            target = prev.textList();
    }
    for (const QTextBlock& b : blocks) {
        if (QTextList* l = b.textList())
            l->remove(b);
        if (target) {
            target->add(b);
        } else {
            QTextCursor bc(b);
            target = bc.createList(lf);
        }
    }
    c.endEditBlock();
}

std::int32_t TPvQjRVEditor::GetParagraphCount()
{
    if (!m_control)
        return 0;
    int count = 0;
    for (QTextFrame::iterator it = Document()->rootFrame()->begin(); !it.atEnd(); ++it)
        if (!it.currentFrame())
            ++count;
    return count;
}

// ---- Tables ----

void TPvQjRVEditor::ShowInsertTableDialog()
{
    int rows = 2, columns = 2;
    if (PvQjRunInsertTableDialog(m_control, rows, columns))
        InsertTable(rows, columns);
}

void TPvQjRVEditor::InsertTable(std::int32_t rows, std::int32_t columns)
{
    if (rows < 1 || columns < 1)
        return;
    QTextTableFormat f;
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(Qt::black);
    f.setCellSpacing(0);
    f.setBorderCollapse(true);
    f.setCellPadding(2);
    QTextTable* table = Cursor().insertTable(rows, columns, f);
    m_control->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    m_control->viewport()->update();
}

void TPvQjRVEditor::TableCommand(int command)
{
    QTextCursor c = Cursor();
    QTextTable* table = c.currentTable();
    if (!table || m_control->isReadOnly())
        return;
    m_suspendCaret = true;
    int row = 0, rows = 1, col = 0, cols = 1;
    if (c.hasComplexSelection())
        c.selectedTableCells(&row, &rows, &col, &cols);
    else {
        const QTextTableCell cell = table->cellAt(c);
        row = cell.row();
        col = cell.column();
        rows = cell.rowSpan();
        cols = cell.columnSpan();
    }
    c.beginEditBlock();
    switch (command) {
    case 0: table->insertColumns(col, 1); break;
    case 1: table->insertColumns(col + cols, 1); break;
    case 2: table->insertRows(row, 1); break;
    case 3: table->insertRows(row + rows, 1); break;
    case 4:
    case 5:
        if ((command == 4 && cols >= table->columns()) || (command == 5 && rows >= table->rows())) {
            QTextCursor whole = table->firstCursorPosition();
            whole.movePosition(QTextCursor::PreviousCharacter);
            whole.setPosition(table->lastCursorPosition().position() + 1, QTextCursor::KeepAnchor);
            whole.removeSelectedText();
        } else if (command == 4)
            table->removeColumns(col, cols);
        else
            table->removeRows(row, rows);
        break;
    case 6: table->mergeCells(row, col, rows, cols); break;
    case 7:
        for (int r = row; r < row + rows; ++r)
            for (int k = col; k < col + cols; ++k) {
                const QTextTableCell cell = table->cellAt(r, k);
                if (cell.row() == r && cell.column() == k && (cell.rowSpan() > 1 || cell.columnSpan() > 1))
                    table->splitCell(r, k, 1, 1);
            }
        break;
    default: break;
    }
    c.endEditBlock();
    m_suspendCaret = false;
    ReportCaret();
}

void TPvQjRVEditor::GetTableState(std::uint8_t& kind, std::uint8_t& cellAlignment)
{
    kind = 0;
    cellAlignment = 0;
    const QTextCursor c = Cursor();
    QTextTable* table = c.currentTable();
    if (!table)
        return;
    kind = 15;
    switch (table->cellAt(c).format().verticalAlignment()) {
    case QTextCharFormat::AlignTop: cellAlignment = 1; break;
    case QTextCharFormat::AlignMiddle: cellAlignment = 2; break;
    case QTextCharFormat::AlignBottom: cellAlignment = 3; break;
    default: break;
    }
}

void TPvQjRVEditor::SetTableProperty(std::int32_t value)
{
    const QTextCursor c = Cursor();
    QTextTable* table = c.currentTable();
    if (!table)
        return;
    QTextTableCell cell = table->cellAt(c);
    QTextCharFormat f = cell.format();
    switch ((value >> 8) & 0xFF) {
    case 1: f.setVerticalAlignment(QTextCharFormat::AlignTop); break;
    case 2: f.setVerticalAlignment(QTextCharFormat::AlignMiddle); break;
    case 3: f.setVerticalAlignment(QTextCharFormat::AlignBottom); break;
    default: f.clearProperty(QTextFormat::TextVerticalAlignment); break;
    }
    cell.setFormat(f);
}

// ---- Find and replace ----

namespace {
QTextDocument::FindFlags FindFlagsOf(const TPvQjSearchOptionsRec& options)
{
    QTextDocument::FindFlags flags;
    if (options.MatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.WholeWords)
        flags |= QTextDocument::FindWholeWords;
    if (!options.Down)
        flags |= QTextDocument::FindBackward;
    return flags;
}
} // namespace

int TPvQjRVEditor::SearchOnce(const QString& text, const TPvQjSearchOptionsRec& options, bool raise)
{
    QTextCursor c = Cursor();
    if (options.FromEdge && !options.Continued)
        c.movePosition(options.Down ? QTextCursor::Start : QTextCursor::End);
    const QTextDocument::FindFlags flags = FindFlagsOf(options);
    const QTextCursor found = text.isEmpty() ? QTextCursor() : Document()->find(text, c, flags);
    int code;
    if (!found.isNull()) {
        m_control->setTextCursor(found);
        m_find.Found = true;
        code = 0;
    } else if (text == m_find.SearchText && m_find.Found) {
        code = options.Down ? 3 : 2;
    } else {
        code = 1;
    }
    m_find.SearchText = text;
    m_find.Options = options;
    if (raise && m_onSearchResult)
        m_onSearchResult(code);
    return code;
}

void TPvQjRVEditor::FindText(const QString& text, const TPvQjSearchOptionsRec& options)
{
    if (!m_onSearchResult || !m_control)
        return;
    SearchOnce(text, options, true);
}

void TPvQjRVEditor::FindNext()
{
    TPvQjSearchOptionsRec o = m_find.Options;
    o.FromEdge = false;
    FindText(m_find.SearchText, o);
}

void TPvQjRVEditor::ReplaceText(const QString& text, const QString& replacement, const TPvQjSearchOptionsRec& options)
{
    if (!m_control || text.isEmpty())
        return;
    QTextCursor c = Cursor();
    const auto matches = [&](const QString& s) {
        return options.MatchCase ? s == text : s.toLower() == text.toLower();
    };
    int count = 0;
    c.beginEditBlock();
    if (c.hasSelection() && matches(c.selectedText())) {
        c.insertText(replacement);
        ++count;
        m_control->setTextCursor(c);
    }
    if (!options.ReplaceAll) {
        c.endEditBlock();
        FindText(text, options);
        return;
    }
    // One pass to the edge: each search starts after the last replacement, so a replacement
    // holding the search text is never searched again.
    const QTextDocument::FindFlags flags = FindFlagsOf(options);
    QTextCursor from = Cursor();
    if (options.FromEdge && !options.Continued && count == 0)
        from.movePosition(options.Down ? QTextCursor::Start : QTextCursor::End);
    else if (!options.Down)
        from.setPosition(from.selectionStart());
    while (true) {
        QTextCursor found = Document()->find(text, from, flags);
        if (found.isNull())
            break;
        const int start = found.selectionStart();
        found.insertText(replacement);
        ++count;
        from = found;
        if (!options.Down)
            from.setPosition(start);
    }
    c.endEditBlock();
    if (count > 0)
        m_find.Found = true;
    m_find.SearchText = text;
    m_find.Options = options;
    if (m_onReplaceAllDone)
        m_onReplaceAllDone(count);
}

// ---- Read-more marker and bookmarks ----

void TPvQjRVEditor::InsertObject(int objectType, const QString& tag, int kind)
{
    QTextCharFormat f;
    f.setObjectType(objectType);
    f.setProperty(PvPropItemName, tag);
    f.setProperty(PvPropItemKind, kind);
    Cursor().insertText(QString(QChar::ObjectReplacementCharacter), f);
}

bool TPvQjRVEditor::FindReadMore(QTextCursor& marker) const
{
    if (!m_control)
        return false;
    for (QTextBlock b = Document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.charFormat().objectType() == PvObjReadMore &&
                frag.charFormat().stringProperty(PvPropItemName) == PvQjIntroTag) {
                marker = QTextCursor(Document());
                marker.setPosition(frag.position());
                marker.setPosition(frag.position() + 1, QTextCursor::KeepAnchor);
                return true;
            }
        }
    return false;
}

void TPvQjRVEditor::InsertReadMoreTag()
{
    RemoveReadMoreTag();
    QTextCursor c = Cursor();
    c.beginEditBlock();
    InsertObject(PvObjReadMore, PvQjIntroTag, ikReadMore);
    c.endEditBlock();
}

bool TPvQjRVEditor::RemoveReadMoreTag()
{
    QTextCursor marker;
    if (!FindReadMore(marker))
        return false;
    int pos = Cursor().position();
    if (marker.selectionStart() < pos)
        --pos;
    marker.removeSelectedText();
    QTextCursor c(Document());
    c.setPosition(qMin(pos, Document()->characterCount() - 1));
    m_control->setTextCursor(c);
    return true;
}

bool TPvQjRVEditor::ReadMoreTagExists()
{
    QTextCursor marker;
    return FindReadMore(marker);
}

bool TPvQjRVEditor::ToggleReadMoreMarker()
{
    QTextCursor marker;
    if (!FindReadMore(marker))
        return false;
    QTextCharFormat f = marker.charFormat();
    const bool wasHidden = f.boolProperty(PvPropMarkerHidden);
    f.setProperty(PvPropMarkerHidden, !wasHidden);
    marker.setCharFormat(f);
    if (wasHidden)
        SelectTextBeforeReadMore();
    return wasHidden;
}

void TPvQjRVEditor::SelectTextBeforeReadMore()
{
    QTextCursor marker;
    if (!FindReadMore(marker))
        return;
    QTextCursor c(Document());
    c.setPosition(marker.selectionStart(), QTextCursor::KeepAnchor);
    m_control->setTextCursor(c);
    m_control->viewport()->update();
}

bool TPvQjRVEditor::FindBookmark(const QString& name, QTextCursor& at) const
{
    for (QTextBlock b = Document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (f.objectType() != PvObjBookmark)
                continue;
            // A fragment may hold several neighbouring bookmarks with equal formats.
            if (f.stringProperty(PvPropItemName) == name) {
                at = QTextCursor(Document());
                at.setPosition(frag.position());
                at.setPosition(frag.position() + 1, QTextCursor::KeepAnchor);
                return true;
            }
        }
    return false;
}

bool TPvQjRVEditor::GetCurrentBookmark(QString& name)
{
    QTextCursor c = Cursor();
    for (int pos : {c.position(), c.position() + 1}) {
        QTextCursor probe(Document());
        probe.setPosition(qMin(pos, Document()->characterCount() - 1));
        const QTextCharFormat f = probe.charFormat();
        if (f.objectType() == PvObjBookmark) {
            name = f.stringProperty(PvPropItemName);
            return true;
        }
    }
    return false;
}

void TPvQjRVEditor::InsertBookmark(const QString& name)
{
    if (name.isEmpty())
        return;
    InsertObject(PvObjBookmark, name, ikBookmark);
}

void TPvQjRVEditor::RenameBookmark(const QString& oldName, const QString& newName)
{
    QTextCursor at;
    if (!FindBookmark(oldName, at))
        return;
    QTextCharFormat f = at.charFormat();
    f.setProperty(PvPropItemName, newName);
    at.setCharFormat(f);
}

void TPvQjRVEditor::DeleteBookmark(const QString& name)
{
    QTextCursor at;
    if (FindBookmark(name, at))
        at.removeSelectedText();
}

void TPvQjRVEditor::GoToBookmark(const QString& name)
{
    QTextCursor at;
    if (!FindBookmark(name, at))
        return;
    at.setPosition(at.selectionStart());
    m_control->setTextCursor(at);
}

void TPvQjRVEditor::GetBookmarks(QStringList& names)
{
    names.clear();
    if (!m_control)
        return;
    for (QTextBlock b = Document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.charFormat().objectType() == PvObjBookmark)
                for (int i = 0; i < frag.length(); ++i)
                    names << frag.charFormat().stringProperty(PvPropItemName);
        }
}

// ---- Links ----

QTextCharFormat TPvQjRVEditor::LinkFormat(const QTextCharFormat& base, const QString& tag, const QString& title) const
{
    QTextCharFormat f = base;
    m_tags->LoadHyperlinkTag(tag);
    QString href;
    std::uint8_t kind = 0;
    m_tags->GetHyperlinkTarget(href, kind);
    f.setAnchor(true);
    f.setAnchorHref(href);
    f.setProperty(PvPropLinkTag, tag);
    f.setProperty(PvPropIsLink, true);
    if (title.isEmpty())
        f.clearProperty(PvPropHint);
    else
        f.setProperty(PvPropHint, title);
    if (!f.isImageFormat()) {
        f.setForeground(kLinkColor);
        f.setFontUnderline(true);
    }
    return f;
}

bool TPvQjRVEditor::GetHyperlinkInfo(TPvQjHyperlinkInfoRec& link)
{
    link = TPvQjHyperlinkInfoRec();
    QTextCursor c = Cursor();
    if (!c.hasSelection()) {
        // The link at the caret, or the one just before or after it.
        for (int pos : {c.position(), c.position() - 1}) {
            if (pos < 0)
                continue;
            QTextCursor probe(Document());
            probe.setPosition(pos);
            probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            const QTextCharFormat f = probe.charFormat();
            if (!IsLinkFormat(f) || probe.block() != c.block())
                continue;
            const QString tag = f.stringProperty(PvPropLinkTag);
            int a = pos, z = pos + 1;
            const QTextBlock b = c.block();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const int fa = frag.position(), fz = frag.position() + frag.length();
                if (frag.charFormat().stringProperty(PvPropLinkTag) != tag || !IsLinkFormat(frag.charFormat()))
                    continue;
                if (fz == a || (fa <= a && a < fz))
                    a = qMin(a, fa);
            }
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const int fa = frag.position(), fz = frag.position() + frag.length();
                if (frag.charFormat().stringProperty(PvPropLinkTag) == tag && IsLinkFormat(frag.charFormat()) &&
                    fa <= z && fz > z - 1)
                    z = qMax(z, fz);
            }
            c.setPosition(a);
            c.setPosition(z, QTextCursor::KeepAnchor);
            m_control->setTextCursor(c);
            break;
        }
    }
    link.Text = c.selectedText();
    if (!c.hasSelection())
        return false;
    const int start = c.selectionStart(), end = c.selectionEnd();
    const QTextBlock first = Document()->findBlock(start);
    const bool several = SpansItems(c);
    QTextCursor one(Document());
    one.setPosition(start);
    one.setPosition(start + 1, QTextCursor::KeepAnchor);
    link.SelectionKind = several ? 1 : one.charFormat().isImageFormat() ? 3 : 2;
    for (QTextBlock b = first; b.isValid() && b.position() <= end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.position() >= end || frag.position() + frag.length() <= start)
                continue;
            const QTextCharFormat f = frag.charFormat();
            if (!IsLinkFormat(f))
                continue;
            m_tags->ReadLinkTag(f.stringProperty(PvPropLinkTag), link);
        }
    return true;
}

void TPvQjRVEditor::SetHyperlink(const TPvQjHyperlinkInfoRec& link)
{
    const QString tag = m_tags->BuildHyperlinkTag(link);
    const QString title = m_tags->GetString(QStringLiteral("title"));
    QTextCursor c = Cursor();
    if (!link.Text.isEmpty() && !tag.isEmpty()) {
        c.insertText(link.Text, LinkFormat(m_control->currentCharFormat(), tag, title));
        m_control->setTextCursor(c);
        LeaveLink();
        return;
    }
    ApplyCharChange(c, [&](QTextCharFormat& f) {
        if (tag.isEmpty()) {
            f.setAnchor(false);
            f.clearProperty(QTextFormat::AnchorHref);
            f.clearProperty(PvPropLinkTag);
            f.clearProperty(PvPropIsLink);
            f.clearProperty(PvPropHint);
            if (!f.isImageFormat()) {
                f.clearForeground();
                f.setFontUnderline(false);
            }
        } else {
            f = LinkFormat(f, tag, title);
        }
    });
}

void TPvQjRVEditor::RemoveHyperlink()
{
    SetHyperlink(TPvQjHyperlinkInfoRec());
}

bool TPvQjRVEditor::OpenLink(const QString& tagText)
{
    m_tags->LoadHyperlinkTag(tagText);
    const TPvQjEditorTagType type = m_tags->GetTagType();
    QString href;
    std::uint8_t kind = 0;
    m_tags->GetHyperlinkTarget(href, kind);
    href = href.trimmed();
    if (type == ttLinkBookmark || href.startsWith(QLatin1Char('#'))) {
        const QString name = href.startsWith(QLatin1Char('#')) ? href.mid(1) : href;
        QTextCursor at;
        if (!FindBookmark(name, at))
            return false;
        GoToBookmark(name);
        return true;
    }
    const QUrl url(href);
    if (type == ttLinkFile || url.isLocalFile() || href.startsWith(QLatin1Char('/'))) {
        // Only a plain file that cannot run: no program, script or desktop entry.
        const QString path = url.isLocalFile() ? url.toLocalFile() : href;
        const QFileInfo fi(path);
        if (!fi.exists() || !fi.isFile() || fi.isSymLink() || fi.isExecutable() ||
            fi.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
    }
    return pv::openOutsideLink(href);
}

// ---- Pictures ----

bool TPvQjRVEditor::ReadPictureRecord(const QTextCharFormat& format, TPvQjArticlePictureRec& rec)
{
    rec = TPvQjArticlePictureRec();
    if (!format.isImageFormat() || ItemKind(format) == ikVideo)
        return false;
    const QTextImageFormat img = format.toImageFormat();
    const QImage image = Document()->resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
    TPvQjPictureItemView item;
    item.Tag = format.stringProperty(PvPropItemName);
    item.Linked = IsLinkFormat(format);
    item.LinkTag = format.stringProperty(PvPropLinkTag);
    item.OriginalHeight = image.height();
    item.OriginalWidth = image.width();
    item.Height = img.height() > 0 ? int(img.height()) : item.OriginalHeight;
    item.Width = img.width() > 0 ? int(img.width()) : item.OriginalWidth;
    return m_tags->ReadPictureItem(item, rec);
}

bool TPvQjRVEditor::GetSelectedPicture(TPvQjArticlePictureRec& picture)
{
    QTextCursor c = Cursor();
    QTextCursor probe(Document());
    const int pos = c.hasSelection() ? c.selectionStart() : c.position();
    probe.setPosition(pos);
    probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    if (!probe.charFormat().isImageFormat() && !c.hasSelection() && pos > 0) {
        probe.setPosition(pos - 1);
        probe.setPosition(pos, QTextCursor::KeepAnchor);
    }
    return ReadPictureRecord(probe.charFormat(), picture);
}

namespace {

// Decodes by content (or by the given format); any thread.
QImage DecodeImage(const QString& fileName, const QByteArray& format, int width, int height)
{
    QImage image;
    if (!fileName.isEmpty()) {
        QImageReader reader(fileName);
        reader.setDecideFormatFromContent(true);
        if (!format.isEmpty())
            reader.setFormat(format);
        image = reader.read();
    }
    // A missing or unreadable picture shows a placeholder at its size.
    return image.isNull() ? Placeholder(width > 0 ? width : 32, height > 0 ? height : 32) : image;
}

QByteArray DetectFormat(const QString& fileName)
{
    return Detector() && !fileName.isEmpty() ? Detector()(fileName).toLower().toLatin1() : QByteArray();
}

} // namespace

QImage TPvQjRVEditor::LoadImageFile(const QString& fileName, int width, int height)
{
    return DecodeImage(fileName, DetectFormat(fileName), width, height);
}

QString TPvQjRVEditor::AddImageResource(const QImage& image)
{
    const QString name = QStringLiteral("pvimg:%1").arg(m_nextImage++);
    Document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    return name;
}

QImage TPvQjRVEditor::ResolveItemImage(const QTextImageFormat& format)
{
    return LoadImageFile(ResolveItemFile(format), int(format.width()), int(format.height()));
}

QString TPvQjRVEditor::ResolveItemFile(const QTextImageFormat& format)
{
    const QString tag = format.stringProperty(PvPropItemName);
    if (ItemKind(format) == ikVideo) {
        bool found = false;
        TPvQjArticlePictureRec rec;
        if (m_onGetImageInfo)
            m_onGetImageInfo(-100001, found, rec);
        return found ? rec.Info.LocalFile : QString();
    }
    m_tags->LoadPictureTag(tag);
    const TPvQjEditorTagType type = m_tags->GetTagType();
    QString file;
    switch (type) {
    case ttImgLocalAlbum:
    case ttImgOnlineAlbum:
    case ttImgLocalLink: {
        const int id = m_tags->GetPictureId();
        if (id != 0) {
            bool found = false;
            TPvQjArticlePictureRec rec;
            if (m_onGetImageInfo)
                m_onGetImageInfo(id, found, rec);
            if (found)
                file = rec.Info.LocalFile;
        } else {
            file = m_tags->GetString(QStringLiteral("src"));
        }
        break;
    }
    case ttImgWebLink: {
        TPvQjArticlePictureRec rec;
        if (m_onResolvePicture)
            m_onResolvePicture(m_tags->GetString(QStringLiteral("src")), 1, rec);
        file = rec.Info.LocalFile;
        break;
    }
    case ttImgInvalid:
        if (m_onGetPlaceholderPicture)
            m_onGetPlaceholderPicture(2, file);
        break;
    case ttEmoEmbed:
    case ttEmoLink: {
        IPvQjEmoticonInfo* emo = nullptr;
        if (m_onGetEmoticon)
            m_onGetEmoticon(m_tags->GetString(QStringLiteral("pvtpid")), emo);
        if (emo) {
            auto held = pv::IntfPtr<IPvQjEmoticonInfo>::adopt(emo);
            file = held->GetLocalFile().isEmpty() ? held->GetPictureFile() : held->GetLocalFile();
        }
        break;
    }
    default:
        file = m_tags->GetString(QStringLiteral("src"));
        break;
    }
    return file;
}

void TPvQjRVEditor::ResolvePictures(QTextDocument* doc)
{
    // The handlers answer on this thread; the pictures decode on all cores.
    struct Job {
        QString name, file;
        QByteArray format;
        int width = 0, height = 0;
        QImage image;
    };
    std::vector<Job> jobs;
    QSet<QString> done;
    for (const QTextFormat& f : doc->allFormats()) {
        if (!f.isImageFormat())
            continue;
        const QTextImageFormat img = f.toImageFormat();
        const QString name = img.name();
        if (done.contains(name))
            continue;
        done.insert(name);
        const int n = name.startsWith(QLatin1String("pvimg:")) ? name.mid(6).toInt() : 0;
        m_nextImage = qMax(m_nextImage, n + 1);
        const QVariant existing = doc->resource(QTextDocument::ImageResource, QUrl(name));
        if (!existing.isNull() && !existing.value<QImage>().isNull())
            continue;
        const QString file = ResolveItemFile(img);
        jobs.push_back({name, file, DetectFormat(file), int(img.width()), int(img.height()), QImage()});
    }
    PvQjParallelFor(jobs.size(), [&](std::size_t i) {
        jobs[i].image = DecodeImage(jobs[i].file, jobs[i].format, jobs[i].width, jobs[i].height);
    });
    for (const Job& job : jobs)
        doc->addResource(QTextDocument::ImageResource, QUrl(job.name), job.image);
}

void TPvQjRVEditor::InsertPictureAt(const TPvQjArticlePictureRec& picture, bool select, bool replace)
{
    const QString tag = m_tags->BuildPictureTag(picture);
    const QString src = m_tags->GetString(QStringLiteral("src"));
    QString file = src;
    if (picture.Info.Kind == 2 || picture.Info.Kind == 3) {
        file = picture.Info.LocalFile;
        if (file.isEmpty() && m_onResolvePicture) {
            TPvQjArticlePictureRec rec = picture;
            m_onResolvePicture(src, 1, rec);
            file = rec.Info.LocalFile;
        }
    }
    const int h = m_tags->GetInteger(QStringLiteral("height"), 0), w = m_tags->GetInteger(QStringLiteral("width"), 0);
    const QString align = m_tags->GetString(QStringLiteral("align")).toLower();
    const QImage image = LoadImageFile(file, w, h);
    QTextImageFormat f;
    f.setName(AddImageResource(image));
    f.setProperty(PvPropItemName, tag);
    f.setProperty(PvPropItemKind, picture.Info.Kind >= 5 && picture.Info.Kind <= 6 ? ikEmoticon : ikPicture);
    if (w > 0)
        f.setWidth(w);
    if (h > 0)
        f.setHeight(h);
    if (align == QLatin1String("texttop") || align == QLatin1String("top"))
        f.setVerticalAlignment(QTextCharFormat::AlignTop);
    else if (align == QLatin1String("absmiddle") || align == QLatin1String("middle"))
        f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    else if (align == QLatin1String("baseline"))
        f.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    else if (align != QLatin1String("left") && align != QLatin1String("right"))
        f.setVerticalAlignment(QTextCharFormat::AlignBottom);
    if (picture.Info.Link.LinkKind != 255) {
        TPvQjHyperlinkInfoRec link = picture.Info.Link;
        if ((picture.Info.Kind == 0 || picture.Info.Kind == 4) && link.LinkKind == 4) {
            const QString address = QStringLiteral("pvhttp://P:%1").arg(picture.Id);
            bool found = false;
            for (auto& p : link.Properties)
                if (p.Name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0)
                    p.Value = address, found = true;
            if (!found)
                link.Properties.append({QStringLiteral("href"), address});
        }
        const QString linkTag = m_tags->BuildHyperlinkTag(link);
        f = LinkFormat(f, linkTag, m_tags->GetString(QStringLiteral("title"))).toImageFormat();
    }
    QTextCursor c = Cursor();
    c.beginEditBlock();
    if (replace) {
        QTextCursor probe(Document());
        probe.setPosition(c.hasSelection() ? c.selectionStart() : c.position());
        probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        if (!probe.charFormat().isImageFormat()) {
            c.endEditBlock();
            return;
        }
        c = probe;
    }
    const int at = c.hasSelection() ? c.selectionStart() : c.position();
    c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    c.endEditBlock();
    if (select) {
        c.setPosition(at);
        c.setPosition(at + 1, QTextCursor::KeepAnchor);
    }
    m_control->setTextCursor(c);
}

void TPvQjRVEditor::InsertPicture(const TPvQjArticlePictureRec& picture, bool select)
{
    InsertPictureAt(picture, select, false);
}

void TPvQjRVEditor::ReplacePicture(const TPvQjArticlePictureRec& picture)
{
    InsertPictureAt(picture, false, true);
}

void TPvQjRVEditor::ReplacePictureFile(const QString& oldSource, const QString& newFile)
{
    QTextCursor edit(Document());
    edit.beginEditBlock();
    const QImage image = LoadImageFile(newFile, 0, 0);
    QString resource;
    for (const int pos : ImagePositions()) {
        const QTextCharFormat f = FormatOfChar(Document(), pos);
        m_tags->AssignTagText(f.stringProperty(PvPropItemName));
        if (m_tags->GetString(QStringLiteral("src")) != oldSource)
            continue;
        m_tags->SetString(QStringLiteral("pvtpfile"), newFile);
        if (resource.isEmpty())
            resource = AddImageResource(image);
        QTextImageFormat img = f.toImageFormat();
        img.setName(resource);
        img.setProperty(PvPropItemName, m_tags->GetTagText());
        img.setWidth(image.width());
        img.setHeight(image.height());
        QTextCursor c(Document());
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        c.setCharFormat(img);
    }
    edit.endEditBlock();
}

void TPvQjRVEditor::InsertEmoticon(IPvQjEmoticonInfo* emoticon)
{
    if (!emoticon)
        return;
    const QString tag = m_tags->BuildEmoticonTag(emoticon);
    const QString file = emoticon->GetLocalFile().isEmpty() ? emoticon->GetPictureFile() : emoticon->GetLocalFile();
    const QImage image = LoadImageFile(file, 0, 0);
    QTextImageFormat f;
    f.setName(AddImageResource(image));
    f.setProperty(PvPropItemName, tag);
    f.setProperty(PvPropItemKind, int(ikEmoticon));
    f.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    f.setWidth(image.width());
    f.setHeight(image.height());
    QTextCursor c = Cursor();
    c.beginEditBlock();
    c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    c.endEditBlock();
    m_control->setTextCursor(c);
}

void TPvQjRVEditor::InsertVideo(const TPvJInsertVideoRec& video)
{
    // No player here: the item shows the video placeholder at the tag's size.
    const QString tag = m_tags->BuildVideoTag(video.MovieURL, video.Height, video.Width);
    QTextImageFormat f;
    f.setProperty(PvPropItemName, tag);
    f.setProperty(PvPropItemKind, int(ikVideo));
    f.setWidth(video.Width);
    f.setHeight(video.Height);
    f.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    f.setName(AddImageResource(ResolveItemImage(f)));
    QTextCursor c = Cursor();
    c.beginEditBlock();
    c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    c.endEditBlock();
    m_control->setTextCursor(c);
}

// ---- Keys and typing ----

void TPvQjRVEditor::LeaveLink()
{
    // New text continues in the style of the nearest plain text before the link.
    QTextCursor c = Cursor();
    QTextCharFormat plain;
    bool found = false;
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
                m_checkEmoticons = false;
                m_tags->LoadEmoticonTag(f.stringProperty(PvPropItemName));
                const QString shortcut = m_tags->GetShortcut();
                bool taken = false;
                if (!shortcut.isEmpty()) {
                    probe.beginEditBlock();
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
                return taken;
            }
        }
    }
    if (e->key() != Qt::Key_Backspace && !c.hasSelection() && c.position() > 0) {
        const QTextCharFormat before = FormatOfChar(Document(), c.position() - 1);
        const QTextCharFormat after = FormatOfChar(Document(), c.position());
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
    const QString before = c.block().text().left(c.positionInBlock());
    const QString last = before.right(1);
    bool trigger = false;
    m_onCheckEmoticonTrigger(last, trigger);
    if (!trigger || !m_onReplaceEmoticonShortcuts)
        return;
    const QString examined = before.right(7);
    bool found = false;
    IPvQjEmoticonInfo* raw = nullptr;
    m_onReplaceEmoticonShortcuts(examined, found, raw);
    auto emo = pv::IntfPtr<IPvQjEmoticonInfo>::adopt(raw);
    if (!found || !emo)
        return;
    const QString shortcut = emo->GetShortcut();
    if (shortcut.isEmpty() || !examined.endsWith(shortcut))
        return;
    c.beginEditBlock();
    c.setPosition(c.position() - int(shortcut.size()), QTextCursor::KeepAnchor);
    m_control->setTextCursor(c);
    InsertEmoticon(emo.get());
    c.endEditBlock();
    if (m_onEmoticonInserted)
        m_onEmoticonInserted(examined, true);
}

#include "PvQjRVEditor.moc"
