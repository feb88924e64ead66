// The graphics utility as the program and the other libraries reach it: the photo editor library loaded
// by the binder, the system service beside it for the program's folders.
#include "photo_editor/PictureFixtures.h"
#include "photo_editor/EditorLibraries.h"

#include "common/MetafileFixtures.h"

#include "common/TestSupport.h"
#include "core/binder/PvJBinders.h"
#include "photo_editor/PvLkPhotoEditorBinder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using pvtest::encodePicture;
using pvtest::quadrants;

// Fixture for the tests below. The libraries are loaded once for the suite, while every test gets
// its own graphics object and its own home, data and temporary folders, so files left in a cache
// or temp folder by one test cannot change the free names another test expects.
class Graphics : public ::testing::Test {
protected:
    // Remembers TMPDIR before the first SetUp points it into a test's folder; TearDown puts this
    // value back. Read any later, it would name a folder that goes away with its test. A TMPDIR
    // that was not set reads as empty and is put back as an empty variable.
    static void SetUpTestSuite()
    {
        pvtest::loadPhotoEditorLibraries();
        processTemp() = qgetenv("TMPDIR");
    }
    // The next test's folder is made in the process's own temporary folder, not in this one's.
    void TearDown() override { qputenv("TMPDIR", processTemp()); }
    // Returned by reference, so SetUpTestSuite assigns through it and TearDown reads the same
    // object. The function-local static spares a definition outside the class and is built on
    // first use.
    static QByteArray& processTemp()
    {
        static QByteArray value;
        return value;
    }
    // The environment is set before the service is bound, so whatever is bound here starts out
    // with this test's folders. The tmp folder is created before TMPDIR names it, since setting a
    // variable creates nothing. A failed ASSERT in SetUp keeps the test body from running, so the
    // tests use graphics without checking it again.
    void SetUp() override
    {
        // The user's folders of this test process, each test with its own.
        qputenv("HOME", temp.path().toUtf8());
        qputenv("XDG_DATA_HOME", temp.file("data").toUtf8());
        QDir().mkpath(temp.file("tmp"));
        qputenv("TMPDIR", temp.file("tmp").toUtf8());
        BindSystemServiceForApp(service, QStringLiteral("Jotara"));
        pv::IntfPtr<IPvLkPhotoEditorTask> task;
        BindPhotoEditorTask(task);
        ASSERT_TRUE(task);
        task->CreateGraphics(graphics);
        ASSERT_TRUE(graphics);
    }
    // Turns a getter with an out parameter into a plain value. The getter is passed as a member
    // pointer, as in folder(&IPvSystemService::GetCachePicturesDir), and called on the service
    // bound in SetUp.
    QString folder(void (IPvSystemService::*getter)(QString&))
    {
        QString out;
        (service.get()->*getter)(out);
        return out;
    }
    // Creates the missing parent folders first, so a test can name a path such as
    // home/Pictures/a.png directly. It hands the path back to allow nesting in another call. A
    // failed write is reported but does not stop the test.
    QString write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(pvtest::writeFile(path, bytes)) << path.toStdString();
        return path;
    }

    // Declared first and therefore destroyed last: the graphics object and the service are
    // released while their folders still exist.
    pvtest::TempFolder temp;
    pv::IntfPtr<IPvSystemService> service;
    pv::IntfPtr<IPvLkGraphics> graphics;
};

// The stream a caller hands in: open for reading and writing, left somewhere past its start.
struct Stream {
    // The buffer works directly on the struct's own data member, so what a method writes can be
    // read from data at once. It starts at the end: a method that read from the current position
    // would find nothing, which makes the tests prove that the methods go back to the start
    // themselves.
    explicit Stream(const QByteArray& bytes) : data(bytes)
    {
        buffer.setBuffer(&data);
        buffer.open(QIODevice::ReadWrite);
        buffer.seek(data.size());
    }
    // Must outlive the buffer, which holds a pointer to it; being declared first, it is destroyed
    // second.
    QByteArray data;
    QBuffer buffer;
};

// The mean colour of the 5 x 5 pixels around (x, y): dithered output averages out.
QRgb meanAround(const QImage& image, int x, int y)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            // Points past an edge are clamped, not skipped, so n is 25 for any position and an
            // edge pixel may count several times. At x = 0 the offsets -2, -1 and 0 all read
            // column 0.
            const QRgb p = image.pixel(std::clamp(x + dx, 0, image.width() - 1), std::clamp(y + dy, 0, image.height() - 1));
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    return qRgb(r / n, g / n, b / n);
}

// The middle of each quadrant keeps its colour through scaling and lossy formats.
void expectQuadrants(const QImage& image, int tolerance)
{
    // A picture that did not decode has no size and no pixels, so the function reports it and
    // leaves before it computes points. The failure is not fatal, and the calling test goes on
    // with its next case.
    if (image.isNull()) {
        ADD_FAILURE() << "no picture";
        return;
    }
    const int w = image.width();
    const int h = image.height();
    // The points lie at a quarter and three quarters of each side, as far from the colour
    // boundaries as from the edges. A 600 x 480 picture is sampled at (150,120), (450,120),
    // (150,360) and (450,360).
    for (const auto& [x, y] : {std::pair{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}}) {
        const QRgb got = meanAround(image, x, y);
        // The wanted colour is worked out for the size of the scaled picture, so the same check
        // serves stretched results whose proportions differ from the source.
        const QRgb want = pvtest::quadrantColour(x, y, w, h);
        // The measure is the largest difference in one channel, not the sum over the three. A
        // tolerance of 0 therefore demands the exact colour, and 40 lets red, green and blue each
        // be off by 40.
        EXPECT_LE(std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                            std::abs(qBlue(got) - qBlue(want))}),
                  tolerance)
            << "at " << x << "," << y << " of " << w << "x" << h << ": " << std::hex << got;
    }
}

TEST_F(Graphics, TheTaskHandsOutANewGraphicsObjectEachTime)
{
    pv::IntfPtr<IPvLkPhotoEditorTask> task;
    BindPhotoEditorTask(task);
    pv::IntfPtr<IPvLkGraphics> other;
    task->CreateGraphics(other);
    ASSERT_TRUE(other);
    // Identity is compared through the interface layer rather than by comparing raw pointers.
    // Separate objects matter to callers who give each thread its own, as the test with several
    // threads does.
    EXPECT_FALSE(pv::sameObject(graphics.get(), other.get()));
    EXPECT_TRUE(pv::queryInterface<IPvLkGraphics>(pv::IntfPtr<IInterface>(other.get())));
}

