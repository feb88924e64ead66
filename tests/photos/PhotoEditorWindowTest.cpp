// The photo editor window offscreen over a real database copy, the real editor library and the real
// effects plug-in (beside a small test plug-in): loading, properties and their question, stepping,
// zoom, rotation, effects, saving a copy, sharing, layout and the photos that are not there.
#include "PhotoAlbumFixture.h"

#include "article_library/dmMyArticle.h"
#include "core/PvPluginManager.h"
#include "core/PvQjFileStorage.h"
#include "core/frmPvQjOptions.h"
#include "photo_editor/PvLkPhotoEditor.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/framPhotoTag.h"
#include "photos/frmPvJPhotoEditor.h"
#include "platform/DateTime.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>

namespace {

using photostest::pictureBytes;

// These names do double duty: SetUp copies the plug-in files into the temporary folder under them,
// and the enabled list stores the same strings. A plug-in is found only when both agree, so change
// them together.
const QString kPhotoPlugin = QStringLiteral("PvPhotoPlugin.pvjp");
const QString kTestPlugin = QStringLiteral("PhotoEffectTest.pvjp");
// The three texts are compared whole with what the message hook recorded, so a changed word or
// full stop in the window fails the tests that use them.
const QString kQuestion = QStringLiteral("You have made changes to current picture's properties. Do you want to save?");
const QString kBlankDescription = QStringLiteral("Photo description cannot be empty. Please enter a proper photo description.");
const QString kBlankName = QStringLiteral("Photo name cannot be empty. Please enter a proper photo name.");

// "FORMAT width height" as ImageMagick reads the file.
QString identify(const QString& path)
{
    // Runs the external tool and reads its standard output only. If the tool is absent, fails or
    // takes longer than 30 seconds, the result is an empty or partial string, so the comparison in
    // the test fails instead of the run hanging. A turned 64 x 48 photo saved as JPEG reads "JPEG
    // 48 64".
    QProcess p;
    p.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Adds to the album fixture what an editor window needs around it: a private settings folder, a
// private plug-in folder, the article module and the plug-in host. Tests put rows in with
// storePhoto, open windows with open, set the base's answer before a command that asks, and then
// compare messages, window state and database rows. The globals set in SetUp are borrowed pointers
// to objects this fixture owns, so TearDown must run in its given order.
class PhotoEditorWindow : public photostest::PhotoAlbumModule {
protected:
    // Runs once for the suite, before the first SetUp, so the service libraries are loaded by the
    // time a window asks for its editor.
    static void SetUpTestSuite()
    {
        pvtest::loadServiceLibraries({"PvSystemService", "PvLkPhotoEditorTask"});
    }
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be asked for here. Without the check the lines below would build on a half-prepared
        // album.
        PhotoAlbumModule::SetUp();
        if (HasFatalFailure())
            return;
        // The unique_ptr owns the storage and the global only points to it. Its path is the
        // temporary settings folder, which keeps the layout files and the plug-in list of one test
        // away from the next.
        storage = std::make_unique<TPvQjFileStorage>(settings.path());
        PvQjFileStorage = storage.get();
        articles = std::make_unique<TdmMyArticle>();
        dmMyArticle = articles.get();
        // The program's plug-in folder: the effects plug-in and the test plug-in.
        QDir().mkpath(plugins.path());
        QFile::copy(pvtest::programPath(PV_BIN_DIR "/Plugin/PvPhotoPlugin.pvjp"), plugins.file(kPhotoPlugin));
        QFile::copy(pvtest::programPath(PV_PHOTO_TEST_PLUGIN_DIR "/PhotoEffectTest.pvjp"), plugins.file(kTestPlugin));
        // The lambda captures this fixture and gives the folder with a trailing slash. It must not
        // be called once the fixture is gone, which is why TearDown installs an empty host
        // factory.
        TPvPluginManager::RegisterEditorPluginHost([this] { return plugins.path() + QLatin1Char('/'); });
        enablePlugins({kPhotoPlugin, kTestPlugin});
        // Tests replace these process-wide hooks with lambdas that capture their own locals by
        // reference. Keeping the earlier values lets TearDown put them back, so no later test
        // calls into a finished one.
        savedHooks = PhotoHooks();
        savedRunner = TfrmPvJPhotoEditor::UploadWizardRunner();
    }
    void TearDown() override
    {
        // Windows go first, while the database, the storage and the article module they may still
        // use are alive. A window that a test has already closed and deleted reads as null here
        // and is passed over.
        for (const QPointer<TfrmPvJPhotoEditor>& w : std::as_const(windows))
            if (w)
                w->CloseFromApplication();
        // Closed windows are deleted later, not inside the close call. Flushing here makes their
        // destructors run before the hooks and globals below are taken away.
        uitest::flushDeletes();
        PhotoHooks() = savedHooks;
        TfrmPvJPhotoEditor::UploadWizardRunner() = savedRunner;
        PvJSetEditorPluginHostFactory({});
        // Each global is cleared before its owner is reset, so it never points to a destroyed
        // object. The base TearDown comes last, the reverse of SetUp.
        dmMyArticle = nullptr;
        articles.reset();
        PvQjFileStorage = nullptr;
        storage.reset();
        PhotoAlbumModule::TearDown();
    }

    void enablePlugins(const QStringList& names)
    {
        // An empty list is still written as a list, which means that no plug-in is enabled. That
        // differs from having no file at all, as PluginListReadsAsTheOptionsPageWritesIt shows by
        // removing this same path.
        TfrmPvQjOptions::WritePluginEnabledList(storage->FilePath(27), names);
    }
    // A stored photo with a real picture, in album 1, created `day` days after 2020-01-01.
    void storePhoto(int id, const QString& name, const QByteArray& picture, int day = 0, const QString& description = QStringLiteral("desc"))
    {
        // The row is added first and the statement below then fills in the picture bytes and the
        // description. The day matters wherever order does: album lists run newest first, so days
        // 1, 2 and 3 for ids 1, 2 and 3 give 3, 2, 1.
        addPhoto(id, name, PvPhotoGroup::PhotoAlbumsId, 0, 0, day);
        exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_ORIGINAL = ?, PQZJP_DESCRIPTION = ? where PQZJP_ID = ?"), {picture, description, id});
    }
    TfrmPvJPhotoEditor* open(std::int64_t id, const QList<std::int64_t>& list = {})
    {
        // The window has no parent and is tracked through a QPointer, so the returned pointer is
        // good only until the window is closed and the deletions are flushed. An empty list counts
        // as no list given, and the window then works out its own. Pending events run before the
        // return, so tests see the window after its first events.
        auto* w = new TfrmPvJPhotoEditor;
        windows << w;
        if (list.isEmpty())
            w->Open(id);
        else
            w->Open(id, list);
        QCoreApplication::processEvents();
        return w;
    }
    QString hashOf(TfrmPvJPhotoEditor& w)
    {
        // The hash serves as a fingerprint of the picture now in the editor. Tests compare two
        // hashes with each other and never with a fixed value.
        QString hash;
        w.Editor()->GetPictureHash(hash);
        return hash;
    }
    QString status(TfrmPvJPhotoEditor& w) { return w.lblStatus->text(); }
    QString stored(int id, const QString& column)
    {
        // The column is pasted into the statement as SQL text, so an expression such as a cast
        // works too. If no row has the id the result is an empty string, and outer blanks are
        // trimmed, so this cannot show whether a value was stored with spaces around it.
        return rows(QStringLiteral("select %1 from PV_QZJ_PHOTO where PQZJP_ID = %2").arg(column).arg(id)).value(0).trimmed();
    }
    // Answers the next message box by the button result and records its text.
    void answerWith(int result) { answer = result; }

    // The folders are declared before the objects that use their paths. Members are destroyed in
    // reverse order, so the folders outlive them.
    pvtest::TempFolder settings;
    pvtest::TempFolder plugins;
    std::unique_ptr<TPvQjFileStorage> storage;
    std::unique_ptr<TdmMyArticle> articles;
    QList<QPointer<TfrmPvJPhotoEditor>> windows;
    TPvJPhotoHooks savedHooks;
    TPvJPhotoUploadWizardRunner savedRunner;
};

// Fills the row, a location and a tag in the database before the window opens, then checks that
// each field shows its stored value and that this loading does not count as an edit.
TEST_F(PhotoEditorWindow, OpensThePhotoWithItsPropertiesAndPicture)
{
    storePhoto(1, QStringLiteral("Harbour"), pictureBytes(640, 480, "jpeg"));
    // The photo below refers to location 7 by its id. Location 8 is marked as not in use and must
    // be missing from the drop-down, where findText answers -1.
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE) values (7, 'Lisbon', 'Y')"));
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE) values (8, 'Hidden', 'N')"));
    exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_PQZJL_ID = 7, PQZJP_LICENSE = 3, PQZJP_COMMENT = 'a remark', "
                        "PQZJP_DATE_TAKEN = '2021-05-06' where PQZJP_ID = 1"));
    TPvQjExecResultRec r;
    // The tag goes in through the photo store, so the tag list is refreshed before the window
    // opens and its tag pane can show it ticked.
    album->PhotoStore->SetPhotoTag(1, QStringLiteral("sea"), true, r);
    tags->RefreshTags();

    TfrmPvJPhotoEditor& w = *open(1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Photo Editor - Parvane Jotara"));
    EXPECT_EQ(w.CurrentPhotoId(), 1);
    EXPECT_TRUE(w.HasPicture());
    EXPECT_EQ(status(w), QStringLiteral("Dimensions: 640 x 480  Type: JPEG Bitmap (JPG)"));
    EXPECT_EQ(w.cxtedPhotoName->text(), QStringLiteral("Harbour"));
    EXPECT_EQ(w.cxtedDescription->text(), QStringLiteral("desc"));
    EXPECT_EQ(w.cxmmRemarks->toPlainText(), QStringLiteral("a remark"));
    EXPECT_EQ(w.cxcbLicense->currentText(), QStringLiteral("CC-By-NonCommercial-NoDerivatives"));
    EXPECT_EQ(w.cxdedDateTaken->date(), QDate(2021, 5, 6));
    EXPECT_EQ(w.cxlcbLocation->currentText(), QStringLiteral("Lisbon"));
    EXPECT_EQ(w.cxlcbLocation->findText(QStringLiteral("Hidden")), -1); // only locations in use
    TPvLkTagInfoArray ticked;
    w.framPhotoTag->GetSelectedTags(ticked);
    ASSERT_EQ(ticked.size(), 1);
    EXPECT_EQ(ticked.first().Name, QStringLiteral("sea"));
    // Opening sets every field from code. If those changes were taken for the user's, Save would
    // be enabled at once and the first step would raise the save question.
    EXPECT_FALSE(w.acSave->isEnabled());
    EXPECT_FALSE(w.IsModified());
}

