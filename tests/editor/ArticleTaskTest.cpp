// Article tasks and their record object over a real database: new, type, save, reopen; failed saves;
// imports and exports; background snapshots on worker threads while the main thread saves.
#include "ArticlePictureFixture.h"
#include "common/ServiceLibraries.h"
#include "ArticleTestSupport.h"
#include "EditorTestSupport.h"
#include "editor/PvQjArticlePhoto.h"
#include "editor/PvQjArticleTask.h"
#include "editor/PvQjArticleTaskProperties.h"
#include "editor/PvQjHTMLProperties.h"
#include "editor/PvQjRVEditor.h"
#include "core/db/PvQjDataClasses.h"
#include "editor/frmPvQjDlgWordCount.h"

#include "core/db/FirebirdEmbedded.h"
#include "platform/DateTime.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include "common/ProgramPath.h"
#include "core/db/DbTestSupport.h"

using namespace edtest;

namespace {

// Runs article tasks end to end against a real database and checks the outcome through a second
// task, the task's record object or direct queries on the tables. The ArticleTask fixture supplies
// the signed-in session, the panel the editors live in and a counter of Qt warnings that has to be
// zero after the test. The usual order is Initialize and SetContainers, then New or Load, then
// LoadContentIntoEditor, then edits and Save. The part of the task's owner is played by lambdas
// set as event handlers, which resolve pictures, emoticons and tags. Values meant to come from the
// database are read by a task created after the saving one is gone.
void LoadTaskLibraries()
{
    pvtest::loadArticleTaskLibraries();
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own database
// and panel, and no test can rely on entries saved by another.
class ArticleTask : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadTaskLibraries(); }
    void SetUp() override
    {
        AddUnfiledCollection(db.file.path());
        panel.resize(600, 400);
    }
    // Runs after the test body has ended, so warnings raised while the test's local tasks were
    // being destroyed are counted too.
    void TearDown() override { EXPECT_EQ(warnings.Count(), 0) << "Qt warned about thread affinity"; }

    // The task has no entry and no editor yet; the caller goes on with New or Load. Tasks of one
    // test share the same panel, also when two of them exist at once.
    pv::IntfPtr<TPvQjArticleTask> NewTask()
    {
        auto task = pv::makeIntf<TPvQjArticleTask>();
        task->Initialize(db.token);
        task->SetContainers({{&panel, 1}});
        return task;
    }

    // A new rich-text entry with the text typed in, saved; its id.
    std::int32_t SaveNewEntry(const QString& title, const QString& text)
    {
        auto task = NewTask();
        task->New(1, 0, -2, pv::Today());
        task->LoadContentIntoEditor(true);
        task->InsertText(text, false);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        p->SetTitle(title);
        EXPECT_TRUE(task->Save());
        return p->GetArticleId();
    }

    // A new rich-text entry with the file imported into it.
    pv::IntfPtr<TPvQjArticleTask> ImportIntoNewEntry(const QString& file, QString& title)
    {
        auto task = NewTask();
        task->New(1, 0, -2, pv::Today());
        task->LoadContentIntoEditor(true);
        double modified = 0;
        EXPECT_TRUE(task->ImportFile(file, true, title, modified)) << file.toStdString();
        return task;
    }

    // Reads what the active editor shows, not the stored text. Trimming keeps the comparisons
    // independent of line ends or spaces around the text.
    QString TextOf(TPvQjArticleTask& task)
    {
        QString text;
        task.GetActiveEditor()->GetPlainText(text);
        return text.trimmed();
    }

    // Declared first, so it exists before the session is opened and the panel is created, and goes
    // away after both.
    ThreadWarningCounter warnings;
    DBSession db;
    QWidget panel;
};

// The first block ends the life of the saving task, so whatever the second task reports must have
// come out of the database.
TEST_F(ArticleTask, NewTypeSaveReopenKeepsTextTagsDateAndPictures)
{
    pvtest::TempFolder dir;
    const QString picture = MakePicture(dir, QStringLiteral("sea.png"), 40, 30, "PNG", Qt::blue);
    std::int32_t id = 0;
    {
        auto task = NewTask();
        task->New(0, 0, -2, pv::EncodeDate(2024, 5, 17));
        task->LoadContentIntoEditor(true);
        task->InsertText(QStringLiteral("A day at the sea"), false);
        TPvQjInsertPictureSelectionRec selection;
        selection.Kind = 4;
        selection.Sources = {picture};
        // With -1 for both, the picture goes in at its own size; a 40 by 30 picture inserted this
        // way is stored with height 30 and width 40.
        selection.Height = selection.Width = -1;
        task->InsertPictureSelection(selection, true);
        EXPECT_TRUE(task->IsModified());
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        // The ampersand separates the two title getters: after reopening, GetTitle has to give it
        // plain and GetEncodedTitle as "&amp;".
        p->SetTitle(QStringLiteral("Sea & sun"));
        p->SetTags({{QStringLiteral("holiday"), 0}, {QStringLiteral("sea"), 0}});
        p->SetCategories({{0, QStringLiteral("Travel")}});
        p->SetMood(7);
        ASSERT_TRUE(task->Save());
        EXPECT_FALSE(p->IsNew());
        id = p->GetArticleId();
    }
    ASSERT_GT(id, 0);
    // Only the database is needed to reopen: the picture file is gone.
    QFile::remove(picture);

    auto task = NewTask();
    pvtest::TempFolder cache;
    auto photos = pv::makeIntf<TPvQjArticlePhoto>(db.task);
    photos->SetOnGetDataFolder([&](QString& folder) { folder = cache.path(); });
    // The reopened task asks its owner for the picture by number. The answer comes from the
    // database session, with an empty temporary folder as data folder, so the deleted file cannot
    // help.
    task->SetOnGetImageInfo([&](std::int32_t, std::int32_t pictureId, bool& found, TPvQjArticlePictureRec& rec) {
        found = photos->GetArticlePicture(pictureId, rec);
    });
    task->Load(id);
    task->LoadContentIntoEditor(true);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    EXPECT_EQ(p->GetTitle(), QStringLiteral("Sea & sun"));
    EXPECT_EQ(p->GetEncodedTitle(), QStringLiteral("Sea &amp; sun"));
    EXPECT_EQ(p->GetEntryDate(), pv::EncodeDate(2024, 5, 17));
    EXPECT_EQ(p->GetMood(), 7);
    ASSERT_EQ(p->GetTags().size(), 2);
    EXPECT_EQ(p->GetTags()[0].Name, QStringLiteral("holiday"));
    ASSERT_EQ(p->GetCategories().size(), 1);
    EXPECT_EQ(p->GetCategories()[0].Name, QStringLiteral("Travel"));
    // Only the start is compared, because the picture follows the text and may leave something in
    // the plain text as well.
    EXPECT_TRUE(TextOf(*task).startsWith(QStringLiteral("A day at the sea")));
    ASSERT_EQ(p->GetPictures().size(), 1);
    const std::int32_t photoId = p->GetPictures()[0].Info.PhotoId;
    ASSERT_GT(photoId, 0);
    TPvQjExecResultRec r;
    TPvQjPhotoInfoRec photo;
    // Fetches the photo through the session and decodes its bytes, which proves that the image
    // itself was stored and not just a reference to the file.
    ASSERT_TRUE(db.task->Photo()->GetPhoto(photoId, PvPhotoReadMode::Image, photo, r));
    EXPECT_FALSE(QImage::fromData(photo.Image).isNull());

    // Saving again keeps the same stored picture.
    ASSERT_TRUE(task->Save());
    ASSERT_EQ(p->GetPictures().size(), 1);
    // An unchanged photo number shows that the second save did not store the same picture a second
    // time.
    EXPECT_EQ(p->GetPictures()[0].Info.PhotoId, photoId);
}

