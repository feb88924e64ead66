/*
 * Lays out a copy of a text document as A4 pages and paints them for both the preview and the
 * printer. FormatDocument comes first: it takes the copy, adds the title and breaks the text into
 * pages, and the page, zoom and print methods work on that result until ClearPrint drops it.
 * PaintPages scales the device to a fixed page space and calls DrawPage for each sheet, so preview
 * and paper share one layout.
 */
#include "editor/print/frmPvQjPrintPreview.h"

#include "editor/PvQjRVEditor.h"
#include "editor/print/PvQjPrinterProvider.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageSize>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QVBoxLayout>
#include <cmath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A4 at the document's 96 dots per inch, 20 mm margins.
constexpr double kPageWidth = 793.7, kPageHeight = 1122.5;
// 20 mm come to about 75.6 units, which leaves a text area of about 642.5 by 891.3 once both
// margins and the header and footer strips are taken off.
constexpr double kMargin = 20 / 25.4 * 96, kHeader = 40, kFooter = 40;
constexpr double kBodyWidth = kPageWidth - 2 * kMargin;
constexpr double kBodyHeight = kPageHeight - 2 * kMargin - kHeader - kFooter;

QString DateText(double value)
{
    // Values this low stand for no date, and the header then stays empty.
    if (value <= -69999.0)
        return QString();
    // The value counts days, turned here into milliseconds. The cast cuts towards zero, so half a
    // unit is added away from zero first: 10.6 gives 11 and -10.6 gives -11.
    const qint64 ms = qint64(value * 86400000.0 + (value >= 0 ? 0.5 : -0.5));
    const QDateTime dt(QDate(1899, 12, 30).startOfDay().addMSecs(ms));
    return QLocale::system().toString(dt, QLocale::ShortFormat);
}

} // namespace

// Without a host there is no preview widget and m_view stays null, yet formatting and printing
// still work. That is why the other methods test m_view.
TfrmPvQjPrintPreview::TfrmPvQjPrintPreview(const TPvQjDefaultFontRec& fonts, QWidget* host)
    : QWidget(host), m_fonts(fonts), m_host(host)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    if (host) {
        // The preview surface: the system's preview widget over this form's own page painter.
        m_previewPrinter = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        // PDF output lets the preview work without an installed printer. A4 and full page match
        // the page space used for painting, so nothing is offset or distorted.
        m_previewPrinter->setOutputFormat(QPrinter::PdfFormat);
        m_previewPrinter->setPageSize(QPageSize(QPageSize::A4));
        m_previewPrinter->setFullPage(true);
        m_view = new QPrintPreviewWidget(m_previewPrinter.get(), this);
        m_view->setObjectName(QStringLiteral("PreviewView"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        // The widget asks for its pages here, possibly before anything is formatted, hence the
        // test of m_doc. It gets one copy of the pages.
        connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
            QPainter painter;
            if (m_doc && painter.begin(printer))
                PaintPages(*printer, painter, 1, GetPageCount(), 1, true);
        });
        setGeometry(0, 0, host->width(), host->height());
        show();
    }
}

TfrmPvQjPrintPreview::~TfrmPvQjPrintPreview() = default;

// The caller owns the form through the returned pointer, while a host is also its Qt parent. The
// pointer must be released before the host is destroyed, as the host would otherwise delete the
// form itself.
void TfrmPvQjPrintPreview::Register()
{
    PvQjSetPrintPreviewFactory([](const TPvQjDefaultFontRec& fonts, QWidget* host) {
        return std::unique_ptr<IPvQjPrintPreviewForm>(new TfrmPvQjPrintPreview(fonts, host));
    });
}

int TfrmPvQjPrintPreview::FormatDocument(QTextDocument* document, const TPvJPrintOptionRec& options)
{
    m_options = options;
    // A copy, so the title, margin and page size set below do not reach the document being edited.
    // A null document becomes an empty one with no pages.
    m_doc.reset(document ? document->clone() : new QTextDocument);
    // The display font stands in for the document font on paper as on screen.
    if (document)
        m_doc->setDefaultFont(document->defaultFont());
    if (!m_doc->isEmpty())
        InsertTitle(options.Title);
    // The page margins are the only ones: the text starts on them.
    m_doc->setDocumentMargin(0);
    // The page is as large as the text area and not the paper, so the layout breaks the text
    // exactly where DrawPage cuts it.
    m_doc->setPageSize(QSizeF(kBodyWidth, kBodyHeight));
    m_doc->documentLayout(); // lays out
    // An empty QTextDocument still reports one page, so emptiness is tested first and gives 0.
    const int count = m_doc->isEmpty() ? 0 : m_doc->pageCount();
    m_page = count > 0 ? 1 : 0;
    if (m_view) {
        if (count > 0) {
            // Repaints through paintRequested, so the layout has to be complete by now.
            m_view->updatePreview();
            m_view->setCurrentPage(1);
        }
        m_view->setVisible(count > 0);
    }
    if (m_onPage)
        m_onPage(m_page, count);
    return count;
}

int TfrmPvQjPrintPreview::GetPageCount()
{
    return m_doc && !m_doc->isEmpty() ? m_doc->pageCount() : 0;
}

