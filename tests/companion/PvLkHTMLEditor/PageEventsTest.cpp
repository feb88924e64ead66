// What reaches the editing page from outside: pasted and dropped markup is cleaned, dropped files and
// context menus go to the program's events.
#include "EditViewFixture.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

namespace {

using htmltest::Shown;

// Wanted and unwanted markup side by side. Each piece of script sets the page title to 'ran', so
// one look at the title shows whether any of them was executed. In a single style attribute, color
// has to stay while font-family and position go.
const QString kDirty = QStringLiteral(
    "<style>p{color:blue}</style><p class=\"mso\" onclick=\"document.title='ran'\" style=\"color: red; font-family: Evil; position: fixed\">"
    "Pasted <b>bold</b></p><script>document.title='ran'</script>"
    "<a href=\"javascript:document.title='ran'\">bad link</a> <a href=\"https://ok.example/\">good link</a>"
    "<img src=\"/p/a.jpg\" onerror=\"document.title='ran'\" data-pvtag=\"pvttype=imgLocalLink|pvtpid=7\">"
    "<iframe src=\"javascript:document.title='ran'\"></iframe><iframe src=\"https://v.example/embed/1\"></iframe>"
    "<form action=\"https://evil.example/\"><input name=\"q\"></form>");

// The kept parts are fragments with open ends, such as an a tag without its closing bracket, which
// leaves room for added attributes. The search for unwanted parts ignores case, so evil covers
// both the font name and the form's address.
void ExpectClean(const QString& stored)
{
    // The browser adds the page's own text styles to what it inserts.
    for (const char* kept : {"Pasted", "bold</b>", "color: red", "data-pvtag=\"pvttype=imgLocalLink|pvtpid=7\"",
                             "<a href=\"https://ok.example/\"", ">good link</a>", "<iframe src=\"https://v.example/embed/1\""})
        EXPECT_TRUE(stored.contains(QString::fromLatin1(kept))) << kept << "\n" << stored.toStdString();
    for (const char* gone : {"onclick", "onerror", "class=", "<script", "<style", "javascript:", "font-family", "position",
                             "<form", "<input", "evil"})
        EXPECT_FALSE(stored.contains(QString::fromLatin1(gone), Qt::CaseInsensitive)) << gone << "\n" << stored.toStdString();
}

} // namespace

TEST(HTMLEditPage, PastedAndDroppedMarkupIsCleaned)
{
    {
        Shown s(QStringLiteral("<p>start</p>"));
        auto* data = new QMimeData;
        data->setHtml(kDirty);
        data->setText(QStringLiteral("plain"));
        QApplication::clipboard()->setMimeData(data);
        s.ed->MoveCaretToEdge(1);
        s.ed->Paste();
        // Pasting may finish later than the call, so the test waits for the text to turn up before
        // it checks the result.
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.stored().contains(QStringLiteral("Pasted")); }, 60000)) << s.stored().toStdString();
        ExpectClean(s.stored());
        EXPECT_NE(s.read(QStringLiteral("document.title")), QStringLiteral("ran"));
    }
    {
        // A drop of markup from another program, at the start of the page.
        Shown s(QStringLiteral("<p>start</p>"));
        // The markup travels as a one-element JSON array, which escapes its quotes for the script;
        // [0] takes the string out again. dispatchEvent runs the page's handlers before it
        // returns, so no wait follows.
        s.read(QStringLiteral("var dt = new DataTransfer(); dt.setData('text/html', %1[0]);"
                              "document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, clientX: 1, clientY: 1,"
                              " bubbles: true, cancelable: true})); 'x'")
                   .arg(QString::fromUtf8(QJsonDocument(QJsonArray{kDirty}).toJson(QJsonDocument::Compact))));
        ExpectClean(s.stored());
        EXPECT_TRUE(s.stored().contains(QStringLiteral("start"))) << "nothing of the entry is lost";
    }
}