namespace {

// The document positions of the pictures, in order.
QList<int> PicturePositions(QTextDocument* doc)
{
    // A picture is one character in a QTextDocument, so selecting from a returned position to the
    // next one selects exactly that picture. Each fragment gives one position; neighbouring
    // pictures are told apart because their formats differ, which pictures of different names
    // fulfil.
    QList<int> positions;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                positions << it.fragment().position();
    return positions;
}

// Each stored picture row by its number: photo|height|width|the transaction that last wrote it.
QMap<int, QString> PictureRows(const QString& database, std::int32_t articleId)
{
    // A connection of its own, under a unique name so that it cannot replace one already open.
    // Being separate from the task's session, it sees only what a save has committed.
    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("rows"));
    pv::fb::Error error;
    EXPECT_TRUE(pv::fb::openConnection(c, database, &error)) << error.message.toStdString();
    QMap<int, QString> rows;
    // Firebird changes RDB$RECORD_VERSION whenever a row is written, even with equal values, so
    // comparing it uncovers needless rewrites. A row "7|3|30|40|125" is kept under key 7 as
    // "3|30|40|125": photo, height, width, version.
    for (const QString& row : pvtest::queryRows(
             c, QStringLiteral("select PQZJAO_ID, PQZJAO_OBJECT_ID, PQZJAO_HEIGHT, PQZJAO_WIDTH, RDB$RECORD_VERSION "
                               "from PV_QZJ_ARTICLE_OBJECT where PQZJAO_PQZJAR_ID = %1")
                 .arg(articleId)))
        rows.insert(row.section(u'|', 0, 0).toInt(), row.section(u'|', 1));
    pv::fb::closeConnection(c);
    return rows;
}

// Gives one line per row in ascending key order, so equal maps give equal text and a failed
// comparison prints readable rows.
std::string Text(const QMap<int, QString>& rows)
{
    QStringList lines;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        lines << QString::number(it.key()) + u':' + it.value();
    return lines.join(u'\n').toStdString();
}

} // namespace

