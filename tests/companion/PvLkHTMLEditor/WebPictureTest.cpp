// Pictures dragged or pasted from a web address are fetched from a loopback server into a private folder
// and offered to the owner; a failed fetch is said and inserts nothing. Pictures the editor shows ask the
// owner for album photos whose file is gone, for formats the page cannot show, and for their own size.
#include "EditViewFixture.h"
#include "common/TestSupport.h"
#include "editor/PvQjEditorTagUtils.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <dlfcn.h>
#include "common/ProgramPath.h"

namespace {

using htmltest::Shown;

// The editor fetches through the internet-service library, as the program has it loaded.
bool LoadInetService()
{
    // The static handle makes the library load once per process, and it is not closed again.
    // RTLD_NOW resolves its functions at once, so an unresolved one fails here and not in the
    // middle of a fetch. A failed load is remembered too: later calls return false without another
    // try.
    static void* lib = dlopen(QFile::encodeName(pvtest::programPath(PV_BIN_DIR "/libPvInetService.so")).constData(), RTLD_NOW | RTLD_LOCAL);
    return lib != nullptr;
}

// A file that cannot be opened reads as empty, so a message log nobody has written to yet has
// length 0.
QString ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Turns text into a JavaScript expression that is safe to paste into a script, using JSON's
// escaping of quotes and backslashes. The text is wrapped in an array because a QJsonDocument
// holds an array or an object, and the index takes it out again: a"b becomes ["a\"b"][0].
QString Js(const QString& text)
{
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return array + QStringLiteral("[0]");
}

// What a web page hands over for a picture: a paste of its markup, or a drop of its address.
void Offer(Shown& s, bool paste, const QString& url)
{
    // Both events are made by script and sent to the body. They bubble, so listeners further up
    // the document get them as well, and they are cancelable, so a handler can stop the browser's
    // own insertion. The closing 'x' merely gives the script a value to return.
    if (paste)
        s.read(QStringLiteral("var dt = new DataTransfer(); dt.setData('text/html', '<img alt=\"x\" src=\"' + %1 + '\">');"
                              "document.body.dispatchEvent(new ClipboardEvent('paste', {clipboardData: dt, bubbles: true,"
                              " cancelable: true})); 'x'")
                   .arg(Js(url)));
    else
        s.read(QStringLiteral("var dt = new DataTransfer(); dt.setData('text/uri-list', %1);"
                              "document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, clientX: 2, clientY: 2,"
                              " bubbles: true, cancelable: true})); 'x'")
                   .arg(Js(url)));
}

} // namespace

TEST(HTMLWebPicture, FetchedIntoAPrivateFolderAndOfferedOrRefusedWithAMessage)
{
    ASSERT_TRUE(LoadInetService()) << dlerror();
    pvtest::PythonPeer peer{pvtest::programPath(PV_TEST_SOURCE_DIR "/browser_test_server.py")};
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    pvtest::TempFolder dir;
    const QString log = dir.file(QStringLiteral("messages.txt"));
    // The test reads the editor's messages back from this file. The variable has to be set before
    // the first offer and is removed at the end, because it holds for the whole process and later
    // tests would inherit it.
    qputenv("PV_MESSAGE_LOG", log.toLocal8Bit());

    struct Case {
        const char* path;
        bool paste;
        bool fromUrlEvent; // else only OnInsertPictures is set
        const char* message; // empty: the picture is offered
    } cases[] = {
        {"/picture.png", true, true, ""},
        {"/picture.png", false, true, ""},
        {"/picture.png", true, false, ""},
        {"/missing.png", true, true, "could not be fetched"},
        {"/page/words", true, true, "it is not a picture."},
        {"/huge.png", false, true, "larger than"},
    };
    for (const auto& c : cases) {
        const QString where = QString::fromLatin1(c.path) + QLatin1String(c.paste ? " pasted" : " dropped");
        // Each case has its own editor, so the checks on the stored entry see nothing from the
        // case before.
        Shown s(QStringLiteral("<p>text</p>"));
        QString offered;
        QSize size;
        QFile::Permissions folder;
        // Size and folder permissions are read during the callback, while the file is certain to
        // be in use, so the checks further down do not depend on how long the editor keeps it.
        const auto take = [&](const QString& file) {
            offered = file;
            size = QImage(file).size();
            folder = QFileInfo(QFileInfo(file).path()).permissions();
        };
        // Without this handler the picture has to arrive through the list of OnInsertPictures
        // instead. Both ways end in take, so the same checks serve for both.
        if (c.fromUrlEvent)
            s.ed->SetOnInsertPictureFromURL(take);
        s.ed->SetOnInsertPictures([&](TPvQjDragDropFilesArray& files) {
            ASSERT_EQ(files.size(), 1);
            take(files[0].FileName);
            files[0].Accepted = true;
        });
        // The cases share one log. Its length before the offer marks where this case's messages
        // begin.
        const int before = ReadAll(log).size();
        Offer(s, c.paste, peer.baseUrl() + QLatin1String(c.path));
        // The fetch finishes later, while the event loop runs, so the wait ends with whichever
        // comes first: a picture offered or a message logged. Waiting for the picture alone would
        // let each refused case run into the time limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !offered.isEmpty() || ReadAll(log).size() > before; }, 60000))
            << where.toStdString();
        const QString said = ReadAll(log).mid(before);
        if (!*c.message) {
            // The size is that of the decoded image, so an empty or cut-off file would not pass as
            // a fetched picture.
            EXPECT_EQ(size, QSize(12, 7)) << where.toStdString();
            // The folder must not be readable by its group or by others, nor writable by others.
            EXPECT_EQ(folder & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0)
                << where.toStdString();
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        } else {
            EXPECT_TRUE(offered.isEmpty()) << where.toStdString();
            EXPECT_TRUE(said.contains(QLatin1String(c.message))) << where.toStdString() << ": " << said.toStdString();
            // The message has to name the address too, so that the user can tell which picture
            // failed.
            EXPECT_TRUE(said.contains(peer.baseUrl() + QLatin1String(c.path))) << said.toStdString();
        }
        // The owner inserts what it takes; the outside address itself never reaches the entry.
        EXPECT_FALSE(s.stored().contains(QStringLiteral("<img"))) << where.toStdString() << s.stored().toStdString();
        EXPECT_TRUE(s.stored().contains(QStringLiteral("text")));
    }
    qunsetenv("PV_MESSAGE_LOG");
}

