// The shared image lists against the real image-resource library and its icon-theme pictures, the
// copy routines, the unique-name generator and the tree hit test.
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/dmCommon.h"
#include "core/dmIcons.h"
#include "core/dmImages.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// The expected pictures come from the installed Adwaita theme, so the tests that compare with it
// need that theme on the machine.
const QString kTheme = QStringLiteral("/usr/share/icons/Adwaita/");

// Pixels that are not fully transparent.
int visiblePixels(const QImage& image)
{
    int n = 0;
    // Converting first gives every pixel an alpha value in the same place, whatever format the
    // picture arrived in.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            n += qAlpha(argb.pixel(x, y)) > 0;
    return n;
}

// Equality of QImage also covers size and format, so both sides are brought to one format and just
// the size and the pixels can differ.
bool samePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// PNG is lossless, so a picture passed through these bytes can be compared pixel by pixel later.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class ImagesTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The folder has to be set before the library is
    // loaded from it.
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvLkImageRes"));
    }
    // A new object for each test, so pictures appended or replaced in one test do not change the
    // counts seen by another.
    TdmImages images;
};

} // namespace

// --- image lists ---

TEST_F(ImagesTest, EveryListHasItsSizeCountAndVisiblePictures)
{
    ASSERT_NE(images.ImageRes(), nullptr);
    struct Case {
        const char* name;
        const pv::ImageList& list;
        QSize size;
        int count;
    } cases[] = {
        {"16x16", images.cximgl16x16, {16, 16}, 189},      {"32x32", images.cximgl32x32, {32, 32}, 110},
        {"12x12", images.cximgl12x12, {16, 16}, 40},       {"50x50", images.cximgl50x50, {50, 50}, 20},
        {"AppIcon24", images.cximglAppIcon24x24, {24, 24}, 2}, {"AppKey", images.cximglAppKey, {184, 66}, 4},
        {"20x20", images.cximgl20x20, {24, 24}, 1},
    };
    // The list names do not always give the picture size: 12x12 holds 16 by 16 pictures and 20x20
    // holds 24 by 24.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.list.size(), c.size);
        // Must be fatal, since the loop below asks for pictures by index up to this count.
        ASSERT_EQ(c.list.count(), c.count);
        for (int i = 0; i < c.count; ++i) {
            const QImage picture = c.list.image(i);
            EXPECT_EQ(picture.size(), c.size) << i;
            // More than one twentieth of the area has to be visible. For 16 by 16 that is 256 / 20
            // = 12 in whole numbers, so at least 13 pixels.
            EXPECT_GT(visiblePixels(picture), c.size.width() * c.size.height() / 20) << "blank picture " << i;
        }
    }
}

