// The information pane's mood, weather and attachment groups of the editor window, over a real
// database and its built-in icons.
#include "EditorWindowFixture.h"

#include "core/dmIcons.h"
#include "core/ui/PvJObjThemeManager.h"
#include "editor_window/framAttachment.h"
#include "editor_window/framWebSearchTextBox.h"
#include "core/PvJObjResourceLinkManager.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/framPhotoReferee.h"

#include <QToolBar>

namespace {

using edwintest::RichTextEditorWindow;

// Shows the menu and waits until its window is exposed, so that its contents are laid out before
// cells are measured and clicked. It returns void because the ASSERT macros need that.
void OpenPicker(QMenu* menu)
{
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
}

// The icon data of the fixture's database, as the program loads it after sign-in.
class MoodAndWeather : public RichTextEditorWindow {
protected:
    // The base comes first because the database file and the utilities it sets up are used here.
    // The icon module then shares the connection of db and is published through the global
    // dmIcons.
    void SetUp() override
    {
        RichTextEditorWindow::SetUp();
        db = std::make_unique<edwintest::OptionsOfDatabase>(file.path(), *utils);
        // The built-in mood and weather icons, as every new database gets them.
        TdmIcons::SeedEmoticons(*db->data);
        // Until the commit, other connections to the same file cannot see the seeded rows.
        db->data->Commit();
        icons.setConnectionName(db->data->connectionName());
        dmIcons = &icons;
    }
    // The base cleans up first, while dmIcons and the database are still in place. The global is
    // then cleared, since it points to a member of this fixture and would dangle in the next test.
    void TearDown() override
    {
        RichTextEditorWindow::TearDown();
        dmIcons = nullptr;
        db.reset();
    }
    // The ids of the icon rows of that type, in stored order.
    QList<std::int32_t> IconIds(int type)
    {
        QList<std::int32_t> ids;
        for (const QVariantList& row : db->data->Select(
                 QStringLiteral("select PQZJEI_ID from PV_QZJ_EMOTION_ICON where PQZJEI_TYPE = ? order by PQZJEI_ID"), {type}))
            ids << row.value(0).toInt();
        return ids;
    }
    QList<QVariant> StoredMoodAndWeather(std::int32_t articleId)
    {
        // The columns come back as mood, then weather, and the expectations list them in that
        // order. An unknown article gives an empty list, which cannot equal a pair.
        const auto rows = db->data->Select(
            QStringLiteral("select PQZJAR_MOOD, PQZJAR_WHEATHER from PV_QZJ_ARTICLE where PQZJAR_ID = ?"), {articleId});
        return rows.isEmpty() ? QList<QVariant>() : rows.first();
    }
    std::unique_ptr<edwintest::OptionsOfDatabase> db;
    TdmIcons icons;
};

} // namespace