// The rows found after the first save are the yardstick. Later steps replace in the expected map
// just the rows that were meant to change, so any other row that was written again fails the
// comparison through its record version.
TEST_F(ArticleTask, SavingRewritesOnlyThePicturesThatChanged)
{
    pvtest::TempFolder dir;
    const QString sea = MakePicture(dir, QStringLiteral("sea.png"), 40, 30, "PNG", Qt::blue);
    const QString sun = MakePicture(dir, QStringLiteral("sun.png"), 20, 10, "PNG", Qt::yellow);
    const QString sand = MakePicture(dir, QStringLiteral("sand.png"), 16, 16, "PNG", Qt::gray);
    auto task = NewTask();
    task->New(0, 0, -2, pv::Today());
    task->LoadContentIntoEditor(true);
    task->InsertText(QStringLiteral("Three pictures "), false);
    TPvQjInsertPictureSelectionRec selection;
    selection.Kind = 4;
    selection.Sources = {sea, sun};
    selection.Height = selection.Width = -1;
    task->InsertPictureSelection(selection, true);
    auto* engine = dynamic_cast<TPvQjRVEditor*>(task->GetActiveEditor().get());
    ASSERT_TRUE(engine);
    // Puts the cursor behind the first two pictures, so the web picture becomes the last one in
    // the document.
    engine->Control()->moveCursor(QTextCursor::End);
    // A web picture, which a publishing export does not list.
    TPvQjArticlePictureRec web;
    web.Info.Kind = 2;
    web.Info.Source = QStringLiteral("http://w.example/sky.png");
    web.Info.LocalFile = MakePicture(dir, QStringLiteral("sky.png"), 12, 12, "PNG", Qt::cyan);
    // Source and size are given as text properties under their HTML attribute names; the resize
    // further down changes the same "height" and "width" entries.
    web.Info.Properties = {{QStringLiteral("src"), web.Info.Source}, {QStringLiteral("height"), QStringLiteral("12")},
                           {QStringLiteral("width"), QStringLiteral("12")}};
    task->InsertArticlePicture(web, true);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    ASSERT_TRUE(task->Save());
    const std::int32_t id = p->GetArticleId();
    const QMap<int, QString> first = PictureRows(db.file.path(), id);
    ASSERT_EQ(first.size(), 3);
    QList<int> held;
    for (const auto& picture : p->GetPictures())
        held << picture.Id;
    // The record object need not list its pictures in number order, while the keys of a QMap are
    // ascending, so the numbers are sorted before the comparison. Equality means that the object
    // in memory carries the row numbers given by the save.
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, first.keys());

    // Saved again, after a publishing export, and after a reopen: same numbers, no row written anew.
    ASSERT_TRUE(task->Save());
    EXPECT_EQ(Text(PictureRows(db.file.path(), id)), Text(first));
    TPvQjHTMLFilesRec files;
    files.HTMLFile = dir.file(QStringLiteral("publish.htm"));
    task->GetPublishHTML(true, false, files);
    // If the export had changed the task's own picture list, for instance by dropping the web
    // picture, this save would delete or rewrite rows.
    ASSERT_TRUE(task->Save());
    EXPECT_EQ(Text(PictureRows(db.file.path(), id)), Text(first));
    {
        pvtest::TempFolder cache;
        auto photos = pv::makeIntf<TPvQjArticlePhoto>(db.task);
        photos->SetOnGetDataFolder([&](QString& folder) { folder = cache.path(); });
        auto reopened = NewTask();
        reopened->SetOnGetImageInfo([&](std::int32_t, std::int32_t pictureId, bool& found, TPvQjArticlePictureRec& rec) {
            found = photos->GetArticlePicture(pictureId, rec);
        });
        reopened->Load(id);
        reopened->LoadContentIntoEditor(true);
        // Saves without any edit. Pictures read back from the database must be recognised as the
        // stored ones; treated as new, they would get new numbers or new record versions.
        ASSERT_TRUE(reopened->Save());
        EXPECT_EQ(Text(PictureRows(db.file.path(), id)), Text(first));
    }

    // One picture resized: only its row changes, under its number.
    QList<int> at = PicturePositions(engine->Document());
    ASSERT_EQ(at.size(), 3);
    QTextCursor c(engine->Document());
    c.setPosition(at[1]);
    c.setPosition(at[1] + 1, QTextCursor::KeepAnchor);
    // GetSelectedPicture works on the selection of the editor control. The cursor c is only a
    // copy, so selecting with it has no effect there until it is set on the control.
    engine->Control()->setTextCursor(c);
    TPvQjArticlePictureRec picture;
    ASSERT_TRUE(task->GetSelectedPicture(picture));
    // The picture's Id doubles as its row number. Checking that it is a known key matters, since
    // operator[] on a non-const QMap would add an empty row for an unknown one.
    ASSERT_TRUE(first.contains(picture.Id));
    TPvQjHTMLProperties size{picture.Info.Properties};
    // Halves the 20 by 10 picture. The row is "photo|height|width|version", so sections 1 to 2
    // must then read "5|10", height first.
    size.SetIntValue(QStringLiteral("height"), 5);
    size.SetIntValue(QStringLiteral("width"), 10);
    picture.Info.Properties = size.Properties;
    task->UpdateArticlePicture(picture);
    ASSERT_TRUE(task->Save());
    QMap<int, QString> expected = first;
    QMap<int, QString> rows = PictureRows(db.file.path(), id);
    ASSERT_EQ(rows.keys(), first.keys());
    EXPECT_EQ(rows[picture.Id].section(u'|', 1, 2).toStdString(), "5|10");
    // The whole row must differ from the earlier one, which guards against comparing a row that
    // the save never touched.
    EXPECT_NE(rows[picture.Id].toStdString(), first[picture.Id].toStdString());
    // Takes over the one row that was meant to change; the comparison that follows still holds the
    // other two to their first record version.
    expected[picture.Id] = rows[picture.Id];
    EXPECT_EQ(Text(rows), Text(expected));

    // One removed and one added: the removed row goes, the new one comes, the others stay as they were.
    TPvQjArticlePictureRec removed;
    // The positions found before the resize still hold, because updating a picture leaves it a
    // single character in the same place.
    c.setPosition(at[0]);
    c.setPosition(at[0] + 1, QTextCursor::KeepAnchor);
    engine->Control()->setTextCursor(c);
    // The number has to be read before the picture is deleted, as the check for the missing row
    // needs it.
    ASSERT_TRUE(task->GetSelectedPicture(removed));
    c.removeSelectedText();
    engine->Control()->moveCursor(QTextCursor::End);
    // Kind and the two -1 sizes are still set from the first insertion, so only the source has to
    // be replaced.
    selection.Sources = {sand};
    task->InsertPictureSelection(selection, true);
    ASSERT_TRUE(task->Save());
    rows = PictureRows(db.file.path(), id);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows.contains(removed.Id));
    expected.remove(removed.Id);
    const int added = rows.lastKey();
    // The new row must get a number above all the earlier ones, so the number of the removed
    // picture is not given out again.
    EXPECT_GT(added, first.lastKey());
    expected[added] = rows[added];
    EXPECT_EQ(Text(rows), Text(expected));
}

// A picture shown at its own size whose file cannot be had when the entry is opened again keeps the
// size the entry stored for it, on screen and when saved again.
TEST_F(ArticleTask, PictureWhoseFileIsGoneKeepsItsStoredSize)
{
    pvtest::TempFolder dir;
    const QString sea = MakePicture(dir, QStringLiteral("sea.png"), 40, 30, "PNG", Qt::blue);
    std::int32_t id = 0;
    {
        auto task = NewTask();
        task->New(0, 0, -2, pv::Today());
        task->LoadContentIntoEditor(true);
        TPvQjInsertPictureSelectionRec selection;
        selection.Kind = 4;
        selection.Sources = {sea};
        selection.Height = selection.Width = -1;
        task->InsertPictureSelection(selection, true);
        ASSERT_TRUE(task->Save());
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        id = p->GetArticleId();
    }
    const QMap<int, QString> first = PictureRows(db.file.path(), id);
    ASSERT_EQ(first.size(), 1);
    // Confirms the starting point: the 40 by 30 picture is stored as height 30 and width 40.
    // Without this the final check could pass on a size that was wrong from the start.
    ASSERT_EQ(first.first().section(u'|', 1, 2).toStdString(), "30|40");
    QFile::remove(sea);

    // Opened again where neither the file nor the stored photo can be had.
    auto task = NewTask();
    // Answering "not found" closes the second way to the picture after the file itself was
    // removed, which leaves the stored row as the only source for the size.
    task->SetOnGetImageInfo([](std::int32_t, std::int32_t, bool& found, TPvQjArticlePictureRec&) { found = false; });
    task->Load(id);
    task->LoadContentIntoEditor(true);
    auto* engine = dynamic_cast<TPvQjRVEditor*>(task->GetActiveEditor().get());
    ASSERT_TRUE(engine);
    const QList<int> at = PicturePositions(engine->Document());
    ASSERT_EQ(at.size(), 1);
    QTextCursor c(engine->Document());
    // QTextCursor::charFormat describes the character before the cursor, so the cursor has to
    // stand one place behind the picture to get the picture's format.
    c.setPosition(at[0] + 1);
    const QTextImageFormat shown = c.charFormat().toImageFormat();
    const QImage image =
        engine->Document()->resource(QTextDocument::ImageResource, QUrl(shown.name())).value<QImage>();
    // The editor has to show an image of the stored size although it could load nothing; a small
    // placeholder would shrink the picture and the next save would write that size.
    EXPECT_EQ(image.size(), QSize(40, 30));
    ASSERT_TRUE(task->Save());
    const QMap<int, QString> again = PictureRows(db.file.path(), id);
    ASSERT_EQ(again.keys(), first.keys());
    EXPECT_EQ(again.first().section(u'|', 1, 2).toStdString(), "30|40");
}

