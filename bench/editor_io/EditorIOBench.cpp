// The editor's files on the generated article (bench/EditorBenchArticle.h): RTF out and in, HTML out in
// both modes and back in, plain text and the 440-pixel snapshot. Each figure carries its goal as label;
// an operation the editor does not offer yet is reported as "n/a" with its message.
#include "bench/EditorBenchArticle.h"
#include "editor/PvQjRTF.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <exception>

namespace {

using pvbench::Article;
using pvbench::TheArticle;

pv::IntfPtr<TPvQjRVEditor> ShownEngine(Article& a, QWidget& host)
{
    host.resize(1000, 800);
    host.show();
    auto e = a.NewEngine();
    e->SetHostWindow(&host);
    return e;
}

// The article as an RTF file, written once.
QString ArticleRtf()
{
    Article& a = TheArticle();
    const QString file = a.dir.filePath(QStringLiteral("rtf/article.rtf"));
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        a.ed->ExportToFile(file, 4, false, QStringLiteral("Bench"));
    }
    return file;
}

// Each export into a folder of its own: the picture written beside an RTF file never replaces a file.
void BM_ExportRTF(benchmark::State& state)
{
    Article& a = TheArticle();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = a.dir.filePath(QStringLiteral("export%1").arg(++n));
        QDir().mkpath(folder);
        state.ResumeTiming();
        if (!a.ed->ExportToFile(folder + QStringLiteral("/article.rtf"), 4, false, QStringLiteral("Bench")))
            state.SkipWithError("the export failed");
    }
    state.counters["bytes"] = double(QFileInfo(ArticleRtf()).size());
    state.SetLabel("goal 1500 ms");
}

// The writer alone, without the file and the picture beside it.
void BM_WriteRTF(benchmark::State& state)
{
    Article& a = TheArticle();
    for (auto _ : state)
        benchmark::DoNotOptimize(PvQjWriteRTF(*a.ed->Document()));
}

void BM_ImportRTF(benchmark::State& state)
{
    Article& a = TheArticle();
    const QString file = ArticleRtf();
    for (auto _ : state) {
        state.PauseTiming();
        QWidget host;
        auto e = ShownEngine(a, host);
        state.ResumeTiming();
        if (!e->ImportFile(file, 3, true))
            state.SkipWithError("the import failed");
    }
    state.SetLabel("goal 2500 ms");
}

// Reads rtf into a new document each iteration.
void ReadEach(benchmark::State& state, const QByteArray& rtf)
{
    for (auto _ : state) {
        QTextDocument doc;
        QString error;
        if (!PvQjReadRTF(rtf, doc, error))
            state.SkipWithError(error.toUtf8().constData());
    }
    state.counters["bytes"] = double(rtf.size());
}

// The reader alone on the article's RTF (1 MB, 200 pictures), without the editor around it.
void BM_ReadRTF(benchmark::State& state)
{
    QFile file(ArticleRtf());
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no RTF file");
        return;
    }
    const QByteArray rtf = file.readAll();
    ReadEach(state, rtf);
}

// A table of 1000 rows of 100 cells, the most cells a document may hold: the reader's table grows
// without a pass over all its cells per row.
void BM_ReadRTFTable(benchmark::State& state)
{
    QByteArray rtf = "{\\rtf1\\ansi\\trowd";
    for (int c = 1; c <= 100; ++c)
        rtf += "\\cellx" + QByteArray::number(c * 100);
    rtf += "\\pard\\intbl ";
    for (int r = 0; r < 1000; ++r)
        rtf += QByteArray("ab\\cell ").repeated(100) + "\\row ";
    rtf += "\\pard\\par}";
    ReadEach(state, rtf);
}

void BM_GetPlainText(benchmark::State& state)
{
    Article& a = TheArticle();
    for (auto _ : state) {
        QString text;
        a.ed->GetPlainText(text);
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel("goal 100 ms");
}

// A microblog picture: 20 paragraphs and a wide picture, 440 pixels wide.
void BM_Snapshot20Paragraphs(benchmark::State& state)
{
    Article& a = TheArticle();
    QWidget host;
    auto e = ShownEngine(a, host);
    TPvQjArticlePictureRec rec;
    rec.Info.Kind = 4;
    rec.Info.LocalFile = a.dir.filePath(QStringLiteral("p0.jpg"));
    rec.Info.Properties = {{QStringLiteral("src"), rec.Info.LocalFile}};
    e->InsertPicture(rec, false);
    for (int i = 0; i < 20; ++i)
        e->InsertText(QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed ").repeated(4), true);
    const QString file = a.dir.filePath(QStringLiteral("snapshot.png"));
    for (auto _ : state) {
        TPvJSaveContentToImageResultRec result;
        e->SaveSnapshot(file, 440, result, 0);
        if (result.Code != 0)
            state.SkipWithError("no snapshot");
    }
    state.SetLabel("goal 300 ms");
}

// ---- HTML: SaveHTML in each mode and InsertHTML of the page it writes ----
// Until the editor offers them they raise "not available"; the figure then reads "n/a".

void SkipNotAvailable(benchmark::State& state, const std::exception& e)
{
    state.SkipWithError((QStringLiteral("n/a: ") + QString::fromUtf8(e.what())).toUtf8().constData());
}

QString HtmlFile(bool simplified)
{
    return TheArticle().dir.filePath(simplified ? QStringLiteral("html/simplified.html") : QStringLiteral("html/styled.html"));
}

void BM_SaveHTML(benchmark::State& state)
{
    Article& a = TheArticle();
    const bool simplified = state.range(0) != 0;
    QDir().mkpath(QFileInfo(HtmlFile(simplified)).absolutePath());
    for (auto _ : state) {
        try {
            const TPvQjArticlePictureArray pictures = a.ed->SaveHTML(HtmlFile(simplified), simplified);
            benchmark::DoNotOptimize(pictures);
        } catch (const std::exception& e) {
            SkipNotAvailable(state, e);
            break;
        }
    }
    state.SetLabel(simplified ? "simplified, goal 800 ms" : "with styles, goal 800 ms");
}

void BM_InsertHTML(benchmark::State& state)
{
    Article& a = TheArticle();
    TPvQjArticlePictureArray pictures;
    try {
        QDir().mkpath(QFileInfo(HtmlFile(false)).absolutePath());
        pictures = a.ed->SaveHTML(HtmlFile(false), false);
    } catch (const std::exception& e) {
        SkipNotAvailable(state, e);
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QWidget host;
        auto e = ShownEngine(a, host);
        state.ResumeTiming();
        try {
            e->InsertHTML(HtmlFile(false), pictures);
        } catch (const std::exception& ex) {
            SkipNotAvailable(state, ex);
            break;
        }
    }
    state.SetLabel("goal 2000 ms");
}

} // namespace

BENCHMARK(BM_ExportRTF)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteRTF)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportRTF)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadRTF)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadRTFTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GetPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snapshot20Paragraphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveHTML)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(BM_InsertHTML)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return pvbench::runBenchmarks(argc, argv);
}
