// The editing commands of the HTML editor: the selection, the read-more marker, links, pictures
// and bookmarks. They act on the editing view, or on the source text while it is shown.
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
// A picture fetched from a web address may not be larger than this.
constexpr std::int64_t kMaxWebPictureBytes = 20LL * 1024 * 1024;
} // namespace

// ---- Operations on the selection: they need the editing view ----

// While the source view is shown, the clipboard commands act on its text.
void TPvLkHTMLEditor::Cut()
{
    if (QPlainTextEdit* source = ActiveSource())
        source->cut();
    else
        Trigger(TPvLkHTMLEditView::Cut, "Cut");
}
void TPvLkHTMLEditor::Copy()
{
    if (QPlainTextEdit* source = ActiveSource())
        source->copy();
    else
        Trigger(TPvLkHTMLEditView::Copy, "Copy");
}
void TPvLkHTMLEditor::Paste()
{
    if (QPlainTextEdit* source = ActiveSource())
        source->paste();
    else
        Trigger(TPvLkHTMLEditView::Paste, "Paste");
}
void TPvLkHTMLEditor::SetAllCaps(bool value)
{
    Edit("formatting", QStringLiteral("window.pvCaps(%1)").arg(value ? QStringLiteral("true") : QStringLiteral("false")));
}
void TPvLkHTMLEditor::SetTextColor(std::uint32_t color) { Command("foreColor", HtmlColor(color)); }
void TPvLkHTMLEditor::SetTextBackColor(std::uint32_t color) { Command("hiliteColor", HtmlColor(color)); }
void TPvLkHTMLEditor::SetFontName(const QString& name) { Command("fontName", name); }
void TPvLkHTMLEditor::SetFontSize(std::int32_t size)
{
    if (size >= 1 && size <= 1638)
        Edit("formatting", QStringLiteral("window.pvSetSize(%1)").arg(size));
}
void TPvLkHTMLEditor::ClearFormatting() { Command("removeFormat"); }
void TPvLkHTMLEditor::RefreshTextStyleState()
{
    if (TPvLkHTMLEditView* v = View())
        v->ReportCaret();
}

void TPvLkHTMLEditor::RefreshParaStyleState()
{
    if (TPvLkHTMLEditView* v = View()) {
        m_lastAlignment = -1;
        v->ReportCaret();
    }
}

bool TPvLkHTMLEditor::ContextMenuAt(const QPoint& at)
{
    TPvLkHTMLEditView* v = View();
    if (!v || !m_onContextMenuRequest)
        return false;
    // The item kinds of the rich-text engine: 1 a selection holding items, 3 text, 4 a picture, 5 an emoticon,
    // 6 a table, 0 nothing.
    const QJsonObject o = QJsonDocument::fromJson(
                              v->Run(QStringLiteral("window.pvItemAt(%1, %2)").arg(at.x()).arg(at.y())).toUtf8())
                              .object();
    const QString what = o.value(QStringLiteral("kind")).toString();
    std::uint8_t kind = what == QLatin1String("items") ? 1 : what == QLatin1String("table") ? 6
                        : what == QLatin1String("text") ? 3 : 0;
    if (what == QLatin1String("picture")) {
        THtmlNode img;
        img.name = QStringLiteral("img");
        img.setAttr(PictureTagAttr, o.value(QStringLiteral("tag")).toString());
        TPvQjArticlePictureRec picture;
        kind = !ReadPicture(img, picture) ? 0 : picture.Info.Kind == 5 ? 5 : 4;
    }
    m_onContextMenuRequest(kind, at.x(), at.y());
    return true;
}

bool TPvLkHTMLEditor::DropFiles(const QPoint& at, QStringList& files)
{
    TPvLkHTMLEditView* v = View();
    if (!v || !m_onInsertPictures || m_readOnly)
        return false;
    // The pictures go where they were dropped.
    v->Run(QStringLiteral("(function(){ var r = document.caretRangeFromPoint(%1, %2); if (!r) return 'none';"
                          " getSelection().removeAllRanges(); getSelection().addRange(r); return 'ok'; })()")
               .arg(at.x())
               .arg(at.y()));
    TPvQjDragDropFilesArray list;
    for (const QString& file : files)
        list.append({file, false});
    m_onInsertPictures(list);
    files.clear();
    for (const auto& f : list)
        if (!f.Accepted)
            files << f.FileName;
    return files.isEmpty();
}