// Next wraps from the last photo to the first, Previous from the first to the last; the keys do the
// same; a list of one photo leaves the four commands off.
TEST_F(PhotoEditorWindow, StepsThroughTheListAndWraps)
{
    // The widths are 41, 42 and 43, so the status line tells the pictures apart. A step that
    // changed the fields but kept the old picture would be caught.
    for (int id = 1; id <= 3; ++id)
        storePhoto(id, QStringLiteral("P%1").arg(id), pictureBytes(40 + id, 30, "png"), id);
    TfrmPvJPhotoEditor& w = *open(2, {1, 2, 3});
    // The steps run in one window, and each starts where the one before ended: from 2 to 3, 1, 3,
    // 1, 3, 2, 3 and 1. Adding, removing or moving a step changes what the later ones must show.
    const struct {
        const char* what;
        std::function<void()> step;
        std::int64_t shown;
    } steps[] = {
        {"next", [&] { w.acNext->trigger(); }, 3},
        {"next wraps", [&] { w.acNext->trigger(); }, 1},
        {"previous wraps", [&] { w.acPrevious->trigger(); }, 3},
        {"home", [&] { QTest::keyClick(&w, Qt::Key_Home); }, 1},
        {"end", [&] { QTest::keyClick(&w, Qt::Key_End); }, 3},
        {"page up", [&] { QTest::keyClick(&w, Qt::Key_PageUp); }, 2},
        {"space", [&] { QTest::keyClick(&w, Qt::Key_Space); }, 3},
        {"page down wraps", [&] { QTest::keyClick(&w, Qt::Key_PageDown); }, 1},
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(w.CurrentPhotoId(), s.shown) << s.what;
        EXPECT_EQ(w.cxtedPhotoName->text(), QStringLiteral("P%1").arg(s.shown)) << s.what;
        EXPECT_EQ(status(w), QStringLiteral("Dimensions: %1 x 30  Type: Portable Network Graphics (PNG)").arg(40 + s.shown)) << s.what;
    }
    TfrmPvJPhotoEditor& single = *open(1, {1});
    for (QAction* a : {single.acFirst, single.acPrevious, single.acNext, single.acLast})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Even a trigger from code must do nothing here. The photo shown stays the same.
    single.acNext->trigger();
    EXPECT_EQ(single.CurrentPhotoId(), 1);
}

