// The editor view, the full window and the preview, driven offscreen through the library's interfaces.
#include "photo_editor/PictureFixtures.h"
#include "photo_editor/EditorLibraries.h"

#include "common/TestSupport.h"
#include "core/binder/PvJBinders.h"
#include "photo_editor/PvLkPhotoEditor.h"
#include "photo_editor/PvLkPhotoEditorBinder.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QCursor>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using pvtest::encodePicture;
using pvtest::quadrants;

class PhotoEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::loadPhotoEditorLibraries();
    }
    void SetUp() override
    {
        qputenv("HOME", temp.path().toUtf8());
        qputenv("XDG_DATA_HOME", temp.file("data").toUtf8());
        BindSystemServiceForApp(service, QStringLiteral("Jotara"));
        pv::IntfPtr<IPvLkPhotoEditorTask> task;
        BindPhotoEditorTask(task);
        ASSERT_TRUE(task);
        task->CreatePhotoEditor(editor);
        ASSERT_TRUE(editor);
        host.resize(800, 600);
        host.show();
        editor->CreateView(&host);
        editor->SetViewSize(600, 800);
        editor->SetOnEditorEvent([this](TPvLkZoomChangeRec& change) { events.push_back(change); });
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = temp.file(name);
        EXPECT_TRUE(pvtest::writeFile(path, bytes));
        return path;
    }
    int zoom()
    {
        events.clear();
        editor->SetFitToWindow(2); // mode 2 changes nothing but reports the zoom
        return events.empty() ? -1 : events.back().Zoom;
    }

    pvtest::TempFolder temp;
    pv::IntfPtr<IPvSystemService> service;
    pv::IntfPtr<IPvLkPhotoEditor> editor;
    QWidget host;
    std::vector<TPvLkZoomChangeRec> events;
};

TEST_F(PhotoEditor, ZoomStaysBetweenTheFitAndFourHundredPercent)
{
    struct Step {
        const char* what;
        std::function<void(IPvLkPhotoEditor&)> act;
        int zoom;
    };
    editor->LoadFromFile(file("big.png", encodePicture(quadrants(4000, 3000), "png")));
    std::int32_t minZoom = 0, maxZoom = 0;
    editor->GetZoomRange(minZoom, maxZoom);
    EXPECT_EQ(minZoom, 20);
    EXPECT_EQ(maxZoom, 400);
    EXPECT_EQ(editor->IsFitToWindow(), 1);
    const Step steps[] = {
        {"zoom out at the fit", [](IPvLkPhotoEditor& e) { e.ZoomOut(); }, 20},
        {"set 10", [](IPvLkPhotoEditor& e) { e.SetZoom(10); }, 20},
        {"set 500", [](IPvLkPhotoEditor& e) { e.SetZoom(500); }, 400},
        {"zoom in at the top", [](IPvLkPhotoEditor& e) { e.ZoomIn(); }, 400},
        {"set 50", [](IPvLkPhotoEditor& e) { e.SetZoom(50); }, 50},
        {"zoom in", [](IPvLkPhotoEditor& e) { e.ZoomIn(); }, 100},
        {"zoom out twice", [](IPvLkPhotoEditor& e) { e.ZoomOut(); e.ZoomOut(); }, 25},
        {"zoom out below the fit", [](IPvLkPhotoEditor& e) { e.ZoomOut(); }, 20},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        events.clear();
        s.act(*editor);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().Zoom, s.zoom);
        EXPECT_EQ(events.back().Width, 4000);
        EXPECT_EQ(events.back().Height, 3000);
    }
    editor->SetZoom(50);
    EXPECT_EQ(editor->IsFitToWindow(), 2);
    editor->SetZoom(100);
    EXPECT_EQ(editor->IsFitToWindow(), 0);

    // A picture smaller than the view shows at actual size, which is also as far out as it goes.
    editor->SetFitToWindow(1);
    editor->LoadFromFile(file("small.png", encodePicture(quadrants(300, 200), "png")));
    editor->GetZoomRange(minZoom, maxZoom);
    EXPECT_EQ(minZoom, 100);
    EXPECT_EQ(zoom(), 100);
    EXPECT_EQ(editor->IsFitToWindow(), 0);
    editor->ZoomOut();
    EXPECT_EQ(zoom(), 100);
}