void TPvLkHTMLEditor::PastePicture()
{
    std::lock_guard lock(m_mutex);
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QImage image = clipboard ? clipboard->image() : QImage();
    if (image.isNull() || !m_onInsertPictures || m_readOnly)
        return;
    // Pasted pictures wait in a private folder of this editor until the entry has taken them in.
    if (!m_pasted) {
        m_pasted = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pvhtmlpaste-XXXXXX"));
        if (!m_pasted->isValid()) {
            m_pasted.reset();
            qWarning("The HTML editor has no folder for pasted pictures.");
            return;
        }
        QFile::setPermissions(m_pasted->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString file = m_pasted->filePath(QStringLiteral("pasted-%1.png").arg(++m_pastedCount));
    if (!image.save(file, "PNG")) {
        qWarning("The HTML editor could not keep the pasted picture.");
        return;
    }
    TPvQjDragDropFilesArray list{{file, false}};
    m_onInsertPictures(list);
    if (!list.first().Accepted)
        QFile::remove(file);
}

void TPvLkHTMLEditor::FetchPicture(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // Shown percent-encoded: the address comes from outside.
    const QString shown = url.toString(QUrl::FullyEncoded);
    if (m_readOnly || (!m_onInsertPictureFromURL && !m_onInsertPictures))
        return;
    const auto fail = [&](const QString& why) {
        ShowErrorMessage(QStringLiteral("The picture at %1 could not be fetched: %2").arg(shown, why),
                         m_view ? m_view->Widget()->window() : nullptr);
    };
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty()) {
        fail(QStringLiteral("only http and https addresses are fetched."));
        return;
    }
    if (!m_downloads) {
        try {
            m_downloads = pv::bindExport<IPvQjDownloadManager>(QStringLiteral("PvInetService"),
                                                               QStringLiteral("GetDownloadManager"));
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what()));
            return;
        }
        if (!m_downloads) {
            fail(QStringLiteral("the download service is not available."));
            return;
        }
        m_downloads->SetMaxBodySize(kMaxWebPictureBytes);
        m_fetchReceiver = new QObject;
    }
    TPvQjDownloadRequestRec request;
    request.URL = shown;
    QObject* receiver = m_fetchReceiver;
    request.OnComplete = [this, receiver](const TPvQjDownloadCompleteRec& done) {
        // On a download thread: the rest happens on the main thread, unless the editor went first.
        QMetaObject::invokeMethod(
            receiver,
            [this, done] {
                PictureFetched(done.URL, done.Action.ExecutionStatus.Success, done.Action.ExecutionStatus.ErrorMessage,
                               done.FileName);
            },
            Qt::QueuedConnection);
    };
    if (m_downloads->AddTask(request) == 0)
        fail(QStringLiteral("the download service has stopped."));
}

void TPvLkHTMLEditor::PictureFetched(const QString& url, bool success, const QString& message, const QString& file)
{
    QWidget* owner = m_view ? m_view->Widget()->window() : nullptr;
    QString why = message.isEmpty() ? QStringLiteral("the transfer failed.") : message;
    if (success) {
        QImageReader reader(file);
        reader.setDecideFormatFromContent(true);
        if (reader.canRead())
            why.clear();
        else
            why = QStringLiteral("it is not a picture.");
    }
    if (!why.isEmpty()) {
        if (success)
            QFile::remove(file);
        ShowErrorMessage(QStringLiteral("The picture at %1 could not be fetched: %2").arg(url, why), owner);
        return;
    }
    if (m_readOnly)
        return;
    if (m_onInsertPictureFromURL) {
        m_onInsertPictureFromURL(file);
        return;
    }
    TPvQjDragDropFilesArray list{{file, false}};
    m_onInsertPictures(list);
}

QString TPvLkHTMLEditor::ShownFile(const TPvQjArticlePictureRec& picture)
{
    QString file = !picture.Info.LocalFile.isEmpty() ? picture.Info.LocalFile : picture.Info.Source;
    // Album photos (kinds 0 and 1) are asked for again when their file is gone.
    if ((picture.Info.Kind == 0 || picture.Info.Kind == 1) && picture.Info.PhotoId != 0 && m_onCheckPicture
        && !QFile::exists(file)) {
        TPvQjArticlePictureRec found = picture;
        bool ok = false;
        m_onCheckPicture(picture.Info.PhotoId, found, ok);
        if (ok && QFile::exists(found.Info.LocalFile))
            file = found.Info.LocalFile;
    }
    // The page shows these formats itself; others (TIFF, TGA, ...) are shown as PNG when the owner converts.
    static const QList<QByteArray> shownByPage{"png", "jpeg", "jpg", "gif", "bmp", "webp", "ico", "svg"};
    if (m_onReservedEventB && QFile::exists(file)) {
        const QByteArray format = QImageReader::imageFormat(file);
        QString converted;
        if (!format.isEmpty() && !shownByPage.contains(format) && m_onReservedEventB(file, converted)
            && QFile::exists(converted))
            file = converted;
    }
    return file;
}