// Walks both pickers through the same steps, saves, checks the row in the database, then destroys
// the window and opens the entry again, so that the second window can show only what was stored.
TEST_F(MoodAndWeather, APickedIconIsShownStoredAndShownAgainOnReopening)
{
    const QList<std::int32_t> moods = IconIds(1);
    // Type 1 rows are the moods and type 2 rows the weathers. At least two of each are needed,
    // because the test picks the second one.
    const QList<std::int32_t> weathers = IconIds(2);
    ASSERT_GE(moods.size(), 2) << "the database's built-in mood icons";
    ASSERT_GE(weathers.size(), 2) << "the database's built-in weather icons";

    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsModified());

    // Ties each button to its grid and to the ids that grid must show, so a button opening the
    // other grid fails the comparison of ids.
    struct Case {
        const char* button;
        std::uint8_t grid;
        QList<std::int32_t> ids;
    } cases[] = {{"btnChangeMood", TdmArticleManagerUtils::kMoodGrid, moods},
                 {"btnChangeWeather", TdmArticleManagerUtils::kWeatherGrid, weathers}};
    QHash<QString, std::int32_t> picked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = form->findChild<QToolButton*>(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(button->icon().isNull()) << "a new entry has no mood or weather yet";
        QMenu* menu = form->DropDown(c.button);
        OpenPicker(menu);
        auto* frame = menu->findChild<TframEmoticonGrid*>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame, utils->MoodWeatherGrid(c.grid)) << "the utilities' shared grid";
        // The grid holds exactly the icon rows of its type.
        QList<std::int32_t> shown;
        for (const TPvIGVImageInfoRec& info : frame->Grid()->ImageInfos())
            shown << info.Id;
        // The ids from the database are ordered by id, so the grid's own order is levelled out
        // before comparing.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.ids);
        // Picking the second icon shows its picture on the button and marks the entry.
        const int index = 1;
        // Cell rectangles are in the grid's own coordinates, which is what both events below need.
        // Taking the second cell catches a picker that returns the first icon wherever it is
        // clicked.
        const QPoint at = frame->Grid()->CellRects().at(index).center();
        // Sent, not moved to: both pickers open at the same place, where the cursor already is.
        QMouseEvent move(QEvent::MouseMove, at, frame->Grid()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(frame->Grid(), &move);
        QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, at);
        EXPECT_FALSE(menu->isVisible()) << "a pick closes the picker";
        // The id comes from the grid's own entry at that index and not from the sorted list, since
        // the display order may differ.
        const std::int32_t id = frame->Grid()->ImageInfos().at(index).Id;
        EXPECT_EQ(button->property("iconId").toInt(), id);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_FALSE(utils->MoodWeatherPicture(c.grid, id).isEmpty());
        EXPECT_TRUE(form->IsModified());
        // Kept by button name for the check of the stored row and for the reopened window.
        picked.insert(QString::fromLatin1(c.button), id);
    }

    form->TitleEdit()->setText(QStringLiteral("Sunny and glad"));
    ASSERT_TRUE(form->SaveArticle()) << messages.join('\n').toStdString();
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    const std::int32_t articleId = p->GetArticleId();
    // Emptied before the window closes, so that the test does not hold on to the properties of a
    // task that is about to go.
    p = {};
    EXPECT_EQ(StoredMoodAndWeather(articleId),
              (QList<QVariant>{picked.value("btnChangeMood"), picked.value("btnChangeWeather")}));
    EXPECT_TRUE(form->close());
    // A deferred delete waits for the event loop. Sending these events now makes sure that the
    // closed window is gone before the entry is opened again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    utils->OpenArticle(articleId);
    form = LastWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsModified()) << "loading the pictures marks nothing";
    for (const char* name : {"btnChangeMood", "btnChangeWeather"}) {
        auto* button = form->findChild<QToolButton*>(name);
        EXPECT_EQ(button->property("iconId").toInt(), picked.value(name)) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Without icon data the window cannot show a mood or weather, yet saving must not lose them. The
// window has to keep the ids it was given when bound and write them back.
TEST_F(RichTextEditorWindow, WithoutIconDataMoodAndWeatherSayWhyAndKeepTheStoredIds)
{
    // Holds only if the tests that set this global clear it again, as the TearDown of
    // MoodAndWeather does.
    ASSERT_EQ(dmIcons, nullptr);
    const pv::IntfPtr<IPvQjArticleTaskUI> task = NewEntryTask();
    ASSERT_TRUE(task);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    // Set before BindTask, so that the window finds the two ids when it loads the entry.
    p->SetMood(7);
    p->SetWeather(9);
    auto* form = new TfrmPvJRichTextEditor();
    form->BindTask(task, 0);
    for (const char* name : {"btnChangeMood", "btnChangeWeather"}) {
        auto* button = form->findChild<QToolButton*>(name);
        EXPECT_FALSE(button->isEnabled()) << name;
        EXPECT_FALSE(button->toolTip().isEmpty()) << name;
    }
    form->TitleEdit()->setText(QStringLiteral("Kept"));
    // Clears the ids behind the window's back. Finding 7 and 9 again after the save shows that the
    // window wrote its own kept values, and not that the properties were merely left alone.
    p->SetMood(0);
    p->SetWeather(0);
    ASSERT_TRUE(form->SaveArticle());
    EXPECT_EQ(p->GetMood(), 7);
    EXPECT_EQ(p->GetWeather(), 9);
}

namespace {

// The window's photo links over the fixture's database: photos 31 to 34 in the library, the
// editor window's hook recording what it was asked to open, the wizard replaced by a picker.
class EntryPhotoLinks : public RichTextEditorWindow {
protected:
    // Adds the photos and points three process-wide things at the fixture: the media library of
    // the link manager, the photo hooks and, through pick, the photo picker. TearDown has to undo
    // all three.
    void SetUp() override
    {
        RichTextEditorWindow::SetUp();
        // Photo 31 is named "Photo 31" and gets the identifier "G31", and so on. The file type is
        // looked up by its extension, so the test does not rely on a fixed id in that table.
        for (int id = 31; id <= 34; ++id)
            pvtest::execOn(file.path(),
                           QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID) "
                                          "values (?, ?, (select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'), "
                                          "(select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'), ?)"),
                           {id, QStringLiteral("Photo %1").arg(id), QStringLiteral("G%1").arg(id)});
        ResourceLinkManager()->SetMediaLibrary(dbTask->MediaLibrary());
        // Copied before the hook is replaced, as this copy is what TearDown puts back.
        hooks = PhotoHooks();
        // The lambda captures the fixture, so it must not stay installed after the test.
        PhotoHooks().OpenPhotoEditor = [this](std::int64_t id) { opened << id; };
    }
    // The base cleans up first, with the hooks still installed. The picker, the hooks and the
    // library are then reset, because they would otherwise carry over into later tests.
    void TearDown() override
    {
        RichTextEditorWindow::TearDown();
        TframPhotoReferee::SetPhotoPicker({});
        PhotoHooks() = hooks;
        ResourceLinkManager()->SetMediaLibrary({});
    }
    // Installs a picker that answers at once with these ids, and returns true as a confirmed
    // choice does. The ids are captured by value because the picker runs later, when the command
    // is triggered. It stays in force until the next call or TearDown.
    void pick(QList<std::int32_t> ids)
    {
        TframPhotoReferee::SetPhotoPicker([ids](QWidget*, std::uint8_t, TPvQjInsertPictureSelectionRec& s) {
            s.PhotoIds = ids;
            return true;
        });
    }
    // The photos the store links to the entry, in stored order.
    QStringList storedLinks(std::int32_t articleId)
    {
        // Reads the file directly, past the window and its task, so it shows only what was really
        // written. Ordering by the link's id and not the photo's lets {33, 31} come back in that
        // order. The ids arrive as text, hence the quoted numbers in the expectations.
        return pvtest::queryRowsOfFile(file.path(), QStringLiteral("select PQZJREL_REFEREE_ID from PV_QZJ_RESOURCE_LINK where "
                                                                   "PQZJREL_REFERER_TYPE = 1 and PQZJREL_REFERER_ID = %1 and "
                                                                   "PQZJREL_REFEREE_TYPE = 3 order by PQZJREL_ID")
                                                        .arg(articleId));
    }
    // What the frame shows at the moment, saved or not. It collects RefereeId, the photo's id,
    // because the record's own Id belongs to the link.
    static QList<std::int64_t> listed(TframAttachment* frame)
    {
        TPvJAttachmentFrameRec shown;
        frame->GetAttachments(shown);
        QList<std::int64_t> ids;
        for (const TPvJResourceInfoRec& photo : shown.Photos)
            ids << photo.RefereeId;
        return ids;
    }
    // Asks the task afresh each time. The tests call it after the first save, when a new entry has
    // its id.
    static std::int32_t ArticleId(TfrmPvJRichTextEditor* form)
    {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        return p->GetArticleId();
    }
    TPvJPhotoHooks hooks;
    // The photo ids passed to the hook, in the order of the calls.
    QList<std::int64_t> opened;
};

} // namespace

