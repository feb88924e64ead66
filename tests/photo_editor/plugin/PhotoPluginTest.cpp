// The photo-effects plug-in loaded by the program's plug-in manager from the build's Plugin folder.
#include "photo_editor/PictureFixtures.h"

#include "common/TestSupport.h"
#include "core/PvPluginManager.h"
#include "photo_editor/PvLkImaging.h"
#include "platform/PvPluginAbi.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <map>
#include "common/ProgramPath.h"

namespace {

using pvtest::encodePicture;
using pvtest::quadrants;

// Loads the plug-in through the manager, applies its effects to generated pictures and inspects
// the resulting files with ImageMagick and exiftool. The fixture registers the text and photo
// functions, maps each name to its index, and run() calls an effect through that index; a result
// is a file name plus a reported size. Registration has to follow the setting of the handlers,
// since the functions arrive through them. One test bypasses the manager and calls the exports
// directly, to choose the output folder and pass input that the manager's record cannot carry.
const QString kPluginFolder = pvtest::programPath(PV_BIN_DIR "/Plugin");
const QString kPlugin = QStringLiteral("PvPhotoPlugin.pvjp");

class PhotoPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the manager exists, so that the folders made under the temporary folder land
        // in this test's own one. Later checks compare paths with temp.path().
        qputenv("TMPDIR", temp.path().toUtf8());
        manager = std::make_unique<TPvPluginManager>(kPluginFolder);
        manager->SetEnabledNames({kPlugin});
        // The handlers store copies, so the vectors stay usable after registration. They must be
        // in place before the two Register calls below.
        manager->OnRegisterTextFunction = [this](const TPvFunctionPointer& f) { text.push_back(f); };
        manager->OnRegisterPhotoFunction = [this](const TPvFunctionPointer& f) { photo.push_back(f); };
        manager->RegisterTextFunctions();
        manager->RegisterPhotoFunctions();
        // Both tables share one map without clashes, since the names differ in their Text_ and
        // Photo_ prefixes.
        for (const auto& f : text)
            index[f.FunctionName] = f.Index;
        for (const auto& f : photo)
            index[f.FunctionName] = f.Index;
    }
    // A failed write is recorded as a test failure, but the path is still returned, so the caller
    // goes on.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = temp.file(name);
        EXPECT_TRUE(pvtest::writeFile(path, bytes));
        return path;
    }
    // Runs the named effect; false when the manager refused or the effect failed.
    bool run(const QString& function, const TPvPluginImageRec& in, TPvPluginImageRec& out)
    {
        EXPECT_TRUE(index.count(function)) << function.toStdString();
        // Checking count() first keeps operator[] from adding a missing name with index 0, which
        // could belong to another function. The manager gets -1 instead.
        return manager->CallImageFunction(index.count(function) ? index[function] : -1, in, out);
    }

    // Declared first and so destroyed last: the folder outlives the manager that works in it.
    pvtest::TempFolder temp;
    std::unique_ptr<TPvPluginManager> manager;
    std::vector<TPvFunctionPointer> text, photo;
    std::map<QString, int> index;
};