void TPvLkHTMLEditor::ReportCaret(const QString& state)
{
    const QJsonObject o = QJsonDocument::fromJson(state.toUtf8()).object();
    if (o.isEmpty())
        return;
    const QString align = o.value(QStringLiteral("align")).toString();
    const int code = align == QLatin1String("center") ? 1
                     : align == QLatin1String("right") || align == QLatin1String("end") ? 2
                     : align == QLatin1String("justify") ? 3 : 0;
    if (code != m_lastAlignment) {
        m_lastAlignment = code;
        if (m_onParaAlignmentChange)
            m_onParaAlignmentChange(std::uint8_t(code));
    }
    if (m_onCaretPositionChange) {
        TPvQjCaretStateRec caret;
        caret.Line = o.value(QStringLiteral("line")).toInt(1);
        caret.Column = o.value(QStringLiteral("column")).toInt(1);
        caret.ListKind = std::uint8_t(o.value(QStringLiteral("list")).toInt());
        caret.ListNo = o.value(QStringLiteral("listNo")).toInt(-1);
        m_onCaretPositionChange(caret);
    }
    const bool selected = o.value(QStringLiteral("selected")).toBool();
    if (m_onCaretItemChange) {
        std::uint8_t kind = 0;
        if (o.value(QStringLiteral("table")).toBool())
            kind = 6;
        else if (o.value(QStringLiteral("picture")).isString()) {
            THtmlNode img;
            img.name = QStringLiteral("img");
            img.setAttr(PictureTagAttr, o.value(QStringLiteral("picture")).toString());
            TPvQjArticlePictureRec picture;
            kind = !ReadPicture(img, picture) ? 0 : picture.Info.Kind == 5 ? 5 : 4;
        } else if (selected)
            kind = 2;
        m_onCaretItemChange(kind);
    }
    TPvQjFontInfoRec font;
    // The first family of the computed list, without its quotes.
    font.FontName = o.value(QStringLiteral("font")).toString().section(u',', 0, 0).trimmed().remove(u'"').remove(u'\'');
    font.Size = o.value(QStringLiteral("size")).toInt();
    static const QRegularExpression rgb(QStringLiteral("(\\d+)\\D+(\\d+)\\D+(\\d+)"));
    if (const auto m = rgb.match(o.value(QStringLiteral("color")).toString()); m.hasMatch())
        font.Color = m.captured(1).toUInt() | (m.captured(2).toUInt() << 8) | (m.captured(3).toUInt() << 16);
    font.Style = (o.value(QStringLiteral("bold")).toBool() ? 1 : 0) | (o.value(QStringLiteral("italic")).toBool() ? 2 : 0)
                 | (o.value(QStringLiteral("underline")).toBool() ? 4 : 0)
                 | (o.value(QStringLiteral("strikeThrough")).toBool() ? 8 : 0);
    font.SubSuperScript = o.value(QStringLiteral("superscript")).toBool() ? 1 : o.value(QStringLiteral("subscript")).toBool() ? 2 : 0;
    if (selected) {
        if (m_onTextStyleChange)
            m_onTextStyleChange(true, font);
        return;
    }
    if (m_onCurrentFontChange)
        m_onCurrentFontChange(font);
    if (m_onTextStyleChange)
        m_onTextStyleChange(false, TPvQjFontInfoRec());
}
void TPvLkHTMLEditor::IncreaseFontSize() { Edit("formatting", QStringLiteral("window.pvStepSize(1)")); }
void TPvLkHTMLEditor::DecreaseFontSize() { Edit("formatting", QStringLiteral("window.pvStepSize(-1)")); }
void TPvLkHTMLEditor::SetBold(bool value) { SetState(QStringLiteral("bold"), value); }
void TPvLkHTMLEditor::SetItalic(bool value) { SetState(QStringLiteral("italic"), value); }
void TPvLkHTMLEditor::SetUnderline(bool value) { SetState(QStringLiteral("underline"), value); }
void TPvLkHTMLEditor::SetStrikeOut(bool value) { SetState(QStringLiteral("strikeThrough"), value); }
void TPvLkHTMLEditor::SetSuperscript(bool value) { SetState(QStringLiteral("superscript"), value); }
void TPvLkHTMLEditor::SetSubscript(bool value) { SetState(QStringLiteral("subscript"), value); }
void TPvLkHTMLEditor::ShowFontDialog()
{
    TPvLkHTMLEditView* v = View();
    if (!v) {
        NeedsView("the font dialog");
        return;
    }
    const QJsonObject state = QJsonDocument::fromJson(v->Run(QStringLiteral("window.pvCaretState()")).toUtf8()).object();
    QFont font(state.value(QStringLiteral("font")).toString().section(u',', 0, 0).trimmed().remove(u'"').remove(u'\''));
    font.setPointSize(std::max(1, state.value(QStringLiteral("size")).toInt(m_fonts.Font1.Size)));
    if (PvQjRunFontDialog(v->Widget(), font))
        Edit("formatting", QStringLiteral("window.pvSetFont(%1, %2)").arg(JsonString(font.family())).arg(font.pointSize()));
}
void TPvLkHTMLEditor::InsertDate() { Command("insertText", QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)); }
void TPvLkHTMLEditor::InsertTime() { Command("insertText", QLocale().toString(QTime::currentTime(), QLocale::ShortFormat)); }
void TPvLkHTMLEditor::InsertDateTime() { Command("insertText", QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)); }
void TPvLkHTMLEditor::InsertHorizontalLine() { Command("insertHorizontalRule"); }
void TPvLkHTMLEditor::InsertPageBreak()
{
    // An empty element of its own, so that paragraphs typed after it do not each start a page.
    Command("insertHTML", QStringLiteral("<div style=\"page-break-before:always\" contenteditable=\"false\"></div>"));
}

void TPvLkHTMLEditor::InsertSymbol()
{
    TPvLkHTMLEditView* v = View();
    if (!v) {
        NeedsView("inserting");
        return;
    }
    QString symbol;
    if (!m_readOnly && PvQjRunSymbolDialog(v->Widget(), symbol))
        Command("insertText", symbol);
}
void TPvLkHTMLEditor::InsertLineBreak() { Command("insertLineBreak"); }
void TPvLkHTMLEditor::ShowInsertTableDialog()
{
    TPvLkHTMLEditView* v = View();
    if (!v) {
        NeedsView("tables");
        return;
    }
    int rows = 2, columns = 2;
    if (!m_readOnly && PvQjRunInsertTableDialog(v->Widget(), rows, columns))
        InsertTable(rows, columns);
}
void TPvLkHTMLEditor::InsertTable(std::int32_t rows, std::int32_t columns)
{
    if (rows < 1 || columns < 1 || rows > 1000 || columns > 100)
        return;
    QString html = QStringLiteral("<table border=\"1\" style=\"border-collapse:collapse\"><tbody>");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c)
            html += QStringLiteral("<td><br></td>");
        html += QStringLiteral("</tr>");
    }
    Command("insertHTML", html + QStringLiteral("</tbody></table>"));
}
void TPvLkHTMLEditor::TableOp(const char* op)
{
    Edit("tables", QStringLiteral("window.pvTable('%1')").arg(QLatin1String(op)));
}