TEST_F(ArticleTask, FormattingAndAnEmoticonSurviveSaveAndReopen)
{
    pvtest::TempFolder dir;
    auto smile = pv::makeIntf<TPvQjEmoticonInfo>();
    smile->SetId(1001);
    smile->SetNames({QStringLiteral("smile"), QStringLiteral("happy")});
    smile->SetFileName(QStringLiteral("smile.png"));
    smile->SetPictureFile(MakePicture(dir, QStringLiteral("smile.png"), 24, 24, "PNG", Qt::yellow));
    // Connects both lookups, by number and by text. The task that types the entry and the one that
    // reopens it each need them, since the emoticon's picture is not found otherwise. For an
    // unknown number the handler leaves the result untouched, so it stays null.
    const auto wire = [&](TPvQjArticleTask& task) {
        task.SetOnGetEmoticonById([&](std::int32_t id, pv::IntfPtr<IPvQjEmoticonInfo>& out) {
            if (id == smile->GetId())
                out = smile;
        });
        task.SetOnGetEmoticon([&](const QString& id, pv::IntfPtr<IPvQjEmoticonInfo>& out) {
            if (id.toInt() == smile->GetId())
                out = smile;
        });
    };
    std::int32_t id = 0;
    {
        auto task = NewTask();
        wire(*task);
        task->New(1, 0, -2, pv::Today());
        task->LoadContentIntoEditor(true);
        task->InsertText(QStringLiteral("Plain "), false);
        task->SetBold(true);
        task->InsertText(QStringLiteral("bold"), false);
        // Bold is switched off before the emoticon goes in, so "bold" is the only text expected to
        // be bold after reopening.
        task->SetBold(false);
        task->InsertEmoticon(1001);
        // An id no set knows says so and changes nothing.
        try {
            // Must throw, because the handlers know 1001 only. The picture count of 1 after
            // reopening confirms that the failed call inserted nothing.
            task->InsertEmoticon(99);
            ADD_FAILURE() << "no failure";
        } catch (const pv::Exception& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("TPvQjArticleTask.InsertEmoticon: Can't find selected emoticon with ID: 99"));
        }
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        p->SetTitle(QStringLiteral("Faces"));
        ASSERT_TRUE(task->Save());
        id = p->GetArticleId();
    }
    auto task = NewTask();
    wire(*task);
    task->Load(id);
    task->LoadContentIntoEditor(true);
    EXPECT_TRUE(TextOf(*task).startsWith(QStringLiteral("Plain bold")));
    auto* engine = dynamic_cast<TPvQjRVEditor*>(task->GetActiveEditor().get());
    ASSERT_NE(engine, nullptr);
    QTextDocument* doc = engine->Document();
    QString bold;
    int pictures = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Pictures are tested first, because an image fragment carries a font weight too and
            // its placeholder character could otherwise end up in the bold text.
            if (f.isImageFormat()) {
                ++pictures;
                const QImage shown = doc->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>();
                EXPECT_EQ(shown.size(), QSize(24, 24)) << "the emoticon's own picture";
            } else if (f.fontWeight() >= QFont::Bold) {
                bold += it.fragment().text();
            }
        }
    EXPECT_EQ(bold, QStringLiteral("bold"));
    EXPECT_EQ(pictures, 1);
    // Loading an entry fills the editor through the same document that typing changes, yet it must
    // not mark the entry as modified.
    EXPECT_FALSE(task->IsModified());
}

TEST_F(ArticleTask, FailedSaveSaysWhyAndKeepsTheEntryNewAndModified)
{
    // Each case starts from a valid entry and spoils one property; the word in message has to
    // appear in the exception, so the user learns which property was at fault.
    struct Case {
        const char* what;
        std::function<void(IPvQjArticleTaskProperties&)> spoil;
        const char* message;
    };
    const QList<Case> cases = {
        {"title wider than its column", [](auto& p) { p.SetTitle(QString(300, u'x')); }, "title"},
        {"tag wider than its column", [](auto& p) { p.SetTags({{QString(201, u't'), 0}}); }, "tag"},
        {"collection deleted elsewhere", [](auto& p) { p.SetCollectionId(987654); }, "collection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto task = NewTask();
        task->New(1, 0, -2, pv::Today());
        task->LoadContentIntoEditor(true);
        task->InsertText(QStringLiteral("kept"), false);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        // A valid tag, which stays in place in the title and collection cases, so there a
        // half-done save would have a tag to leave behind. The tag case replaces it.
        p->SetTags({{QStringLiteral("fine"), 0}});
        c.spoil(*p);
        try {
            task->Save();
            // Reached only when Save returns; these failures have to come as an exception, not as
            // a return value.
            ADD_FAILURE() << "the save reported success";
        } catch (const pv::Exception& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << e.message().toStdString();
        }
        // Still new and still modified means that the user can correct the entry and save it
        // again, and that the text is not taken for stored.
        EXPECT_TRUE(p->IsNew());
        EXPECT_TRUE(task->IsModified());
        // Nothing of the entry reached the database: not its row, not its tags.
        TPvQjDBEntryRec e;
        TPvQjExecResultRec r;
        EXPECT_FALSE(db.task->Article()->LoadEntry(p->GetArticleId(), e, r));
    }
}

TEST_F(ArticleTask, OpeningAnEntryDeletedElsewhereSaysSo)
{
    auto task = NewTask();
    try {
        // No entry has this number in the fresh database. The message has to name the number, so
        // that the user can tell which entry is missing.
        task->Load(424242);
        FAIL() << "no error";
    } catch (const pv::Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("424242"))) << e.message().toStdString();
    }
}