TEST_F(EntryPhotoLinks, AttachmentGroupHostsTheFrameWithItsCommands)
{
    // The task is made by hand, instead of through the utilities, so that it can carry three photo
    // links before the window is bound to it.
    const pv::IntfPtr<IPvQjArticleTaskUI> task = NewEntryTask();
    ASSERT_TRUE(task);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    TPvJAttachmentInfoRec given;
    given.Resources1 = QStringList{QStringLiteral("31"), QStringLiteral("32"), QStringLiteral("33")};
    p->SetAttachmentInfo(given);
    auto* form = new TfrmPvJRichTextEditor();
    form->BindTask(task, 0);
    form->TitleEdit()->setText(QStringLiteral("With photos"));
    ASSERT_TRUE(form->SaveArticle());
    const std::int32_t articleId = ArticleId(form);
    EXPECT_EQ(storedLinks(articleId), (QStringList{"31", "32", "33"})) << "the first save stores the links";

    // The "Attachment" group shows the frame and its bar, no fixed text.
    QToolBox* pane = form->InformationPane();
    ASSERT_EQ(pane->itemText(3), "Attachment");
    TframAttachment* frame = form->AttachmentFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->framPhotoReferee, nullptr);
    EXPECT_TRUE(pane->widget(3)->isAncestorOf(frame->framPhotoReferee));
    // Only direct children of the page are searched, so labels inside the frame itself do not
    // count.
    EXPECT_TRUE(pane->widget(3)->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    auto* bar = pane->widget(3)->findChild<QToolBar*>("tbAttachment");
    ASSERT_NE(bar, nullptr);
    QStringList captions;
    for (QAction* a : bar->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Attach Picture", "Browse Attached Picture", "Delete Attached Picture"}));
    EXPECT_EQ(listed(frame), (QList<std::int64_t>{31, 32, 33}));

    // Every command is on while photos are listed; Browse opens the focused photo.
    QAction* add = form->Action("acAddAttachment");
    QAction* browse = form->Action("acEditSelectedAttachment");
    QAction* remove = form->Action("acDeleteSelectedAttachment");
    for (QAction* a : {add, browse, remove})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Rows count from 0, so row 1 of 31, 32, 33 is photo 32. The same photo stays selected for the
    // two delete attempts below.
    frame->framPhotoReferee->SelectRow(1);
    browse->trigger();
    EXPECT_EQ(opened, QList<std::int64_t>{32});

    // No keeps the photo; Yes removes it from list and store and marks the entry.
    answer = kMrNo;
    // Emptied so that the comparison below sees the delete question alone.
    messages.clear();
    remove->trigger();
    EXPECT_EQ(messages, QStringList{"Are you sure you want to delete selected attachment(s)?"});
    EXPECT_EQ(listed(frame), (QList<std::int64_t>{31, 32, 33}));
    EXPECT_FALSE(form->IsModified());
    answer = kMrYes;
    // The database is read next without a save in between, so deleting has to remove the link from
    // the store at once.
    remove->trigger();
    EXPECT_EQ(listed(frame), (QList<std::int64_t>{31, 33}));
    EXPECT_EQ(storedLinks(articleId), (QStringList{"31", "33"}));
    EXPECT_TRUE(form->IsModified());

    // Attach Picture links the picked photos and marks the entry; saving stores them.
    pick({34, 31});
    // The deletion has already marked the entry, so the flag is cleared to show that attaching
    // sets it by itself.
    form->SetModified(false);
    add->trigger();
    EXPECT_TRUE(form->IsModified());
    // Photos 34 and 31 were picked while 31 was already listed: it is not listed twice and keeps
    // its place, and 34 goes to the end.
    EXPECT_EQ(listed(frame), (QList<std::int64_t>{31, 33, 34}));
    ASSERT_TRUE(form->SaveArticle());
    EXPECT_EQ(storedLinks(articleId), (QStringList{"31", "33", "34"}));
    EXPECT_EQ(p->GetAttachmentInfo().Resources1, (QStringList{"31", "33", "34"}));

    // With nothing listed, Browse and Delete go off.
    for (int i = 0; i < 5 && !frame->IsEmpty(); ++i)
        frame->RemoveSelected();
    EXPECT_TRUE(frame->IsEmpty());
    // Attaching stays possible on an empty list, since that is how the first photo gets in.
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(browse->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
}

// Links photos before the entry has ever been saved, so the links must wait in the window until
// the first save gives the entry an id to store them under.
TEST_F(EntryPhotoLinks, PhotosLinkedToANewEntrySurviveSavingAndReopening)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    // Picked in falling order on purpose: a list sorted by id anywhere on the way to the store and
    // back would show 31 first.
    pick({33, 31});
    form->Action("acAddAttachment")->trigger();
    EXPECT_EQ(listed(form->AttachmentFrame()), (QList<std::int64_t>{33, 31}));
    form->TitleEdit()->setText(QStringLiteral("Linked"));
    ASSERT_TRUE(form->SaveArticle()) << messages.join('\n').toStdString();
    const std::int32_t articleId = ArticleId(form);
    ASSERT_GT(articleId, 0);
    EXPECT_EQ(storedLinks(articleId), (QStringList{"33", "31"}));
    EXPECT_TRUE(form->close());
    // Destroys the closed window now, so that the list checked below comes from the database and
    // not from the old frame.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    utils->OpenArticle(articleId);
    form = LastWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(listed(form->AttachmentFrame()), (QList<std::int64_t>{33, 31}));
    EXPECT_FALSE(form->IsModified()) << "loading the links marks nothing";
    TPvJAttachmentFrameRec shown;
    form->AttachmentFrame()->GetAttachments(shown);
    ASSERT_EQ(shown.Photos.size(), 2);
    EXPECT_EQ(shown.Photos[0].Title, "Photo 33");
    // Id is the link's own row and RefereeId the photo. A value above 0 shows that the record was
    // read back from the store.
    EXPECT_GT(shown.Photos[0].Id, 0) << "the stored link";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RichTextEditorWindow, KeyboardPanelShowsInsertOrOverwriteAndInsertSwitchesTheTyping)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    auto* panel = form->findChild<QWidget*>("pnlKeyboardState");
    ASSERT_NE(panel, nullptr);
    QStringList items;
    for (QLabel* label : panel->findChildren<QLabel*>())
        items << label->text();
    // findChildren follows the order in which the labels were created, so this fixes the order as
    // well as the texts.
    EXPECT_EQ(items, (QStringList{"CAPS", "NUM", "SCRL", "INS"}));

    // The window is made active and the view focused before the keys are sent, so that they meet
    // the view in the state it has for a user.
    form->activateWindow();
    QApplication::setActiveWindow(form);
    QTextEdit* view = form->EntryView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QApplication::processEvents();
    // The caret goes back to the start because overwriting needs a character after it to replace;
    // at the end of the text, X would simply be added.
    form->Task()->InsertText(QStringLiteral("abc"), false);
    view->moveCursor(QTextCursor::Start);
    // Offscreen the lock keys cannot be read: only the typing mode shows as on.
    EXPECT_EQ(form->KeyboardStateText(), "INS");

    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(form->KeyboardStateText(), "OVR");
    QTest::keyClicks(view, "X");
    EXPECT_EQ(view->document()->toPlainText(), "Xbc") << "typing replaces while overwriting";
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(form->KeyboardStateText(), "INS");
    // The caret stands after the X by now. Back in insert mode, Y goes in before the "b" and
    // replaces nothing, so "Xbc" becomes "XYbc".
    QTest::keyClicks(view, "Y");
    EXPECT_EQ(view->document()->toPlainText(), "XYbc");
}

