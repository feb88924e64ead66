// Printing and the print preview of the HTML editing mode, read back from the PDF files they write.
#include "EditViewFixture.h"
#include "common/TestSupport.h"
#include "editor/PvJPrintOptionRec.h"
#include "editor/print/PvQjPrinterProvider.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <thread>

namespace {

using htmltest::As;
using htmltest::Export;
using htmltest::Shown;

// Runs a command line tool to its end and returns its standard output decoded as UTF-8.
// waitForFinished also returns false when the program cannot be started, so a tool that is not
// installed fails the test with its name, and the caller then goes on with whatever was read,
// usually an empty string.
QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's pages as text.
QStringList PdfPages(const QString& file)
{
    // pdftotext writes to standard output because of the "-" and ends each page with a form feed.
    // A two-page file therefore splits into three parts, the last one blank, and that part has to
    // go before the list's size can serve as the page count.
    QStringList pages = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}).split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The pictures drawn in the PDF (one line each after the list's two heading lines).
int PdfPictures(const QString& file)
{
    const QStringList lines = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(u'\n', Qt::SkipEmptyParts);
    // One picture gives three lines, and 3 - 2 = 1. When the tool printed nothing, 0 - 2 would be
    // negative, so the count is held at 0.
    return std::max(0, int(lines.size()) - 2);
}

TPvJPrintOptionRec PdfOptions(const QString& file)
{
    TPvJPrintOptionRec o;
    o.Title = QStringLiteral("Harbour Walk");
    // The date is a count of days from 30 December 1899 with the time of day as the fraction: 15
    // July 2024 at noon is 45488.5.
    o.DateTime = double(QDate(1899, 12, 30).daysTo(QDate(2024, 7, 15))) + 0.5;
    o.PageNumbers = true;
    o.Printer = TPvQjPrinterProvider::PdfPrinterName();
    // The PDF printer needs this path to print. With an empty one Print returns 0, while
    // FormatPrintPreview still lays out the pages, and the tests below use both.
    o.OutputFile = file;
    return o;
}

// Two pages around a page break, with a video, the read-more marker, a table and a picture.
QString Entry(const QString& picture)
{
    return QStringLiteral("<p>First page words</p><iframe src=\"https://v.example/embed/42\"></iframe>"
                          "<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>"
                          "<table border=\"1\"><tr><td>cell one</td><td>cell two</td></tr></table>"
                          "<p><img src=\"%1\" data-pvtag=\"pvttype=imgLocalLink|pvtpid=7\"></p>"
                          "<p style=\"page-break-before:always\">Second page words</p>")
        .arg(picture);
}

QString RedPicture(pvtest::TempFolder& dir)
{
    const QString file = dir.file(QStringLiteral("red.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(file));
    return file;
}

} // namespace

TEST(HTMLEditorPrinting, PrintsTheEntryToPaperWithoutAView)
{
    pvtest::TempFolder dir;
    Shown s(Entry(RedPicture(dir)), false);
    const QString pdf = dir.file(QStringLiteral("walk.pdf"));
    // Print returns the number of pages, here 2 because the last paragraph of the entry forces a
    // page break before itself.
    EXPECT_EQ(s.ed->Print(PdfOptions(pdf), false), 2);
    // View 2 is the print form: the preview test sees it appear with CreatePrintPreview and go
    // with FreePrintPreview. Here Print is called with no preview open, so nothing may be left
    // behind.
    EXPECT_FALSE(s.ed->IsViewCreated(2)) << "the form of one print goes with it";
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    // The heading and the page number come from the options, not from the entry. The iframe cannot
    // play on paper, so its address has to be readable in its place.
    for (const char* part : {"Harbour Walk", "First page words", "https://v.example/embed/42", "cell one", "cell two", "Page 1"})
        EXPECT_TRUE(pages[0].contains(QLatin1String(part))) << part << "\n" << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(QLatin1String("Second page words"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[1].contains(QLatin1String("Page 2")));
    // Only the red picture counts; neither the iframe nor the read-more marker may add an image of
    // its own.
    EXPECT_EQ(PdfPictures(pdf), 1);
    EXPECT_TRUE(s.ed->ReadMoreTagExists()) << "printing leaves the entry as it was";
}

TEST(HTMLEditorPrinting, FailuresPrintNothingAndSayNothingWasPrinted)
{
    pvtest::TempFolder dir;
    Shown s(QStringLiteral("<p>words</p>"), false);
    struct Case {
        const char* what;
        TPvJPrintOptionRec options;
    } cases[] = {
        {"the PDF printer without a file", PdfOptions(QString())},
        {"a printer that does not exist", [] {
             TPvJPrintOptionRec o;
             o.Printer = QStringLiteral("No Such Printer 7");
             return o;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.ed->Print(c.options, false), 0) << c.what;
    // A worker cannot print: the print form is a window.
    const QString pdf = dir.file(QStringLiteral("worker.pdf"));
    // Starts at a value Print is not expected to return, so the 0 checked below must have come
    // from the call.
    std::int32_t pages = -1;
    // The lambda writes to pages by reference, so the thread is joined before the value is read.
    std::thread([&] { pages = s.ed->Print(PdfOptions(pdf), false); }).join();
    EXPECT_EQ(pages, 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(HTMLEditorPrinting, PreviewShowsTheEditedPagesAndPrintsThem)
{
    pvtest::TempFolder dir;
    Shown s(Entry(RedPicture(dir)));
    // An edit in the view reaches the pages.
    s.read(QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.querySelector('p')); r.collapse(false);"
                          "getSelection().removeAllRanges(); getSelection().addRange(r); 'x'"));
    // The script above put the caret at the end of the first paragraph, so the text lands on page
    // one, where the PDF is searched for it.
    s.ed->InsertText(QStringLiteral("Typed before printing"), true);

    QList<QPair<int, int>> changes;
    s.ed->SetOnPreviewPageChange([&](std::int32_t page, std::int32_t count) { changes.append({page, count}); });
    QWidget previewHost;
    previewHost.resize(500, 700);
    s.ed->CreatePrintPreview(&previewHost);
    EXPECT_TRUE(s.ed->IsViewCreated(2));
    EXPECT_EQ(s.ed->FormatPrintPreview(PdfOptions(QString())), 2);
    EXPECT_EQ(s.ed->GetPageCount(), 2);
    // As the steps show, command 4 goes to the given page, held within 1 and 2 (99 shows 2, 0
    // shows 1), 3 goes one back and stays on 1, 2 goes one forward, 0 goes to the first page and 1
    // to the last. Command 9 is unknown and returns 0. The steps depend on their order, since each
    // starts from the page the one before it left.
    struct Step {
        std::uint8_t command;
        std::int32_t page;
        std::int32_t shown;
    } steps[] = {{4, 99, 2}, {3, 0, 1}, {3, 0, 1}, {2, 0, 2}, {0, 0, 1}, {1, 0, 2}, {4, 0, 1}, {9, 1, 0}};
    for (const auto& step : steps)
        EXPECT_EQ(s.ed->PreviewGoToPage(step.command, step.page), step.shown) << int(step.command) << " " << step.page;
    ASSERT_FALSE(changes.isEmpty());
    // The step before the unknown command ended on page 1, so command 9 must not have reported
    // another page.
    EXPECT_EQ(changes.last(), qMakePair(1, 2)) << "the last page shown, of two";
    s.ed->SetPrintPreviewZoom(2, 150);
    s.ed->SetPrintPreviewSize(600, 400);

    const QString pdf = dir.file(QStringLiteral("preview.pdf"));
    // Prints while the preview is still open, after its zoom and size were changed; the paper
    // still has two pages.
    EXPECT_EQ(s.ed->Print(PdfOptions(pdf), false), 2);
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QLatin1String("Typed before printing"))) << pages[0].toStdString();

    // Once the preview is freed, the calls that need it may still be made, and they answer 0.
    s.ed->FreePrintPreview();
    EXPECT_FALSE(s.ed->IsViewCreated(2));
    EXPECT_EQ(s.ed->GetPageCount(), 0);
    EXPECT_EQ(s.ed->PreviewGoToPage(0, 1), 0);
    EXPECT_EQ(s.ed->FormatPrintPreview(PdfOptions(QString())), 0);
}