// Brings the page into range and returns the one reached: of 3 pages, 0 leads to 1 and 99 to 3.
// Without pages it returns 0 and reports nothing.
int TfrmPvQjPrintPreview::GoToPage(int page)
{
    const int count = GetPageCount();
    if (count == 0)
        return 0;
    m_page = qBound(1, page, count);
    if (m_view)
        m_view->setCurrentPage(m_page);
    if (m_onPage)
        m_onPage(m_page, count);
    return m_page;
}

// The height comes first here, while setGeometry takes the width first.
void TfrmPvQjPrintPreview::SetPreviewSize(int height, int width)
{
    setGeometry(0, 0, width, height);
}

// Kind 0 fits the whole page, 1 fits its width, and other kinds use the percentage, so 125 gives a
// factor of 1.25. A percentage of zero or less counts as 100.
void TfrmPvQjPrintPreview::SetZoomMode(int kind, int percent)
{
    m_zoomKind = kind;
    m_zoomPercent = percent > 0 ? percent : 100;
    if (!m_view)
        return;
    if (kind == 0)
        m_view->fitInView();
    else if (kind == 1)
        m_view->fitToWidth();
    else
        m_view->setZoomFactor(m_zoomPercent / 100.0);
}

qreal TfrmPvQjPrintPreview::ZoomFactor() const
{
    return m_view ? m_view->zoomFactor() : m_zoomPercent / 100.0;
}

// After this Print throws until FormatDocument runs again, whereas an empty formatted document
// makes it return quietly.
void TfrmPvQjPrintPreview::ClearPrint()
{
    m_doc.reset();
    m_page = 0;
    if (m_view)
        m_view->setVisible(false);
}

void TfrmPvQjPrintPreview::InsertTitle(const QString& title)
{
    // The heading: the first text's style, bold, 14 points, then an empty line in the same style.
    const QTextBlock first = m_doc->begin();
    QTextCharFormat heading = first.charFormat();
    {
        QTextCursor at(first);
        // Steps over the first character, because a cursor reports the format of the character
        // before it.
        at.movePosition(QTextCursor::NextCharacter);
        heading.merge(at.charFormat());
    }
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(14);
    // If the text begins with an image or a link, the title must not turn into an object or a link
    // as well.
    heading.clearProperty(QTextFormat::ObjectType);
    heading.setAnchor(false);
    heading.clearProperty(QTextFormat::AnchorHref);
    QTextCursor c(m_doc.get());
    c.movePosition(QTextCursor::Start);
    c.beginEditBlock();
    // Two breaks push the body down to the third block. The text behind an inserted break takes
    // the format given with it, so passing the first paragraph's format keeps the body as it was.
    c.insertBlock(first.blockFormat(), heading);
    c.insertBlock(first.blockFormat(), heading);
    c.movePosition(QTextCursor::Start);
    // The body keeps its first paragraph's format; the heading lines take a plain one.
    for (int line = 0; line < 2; ++line) {
        c.setBlockFormat(QTextBlockFormat());
        c.setBlockCharFormat(heading);
        c.movePosition(QTextCursor::NextBlock);
    }
    c.movePosition(QTextCursor::Start);
    c.insertText(title, heading);
    c.endEditBlock();
}

// Page 3 of an entry starting at 5 is number 7. An unknown format gives an empty text, and
// DrawPage then draws no number.
QString TfrmPvQjPrintPreview::PageNumberText(int page) const
{
    const int number = m_options.StartPage + page - 1;
    switch (m_options.PageNumberFormat) {
    case 0: return QString::number(number);
    case 1: return QStringLiteral("Page %1").arg(number);
    default: return QString();
    }
}

