/*
 * Generates one large, repeatable document for the editor benchmarks and runs them. Article's
 * constructor writes the pictures to disk, fills an engine's document through a text cursor and
 * keeps the saved bytes in content, while NewEngine supplies further engines with the same fonts.
 * TheArticle builds the object on its first call and returns the same one afterwards. It creates
 * widgets, so it may be called only while the application object in runBenchmarks lives.
 */
#pragma once
// The editor benchmarks' article: 1 MB of text in 17,000 format runs, 20 tables and 200 pictures of
// 640x480, made once per program on first use in an engine shown in a window.
#include "editor/PvQjRVEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace pvbench {

// Members go in reverse order: the engine reference is released before its host window, and the
// folder with the picture files goes last.
struct Article {
    QTemporaryDir dir;
    QByteArray content;
    std::unique_ptr<QWidget> host;
    pv::IntfPtr<TPvQjRVEditor> ed;

    pv::IntfPtr<TPvQjRVEditor> NewEngine()
    {
        // The create info only points to the fonts; being static, they outlast every engine made
        // here.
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
        // Groups all insertions into one edit, so the document is not laid out again after each of
        // them.
        c.beginEditBlock();
        const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed ");
        int run = 0, picture = 0, table = 0;
        // 17,000 runs of about 60 characters: 1 MB.
        for (; run < 17000; ++run) {
            QTextCharFormat f;
            // The three tests overlap in a pattern that repeats every 105 runs; run 52 is bold,
            // italic and red at once.
            if (run % 3 == 1)
                f.setFontWeight(QFont::Bold);
            if (run % 5 == 2)
                f.setFontItalic(true);
            if (run % 7 == 3)
                f.setForeground(QColor(200, 0, 0));
            QString text = words;
            // Every eighth run has the word, which gives 2,125 occurrences in all.
            if (run % 8 == 0)
                text += QStringLiteral("needle ");
            c.insertText(text, f);
            if (run % 40 == 39)
                c.insertBlock();
            // Runs 84, 169 and so on up to 16999 match, exactly 200 times, so every picture is
            // used once.
            if (run % 85 == 84 && picture < 200) {
                TPvQjArticlePictureRec rec;
                rec.Info.Kind = 4;
                rec.Info.LocalFile = pictures[picture];
                rec.Info.Properties = {{QStringLiteral("src"), pictures[picture]}};
                ++picture;
                // InsertPicture takes no cursor, so the position goes in through the control's
                // cursor and is fetched back from there.
                ed->Control()->setTextCursor(c);
                ed->InsertPicture(rec, false);
                c = ed->Control()->textCursor();
            }
            // Matches at runs 849 to 16999 in steps of 850, which makes 20 tables.
            if (run % 850 == 849 && table < 20) {
                QTextTable* t = c.insertTable(4, 3);
                for (int r = 0; r < 4; ++r)
                    for (int k = 0; k < 3; ++k)
                        t->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("cell"));
                c = t->lastCursorPosition();
                // The cursor is still in the last cell; this step leaves the table, or the
                // following runs would land inside it.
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


// Made on first use; freeArticle() before the application object goes.
inline std::unique_ptr<Article>& articleHolder()
{
    static std::unique_ptr<Article> article;
    return article;
}

inline Article& TheArticle()
{
    if (!articleHolder())
        articleHolder() = std::make_unique<Article>();
    return *articleHolder();
}

// A benchmark program's main: offscreen unless the environment says otherwise; the article goes before
// the application object.
inline int runBenchmarks(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is constructed, so a later setting would
    // have no effect.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Left to the static's own end, the host widget would be destroyed after the application
    // object, which Qt does not allow.
    articleHolder().reset();
    return 0;
}

} // namespace pvbench