TEST_F(RichTextEditorWindow, TheEntryViewIsADialogWindowWhileTheEditorIsOpen)
{
    QList<TPvQjHandleInfoRec> listed;
    // Replaces the process-wide handlers with two that keep a local list. Both capture that list
    // by reference, so they have to be removed before the test returns.
    PvJSetDialogWindowHandlers(
        [&](const TPvQjHandleInfoRec& e) {
            listed.append(e);
            // Gives back the index of the entry just added: 0 for the first.
            return int(listed.size()) - 1;
        },
        [&](const TPvQjHandleInfoRec& e) {
            // Finds the entry by its handle and stops after removing it, since removing shifts the
            // indexes of those behind it.
            for (qsizetype i = 0; i < listed.size(); ++i)
                if (listed.at(i).Handle == e.Handle) {
                    listed.removeAt(i);
                    break;
                }
        });
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = form->EntryView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().Mode, 0);
    // The window may register the view itself or a widget that contains it; both count as listing
    // the entry view.
    EXPECT_TRUE(listed.first().Handle == view || listed.first().Handle->isAncestorOf(view));
    form->CloseFromApplication();
    // The view may leave the list only when the window is destroyed, so the deferred delete is
    // carried out before the list is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(listed.isEmpty()) << "closing the window takes its views off the list";
    // Takes the handlers out while the list they refer to still exists.
    PvJSetDialogWindowHandlers({}, {});
}