TEST_F(ImagesTest, SharedIndexesShowTheirThemeIcons)
{
    // The indexes forms address by number carry the icon of their meaning.
    const struct {
        int index;
        const char* file;
    } cases[] = {
        {29, "16x16/status/dialog-information-symbolic.symbolic.png"},
        {142, "16x16/status/dialog-warning-symbolic.symbolic.png"},
        {112, "16x16/actions/system-search-symbolic.symbolic.png"},
        {60, "16x16/actions/view-fullscreen-symbolic.symbolic.png"},
        {61, "16x16/actions/view-restore-symbolic.symbolic.png"},
        {98, "16x16/mimetypes/x-office-calendar.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const QImage expected(kTheme + QLatin1String(c.file));
        // A missing theme file loads as a null image; stopping here tells that apart from a wrong
        // picture in the list.
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(samePixels(images.cximgl16x16.image(c.index), expected));
    }
    EXPECT_TRUE(samePixels(images.cximgl20x20.image(0),
                           QImage(kTheme + QStringLiteral("24x24/status/dialog-information-symbolic.symbolic.png"))));
    EXPECT_TRUE(samePixels(images.cximgl32x32.image(12), QImage(kTheme + QStringLiteral("32x32/places/network-server.png"))));
    // Guards the comparison itself: if it called any two pictures equal, the checks above would
    // prove nothing.
    EXPECT_FALSE(samePixels(images.cximgl16x16.image(29), images.cximgl16x16.image(142)));
}

TEST(ImagesWithoutLibrary, ListsStayEmptyAndRoutinesDoNothing)
{
    // A null library pointer leaves the lists empty, and the routines below must then leave their
    // targets as they were.
    TdmImages images{pv::IntfPtr<IPvLkImageResIntf>()};
    EXPECT_EQ(images.cximgl16x16.count(), 0);
    // Starts as a real 3 by 3 picture, so an unchanged size shows that the call did not replace
    // it.
    QImage png = solid({3, 3}, Qt::red);
    images.GetPng16(0, &png);
    EXPECT_EQ(png.size(), QSize(3, 3));
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    images.LoadImageResStream(&stream);
    EXPECT_EQ(stream.size(), 0);
}

// --- copy routines ---

TEST_F(ImagesTest, CopiesRoundTripThroughImagesFilesAndStreams)
{
    QImage png;
    images.GetPng32(12, &png);
    EXPECT_TRUE(samePixels(png, images.cximgl32x32.image(12)));
    EXPECT_TRUE(png.hasAlphaChannel());

    pvtest::TempFolder folder;
    const QString file = folder.file(QStringLiteral("avatar.png"));
    ASSERT_TRUE(images.SavePng50ToFile(0, file));
    EXPECT_TRUE(samePixels(QImage(file, "PNG"), images.cximgl50x50.image(0)));
    // The list holds 20 pictures, so 20 is one past the last index. Saving reports false, and
    // Png50Bytes below returns empty for the same index.
    EXPECT_FALSE(images.SavePng50ToFile(20, folder.file(QStringLiteral("none.png"))));

    QBuffer bmp;
    bmp.open(QIODevice::ReadWrite);
    images.SaveBitmap50ToStream(3, &bmp);
    // The stream is left at its start, so a caller can read the bitmap without seeking.
    EXPECT_EQ(bmp.pos(), 0);
    const QImage fromBmp = QImage::fromData(bmp.data(), "BMP");
    EXPECT_EQ(fromBmp.size(), QSize(50, 50));
    // The default user picture keeps its transparent pixels as PNG bytes.
    EXPECT_TRUE(samePixels(QImage::fromData(images.Png50Bytes(0), "PNG"), images.cximgl50x50.image(0)));
    EXPECT_TRUE(images.Png50Bytes(20).isEmpty());

    QPixmap pixmap;
    // The list holds 16 by 16 pictures, yet this routine hands out 12 by 12.
    images.GetBitmap12(0, &pixmap);
    EXPECT_EQ(pixmap.size(), QSize(12, 12));
    images.GetBitmap50(1, &pixmap);
    EXPECT_TRUE(samePixels(pixmap.toImage(), images.cximgl50x50.image(1)));

    QLabel label;
    images.AssignImage32(5, &label);
    EXPECT_TRUE(samePixels(label.pixmap().toImage(), images.cximgl32x32.image(5)));
    images.AssignImage16(29, nullptr); // no target, nothing to do
}

TEST_F(ImagesTest, SpecialPicturesComeOnlyFromKindsZeroAndTwo)
{
    // The 2 by 2 picture stands for a target already in use. Kind 1 has no special picture and
    // must leave it as it is.
    QImage key, hint, other = solid({2, 2}, Qt::blue);
    // Kind 0 takes its picture from the four of 184 by 66, so index 3 is the last one. Kind 2
    // gives the 24 by 24 size.
    images.GetSpecialPng(0, 3, &key);
    images.GetSpecialPng(2, 0, &hint);
    images.GetSpecialPng(1, 0, &other);
    EXPECT_EQ(key.size(), QSize(184, 66));
    EXPECT_EQ(hint.size(), QSize(24, 24));
    EXPECT_EQ(other.size(), QSize(2, 2));
    QLabel label;
    images.AssignSpecialImage(2, 0, &label);
    EXPECT_TRUE(samePixels(label.pixmap().toImage(), hint));
}

TEST_F(ImagesTest, AlphaBitmapReplacesOnlyAHeldPicture)
{
    std::optional<QImage> none;
    images.GetAlphaBitmap16(29, none);
    EXPECT_FALSE(none.has_value());
    // An optional that holds a null image counts as a held picture and is filled, while the empty
    // optional above stays empty.
    std::optional<QImage> held = QImage();
    images.GetAlphaBitmap16(29, held);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->format(), QImage::Format_ARGB32);
    EXPECT_TRUE(samePixels(*held, images.cximgl16x16.image(29)));
}