void TPvLkHTMLEditor::InsertColumnLeft() { TableOp("colLeft"); }
void TPvLkHTMLEditor::InsertColumnRight() { TableOp("colRight"); }
void TPvLkHTMLEditor::InsertRowAbove() { TableOp("rowAbove"); }
void TPvLkHTMLEditor::InsertRowBelow() { TableOp("rowBelow"); }
void TPvLkHTMLEditor::DeleteColumns() { TableOp("deleteColumns"); }
void TPvLkHTMLEditor::DeleteRows() { TableOp("deleteRows"); }
void TPvLkHTMLEditor::MergeCells() { TableOp("merge"); }
void TPvLkHTMLEditor::SplitCells() { TableOp("split"); }

// Kind 15 inside a table; the cell's vertical alignment 1 top, 2 middle, 3 bottom, 0 not set.
void TPvLkHTMLEditor::GetTableState(std::uint8_t& kind, std::uint8_t& cellAlignment)
{
    kind = 0;
    cellAlignment = 0;
    TPvLkHTMLEditView* v = View();
    if (!v)
        return;
    const QString align = v->Run(QStringLiteral("window.pvTableState()")).toLower();
    if (align.isEmpty())
        return;
    kind = 15;
    cellAlignment = align == QLatin1String("top") ? 1 : align == QLatin1String("middle") ? 2 : align == QLatin1String("bottom") ? 3 : 0;
}

void TPvLkHTMLEditor::SetTableProperty(std::int32_t value)
{
    static const char* const aligns[] = {"", "top", "middle", "bottom"};
    const int code = (value >> 8) & 0xFF;
    Edit("tables", QStringLiteral("(function(){ var t = window.pvCells(); if (!t) return 'none'; t.cell.removeAttribute('valign');"
                                  " t.cell.style.verticalAlign = '%1'; if (!t.cell.getAttribute('style')) t.cell.removeAttribute('style');"
                                  " return 'ok'; })()")
                       .arg(QLatin1String(code >= 1 && code <= 3 ? aligns[code] : "")));
}
void TPvLkHTMLEditor::AlignLeft() { Command("justifyLeft"); }
void TPvLkHTMLEditor::AlignCenter() { Command("justifyCenter"); }
void TPvLkHTMLEditor::AlignRight() { Command("justifyRight"); }
void TPvLkHTMLEditor::Justify() { Command("justifyFull"); }
void TPvLkHTMLEditor::SetParagraphBackColor(std::uint32_t color)
{
    Edit("paragraph formatting", QStringLiteral("window.pvStyleBlocks({backgroundColor: '%1'})").arg(HtmlColor(color)));
}

void TPvLkHTMLEditor::ApplyFillColor(std::uint32_t color) { SetParagraphBackColor(color); }
void TPvLkHTMLEditor::ApplyQuote() { Command("formatBlock", QStringLiteral("blockquote")); }
bool TPvLkHTMLEditor::ReadBlockFormat(QTextBlockFormat& format)
{
    TPvLkHTMLEditView* v = View();
    if (!v || m_readOnly)
        return false;
    const QJsonObject o = QJsonDocument::fromJson(v->Run(QStringLiteral("window.pvBlockState()")).toUtf8()).object();
    if (o.isEmpty())
        return false;
    const QString align = o.value(QStringLiteral("align")).toString();
    format.setAlignment(align == QLatin1String("center")                                 ? Qt::AlignHCenter
                        : align == QLatin1String("right") || align == QLatin1String("end") ? Qt::AlignRight
                        : align == QLatin1String("justify")                              ? Qt::AlignJustify
                                                                                         : Qt::AlignLeft);
    format.setLeftMargin(o.value(QStringLiteral("left")).toDouble());
    format.setRightMargin(o.value(QStringLiteral("right")).toDouble());
    format.setTextIndent(o.value(QStringLiteral("indent")).toDouble());
    format.setTopMargin(o.value(QStringLiteral("top")).toDouble());
    format.setBottomMargin(o.value(QStringLiteral("bottom")).toDouble());
    if (o.value(QStringLiteral("ruled")).toBool())
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    return true;
}

void TPvLkHTMLEditor::WriteBlockFormat(const QTextBlockFormat& format)
{
    const Qt::Alignment a = format.alignment();
    QJsonObject css{{QStringLiteral("textAlign"), a & Qt::AlignHCenter ? QStringLiteral("center")
                                                  : a & Qt::AlignRight ? QStringLiteral("right")
                                                  : a & Qt::AlignJustify ? QStringLiteral("justify") : QStringLiteral("left")},
                    {QStringLiteral("marginLeft"), QStringLiteral("%1px").arg(format.leftMargin())},
                    {QStringLiteral("marginRight"), QStringLiteral("%1px").arg(format.rightMargin())},
                    {QStringLiteral("textIndent"), QStringLiteral("%1px").arg(format.textIndent())},
                    {QStringLiteral("marginTop"), QStringLiteral("%1px").arg(format.topMargin())},
                    {QStringLiteral("marginBottom"), QStringLiteral("%1px").arg(format.bottomMargin())},
                    {QStringLiteral("borderBottom"),
                     format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ? QStringLiteral("1px solid #000000") : QString()}};
    Edit("paragraph formatting",
         QStringLiteral("window.pvStyleBlocks(%1)").arg(QString::fromUtf8(QJsonDocument(css).toJson(QJsonDocument::Compact))));
}