TEST_F(ArticleTask, AStoredPostReadAgainTakesThePlaceOfItsBlogListsPost)
{
    const std::int32_t id = SaveNewEntry(QStringLiteral("Posted"), QStringLiteral("text"));
    const QString path = db.file.path();
    // The rows are inserted from the top down, each naming one that already exists: host 61,
    // account 62 on that host, blogs 63 and 64 on that account, then post 65 for blog 63 and post
    // 66 for blog 64.
    pvtest::execOn(path, QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, "
                                        "PQZJBH_HOST_TYPE, PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (61, 'Host', 'h.example', '/x', 1, 1, 'NONE')"));
    pvtest::execOn(path, QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                        "PQZJBA_USERHASH) values (62, 'Account', 'me', 61, '')"));
    for (const int blog : {63, 64})
        pvtest::execOn(path, QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) "
                                            "values (?, 'Blog', '1', 62)"),
                       {blog});
    for (const auto& [row, blog] : {std::pair{65, 63}, std::pair{66, 64}})
        pvtest::execOn(path, QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_WANT_PUBLISH, "
                                            "PQZJPP_GUID, PQZJPP_POST_ID, PQZJPP_POST_STATUS) values (?, ?, ?, 'Y', ?, 'srv', 10)"),
                       {row, id, blog, QStringLiteral("G%1").arg(row)});
    auto task = NewTask();
    task->Load(id);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    const pv::IntfPtr<IPvLkBlogPostList> posts = p->GetBlogPostList();
    // Empties whatever Load put into the list, so that the result depends only on the post added
    // here and on the three reloads.
    posts->Clear();
    // Blog 63's post was listed by its blog list before its row was read; blog 64 has none listed.
    TPvQjPostPropertyInfoRec listed;
    // This post knows its blog but has no number of a stored row, so the reload can match it by
    // blog only.
    listed.ArticleId = id;
    listed.BlogListId = 63;
    posts->AddPostProperty(listed);
    p->ReloadPostProperty(65);
    p->ReloadPostProperty(66);
    // Reading 65 a second time must find the post already in place. The list ends as 63:65 and
    // 64:66, without a third item.
    p->ReloadPostProperty(65);
    QStringList shown;
    for (int i = 0; i < posts->GetCount(); ++i) {
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        posts->GetItem(i, post);
        shown << QStringLiteral("%1:%2").arg(post->GetBlogListId()).arg(post->GetPostPropertyId());
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("63:65"), QStringLiteral("64:66")}));
}

TEST_F(ArticleTask, ImportKindsExportFormatsAndFilters)
{
    const QList<QPair<QString, int>> kinds = {{"a.pvdoc", 1}, {"b.TXT", 2}, {"c.rtf", 3}, {"d.HTML", 4}, {"e.htm", 4}, {"f.doc", 0}, {"g", 0}};
    // The kind depends on the extension alone, in any case of letters: "b.TXT" gives 2. An unknown
    // extension or none at all gives 0. No file is opened, so the names need not exist.
    for (const auto& k : kinds)
        EXPECT_EQ(TPvQjArticleTask::GetImportFileKind(k.first), k.second) << k.first.toStdString();

    auto task = NewTask();
    task->New(4, 0, -2, 0);
    // The index counts the entries of the export filter from 1, as file dialogs do, and the list
    // gives the format behind each. Index 2 gives 4, while 0 and 7 lie outside the six entries and
    // give 0.
    const QList<int> richText = {0, 1, 4, 3, 2, 6, 5, 0};
    for (int i = 0; i < richText.size(); ++i)
        EXPECT_EQ(task->MapExportFormat(i), richText[i]) << "rich text " << i;
    QString filter;
    task->GetExportFileFilter(filter);
    EXPECT_TRUE(filter.startsWith(QStringLiteral("Parvane Documents (*.pvdoc)|*.pvdoc|RTF Files")));
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    // The article type decides which formats are offered. Type 51 has just two, so index 1 gives
    // 2, index 2 gives 5, and index 3 is already out of range.
    p->SetArticleType(51);
    const QList<int> html = {0, 2, 5, 0};
    for (int i = 0; i < html.size(); ++i)
        EXPECT_EQ(task->MapExportFormat(i), html[i]) << "html " << i;
    p->SetArticleType(7);
    // For type 7 the filter is neither set nor emptied, so a caller must give the string a
    // sensible value before the call.
    filter = QStringLiteral("unchanged");
    task->GetImportFileFilter(filter);
    EXPECT_EQ(filter, QStringLiteral("unchanged"));
}

TEST_F(ArticleTask, ImportTakesTitleAndDateExportReplacesOnlyWhole)
{
    pvtest::TempFolder dir;
    const QString txt = dir.file(QStringLiteral("2009 trip.txt"));
    {
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("We went north.\n");
    }
    auto task = NewTask();
    task->New(1, 0, -2, pv::Today());
    task->LoadContentIntoEditor(true);
    QString title = QStringLiteral("before");
    double modified = 0;
    ASSERT_TRUE(task->ImportFile(txt, true, title, modified));
    // A text file brings no title of its own, so the file name without its extension is used;
    // "2009 trip.txt" gives "2009 trip".
    EXPECT_EQ(title, QStringLiteral("2009 trip"));
    EXPECT_GT(modified, 0);
    EXPECT_TRUE(TextOf(*task).contains(QStringLiteral("We went north.")));

    // A file that cannot be read leaves title and date as they were.
    title = QStringLiteral("before");
    // Resets both to values an import would not produce, so a failed import that writes to either
    // of them is noticed.
    modified = 1;
    EXPECT_FALSE(task->ImportFile(dir.file(QStringLiteral("missing.txt")), true, title, modified));
    EXPECT_EQ(title, QStringLiteral("before"));
    EXPECT_EQ(modified, 1);

    const QString out = dir.file(QStringLiteral("out.txt"));
    ASSERT_TRUE(task->ExportToFile(out, 4, false));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The sentence is looked up as plain bytes, which works as long as this format writes ASCII
    // letters as single bytes.
    EXPECT_TRUE(f.readAll().contains("We went north."));
    // An export into a folder that does not exist fails and creates nothing.
    EXPECT_FALSE(task->ExportToFile(dir.file(QStringLiteral("no/such/out.txt")), 4, false));
}

