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
#include <QFileDialog>
#include <QLabel>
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
