// The editing view: a page of ours in the web engine, driven from the program's own script world.
#include "LibraryFixture.h"
#include "common/TestSupport.h"
#include "core/dmResourceManager.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>
#include <memory>
#include <optional>
#include <thread>

namespace {

using htmltest::As;
using htmltest::Export;

struct Shown {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    pv::IntfPtr<IPvQjEditor> ed = As<IPvQjEditor>(Export("GetHTMLEditor"));
    int modified = 0;

    explicit Shown(const QString& content)
    {
        static const TPvQjDefaultFontRec fonts{{QStringLiteral("DejaVu Sans"), 11, 0}, {QStringLiteral("Tahoma"), 10, 0}};
        TPvQjCreateInfoRec info;
        info.Fonts = &fonts;
        ed->Initialize(info);
        ed->SetOnModified([this](QObject*, std::int32_t) { ++modified; });
        QByteArray bytes = content.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ed->LoadContent(&buffer, true);
        host->resize(640, 480);
        ed->SetHostWindow(host.get());
        host->show();
    }
    ~Shown()
    {
        ed.reset();
        host.reset();
    }
    QString stored()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ed->SaveToStream(&buffer);
        return QString::fromUtf8(bytes);
    }
    // The page as the program's own script world reads it.
    QString read(const QString& js)
    {
        auto* view = host->findChild<QWebEngineView*>();
        if (!view)
            return QStringLiteral("<no view>");
        auto answer = std::make_shared<std::optional<QString>>();
        view->page()->runJavaScript(js, QWebEngineScript::ApplicationWorld,
                                    [answer](const QVariant& v) { *answer = v.toString(); });
        if (!QTest::qWaitFor([&] { return answer->has_value(); }, 60000))
            return QStringLiteral("<no answer>");
        return **answer;
    }
};

const QString kEntry = QStringLiteral(
    "<p class=\"lead\">Intro words</p><iframe src=\"https://v.example/embed/1\" allowfullscreen></iframe>"
    "<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>"
    "<table class=\"grid\"><tbody><tr><td><img src=\"/p/a.jpg\" data-pvtag=\"pvttype=imgLocalLink|pvtpid=7\"></td></tr></tbody></table>"
    "<p>Rest</p>");

} // namespace

TEST(HTMLEditView, EditsInThePageReachTheSavedEntry)
{
    // Warming the engine up is asked for from any thread and happens on the main one.
    std::thread([] { As<IPvQjEditor>(Export("GetHTMLEditor"))->ReservedSetupOp(); }).join();
    As<IPvQjEditor>(Export("GetHTMLEditor"))->ReservedSetupOp();
    QTest::qWait(0);
    Shown s(kEntry);
    ASSERT_TRUE(s.ed->IsViewCreated(1));
    ASSERT_NE(s.ed->GetHandle(), nullptr);
    s.ed->SelectAll();
    s.ed->SetBold(true);
    const QString stored = s.stored();
    for (const char* part : {"<b>", "class=\"lead\"", "<iframe src=\"https://v.example/embed/1\"", "data-pvreadmore=\"1\"",
                             "<table class=\"grid\">", "data-pvtag=\"pvttype=imgLocalLink|pvtpid=7\""})
        EXPECT_TRUE(stored.contains(QString::fromLatin1(part))) << part << "\n" << stored.toStdString();
    EXPECT_TRUE(s.ed->IsModified());
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.modified > 0; }, 60000)) << "the page reports its edits";

    TPvQjSearchOptionsRec options;
    int result = -1;
    s.ed->SetOnSearchResult([&](std::int32_t r) { result = r; });
    s.ed->FindText(QStringLiteral("Intro"), options);
    EXPECT_EQ(result, 1);
    QString selected;
    s.ed->GetSelectedText(selected);
    EXPECT_EQ(selected, QStringLiteral("Intro"));
    s.ed->FindText(QStringLiteral("absent words"), options);
    EXPECT_EQ(result, 0);
}