// Draws one page, counted from 1, in paper units. The header and number are placed relative to the
// paper; the painter is then moved for the text, so their order matters.
void TfrmPvQjPrintPreview::DrawPage(QPainter& painter, int page)
{
    painter.save();
    // Pixel sizes: the page space is 96 dots per inch whatever the device's resolution.
    QFont header = m_doc->defaultFont();
    // 12 points become 16 pixels. A font sized in pixels reports no point size and is taken as 10
    // points.
    header.setPixelSize(qRound((header.pointSizeF() > 0 ? header.pointSizeF() : 10) * 96 / 72));
    painter.setFont(header);
    painter.setPen(Qt::black);
    // The page header: the date, on the right; the title heads the text itself.
    painter.drawText(QRectF(kMargin, kMargin, kBodyWidth, kHeader / 2), Qt::AlignRight | Qt::AlignVCenter,
                     DateText(m_options.DateTime));
    if (m_options.PageNumbers) {
        const QString text = PageNumberText(page);
        if (!text.isEmpty()) {
            // The text area and the number's place in it; bottom places sit 50 units below its bottom.
            QFont numberFont(m_fonts.Font1.Name.isEmpty() ? header.family() : m_fonts.Font1.Name);
            numberFont.setPixelSize(qRound((m_fonts.Font1.Size > 0 ? m_fonts.Font1.Size : 10) * 96.0 / 72));
            painter.setFont(numberFont);
            const QFontMetricsF fm(numberFont);
            const double w = fm.horizontalAdvance(text), h = fm.height();
            const double L = kMargin, T = kMargin + kHeader, R = kMargin + kBodyWidth, B = kPageHeight - kMargin - kFooter;
            QPointF at;
            // 1 is top centre, just above the text, 3 bottom left and 4 bottom centre; other
            // values go to the bottom right.
            switch (m_options.PageNumberPosition) {
            case 1: at = QPointF(std::trunc((L + R - w) / 2), T - h); break;
            case 3: at = QPointF(L, B - h + 50); break;
            case 4: at = QPointF((L + R - w) / 2, B - h + 50); break;
            default: at = QPointF(R - w, B - h + 50); break;
            }
            painter.drawText(QRectF(at, QSizeF(w + 1, h)), Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    painter.translate(kMargin, kMargin + kHeader);
    // The laid-out text is one tall strip and this is the page's slice of it. For page 2 the slice
    // starts at about 891.3, and moving the painter up by that much brings it to the top of the
    // text area.
    const QRectF body(0, (page - 1) * kBodyHeight, kBodyWidth, kBodyHeight);
    painter.translate(0, -body.top());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = body;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    // Keeps lines of the neighbouring pages out of the header and footer.
    painter.setClipRect(body);
    m_doc->documentLayout()->draw(&painter, ctx);
    painter.restore();
}

// Expects a painter already begun on this printer and leaves ending it to the caller.
void TfrmPvQjPrintPreview::PaintPages(QPrinter& printer, QPainter& painter, int from, int to, int copies, bool collate)
{
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // The smaller ratio keeps the whole page on the paper. A4 at 300 dots per inch is about 2480
    // pixels wide, which gives about 3.12.
    const double scale = qMin(paper.width() / kPageWidth, paper.height() / kPageHeight);
    // Copies are laid out here: collated as whole sets, else each page repeated.
    QList<int> order;
    // Pages 1 to 2 in two copies come out as 1, 2, 1, 2 when collated and as 1, 1, 2, 2 otherwise.
    for (int c = 0; c < (collate ? copies : 1); ++c)
        for (int p = from; p <= to; ++p)
            for (int r = 0; r < (collate ? 1 : copies); ++r)
                order.append(p);
    bool first = true;
    for (int p : order) {
        // A painter starts on a fresh page, so a break is needed between pages but not before the
        // first, which would leave a blank sheet.
        if (!first)
            printer.newPage();
        first = false;
        painter.save();
        painter.translate(-page.left(), -page.top()); // draw in paper space
        painter.scale(scale, scale);
        DrawPage(painter, p);
        painter.restore();
    }
}

void TfrmPvQjPrintPreview::Print(const TPvJPrintOptionRec& options, bool showDialog)
{
    if (!m_doc)
        throw EPvQjEditorError(QStringLiteral("There is nothing formatted to print."));
    // The page number settings are taken afresh, while the title and date remain those given to
    // FormatDocument.
    m_options.PageNumbers = options.PageNumbers;
    m_options.StartPage = options.StartPage;
    m_options.PageNumberPosition = options.PageNumberPosition;
    m_options.PageNumberFormat = options.PageNumberFormat;
    const int count = GetPageCount();
    if (count == 0)
        return;
    int from = 1, to = count, copies = qMax(1, options.Copies);
    bool collate = options.Collate;
    // The range from the options counts just when no dialog is shown. Of 3 pages, 2 to 9 prints 2
    // and 3, and 5 to 9 prints nothing, before a printer is even created.
    if (!showDialog && options.PrintRange) {
        if (options.ToPage < options.FromPage || options.FromPage < 1)
            throw EPvQjEditorError(QStringLiteral("Please specify a reasonable Print Range."));
        from = options.FromPage;
        to = qMin(count, options.ToPage);
        if (from > count)
            return; // the range lies past this entry's pages
    }
    auto printer = TPvQjPrinterProvider::NewPrinter(options);
    printer->setDocName(options.Title);
    if (showDialog) {
        printer->setFromTo(1, count);
        QPrintDialog dlg(printer.get(), this);
        dlg.setMinMax(1, count);
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dlg.exec() != QDialog::Accepted)
            return;
        if (printer->printRange() == QPrinter::Selection)
            return;
        // A first page of 0 means none was set, and the full range stays.
        if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
            from = qMax(1, printer->fromPage());
            to = qMin(count, printer->toPage());
        }
        copies = qMax(1, printer->copyCount());
        collate = printer->collateCopies();
    }
    // The copies are already in the page order PaintPages builds. Left at 3, the printer would
    // turn 3 copies into 9, so this comes after the count has been read.
    printer->setCopyCount(1);
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw EPvQjEditorError(QStringLiteral("The printer \"%1\" could not be started.").arg(options.Printer));
    PaintPages(*printer, painter, from, to, copies, collate);
    // Ending the painter finishes the job, and a failure there is reported to the caller as an
    // exception.
    if (!painter.end())
        throw EPvQjEditorError(QStringLiteral("The printer \"%1\" failed.").arg(options.Printer));
}