TEST(HTMLWebPicture, ShownPicturesAskTheOwnerForGoneAlbumPhotosFormatsAndSizes)
{
    pvtest::TempFolder dir;
    const QString photo = dir.file(QStringLiteral("photo.png"));
    const QString ppm = dir.file(QStringLiteral("scan.ppm"));
    const QString converted = dir.file(QStringLiteral("scan.png"));
    QImage image(12, 7, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(photo, "PNG"));
    ASSERT_TRUE(image.save(ppm, "PPM"));
    ASSERT_TRUE(image.save(converted, "PNG"));

    Shown s(QStringLiteral("<p>text</p>"));
    std::int32_t askedPhoto = 0;
    QString askedConvert, askedSize;
    // Plays the owner who knows where the album photo is now: whatever id is asked for, the answer
    // is the existing photo file.
    s.ed->SetOnCheckPicture([&](std::int32_t id, TPvQjArticlePictureRec& rec, bool& found) {
        askedPhoto = id;
        rec.Info.LocalFile = photo;
        found = true;
    });
    s.ed->SetOnReservedEventB([&](const QString& source, QString& file) {
        askedConvert = source;
        file = converted;
        return true;
    });
    // The height comes before the width in this callback. The values match the 12 by 7 image made
    // above, and since they differ, swapping them would show.
    s.ed->SetOnGetPhotoFile([&](const QString& file, std::int32_t& h, std::int32_t& w) {
        askedSize = file;
        h = 7;
        w = 12;
    });

    // An expectation of 0 or an empty string means the owner must not be asked at all. The last
    // case is a PNG file that exists, so it needs neither callback and is shown from its own path.
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::int32_t photoId;
        QString file;
        std::int32_t expectPhoto;
        QString expectConvert;
        QString shown;
    } cases[] = {
        {"album photo whose file is gone", 0, 9, dir.file(QStringLiteral("gone.png")), 9, QString(), photo},
        {"a format the page cannot show", 4, 0, ppm, 0, ppm, converted},
        {"a picture the page shows", 4, 0, photo, 0, QString(), photo},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that an answer left over from the one before cannot pass for a
        // new question.
        askedPhoto = 0;
        askedConvert.clear();
        askedSize.clear();
        TPvQjArticlePictureRec picture;
        picture.Id = 3;
        picture.Info.Kind = c.kind;
        picture.Info.PhotoId = c.photoId;
        picture.Info.LocalFile = c.file;
        picture.Info.Source = c.file;
        // The check below looks at the last img of the page, so each new picture has to go in
        // behind the earlier ones.
        s.ed->MoveCaretToEdge(1);
        s.ed->InsertPicture(picture, true);
        EXPECT_EQ(askedPhoto, c.expectPhoto) << c.name;
        EXPECT_EQ(askedConvert, c.expectConvert) << c.name;
        // getAttribute gives the address as it was written into the tag; the src property would
        // give it resolved to a full URL.
        const QString src = s.read(QStringLiteral("var i = document.querySelectorAll('img'); i[i.length - 1].getAttribute('src')"));
        EXPECT_EQ(src, c.shown) << c.name;

        // The picture just inserted, with its own size asked for: its tag does not carry one.
        TPvQjArticlePictureRec selected;
        ASSERT_TRUE(s.ed->GetSelectedPicture(selected)) << c.name;
        // The size is asked for the picture's own file, not for the one standing in on the page:
        // in the second case that is scan.ppm, although the img shows scan.png.
        EXPECT_EQ(askedSize, c.file) << c.name;
        EXPECT_EQ(selected.Info.OriginalHeight, 7) << c.name;
        EXPECT_EQ(selected.Info.OriginalWidth, 12) << c.name;
    }
}