// Takes three source formats through import, save, reopen and export. The sentence is the same in
// each, so one expected text serves every combination of source and target.
TEST_F(ArticleTask, ImportedFilesBecomeEntriesThatReopenAndExportInEveryFormat)
{
    pvtest::TempFolder dir;
    struct Import {
        const char* file;
        QByteArray bytes;
        const char* title;
    };
    // Only the HTML source carries a title of its own, and that one wins over the file name: the
    // expected title is "On the hill" and not "Walk". The bold markup in the RTF and HTML sources
    // must not leave traces in the plain text.
    const Import imports[] = {
        {"Walk.txt", "Up the hill and down.\n", "Walk"},
        {"Walk.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Up the {\\b hill} and down.\\par}", "Walk"},
        {"Walk.html", "<html><head><title>On the hill</title></head><body><p>Up the <b>hill</b> and down.</p></body></html>",
         "On the hill"},
    };
    struct Export {
        int filterIndex;
        const char* file;
        QByteArray contains; // empty: read back through an import instead
    };
    // The filter indexes are those of a rich-text entry. Targets that can be recognised by a piece
    // of their bytes are searched for it; the other two are proved by importing them into a new
    // entry.
    const Export exports[] = {
        {1, "out.pvdoc", {}}, {2, "out.rtf", "\\rtf1"}, {3, "out.txt", "Up the hill and down."},
        {4, "out-unicode.txt", {}}, {5, "out.html", "<html"}, {6, "out-simple.html", "hill"},
    };
    for (const Import& k : imports) {
        SCOPED_TRACE(k.file);
        const QString source = dir.file(QString::fromLatin1(k.file));
        ASSERT_TRUE(pvtest::writeFile(source, k.bytes));
        std::int32_t id = 0;
        {
            QString title;
            auto task = ImportIntoNewEntry(source, title);
            EXPECT_EQ(title, QString::fromLatin1(k.title));
            pv::IntfPtr<IPvQjArticleTaskProperties> p;
            task->GetProperties(p);
            // ImportFile hands the title back through its argument, and the test itself puts it
            // into the record so that it is saved with the entry.
            p->SetTitle(title);
            ASSERT_TRUE(task->Save());
            id = p->GetArticleId();
        }
        auto task = NewTask();
        task->Load(id);
        task->LoadContentIntoEditor(true);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        EXPECT_EQ(p->GetTitle(), QString::fromLatin1(k.title));
        EXPECT_EQ(TextOf(*task), QStringLiteral("Up the hill and down."));
        for (const Export& x : exports) {
            SCOPED_TRACE(x.file);
            const QString target = dir.file(QString::fromLatin1(x.file));
            // The target names are the same for all three sources, so from the second source on
            // each export has to replace a file that already exists.
            ASSERT_TRUE(task->ExportToFile(target, x.filterIndex, false));
            if (!x.contains.isEmpty()) {
                EXPECT_TRUE(pvtest::readFile(target).contains(x.contains));
                continue;
            }
            QString title;
            auto back = ImportIntoNewEntry(target, title);
            EXPECT_EQ(TextOf(*back), QStringLiteral("Up the hill and down."));
        }
    }
}

TEST_F(ArticleTask, EventsRelayWithTheirRules)
{
    auto task = NewTask();
    task->New(4, 0, -2, 0);
    // No expected value is 99, so the first round also shows that the handler was called at all.
    std::uint8_t kind = 99;
    task->SetOnContextMenuRequest([&](std::uint8_t k, std::int32_t, std::int32_t) { kind = k; });
    auto editor = task->GetActiveEditor();
    // Pairs of the value the editor sends and the value the owner must receive: 133 arrives as 5
    // and 9 as 0, while 3 and 0 pass unchanged.
    for (const auto& c : QList<QPair<int, int>>{{133, 5}, {9, 0}, {3, 3}, {0, 0}}) {
        editor->GetOnContextMenuRequest()(static_cast<std::uint8_t>(c.first), 0, 0);
        EXPECT_EQ(kind, c.second) << c.first;
    }
    QString hint;
    task->SetOnHint([&](const QString& t, bool) { hint = t; });
    // For kind 4 the task replaces the editor's text with a fixed one; kind 1 goes through as it
    // came.
    editor->GetOnHint()(QStringLiteral("raw"), 4, false);
    EXPECT_EQ(hint, QStringLiteral("Link to original picture"));
    editor->GetOnHint()(QStringLiteral("raw"), 1, false);
    EXPECT_EQ(hint, QStringLiteral("raw"));

    int created = 0;
    task->SetOnViewCreated([&](std::uint8_t, QWidget*, std::int32_t, std::int32_t) { ++created; });
    task->ActivateView(1);
    task->ActivateView(1);
    // The second activation of the same view must use the existing one, so the owner hears of a
    // creation once.
    EXPECT_EQ(created, 1);

    // Without an editor, forwarded operations say so instead of crashing.
    auto empty = NewTask();
    // Neither New nor Load was called on this task, so it has no editor to forward to and has to
    // throw.
    EXPECT_THROW(empty->Undo(), pv::Exception);
    int fonts = 0;
    empty->SetOnTitleFontChange([&](const TPvQjDefaultFontRec&) { ++fonts; });
    empty->SetDefaultFont(Fonts());
    // The title font is the owner's business, so its event is raised even though there is no
    // editor to take the new default font.
    EXPECT_EQ(fonts, 1);
}