// Applies a theme while the window is open, so the window has to recolour what it already shows
// and not only pick up colours when it is created.
TEST_F(RichTextEditorWindow, TheWindowTakesTheThemesColours)
{
    // Has to exist before the theme file is written, as it supplies the folder.
    uitest::ThemeSandbox themes;
    ASSERT_TRUE(pvtest::writeFile(themes.themeFolder() + "Night.pvtheme",
                                  "[PvTheme]\nFormat=1\n\n[Skin1]\nName=Night\nThemeGradientStart=#203040\nThemeBorder=#00FF00\n"));
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    // Taken before the theme is applied and compared below, so the test cannot pass because the
    // pane had that colour from the start.
    const QColor before = form->InformationPane()->palette().color(QPalette::Window);
    GetThemeManager()->ApplyTheme(1, false);
    EXPECT_EQ(form->InformationPane()->palette().color(QPalette::Window), QColor("#203040"));
    EXPECT_NE(before, QColor("#203040"));
    EXPECT_EQ(form->TitleEdit()->parentWidget()->palette().color(QPalette::Window), QColor("#203040"));
    // The web search box's separators take the theme's line colour.
    QList<QColor> lines;
    // QLabel and other widgets also derive from QFrame, so the shape picks out the separators. The
    // list must not be empty, or the loop over the colours would check nothing.
    for (QFrame* line : form->SearchBox()->findChildren<QFrame*>())
        if (line->frameShape() == QFrame::VLine)
            lines << line->palette().color(QPalette::WindowText);
    ASSERT_FALSE(lines.isEmpty());
    for (const QColor& c : lines)
        EXPECT_EQ(c, QColor("#00FF00"));
}
