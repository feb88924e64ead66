/*
 * Shows a text document as A4 pages on screen and prints it with the same drawing code.
 * FormatDocument comes first: it keeps a private copy laid out at the size of the page body, plus
 * the options for header and footer. GoToPage and SetZoomMode change what paintEvent shows, and
 * Print walks the page range. Both paintEvent and Print scale the painter to one fixed page space
 * and call DrawPage, so screen and paper break pages alike. Pages count from 1, and 0 means there
 * is none to show.
 */
#include "editor_window/frmPvQjPrintPreview.h"

#include "editor/PvQjRVEditor.h"
#include "editor_window/PvQjPrinterProvider.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace {

// A4 at the document's 96 dots per inch.
constexpr double kPageWidth = 793.7, kPageHeight = 1122.5;
constexpr double kMargin = 60, kHeader = 56, kFooter = 40;
// Header and footer lie inside the margins: the body is 793.7 - 120 = 673.7 wide and 1122.5 - 120
// - 56 - 40 = 906.5 high.
constexpr double kBodyWidth = kPageWidth - 2 * kMargin;
constexpr double kBodyHeight = kPageHeight - 2 * kMargin - kHeader - kFooter;

QString DateText(double value)
{
    if (value <= -69999.0)
        return QString();
    // The cast cuts towards zero, so half a millisecond is added away from zero to round. A value
    // of 2.75 gives 237600000 ms, which is 18:00 on 1 January 1900.
    const qint64 ms = qint64(value * 86400000.0 + (value >= 0 ? 0.5 : -0.5));
    const QDateTime dt(QDate(1899, 12, 30).startOfDay().addMSecs(ms));
    return QLocale::system().toString(dt, QLocale::ShortFormat);
}

} // namespace

TfrmPvQjPrintPreview::TfrmPvQjPrintPreview(const TPvQjDefaultFontRec& fonts, QWidget* host)
    : QWidget(host), m_fonts(fonts), m_host(host)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    if (host) {
        setGeometry(0, 0, host->width(), host->height());
        show();
    }
}

TfrmPvQjPrintPreview::~TfrmPvQjPrintPreview() = default;

void TfrmPvQjPrintPreview::Register()
{
    // The returned pointer owns the form although it is also a child of host, so it has to be
    // released before host is destroyed.
    PvQjSetPrintPreviewFactory([](const TPvQjDefaultFontRec& fonts, QWidget* host) {
        return std::unique_ptr<IPvQjPrintPreviewForm>(new TfrmPvQjPrintPreview(fonts, host));
    });
}

int TfrmPvQjPrintPreview::FormatDocument(QTextDocument* document, const TPvJPrintOptionRec& options)
{
    m_options = options;
    // A copy, so that the page size set below does not reflow the caller's document.
    m_doc.reset(document ? document->clone() : new QTextDocument);
    // The display font stands in for the document font on paper as on screen.
    if (document)
        m_doc->setDefaultFont(document->defaultFont());
    m_doc->setPageSize(QSizeF(kBodyWidth, kBodyHeight));
    m_doc->documentLayout(); // lays out
    // An empty document still reports one page, so emptiness is tested first to give 0.
    const int count = m_doc->isEmpty() ? 0 : m_doc->pageCount();
    m_page = count > 0 ? 1 : 0;
    update();
    if (m_onPage)
        m_onPage(m_page, count);
    return count;
}

int TfrmPvQjPrintPreview::GetPageCount()
{
    return m_doc && !m_doc->isEmpty() ? m_doc->pageCount() : 0;
}

// Pages out of range are clamped: with 4 pages, 0 goes to 1 and 9 to 4. With nothing formatted it
// returns 0 and does not call m_onPage.
int TfrmPvQjPrintPreview::GoToPage(int page)
{
    const int count = GetPageCount();
    if (count == 0)
        return 0;
    m_page = qBound(1, page, count);
    update();
    if (m_onPage)
        m_onPage(m_page, count);
    return m_page;
}

void TfrmPvQjPrintPreview::SetPreviewSize(int height, int width)
{
    resize(width, height);
}

void TfrmPvQjPrintPreview::SetZoomMode(int kind, int percent)
{
    m_zoomKind = kind;
    m_zoomPercent = percent > 0 ? percent : 100;
    update();
}