TEST_F(PhotoPlugin, ManagerFindsDescribesAndRegistersTheTables)
{
    // A second manager, used only for scanning, so the rows checked here do not depend on what the
    // fixture's registration did.
    TPvPluginManager scan(kPluginFolder);
    scan.SetEnabledNames({kPlugin});
    scan.ScanPlugins();
    ASSERT_EQ(scan.Rows().size(), 1);
    const TPvPluginRow& row = scan.Rows().front();
    EXPECT_EQ(row.DLL, kPlugin);
    EXPECT_EQ(row.Failure, QString());
    EXPECT_EQ(row.Description, "Plugin Demo - Photo Effects");
    EXPECT_EQ(row.Developer, "Parvane");
    EXPECT_EQ(row.Version, "1.0");
    EXPECT_TRUE(row.Enabled);

    // The entries stand in registration order, as they are compared by position. A group caption
    // is given only with the first function of its group, for example with Text_NoBorder but not
    // with Text_AddPhotoFrame.
    struct Want {
        const char* name;
        const char* caption;
        const char* hint;
        const char* group;      // category 2 id; empty: none
        const char* groupCaption; // empty: not the group's first entry
    };
    const Want wants[] = {
        {"Text_NoBorder", "Cancel Border Effect", "Cancel previously applied border effect", "70F4C995-AEE0-4541-8C8B-4B6F0153CCC9", "Border Effect"},
        {"Text_AddPhotoFrame", "Photo Paper", "Add photo paper effect", "70F4C995-AEE0-4541-8C8B-4B6F0153CCC9", ""},
        {"Text_AddInstantPhotoFrame", "Instant Photo", "Add instant photo effect", "70F4C995-AEE0-4541-8C8B-4B6F0153CCC9", ""},
        {"Text_AddReflection", "Reflection", "Apply reflection effect", "70F4C995-AEE0-4541-8C8B-4B6F0153CCC9", ""},
        {"Text_AddShadow", "Drop Shadow", "Apply drop shadow effect", "70F4C995-AEE0-4541-8C8B-4B6F0153CCC9", ""},
        {"Text_AddRoundCorners", "Rounded Corners", "Apply rounded corners effect", "70F4C995-AEE0-4541-8C8B-4B6F0153CCC9", ""},
        {"Text_AddPhotoBorder1px", "1-Pixel Border", "Add 1-pixel solid border", "70F4C995-AEE0-4541-8C8B-4B6F0153CCC9", ""},
        {"Text_AddPhotoBorder3px", "3-Pixel Border", "Add 3-pixel solid border", "70F4C995-AEE0-4541-8C8B-4B6F0153CCC9", ""},
        {"Text_GrayScale", "Grayscale", "Transform into grayscale effect", "1C7AFEC2-ACB1-404F-89E5-6E7EF792E0BA", "Filter Effect"},
        {"Text_Negative", "Negative", "Transform into negative film effect", "1C7AFEC2-ACB1-404F-89E5-6E7EF792E0BA", ""},
        {"Text_AddWatermark", "Watermark", "Add watermark", "D8F48550-E3D9-413E-B2DD-AAF1CC3E1D4D", "Watermark"},
        {"Text_RotateClockwise90", "Clockwise", "Rotate 90 degrees clockwise", "", ""},
        {"Text_RotateCounterClockwise90", "Counter Clockwise", "Rotate 90 degrees counter clockwise", "", ""},
    };
    // Has to be fatal: the loop indexes wants by the position in text.
    ASSERT_EQ(text.size(), std::size(wants));
    // The photo table repeats the first eleven text entries in the same order. The two rotations,
    // at 11 and 12, exist only as Text_ functions, which is why the loop compares photo[i] only
    // below photo.size().
    ASSERT_EQ(photo.size(), 11u);
    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(wants[i].name);
        EXPECT_EQ(text[i].FunctionName, QLatin1String(wants[i].name));
        EXPECT_EQ(text[i].Caption, QLatin1String(wants[i].caption));
        EXPECT_EQ(text[i].Hint, QLatin1String(wants[i].hint));
        EXPECT_EQ(text[i].GroupId, QLatin1String(wants[i].group));
        EXPECT_EQ(text[i].GroupCaption, QLatin1String(wants[i].groupCaption));
        EXPECT_EQ(text[i].Flags[0], 1);
        EXPECT_EQ(text[i].Flags[1], 1);
        if (i < photo.size()) {
            EXPECT_EQ(photo[i].FunctionName, QString(wants[i].name).replace("Text_", "Photo_"));
            EXPECT_EQ(photo[i].Caption, text[i].Caption);
        }
    }
    // The border and filter groups have ids of their own in the photo table, while the watermark
    // group at 10 uses the same id as in the text table.
    EXPECT_EQ(photo[0].GroupId, "3502AA04-330C-4F22-B94A-B27DF687A615");
    EXPECT_EQ(photo[8].GroupId, "A3180FC9-BCF9-482F-8686-157A7BBE0205");
    EXPECT_EQ(photo[10].GroupId, "D8F48550-E3D9-413E-B2DD-AAF1CC3E1D4D");
    // The button pictures are written into a private folder of the user's temporary folder.
    for (const QString& path : {text[11].LargeImageFile, text[11].SmallImageFile, text[0].GroupLargeImageFile,
                                text[8].GroupSmallImageFile, photo[10].GroupLargeImageFile}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(path.startsWith(temp.path()));
        // Both read bits must be clear on the containing folder, so neither the group nor others
        // can list it.
        EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        EXPECT_EQ(pvtest::identify(path), path.contains("32") ? "PNG 32 32" : "PNG 16 16");
    }

    // No other category has functions.
    int strings = 0;
    manager->OnRegisterStringFunction = [&strings](const TPvFunctionPointer&) { ++strings; };
    manager->RegisterStringFunctions();
    EXPECT_EQ(strings, 0);
}