TEST_F(ImagesTest, AddingPngAppendsReplacesAndReportsMissingStreams)
{
    // The lists differ when there is no data: the 16 and 32 lists answer -1, while the 50 list
    // hands back the index it was given. A null stream and an empty one are treated alike.
    EXPECT_EQ(images.AddPngToList16(nullptr, 5), -1);
    EXPECT_EQ(images.AddPngToList50(nullptr, 5), 5);
    QBuffer empty;
    empty.open(QIODevice::ReadWrite);
    EXPECT_EQ(images.AddPngToList32(&empty, 2), -1);
    EXPECT_EQ(images.AddPngToList50(&empty, 7), 7);

    QBuffer red;
    red.setData(png(solid({16, 16}, Qt::red)));
    red.open(QIODevice::ReadOnly);
    red.seek(10); // read from the start whatever the position
    // Index -1 appends. The result is the index of the new picture, which equals the old count of
    // 189.
    EXPECT_EQ(images.AddPngToList16(&red, -1), 189);
    EXPECT_EQ(images.cximgl16x16.count(), 190);
    EXPECT_TRUE(samePixels(images.cximgl16x16.image(189), solid({16, 16}, Qt::red)));
    // The list must not be left in its updating state once the picture has been added.
    EXPECT_FALSE(images.cximgl16x16.updating());

    QBuffer green;
    green.setData(png(solid({64, 64}, Qt::green))); // scaled to the list's size
    green.open(QIODevice::ReadOnly);
    // A valid index replaces that picture in place, so the same index comes back and the count
    // stays at 20.
    EXPECT_EQ(images.AddPngToList50(&green, 4), 4);
    EXPECT_EQ(images.cximgl50x50.count(), 20);
    EXPECT_TRUE(samePixels(images.cximgl50x50.image(4), solid({50, 50}, Qt::green)));

    QBuffer text;
    text.setData("not a picture");
    text.open(QIODevice::ReadOnly);
    // Bytes that are no picture raise an exception instead of returning -1, and the count checked
    // next shows that nothing was added.
    EXPECT_THROW(images.AddPngToList32(&text, -1), pv::EInvalidGraphic);
    EXPECT_EQ(images.cximgl32x32.count(), 110);
}

TEST_F(ImagesTest, LibraryPicturesFillTheStreams)
{
    QBuffer one, zero, first;
    for (QBuffer* b : {&one, &zero, &first})
        b->open(QIODevice::ReadWrite);
    images.LoadImageResStream(&first);
    images.LoadImageResStreamPair(&zero, &one);
    for (QBuffer* b : {&first, &zero, &one})
        EXPECT_GT(visiblePixels(QImage::fromData(b->data(), "PNG")), 100);
    // The pair fills its two streams with different pictures; the same one twice would fail here.
    EXPECT_NE(zero.data(), one.data());
    QPixmap bitmap;
    images.LoadImageResBitmap(&bitmap);
    EXPECT_FALSE(bitmap.isNull());
}

// --- unique names ---

namespace {

// Builds a table with the single text column NAME, up to 60 characters, and one row for each given
// string.
std::shared_ptr<pv::DataTable> names(const QStringList& rows)
{
    auto table = pv::DataTable::create({pv::DataField(QStringLiteral("NAME"), pv::FieldType::WideString, 60)});
    for (const QString& row : rows)
        table->appendRow({pv::DataValue(row)});
    return table;
}

struct UniqueCase {
    const char* label;
    QStringList first;
    // Without a value no second cursor is passed at all; an empty list passes a cursor without
    // rows. Both have to work.
    std::optional<QStringList> second;
    QString expected;
};

} // namespace