TEST_F(PhotoEditor, EditsMarkThePictureModifiedAndUndoRestoresIt)
{
    editor->LoadFromFile(file("photo.jpg", encodePicture(quadrants(120, 80), "jpeg")));
    TPvLkEditorPhotoInfoRec info;
    editor->GetPhotoInfo(info);
    EXPECT_EQ(info.FormatName, "JPEG Bitmap (JPG)");
    EXPECT_EQ(info.FileType, 3);
    EXPECT_EQ(info.Width, 120);
    EXPECT_EQ(info.Height, 80);
    QString loaded;
    editor->GetPictureHash(loaded);
    EXPECT_EQ(loaded.size(), 32);

    struct Case {
        const char* what;
        std::function<void(IPvLkPhotoEditor&)> act;
        int width, height;
    };
    const Case cases[] = {
        {"rotate right", [](IPvLkPhotoEditor& e) { e.RotateRight(); }, 80, 120},
        {"rotate left", [](IPvLkPhotoEditor& e) { e.RotateLeft(); }, 80, 120},
        {"grey", [](IPvLkPhotoEditor& e) { e.GrayScale(); }, 120, 80},
        {"negative", [](IPvLkPhotoEditor& e) { e.Negative(); }, 120, 80},
        {"flip", [](IPvLkPhotoEditor& e) { e.FlipVertical(); }, 120, 80},
        {"mirror", [](IPvLkPhotoEditor& e) { e.FlipHorizontal(); }, 120, 80},
        {"border", [](IPvLkPhotoEditor& e) { e.AddBorder(0x0000FF, 5); }, 132, 92},
        // The soft shadow grows the canvas by 2 x 4 + 5 x 3 = 23 pixels.
        {"shadow", [](IPvLkPhotoEditor& e) { e.AddShadow(); }, 143, 103},
        {"blur", [](IPvLkPhotoEditor& e) { e.Blur(); }, 120, 80},
        {"watermark", [](IPvLkPhotoEditor& e) { e.AddWatermark("Mark", "DejaVu Sans", 12, 4); }, 120, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(editor->GetModified());
        c.act(*editor);
        EXPECT_TRUE(editor->GetModified());
        QString saved;
        editor->SaveToFile(temp.path(), {}, {}, saved);
        EXPECT_EQ(pvtest::identify(saved), QStringLiteral("JPEG %1 %2").arg(c.width).arg(c.height));
        if (QString(c.what) == "watermark")
            editor->LoadFromFile(file("photo.jpg", encodePicture(quadrants(120, 80), "jpeg")));
        else
            editor->Undo();
        QString hash;
        editor->GetPictureHash(hash);
        EXPECT_EQ(hash, loaded);
    }
}

// Red eyes are removed only inside the selection the host set; skin, dark and pink pixels keep their red.
TEST_F(PhotoEditor, RedEyesAreRemovedInsideTheSelectionOnly)
{
    const QRgb skin = qRgb(224, 172, 140), pink = qRgb(250, 170, 190), flash = qRgb(200, 30, 40),
               dark = qRgb(50, 10, 10);
    QImage face(120, 60, QImage::Format_RGB32);
    face.fill(skin);
    for (int y = 20; y < 30; ++y)
        for (int x = 20; x < 30; ++x) {
            face.setPixel(x, y, flash);          // left eye
            face.setPixel(x + 60, y, flash);     // right eye
            face.setPixel(x + 10, y + 20, pink); // below the left eye
            face.setPixel(x, y + 20, dark);
        }
    editor->LoadFromFile(file("face.png", encodePicture(face, "png")));
    auto* object = static_cast<TPvLkPhotoEditor*>(editor->GetEditorObject());

    editor->RemoveRedEyes(); // no selection: nothing
    EXPECT_FALSE(editor->GetModified());
    object->SetSelection(QRect(500, 500, 20, 20)); // beside the picture: nothing
    editor->RemoveRedEyes();
    EXPECT_FALSE(editor->GetModified());

    object->SetSelection(QRect(50, 55, -45, -45)); // dragged up and left: the left half with its eye
    editor->RemoveRedEyes();
    ASSERT_TRUE(editor->GetModified());
    QString saved;
    editor->SaveToFile(temp.path(), {}, {}, saved);
    const QImage out = pvtest::decode(pvtest::readFile(saved)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(out.size(), face.size());
    struct Probe {
        const char* what;
        int x, y;
        QRgb want;
    };
    for (const Probe& p : {Probe{"left eye", 25, 25, qRgb(35, 30, 40)}, Probe{"right eye", 85, 25, flash},
                           Probe{"skin", 10, 10, skin}, Probe{"pink", 35, 45, pink}, Probe{"dark", 25, 45, dark}}) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(out.pixel(p.x, p.y), p.want);
    }
    editor->Undo();
    EXPECT_FALSE(editor->GetModified());
    // A new picture starts without a selection.
    editor->LoadFromFile(file("face.png", encodePicture(face, "png")));
    EXPECT_TRUE(object->GetSelection().isEmpty());
    editor->RemoveRedEyes();
    EXPECT_FALSE(editor->GetModified());
}

TEST_F(PhotoEditor, SavingWithoutATitleNamesTheFileByItsPixels)
{
    const QString out = temp.file("saved");
    QDir().mkpath(out);
    struct Case {
        const char* format;
        const char* ext;
        const char* magick;
    };
    for (const Case& c : {Case{"png", ".png", "PNG"}, Case{"gif", ".gif", "GIF"}, Case{"bmp", ".bmp", "BMP"},
                          Case{"jpeg", ".jpg", "JPEG"}, Case{"tga", ".tga", "TGA"}}) {
        SCOPED_TRACE(c.format);
        QByteArray bytes = encodePicture(quadrants(40, 30), c.format);
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        editor->LoadFromStream(&stream);
        QString hash, saved;
        editor->GetPictureHash(hash);
        editor->SaveToFile(out, "ignored", {}, saved);
        EXPECT_EQ(saved, out + "/" + hash + c.ext);
        EXPECT_EQ(pvtest::identify(saved), QStringLiteral("%1 40 30").arg(c.magick));
    }
    // Nothing loaded: nothing saved.
    editor->Clear();
    QString saved = "stale";
    editor->SaveToFile(out, {}, {}, saved);
    EXPECT_TRUE(saved.isEmpty());
}

// With a title the save dialog asks, its filter following the picture's format and its preview showing the
// picture with a soft shadow; a cancelled dialog saves nothing.
TEST_F(PhotoEditor, SavingWithATitleAsksWithAPreview)
{
    const QString out = temp.file("asked");
    QDir().mkpath(out);
    struct Case {
        const char* format;
        const char* filter; // the dialog's chosen filter starts so
        const char* name;   // typed without extension; empty: cancel
        const char* saved;  // the file that results
        const char* magick;
    };
    const Case cases[] = {
        {"png", "Portable Network Graphics", "shot", "shot.png", "PNG 300 200"},
        {"gif", "CompuServe Bitmap", "anim", "anim.gif", "GIF 300 200"},
        {"jpeg", "JPEG Bitmap", "photo.pcx", "photo.pcx", "PCX 300 200"}, // an extension typed decides
        {"bmp", "Windows Bitmap", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        editor->LoadFromFile(file(QStringLiteral("in.%1").arg(c.format), encodePicture(quadrants(300, 200), c.format)));
        QString filter, title;
        QImage preview;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            filter = dialog->selectedNameFilter();
            if (auto* label = dialog->findChild<QLabel*>("Preview"))
                preview = label->pixmap().toImage();
            if (*c.name) {
                dialog->selectFile(QDir(out).filePath(c.name));
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        const QStringList before = QDir(out).entryList(QDir::Files);
        QString saved = "stale";
        editor->SaveToFile(out, "initial", "Save Photo", saved);
        EXPECT_EQ(title, "Save Photo");
        EXPECT_TRUE(filter.startsWith(c.filter)) << filter.toStdString();
        // The 300 x 200 picture fitted into 200 x 134 plus the shadow's margin; the shadow darkens the
        // bottom right beside the picture while the top left margin stays white.
        ASSERT_FALSE(preview.isNull());
        EXPECT_GT(preview.width(), 200);
        EXPECT_LT(preview.width(), 230);
        EXPECT_EQ(preview.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_LT(qRed(preview.pixel(preview.width() - 8, preview.height() / 2)), 250);
        if (!*c.name) {
            EXPECT_TRUE(saved.isEmpty());
            EXPECT_EQ(QDir(out).entryList(QDir::Files), before);
            continue;
        }
        EXPECT_EQ(saved, QDir(out).filePath(c.saved));
        EXPECT_EQ(pvtest::identify(saved), QString::fromLatin1(c.magick));
    }
}

// The full window the editor owns: keys, buttons and the slide show navigate through the handler.
TEST_F(PhotoEditor, FullWindowNavigatesByKeysButtonsAndSlideShow)
{
    std::vector<int> actions;
    editor->SetOnFullWindowNavigate([&actions](int action, int current, int& next) {
        actions.push_back(action);
        next = current + 1;
    });
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmFullWindow")
            window = w;
    ASSERT_TRUE(window);
    window->show();
    auto* slides = window->findChild<QTimer*>("tmr");
    ASSERT_TRUE(slides);
    EXPECT_TRUE(slides->isActive());
    EXPECT_EQ(slides->interval(), 5000);

    struct Key {
        Qt::Key key;
        int action;
    };
    for (const Key& k : {Key{Qt::Key_Right, 0}, Key{Qt::Key_Left, 1}, Key{Qt::Key_Up, 2}, Key{Qt::Key_Down, 3}})
        QTest::keyClick(window, k.key);
    for (const char* button : {"btnFist", "btnPrevious", "btnNext", "btnLastly"})
        window->findChild<QAction*>(button)->trigger();
    EXPECT_EQ(actions, (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 3}));

    window->findChild<QAction*>("btnPlay")->trigger();
    EXPECT_FALSE(slides->isActive());
    window->findChild<QAction*>("btnPlay")->trigger();
    EXPECT_TRUE(slides->isActive());
    actions.clear();
    slides->setInterval(0);
    slides->start();
    QTRY_VERIFY(!actions.empty());
    EXPECT_EQ(actions.front(), 0);
    slides->stop();

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// The editor's form inside its host: the host's focus goes to the picture, the form stays at the host's top
// left, scrolling by dragging reports the zoom, and the cursor shows whether the picture can be dragged.
TEST_F(PhotoEditor, TheViewFollowsItsHostAndShowsWhereThePictureCanBeDragged)
{
    QWidget* form = editor->GetWindowHandle();
    auto* view = form->findChild<QAbstractScrollArea*>("PhotoView");
    ASSERT_TRUE(view);
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    host.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), view);

    editor->SetFitToWindow(2); // a load changes no zoom: only the picture changes
    form->move(30, 30);
    editor->LoadFromFile(file("small.png", encodePicture(quadrants(300, 200), "png")));
    EXPECT_EQ(form->geometry(), QRect(0, 0, 800, 600));

    editor->SetFitToWindow(1);
    editor->LoadFromFile(file("big.png", encodePicture(quadrants(1600, 1200), "png")));
    QWidget* port = view->viewport();
    EXPECT_EQ(port->cursor().shape(), Qt::ArrowCursor); // all of it shows
    editor->SetZoom(100);
    EXPECT_EQ(port->cursor().shape(), Qt::OpenHandCursor);

    events.clear();
    const QPoint from(400, 300), to(300, 250);
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    EXPECT_EQ(port->cursor().shape(), Qt::ClosedHandCursor);
    QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(port, &move);
    EXPECT_EQ(port->cursor().shape(), Qt::ClosedHandCursor); // held while scrolling
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Zoom, 100);
    EXPECT_EQ(events.back().Width, 1600);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    EXPECT_EQ(port->cursor().shape(), Qt::OpenHandCursor);
}

// A GIF handed over as a stream plays from "Photo.gif" in the work folder; a later load stops it.
TEST_F(PhotoEditor, AnimatedGifFromAStreamMovesFromACopyInTheWorkFolder)
{
    const QString made = temp.file("made.gif");
    ASSERT_FALSE(pvtest::runTool("convert", {"-delay", "2", "-size", "20x10", "xc:red", "xc:blue", "-loop", "0", made})
                     .isNull());
    QByteArray bytes = pvtest::readFile(made);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    stream.seek(bytes.size()); // read from the start wherever the caller left it
    QString work;
    service->GetAppTempDir(work);
    QFile::remove(QDir(work).filePath("Photo.gif")); // the work folder outlives a test run
    editor->LoadFromStream(&stream);
    EXPECT_EQ(pvtest::readFile(QDir(work).filePath("Photo.gif")), bytes);

    auto* view = editor->GetWindowHandle()->findChild<QAbstractScrollArea*>("PhotoView");
    const auto shownColour = [view] {
        return view->grab().toImage().pixel(view->width() / 2, view->height() / 2);
    };
    QTRY_COMPARE(shownColour(), qRgb(0, 0, 255));
    QTRY_COMPARE(shownColour(), qRgb(255, 0, 0));
    EXPECT_FALSE(editor->GetModified()); // the frames move, the picture stays the first one

    QImage still(20, 10, QImage::Format_RGB32);
    still.fill(qRgb(0, 255, 0));
    editor->LoadFromFile(file("still.png", encodePicture(still, "png")));
    QTest::qWait(100);
    EXPECT_EQ(shownColour(), qRgb(0, 255, 0)); // the new picture, not a frame
}

// A watermark layer on a freshly loaded picture starts at the top left when no known position is given.
TEST_F(PhotoEditor, AWatermarkOnANewPictureStartsAtTheTopLeft)
{
    const QString photo = file("photo.png", encodePicture(quadrants(200, 100), "png"));
    editor->LoadFromFile(photo);
    editor->AddWatermark("Mark", "DejaVu Sans", 12, 4);
    editor->LoadFromFile(photo);
    editor->AddWatermark("Mark", "DejaVu Sans", 12, 9);
    QString saved;
    editor->SaveToFile(temp.path(), {}, {}, saved);
    const QImage out = pvtest::decode(pvtest::readFile(saved)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(out.size(), QSize(200, 100));
    EXPECT_EQ(out.pixel(1, 1), qRgb(255, 255, 255));         // the layer's white
    EXPECT_EQ(out.pixel(198, 98), pvtest::quadrantColour(198, 98, 200, 100)); // the picture untouched
}

// The host's full-screen command shows the full window: the picture whole, the buttons with their pictures,
// and the slide show running with the pause picture each time it opens.
TEST_F(PhotoEditor, TheFullWindowShowsThePictureWholeWithItsButtons)
{
    editor->LoadFromFile(file("big.png", encodePicture(quadrants(1600, 1200), "png")));
    auto* object = static_cast<TPvLkPhotoEditor*>(editor->GetEditorObject());
    object->ShowFullWindow();
    QWidget* window = object->FullWindow();
    ASSERT_TRUE(window && window->isVisible());
    auto* view = window->findChild<QAbstractScrollArea*>("ImageEnView");
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The four quadrants' corners all show inside the screen.
    QRect drawn;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != qRgb(0, 0, 0))
                drawn |= QRect(x, y, 1, 1);
    EXPECT_TRUE(shot.rect().contains(drawn));
    EXPECT_NEAR(double(drawn.width()) / drawn.height(), 4.0 / 3.0, 0.02);
    EXPECT_TRUE(drawn.width() == shot.width() || drawn.height() == shot.height());

    struct Button {
        const char* name;
        const char* icon;
    };
    for (const Button& b : {Button{"btnFist", "go-first"}, Button{"btnPrevious", "go-previous"},
                            Button{"btnNext", "go-next"}, Button{"btnLastly", "go-last"},
                            Button{"btnPlay", "media-playback-pause"}, Button{"btnClose", "window-close"}}) {
        SCOPED_TRACE(b.name);
        auto* action = window->findChild<QAction*>(b.name);
        ASSERT_TRUE(action);
        EXPECT_FALSE(action->icon().isNull());
        EXPECT_TRUE(action->icon().name().startsWith(b.icon)) << action->icon().name().toStdString();
        EXPECT_FALSE(action->toolTip().isEmpty());
    }
    auto* play = window->findChild<QAction*>("btnPlay");
    auto* slides = window->findChild<QTimer*>("tmr");
    play->trigger();
    EXPECT_FALSE(slides->isActive());
    EXPECT_TRUE(play->icon().name().startsWith("media-playback-start"));
    window->findChild<QAction*>("btnClose")->trigger();
    EXPECT_FALSE(window->isVisible());
    object->ShowFullWindow();
    EXPECT_TRUE(slides->isActive());
    EXPECT_EQ(play->text(), "Pause");
    play->trigger(); // one press pauses the running show
    EXPECT_FALSE(slides->isActive());

    // Next during a show restarts the interval; only a diagonal move brings the hidden tool bar back.
    play->trigger();
    QTest::qWait(300);
    ASSERT_LT(slides->remainingTime(), 4900);
    window->findChild<QAction*>("btnNext")->trigger();
    EXPECT_GT(slides->remainingTime(), 4900);
    auto* bar = window->findChild<QToolBar*>("ToolBar1");
    auto* mouse = window->findChild<QTimer*>("tmrMouse");
    QCursor::setPos(100, 100);
    QMetaObject::invokeMethod(mouse, "timeout", Qt::DirectConnection); // records the resting place
    QMetaObject::invokeMethod(mouse, "timeout", Qt::DirectConnection); // it rested: hidden
    ASSERT_FALSE(bar->isVisible());
    const auto moveTo = [view](QPoint at) {
        QCursor::setPos(at);
        QMouseEvent move(QEvent::MouseMove, view->viewport()->mapFromGlobal(at), at, Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(view->viewport(), &move);
    };
    moveTo(QPoint(160, 100));
    EXPECT_FALSE(bar->isVisible());
    moveTo(QPoint(170, 130));
    EXPECT_TRUE(bar->isVisible());
    window->close();
}

// Where a preview draws its picture: the rows and columns that are not white.
QRect drawnArea(QWidget& host)
{
    const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect area;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != qRgb(255, 255, 255))
                area |= QRect(x, y, 1, 1);
    return area;
}

TEST_F(PhotoEditor, PreviewFitsTheSideThatIsRelativelyLonger)
{
    pv::IntfPtr<IPvLkPhotoEditorPreview> preview = pv::bindExport<IPvLkPhotoEditorPreview>(
        QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("GetPhotoEditorTaskPreview"));
    ASSERT_TRUE(preview);
    QWidget box;
    box.resize(300, 300);
    box.show();
    preview->PreviewFile(file("early.png", encodePicture(quadrants(800, 200), "png"))); // not shown yet: nothing
    preview->ShowInWindow(&box);
    struct Case {
        int width, height;
        QRect area;
    };
    for (const Case& c : {Case{800, 200, QRect(0, 112, 300, 75)}, Case{200, 800, QRect(112, 0, 75, 300)}}) {
        SCOPED_TRACE(c.width);
        preview->PreviewFile(file("p.png", encodePicture(quadrants(c.width, c.height), "png")));
        const QRect area = drawnArea(box);
        EXPECT_NEAR(area.left(), c.area.left(), 1);
        EXPECT_NEAR(area.top(), c.area.top(), 1);
        EXPECT_NEAR(area.width(), c.area.width(), 1);
        EXPECT_NEAR(area.height(), c.area.height(), 1);
    }
    preview->Clear();
    EXPECT_TRUE(drawnArea(box).isEmpty());
    QBuffer junk;
    junk.setData("junk");
    junk.open(QIODevice::ReadOnly);
    preview->PreviewStream(&junk);
    EXPECT_TRUE(drawnArea(box).isEmpty());
}

} // namespace
