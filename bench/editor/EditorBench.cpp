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
#include <QMenu>
#include <QSet>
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
pv::IntfPtr<TPvQjRVEditor> LoadedEngine(Article& a, QWidget& host, QByteArray* content = nullptr)
{
    auto e = a.NewEngine();
    e->SetHostWindow(&host);
    QBuffer b(content ? content : &a.content);
    b.open(QIODevice::ReadOnly);
    e->LoadContent(&b, true);
    return e;
}

// LoadedEngine in host shown at 1000 x 800; checked asks for the idle spelling check to be over.
pv::IntfPtr<TPvQjRVEditor> ShownEngine(Article& a, QWidget& host, bool checked, QByteArray* content = nullptr)
{
    host.resize(1000, 800);
    host.show();
    auto e = LoadedEngine(a, host, content);
    if (TPvQjSpellMarks* marks = TPvQjSpellMarks::Of(e->Document()); marks && checked)
        marks->FinishChecking();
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

// An English entry as large as the generated one: ordinary words, a misspelt one now and then.
QByteArray& EnglishContent()
{
    static QByteArray content;
    if (!content.isEmpty())
        return content;
    const QStringList sentences = {
        QStringLiteral("The morning walk along the river was quiet and the water moved slowly under the old bridge. "),
        QStringLiteral("We talked about the garden, the books we wanted to read and the letters we should answer. "),
        QStringLiteral("In the afternoon it rained, so I stayed inside and wrote down what I could recieve from the day. "),
        QStringLiteral("Tomorrow the children will visit their grandmother, who lives in a small house near the station. "),
    };
    auto e = TheArticle().NewEngine();
    QWidget host;
    e->SetHostWindow(&host);
    QTextCursor c(e->Document());
    c.beginEditBlock();
    int sentence = 0;
    for (int paragraph = 0; c.document()->characterCount() < 1000000; ++paragraph) {
        for (int i = 0; i < 25; ++i)
            c.insertText(sentences[sentence++ % sentences.size()]);
        c.insertBlock();
    }
    c.endEditBlock();
    QBuffer b(&content);
    b.open(QIODevice::WriteOnly);
    e->SaveToStream(&b);
    return content;
}

// What checking adds after a load: the first paint of the shown entry and the idle slices over the
// rest, together. Argument 0 is the generated entry (every word misspelt), 1 the English one.
void BM_SpellCheckOnLoad(benchmark::State& state)
{
    Article& a = TheArticle();
    QByteArray& content = state.range(0) == 0 ? a.content : EnglishContent();
    for (auto _ : state) {
        state.PauseTiming();
        QWidget host;
        auto e = ShownEngine(a, host, false, &content);
        auto* marks = TPvQjSpellMarks::Of(e->Document());
        state.ResumeTiming();
        e->Control()->viewport()->repaint();
        if (marks)
            marks->FinishChecking();
    }
    state.SetLabel(state.range(0) == 0 ? "generated" : "English");
    state.counters["dictionary"] = TPvQjSpeller::Instance().IsAvailable() ? 1 : 0;
}

// A key typed into a checked paragraph of the generated entry (every word misspelt).
void BM_TypedCharacterChecked(benchmark::State& state)
{
    QWidget host;
    auto e = ShownEngine(TheArticle(), host, true);
    e->Control()->moveCursor(QTextCursor::Start);
    e->Control()->setFocus();
    QApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(e->Control(), Qt::Key_A);
        QApplication::processEvents();
    }
}

// A right-click on a misspelt word until its popup shows with the word's suggestions, as the editor
// window builds it. Argument 0 right-clicks another word each time (the dictionary is asked), 1 the
// same word again.
void BM_RightClickMenu(benchmark::State& state)
{
    QWidget host;
    auto e = ShownEngine(TheArticle(), host, true);
    QTextEdit* view = e->Control();
    QMenu* shown = nullptr;
    e->SetOnContextMenuRequest([&](std::uint8_t, std::int32_t x, std::int32_t y) {
        auto* menu = new QMenu(view);
        QTextCursor word;
        if (PvQjMisspeltWordAt(view->textCursor(), TPvQjSpeller::Instance(), word))
            for (const QString& s : TPvQjSpeller::Instance().Suggestions(word.selectedText()))
                menu->addAction(s);
        menu->addAction(QStringLiteral("Cut"));
        menu->popup(view->viewport()->mapToGlobal(QPoint(x, y)));
        shown = menu;
    });
    // The idle check is over, as when the user reads before right-clicking. The misspelt words of the
    // first paragraph, each once; the last one for the repeated click.
    QList<int> words;
    QSet<QString> seen;
    const QString text = view->document()->firstBlock().text();
    for (const auto& [start, length] : PvQjSpellWords(text)) {
        const QString w = text.mid(start, length);
        if (!seen.contains(w) && !TPvQjSpeller::Instance().IsCorrect(w))
            words << start + 1;
        seen.insert(w);
    }
    if (words.isEmpty()) {
        state.SkipWithError("no misspelt word");
        return;
    }
    auto pointAt = [view](int position) {
        QTextCursor c(view->document());
        c.setPosition(position);
        return view->cursorRect(c).center();
    };
    // The first word goes through the dictionary before a repeated click is timed.
    if (state.range(0) == 1)
        TPvQjSpeller::Instance().Suggestions(text.mid(words.first() - 1).section(QLatin1Char(' '), 0, 0));
    int next = 0;
    for (auto _ : state) {
        const QPoint at = pointAt(state.range(0) == 1 ? words.first() : words[next++ % words.size()]);
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
        QApplication::processEvents();
        state.PauseTiming();
        if (shown)
            state.counters["items"] = double(shown->actions().size());
        delete shown;
        shown = nullptr;
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 0 ? "another word each time" : "the same word again");
}

// What a right-click on a misspelt word adds before its popup shows: the word's suggestions.
void BM_PopupSuggestions(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TPvQjSpeller::Instance().Suggestions(QStringLiteral("recieve")));
}

} // namespace

BENCHMARK(BM_LoadContentShown)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpellCheckOnLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(BM_TypedCharacterChecked)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_RightClickMenu)->Unit(benchmark::kMillisecond)->Iterations(8)->Arg(0)->Arg(1);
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