// Without a list the window steps through the photos the grid shows, else the photo's album.
TEST_F(PhotoEditorWindow, TakesTheGridsListOrThePhotosAlbum)
{
    for (int id = 1; id <= 3; ++id)
        storePhoto(id, QStringLiteral("P%1").arg(id), pictureBytes(20, 20, "png"), id);
    // This photo is not put in the album the other three share, so its list holds nothing but
    // itself.
    addPhoto(4, QStringLiteral("Alone"), 0);
    EXPECT_EQ(TdmPhotoEditor::PhotoListFor(2), (QList<std::int64_t>{3, 2, 1})); // the album, newest first
    EXPECT_EQ(TdmPhotoEditor::PhotoListFor(4), (QList<std::int64_t>{4}));
    album->OpenPhotoList(*album->cdsPhotoAlbum, PvPhotoGroup::PhotoAlbumsId);
    album->cdsPhotoAlbum->last();
    // Reading the list must leave the grid's current row alone. The id is noted before
    // PhotoListFor goes over the open dataset and compared after it.
    const qint64 gridFocus = album->cdsPhotoAlbum->asInteger(QStringLiteral("PQZJP_ID"));
    EXPECT_EQ(TdmPhotoEditor::PhotoListFor(1), (QList<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(album->cdsPhotoAlbum->asInteger(QStringLiteral("PQZJP_ID")), gridFocus); // the grid stays
}

// The save question's three answers, asked when stepping away from changed properties.
TEST_F(PhotoEditorWindow, TheSaveQuestionDecidesWhetherToSaveAndMove)
{
    // Yes stores the new name and moves on, No drops it and moves on, and Cancel does neither:
    // photo 1 stays with its edit unsaved.
    const struct {
        const char* what;
        int answer;
        std::int64_t shown;
        QString storedName;
        bool stillModified;
    } cases[] = {
        {"yes", kMrYes, 2, QStringLiteral("Renamed"), false},
        {"no", kMrNo, 2, QStringLiteral("P1"), false},
        {"cancel", kMrCancel, 1, QStringLiteral("P1"), true},
    };
    for (const auto& c : cases) {
        // Each round starts with the same two fresh rows, because the Yes round has renamed photo
        // 1 in the database.
        exec(QStringLiteral("delete from PV_QZJ_PHOTO"));
        storePhoto(1, QStringLiteral("P1"), pictureBytes(20, 20, "png"));
        storePhoto(2, QStringLiteral("P2"), pictureBytes(20, 20, "png"), 1);
        TfrmPvJPhotoEditor& w = *open(1, {1, 2});
        // The typed letter goes through real key events, and setText then fixes the text, so the
        // expected name does not depend on where the letter landed.
        QTest::keyClicks(w.cxtedPhotoName, QStringLiteral("x"));
        w.cxtedPhotoName->setText(QStringLiteral("Renamed"));
        ASSERT_TRUE(w.IsModified()) << c.what;
        EXPECT_TRUE(w.acSave->isEnabled()) << c.what;
        messages.clear();
        // The answer must be set before the trigger, since the question is asked and answered
        // inside that call.
        answer = c.answer;
        w.acNext->trigger();
        EXPECT_EQ(messages, QStringList{kQuestion}) << c.what;
        EXPECT_EQ(w.CurrentPhotoId(), c.shown) << c.what;
        EXPECT_EQ(stored(1, QStringLiteral("PQZJP_NAME")), c.storedName) << c.what;
        EXPECT_EQ(w.IsModified(), c.stillModified) << c.what;
        // After Cancel the window still holds its edit and would ask again on closing. No lets it
        // go without storing, so the row stays as checked and the next round starts with no open
        // window.
        answer = kMrNo;
        w.close();
        uitest::flushDeletes();
        answer = 0;
    }
}

// Blank name or description: the message, nothing stored, and neither stepping, closing nor sharing
// goes on. An empty date is stored as today.
TEST_F(PhotoEditorWindow, BlankPropertiesBlockSavingSteppingClosingAndSharing)
{
    storePhoto(1, QStringLiteral("P1"), pictureBytes(20, 20, "png"));
    storePhoto(2, QStringLiteral("P2"), pictureBytes(20, 20, "png"), 1);
    TfrmPvJPhotoEditor& w = *open(1, {1, 2});
    QTest::keyClicks(w.cxtedDescription, QStringLiteral(" "));
    // Three spaces are text but still count as blank, so the check has to look past the length of
    // the string.
    w.cxtedDescription->setText(QStringLiteral("   "));
    int wizards = 0;
    PhotoHooks().RunAccountWizard = [&](int, int, int) { ++wizards; };
    answer = kMrYes; // the save question (and any other) answered Yes
    // A refused command changes nothing, so all four can run in turn on the same window with the
    // same blank description. Yes is the answer that matters: it leads from the question into
    // saving, where the blank field stops the rest.
    const struct {
        const char* what;
        std::function<void()> command;
    } commands[] = {
        {"save", [&] { w.acSave->trigger(); }},
        {"next", [&] { w.acNext->trigger(); }},
        {"close", [&] { w.close(); }},
        {"share", [&] { w.acShare->trigger(); }},
    };
    for (const auto& c : commands) {
        messages.clear();
        c.command();
        // Contains is used, not equality, because stepping and closing may record the save
        // question as well as this message.
        EXPECT_TRUE(messages.contains(kBlankDescription)) << c.what;
        EXPECT_TRUE(w.isVisible()) << c.what;
        EXPECT_EQ(w.CurrentPhotoId(), 1) << c.what;
        EXPECT_EQ(stored(1, QStringLiteral("PQZJP_DESCRIPTION")), QStringLiteral("desc")) << c.what;
    }
    EXPECT_EQ(wizards, 0);
    w.cxtedDescription->setText(QStringLiteral("ok"));
    w.cxtedPhotoName->setText(QStringLiteral(" "));
    messages.clear();
    // The description is valid again, so the name's message must come alone.
    EXPECT_FALSE(w.SaveProperties());
    EXPECT_EQ(messages, QStringList{kBlankName});

    w.cxtedPhotoName->setText(QStringLiteral("Named"));
    // The lowest date of the field stands for no date. Saving puts today both in the row and back
    // in the field, so window and database agree and Save goes off.
    w.cxdedDateTaken->setDate(w.cxdedDateTaken->minimumDate()); // emptied
    EXPECT_TRUE(w.SaveProperties());
    EXPECT_EQ(pvtest::queryRows(c(), QStringLiteral("select PQZJP_DATE_TAKEN from PV_QZJ_PHOTO where PQZJP_ID = 1")).value(0),
              QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(w.cxdedDateTaken->date(), QDate::currentDate());
    EXPECT_EQ(stored(1, QStringLiteral("PQZJP_NAME")), QStringLiteral("Named"));
    EXPECT_FALSE(w.acSave->isEnabled());
}

// Saving stores every property and the ticked tags; a date set again to the same day changes nothing.
TEST_F(PhotoEditorWindow, SavesPropertiesAndTags)
{
    storePhoto(1, QStringLiteral("P1"), pictureBytes(20, 20, "png"));
    exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_DATE_TAKEN = '2022-02-02' where PQZJP_ID = 1"));
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE) values (7, 'Lisbon', 'Y')"));
    TfrmPvJPhotoEditor& w = *open(1);
    w.cxdedDateTaken->setDate(QDate(2022, 2, 2));
    EXPECT_FALSE(w.acSave->isEnabled()); // the same date
    // The name is typed with blanks around it and is read back below as "holiday". Adding it also
    // ticks it for this photo, empties the field and counts as a change to save.
    w.cxtedPhotoTag->setText(QStringLiteral("  holiday "));
    QTest::mouseClick(w.cxbtnAddPhotoTag, Qt::LeftButton);
    EXPECT_TRUE(w.cxtedPhotoTag->text().isEmpty());
    EXPECT_TRUE(w.acSave->isEnabled());
    w.cxlcbLocation->setCurrentIndex(w.cxlcbLocation->findText(QStringLiteral("Lisbon")));
    w.cxcbLicense->setCurrentIndex(6);
    w.cxmmRemarks->setPlainText(QStringLiteral("note"));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w.IsModified());
    // The cast gives plain "7" whatever numeric form the column uses for the id.
    EXPECT_EQ(stored(1, QStringLiteral("cast(PQZJP_PQZJL_ID as integer)")), QStringLiteral("7"));
    EXPECT_EQ(stored(1, QStringLiteral("PQZJP_LICENSE")), QStringLiteral("6"));
    TPvQjExecResultRec r;
    EXPECT_EQ(db->DBTask()->PhotoManager()->GetPhotoTags(1, r), QStringList{QStringLiteral("holiday")});
    // An empty tag name is refused with the message.
    messages.clear();
    // The earlier add emptied the field, so a second click sends an empty name.
    QTest::mouseClick(w.cxbtnAddPhotoTag, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please enter your Tag Name.")});
}

// Ctrl+B fits, Ctrl+A shows actual size, the view-mode button toggles, the slider zooms freely.
TEST_F(PhotoEditorWindow, ZoomModesFollowTheCommands)
{
    // The picture is larger than the window, so fitting it needs a zoom below 100 and the two
    // modes differ. The editor reports 0 for actual size, 1 for fitted and 2 after a free zoom.
    // The button names the mode it would switch to, so it reads "Best Fit" in both 0 and 2.
    storePhoto(1, QStringLiteral("Big"), pictureBytes(3000, 2000, "jpeg"));
    TfrmPvJPhotoEditor& w = *open(1);
    IPvLkPhotoEditor& e = *w.Editor();
    EXPECT_EQ(e.IsFitToWindow(), 1);
    EXPECT_LT(w.CurrentZoom(), 100);
    EXPECT_EQ(w.acViewMode->text(), QStringLiteral("Actual Size"));
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(e.IsFitToWindow(), 0);
    EXPECT_EQ(w.CurrentZoom(), 100);
    EXPECT_EQ(w.lblZoom->text(), QStringLiteral("100%"));
    EXPECT_EQ(w.acViewMode->text(), QStringLiteral("Best Fit"));
    QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(e.IsFitToWindow(), 1);
    w.acViewMode->trigger();
    EXPECT_EQ(e.IsFitToWindow(), 0);
    w.acViewMode->trigger();
    EXPECT_EQ(e.IsFitToWindow(), 1);
    // Opening the popup brings the slider to the current zoom. The value is changed after that, as
    // a user would, and must survive the popup closing.
    w.ZoomPopupOpened();
    EXPECT_EQ(w.tbZoom->value(), w.CurrentZoom());
    w.tbZoom->setValue(150);
    w.ZoomPopupClosed();
    EXPECT_EQ(w.CurrentZoom(), 150);
    EXPECT_EQ(e.IsFitToWindow(), 2);
    EXPECT_EQ(w.acViewMode->text(), QStringLiteral("Best Fit"));
    // Keys typed in a field stay there.
    w.cxtedPhotoName->setFocus();
    // In a text field Ctrl+A belongs to the field. If the window took it, the mode would drop from
    // 2 to 0.
    QTest::keyClick(w.cxtedPhotoName, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(e.IsFitToWindow(), 2);

    // A small picture fits at 100 %: the button offers nothing.
    storePhoto(2, QStringLiteral("Small"), pictureBytes(30, 20, "png"));
    TfrmPvJPhotoEditor& small = *open(2);
    // Fitting does not enlarge 30 x 20, so best fit and actual size are the same view and there is
    // nothing to toggle.
    EXPECT_EQ(small.CurrentZoom(), 100);
    EXPECT_FALSE(small.acViewMode->isEnabled());
}

// Rotation turns the picture shown, never the stored one; EXIF orientation shows photos upright.
TEST_F(PhotoEditorWindow, RotatesAndShowsPhotosUpright)
{
    // Two colours side by side: a turn changes the pixel rows.
    QImage halves(60, 20, QImage::Format_RGB32);
    halves.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            halves.setPixel(x, y, qRgb(200, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    halves.save(&buffer, "PNG");
    storePhoto(1, QStringLiteral("Wide"), bytes);
    // Stored as 60 x 20 with a quarter turn in its orientation, this photo must report 20 x 60
    // when shown.
    storePhoto(2, QStringLiteral("Turned"), pictureBytes(60, 20, "jpeg", QImageIOHandler::TransformationRotate90));
    TfrmPvJPhotoEditor& w = *open(1, {1});
    const QString before = hashOf(w);
    w.acRotateRight->trigger();
    // The editor keeps its own flag for a changed picture, apart from the window's IsModified,
    // which covers the properties. Turning a photo therefore does not lead to the save question.
    EXPECT_TRUE(w.Editor()->GetModified());
    EXPECT_NE(hashOf(w), before);
    w.acRotateLeft->trigger();
    // A right turn followed by a left one must give back the same picture, hash for hash.
    EXPECT_EQ(hashOf(w), before);
    EXPECT_FALSE(w.IsModified()); // pictures are no properties
    TPvQjExecResultRec r;
    EXPECT_EQ(album->PhotoStore->GetPhotoImage(1, r), bytes);

    TfrmPvJPhotoEditor& turned = *open(2, {2});
    EXPECT_EQ(status(turned), QStringLiteral("Dimensions: 20 x 60  Type: JPEG Bitmap (JPG)"));
}

// The plug-in menu: one drop-down per function group, the effect applied through the real plug-in,
// an effect that fails or gives nothing leaves the picture as it was.
TEST_F(PhotoEditorWindow, EffectsComeFromTheEnabledPlugins)
{
    storePhoto(1, QStringLiteral("Colour"), pictureBytes(80, 60, "jpeg"));
    TfrmPvJPhotoEditor& w = *open(1);
    EXPECT_FALSE(w.EffectGroup()->isHidden());
    // Menus are looked up by the identifier of their function group. The captions are compared as
    // ordered lists, so an extra entry or another order fails as well.
    QMenu* tests = w.EffectGroupMenu(QStringLiteral("A0A0A0A0-0000-4000-8000-000000000001"));
    ASSERT_NE(tests, nullptr);
    QStringList captions;
    for (QAction* a : tests->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Copy"), QStringLiteral("Nothing")}));
    QMenu* filters = w.EffectGroupMenu(QStringLiteral("A3180FC9-BCF9-482F-8686-157A7BBE0205"));
    ASSERT_NE(filters, nullptr);
    QStringList filterCaptions;
    for (QAction* a : filters->actions())
        filterCaptions << a->text();
    EXPECT_EQ(filterCaptions, (QStringList{QStringLiteral("Grayscale"), QStringLiteral("Negative")}));

    const QString original = hashOf(w);
    // The failing effect is in neither menu checked above, yet its action exists in the window, so
    // both are found by object name and triggered directly.
    for (const char* name : {"acEffect_Photo_Nothing", "acEffect_Photo_Fail"}) {
        auto* effect = w.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(effect, nullptr) << name;
        effect->trigger();
        EXPECT_EQ(hashOf(w), original) << name;
    }
    auto* grey = w.findChild<QAction*>(QStringLiteral("acEffect_Photo_GrayScale"));
    ASSERT_NE(grey, nullptr);
    grey->trigger();
    EXPECT_NE(hashOf(w), original);
    // The effect replaces the pixels but keeps the size and the picture type the status line
    // reports.
    EXPECT_EQ(status(w), QStringLiteral("Dimensions: 80 x 60  Type: JPEG Bitmap (JPG)"));
    TPvQjExecResultRec r;
    // The expected bytes are made again with the same arguments, which relies on pictureBytes
    // giving the same result each time.
    EXPECT_EQ(album->PhotoStore->GetPhotoImage(1, r), pictureBytes(80, 60, "jpeg")); // never stored
}

// Both plug-in files lie in the folder in each case, so the list alone decides which effects
// appear. A missing file falls back to the effects plug-in, while a file with an empty list
// enables nothing.
TEST_F(PhotoEditorWindow, PluginListReadsAsTheOptionsPageWritesIt)
{
    storePhoto(1, QStringLiteral("P"), pictureBytes(20, 20, "png"));
    const struct {
        const char* what;
        bool writeList;
        QStringList list;
        bool photoEffects;
        bool testEffects;
    } cases[] = {
        {"no list file: the effects plug-in alone", false, {}, true, false},
        {"the test plug-in alone", true, {kTestPlugin}, false, true},
        {"nothing enabled: no edit group", true, {}, false, false},
    };
    for (const auto& c : cases) {
        // SetUp has already written a list with both plug-ins, so it is removed before each case.
        // A new window is opened for each one so that the changed list is read.
        QFile::remove(storage->FilePath(27));
        if (c.writeList)
            enablePlugins(c.list);
        TfrmPvJPhotoEditor& w = *open(1);
        EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("acEffect_Photo_GrayScale")) != nullptr, c.photoEffects) << c.what;
        EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("acEffect_Photo_Copy")) != nullptr, c.testEffects) << c.what;
        EXPECT_EQ(!w.EffectGroup()->isHidden(), c.photoEffects || c.testEffects) << c.what;
        w.CloseFromApplication();
        uitest::flushDeletes();
    }
}

// "Save Photo As" writes the picture as shown (turned) where the dialog says, in its format.
TEST_F(PhotoEditorWindow, SavePhotoAsWritesThePictureShown)
{
    // The name looks like a path on purpose. The folder parts must not reach the dialog, or the
    // offered file would lie outside the chosen folder.
    storePhoto(1, QStringLiteral("../Trip/Harbour"), pictureBytes(64, 48, "jpeg"));
    TfrmPvJPhotoEditor& w = *open(1);
    w.acRotateRight->trigger();
    pvtest::TempFolder out;
    QString offered;
    // The handler is set up before the key press because the dialog is modal and the command does
    // not return until it closes. The offered name is read first, as selectFile replaces it.
    uitest::whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        offered = dialog->selectedFiles().value(0);
        dialog->selectFile(out.file(QStringLiteral("copy.jpg")));
        // QFileDialog makes its own accept protected. Through the base class it can be called, and
        // the virtual call still reaches the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("Harbour.jpg")); // the name's last part only
    EXPECT_EQ(identify(out.file(QStringLiteral("copy.jpg"))), QStringLiteral("JPEG 48 64"));

    // A folder nothing can be written to (its place is taken by a file): said, not passed over.
    QFile(out.file(QStringLiteral("plain"))).open(QIODevice::WriteOnly);
    // "plain" is a file, so no path below it can be created. The message must name the full path
    // the user chose.
    const QString unwritable = out.file(QStringLiteral("plain/copy.jpg"));
    uitest::whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(unwritable);
        static_cast<QDialog*>(dialog)->accept();
    });
    messages.clear();
    w.acSaveAs->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("The photo cannot be saved to \"%1\".").arg(unwritable)});
}

