// Printing through the queue and the preview: 100 two-page entries to PDF files through the print
// thread (figures: total time and the longest main-thread step), and formatting a 200-page preview.
#include "core/dmResourceManager.h"
#include "editor/PvQjRVEditor.h"
#include "editor_window/PvJThreadPrint.h"
#include "editor/print/PvQjPrinterProvider.h"
#include "editor/print/frmPvQjPrintPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Measures two printing paths with engines made by NewEngine and filled by WritePages. The queue
// benchmark hands a MemoryTask to the print thread and pumps the event loop until the queue has
// run dry; the task writes and prints each entry itself and keeps its longest step. The preview
// benchmark fills one engine up front and times only the formatting. The benchmarks build widgets,
// so main creates the QApplication before it runs them.
pv::IntfPtr<TPvQjRVEditor> NewEngine(QWidget* host)
{
    // Static because info.Fonts takes its address, so the record stays valid even if the engine
    // keeps the pointer after this call.
    static TPvQjDefaultFontRec fonts{{QStringLiteral("DejaVu Sans"), 11, 0}, {QStringLiteral("DejaVu Sans"), 10, 0}};
    TfrmPvQjPrintPreview::Register();
    auto e = pv::makeIntf<TPvQjRVEditor>();
    TPvQjCreateInfoRec info;
    info.Fonts = &fonts;
    e->Initialize(info);
    e->SetHostWindow(host);
    return e;
}

void WritePages(TPvQjRVEditor& ed, int pages)
{
    ed.Clear();
    // Breaks come before each page but the first, so two pages take one break and no blank page
    // leads the text.
    for (int k = 1; k <= pages; ++k) {
        if (k > 1)
            ed.InsertPageBreak();
        // One long paragraph a page (a paragraph typed after a page break keeps the break).
        ed.InsertText(QStringLiteral("Page %1: ").arg(k) + QStringLiteral("some words to fill the lines with text ").repeated(60), false);
    }
}

// Entries held in memory: the figure is the queue, the thread and the printing.
struct MemoryTask : IPvJPrintArticleTask {
    pv::IntfPtr<TPvQjRVEditor> ed;
    qint64 longestMs = 0;
    // Nothing to load: PrintArticle writes the same two pages for each entry, whatever its id.
    void Load(std::int32_t) override {}
    std::int32_t PrintArticle(const TPvJPrintOptionRec& options) override
    {
        QElapsedTimer t;
        t.start();
        WritePages(*ed, 2);
        const std::int32_t pages = ed->Print(options, false);
        // The step covers writing the two pages as well as printing them, and only the maximum
        // over the batch is kept.
        longestMs = qMax(longestMs, t.elapsed());
        return pages;
    }
};

void BM_QueueHundredEntriesToPdf(benchmark::State& state)
{
    // Declared outside the loop so that it outlives the engine that has it as host window.
    QWidget host;
    for (auto _ : state) {
        QTemporaryDir dir;
        TPvQjPrinterProvider::SetSettingsFile(dir.filePath(QStringLiteral("AppOption.ini")));
        TPvQjPrinterProvider::SetPdfFolder(dir.filePath(QStringLiteral("pdf")));
        auto task = std::make_shared<MemoryTask>();
        task->ed = NewEngine(&host);
        TPvJThreadPrint thread;
        thread.SetArticleTask(task);
        TPvJArticleTitleInfoArray entries;
        for (int i = 1; i <= 100; ++i)
            entries.append({i, QStringLiteral("Entry %1").arg(i), 0});
        TPvJPrintOptionRec o;
        o.Printer = TPvQjPrinterProvider::PdfPrinterName();
        o.PageNumbers = true;
        thread.AddBatch(entries, o);
        // Keeps the main thread serving events, up to 20 ms a pass, because the task's steps run
        // there; a blocking wait would stall the queue.
        while (thread.IsWorking())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        state.counters["longest_main_step_ms"] = double(task->longestMs);
        TPvQjPrinterProvider::SetSettingsFile(QString());
    }
}

void BM_PreviewTwoHundredPages(benchmark::State& state)
{
    QWidget host;
    host.resize(800, 1000);
    auto ed = NewEngine(&host);
    WritePages(*ed, 200);
    // Filling the engine and creating the preview stay outside the loop, so both iterations format
    // the same 200 pages.
    ed->CreatePrintPreview(&host);
    for (auto _ : state) {
        TPvJPrintOptionRec o;
        o.PageNumbers = true;
        const int pages = ed->FormatPrintPreview(o);
        state.counters["pages"] = pages;
    }
    ed->FreePrintPreview();
}

BENCHMARK(BM_QueueHundredEntriesToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PreviewTwoHundredPages)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
