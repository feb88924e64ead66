// The editor on a generated article: 1 MB of text in 17,000 format runs, 20 tables and 200 pictures
// of 640x480. Prints load, save, replace-all, typing, PDF printing, plain-text and snapshot figures.
#include "editor/PvJPrintOptionRec.h"
#include "editor/PvQjRVEditor.h"
#include "editor_window/PvQjPrinterProvider.h"
#include "editor_window/frmPvQjPrintPreview.h"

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

struct Article {
    QTemporaryDir dir;
    QByteArray content;
    std::unique_ptr<QWidget> host;
    pv::IntfPtr<TPvQjRVEditor> ed;

    pv::IntfPtr<TPvQjRVEditor> NewEngine()
    {
        static TPvQjDefaultFontRec fonts{{QStringLiteral("DejaVu Sans"), 11, 0}, {QStringLiteral("Tahoma"), 10, 0}};
        auto e = pv::makeIntf<TPvQjRVEditor>();
        TPvQjCreateInfoRec info;
        info.Fonts = &fonts;
        e->Initialize(info);
        return e;
    }

    Article()
    {
        host = std::make_unique<QWidget>();
        host->resize(1000, 800);
        host->show();
        ed = NewEngine();
        ed->SetHostWindow(host.get());
        QStringList pictures;
        for (int i = 0; i < 200; ++i) {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i % 360, 200, 200));
            const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
            image.save(path, "JPEG", 80);
            pictures << path;
        }
        QTextCursor c(ed->Document());
        c.beginEditBlock();
        const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed ");
        int run = 0, picture = 0, table = 0;
        // 17,000 runs of about 60 characters: 1 MB.
        for (; run < 17000; ++run) {
            QTextCharFormat f;
            if (run % 3 == 1)
                f.setFontWeight(QFont::Bold);
            if (run % 5 == 2)
                f.setFontItalic(true);
            if (run % 7 == 3)
                f.setForeground(QColor(200, 0, 0));
            QString text = words;
            if (run % 8 == 0)
                text += QStringLiteral("needle ");
            c.insertText(text, f);
            if (run % 40 == 39)
                c.insertBlock();
            if (run % 85 == 84 && picture < 200) {
                TPvQjArticlePictureRec rec;
                rec.Info.Kind = 4;
                rec.Info.LocalFile = pictures[picture];
                rec.Info.Properties = {{QStringLiteral("src"), pictures[picture]}};
                ++picture;
                ed->Control()->setTextCursor(c);
                ed->InsertPicture(rec, false);
                c = ed->Control()->textCursor();
            }
            if (run % 850 == 849 && table < 20) {
                QTextTable* t = c.insertTable(4, 3);
                for (int r = 0; r < 4; ++r)
                    for (int k = 0; k < 3; ++k)
                        t->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("cell"));
                c = t->lastCursorPosition();
                c.movePosition(QTextCursor::NextBlock);
                ++table;
            }
        }
        c.endEditBlock();
        QBuffer b(&content);
        b.open(QIODevice::WriteOnly);
        ed->SaveToStream(&b);
    }
};

// Made on first use; freed before the application object goes.
std::unique_ptr<Article> g_article;

Article& TheArticle()
{
    if (!g_article)
        g_article = std::make_unique<Article>();
    return *g_article;
}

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

void BM_ReplaceAll2000(benchmark::State& state)
{
    Article& a = TheArticle();
    for (auto _ : state) {
        state.PauseTiming();
        QWidget host;
        auto e = a.NewEngine();
        e->SetHostWindow(&host);
        QBuffer b(&a.content);
        b.open(QIODevice::ReadOnly);
        e->LoadContent(&b, true);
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

BENCHMARK(BM_LoadContentShown)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveContent)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReplaceAll2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMillisecond)->Iterations(50)->ComputeStatistics(
    "median", [](const std::vector<double>& v) {
        auto s = v;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    });
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GetPlainText(benchmark::State& state)
{
    Article& a = TheArticle();
    for (auto _ : state) {
        QString text;
        a.ed->GetPlainText(text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_GetPlainText)->Unit(benchmark::kMillisecond);

// A microblog picture: 20 paragraphs and a wide picture, 440 pixels wide.
void BM_Snapshot20Paragraphs(benchmark::State& state)
{
    Article& a = TheArticle();
    QWidget host;
    host.resize(1000, 800);
    host.show();
    auto e = a.NewEngine();
    e->SetHostWindow(&host);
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
}
BENCHMARK(BM_Snapshot20Paragraphs)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_article.reset();
    return 0;
}