// Share: the properties are saved first; with a target the upload wizard gets the photo, without
// one the question leads to the account wizard.
TEST_F(PhotoEditorWindow, ShareRunsTheWizardOrAsksForAnAccount)
{
    storePhoto(1, QStringLiteral("P"), pictureBytes(20, 20, "png"));
    // Both wizards are replaced by recorders, so the test can tell which one ran and with what,
    // and no dialog opens.
    QList<TPvLkPhotoToUploadArray> wizards;
    TfrmPvJPhotoEditor::UploadWizardRunner() = [&](QWidget*, const TPvLkPhotoToUploadArray& photos) {
        wizards << photos;
        return 0;
    };
    QList<QList<int>> accountWizards;
    PhotoHooks().RunAccountWizard = [&](int mode, int id, int kind) { accountWizards << QList<int>{mode, id, kind}; };
    const QString question = QStringLiteral("You have not yet set up your web album account. Do you want to set up now?");
    TfrmPvJPhotoEditor& w = *open(1);
    w.cxtedPhotoName->setText(QStringLiteral("Shared"));
    // No ends the command after the question, but the new name is already in the row by then. The
    // second share answers Yes and reaches the account wizard, still without the upload wizard.
    answer = kMrNo;
    w.acShare->trigger();
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_EQ(stored(1, QStringLiteral("PQZJP_NAME")), QStringLiteral("Shared")); // saved first
    EXPECT_TRUE(accountWizards.isEmpty());
    answer = kMrYes;
    w.acShare->trigger();
    EXPECT_EQ(accountWizards, (QList<QList<int>>{{1, 0, 0}}));
    EXPECT_TRUE(wizards.isEmpty());

    // A target needs an account and an album that belongs to it, here album 20011 under account
    // 20001.
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_USERNAME, PQZJWPA_AUTH_METHOD, "
                        "PQZJWPA_HOST_ID, PQZJWPA_HOMEPAGE) values (20001, 'Me', 'me', 1, 1, 'https://photos.example/1')"));
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID, "
                        "PQZJWPAB_PERMALINK) values (20011, 's1', 'Trips', 20001, 'https://photos.example/a')"));
    // The rows went in by plain SQL, so the loaded modules do not know them yet. They are
    // reloaded, and the assertion below confirms that a target is seen before the share is tried.
    articles->Load();
    uploads->Refresh();
    ASSERT_TRUE(uploads->HasConfiguredTargets());
    messages.clear();
    w.acShare->trigger();
    ASSERT_EQ(wizards.size(), 1);
    ASSERT_EQ(wizards.first().size(), 1);
    EXPECT_EQ(wizards.first().first().PhotoId, 1);
    EXPECT_EQ(wizards.first().first().Kind, 0);
    EXPECT_TRUE(messages.isEmpty());
}

