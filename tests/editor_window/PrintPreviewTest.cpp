/*
 * Runs a real editor through its PDF and preview paths and reads the result back with the external
 * pdftotext tool, which must be on the path. The fixture builds a three-page document, and the
 * tests print it directly or step through it in a preview. The files are then judged by their
 * text, page breaks and word positions. The last test ends with printers that cannot be used and
 * with an emptied document.
 */
#include "common/TestSupport.h"
#include "editor/PvJPrintOptionRec.h"
#include "editor/PvQjRVEditor.h"
#include "editor/print/PvQjPrinterProvider.h"
#include "editor/print/frmPvQjPrintPreview.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Printing : ::testing::Test {
    // Declared before the editor so that it is destroyed after it, because the editor is given
    // this widget as its host window.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    pv::IntfPtr<TPvQjRVEditor> ed = pv::makeIntf<TPvQjRVEditor>();
    void SetUp() override
    {
        TfrmPvQjPrintPreview::Register();
        TPvQjDefaultFontRec fonts;
        fonts.Font1 = {QStringLiteral("DejaVu Sans"), 11, 0};
        fonts.Font2 = {QStringLiteral("Tahoma"), 10, 0};
        TPvQjCreateInfoRec info;
        info.Fonts = &fonts;
        ed->Initialize(info);
        host->resize(500, 700);
        ed->SetHostWindow(host.get());
        // Three pages: two page breaks.
        ed->InsertText(QStringLiteral("First page words"), false);
        ed->InsertPageBreak();
        ed->InsertText(QStringLiteral("Second page words"), false);
        ed->InsertPageBreak();
        ed->InsertText(QStringLiteral("Third page words"), false);
    }
    TPvJPrintOptionRec PdfOptions(const QString& file)
    {
        TPvJPrintOptionRec o;
        o.Title = QStringLiteral("My Summer Entry");
        // Dates are counted in days from 30 December 1899 with the time as a fraction, so 15 July
        // 2024 at noon becomes 45488.5.
        o.DateTime = double(QDate(1899, 12, 30).daysTo(QDate(2024, 7, 15))) + 0.5;
        o.PageNumbers = true;
        o.Printer = TPvQjPrinterProvider::PdfPrinterName();
        o.OutputFile = file;
        return o;
    }
};

QString PdfText(const QString& file)
{
    QProcess p;
    // The final dash sends the text to standard output, where it is read without a second file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(Printing, PrintsToPdfWithTitleDateAndPageNumbers)
{
    pvtest::TempFolder dir;
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    EXPECT_EQ(ed->Print(PdfOptions(pdf), false), 3);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("My Summer Entry"))) << text.toStdString();
    const QString date = QLocale::system().toString(QDate(2024, 7, 15), QLocale::ShortFormat);
    EXPECT_TRUE(text.contains(date)) << date.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Page 3")));
    EXPECT_FALSE(text.contains(QLatin1String("Page 4")));
    EXPECT_TRUE(text.contains(QLatin1String("Third page words")));
    // pdftotext ends a page with a form feed, so three of them mean exactly three pages, including
    // any that carry no text.
    EXPECT_EQ(text.count(QChar('\f')), 3);
}

// Each word of a PDF with its page (from 1) and its box in points.
struct PdfWord {
    int page;
    double xMin, yMin, xMax;
    QString text;
};
QList<PdfWord> PdfWords(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    QList<PdfWord> words;
    int page = 0;
    // Captures xMin, yMin, xMax and the word. The part up to the closing bracket swallows yMax,
    // which no test needs.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\n'))) {
        // The page element precedes its words, so counting it first gives the words of the first
        // page number 1.
        if (line.contains(QLatin1String("<page ")))
            ++page;
        const auto m = word.match(line);
        if (m.hasMatch())
            words.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4)});
    }
    return words;
}