void TPvLkHTMLEditor::ShowParagraphDialog()
{
    QTextBlockFormat format;
    if (!ReadBlockFormat(format)) {
        NeedsView("the paragraph dialog");
        return;
    }
    if (PvQjRunParagraphDialog(View()->Widget(), format))
        WriteBlockFormat(format);
}

void TPvLkHTMLEditor::ShowParagraphBordersDialog()
{
    QTextBlockFormat format;
    if (!ReadBlockFormat(format)) {
        NeedsView("the borders dialog");
        return;
    }
    if (PvQjRunParagraphBordersDialog(View()->Widget(), format))
        WriteBlockFormat(format);
}
void TPvLkHTMLEditor::ToggleBullets() { Command("insertUnorderedList"); }
void TPvLkHTMLEditor::ToggleNumbering() { Command("insertOrderedList"); }
void TPvLkHTMLEditor::ShowBulletsNumberingDialog()
{
    TPvLkHTMLEditView* v = View();
    if (!v || m_readOnly) {
        NeedsView("lists");
        return;
    }
    bool numbered = v->Run(QStringLiteral("String(document.queryCommandState('insertOrderedList'))")) == QLatin1String("true");
    if (!PvQjRunListDialog(v->Widget(), numbered))
        return;
    // The chosen kind of list, made only when the paragraphs are not in one already.
    const char* command = numbered ? "insertOrderedList" : "insertUnorderedList";
    if (v->Run(QStringLiteral("String(document.queryCommandState('%1'))").arg(QLatin1String(command))) != QLatin1String("true"))
        Command(command);
}
void TPvLkHTMLEditor::DecreaseIndent() { Command("outdent"); }
void TPvLkHTMLEditor::IncreaseIndent() { Command("indent"); }

std::int32_t TPvLkHTMLEditor::GetParagraphCount()
{
    std::lock_guard lock(m_mutex);
    const QString text = m_doc.PlainText();
    return text.isEmpty() ? 0 : std::int32_t(text.count(u'\n') + 1);
}

// No spell checker is part of the program.
void TPvLkHTMLEditor::SpellCheck() { qWarning("Spell checking is not available."); }
void TPvLkHTMLEditor::Thesaurus() { qWarning("The thesaurus is not available."); }
void TPvLkHTMLEditor::IgnoreMisspelled() {}
void TPvLkHTMLEditor::AddToDictionary(const QString&) {}
void TPvLkHTMLEditor::IgnoreAllMisspelled(const QString&) {}

