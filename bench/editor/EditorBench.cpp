// The editor on the generated article (bench/EditorBenchArticle.h). Prints load, save, replace-all, typing
// and PDF printing figures; file formats, plain text and the snapshot are in bench/editor_io.
#include "bench/EditorBenchArticle.h"
#include "editor/PvJPrintOptionRec.h"
#include "editor/PvQjSpelling.h"
#include "editor/print/PvQjPrinterProvider.h"
#include "editor/print/frmPvQjPrintPreview.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using pvbench::Article;
using pvbench::TheArticle;

void BM_LoadContentShown(benchmark::State& state)
{
    Article& a = TheArticle();
    for (auto _ : state) {
        QWidget host;
        host.resize(1000, 800);
        host.show();
        auto e = a.NewEngine();
        e->SetHostWindow(&host);
        QBuffer b(&a.content);
        b.open(QIODevice::ReadOnly);
        e->LoadContent(&b, true);
        e->Control()->repaint();
    }
    state.counters["bytes"] = double(a.content.size());
}

void BM_SaveContent(benchmark::State& state)
{
    Article& a = TheArticle();
    for (auto _ : state) {
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        a.ed->SaveToStream(&b);
        benchmark::DoNotOptimize(out);
    }
}

// A fresh engine in the host with the article loaded, editable.
pv::IntfPtr<TPvQjRVEditor> LoadedEngine(Article& a, QWidget& host)
{
    auto e = a.NewEngine();
    e->SetHostWindow(&host);
    QBuffer b(&a.content);
    b.open(QIODevice::ReadOnly);
    e->LoadContent(&b, true);
    return e;
}

void BM_ReplaceAll2000(benchmark::State& state)
{
    Article& a = TheArticle();
    for (auto _ : state) {
        state.PauseTiming();
        QWidget host;
        auto e = LoadedEngine(a, host);
        int count = 0;
        e->SetOnReplaceAllDone([&](int n) { count = n; });
        TPvQjSearchOptionsRec o;
        o.FromEdge = true;
        o.Continued = false;
        o.ReplaceAll = true;
        o.MatchCase = true;
        state.ResumeTiming();
        e->ReplaceText(QStringLiteral("needle"), QStringLiteral("thread"), o);
        state.counters["replaced"] = count;
    }
}

void BM_TypedCharacter(benchmark::State& state)
{
    Article& a = TheArticle();
    a.ed->Control()->moveCursor(QTextCursor::Start);
    for (auto _ : state) {
        QTest::keyClick(a.ed->Control(), Qt::Key_A);
        QApplication::processEvents();
    }
}

void BM_PrintToPdf(benchmark::State& state)
{
    Article& a = TheArticle();
    TfrmPvQjPrintPreview::Register();
    for (auto _ : state) {
        TPvJPrintOptionRec o;
        o.Title = QStringLiteral("Bench");
        o.PageNumbers = true;
        o.Printer = TPvQjPrinterProvider::PdfPrinterName();
        o.OutputFile = a.dir.filePath(QStringLiteral("out.pdf"));
        state.counters["pages"] = a.ed->Print(o, false);
    }
}

} // namespace


// The whole entry checked in idle slices after a load: the time the slices take together.
void BM_SpellCheckOnLoad(benchmark::State& state)
{
    Article& a = TheArticle();
    for (auto _ : state) {
        state.PauseTiming();
        QWidget host;
        auto e = LoadedEngine(a, host);
        auto* highlighter = e->Control()->document()->findChild<TPvQjSpellHighlighter*>();
        state.ResumeTiming();
        if (highlighter)
            highlighter->FinishChecking();
    }
    state.counters["dictionary"] = TPvQjSpeller::Instance().IsAvailable() ? 1 : 0;
}

// What a right-click on a misspelt word adds before its popup shows: the word's suggestions.
void BM_PopupSuggestions(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TPvQjSpeller::Instance().Suggestions(QStringLiteral("recieve")));
}

BENCHMARK(BM_LoadContentShown)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpellCheckOnLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PopupSuggestions)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SaveContent)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReplaceAll2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMillisecond)->Iterations(50)->ComputeStatistics(
    "median", [](const std::vector<double>& v) {
        auto s = v;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    });
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return pvbench::runBenchmarks(argc, argv);
}