TEST(HTMLEditView, TextAndTheMarkerGoToTheCaret)
{
    Shown s(QStringLiteral("<p>one</p>"));
    s.read(QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.body); r.collapse(false);"
                          "getSelection().removeAllRanges(); getSelection().addRange(r); 'x'"));
    s.ed->InsertText(QStringLiteral("two"), true);
    s.ed->InsertReadMoreTag();
    s.ed->InsertReadMoreTag();
    s.ed->InsertText(QStringLiteral("three"), false);
    QString text;
    s.ed->GetPlainText(text);
    EXPECT_EQ(text, QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    EXPECT_TRUE(s.ed->ReadMoreTagExists());
    EXPECT_EQ(s.read(QStringLiteral("String(document.querySelectorAll('[data-pvreadmore]').length)")), QStringLiteral("1"));
    EXPECT_TRUE(s.ed->RemoveReadMoreTag());
    EXPECT_EQ(s.read(QStringLiteral("String(document.querySelectorAll('[data-pvreadmore]').length)")), QStringLiteral("0"));
}

TEST(HTMLEditView, PicturesShowFromLocalFilesAndTheMarkupRunsNoScript)
{
    pvtest::TempFolder dir;
    const QString file = dir.file(QStringLiteral("pic.png"));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(file));
    Shown s(QStringLiteral("<p>t</p><img id=\"pic\" src=\"%1\"><img src=\"missing.png\" onerror=\"document.title='ran'\">"
                           "<script>document.title='ran'</script>")
                .arg(file));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.read(QStringLiteral("String(document.getElementById('pic').naturalWidth)")) == QStringLiteral("30"); },
                                60000));
    EXPECT_NE(s.read(QStringLiteral("document.title")), QStringLiteral("ran"));
}

TEST(HTMLEditView, SourceAndVisualViewsCarryTheTextBothWays)
{
    Shown s(kEntry);
    QWidget sourceHost;
    QWidget* handle = nullptr;
    std::int32_t w = 0, h = 0;
    s.ed->CreateSourceView(&sourceHost, handle, w, h);
    auto* source = qobject_cast<QPlainTextEdit*>(handle);
    ASSERT_NE(source, nullptr);
    s.ed->SetViewMode(4);
    EXPECT_TRUE(source->toPlainText().contains(QStringLiteral("<iframe")));
    QTextCursor c = source->document()->find(QStringLiteral("Rest"));
    ASSERT_FALSE(c.isNull());
    c.insertText(QStringLiteral("Edited in source"));
    s.ed->SetViewMode(1);
    EXPECT_TRUE(s.read(QStringLiteral("document.body.innerHTML")).contains(QStringLiteral("Edited in source")));
    EXPECT_TRUE(s.read(QStringLiteral("document.body.innerHTML")).contains(QStringLiteral("data-pvreadmore")));

    s.ed->SelectAll();
    s.ed->SetItalic(true);
    s.ed->SetViewMode(4);
    EXPECT_TRUE(source->toPlainText().contains(QStringLiteral("<i>"))) << source->toPlainText().toStdString();
}

TEST(HTMLEditView, LinksCarryTheirTags)
{
    Shown s(QStringLiteral("<p>one two</p>"));
    TPvQjSearchOptionsRec options;
    s.ed->FindText(QStringLiteral("two"), options);
    TPvQjHyperlinkInfoRec none;
    EXPECT_FALSE(s.ed->GetHyperlinkInfo(none));
    EXPECT_EQ(none.Text, QStringLiteral("two"));

    TPvQjHyperlinkInfoRec link;
    link.LinkKind = 0;
    link.Target = QStringLiteral("https://example.org/x?a=1&b=2");
    link.Properties = {{QStringLiteral("href"), link.Target}, {QStringLiteral("target"), QStringLiteral("_blank")}};
    s.ed->SetHyperlink(link);
    const QString stored = s.stored();
    EXPECT_TRUE(stored.contains(QStringLiteral("<a href=\"https://example.org/x?a=1&amp;b=2\""))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("target=\"_blank\""))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("data-pvlink=\"pvttype=linkURL|href=https://example.org/x?a=1&amp;b=2|target=_blank\"")))
        << stored.toStdString();

    s.ed->FindText(QStringLiteral("two"), options);
    TPvQjHyperlinkInfoRec read;
    ASSERT_TRUE(s.ed->GetHyperlinkInfo(read));
    EXPECT_EQ(read.Linked, 1);
    EXPECT_EQ(read.LinkKind, 0);
    EXPECT_EQ(read.Target, link.Target);
    EXPECT_EQ(read.Properties.size(), 2);

    s.ed->SelectAll();
    s.ed->RemoveHyperlink();
    EXPECT_FALSE(s.stored().contains(QStringLiteral("<a "))) << s.stored().toStdString();
}