// The format comes from the content, whatever the file is called.
TEST_F(Graphics, FormatIsFoundFromContentOfFilesAndStreams)
{
    const QImage picture = quadrants(24, 16);
    // The encoder's format name, a file name whose extension often contradicts it, and the
    // expected answer: an extension in capitals without a dot, or empty for content that is no
    // known picture.
    struct Case {
        const char* format;
        const char* name;
        const char* ext;
    };
    const Case cases[] = {
        {"png", "a.png", "PNG"},  {"png", "a.jpg", "PNG"},   {"jpeg", "b.png", "JPG"}, {"jpeg", "b", "JPG"},
        {"gif", "c.bmp", "GIF"},  {"bmp", "d.gif", "BMP"},   {"ico", "e.png", "ICO"},  {"cur", "f.ico", "CUR"},
        {"tiff", "g.jpg", "TIF"}, {"tga", "h.png", "TGA"},   {"wmf", "i.png", "WMF"},  {"emf", "j.wmf", "EMF"},
        {"text", "k.png", ""},    {"empty", "l.jpg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " as " + c.name);
        // The two names text and empty are not picture formats; they stand for bytes made here, so
        // that unrecognised and missing content run through the same checks as real pictures.
        const QByteArray bytes = !qstrcmp(c.format, "text")    ? QByteArray("not a picture at all, only words")
                                 : !qstrcmp(c.format, "empty") ? QByteArray()
                                                               : encodePicture(picture, c.format);
        const QString path = write(temp.file(c.name), bytes);
        // Starts with a wrong value, so an empty answer proves that the method cleared the string
        // and did not just leave it alone.
        QString ext = "stale";
        graphics->GetFileFormatExt(path, ext);
        EXPECT_EQ(ext, c.ext);
        Stream stream(bytes);
        ext = "stale";
        graphics->GetStreamFormatExt(&stream.buffer, ext);
        EXPECT_EQ(ext, c.ext);
        // The stream came in positioned at its end. Detection must leave it at the start, ready
        // for the next reader, with its bytes unchanged.
        EXPECT_EQ(stream.buffer.pos(), 0);
        EXPECT_EQ(stream.data, bytes);
    }
    QString ext = "stale";
    graphics->GetFileFormatExt(temp.file("missing.png"), ext);
    EXPECT_EQ(ext, "");
    // A folder is a path that exists but cannot be read as a file; like a missing file it gives an
    // empty extension, not an error.
    graphics->GetFileFormatExt(temp.path(), ext);
    EXPECT_EQ(ext, "");
}

TEST_F(Graphics, ImageSizeIsHeightThenWidth)
{
    struct Case {
        const char* format;
        int width;
        int height;
    };
    // No case is square, so a method that swapped its two out parameters would fail on every one
    // of them.
    for (const Case& c : {Case{"png", 30, 20}, {"jpeg", 641, 3}, {"gif", 7, 50}, {"bmp", 33, 44}, {"ico", 48, 24},
                          {"tiff", 5, 9}}) {
        SCOPED_TRACE(c.format);
        const QString path = write(temp.file(QStringLiteral("size.%1").arg(c.format)),
                                   encodePicture(quadrants(c.width, c.height), c.format));
        std::int32_t height = -1;
        std::int32_t width = -1;
        graphics->GetImageSize(path, height, width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(width, c.width);
    }
    std::int32_t height = -1;
    std::int32_t width = -1;
    // Two kinds of failure are told apart: a file that is missing leaves both numbers as the
    // caller set them, here -1, while a file that exists but holds no picture sets both to 0.
    graphics->GetImageSize(temp.file("missing.png"), height, width);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(width, -1);
    graphics->GetImageSize(write(temp.file("words.png"), "no picture"), height, width);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(width, 0);
}

// The side that is more pixels over its maximum sets the scale. For 120 x 90 into 60 x 60 the
// width is 60 over and the height 30, so the width binds and the height becomes 90 x 60 / 120 =
// 45. When that result would still leave the box, the other side decides, as the first case shows.
TEST_F(Graphics, FittingScalesDownByTheSideThatOvershootsMoreInPixels)
{
    // The flag written is the expected return value; the new size and the tolerance count only
    // when it is true. The tolerance depends on the format and on how close the sampled pixels
    // come to a colour boundary. At 44 x 10 the rows read around y = 2 are 0 to 4, right up to the
    // boundary at 5, so scaling blur may show; at 98 x 22 they stay clear of it.
    struct Case {
        const char* format;
        int width, height, maxWidth, maxHeight;
        bool written;
        int newWidth, newHeight;
        int tolerance;
    };
    const Case cases[] = {
        // 360 over in width against 320 in height: the width would bind to 640 x 512, past the height's
        // maximum, so the smaller ratio decides and the result stays inside the box.
        {"jpeg", 1000, 800, 640, 480, true, 600, 480, 40},
        {"png", 300, 1000, 640, 480, true, 144, 480, 0},
        // The width would bind to 98 x 22 (22.5 rounds to even); 10 / 45 of the size is 44.4 x 10.
        {"bmp", 200, 45, 100, 10, true, 44, 10, 12},
        // 45 x 100 / 200 = 22.5 rounds to even: 22, then 200 x 22 / 45 = 97.8; inside the box it stays.
        {"bmp", 200, 45, 100, 30, true, 98, 22, 0},
        {"ico", 64, 64, 32, 32, true, 32, 32, 0},
        {"gif", 400, 300, 200, 200, true, 200, 150, 8},
        {"tiff", 120, 90, 60, 60, true, 60, 45, 0},
        // A fitting picture is left alone, except a GIF.
        {"png", 100, 80, 640, 480, false, 0, 0, 0},
        {"jpeg", 640, 480, 640, 480, false, 0, 0, 0},
        {"gif", 160, 120, 1024, 768, true, 160, 120, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const QByteArray bytes = encodePicture(quadrants(c.width, c.height), c.format);
        Stream source(bytes);
        Stream dest("untouched");
        // The return value says whether the destination was written. The source is rewound in both
        // cases and never altered, so after false a caller can go on using the source picture
        // itself.
        EXPECT_EQ(graphics->FitImageStream(c.maxWidth, c.maxHeight, &source.buffer, &dest.buffer, false), c.written);
        EXPECT_EQ(source.buffer.pos(), 0);
        EXPECT_EQ(source.data, bytes);
        if (!c.written) {
            EXPECT_EQ(dest.data, "untouched");
            continue;
        }
        EXPECT_EQ(dest.buffer.pos(), 0);
        // Fitting changes the size, not the kind of picture: a BMP comes out as a BMP and an ICO
        // as an ICO.
        EXPECT_EQ(pvtest::formatOf(dest.data), pvtest::formatOf(bytes));
        const QImage fitted = pvtest::decode(dest.data);
        EXPECT_EQ(fitted.size(), QSize(c.newWidth, c.newHeight));
        expectQuadrants(fitted, c.tolerance);
    }
}

TEST_F(Graphics, FittingCopiesAGifUnchangedOnRequestAndRejectsWhatItCannotRead)
{
    const QByteArray gif = encodePicture(quadrants(80, 60), "gif");
    Stream source(gif);
    Stream dest(QByteArray(20000, 'x')); // longer than the picture: none of it may stay
    // With the last argument true the 80 x 60 GIF is copied byte for byte although it overshoots
    // the 20 x 20 box: being kept intact goes before fitting. The call still returns true, because
    // the destination was written.
    EXPECT_TRUE(graphics->FitImageStream(20, 20, &source.buffer, &dest.buffer, true));
    EXPECT_EQ(dest.data, gif);
    EXPECT_EQ(dest.buffer.pos(), 0);

    // The third entry is a metafile. Detection knows the format and ResizeImageStream draws it,
    // but fitting treats it like words or an empty stream: it returns false and leaves the
    // destination alone.
    for (const QByteArray& bytes : {QByteArray("words"), QByteArray(), encodePicture({}, "wmf")}) {
        Stream unreadable(bytes);
        Stream untouched("untouched");
        EXPECT_FALSE(graphics->FitImageStream(20, 20, &unreadable.buffer, &untouched.buffer, false));
        EXPECT_EQ(untouched.data, "untouched");
    }
    // A destination that cannot be emptied is a failure, not an exception.
    Stream png(encodePicture(quadrants(80, 60), "png"));
    // A buffer opened for reading only stands in for a destination that refuses to be emptied or
    // written. A null destination gets the same answer, false, so callers need not catch anything
    // here.
    QByteArray fixed;
    QBuffer readOnly(&fixed);
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(graphics->FitImageStream(20, 20, &png.buffer, &readOnly, false));
    EXPECT_FALSE(graphics->FitImageStream(20, 20, &png.buffer, nullptr, false));
}

TEST_F(Graphics, ResizingWritesTheAskedSizeInTheAskedFormat)
{
    struct Case {
        const char* format;
        // Chooses the output format: 0 keeps the picture's own, 1 gives BMP and 2 gives PNG,
        // whatever came in. Another value is an error, as the test on failing clearly shows with
        // 3.
        std::uint8_t kind;
        int width, height;
        const char* out;
        int tolerance;
    };
    const Case cases[] = {
        {"png", 2, 50, 50, "png", 0},  {"jpeg", 2, 16, 16, "png", 40}, {"gif", 0, 33, 21, "gif", 8},
        {"bmp", 1, 40, 90, "bmp", 0},  {"ico", 0, 16, 16, "ico", 0},   {"jpeg", 0, 70, 35, "jpeg", 40},
        {"png", 1, 12, 12, "bmp", 0},  {"tiff", 0, 30, 60, "tiff", 0}, {"tga", 2, 20, 10, "png", 0},
        {"gif", 2, 64, 48, "png", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " kind " + std::to_string(c.kind));
        Stream stream(encodePicture(quadrants(120, 80), c.format));
        // Unlike fitting, resizing ignores proportions and may enlarge: the 120 x 80 source
        // becomes exactly 50 x 50 or 40 x 90. The one stream is both input and output and ends
        // rewound to the start.
        graphics->ResizeImageStream(c.width, c.height, &stream.buffer, c.kind, false);
        EXPECT_EQ(stream.buffer.pos(), 0);
        EXPECT_EQ(pvtest::formatOf(stream.data), c.out);
        const QImage resized = pvtest::decode(stream.data);
        EXPECT_EQ(resized.size(), QSize(c.width, c.height));
        expectQuadrants(resized, c.tolerance);
    }
    // A cursor stays a cursor.
    Stream cursor(encodePicture(quadrants(32, 32), "cur"));
    graphics->ResizeImageStream(16, 16, &cursor.buffer, 0, false);
    QString ext;
    graphics->GetStreamFormatExt(&cursor.buffer, ext);
    EXPECT_EQ(ext, "CUR");
    EXPECT_EQ(pvtest::decode(cursor.data).size(), QSize(16, 16));
}

TEST_F(Graphics, ResizingKeepsAGifOnRequestAndEmptiesAnUnreadableStream)
{
    const QByteArray gif = encodePicture(quadrants(80, 60), "gif");
    Stream kept(gif);
    // The keep-GIF flag outranks both the asked size and kind 2, which would otherwise have made a
    // 16 x 16 PNG of it.
    graphics->ResizeImageStream(16, 16, &kept.buffer, 2, true);
    EXPECT_EQ(kept.data, gif);

    // Bytes that are no picture leave the stream empty and raise no exception. Callers have to
    // check for an empty stream; fitting, by contrast, returns false for the same bytes and keeps
    // them.
    Stream words("not a picture");
    graphics->ResizeImageStream(16, 16, &words.buffer, 2, false);
    EXPECT_TRUE(words.data.isEmpty());
    EXPECT_EQ(words.buffer.pos(), 0);
}

TEST_F(Graphics, ResizingAFileStreamLeavesOnlyTheNewPicture)
{
    const QString path = write(temp.file("big.bmp"), encodePicture(quadrants(300, 200), "bmp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Works on a real file because shrinking one is a separate step from overwriting its start. A
    // decoder stops at the end of the PNG and would not notice old bitmap bytes behind it, which
    // is why the file's size is tested too.
    graphics->ResizeImageStream(50, 50, &file, 2, false);
    EXPECT_EQ(file.pos(), 0);
    // Closing writes out what QFile still buffers, so the file read back by its path is complete.
    file.close();
    const QByteArray bytes = pvtest::readFile(path);
    EXPECT_EQ(pvtest::formatOf(bytes), "png");
    EXPECT_EQ(pvtest::decode(bytes).size(), QSize(50, 50));
    EXPECT_LT(bytes.size(), 2000); // nothing of the old picture after it
}

TEST_F(Graphics, ResizingFailsClearlyAndLeavesTheStreamAsItWas)
{
    // Three requests that must raise an exception: a format that cannot be drawn, a side of 0, and
    // an output kind past the last one.
    struct Case {
        const char* format;
        int width, height;
        int kind;
        const char* message;
    };
    const Case cases[] = {
        {"emf", 16, 16, 2, "EMF pictures cannot be drawn: there is no EMF renderer on this system."},
        {"png", 0, 16, 2, "Invalid picture size 0 x 16."},
        {"png", 16, 16, 3, "Unknown picture output kind 3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const QByteArray bytes = encodePicture(quadrants(20, 20), c.format);
        Stream stream(bytes);
        // Caught by hand because the exact message is compared, which a plain check for the
        // exception type cannot do. The failure line after the call is reached only when nothing
        // was thrown.
        try {
            graphics->ResizeImageStream(c.width, c.height, &stream.buffer, std::uint8_t(c.kind), false);
            ADD_FAILURE() << "no exception";
        } catch (const pv::Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // The request must be refused before the stream is touched, so a caller who catches the
        // exception still holds the original picture.
        EXPECT_EQ(stream.data, bytes);
    }
}

// Takes a position as a fraction of each side, so one table of points serves every output size. A
// fraction of 1.0 would index one past the last pixel and is held back by the min; 0.25, 0.5 in a
// 200 x 100 picture reads pixel (50,50).
QRgb colourAt(const QImage& image, double fx, double fy)
{
    return image.pixel(std::min(int(fx * image.width()), image.width() - 1),
                       std::min(int(fy * image.height()), image.height() - 1));
}

// The largest channel difference, the same measure as in expectQuadrants; alpha is left out.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Metafiles are drawn stretched to exactly the asked size, with and without the placeable header.
TEST_F(Graphics, MetafilesAreDrawnStretchedToTheAskedSize)
{
    struct Case {
        bool placeable;
        int width, height;
        // The same output kinds as for other pictures, with one difference: a metafile asked to
        // keep its own format (0) comes out as BMP, since the result is pixels and no longer a
        // drawing.
        std::uint8_t kind;
        const char* out;
    };
    const Case cases[] = {
        {true, 200, 100, 2, "png"}, {false, 200, 100, 2, "png"}, {true, 400, 100, 1, "bmp"},
        {false, 60, 240, 0, "bmp"}, {true, 33, 17, 2, "png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.placeable ? "placeable " : "plain ") + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        Stream stream(pvtest::shapesMetafile(c.placeable));
        graphics->ResizeImageStream(c.width, c.height, &stream.buffer, c.kind, false);
        EXPECT_EQ(stream.buffer.pos(), 0);
        EXPECT_EQ(pvtest::formatOf(stream.data), c.out);
        const QImage drawn = pvtest::decode(stream.data);
        // Fatal on purpose: the points below are read straight from the picture, and a picture
        // that failed to decode has no pixels to read.
        ASSERT_EQ(drawn.size(), QSize(c.width, c.height));
        // Middle of the rectangle, middle and inner edges of the ellipse, and the white corners around it.
        const struct {
            double x, y;
            QRgb colour;
        } points[] = {
            {0.25, 0.5, pvtest::kWmfRectangleColour}, {0.05, 0.1, pvtest::kWmfRectangleColour},
            {0.75, 0.5, pvtest::kWmfEllipseColour},   {0.6, 0.5, pvtest::kWmfEllipseColour},
            {0.75, 0.15, pvtest::kWmfEllipseColour},  {0.56, 0.08, qRgb(255, 255, 255)},
            {0.96, 0.92, qRgb(255, 255, 255)},
        };
        for (const auto& p : points)
            EXPECT_LE(distance(colourAt(drawn, p.x, p.y), p.colour), 12)
                << "at " << p.x << "," << p.y << ": " << std::hex << colourAt(drawn, p.x, p.y);
    }

    // A chord and a pie, each turning counter-clockwise from the right to the top of its circle: the
    // segment beyond the chord line and the quarter are filled, the rest stays white.
    const auto brush = [](QRgb c) { return pvtest::WmfRecord{0x02FC, {0, qRed(c) | (qGreen(c) << 8), qBlue(c), 0}}; };
    // Coordinates in these records stand with y before x, so {100, 200} is a drawing 200 wide and
    // 100 high. Pen and brushes are numbered in the order they are made: the pen is 0 and the
    // brushes are 1 and 2, which is how the select records name them. The closing 3 matches that
    // count and must grow with another object.
    const QByteArray arcs = pvtest::windowsMetafile(
        {{0x0103, {8}}, {0x020C, {100, 200}}, {0x02FA, {5, 0, 0, 0, 0}}, {0x012D, {0}},
         brush(pvtest::kWmfRectangleColour), {0x012D, {1}},
         {0x0830, {0, 50, 50, 100, 100, 100, 0, 0}},    // chord: end y, x, start y, x, bottom, right, top, left
         brush(pvtest::kWmfEllipseColour), {0x012D, {2}},
         {0x081A, {0, 150, 50, 200, 100, 200, 0, 100}}}, // pie
        3);
    // The first size maps one drawing unit to one pixel. The second stretches by 1.5 across and by
    // 3 down, turning the circles into ellipses, while points given as fractions still fall in the
    // same places.
    for (const QSize size : {QSize(200, 100), QSize(300, 300)}) {
        SCOPED_TRACE(size.width());
        Stream stream(arcs);
        graphics->ResizeImageStream(size.width(), size.height(), &stream.buffer, 2, false);
        const QImage drawn = pvtest::decode(stream.data);
        ASSERT_EQ(drawn.size(), size);
        // In drawing units the chord runs from (100,50) to (50,0), the line x - y = 50. Point
        // (80,20) gives 60, beyond the line and filled; (60,40) gives 20 and stays white. The pie
        // is centred on (150,50): (175,25) lies in its upper right quarter, while (125,25) and
        // (175,75) lie in quarters that are not drawn.
        const struct {
            double x, y;
            QRgb colour;
        } points[] = {
            {0.4, 0.2, pvtest::kWmfRectangleColour}, {0.3, 0.4, qRgb(255, 255, 255)},
            {0.1, 0.7, qRgb(255, 255, 255)},         {0.875, 0.25, pvtest::kWmfEllipseColour},
            {0.625, 0.25, qRgb(255, 255, 255)},      {0.875, 0.75, qRgb(255, 255, 255)},
        };
        for (const auto& p : points)
            EXPECT_LE(distance(colourAt(drawn, p.x, p.y), p.colour), 12)
                << "at " << p.x << "," << p.y << ": " << std::hex << colourAt(drawn, p.x, p.y);
    }

    // Text comes out in one of the installed fonts.
    const QByteArray text = pvtest::windowsMetafile(
        {{0x0103, {8}}, {0x020C, {100, 200}},
         {0x02FB, {-60, 0, 0, 0, 700, 0, 0, 0, 'A' | ('r' << 8), 'i' | ('a' << 8), 'l'}}, // font: 60 units, bold
         {0x012D, {0}},
         {0x0521, {4, 'W' | ('W' << 8), 'W' | ('W' << 8), 20, 10}}}, // text "WWWW" at (10, 20)
        1);
    // In the text record the 4 is the number of characters, which follow two to a 16-bit word, the
    // first in the low byte. A changed text needs its count changed too.
    Stream written(text);
    graphics->ResizeImageStream(200, 100, &written.buffer, 2, false);
    const QImage lettered = pvtest::decode(written.data);
    ASSERT_EQ(lettered.size(), QSize(200, 100));
    // Glyph shapes depend on the fonts installed, so dark pixels are counted instead of comparing
    // shapes. The sheet is white apart from the letters, so text that was not drawn would give 0
    // of the 20000 pixels.
    int dark = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            dark += qGray(lettered.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500);

    // A drawing without shapes is a white picture.
    Stream empty(encodePicture({}, "wmf"));
    graphics->ResizeImageStream(20, 10, &empty.buffer, 2, false);
    const QImage white = pvtest::decode(empty.data);
    ASSERT_EQ(white.size(), QSize(20, 10));
    // No record paints a background, so white has to come from the drawing surface itself and not
    // from leftover memory or black.
    EXPECT_EQ(white.pixel(10, 5), qRgb(255, 255, 255));

    // Extents at the ends of the coordinate range: a window of one unit under a rectangle as large as can be.
    Stream huge(pvtest::windowsMetafile({{0x0103, {8}},
                                         {0x020C, {1, 1}},
                                         {0x02FC, {0, 0xFF, 0, 0}},
                                         {0x012D, {0}},
                                         {0x041B, {32767, 32767, -32768, -32768}}},
                                        1));
    // The rectangle spans 65535 units, and one unit is stretched over all 64 pixels of the width,
    // which makes 65535 x 64 = 4194240 pixels across before clipping. Such products no longer fit
    // 16 bits. What counts is that the call returns a picture of the asked size.
    graphics->ResizeImageStream(64, 48, &huge.buffer, 2, false);
    EXPECT_EQ(pvtest::decode(huge.data).size(), QSize(64, 48));

    // A pen and a font as wide as the coordinates allow are drawn within bounds, not for ever.
    Stream thick(pvtest::windowsMetafile({{0x0103, {8}},
                                          {0x020C, {100, 200}},
                                          {0x02FA, {0, 32767, 0, 0, 0}},
                                          {0x012D, {0}},
                                          {0x0325, {2, 0, 50, 200, 50}}, // a line across the middle
                                          {0x02FB, {32000, 0, 0, 0, 400, 0, 0, 0, 'A'}},
                                          {0x012D, {1}},
                                          {0x0521, {2, 'W' | ('W' << 8), 50, 10}}},
                                         2));
    graphics->ResizeImageStream(400, 200, &thick.buffer, 2, false);
    const QImage thickLine = pvtest::decode(thick.data);
    ASSERT_EQ(thickLine.size(), QSize(400, 200));
    // The line runs at half height, so this middle pixel lies on it however the width of the pen
    // is limited. It may be a little lighter than black, since the huge text crosses the sheet
    // too.
    EXPECT_LT(qGray(thickLine.pixel(200, 100)), 64);
}

TEST_F(Graphics, DamagedEnhancedOrOversizedMetafilesFailCleanly)
{
    // Without the placeable header the file begins with its 18-byte main header, so offset 18 is
    // the size field of the first record; that is where the two variants below are altered.
    const QByteArray good = pvtest::shapesMetafile(false);
    const QByteArray placeable = pvtest::shapesMetafile(true);
    const QString damaged = "The WMF picture is damaged and cannot be drawn.";
    // A record that claims no length: a reader that steps ahead by the record's size would stay on
    // the same spot for ever.
    QByteArray zeroRecord = good;
    zeroRecord.replace(18, 4, QByteArray(4, '\0'));
    QByteArray longRecord = good;
    // The explicit length 4 matters: the literal ends in a zero byte, which would otherwise end
    // the string after three bytes and shift the rest of the file. Read with the low byte first,
    // the size is 0x00FFFFFF words of two bytes, far beyond the end of this file.
    longRecord.replace(18, 4, QByteArray("\xFF\xFF\xFF\x00", 4));
    QByteArray flatBounds = placeable;
    flatBounds.replace(10, 2, QByteArray(2, '\0')); // right = left
    struct Case {
        const char* name;
        QByteArray bytes;
        int width, height;
        QString message;
    };
    // The first group is cut or altered data and shares one message. The oversized case uses an
    // intact file: 8192 x 4096 is 33554432 pixels, twice the limit, so the size alone must be
    // refused.
    const Case cases[] = {
        {"cut in the records", good.left(good.size() - 10), 50, 50, damaged},
        {"cut in the placeable header", placeable.left(20), 50, 50, damaged},
        {"header without records", good.left(18), 50, 50, damaged},
        {"record of no size", zeroRecord, 50, 50, damaged},
        {"record longer than the file", longRecord, 50, 50, damaged},
        {"placeable bounds without width", flatBounds, 50, 50, damaged},
        {"too many pixels", good, 8192, 4096,
         "A metafile cannot be drawn at 8192 x 4096 pixels; the most is 16777216 pixels."},
        {"enhanced metafile", encodePicture({}, "emf"), 50, 50,
         "EMF pictures cannot be drawn: there is no EMF renderer on this system."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream(c.bytes);
        try {
            graphics->ResizeImageStream(c.width, c.height, &stream.buffer, 2, false);
            ADD_FAILURE() << "no exception";
        } catch (const pv::Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // A metafile found damaged halfway through its records must not leave a half-written
        // result: the stream keeps its input until a whole picture exists.
        EXPECT_EQ(stream.data, c.bytes);
    }
}

// GIF output of our own: every colour kept when there are few, transparency kept, long pictures whose
// code table fills and starts again many times.
TEST_F(Graphics, GifOutputKeepsColoursAndTransparency)
{
    struct Case {
        int width, height, colours;
    };
    // The first case has 613 x 401 = 245813 pixels of noise. Noise repeats little, so codes are
    // used up quickly, and as GIF codes have at most 12 bits the table of 4096 entries has to
    // restart often. Two colours test the other end, the smallest code size.
    for (const Case& c : {Case{613, 401, 200}, {97, 53, 2}, {64, 64, 16}}) {
        SCOPED_TRACE(c.colours);
        const QImage noisy = pvtest::noisyIndexed(c.width, c.height, c.colours, 7);
        Stream stream(pvtest::simpleGif(noisy));
        // The asked size equals the picture's own, so nothing is resampled and any pixel that
        // differs comes from decoding or writing the GIF.
        graphics->ResizeImageStream(c.width, c.height, &stream.buffer, 0, false);
        ASSERT_EQ(pvtest::formatOf(stream.data), "gif");
        // Both pictures are turned into plain colours before comparing, because the writer is free
        // to order its palette differently and equal pixels may then have different indexes.
        const QImage back = pvtest::decode(stream.data).convertToFormat(QImage::Format_RGB32);
        const QImage expected = noisy.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(back.size(), expected.size());
        int differing = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x)
                differing += back.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }

    // Index 3 is the transparent entry. Filling row 10 with it makes sure of at least 40
    // transparent pixels, whatever the noise holds.
    QImage holes = pvtest::noisyIndexed(40, 30, 4, 3);
    for (int x = 0; x < 40; ++x)
        holes.setPixel(x, 10, 3);
    Stream transparent(pvtest::simpleGif(holes, 3));
    graphics->ResizeImageStream(40, 30, &transparent.buffer, 0, false);
    const QImage withHoles = pvtest::decode(transparent.data).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(withHoles.size(), QSize(40, 30));
    // Checks both directions: a pixel of index 3 must be fully transparent and any other must not
    // be. It stops at the first mismatch instead of reporting up to 1200 of them.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(qAlpha(withHoles.pixel(x, y)) == 0, holes.pixelIndex(x, y) == 3) << x << "," << y;

    // Scaling makes more colours than a GIF holds: they come out close.
    Stream photo(encodePicture(quadrants(200, 100), "gif"));
    graphics->ResizeImageStream(301, 77, &photo.buffer, 0, false);
    expectQuadrants(pvtest::decode(photo.data), 12);
}

// Each worker thread with its own object, as the photo service uses them.
TEST_F(Graphics, ObjectsWorkOnSeveralThreadsAtOnce)
{
    const QByteArray png = encodePicture(quadrants(300, 200), "png");
    pv::IntfPtr<IPvLkPhotoEditorTask> task;
    BindPhotoEditorTask(task);
    // The workers only count their successes here, and the one assertion follows on the main
    // thread. The counter is atomic because all four add to it.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // The task object is shared by the threads, but each makes its own graphics object and
            // its own streams, so no picture data is written by two threads.
            pv::IntfPtr<IPvLkGraphics> own;
            task->CreateGraphics(own);
            for (int i = 0; i < 10; ++i) {
                Stream source(png);
                Stream dest({});
                // 66.7 rounds to 67, then 300 x 67 / 200 = 100.5 rounds to even.
                if (own->FitImageStream(100, 100, &source.buffer, &dest.buffer, false) &&
                    pvtest::decode(dest.data).size() == QSize(100, 67))
                    ++good;
            }
        });
    // All threads are joined before the counter is read and before the locals they capture by
    // reference go away. Four threads of ten rounds must give 40.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good, 40);
}

// The user's file is never changed: a copy under a free name, beside it only inside the program's folders.
TEST_F(Graphics, FixFileExtensionCopiesToAFreeMatchingName)
{
    const QString cache = folder(&IPvSystemService::GetCachePicturesDir);
    const QString appData = folder(&IPvSystemService::GetAppDataFolder);
    const QString appTemp = folder(&IPvSystemService::GetAppTempDir);
    const QString outside = temp.file("home/Pictures");
    // Two names are taken before the cases run, so taken.gif must become taken1.jpg and b.gif must
    // become b1.png. Their contents are checked again at the end, to show that nothing was
    // overwritten.
    write(cache + "/taken.jpg", "someone else's");
    write(appData + "/Images/b.png", "already there");

    struct Case {
        QString path;
        const char* format;
        bool result;
        QString fixed; // empty: the name stays
    };
    // The order counts: photo.png puts photo.jpg into the cache folder, so the later photo.bmp has
    // to become photo1.jpg. An extension that differs from the right one in capitals alone counts
    // as matching, but .jpeg does not: pic.jpeg is copied to pic.jpg.
    const Case cases[] = {
        {outside + "/photo.png", "jpeg", true, cache + "/photo.jpg"},
        {outside + "/scan", "jpeg", true, cache + "/scan.jpg"},
        {outside + "/pic.jpeg", "jpeg", true, cache + "/pic.jpg"},
        {outside + "/taken.gif", "jpeg", true, cache + "/taken1.jpg"},
        {outside + "/photo.bmp", "jpeg", true, cache + "/photo1.jpg"},
        {outside + "/icon.png", "ico", true, cache + "/icon.ico"},
        {outside + "/SHOUT.PNG", "png", true, {}},
        {outside + "/fine.gif", "gif", true, {}},
        {appData + "/Images/b.gif", "png", true, appData + "/Images/b1.png"},
        {appTemp + "/Work/c.bmp", "gif", true, appTemp + "/Work/c.gif"},
        {outside + "/words.png", "text", false, {}},
        {outside + "/empty.jpg", "empty", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray bytes = !qstrcmp(c.format, "text")    ? QByteArray("words")
                                 : !qstrcmp(c.format, "empty") ? QByteArray()
                                                               : encodePicture(quadrants(20, 10), c.format);
        write(c.path, bytes);
        QString name = c.path;
        // The name goes in and comes out through the same argument. True means that it now fits
        // the content, whether or not a copy was needed; false means the content is no picture,
        // and the name is left alone.
        EXPECT_EQ(graphics->FixFileExtension(name), c.result);
        EXPECT_EQ(name, c.fixed.isEmpty() ? c.path : c.fixed);
        EXPECT_EQ(pvtest::readFile(c.path), bytes);
        // The copy has the same bytes as the source: the picture is not encoded again, so a JPEG
        // loses nothing.
        EXPECT_EQ(pvtest::readFile(name), bytes);
    }
    EXPECT_EQ(pvtest::readFile(cache + "/taken.jpg"), "someone else's");
    EXPECT_EQ(pvtest::readFile(appData + "/Images/b.png"), "already there");

    QString missing = outside + "/missing.png";
    EXPECT_FALSE(graphics->FixFileExtension(missing));
    EXPECT_EQ(missing, outside + "/missing.png");
}

// Hexadecimal in capitals, because it is compared as text with the hash that the methods report
// and use as a file name.
QString sha1Of(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(pvtest::readFile(path), QCryptographicHash::Sha1).toHex().toUpper());
}

// Looks up one entry in a list of name=value lines; the first match wins. Including the equals
// sign in the test keeps width from matching a longer name that begins with it. A missing entry
// and an empty value look the same to the caller.
QString valueOf(const QStringList& list, const QString& name)
{
    for (const QString& line : list)
        if (line.startsWith(name + QLatin1Char('=')))
            return line.mid(name.size() + 1);
    return {};
}

TEST_F(Graphics, FittingNamesTheFormatAndFitsInPlace)
{
    struct Case {
        const char* format;
        const char* name;
        int width, height;
        bool written;
        const char* magick; // what identify reads afterwards
    };
    // The box is 640 x 480 in all cases. The TGA is 640 over in width and within the height, so it
    // halves to 640 x 100. The GIF fits and is still written again, whereas the fitting BMP is
    // left alone.
    const Case cases[] = {
        {"jpeg", "JPEG Bitmap (JPG)", 1000, 800, true, "JPEG 600 480"},
        {"png", "Portable Network Graphics (PNG)", 300, 1000, true, "PNG 144 480"},
        {"gif", "CompuServe Bitmap (GIF)", 160, 120, true, "GIF 160 120"},
        {"bmp", "Windows Bitmap (BMP)", 100, 80, false, "BMP 100 80"},
        {"tga", "Targa Bitmap (TGA)", 1280, 200, true, "TGA 640 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QByteArray bytes = encodePicture(quadrants(c.width, c.height), c.format);
        Stream source(bytes);
        Stream dest("untouched");
        QString name = "stale";
        // The format's name is reported even when nothing is written, as for the BMP, so it must
        // not be taken as a sign that the destination was filled.
        EXPECT_EQ(graphics->FitImageStreamEx(640, 480, &source.buffer, name, &dest.buffer, false), c.written);
        EXPECT_EQ(name, QString::fromLatin1(c.name));

        // In place: the stream itself takes the fitted picture, or stays as it was.
        Stream inPlace(bytes);
        QString inPlaceName;
        // This form returns nothing, so a caller learns whether the picture was fitted only by
        // looking at the stream. Its result must match the two-stream form byte for byte.
        graphics->FitImageStreamInPlaceEx(640, 480, inPlaceName, &inPlace.buffer, false);
        EXPECT_EQ(inPlaceName, name);
        EXPECT_EQ(inPlace.buffer.pos(), 0);
        if (!c.written)
            EXPECT_EQ(inPlace.data, bytes);
        const QString path = write(temp.file(QStringLiteral("fit.%1").arg(c.format)), inPlace.data);
        EXPECT_EQ(pvtest::identify(path), QString::fromLatin1(c.magick));
        if (c.written) {
            EXPECT_EQ(inPlace.data, dest.data);
            // TGA has no signature: its reader is named.
            expectQuadrants(pvtest::decode(inPlace.data, qstrcmp(c.format, "tga") ? nullptr : "tga"), 40);
        }
    }
    // Keep-GIF leaves the stream as it is; an unreadable stream names no format.
    const QByteArray gif = encodePicture(quadrants(1000, 10), "gif");
    Stream kept(gif);
    QString name;
    graphics->FitImageStreamInPlaceEx(100, 100, name, &kept.buffer, true);
    EXPECT_EQ(kept.data, gif);
    Stream junk("not a picture");
    // When there is no second stream to fall back on, an unreadable input must survive in place;
    // resizing would have emptied it.
    graphics->FitImageStreamInPlace(100, 100, &junk.buffer, false);
    EXPECT_EQ(junk.data, "not a picture");
}

TEST_F(Graphics, BorderEffectsGiveTheirSizesAndAreNamedByTheirDigest)
{
    // The trailing slash belongs to the value: the expected result is this text followed directly
    // by the hash and .jpg.
    const QString out = temp.file("out") + "/";
    QDir().mkpath(out);
    const QString original = write(temp.file("photo.png"), encodePicture(quadrants(120, 100), "png"));
    QStringList styles;
    graphics->GetBorderStyleList(styles);
    // The number behind each name is the value to pass as border, so the order and the numbers are
    // fixed for callers that store them.
    EXPECT_EQ(styles, (QStringList{"None=0", "Photo Paper=1", "Instant Photo=2", "Reflection=3", "Drop Shadow=4",
                                   "Rounded Corners=5", "Solid, 1 pixel=6", "Solid, 3 pixels=7"}));
    struct Case {
        int border;
        int width, height; // asked
        int resultWidth, resultHeight;
    };
    // Instant photo of 120 x 100: A = 8, B = 26, so 120 + 16 + 6 x 100 + 34 + 6.
    const Case cases[] = {
        {1, 120, 100, 140, 120}, {2, 120, 100, 142, 140}, {3, 120, 100, 120, 134}, {4, 120, 100, 127, 107},
        {5, 120, 100, 120, 100}, {6, 120, 100, 122, 102}, {7, 120, 100, 126, 106},
        // A size other than the file's is resampled first.
        {6, 60, 50, 62, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        // The list is input and output in one: the call adds hash, result_width and result_height
        // to the entries given here, and the checks below read them back.
        QStringList params{QStringLiteral("border=%1").arg(c.border), "original_image=" + original,
                           QStringLiteral("width=%1").arg(c.width), QStringLiteral("height=%1").arg(c.height),
                           "output_folder=" + out};
        QString result;
        graphics->ApplyBorderEffect(params, result);
        const QString hash = valueOf(params, "hash");
        EXPECT_EQ(result, out + hash + ".jpg");
        // The file is named by the SHA-1 of its finished bytes, so the hash entry, the file name
        // and the content have to agree. Changing the file after it was named would break this.
        EXPECT_EQ(sha1Of(result), hash);
        EXPECT_EQ(valueOf(params, "result_width").toInt(), c.resultWidth);
        EXPECT_EQ(valueOf(params, "result_height").toInt(), c.resultHeight);
        EXPECT_EQ(pvtest::identify(result), QStringLiteral("JPEG %1 %2").arg(c.resultWidth).arg(c.resultHeight));
    }
    // The solid borders are plain frames: ImageMagick draws the same (JPEG blurs the edges a little; a
    // frame one pixel off would differ along a whole side).
    QImage flat(120, 100, QImage::Format_RGB32);
    // One flat colour keeps JPEG losses near the frame's edge, so the pixels that differ say
    // something about the frame and not about the picture.
    flat.fill(qRgb(200, 120, 40));
    const QString plain = write(temp.file("flat.png"), encodePicture(flat, "png"));
    for (const int border : {1, 3}) {
        // Frame widths 1 and 3 correspond to the styles 6 and 7 of the list above.
        QStringList params{QStringLiteral("border=%1").arg(border == 1 ? 6 : 7), "original_image=" + plain,
                           "width=120", "height=100", "output_folder=" + out};
        QString result;
        graphics->ApplyBorderEffect(params, result);
        const QString expected = temp.file(QStringLiteral("frame%1.png").arg(border));
        pvtest::runTool("convert", {plain, "-bordercolor", "black", "-border", QString::number(border), expected});
        const qint64 differing = pvtest::differingPixels(result, expected, 20);
        // The lower bound catches a negative result, which is no count of pixels and would
        // otherwise pass the upper bound unnoticed.
        EXPECT_GE(differing, 0) << border;
        EXPECT_LT(differing, 120) << border;
    }
    // Border 0 draws nothing and names the original.
    const int files = QDir(out).entryList(QDir::Files).size();
    // The old hash entry is put in on purpose: with border 0 there is no new file, so a hash from
    // an earlier call must not survive and point to one.
    QStringList none{"border=0", "original_image=" + original, "hash=old", "output_folder=" + out};
    QString result;
    graphics->ApplyBorderEffect(none, result);
    EXPECT_EQ(result, original);
    EXPECT_EQ(valueOf(none, "hash"), QString());
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), files);
    // A picture that cannot be read fails clearly.
    QStringList missing{"border=1", "original_image=" + temp.file("missing.png"), "output_folder=" + out};
    EXPECT_THROW(graphics->ApplyBorderEffect(missing, result), pv::Exception);
}

TEST_F(Graphics, CompositionsStackCardAndFanPictures)
{
    const QString a = write(temp.file("a.png"), encodePicture(quadrants(600, 100), "png"));
    const QString b = write(temp.file("b.jpg"), encodePicture(quadrants(200, 50), "jpeg"));
    struct Case {
        bool limit;
        const char* magick;
    };
    // Stacked at full size the pictures give 600 x (100 + 50). With the limit the wide one shrinks
    // to 440 x 73 (100 x 440 / 600 = 73.3) and the 200 x 50 one stays, which gives 440 x 123.
    for (const Case& c : {Case{false, "PNG 600 150"}, Case{true, "PNG 440 123"}}) {
        Stream stream("");
        graphics->StackImageFiles({a, b}, &stream.buffer, c.limit);
        EXPECT_EQ(pvtest::identify(write(temp.file("stack.png"), stream.data)), QString::fromLatin1(c.magick));
    }

    Stream card("");
    QByteArray thumb = encodePicture(quadrants(30, 30), "png");
    QBuffer thumbStream(&thumb);
    thumbStream.open(QIODevice::ReadOnly);
    graphics->RenderTextCard("A line of words that is long enough to wrap across the card at least once or twice.",
                             &card.buffer, "DejaVu Sans", 12, 0x0000FF, "Second text", &thumbStream);
    const QImage drawn = pvtest::decode(card.data);
    // The card's width is fixed and its height grows with the wrapped text, so the height gets a
    // lower bound only: the line breaks depend on the font.
    EXPECT_EQ(drawn.width(), 440);
    EXPECT_GT(drawn.height(), 60);
    EXPECT_EQ(drawn.pixel(2, 2), qRgb(255, 255, 255));

    QByteArray main = encodePicture(quadrants(300, 200), "png");
    QByteArray top = encodePicture(quadrants(440, 20), "png");
    // Top and bottom read the same bytes, but through two buffers, because each stream has its own
    // reading position.
    QBuffer mainStream(&main), topStream(&top), bottomStream(&top);
    mainStream.open(QIODevice::ReadOnly);
    topStream.open(QIODevice::ReadOnly);
    bottomStream.open(QIODevice::ReadOnly);
    Stream composed("");
    // Starts as true, so the false checked below must have been set by the call, in step with the
    // PNG that was written.
    bool jpeg = true;
    graphics->ComposeTextPicture("Caption", "DejaVu Sans", 10, &mainStream, &bottomStream, &topStream, &composed.buffer, jpeg);
    EXPECT_FALSE(jpeg);
    EXPECT_EQ(pvtest::formatOf(composed.data), "png");
    // The strips and the picture alone take 20 + 200 + 20 = 240 pixels, so anything above that is
    // the room given to the caption.
    EXPECT_GT(pvtest::decode(composed.data).height(), 240);

    const QString out = temp.file("fan") + "/";
    QDir().mkpath(out);
    QStringList params{"image_count=2", "width=0", "height=120", "original_image1=" + a, "original_image2=" + b,
                       "output_folder=" + out};
    // The width goes in as 0 and comes back as the width of the composed picture, while the asked
    // height of 120 is kept. The finished JPEG is compared with the reported width because the
    // test has no fixed number for it.
    graphics->CombineImages(params);
    EXPECT_EQ(valueOf(params, "height"), "120");
    const QString fan = out + valueOf(params, "hash") + ".jpg";
    EXPECT_EQ(pvtest::identify(fan), QStringLiteral("JPEG %1 120").arg(valueOf(params, "width")));
}

// A status picture: frame 0 on top, the text, the rendered entry, frame 1 at the bottom, on white.
TEST_F(Graphics, WatermarkFramesTheEntryUnderItsText)
{
    const QRgb topColour = qRgb(0x80, 0x20, 0xC0);
    const QRgb bottomColour = qRgb(0x20, 0xA0, 0x90);
    QImage top(440, 30, QImage::Format_RGB32);
    top.fill(topColour);
    // Narrower than the 440 pixels of the whole picture, so the test can show that a frame is
    // placed at the left edge and not stretched, with white beside it.
    QImage bottom(100, 20, QImage::Format_RGB32);
    bottom.fill(bottomColour);
    const QByteArray topBytes = encodePicture(top, "png");
    const QByteArray bottomBytes = encodePicture(bottom, "png");
    const QString longText = QStringLiteral("A morning walk along the river, then coffee with an old friend who had "
                                            "come back from the coast after many years away from town.");
    struct Case {
        const char* name;
        QString text;
        std::int32_t size; // points
        bool frames;
        QSize entry;
        int minLines; // of text
        bool exactLines;
    };
    const Case cases[] = {
        {"long text wraps at 18 points", longText, 18, true, {300, 200}, 3, false},
        {"one line at 18 points", QStringLiteral("Short"), 18, true, {300, 200}, 1, true},
        {"one line at 9 points", QStringLiteral("Short"), 9, true, {300, 200}, 1, true},
        {"no text", QString(), 18, true, {300, 200}, 0, true},
        {"no frames, a wide entry", QStringLiteral("Short"), 18, false, {520, 120}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray entry = encodePicture(quadrants(c.entry.width(), c.entry.height()), "png");
        // Without frames the streams are open but empty. The call must treat them as no frame of
        // no height, not as an unreadable picture.
        QByteArray frame0 = c.frames ? topBytes : QByteArray();
        QByteArray frame1 = c.frames ? bottomBytes : QByteArray();
        QBuffer entryStream(&entry), frame0Stream(&frame0), frame1Stream(&frame1);
        for (QBuffer* b : {&entryStream, &frame0Stream, &frame1Stream})
            b->open(QIODevice::ReadOnly);
        Stream out("left over from before");
        // A value that means nothing here, so the 0 afterwards proves the call reported its
        // output: 0 for PNG and 1 for JPEG, as the photographic entry further down shows.
        std::uint8_t kind = 9;
        graphics->AddTextWatermark(c.text, "DejaVu Sans", kind, &out.buffer, &frame0Stream, &frame1Stream, &entryStream, c.size);
        EXPECT_EQ(kind, 0);
        ASSERT_EQ(pvtest::formatOf(out.data), "png");
        const QImage picture = pvtest::decode(out.data).convertToFormat(QImage::Format_RGB32);
        const int topHeight = c.frames ? 30 : 0;
        const int bottomHeight = c.frames ? 20 : 0;
        // The picture is 440 wide unless the entry is wider: the 520 pixel entry is not scaled
        // down but widens the whole picture.
        ASSERT_EQ(picture.width(), std::max(440, c.entry.width()));
        // What is left after the frames and the entry is the text band. Its height is not known
        // beforehand, since it depends on the font and the wrapping, but it holds at least 20
        // pixels of margin even without text.
        const int band = picture.height() - topHeight - c.entry.height() - bottomHeight;
        ASSERT_GE(band, 20);
        // the text: dark grey pixels inside its margins, one line about as tall as the size in pixels
        const int linePixels = c.size * 96 / 72;
        int dark = 0, outside = 0;
        for (int y = topHeight; y < topHeight + band; ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                // The limit takes in the softened edges of the letters but not near-white pixels.
                // Columns 10 to 429 are the text area; a dark pixel elsewhere in the band means
                // the text ran over its margin, even in the 520 pixel picture.
                if (qRed(p) < 0xC0 && qGreen(p) < 0xC0 && qBlue(p) < 0xC0)
                    ++(x >= 10 && x < 430 ? dark : outside);
            }
        EXPECT_EQ(outside, 0);
        if (c.minLines == 0) {
            EXPECT_EQ(dark, 0);
        } else {
            EXPECT_GT(dark, 20 * c.minLines);
            EXPECT_GE(band - 20, c.minLines * linePixels);
        }
        // An upper bound shows that no further line was added: for Short at 18 points the band
        // without its margins lies from 24 to 47 pixels. The wrapped text is left out, as its line
        // count varies with the font.
        if (c.exactLines)
            EXPECT_LT(band - 20, (c.minLines + 1) * linePixels);
        // the frames and the entry, each in its place and untouched
        if (c.frames) {
            EXPECT_EQ(picture.pixel(5, 5), topColour);
            EXPECT_EQ(picture.pixel(435, 25), topColour);
            EXPECT_EQ(picture.pixel(5, picture.height() - 5), bottomColour);
            EXPECT_EQ(picture.pixel(200, picture.height() - 5), qRgb(255, 255, 255));
        }
        // The entry starts right below the band at the left edge. Tolerance 0 holds because it is
        // neither scaled nor stored with loss.
        expectQuadrants(picture.copy(0, topHeight + band, c.entry.width(), c.entry.height()), 0);
        if (c.entry.width() < picture.width())
            EXPECT_EQ(picture.pixel(picture.width() - 1, topHeight + band + 5), qRgb(255, 255, 255));
    }

    // A photographic entry whose PNG would pass 2 MiB goes out as JPEG.
    QImage noise(1500, 1000, QImage::Format_RGB32);
    // A fixed seed gives the same noise on every run. The unsigned arithmetic wraps by definition,
    // and the upper 24 bits become the colour. Noise hardly compresses: 1500 x 1000 pixels of
    // three bytes are 4.5 million bytes, well over the 2097152 where the output changes to JPEG.
    std::uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    QByteArray photo = encodePicture(noise, "png");
    // Guards the premise of this part: were the entry's PNG smaller, PNG output would be right and
    // the checks below would mean nothing.
    ASSERT_GT(photo.size(), 0x200000);
    QByteArray frame0 = topBytes, frame1 = bottomBytes;
    QBuffer photoStream(&photo), frame0Stream(&frame0), frame1Stream(&frame1);
    for (QBuffer* b : {&photoStream, &frame0Stream, &frame1Stream})
        b->open(QIODevice::ReadOnly);
    Stream out("");
    std::uint8_t kind = 0;
    graphics->AddTextWatermark("Photo", "DejaVu Sans", kind, &out.buffer, &frame0Stream, &frame1Stream, &photoStream, 18);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(pvtest::formatOf(out.data), "jpeg");
    EXPECT_LT(out.data.size(), 5000001);
    const QImage jpeg = pvtest::decode(out.data);
    EXPECT_EQ(jpeg.width(), 1500);
    // Top frame 30, margins 20, entry 1000 and bottom frame 20; the text has to come on top of
    // that sum.
    EXPECT_GT(jpeg.height(), 30 + 20 + 1000 + 20);
    EXPECT_LE(std::abs(qRed(meanAround(jpeg, 220, 15)) - qRed(topColour)), 8);

    // Without a readable entry there is nothing to frame: the caller hears of it, its stream is kept.
    for (const QByteArray& unreadable : {QByteArray(), QByteArray("not a picture")}) {
        QByteArray bytes = unreadable;
        QBuffer entryStream(&bytes);
        entryStream.open(QIODevice::ReadOnly);
        Stream kept("kept");
        std::uint8_t k = 0;
        EXPECT_THROW(graphics->AddTextWatermark("Text", "DejaVu Sans", k, &kept.buffer, nullptr, nullptr, &entryStream, 18),
                     pv::Exception);
        // The entry must be read before the output is cleared. On success old content is replaced,
        // but after an exception the caller's stream still holds what it had.
        EXPECT_EQ(kept.data, QByteArray("kept"));
    }
}

TEST_F(Graphics, ResavingCopiesToAFreeNameAndRefusesOtherFormats)
{
    const QString cache = folder(&IPvSystemService::GetCachePicturesDir);
    const QString appTemp = folder(&IPvSystemService::GetAppTempDir);
    // Takes the first free name in advance, so the JPEG case must move on to pvimg1.jpg. The GIF
    // case can still use pvimg.gif, since a name is taken only together with its extension.
    write(cache + "/pvimg.jpg", "someone else's");
    struct Case {
        QString path;
        const char* format;
        QString expected; // empty: the file itself
        const char* magick;
    };
    const Case cases[] = {
        {temp.file("home/a.jpeg"), "jpeg", {}, "JPEG 20 10"},
        {temp.file("home/b.PNG"), "png", {}, "PNG 20 10"},
        {temp.file("home/c.png"), "jpeg", cache + "/pvimg1.jpg", "JPEG 20 10"},
        {temp.file("home/d.jpg"), "gif", cache + "/pvimg.gif", "GIF 20 10"},
        {appTemp + "/e.dat", "bmp", appTemp + "/pvimg.bmp", "BMP 20 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray bytes = encodePicture(quadrants(20, 10), c.format);
        write(c.path, bytes);
        QString name;
        graphics->ResaveWithMatchingExtension(c.path, name);
        EXPECT_EQ(name, c.expected.isEmpty() ? c.path : c.expected);
        EXPECT_EQ(pvtest::readFile(c.path), bytes);
        EXPECT_EQ(pvtest::identify(name), QString::fromLatin1(c.magick));
    }
    EXPECT_EQ(pvtest::readFile(cache + "/pvimg.jpg"), "someone else's");
    // The extension fits the content, yet the call fails: the format itself is refused, however
    // well the name matches.
    const QString tiff = write(temp.file("home/f.tif"), encodePicture(quadrants(20, 10), "tiff"));
    QString name;
    try {
        graphics->ResaveWithMatchingExtension(tiff, name);
        ADD_FAILURE() << "no error";
    } catch (const pv::Exception& e) {
        EXPECT_EQ(e.message(), "Unsupported graphic format.");
    }
}

// An icon made of the given square images (side, bits per pixel), through Qt's icon writer per image.
QByteArray iconOf(const std::vector<std::pair<int, int>>& images)
{
    // Builds the 6-byte directory head by hand: the type is 1 for an icon, followed by the number
    // of images. Only the low byte of that number is set, so the list must stay below 256 images.
    QByteArray dir(6, '\0');
    dir[2] = 1;
    dir[4] = char(images.size());
    QByteArray data;
    // Image data starts after the head and one 16-byte entry for each image: with two images the
    // first lies at 6 + 32 = 38.
    int offset = 6 + 16 * int(images.size());
    for (const auto& [side, bits] : images) {
        const QByteArray png = encodePicture(quadrants(side, side), "png");
        QByteArray entry(16, '\0');
        // Width and height have one byte each in an icon entry, so sides up to 255 can be given
        // here.
        entry[0] = char(side);
        entry[1] = char(side);
        entry[4] = 1;
        entry[6] = char(bits);
        // Size and position are 32-bit numbers with the low byte first. The position uses the data
        // gathered so far, so the entry must be filled in before this image is appended to data.
        for (int i = 0; i < 4; ++i) {
            entry[8 + i] = char((png.size() >> (8 * i)) & 0xFF);
            entry[12 + i] = char(((offset + data.size()) >> (8 * i)) & 0xFF);
        }
        dir.append(entry);
        data.append(png);
    }
    return dir + data;
}

TEST_F(Graphics, IconsAndChangedPhotosComeOutInTheirFormats)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* magick; // empty: the stream ends empty
    };
    // An icon is usable when it holds an image of 16 or 32 pixels. The one with 48 pixels alone
    // empties the stream, which callers must be ready for; an ordinary picture is scaled, even
    // from 64 x 40 to a square.
    const Case cases[] = {
        {"png", encodePicture(quadrants(64, 40), "png"), "PNG 16 16"},
        {"icon 16 and 32", iconOf({{32, 32}, {16, 32}}), "PNG 16 16"},
        {"icon 32", iconOf({{32, 32}}), "PNG 16 16"},
        {"icon 48 only", iconOf({{48, 32}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream(c.bytes);
        graphics->MakeIcon16(&stream.buffer);
        if (!*c.magick) {
            EXPECT_TRUE(stream.data.isEmpty());
            continue;
        }
        EXPECT_EQ(pvtest::identify(write(temp.file("icon.png"), stream.data)), QString::fromLatin1(c.magick));
    }

    // The graphics object offers this second interface itself, so no further object has to be
    // created or set up.
    pv::IntfPtr<IPvLkChangePhoto> change = pv::queryInterface<IPvLkChangePhoto>(graphics.get());
    ASSERT_TRUE(change);
    struct Photo {
        const char* format;
        const char* name;
        const char* magick;
    };
    // A GIF stays a GIF, while PNG and JPEG are turned into BMP. The reported name is that of the
    // format that came in, not of what the stream holds afterwards.
    for (const Photo& p : {Photo{"gif", "CompuServe Bitmap (GIF)", "GIF 30 20"},
                           Photo{"png", "Portable Network Graphics (PNG)", "BMP 30 20"},
                           Photo{"jpeg", "JPEG Bitmap (JPG)", "BMP 30 20"}}) {
        SCOPED_TRACE(p.format);
        Stream stream(encodePicture(quadrants(30, 20), p.format));
        QString name;
        change->ChangePhoto(&stream.buffer, name);
        EXPECT_EQ(name, QString::fromLatin1(p.name));
        EXPECT_EQ(pvtest::identify(write(temp.file("changed"), stream.data)), QString::fromLatin1(p.magick));
    }
    Stream junk("junk");
    QString name = "stale";
    // Junk clears the name and leaves the stream alone, so an empty name is the sign that nothing
    // was changed.
    change->ChangePhoto(&junk.buffer, name);
    EXPECT_EQ(name, QString());
    EXPECT_EQ(junk.data, "junk");
}

// JPEG 2000 files made by ImageMagick are read, fitted and written back in their own kind.
TEST_F(Graphics, Jpeg2000IsReadAndWrittenInItsOwnKind)
{
    const QString png = write(temp.file("source.png"), encodePicture(quadrants(1000, 800), "png"));
    struct Case {
        const char* ext;
        const char* name;
        const char* magick;
    };
    for (const Case& c : {Case{"jp2", "JPEG2000 (JP2)", "JP2"}, Case{"j2k", "JPEG2000 Code Stream (J2K)", "J2K"}}) {
        SCOPED_TRACE(c.ext);
        const QString path = temp.file(QStringLiteral("source.%1").arg(c.ext));
        pvtest::runTool("convert", {png, path});
        QString ext;
        graphics->GetFileFormatExt(path, ext);
        EXPECT_EQ(ext, QString::fromLatin1(c.magick));
        std::int32_t height = 0, width = 0;
        graphics->GetImageSize(path, height, width);
        EXPECT_EQ(width, 1000);
        EXPECT_EQ(height, 800);
        Stream source(pvtest::readFile(path));
        Stream dest("");
        QString name;
        // Fatal on failure, as the destination would stay empty and the comparisons below would
        // fail for a reason that is hard to see.
        ASSERT_TRUE(graphics->FitImageStreamEx(640, 480, &source.buffer, name, &dest.buffer, false));
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        const QString fitted = write(temp.file(QStringLiteral("fitted.%1").arg(c.ext)), dest.data);
        EXPECT_EQ(pvtest::identify(fitted), QStringLiteral("%1 600 480").arg(c.magick));
        const QString expected = temp.file("expected.png");
        // The exclamation mark makes ImageMagick use exactly 600 x 480 without adjusting for
        // proportions, so both pictures have the same size and can be compared pixel by pixel.
        pvtest::runTool("convert", {png, "-resize", "600x480!", expected});
        const qint64 differing = pvtest::differingPixels(fitted, expected, 10);
        EXPECT_GE(differing, 0);
        // The two programs scale and compress differently, so up to 2 percent of the pixels, 5760
        // of 288000, may differ by more than the given threshold.
        EXPECT_LT(differing, 600 * 480 / 50);
    }
}

} // namespace


namespace {

// PCX files made by ImageMagick (a palette picture and a 24-bit one) are read, sized and fitted; our own
// PCX output reads back in ImageMagick; cut and damaged files are refused without a crash.
TEST_F(Graphics, PcxIsReadAndWrittenInItsOwnKind)
{
    // A computed pattern with far more than 256 colours, so the file cannot be stored with a
    // palette and the 24-bit path gets tested. Being computed, it is the same on every run.
    QImage noise(1000, 800, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF));
    struct Case {
        const char* what;
        QImage picture;
    };
    for (const Case& c : {Case{"palette", quadrants(1000, 800)}, Case{"true colour", noise}}) {
        SCOPED_TRACE(c.what);
        const QString png = write(temp.file("source.png"), encodePicture(c.picture, "png"));
        const QString pcx = temp.file("source.pcx");
        pvtest::runTool("convert", {png, pcx});
        // Makes sure that ImageMagick really wrote a PCX of the right size before our reader is
        // judged by it.
        ASSERT_EQ(pvtest::identify(pcx), QStringLiteral("PCX 1000 800"));
        QString ext;
        graphics->GetFileFormatExt(pcx, ext);
        EXPECT_EQ(ext, QStringLiteral("PCX"));
        std::int32_t height = 0, width = 0;
        graphics->GetImageSize(pcx, height, width);
        EXPECT_EQ(width, 1000);
        EXPECT_EQ(height, 800);

        // Same size: every pixel comes through the reader and the writer unchanged.
        Stream same(pvtest::readFile(pcx));
        // Kind 0 keeps the PCX format, and the unchanged size avoids resampling, so what is tested
        // is the reader followed by the writer.
        graphics->ResizeImageStream(1000, 800, &same.buffer, 0, false);
        const QString copy = write(temp.file("copy.pcx"), same.data);
        EXPECT_EQ(pvtest::identify(copy), QStringLiteral("PCX 1000 800"));
        if (QString(c.what) == "palette")
            EXPECT_EQ(pvtest::differingPixels(copy, png, 0), 0);

        Stream source(pvtest::readFile(pcx));
        Stream dest("");
        QString name;
        ASSERT_TRUE(graphics->FitImageStreamEx(640, 480, &source.buffer, name, &dest.buffer, false));
        EXPECT_EQ(name, QStringLiteral("PCX Bitmap (PCX)"));
        const QString fitted = write(temp.file("fitted.pcx"), dest.data);
        EXPECT_EQ(pvtest::identify(fitted), QStringLiteral("PCX 600 480"));
        const QString expected = temp.file("expected.png");
        pvtest::runTool("convert", {png, "-resize", "600x480!", expected});
        const qint64 differing = pvtest::differingPixels(fitted, expected, 10);
        EXPECT_GE(differing, 0);
        EXPECT_LT(differing, 600 * 480 / 50);
    }

    // Damaged files: the header alone, cut in the pixels, a run longer than the file, a palette missing.
    const QByteArray good = pvtest::readFile(temp.file("source.pcx"));
    // The intact file is the one left by the last round of the loop, the 24-bit picture. Byte 65
    // of the header is the number of colour planes, and 2 fits neither a palette picture nor a
    // 24-bit one.
    QByteArray badPlanes = good;
    badPlanes[65] = 2;
    // Keeps the 128-byte header but sets the right and bottom limits to 65535, so the file claims
    // an enormous picture and has 64 bytes for it. Each pair of 0xFF bytes is a run of 63 pixels,
    // so the data ends after 32 runs. Reading has to end there, and the claimed size must not be
    // believed.
    QByteArray huge = good.left(128);
    huge[8] = char(0xFF);
    huge[9] = char(0xFF);
    huge[10] = char(0xFF);
    huge[11] = char(0xFF);
    huge.append(QByteArray(64, char(0xFF)));
    for (const QByteArray& bytes : {good.left(128), good.left(good.size() / 2), badPlanes, huge}) {
        Stream source(bytes);
        Stream dest("untouched");
        QString name;
        // Damage is answered with false, not with an exception, and the destination is not touched
        // until a whole picture has been read.
        EXPECT_FALSE(graphics->FitImageStreamEx(64, 64, &source.buffer, name, &dest.buffer, false));
        EXPECT_EQ(dest.data, "untouched");
    }
}

} // namespace