void TPvLkHTMLEditor::FindText(const QString& text, const TPvQjSearchOptionsRec& options)
{
    TPvLkHTMLEditView* v = View();
    if (!v) {
        NeedsView("Find");
        return;
    }
    m_lastFind = text;
    m_lastFindOptions = options;
    const bool found = v->FindInPage(text, !options.Down, options.MatchCase);
    if (m_onSearchResult)
        m_onSearchResult(found ? 1 : 0);
}
void TPvLkHTMLEditor::FindNext()
{
    if (!m_lastFind.isEmpty())
        FindText(m_lastFind, m_lastFindOptions);
}
void TPvLkHTMLEditor::ReplaceText(const QString& text, const QString& replacement, const TPvQjSearchOptionsRec& options)
{
    std::lock_guard lock(m_mutex);
    TPvLkHTMLEditView* v = View();
    if (!v) {
        NeedsView("Replace");
        return;
    }
    if (text.isEmpty() || m_readOnly)
        return;
    const auto matches = [&](const QString& s) { return s.compare(text, options.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0; };
    int count = 0;
    if (matches(v->SelectedText())) {
        v->Exec(QStringLiteral("insertText"), replacement);
        ++count;
    }
    m_modified = m_modified || count > 0;
    if (!options.ReplaceAll) {
        FindText(text, options);
        return;
    }
    // One pass to the edge: each search goes on after the last replacement, so a replacement holding
    // the search text is never found again.
    if (options.FromEdge && !options.Continued && count == 0)
        v->Run(QStringLiteral("(function(){ var r = document.createRange(); r.selectNodeContents(document.body);"
                              " r.collapse(%1); var s = getSelection(); s.removeAllRanges(); s.addRange(r); return 'ok'; })()")
                   .arg(options.Down ? QStringLiteral("true") : QStringLiteral("false")));
    while (v->FindInPage(text, !options.Down, options.MatchCase, false)) {
        v->Exec(QStringLiteral("insertText"), replacement);
        if (!options.Down)
            v->Run(QStringLiteral("(function(){ var s = getSelection(); var n = %1;"
                                  " for (var i = 0; i < n; ++i) s.modify('move', 'backward', 'character'); return 'ok'; })()")
                       .arg(replacement.size()));
        if (++count > 1000000)
            break;
    }
    m_modified = m_modified || count > 0;
    m_lastFind = text;
    m_lastFindOptions = options;
    if (m_onReplaceAllDone)
        m_onReplaceAllDone(count);
}
void TPvLkHTMLEditor::SelectAll()
{
    if (QPlainTextEdit* source = ActiveSource())
        source->selectAll();
    else
        Trigger(TPvLkHTMLEditView::SelectAll, "selecting");
}

void TPvLkHTMLEditor::ReplacePictureFile(const QString& oldSource, const QString& newFile)
{
    std::lock_guard lock(m_mutex);
    Remember();
    if (m_doc.ReplacePictureFile(oldSource, newFile) > 0)
        Changed();
    else
        m_undo.removeLast();
}

void TPvLkHTMLEditor::GetSelectedText(QString& text)
{
    TPvLkHTMLEditView* v = View();
    text = v ? v->SelectedText() : QString();
}

void TPvLkHTMLEditor::InsertText(const QString& text, bool newParagraph)
{
    std::lock_guard lock(m_mutex);
    if (m_readOnly)
        return;
    if (TPvLkHTMLEditView* v = View()) {
        if (newParagraph)
            v->Exec(QStringLiteral("insertParagraph"));
        v->Exec(QStringLiteral("insertText"), text);
        m_modified = true;
        return;
    }
    // Without a caret the text goes to the end, as paragraphs of its own.
    QString html;
    for (const QString& line : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n'))
        html += QStringLiteral("<p>") + (line.isEmpty() ? QStringLiteral("<br>") : EscapeText(line)) + QStringLiteral("</p>");
    TPvLkHTMLDocument part;
    part.Parse(html);
    Remember();
    m_doc.Append(std::move(part));
    Changed();
}

void TPvLkHTMLEditor::InsertFormattedText(const QString& text, const TPvQjFontInfoRec&, bool newParagraph)
{
    InsertText(text, newParagraph);
}

void TPvLkHTMLEditor::AutoCorrectWord(const QString& word, bool)
{
    // The visual view has no spelling marks; in the source view the word at the caret is replaced.
    QPlainTextEdit* source = ActiveSource();
    if (!source || source->isReadOnly())
        return;
    QTextCursor c = source->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    if (!c.hasSelection())
        return;
    c.insertText(word);
    source->setTextCursor(c);
}

void TPvLkHTMLEditor::SetReadOnly(bool value)
{
    std::lock_guard lock(m_mutex);
    m_readOnly = value;
    if (m_source && m_source->thread() == QThread::currentThread())
        m_source->setReadOnly(value);
}

// ---- Read-more marker ----

void TPvLkHTMLEditor::SelectTextBeforeReadMore()
{
    TPvLkHTMLEditView* v = View();
    if (!v) {
        NeedsView("selecting");
        return;
    }
    v->Run(QStringLiteral("(function(){ var m = document.querySelector('[%1]'); if (!m) return 'none';"
                          " var r = document.createRange(); r.setStart(document.body, 0); r.setEndBefore(m);"
                          " var s = getSelection(); s.removeAllRanges(); s.addRange(r); return 'ok'; })()")
               .arg(ReadMoreAttr));
}

void TPvLkHTMLEditor::InsertReadMoreTag()
{
    std::lock_guard lock(m_mutex);
    if (TPvLkHTMLEditView* v = View()) {
        // One marker at most, at the caret.
        v->Run(QStringLiteral("document.querySelectorAll('[data-pvreadmore]').forEach(function(e){ e.remove(); }); 'ok'"));
        v->InsertHTML(ReadMoreMarkup);
        m_modified = true;
        return;
    }
    Remember();
    m_doc.AppendReadMore();
    Changed();
}

bool TPvLkHTMLEditor::RemoveReadMoreTag()
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    if (!m_doc.HasReadMore())
        return false;
    Remember();
    m_doc.RemoveReadMore();
    Changed();
    return true;
}

bool TPvLkHTMLEditor::ToggleReadMoreMarker()
{
    std::lock_guard lock(m_mutex);
    if (RemoveReadMoreTag())
        return false;
    InsertReadMoreTag();
    return true;
}

bool TPvLkHTMLEditor::ReadMoreTagExists()
{
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    return m_doc.HasReadMore();
}

// ---- Links, pictures, bookmarks: they need the editing view ----

bool TPvLkHTMLEditor::GetHyperlinkInfo(TPvQjHyperlinkInfoRec& link)
{
    link = TPvQjHyperlinkInfoRec();
    TPvLkHTMLEditView* v = View();
    if (!v)
        return false;
    const QJsonObject o = QJsonDocument::fromJson(
                              v->Run(QStringLiteral(
                                         "(function(){ var s = getSelection(); if (!s.rangeCount) return '{}';"
                                         " var n = s.anchorNode; while (n && n.nodeName != 'A' && n != document.body) n = n.parentNode;"
                                         " var a = n && n.nodeName == 'A' ? n : null;"
                                         " return JSON.stringify({text: a ? a.textContent : s.toString(),"
                                         "  href: a ? a.getAttribute('href') : null, tag: a ? a.getAttribute('%1') : null}); })()")
                                         .arg(LinkTagAttr))
                                  .toUtf8())
                              .object();
    link.Text = o.value(QStringLiteral("text")).toString();
    link.SelectionKind = link.Text.isEmpty() ? 0 : 2;
    if (o.value(QStringLiteral("href")).isNull() || o.value(QStringLiteral("href")).isUndefined())
        return false;
    link.Linked = 1;
    const auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    tags->LoadHyperlinkTag(o.value(QStringLiteral("tag")).toString());
    const TPvQjEditorTagType t = tags->GetTagType();
    link.LinkKind = t >= ttLinkURL && t <= ttLinkOrigin ? std::uint8_t(t - ttLinkURL) : 0;
    link.Target = o.value(QStringLiteral("href")).toString();
    if (link.Target.startsWith(PvQjOriginLinkMarker)) {
        link.LinkKind = 4;
        link.Target = link.Target.mid(PvQjOriginLinkMarker.size());
    }
    for (int i = 0; i < tags->GetCount(); ++i)
        if (tags->GetName(i).compare(QLatin1String("pvttype"), Qt::CaseInsensitive) != 0)
            link.Properties.append({tags->GetName(i), tags->GetValueFromIndex(i)});
    return true;
}

void TPvLkHTMLEditor::SetHyperlink(const TPvQjHyperlinkInfoRec& link)
{
    TPvLkHTMLEditView* v = View();
    if (!v) {
        NeedsView("links");
        return;
    }
    if (link.LinkKind == 255) {
        RemoveHyperlink();
        return;
    }
    const auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    QJsonObject attrs;
    for (const auto& p : link.Properties)
        if (!p.Name.isEmpty() && !IsOurAttribute(p.Name) && p.Name.compare(QLatin1String("href"), Qt::CaseInsensitive) != 0)
            attrs.insert(p.Name.toLower(), p.Value);
    attrs.insert(QStringLiteral("href"), link.LinkKind == 4 ? PvQjOriginLinkMarker + link.Target : link.Target);
    attrs.insert(LinkTagAttr, tags->BuildHyperlinkTag(link));
    const QString json = QString::fromUtf8(QJsonDocument(attrs).toJson(QJsonDocument::Compact));
    // The link is made with a stand-in address, then the made anchors get the real attributes.
    v->Run(QStringLiteral("(function(){ var attrs = %1; var s = getSelection();"
                          " if (s.isCollapsed) { var t = document.createTextNode(%2); s.getRangeAt(0).insertNode(t);"
                          "  var r = document.createRange(); r.selectNode(t);"
                          "  s.removeAllRanges(); s.addRange(r); }"
                          " document.execCommand('createLink', false, 'about:pvlink');"
                          " document.querySelectorAll('a[href=\"about:pvlink\"]').forEach(function(a){"
                          "  for (var k in attrs) a.setAttribute(k, attrs[k]); }); return 'ok'; })()")
               .arg(json, JsonString(link.Text.isEmpty() ? link.Target : link.Text)));
    m_modified = true;
}

void TPvLkHTMLEditor::RemoveHyperlink()
{
    Command("unlink");
}

bool TPvLkHTMLEditor::GetSelectedPicture(TPvQjArticlePictureRec& picture)
{
    picture = TPvQjArticlePictureRec();
    TPvLkHTMLEditView* v = View();
    if (!v)
        return false;
    // The picture at the start of the selection, or the one just before the caret.
    const QString html = v->Run(QStringLiteral(
        "(function(){ var s = getSelection(); if (!s.rangeCount) return ''; var r = s.getRangeAt(0);"
        " var at = function(c, i) { return c && c.childNodes ? c.childNodes[i] : null; };"
        " var n = at(r.startContainer, r.startOffset);"
        " if ((!n || n.nodeName != 'IMG') && r.collapsed) n = at(r.startContainer, r.startOffset - 1);"
        " return n && n.nodeName == 'IMG' ? n.outerHTML : ''; })()"));
    if (html.isEmpty())
        return false;
    TPvLkHTMLDocument one;
    one.Parse(html);
    const THtmlNode* img = &one.Root();
    while (img && !img->is("img"))
        img = img->children.empty() ? nullptr : img->children.front().get();
    if (!img || !ReadPicture(*img, picture))
        return false;
    // The picture's own size, for the properties dialog, when its tag does not carry it.
    if (picture.Info.OriginalHeight == 0 && picture.Info.OriginalWidth == 0 && m_onGetPhotoFile
        && !picture.Info.LocalFile.isEmpty())
        m_onGetPhotoFile(picture.Info.LocalFile, picture.Info.OriginalHeight, picture.Info.OriginalWidth);
    return true;
}
void TPvLkHTMLEditor::ReservedPictureOpA() {}
void TPvLkHTMLEditor::InsertPicture(const TPvQjArticlePictureRec& picture, bool)
{
    Command("insertHTML", PictureHtml(picture));
}

QString TPvLkHTMLEditor::PictureHtml(const TPvQjArticlePictureRec& picture)
{
    const auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    const QString shown = ShownFile(picture);
    QString html = QStringLiteral("<img src=\"%1\"").arg(EscapeAttribute(shown));
    if (picture.Info.Width > 0)
        html += QStringLiteral(" width=\"%1\"").arg(picture.Info.Width);
    if (picture.Info.Height > 0)
        html += QStringLiteral(" height=\"%1\"").arg(picture.Info.Height);
    return html + QStringLiteral(" %1=\"%2\">").arg(PictureTagAttr, EscapeAttribute(tags->BuildPictureTag(picture)));
}

void TPvLkHTMLEditor::ReplacePicture(const TPvQjArticlePictureRec& picture)
{
    TPvLkHTMLEditView* v = View();
    if (!v) {
        NeedsView("replacing pictures");
        return;
    }
    // The selected picture gives way to the new one; without one nothing changes.
    TPvQjArticlePictureRec old;
    if (!GetSelectedPicture(old))
        return;
    v->Run(QStringLiteral("(function(){ var s = getSelection(); var r = s.getRangeAt(0);"
                          " var n = r.startContainer.childNodes[r.startOffset];"
                          " if (!n || n.nodeName != 'IMG') { n = r.startContainer.childNodes[r.startOffset - 1]; }"
                          " var q = document.createRange(); q.selectNode(n); s.removeAllRanges(); s.addRange(q); return 'ok'; })()"));
    Command("insertHTML", PictureHtml(picture));
}

void TPvLkHTMLEditor::InsertEmoticon(IPvQjEmoticonInfo* emoticon)
{
    if (!emoticon)
        return;
    const auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    const QString file = emoticon->GetLocalFile().isEmpty() ? emoticon->GetPictureFile() : emoticon->GetLocalFile();
    Command("insertHTML", QStringLiteral("<img src=\"%1\" alt=\"%2\" %3=\"%4\">")
                              .arg(EscapeAttribute(file), EscapeAttribute(emoticon->GetShortcut()), PictureTagAttr,
                                   EscapeAttribute(tags->BuildEmoticonTag(emoticon))));
}

void TPvLkHTMLEditor::InsertVideo(const TPvJInsertVideoRec& video)
{
    // The embed markup comes from the owner; without one the video is a link to its address.
    QString markup;
    if (m_onGetVideoHTML)
        m_onGetVideoHTML(video.MovieURL, video.Height, markup, video.Width);
    if (markup.trimmed().isEmpty())
        markup = QStringLiteral("<a href=\"%1\">%2</a>")
                     .arg(EscapeAttribute(video.MovieURL), EscapeText(video.Text.isEmpty() ? video.MovieURL : video.Text));
    Command("insertHTML", markup);
}
std::int32_t TPvLkHTMLEditor::ReservedPictureOpB(std::int32_t) { return 0; }
void TPvLkHTMLEditor::ReservedPictureOpC(std::int32_t, std::int32_t) {}

// A bookmark is an anchor with a name and no address.
namespace {
const QString kBookmarks = QStringLiteral("var marks = Array.prototype.filter.call(document.querySelectorAll('a[name]'),"
                                          " function(a){ return !a.hasAttribute('href'); });");
} // namespace

bool TPvLkHTMLEditor::GetCurrentBookmark(QString& name)
{
    name.clear();
    TPvLkHTMLEditView* v = View();
    if (!v)
        return false;
    const QString script = QStringLiteral("(function(){ ") + kBookmarks + QStringLiteral(
        " var s = getSelection(); if (!s.rangeCount) return '[]'; var r = s.getRangeAt(0);"
        " var c = r.startContainer, i = r.startOffset, near = [];"
        " if (c.nodeType == 3) { if (i == 0) near.push(c.previousSibling); if (i == c.length) near.push(c.nextSibling); }"
        " else near.push(c.childNodes[i - 1], c.childNodes[i]);"
        " for (var k = 0; k < near.length; ++k) if (marks.indexOf(near[k]) >= 0) return JSON.stringify([near[k].name]);"
        " return '[]'; })()");
    const QJsonArray found = QJsonDocument::fromJson(v->Run(script).toUtf8()).array();
    if (found.isEmpty())
        return false;
    name = found.first().toString();
    return true;
}

void TPvLkHTMLEditor::InsertBookmark(const QString& name)
{
    std::lock_guard lock(m_mutex);
    TPvLkHTMLEditView* v = View();
    if (!v) {
        NeedsView("bookmarks");
        return;
    }
    if (name.isEmpty() || m_readOnly)
        return;
    v->Run(QStringLiteral("(function(){ var s = getSelection(); if (!s.rangeCount) return 'none';"
                          " var a = document.createElement('a'); a.setAttribute('name', %1);"
                          " var r = s.getRangeAt(0); r.collapse(true); r.insertNode(a); return 'ok'; })()")
               .arg(JsonString(name)));
    m_modified = true;
}

void TPvLkHTMLEditor::RenameBookmark(const QString& oldName, const QString& newName)
{
    std::lock_guard lock(m_mutex);
    if (TPvLkHTMLEditView* v = View()) {
        v->Run(QStringLiteral("(function(){ %1 for (var i = 0; i < marks.length; ++i) if (marks[i].name == %2)"
                              " { marks[i].setAttribute('name', %3); break; } return 'ok'; })()")
                   .arg(kBookmarks, JsonString(oldName), JsonString(newName)));
        m_modified = true;
    } else
        NeedsView("bookmarks");
}

void TPvLkHTMLEditor::DeleteBookmark(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (TPvLkHTMLEditView* v = View()) {
        v->Run(QStringLiteral("(function(){ %1 for (var i = 0; i < marks.length; ++i) if (marks[i].name == %2)"
                              " { marks[i].remove(); break; } return 'ok'; })()")
                   .arg(kBookmarks, JsonString(name)));
        m_modified = true;
    } else
        NeedsView("bookmarks");
}

void TPvLkHTMLEditor::GoToBookmark(const QString& name)
{
    if (TPvLkHTMLEditView* v = View())
        v->Run(QStringLiteral("(function(){ %1 for (var i = 0; i < marks.length; ++i) if (marks[i].name == %2) {"
                              " var r = document.createRange(); r.setStartBefore(marks[i]); r.collapse(true);"
                              " var s = getSelection(); s.removeAllRanges(); s.addRange(r);"
                              " marks[i].scrollIntoView(); break; } return 'ok'; })()")
                   .arg(kBookmarks, JsonString(name)));
    else
        NeedsView("bookmarks");
}

void TPvLkHTMLEditor::GetBookmarks(QStringList& names)
{
    names.clear();
    std::lock_guard lock(m_mutex);
    SyncFromSource();
    // In document order, from the stored form, so it works without a view too.
    std::function<void(const THtmlNode&)> walk = [&](const THtmlNode& n) {
        if (n.is("a") && n.hasAttr(QStringLiteral("name")) && !n.hasAttr(QStringLiteral("href")))
            names << n.attr(QStringLiteral("name"));
        for (const auto& c : n.children)
            walk(*c);
    };
    walk(m_doc.Root());
}