TEST(MakeUniqueName, TakesTheSmallestFreeNumberOverBothSets)
{
    const QString base = QStringLiteral("New tag");
    const UniqueCase cases[] = {
        {"empty", {}, std::nullopt, QStringLiteral("New tag 1")},
        {"gap", {QStringLiteral("New tag 1"), QStringLiteral("New tag 3")}, std::nullopt, QStringLiteral("New tag 2")},
        {"second fills gap", {QStringLiteral("New tag 1"), QStringLiteral("New tag 3")}, QStringList{QStringLiteral("New tag 2")},
         QStringLiteral("New tag 4")},
        {"empty second", {QStringLiteral("New tag 1")}, QStringList{}, QStringLiteral("New tag 2")},
        {"exact text only", {QStringLiteral("new tag 1"), QStringLiteral("New tag 1 "), QStringLiteral("New tag")}, std::nullopt,
         QStringLiteral("New tag 1")},
        {"double digits", {QStringLiteral("New tag 1"), QStringLiteral("New tag 2"), QStringLiteral("New tag 3"),
                           QStringLiteral("New tag 4"), QStringLiteral("New tag 5"), QStringLiteral("New tag 6"),
                           QStringLiteral("New tag 7"), QStringLiteral("New tag 8"), QStringLiteral("New tag 9")},
         std::nullopt, QStringLiteral("New tag 10")},
    };
    // A number is free if neither set holds the base text followed by a space and that number.
    // With 1 and 3 in the first set and 2 in the second, the result is 4. Other letter case, a
    // trailing space or a missing number does not use up a number.
    for (const UniqueCase& c : cases) {
        SCOPED_TRACE(c.label);
        pv::DataCursor first(names(c.first));
        std::unique_ptr<pv::DataCursor> second;
        if (c.second)
            second = std::make_unique<pv::DataCursor>(names(*c.second));
        QString name;
        TdmCommon::MakeUniqueName(first, second.get(), name, QStringLiteral("NAME"), base);
        EXPECT_EQ(name, c.expected);
        // The search leaves the first cursor at its end, so a caller that needs its old row must
        // move back to it.
        EXPECT_TRUE(first.eof());
    }
}

// --- calculated icon fields ---

TEST(IconFields, ShortNamesAndLastCodes)
{
    const struct {
        QString name, shortened;
    } names[] = {
        {QString(), QString()},
        {QStringLiteral("Happy"), QStringLiteral("Happy")},
        {QStringLiteral("123456789012"), QStringLiteral("123456789012")},
        {QStringLiteral("1234567890123"), QStringLiteral("123456789012...")},
    };
    // Twelve characters are the limit: 12 stay as they are, while 13 become the first 12 plus
    // three dots, 15 in all.
    for (const auto& c : names)
        EXPECT_EQ(TdmIcons::ShortenName(c.name), c.shortened) << c.name.toStdString();
    EXPECT_EQ(TdmIcons::LastCode(QString()), QString());
    EXPECT_EQ(TdmIcons::LastCode(QStringLiteral(":-)")), QStringLiteral(")"));
}

TEST(IconsWithoutSession, LoadingLeavesThemClosed)
{
    TdmIcons icons;
    icons.setConnectionName(QStringLiteral("h10-no-such-connection"));
    icons.LoadIcons();
    EXPECT_FALSE(icons.active());
    // A load that could not open anything is counted as well, so LoadCount tells how often loading
    // was tried and not how often it succeeded.
    EXPECT_EQ(icons.LoadCount, 1);
}

// --- tree hit test ---

TEST(TreeListHitFlagAt, TrueOnANodeOnly)
{
    // Declared before the view, so the model outlives the tree that displays it. The model owns
    // the items appended to it.
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("Travel")));
    model.appendRow(new QStandardItem(QStringLiteral("Work")));
    QTreeView tree;
    tree.setModel(&model);
    tree.resize(200, 200);
    // The view is shown so that its rows have a layout before positions are asked for.
    tree.show();
    const QRect second = tree.visualRect(model.index(1, 0));
    ASSERT_TRUE(second.isValid());
    EXPECT_TRUE(TdmCommon::TreeListHitFlagAt(&tree, second.center().x(), second.center().y()));
    // Two rows do not reach down to y = 190 in a view 200 high, so this point lies on empty space
    // below the nodes.
    EXPECT_FALSE(TdmCommon::TreeListHitFlagAt(&tree, 5, 190));
    EXPECT_FALSE(TdmCommon::TreeListHitFlagAt(nullptr, 0, 0));
}
