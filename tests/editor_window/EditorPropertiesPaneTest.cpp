// The information pane's mood, weather and attachment groups of the editor window, over a real
// database and its built-in icons.
#include "EditorWindowFixture.h"

#include "core/dmIcons.h"
#include "core/ui/PvJObjThemeManager.h"
#include "editor_window/framAttachment.h"
#include "editor_window/framWebSearchTextBox.h"

#include <QToolBar>

namespace {

using edwintest::RichTextEditorWindow;

void OpenPicker(QMenu* menu)
{
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
}

// The icon data of the fixture's database, as the program loads it after sign-in.
class MoodAndWeather : public RichTextEditorWindow {
protected:
    void SetUp() override
    {
        RichTextEditorWindow::SetUp();
        db = std::make_unique<edwintest::OptionsOfDatabase>(file.path(), *utils);
        // The built-in mood and weather icons, as every new database gets them.
        TdmIcons::SeedEmoticons(*db->data);
        db->data->Commit();
        icons.setConnectionName(db->data->connectionName());
        dmIcons = &icons;
    }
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
        const auto rows = db->data->Select(
            QStringLiteral("select PQZJAR_MOOD, PQZJAR_WHEATHER from PV_QZJ_ARTICLE where PQZJAR_ID = ?"), {articleId});
        return rows.isEmpty() ? QList<QVariant>() : rows.first();
    }
    std::unique_ptr<edwintest::OptionsOfDatabase> db;
    TdmIcons icons;
};

} // namespace

TEST_F(MoodAndWeather, APickedIconIsShownStoredAndShownAgainOnReopening)
{
    const QList<std::int32_t> moods = IconIds(1);
    const QList<std::int32_t> weathers = IconIds(2);
    ASSERT_GE(moods.size(), 2) << "the database's built-in mood icons";
    ASSERT_GE(weathers.size(), 2) << "the database's built-in weather icons";

    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsModified());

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
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.ids);
        // Picking the second icon shows its picture on the button and marks the entry.
        const int index = 1;
        const QPoint at = frame->Grid()->CellRects().at(index).center();
        // Sent, not moved to: both pickers open at the same place, where the cursor already is.
        QMouseEvent move(QEvent::MouseMove, at, frame->Grid()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(frame->Grid(), &move);
        QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, at);
        EXPECT_FALSE(menu->isVisible()) << "a pick closes the picker";
        const std::int32_t id = frame->Grid()->ImageInfos().at(index).Id;
        EXPECT_EQ(button->property("iconId").toInt(), id);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_FALSE(utils->MoodWeatherPicture(c.grid, id).isEmpty());
        EXPECT_TRUE(form->IsModified());
        picked.insert(QString::fromLatin1(c.button), id);
    }

    form->TitleEdit()->setText(QStringLiteral("Sunny and glad"));
    ASSERT_TRUE(form->SaveArticle()) << messages.join('\n').toStdString();
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    const std::int32_t articleId = p->GetArticleId();
    p = {};
    EXPECT_EQ(StoredMoodAndWeather(articleId),
              (QList<QVariant>{picked.value("btnChangeMood"), picked.value("btnChangeWeather")}));
    EXPECT_TRUE(form->close());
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

TEST_F(RichTextEditorWindow, WithoutIconDataMoodAndWeatherSayWhyAndKeepTheStoredIds)
{
    ASSERT_EQ(dmIcons, nullptr);
    const pv::IntfPtr<IPvQjArticleTaskUI> task = NewEntryTask();
    ASSERT_TRUE(task);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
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
    p->SetMood(0);
    p->SetWeather(0);
    ASSERT_TRUE(form->SaveArticle());
    EXPECT_EQ(p->GetMood(), 7);
    EXPECT_EQ(p->GetWeather(), 9);
}