// The pane and the ribbon come back as they were left; the working folder is private and goes with
// the window.
TEST_F(PhotoEditorWindow, LayoutComesBackAfterARestart)
{
    storePhoto(1, QStringLiteral("P"), pictureBytes(20, 20, "png"));
    TfrmPvJPhotoEditor* w = open(1);
    EXPECT_TRUE(w->InfoPaneShown());
    EXPECT_EQ(w->acInfoPane->text(), QStringLiteral("Hide Information Pane"));
    w->acInfoPane->trigger();
    w->acShowHideRibbon->trigger();
    EXPECT_EQ(w->acInfoPane->text(), QStringLiteral("Show Information Pane"));
    EXPECT_EQ(w->acShowHideRibbon->text(), QStringLiteral("Maximize the Ribbon"));
    // Closing writes the layout into the storage folder, where the three files are checked below.
    // The second window uses the same storage, which stands for a restart within one process.
    w->close();
    uitest::flushDeletes();
    EXPECT_TRUE(QFile::exists(storage->FilePath(20)));
    EXPECT_TRUE(QFile::exists(storage->FilePath(21)));
    EXPECT_TRUE(QFile::exists(storage->FilePath(22)));

    TfrmPvJPhotoEditor* again = open(1);
    EXPECT_FALSE(again->InfoPaneShown());
    EXPECT_TRUE(again->dxribPhotoEditor->isMinimized());
    // The captions must follow the restored state and not the default one: a hidden pane offers
    // "Show".
    EXPECT_EQ(again->acInfoPane->text(), QStringLiteral("Show Information Pane"));
    EXPECT_EQ(again->acShowHideRibbon->text(), QStringLiteral("Maximize the Ribbon"));
}