TEST_F(ArticleTask, EditorPictureRequestsReachTheOwnerOrAreHandledByTheTask)
{
    pvtest::TempFolder dir;
    const QString bmp = MakePicture(dir, QStringLiteral("web.bmp"), 8, 6, "BMP");
    // PNG data under a .jpg name, for the case where the extension and the real format disagree.
    const QString misnamed = MakePicture(dir, QStringLiteral("real-png.jpg"), 8, 6, "PNG");
    const QString text = dir.file(QStringLiteral("notes.txt"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();

    auto task = NewTask();
    task->New(4, 0, -2, 0);
    task->LoadContentIntoEditor(true);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    // The number 42 is chosen by the test and differs from the photo number 9, so swapped
    // arguments in the relayed event would be noticed.
    p->SetArticleId(42);
    auto editor = task->GetActiveEditor();

    // Relayed with the entry's number in front, and a file's size as the owner reads it.
    std::int32_t article = 0, photo = 0;
    task->SetOnCheckPicture([&](std::int32_t a, std::int32_t id, TPvQjArticlePictureRec& rec, bool& found) {
        article = a;
        photo = id;
        rec.Info.LocalFile = bmp;
        found = true;
    });
    TPvQjArticlePictureRec rec;
    bool found = false;
    editor->GetOnCheckPicture()(9, rec, found);
    EXPECT_EQ(article, 42);
    EXPECT_EQ(photo, 9);
    EXPECT_TRUE(found);
    // The owner fills the record by reference, and the change has to travel back through the task
    // to the editor.
    EXPECT_EQ(rec.Info.LocalFile, bmp);
    task->SetOnGetPhotoFile([](const QString& file, std::int32_t& h, std::int32_t& w) {
        const QImage image(file);
        h = image.height();
        w = image.width();
    });
    std::int32_t h = 0, w = 0;
    editor->GetOnGetPhotoFile()(bmp, h, w);
    // The event passes height before width. The picture is 8 wide and 6 high, so an exchange of
    // the two would give 6 by 8 and fail.
    EXPECT_EQ(QSize(w, h), QSize(8, 6));

    // A picture to be shown as PNG is converted into the task's folder.
    QString png;
    ASSERT_TRUE(editor->GetOnReservedEventB()(bmp, png));
    EXPECT_TRUE(png.startsWith(task->TempFolder())) << png.toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(8, 6));

    // Pictures from a web address and dropped files go in through the owner's resolution; a BMP from the
    // web becomes PNG, a name that belies its format is copied under the right one, anything else is left.
    QStringList resolved;
    // Records the path it is asked about, which shows whether the task converted or copied the
    // picture before asking. Files that are not pictures must not get this far.
    task->SetOnResolvePicture([&](std::int32_t, const QString& source, std::int32_t, TPvQjArticlePictureRec& pic, bool& ok) {
        resolved << source;
        pic.Info.Kind = 4;
        pic.Info.LocalFile = pic.Info.Source = source;
        ok = true;
    });
    editor->GetOnInsertPictureFromURL()(bmp);
    editor->GetOnInsertPictureFromURL()(text);
    TPvQjDragDropFilesArray dropped{{misnamed, false}, {text, false}};
    editor->GetOnInsertPictures()(dropped);
    // Four files go in and two are resolved: the BMP as a converted PNG, and the misnamed file as
    // a copy ending in .png. The text file is turned away both times.
    ASSERT_EQ(resolved.size(), 2) << resolved.join(u',').toStdString();
    EXPECT_TRUE(resolved[0].startsWith(task->TempFolder()) && resolved[0].endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(resolved[1].startsWith(task->TempFolder()) && resolved[1].endsWith(QStringLiteral(".png")));
    // The verdict is written into the caller's array, item by item, so one refused file does not
    // affect the others in the same drop.
    EXPECT_TRUE(dropped[0].Accepted);
    EXPECT_FALSE(dropped[1].Accepted);
    EXPECT_TRUE(task->HasPictures());
    EXPECT_TRUE(QFileInfo::exists(misnamed)) << "the user's file stays";
}

TEST_F(ArticleTask, TagSelectionMarksKnownTagsAndAddsTheRest)
{
    auto task = NewTask();
    task->New(4, 0, -2, 0);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    p->SetTags({{QStringLiteral("B"), 0}, {QStringLiteral("C"), 0}});
    TPvLkTagListSelectionArray selection;
    task->GetTagSelection(selection);
    // Without a handler that supplies the known tags the selection stays empty, even though the
    // entry has two tags.
    EXPECT_TRUE(selection.isEmpty());
    QStringList added;
    task->SetOnGetAllTags([](QStringList& all) { all = {QStringLiteral("A"), QStringLiteral("B")}; });
    task->SetOnAddTag([&](const QString& t) { added << t; });
    task->GetTagSelection(selection);
    // Known tags A and B meet the entry's tags B and C. A is listed unselected, B selected, and C,
    // unknown so far, is appended as selected and reported to the owner as a new tag.
    ASSERT_EQ(selection.size(), 3);
    EXPECT_FALSE(selection[0].Selected);
    EXPECT_TRUE(selection[1].Selected);
    EXPECT_EQ(selection[2].Name, QStringLiteral("C"));
    EXPECT_TRUE(selection[2].Selected);
    EXPECT_EQ(added, QStringList{QStringLiteral("C")});
}

TEST_F(ArticleTask, WordCountFillsTheDialog)
{
    auto task = NewTask();
    task->New(4, 0, -2, 0);
    task->LoadContentIntoEditor(true);
    task->InsertText(QStringLiteral("one two three"), false);
    QStringList shown;
    // The runner is called with the filled dialog in place of showing it, so the test does not
    // wait for a user. The counts are read inside it, while the dialog still exists.
    TfrmPvQjDlgWordCount::SetRunner([&](TfrmPvQjDlgWordCount& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Word Count"));
        shown << d.CountText(TfrmPvQjDlgWordCount::Words) << d.CountText(TfrmPvQjDlgWordCount::Lines);
    });
    task->ShowWordCount(&panel);
    // The runner is static and outlives the test, while the lambda refers to the local list, so it
    // has to be removed before the test returns.
    TfrmPvQjDlgWordCount::SetRunner({});
    EXPECT_EQ(shown, (QStringList{QStringLiteral("3"), QStringLiteral("N/A")}));
}

TEST_F(ArticleTask, PicturesConvertIntoTheTaskFolderNeverBesideTheUsersFile)
{
    pvtest::TempFolder dir;
    const QString bmp = MakePicture(dir, QStringLiteral("C.BMP"), 8, 8, "BMP");
    // This file has the very name a conversion next to C.BMP would write to, so overwriting it
    // would show up in its content.
    const QString beside = dir.file(QStringLiteral("C.png"));
    QFile existing(beside);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();

    auto task = NewTask();
    QString file = bmp;
    // The path is passed by reference; on success it names the converted file and no longer the
    // source.
    ASSERT_TRUE(task->DoPictureConvertion(2, file, -1, -1));
    EXPECT_TRUE(file.startsWith(task->TempFolder()));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".png")));
    EXPECT_FALSE(QImage(file).isNull());
    QFile check(beside);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("the user's own file"));
    // The folder holds copies of the user's pictures, so neither the group nor other users may
    // read it.
    EXPECT_EQ(QFileInfo(task->TempFolder()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // A PNG is left as it is by kind 2; a broken file fails with the conversion message.
    QString png = beside;
    // The file holds text and not an image, yet kind 2 returns it unchanged, so for a .png name
    // the content is not decoded. Kind 1 has to read the same file and therefore throws.
    EXPECT_TRUE(task->DoPictureConvertion(2, png, -1, -1));
    EXPECT_EQ(png, beside);
    QString broken = beside;
    EXPECT_THROW(task->DoPictureConvertion(1, broken, -1, -1), pv::Exception);

    // The path is copied first, because releasing the last reference destroys the task, and its
    // temporary folder must go with it.
    const QString folder = task->TempFolder();
    task = {};
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ArticleTask, TwoWorkersSnapshotWhileTheMainThreadSaves)
{
    const std::int32_t first = SaveNewEntry(QStringLiteral("first"), QStringLiteral("first entry text"));
    const std::int32_t second = SaveNewEntry(QStringLiteral("second"), QStringLiteral("second entry text"));
    pvtest::TempFolder dir;
    auto editing = NewTask();
    editing->New(1, 0, -2, pv::Today());
    editing->LoadContentIntoEditor(true);

    std::atomic<int> done{0};
    // Workers collect their failures here under the lock, and the main thread reports them. It
    // reads the list only after both joins, when no one can write to it any more.
    QStringList failures;
    std::mutex failuresLock;
    auto worker = [&](std::int32_t id, const QString& file, const QString& expected) {
        try {
            // Each worker creates, uses and releases a task of its own from the shared token. It
            // sets no containers, because the panel is a widget and belongs to the main thread.
            auto task = pv::makeIntf<TPvQjArticleTask>();
            task->Initialize(db.token);
            task->Load(id);
            pv::IntfPtr<IPvQjArticleTaskProperties> p;
            task->GetProperties(p);
            // The two entries have different titles, so data crossing between the concurrent
            // sessions is caught before the snapshot is taken.
            if (p->GetTitle() != expected)
                throw pv::Exception(QStringLiteral("mixed up: %1").arg(p->GetTitle()));
            TPvJSaveContentToImageResultRec result;
            // Three rounds make it likelier that the snapshots overlap with the saves. The check
            // after the loop looks at the result of the last one.
            for (int round = 0; round < 3; ++round)
                task->SaveContentToImage(file, false, result);
            if (result.Code != 0 || QImage(file).isNull())
                throw pv::Exception(QStringLiteral("no snapshot: %1").arg(result.Text));
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> g(failuresLock);
            failures << QString::fromUtf8(e.what());
        }
        // Stands behind the catch block, so a failed worker is counted as well; otherwise the main
        // thread would go on saving until the guard ran out. An exception leaving the thread
        // function would end the whole program.
        ++done;
    };
    std::thread a(worker, first, dir.file(QStringLiteral("a.png")), QStringLiteral("first"));
    std::thread b(worker, second, dir.file(QStringLiteral("b.png")), QStringLiteral("second"));
    int saves = 0;
    // The condition does work of its own: each check types a letter and saves, and events are
    // processed in between until both workers have reported.
    const bool finished = ProcessEventsUntil([&] {
        editing->InsertText(QStringLiteral("x"), false);
        editing->Save();
        ++saves;
        return done.load() == 2;
    });
    // Both threads are joined before anything is checked, because destroying a std::thread that is
    // still joinable ends the program.
    a.join();
    b.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_GT(saves, 0);
}

TEST_F(ArticleTask, PreviewPageAndTidyHook)
{
    const QString page = TPvQjArticleTask::PreviewPage({QStringLiteral("Verdana"), 10, 0x0000FF}, QString(),
                                                       QStringLiteral("A &amp; B"), QStringLiteral("<p>body</p>"));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"")));
    // The colour number keeps red in its lowest byte, so 0x0000FF becomes "#ff0000" in the page.
    EXPECT_TRUE(page.contains(QStringLiteral("font-family: \"Verdana\"; font-size: 10pt; color: #ff0000}")));
    // The title arrives already encoded and goes in as it is; encoding it again would give
    // "&amp;amp;".
    EXPECT_TRUE(page.contains(QStringLiteral("<b>A &amp; B</b></font></div></ br></ br><div><p>body</p></div></body></html>")));
    EXPECT_FALSE(page.contains(u'\n'));
    const QString filled = TPvQjArticleTask::PreviewPage({}, QStringLiteral("<h1>{[pv_title]}</h1>{[pv_content]}{[PV_TITLE]}"),
                                                         QStringLiteral("T"), QStringLiteral("{[pv_title]}"));
    // Placeholders match in lower case only, so "{[PV_TITLE]}" stays. The "{[pv_title]}" inside
    // the content stays too, which means that inserted content is not searched for placeholders
    // again.
    EXPECT_EQ(filled, QStringLiteral("<h1>T</h1>{[pv_title]}{[PV_TITLE]}"));

    // The editor's tidy requests reach the library with the level of their mode.
    auto task = NewTask();
    // Modes 0 and 1 return a fragment and mode 5 a complete page with an html element. In all
    // three the unclosed second paragraph has to come back closed.
    for (const auto& c : QList<QPair<int, bool>>{{0, false}, {1, false}, {5, true}}) {
        QString html = QStringLiteral("<p>one<p>two");
        task->DoTidyHTML(c.first, html, 0);
        EXPECT_EQ(html.contains(QStringLiteral("<html")), c.second) << c.first << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<p>two</p>"))) << html.toStdString();
    }
}

} // namespace