TEST_F(RichTextEditorWindow, AttachmentGroupHostsTheFrameWithItsCommands)
{
    const pv::IntfPtr<IPvQjArticleTaskUI> task = NewEntryTask();
    ASSERT_TRUE(task);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    TPvJAttachmentInfoRec stored;
    stored.Resources1 = QStringList{QStringLiteral("31"), QStringLiteral("32"), QStringLiteral("33")};
    p->SetAttachmentInfo(stored);
    auto* form = new TfrmPvJRichTextEditor();
    form->BindTask(task, 0);
    form->TitleEdit()->setText(QStringLiteral("With photos"));
    ASSERT_TRUE(form->SaveArticle());

    // The "Attachment" group shows the frame and its bar, no fixed text.
    QToolBox* pane = form->InformationPane();
    ASSERT_EQ(pane->itemText(3), "Attachment");
    TframAttachment* frame = form->AttachmentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(pane->widget(3)->isAncestorOf(frame));
    EXPECT_TRUE(pane->widget(3)->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    auto* bar = pane->widget(3)->findChild<QToolBar*>("tbAttachment");
    ASSERT_NE(bar, nullptr);
    QStringList captions;
    for (QAction* a : bar->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Attach Picture", "Browse Attached Picture", "Delete Attached Picture"}));
    ASSERT_NE(frame->lvPhotos, nullptr);
    EXPECT_EQ(frame->lvPhotos->count(), 3) << "the entry's linked photos are listed";

    // Adding and opening photos wait for My Photos and say so; deleting needs a selection.
    QAction* add = form->Action("acAddAttachment");
    QAction* browse = form->Action("acEditSelectedAttachment");
    QAction* remove = form->Action("acDeleteSelectedAttachment");
    for (QAction* a : {add, browse}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        EXPECT_TRUE(a->toolTip().contains(TframAttachment::PhotoLinkUnavailableReason())) << a->toolTip().toStdString();
    }
    EXPECT_FALSE(remove->isEnabled());
    frame->lvPhotos->setCurrentRow(1);
    EXPECT_TRUE(remove->isEnabled());

    // No keeps the photo; Yes removes it, marks the entry and saving keeps the rest.
    answer = kMrNo;
    remove->trigger();
    EXPECT_EQ(messages, QStringList{"Are you sure you want to delete selected attachment(s)?"});
    EXPECT_EQ(frame->lvPhotos->count(), 3);
    EXPECT_FALSE(form->IsModified());
    answer = kMrYes;
    remove->trigger();
    EXPECT_EQ(frame->lvPhotos->count(), 2);
    EXPECT_TRUE(form->IsModified());
    ASSERT_TRUE(form->SaveArticle());
    EXPECT_EQ(p->GetAttachmentInfo().Resources1, (QStringList{"31", "33"}));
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
    EXPECT_EQ(items, (QStringList{"CAPS", "NUM", "SCRL", "INS"}));

    form->activateWindow();
    QApplication::setActiveWindow(form);
    QTextEdit* view = form->EntryView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QApplication::processEvents();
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
    QTest::keyClicks(view, "Y");
    EXPECT_EQ(view->document()->toPlainText(), "XYbc");
}

TEST_F(RichTextEditorWindow, TheEntryViewIsADialogWindowWhileTheEditorIsOpen)
{
    QList<TPvQjHandleInfoRec> listed;
    PvJSetDialogWindowHandlers(
        [&](const TPvQjHandleInfoRec& e) {
            listed.append(e);
            return int(listed.size()) - 1;
        },
        [&](const TPvQjHandleInfoRec& e) {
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
    EXPECT_TRUE(listed.first().Handle == view || listed.first().Handle->isAncestorOf(view));
    form->CloseFromApplication();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(listed.isEmpty()) << "closing the window takes its views off the list";
    PvJSetDialogWindowHandlers({}, {});
}

TEST_F(RichTextEditorWindow, TheWindowTakesTheThemesColours)
{
    uitest::ThemeSandbox themes;
    ASSERT_TRUE(pvtest::writeFile(themes.themeFolder() + "Night.pvtheme",
                                  "[PvTheme]\nFormat=1\n\n[Skin1]\nName=Night\nThemeGradientStart=#203040\nThemeBorder=#00FF00\n"));
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    const QColor before = form->InformationPane()->palette().color(QPalette::Window);
    GetThemeManager()->ApplyTheme(1, false);
    EXPECT_EQ(form->InformationPane()->palette().color(QPalette::Window), QColor("#203040"));
    EXPECT_NE(before, QColor("#203040"));
    EXPECT_EQ(form->TitleEdit()->parentWidget()->palette().color(QPalette::Window), QColor("#203040"));
    // The web search box's separators take the theme's line colour.
    QList<QColor> lines;
    for (QFrame* line : form->SearchBox()->findChildren<QFrame*>())
        if (line->frameShape() == QFrame::VLine)
            lines << line->palette().color(QPalette::WindowText);
    ASSERT_FALSE(lines.isEmpty());
    for (const QColor& c : lines)
        EXPECT_EQ(c, QColor("#00FF00"));
}