TEST_F(PhotoPlugin, EffectsWriteTheirResultsUnderThePixelDigest)
{
    const QString source = file("photo.jpg", encodePicture(quadrants(200, 100), "jpeg"));
    // Borders count on both sides: 3 pixels make 200 + 6 = 206 by 100 + 6 = 106, and photo paper
    // adds 10 a side for 220 by 120. The shadow adds 7 to each dimension, the reflection adds
    // height only, and the rotations swap width and height.
    struct Case {
        const char* function;
        int width, height;          // of the file written
        int resultWidth, resultHeight; // reported
    };
    // Instant photo: margins 14 and 26 around a 200 x 100 picture.
    const Case cases[] = {
        {"Photo_AddPhotoFrame", 220, 120, 220, 120},    {"Photo_AddInstantPhotoFrame", 234, 146, 234, 146},
        {"Photo_AddReflection", 200, 134, 200, 134},    {"Photo_AddShadow", 207, 107, 207, 107},
        {"Photo_AddRoundCorners", 200, 100, 200, 100},  {"Photo_AddPhotoBorder1px", 202, 102, 202, 102},
        {"Photo_AddPhotoBorder3px", 206, 106, 206, 106}, {"Photo_GrayScale", 200, 100, 200, 100},
        {"Photo_Negative", 200, 100, 200, 100},         {"Text_RotateClockwise90", 100, 200, 100, 200},
        {"Text_RotateCounterClockwise90", 100, 200, 100, 200},
    };
    // Each effect in the table writes a JPEG under 32 lower-case hex digits, whatever the source
    // was called.
    const QRegularExpression named(QStringLiteral("^[0-9a-f]{32}\\.jpg$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        TPvPluginImageRec out;
        // The record takes the height before the width, so a 200 x 100 picture is passed as 100,
        // 200.
        ASSERT_TRUE(run(c.function, {source, 100, 200}, out));
        EXPECT_TRUE(named.match(QFileInfo(out.FileName).fileName()).hasMatch()) << out.FileName.toStdString();
        // The effect reports a path with symbolic links resolved, so the manager's folder is
        // resolved as well before comparing.
        EXPECT_EQ(QFileInfo(out.FileName).path(), QFileInfo(manager->OutputFolder()).canonicalFilePath());
        EXPECT_EQ(out.Width, c.resultWidth);
        EXPECT_EQ(out.Height, c.resultHeight);
        // The size is read from the file itself as well, so a correct report over a wrong picture
        // would still fail.
        EXPECT_EQ(pvtest::identify(out.FileName), QStringLiteral("JPEG %1 %2").arg(c.width).arg(c.height));
        // The same picture again gives the same name.
        TPvPluginImageRec again;
        ASSERT_TRUE(run(c.function, {source, 100, 200}, again));
        EXPECT_EQ(again.FileName, out.FileName);
    }
    const QString folder = manager->OutputFolder();
    // Stricter than the check on the button pictures: others must not be able to write here
    // either.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther), 0);
}

TEST_F(PhotoPlugin, BorderEffectsReplaceEachOtherThroughTheirNote)
{
    const QByteArray bytes = encodePicture(quadrants(200, 100), "jpeg");
    const QString source = file("photo.jpg", bytes);
    TPvPluginImageRec instant, paper, paperOfInstant, cancelled, grey;
    ASSERT_TRUE(run("Photo_AddInstantPhotoFrame", {source, 100, 200}, instant));
    ASSERT_TRUE(run("Photo_AddPhotoFrame", {source, 100, 200}, paper));
    // The input is already framed, 234 x 146. The effect goes back to the untouched copy named in
    // the note, so the result is the same file as paper on the source and 220 wide; paper laid on
    // top of the frame would give 254.
    ASSERT_TRUE(run("Photo_AddPhotoFrame", instant, paperOfInstant));
    EXPECT_EQ(paperOfInstant.FileName, paper.FileName);
    EXPECT_EQ(paperOfInstant.Width, 220);

    // exiftool reads the note: the untouched copy inside the output folder and the size.
    const QString note = QString::fromUtf8(pvtest::runTool("exiftool", {"-s3", "-UserComment", instant.FileName}));
    EXPECT_TRUE(note.startsWith("From=" + QFileInfo(manager->OutputFolder()).canonicalFilePath() + "/")) << note.toStdString();
    EXPECT_TRUE(note.contains("Width=200")) << note.toStdString();
    EXPECT_TRUE(note.contains("Height=100")) << note.toStdString();

    // Cancel gives back the untouched source.
    ASSERT_TRUE(run("Photo_NoBorder", instant, cancelled));
    // Equal bytes show that the copy was never decoded and encoded again, which would alter a
    // JPEG.
    EXPECT_EQ(pvtest::readFile(cancelled.FileName), bytes);
    // The reported width is still that of the framed picture passed in, 234, although the file
    // handed back is 200 wide.
    EXPECT_EQ(cancelled.Width, instant.Width);

    // Grey scale removes every EXIF field, so no note stays behind.
    ASSERT_TRUE(run("Photo_GrayScale", instant, grey));
    EXPECT_EQ(pvtest::runTool("exiftool", {"-s", "-EXIF:All", grey.FileName}).trimmed(), QByteArray());
    // A failed tool run gives a null array, which also equals an empty one; this check asks the
    // program's own reader and does not rest on the tool.
    EXPECT_FALSE(pv::imaging::hasExif(grey.FileName));
}

TEST_F(PhotoPlugin, TextMembersResampleFirstAndSmallPicturesKeepTheirMinimums)
{
    const QString large = file("large.png", encodePicture(quadrants(800, 600), "png"));
    const QString tiny = file("tiny.png", encodePicture(quadrants(20, 20), "png"));
    const QString flat = file("flat.png", encodePicture(quadrants(50, 3), "png"));
    struct Case {
        const char* function;
        QString file;
        int height, width; // passed
        const char* magick;
    };
    // The Text_ function scales 800 x 600 to the passed 400 x 300 and then adds 20, giving 420 x
    // 320; the Photo_ function ignores the passed size and gives 820 x 620. On small pictures the
    // additions shrink but do not vanish: the 20 x 20 picture grows by 10 and 15, and the one 3
    // pixels high gains a single row.
    const Case cases[] = {
        {"Text_AddPhotoFrame", large, 300, 400, "JPEG 420 320"},
        {"Photo_AddPhotoFrame", large, 300, 400, "JPEG 820 620"},
        {"Photo_AddInstantPhotoFrame", tiny, 20, 20, "JPEG 30 35"},
        {"Photo_AddReflection", flat, 3, 50, "JPEG 50 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        TPvPluginImageRec out;
        ASSERT_TRUE(run(c.function, {c.file, c.height, c.width}, out));
        EXPECT_EQ(pvtest::identify(out.FileName), QString::fromLatin1(c.magick));
    }
}

// Bad files and notes that point elsewhere never crash and never hand out a file outside the folder.
TEST_F(PhotoPlugin, BadInputAndForeignNotesAreRefused)
{
    // The note has the form the plug-in writes itself, but names a file outside the output folder
    // and a size that is not the picture's.
    const QString passed = file("noted.jpg", pv::imaging::withUserComment(pv::imaging::encodeJpeg(quadrants(40, 30)),
                                                                          "From=/etc/hostname\r\nWidth=7\r\nHeight=5"));
    // Makes sure the note really is in the file; without it the checks below would pass for the
    // wrong reason.
    ASSERT_TRUE(pvtest::runTool("exiftool", {"-s3", "-UserComment", passed}).contains("From=/etc/hostname"));
    // Opened directly so that the test can read the return codes, choose the output folder and
    // pass a null name.
    void* lib = dlopen(QFile::encodeName(kPluginFolder + "/" + kPlugin).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib);
    auto cancel = reinterpret_cast<PvImageFunction>(dlsym(lib, "Photo_NoBorder"));
    auto paper = reinterpret_cast<PvImageFunction>(dlsym(lib, "Photo_AddPhotoFrame"));
    ASSERT_TRUE(cancel && paper);
    const QString folder = temp.file("out");
    QDir().mkpath(folder);
    const auto call = [&](PvImageFunction f, const QString& name, PvPluginImage& out) {
        // The structure starts with its own size, and height again precedes width. The UTF-16
        // pointers belong to name and folder, which both live past the call.
        PvPluginImage in{sizeof(PvPluginImage), reinterpret_cast<const char16_t*>(name.utf16()), 30, 40};
        // Cleared for each call, so that a name left by an earlier one cannot pass for a result.
        out = PvPluginImage{sizeof(PvPluginImage), nullptr, 0, 0};
        return f(&in, reinterpret_cast<const char16_t*>(folder.utf16()), &out);
    };
    PvPluginImage out;
    // With the foreign note ignored, cancelling hands back the passed file itself and not
    // /etc/hostname.
    ASSERT_EQ(call(cancel, passed, out), 0);
    EXPECT_EQ(QString::fromUtf16(out.FileName), passed);
    // The paper adds 10 on each side of the 40 x 30 picture, which makes 60 x 50.
    ASSERT_EQ(call(paper, passed, out), 0);
    // Worked from the passed picture, not from the named file; the note's sizes are kept as counted.
    EXPECT_EQ(pvtest::identify(QString::fromUtf16(out.FileName)), "JPEG 60 50");

    // The 60 bytes of the cut PNG cover its signature and size header, 33 bytes together, so a
    // reader that looks only at the header would accept it; the pixels are incomplete.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("junk"), encodePicture(quadrants(40, 30), "png").left(60)}) {
        SCOPED_TRACE(bytes.size());
        const QString bad = file("bad.png", bytes);
        for (const char* name : {"Photo_AddPhotoFrame", "Photo_GrayScale", "Text_RotateClockwise90", "Photo_AddReflection"}) {
            auto f = reinterpret_cast<PvImageFunction>(dlsym(lib, name));
            EXPECT_NE(call(f, bad, out), 0) << name;
        }
        TPvPluginImageRec refused;
        // The same file through the manager, which must turn the plug-in's error code into false.
        EXPECT_FALSE(run("Photo_AddShadow", {bad, 30, 40}, refused));
    }
    EXPECT_NE(call(paper, temp.file("missing.jpg"), out), 0);
    PvPluginImage in{sizeof(PvPluginImage), nullptr, 1, 1};
    // A null file name has to come back as an error code and not be read through.
    EXPECT_NE(paper(&in, reinterpret_cast<const char16_t*>(folder.utf16()), &out), 0);
    // Comes after the last call, since the pointers from dlsym must not be used once the handle is
    // closed.
    dlclose(lib);
}

TEST_F(PhotoPlugin, WatermarkAsksForTheTextAndChangesNothingWhenCancelled)
{
    const QString source = file("photo.jpg", encodePicture(quadrants(200, 100), "jpeg"));
    struct Case {
        const char* text; // null: cancel
        bool done;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"Parvane", true}}) {
        SCOPED_TRACE(c.text ? c.text : "cancel");
        // Queued before the effect starts, because run() blocks in the modal dialog; the timer
        // fires inside the dialog's event loop. Capturing c by reference works as run() returns
        // within the same loop pass.
        QTimer::singleShot(0, [&c] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_TRUE(dialog);
            if (!c.text) {
                dialog->findChild<QPushButton*>("btnCancel")->click();
                return;
            }
            dialog->findChild<QLineEdit*>("edWatermark")->setText(c.text);
            dialog->findChild<QPushButton*>("btnOK")->click();
        });
        TPvPluginImageRec out;
        // Cancelling counts as a failed call for the manager and leaves the file name of the
        // result empty.
        EXPECT_EQ(run("Photo_AddWatermark", {source, 100, 200}, out), c.done);
        if (c.done) {
            EXPECT_EQ(pvtest::identify(out.FileName), "JPEG 200 100");
            EXPECT_EQ(out.Width, 200);
        } else {
            EXPECT_TRUE(out.FileName.isEmpty());
        }
    }
}

} // namespace