TEST(HTMLEditPage, DroppedFilesGoToTheProgramAndTheContextMenuReportsTheItem)
{
    pvtest::TempFolder dir;
    const QString picture = dir.file(QStringLiteral("p.png")), other = dir.file(QStringLiteral("notes.txt"));
    QImage(10, 10, QImage::Format_RGB32).save(picture);
    Shown s(QStringLiteral("<p><img id=\"pic\" src=\"/p/a.jpg\" width=\"60\" height=\"60\" data-pvtag=\"pvttype=imgLocalLink|pvtpid=7\"></p>"
                           "<p id=\"text\">Some words here</p><table><tr><td id=\"cell\">cell</td></tr></table>"));
    s.read(QStringLiteral("'up'"));
    auto* view = s.host->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);

    TPvQjDragDropFilesArray offered;
    // The program answers by setting Accepted in the array it is given. Here p.png is taken and
    // notes.txt is turned down; the latter is never created on disk, as just its path is passed.
    s.ed->SetOnInsertPictures([&](TPvQjDragDropFilesArray& files) {
        offered = files;
        for (auto& f : files)
            f.Accepted = f.FileName.endsWith(QStringLiteral(".png"));
    });
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(other)});
    // A drop reaches the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(30, 120), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(30, 120), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].FileName, picture);
    EXPECT_EQ(offered[1].FileName, other);
    EXPECT_FALSE(s.stored().contains(QStringLiteral("notes.txt"))) << "a file left by the program is not shown as its address";

    // Where each element lies in the page, and what the context menu there reports.
    const auto centre = [&](const char* id) {
        // Gives the middle of the element's box as 'x,y' in whole pixels: left 8 and width 60 give
        // 38. An answer of any other shape gives a null point.
        const QStringList xy = s.read(QStringLiteral("var b = document.getElementById('%1').getBoundingClientRect();"
                                                     "Math.round(b.left + b.width / 2) + ',' + Math.round(b.top + b.height / 2)")
                                          .arg(QLatin1String(id)))
                                   .split(u',');
        return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint();
    };
    // The expected kinds are 3 for text, 6 for a table cell and 4 for a picture. The picture comes
    // last because its right-click also selects it, and the check after the loop needs that
    // selection.
    struct Case {
        const char* id;
        std::uint8_t kind;
    } cases[] = {{"text", 3}, {"cell", 6}, {"pic", 4}};
    for (const auto& c : cases) {
        const QPoint at = centre(c.id);
        // kind starts at -1, outside the range of uint8_t, so a menu event that does not reach the
        // callback fails the check.
        int kind = -1, x = -1, y = -1;
        s.ed->SetOnContextMenuRequest([&](std::uint8_t k, std::int32_t px, std::int32_t py) {
            kind = k;
            x = px;
            y = py;
        });
        // The event carries both the local and the screen position; the program has to receive the
        // local one.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &menu);
        EXPECT_EQ(kind, c.kind) << c.id;
        EXPECT_EQ(QPoint(x, y), at) << c.id;
    }
    TPvQjArticlePictureRec selected;
    EXPECT_TRUE(s.ed->GetSelectedPicture(selected)) << "a right-click on a picture selects it";

    // The source view's menu asks the program first.
    QWidget sourceHost;
    QWidget* handle = nullptr;
    std::int32_t w = 0, h = 0;
    s.ed->CreateSourceView(&sourceHost, handle, w, h);
    int asked = 0;
    s.ed->SetOnGetPopupMenu([&] { ++asked; });
    // Queued before the event is sent: a menu running its own event loop would hold sendEvent
    // until it closes, and the timers still fire inside that loop. The further 50 ms give the
    // popup time to open.
    QTimer::singleShot(0, [] {
        QTimer::singleShot(50, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
    });
    // A text edit receives its mouse and menu events on the viewport, so the event is sent there.
    QWidget* sourceArea = qobject_cast<QPlainTextEdit*>(handle)->viewport();
    QContextMenuEvent sourceMenu(QContextMenuEvent::Mouse, QPoint(5, 5), sourceArea->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(sourceArea, &sourceMenu);
    EXPECT_EQ(asked, 1);
}

TEST(HTMLEditPage, APastedPictureIsOfferedAsAFile)
{
    Shown s(QStringLiteral("<p>text</p>"));
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    struct Case {
        bool accept;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        // Emptied in each round, or the wait below would end at once with the first round's file
        // name.
        QString offered;
        bool existedThen = false;
        s.ed->SetOnInsertPictures([&](TPvQjDragDropFilesArray& files) {
            // A failed ASSERT leaves just the callback; offered then stays empty and the wait
            // below reports the failure.
            ASSERT_EQ(files.size(), 1);
            offered = files[0].FileName;
            // The file is read while the callback runs, because a refused picture is gone
            // afterwards.
            existedThen = QImage(offered).size() == QSize(24, 16);
            files[0].Accepted = c.accept;
        });
        QApplication::clipboard()->setImage(image);
        s.ed->MoveCaretToEdge(1);
        s.ed->Paste();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !offered.isEmpty(); }, 60000)) << "the paste reaches the program";
        EXPECT_TRUE(existedThen) << offered.toStdString();
        EXPECT_EQ(QFile::exists(offered), c.accept) << "a picture the program leaves is not kept";
        EXPECT_FALSE(s.stored().contains(QStringLiteral("<img"))) << "the program inserts what it takes";
    }
}