void TfrmPvQjPrintPreview::ClearPrint()
{
    m_doc.reset();
    m_page = 0;
    update();
}

void TfrmPvQjPrintPreview::DrawPage(QPainter& painter, int page)
{
    painter.save();
    // Pixel sizes: the page space is 96 dots per inch whatever the device's resolution.
    QFont header = m_doc->defaultFont();
    // 12 points become 16 pixels. A font set in pixels reports no point size, and 10 points, or 13
    // pixels, are used instead.
    header.setPixelSize(qRound((header.pointSizeF() > 0 ? header.pointSizeF() : 10) * 96 / 72));
    painter.setFont(header);
    painter.setPen(Qt::black);
    const double line = (kHeader - 10) / 2;
    painter.drawText(QRectF(kMargin, kMargin, kBodyWidth, line), Qt::AlignLeft | Qt::AlignVCenter, m_options.Title);
    painter.drawText(QRectF(kMargin, kMargin + line, kBodyWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                     DateText(m_options.DateTime));
    painter.drawLine(QPointF(kMargin, kMargin + kHeader - 6), QPointF(kMargin + kBodyWidth, kMargin + kHeader - 6));
    if (m_options.PageNumbers) {
        const QRectF footer(kMargin, kPageHeight - kMargin - kFooter + 10, kBodyWidth, kFooter - 10);
        // A StartPage of 5 puts "Page 7" on the third page; 0 counts as 1.
        painter.drawText(footer, Qt::AlignCenter,
                         QStringLiteral("Page %1").arg(qMax(1, m_options.StartPage) + page - 1));
    }
    painter.translate(kMargin, kMargin + kHeader);
    // The layout is one tall strip. Page 2 is the part from 906.5 to 1813, moved up by 906.5 to
    // land under the header, and the clip keeps the neighbouring pages' lines out.
    const QRectF body(0, (page - 1) * kBodyHeight, kBodyWidth, kBodyHeight);
    painter.translate(0, -body.top());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = body;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    painter.setClipRect(body);
    m_doc->documentLayout()->draw(&painter, ctx);
    painter.restore();
}

void TfrmPvQjPrintPreview::Print(const TPvJPrintOptionRec& options, bool showDialog)
{
    if (!m_doc)
        throw EPvQjEditorError(QStringLiteral("There is nothing formatted to print."));
    // These options set up the printer only; title, date and numbering come from those given to
    // FormatDocument.
    auto printer = TPvQjPrinterProvider::NewPrinter(options);
    if (showDialog) {
        QPrintDialog dlg(printer.get(), this);
        if (dlg.exec() != QDialog::Accepted)
            return;
    }
    const int count = GetPageCount();
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw EPvQjEditorError(QStringLiteral("The printer could not be started."));
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
    const double scale = qMin(paper.width() / kPageWidth, paper.height() / kPageHeight);
    int from = 1, to = count;
    // A range past the end is cut: 3 to 9 of 5 pages prints 3 to 5.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        from = qMax(1, printer->fromPage());
        to = qMin(count, printer->toPage());
    }
    const QRectF page = printer->pageRect(QPrinter::DevicePixel);
    for (int p = from; p <= to; ++p) {
        if (p > from)
            printer->newPage();
        painter.save();
        painter.translate(-page.left(), -page.top()); // draw in paper space
        painter.scale(scale, scale);
        DrawPage(painter, p);
        painter.restore();
    }
    painter.end();
}

void TfrmPvQjPrintPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_doc || m_page < 1)
        return;
    double scale = m_zoomPercent / 100.0;
    // Kind 0 fits the whole page and kind 1 its width, both ignoring the percentage. The 20 pixels
    // are the gap of 10 on each side.
    if (m_zoomKind == 0)
        scale = qMin((width() - 20) / kPageWidth, (height() - 20) / kPageHeight);
    else if (m_zoomKind == 1)
        scale = (width() - 20) / kPageWidth;
    painter.translate(10, 10);
    painter.scale(scale, scale);
    painter.fillRect(QRectF(0, 0, kPageWidth, kPageHeight), Qt::white);
    DrawPage(painter, m_page);
}