TEST_F(Printing, TheTitleHeadsTheTextAndPagesKeepTwentyMillimetreMargins)
{
    pvtest::TempFolder dir;
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    ASSERT_EQ(ed->Print(PdfOptions(pdf), false), 3);
    const QList<PdfWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.isEmpty());
    // PDF units are points, 72 to the inch: 20 mm is about 56.7, so words must lie between roughly
    // 55.7 and 539.6 across, with one point of slack.
    const double margin = 20 / 25.4 * 72, pageWidth = 595.3;
    QList<int> titlePages;
    double titleTop = -1, firstTop = -1;
    for (const PdfWord& w : words) {
        SCOPED_TRACE(w.text.toStdString());
        EXPECT_GE(w.xMin, margin - 1);
        EXPECT_LE(w.xMax, pageWidth - margin + 1);
        EXPECT_GE(w.yMin, margin - 1);
        // Collects a page for each hit, so a title repeated on a later page would make the list
        // differ from a single 1.
        if (w.text == QLatin1String("Summer"))
            titlePages.append(w.page), titleTop = w.yMin;
        if (w.text == QLatin1String("First"))
            firstTop = w.yMin;
    }
    // The text starts at the left margin; the heading, once, above the first page's text.
    const auto first = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == QLatin1String("First"); });
    ASSERT_NE(first, words.end());
    EXPECT_NEAR(first->xMin, margin, 1.5);
    EXPECT_EQ(titlePages, QList<int>{1});
    EXPECT_LT(titleTop, firstTop);
}

TEST_F(Printing, PreviewPagesAndFailures)
{
    QList<QPair<int, int>> changes;
    ed->SetOnPreviewPageChange([&](std::int32_t page, std::int32_t count) { changes.append({page, count}); });
    ed->CreatePrintPreview(host.get());
    EXPECT_TRUE(ed->IsViewCreated(2));
    pvtest::TempFolder dir;
    EXPECT_EQ(ed->FormatPrintPreview(PdfOptions(dir.file(QStringLiteral("p.pdf")))), 3);
    EXPECT_EQ(ed->GetPageCount(), 3);
    struct Case {
        int command, page, shown;
    };
    // The rows share one preview and build on each other: last page 3, first 1, next 2, back 1,
    // and back again stays at 1. Command 4 goes to a given page and clamps it, 0 to 1 and 99 to 3.
    // The unknown command 9 returns 0.
    const Case cases[] = {{1, 0, 3}, {0, 0, 1}, {2, 0, 2}, {3, 0, 1}, {3, 0, 1}, {4, 0, 1}, {4, 99, 3}, {4, 2, 2}, {9, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ed->PreviewGoToPage(std::uint8_t(c.command), c.page), c.shown);
    }
    ASSERT_FALSE(changes.isEmpty());
    // Still page 2 of 3 from the row before the unknown command, which therefore reported no move
    // of its own.
    EXPECT_EQ(changes.last(), qMakePair(2, 3));
    ed->SetPrintPreviewZoom(2, 50);
    ed->SetPrintPreviewSize(300, 200);
    // Printing through the preview writes the same pages.
    const QString pdf = dir.file(QStringLiteral("preview.pdf"));
    // With a preview open the call returns 0 instead of the page count, so the file itself has to
    // prove that pages were written.
    EXPECT_EQ(ed->Print(PdfOptions(pdf), false), 0);
    EXPECT_TRUE(PdfText(pdf).contains(QLatin1String("Page 2")));
    ed->FreePrintPreview();
    EXPECT_FALSE(ed->IsViewCreated(2));

    // No printer: a clear failure, nothing written.
    TPvJPrintOptionRec none = PdfOptions(QString());
    EXPECT_THROW(ed->Print(none, false), EPvQjEditorError);
    none.Printer = QStringLiteral("No Such Printer");
    // Caught by hand instead of with EXPECT_THROW because the message must name the printer that
    // was asked for.
    try {
        ed->Print(none, false);
        ADD_FAILURE() << "printed without a printer";
    } catch (const EPvQjEditorError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("No Such Printer")));
    }

    // An empty document formats no page and prints nothing.
    ed->Clear();
    const QString empty = dir.file(QStringLiteral("empty.pdf"));
    EXPECT_EQ(ed->Print(PdfOptions(empty), false), 0);
    EXPECT_FALSE(QFile::exists(empty));
}

} // namespace