// Runs one effect so that the working folder has a file in it, then checks who may enter the
// folder and that closing removes it with its contents.
TEST_F(PhotoEditorWindow, WorkingFolderIsPrivateAndRemovedAtClose)
{
    storePhoto(1, QStringLiteral("P"), pictureBytes(20, 20, "png"));
    TfrmPvJPhotoEditor* w = open(1);
    w->findChild<QAction*>(QStringLiteral("acEffect_Photo_Copy"))->trigger();
    // The path is copied while the window lives, because the window is deleted before the last
    // check.
    const QString folder = w->WorkFolder();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1); // the effect's input
    ASSERT_FALSE(folder.isEmpty());
    // Masks out the six permission bits for group and others. An empty result means that none of
    // them is set, whatever the owner's bits are.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                                  QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    w->close();
    uitest::flushDeletes();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// F11 goes full screen and back; Escape leaves full screen without closing.
TEST_F(PhotoEditorWindow, FullScreenAndBack)
{
    storePhoto(1, QStringLiteral("P"), pictureBytes(20, 20, "png"));
    TfrmPvJPhotoEditor& w = *open(1);
    QTest::keyClick(&w, Qt::Key_F11);
    EXPECT_TRUE(w.IsFullScreen());
    EXPECT_EQ(w.acFullScreen->text(), QStringLiteral("&Normal Screen"));
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.IsFullScreen());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.acFullScreen->text(), QStringLiteral("&Full Screen"));
    // Two presses in a row must cancel out, which also shows that leaving by Escape did not upset
    // the toggle.
    QTest::keyClick(&w, Qt::Key_F11);
    QTest::keyClick(&w, Qt::Key_F11);
    EXPECT_FALSE(w.IsFullScreen());
}

// A photo without stored bytes opens from its linked file, else says the picture is not here:
// properties stay editable, picture commands are off.
TEST_F(PhotoEditorWindow, LinkedAndMissingPictures)
{
    pvtest::TempFolder files;
    const QString linked = files.file(QStringLiteral("linked.png"));
    QFile f(linked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pictureBytes(33, 22, "png"));
    f.close();
    // Both rows have no stored bytes. Photo 1 links to the file written above and photo 2 to one
    // that was never made, so a single step goes from a readable link to a missing picture.
    for (int id : {1, 2}) {
        addPhoto(id, QStringLiteral("L%1").arg(id), PvPhotoGroup::PhotoAlbumsId, 0, PvPhotoImageType::LinkOnly, id);
        exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_ORIGINAL = null, PQZJP_DESCRIPTION = 'd', PQZJP_IMAGE_LINK = ? where PQZJP_ID = ?"),
             {id == 1 ? linked : files.file(QStringLiteral("gone.png")), id});
    }
    TfrmPvJPhotoEditor& w = *open(1, {1, 2});
    EXPECT_TRUE(w.HasPicture());
    EXPECT_EQ(status(w), QStringLiteral("Dimensions: 33 x 22  Type: Portable Network Graphics (PNG)"));
    w.acNext->trigger();
    EXPECT_EQ(w.CurrentPhotoId(), 2);
    EXPECT_FALSE(w.HasPicture());
    EXPECT_TRUE(w.lblNoPicture->isVisible());
    EXPECT_EQ(w.lblNoPicture->text(), QStringLiteral("The picture of this photo is not on this computer."));
    for (QAction* a : {w.acSaveAs, w.acRotateRight, w.acRotateLeft, w.acBestFit, w.acActualSize, w.acViewMode, w.acZoom})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("acEffect_Photo_Copy"))->isEnabled());
    EXPECT_TRUE(w.cxtedPhotoName->isEnabled());
    w.cxtedPhotoName->setText(QStringLiteral("Still mine"));
    EXPECT_TRUE(w.SaveProperties());
    EXPECT_EQ(stored(2, QStringLiteral("PQZJP_NAME")), QStringLiteral("Still mine"));
}

// A photo deleted while its window is open: the window says so, saves nothing and closes without
// the question; stepping passes over deleted photos.
TEST_F(PhotoEditorWindow, APhotoDeletedWhileOpen)
{
    for (int id = 1; id <= 3; ++id)
        storePhoto(id, QStringLiteral("P%1").arg(id), pictureBytes(20, 20, "png"), id);
    // The QPointer lets the last check see that the window has really been deleted and not just
    // hidden.
    QPointer<TfrmPvJPhotoEditor> w = open(1, {1, 2, 3});
    w->cxtedPhotoName->setText(QStringLiteral("Changed"));
    // Photo 1 is on screen and 2 is the next in the list, and both vanish behind the window's
    // back. The window finds out when it tries to save.
    exec(QStringLiteral("delete from PV_QZJ_PHOTO where PQZJP_ID in (1, 2)"));
    messages.clear();
    EXPECT_FALSE(w->SaveProperties());
    EXPECT_EQ(messages, QStringList{QStringLiteral("This photo has been deleted. Its properties can no longer be saved.")});
    EXPECT_TRUE(w->PhotoGone());
    EXPECT_FALSE(w->acSave->isEnabled());
    EXPECT_FALSE(w->cxtedPhotoName->isEnabled());
    messages.clear();
    // The unsaved name belongs to a deleted photo, so no question is asked. The step drops 1 and 2
    // from the list, lands on 3 and leaves a list of one, which turns Next off.
    w->acNext->trigger();
    EXPECT_EQ(w->CurrentPhotoId(), 3); // 2 went too
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(w->Data()->PhotoIds(), (QList<std::int64_t>{3}));
    EXPECT_FALSE(w->acNext->isEnabled());
    // Now photo 3 goes too, with fresh edits in the window. Closing must give the deleted message
    // once, without the save question, and still close.
    exec(QStringLiteral("delete from PV_QZJ_PHOTO"));
    w->cxtedPhotoName->setText(QStringLiteral("x"));
    QTest::keyClicks(w->cxtedDescription, QStringLiteral("y"));
    messages.clear();
    w->close(); // the check runs before the question
    EXPECT_EQ(messages, QStringList{QStringLiteral("This photo has been deleted. Its properties can no longer be saved.")});
    uitest::flushDeletes();
    EXPECT_FALSE(w);
}

} // namespace
