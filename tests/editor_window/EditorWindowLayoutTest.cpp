// What the editor window keeps and toggles: placement, information pane and ribbon between windows,
// Maximize Editor Space, Escape, Show Jotara, the hyperlink kind buttons.
#include "EditorWindowFixture.h"

#include "core/PvJAppHosts.h"
#include "core/ui/UiContext.h"
#include "platform/IniFile.h"

#include <QMainWindow>

namespace {

using edwintest::RichTextEditorWindow;

// The main window as the editor sees it: shown or hidden, and whether Show Jotara reached it.
class MainWindowHost : public IPvJMainWindowHost {
public:
    // The interface makes this method const yet wants a changeable window. The window is held by
    // value, so the cast is needed to hand it out.
    QMainWindow* MainWindow() const override { return const_cast<QMainWindow*>(&window); }
    void InitializeAfterSignIn() override {}
    void ShowTaskList() override {}
    QMenu* TrayMenu(bool) const override { return nullptr; }
    // Counts the call instead of raising the window, which lets a test tell one request from none
    // or two.
    void ShowMainWindow() override { ++shown; }
    bool CloseAllEditors(bool) override { return true; }
    void NewArticle() override {}
    void SetShowOptionsHandler(std::function<void(QWidget*)>) override {}
    QMainWindow window;
    int shown = 0;
};

// Adds what a stored layout needs: a settings folder of its own and a main window. A test can
// open, close and reopen windows and see what passed between them through the files.
class EditorWindowLayout : public RichTextEditorWindow {
protected:
    void SetUp() override
    {
        RichTextEditorWindow::SetUp();
        // The global points to storage in a temporary folder, so each test starts without a stored
        // layout and leaves the user's files alone.
        storage = std::make_unique<TPvQjFileStorage>(settings.path());
        PvQjFileStorage = storage.get();
        pv::ui::setFormsFolder(settings.path() + "/forms");
        QDir().mkpath(settings.path() + "/forms");
        PvJSetMainWindowHost(&host);
        // The main window must be visible, because an editor window closed while it is hidden does
        // not store its layout.
        host.window.show();
    }
    void TearDown() override
    {
        // The base class closes the remaining windows, and closing can write the layout. The
        // storage, the forms folder and the host therefore stay installed until it returns.
        RichTextEditorWindow::TearDown();
        PvJSetMainWindowHost(nullptr);
        pv::ui::setFormsFolder(QString());
        PvQjFileStorage = nullptr;
    }
    // Returns null when no window became visible, so callers check before use. Close the previous
    // window first, or LastWindow may pick that one.
    TfrmPvJRichTextEditor* NewWindow()
    {
        utils->NewArticle();
        return LastWindow();
    }
    void CloseUnchanged(TfrmPvJRichTextEditor* form)
    {
        // The window is deleted by the time this returns, once the posted deletion is delivered,
        // so the caller's pointer must not be used again. The next window then starts from the
        // stored files alone.
        form->CloseFromApplication();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    pvtest::TempFolder settings;
    std::unique_ptr<TPvQjFileStorage> storage;
    MainWindowHost host;
};

// Three windows follow each other. The first changes the layout, the second must show it and is
// closed while the main window is hidden, and the third must still show what the first one stored.
TEST_F(EditorWindowLayout, PaneRibbonAndPlacementComeBackInTheNextWindow)
{
    TfrmPvJRichTextEditor* form = NewWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->InformationPane()->isVisibleTo(form)) << "without a stored layout the pane is collapsed";
    EXPECT_EQ(form->InformationPane()->currentIndex(), 1) << "on the \"Tag\" group";
    form->Action("acInfoBarShowHide")->trigger();
    ASSERT_TRUE(form->InformationPane()->isVisibleTo(form));
    EXPECT_EQ(form->Action("acInfoBarShowHide")->text(), "Hide Information Pane");
    // Group 0 differs from the default of 1, so finding 0 in the next window shows that the value
    // was loaded.
    form->InformationPane()->setCurrentIndex(0);
    form->Action("acRibbonShowHide")->trigger();
    ASSERT_TRUE(form->Bar()->isMinimized());
    form->setGeometry(40, 50, 900, 640);
    CloseUnchanged(form);

    form = NewWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->InformationPane()->isVisibleTo(form));
    EXPECT_EQ(form->InformationPane()->currentIndex(), 0);
    EXPECT_TRUE(form->Bar()->isMinimized());
    // Only the size is compared, although setGeometry also gave a position.
    EXPECT_EQ(form->size(), QSize(900, 640));
    // The pane comes back at its width and the entry keeps the rest of the window.
    form->show();
    QCoreApplication::processEvents();
    QWidget* entryArea = form->findChild<QTabWidget*>();
    ASSERT_NE(entryArea, nullptr);
    // Of the 900 pixels, the pane must take fewer than 400 and the entry more than 450. A pane
    // that came back at half the window, 450, would fail.
    EXPECT_LT(form->InformationPane()->width(), 400);
    EXPECT_GT(entryArea->width(), 450);

    // Closed while the main window is hidden: nothing is written.
    form->Action("acRibbonShowHide")->trigger();
    host.window.hide();
    CloseUnchanged(form);
    form = NewWindow();
    ASSERT_NE(form, nullptr);
    // The second window had its ribbon expanded before it closed. A minimized ribbon here can only
    // come from the first window's file, which shows that the second close wrote nothing.
    EXPECT_TRUE(form->Bar()->isMinimized());
}

TEST_F(EditorWindowLayout, RibbonIsStoredInTheSharedFormatAndAnOldFileStillLoads)
{
    // A file of the earlier format: the minimized state and the active tab.
    const QString ribbon = storage->FilePath(17);
    // Makes sure that number 17 is the ribbon's file before the test writes to it.
    ASSERT_TRUE(ribbon.endsWith("ArticleEditorRibbon.ini")) << ribbon.toStdString();
    {
        // QFile does not create missing folders, so the path is made first.
        QDir().mkpath(QFileInfo(ribbon).path());
        // The file lives in this block only. Its destructor flushes and closes it before the
        // window below reads it.
        QFile old(ribbon);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[Ribbon]\nMinimized=1\n\n[Ribbon Extra]\nActiveTabIndex=1\n");
    }
    TfrmPvJRichTextEditor* form = NewWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Bar()->isMinimized());
    EXPECT_EQ(form->Bar()->currentTabIndex(), 1);
    QAction* redo = form->Action("acRedo");
    ASSERT_TRUE(form->Bar()->quickAccessActions().contains(redo));
    // Takes one button away, so the list written on closing differs from the default one.
    form->Bar()->removeQuickAccess(redo);
    CloseUnchanged(form);

    // Written back in the one format every task window shares; the old key is gone.
    pv::IniFile stored(ribbon);
    EXPECT_FALSE(stored.SectionExists("Ribbon Extra"));
    EXPECT_TRUE(stored.ReadBool("Ribbon", "Minimized", false));
    // The list is a comma-separated string of action names. A missing key gives an empty list,
    // which the acSave check below would catch.
    const QStringList quick = stored.ReadString("Ribbon", "QuickAccess", QString()).split(',', Qt::SkipEmptyParts);
    EXPECT_TRUE(quick.contains("acSave")) << quick.join(',').toStdString();
    EXPECT_FALSE(quick.contains("acRedo"));

    form = NewWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Bar()->isMinimized());
    EXPECT_FALSE(form->Bar()->quickAccessActions().contains(form->Action("acRedo")));
    // Checked together with the missing acRedo, so that an empty toolbar cannot pass for a
    // restored one.
    EXPECT_TRUE(form->Bar()->quickAccessActions().contains(form->Action("acSave")));
}

TEST_F(EditorWindowLayout, ContactUsAndHelpAreTheProgramsOwnCommands)
{
    // Without the program's commands (no main window) both stay disabled and say why.
    TfrmPvJRichTextEditor* form = NewWindow();
    ASSERT_NE(form, nullptr);
    for (const char* name : {"acContactUs", "acHelp"}) {
        EXPECT_FALSE(form->Action(name)->isEnabled()) << name;
        EXPECT_FALSE(form->Action(name)->statusTip().isEmpty()) << name;
    }
    CloseUnchanged(form);

    QStringList ran;
    // The services are shared by all editor windows and this lambda refers to a local list, so
    // both handlers must be cleared before the test ends.
    TfrmPvJRichTextEditor::ShareServices().ContactUs = [&] { ran << "contact"; };
    TfrmPvJRichTextEditor::ShareServices().Help = [&] { ran << "help"; };
    // A new window is opened after the handlers are set, because the first one had its commands
    // disabled without them.
    form = NewWindow();
    // A plain check rather than an assertion: returning here would skip the clearing below and
    // leave handlers that refer to a dead list.
    if (form) {
        form->Action("acContactUs")->trigger();
        form->Action("acHelp")->trigger();
    }
    TfrmPvJRichTextEditor::ShareServices().ContactUs = {};
    TfrmPvJRichTextEditor::ShareServices().Help = {};
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ran, (QStringList{"contact", "help"}));
    QStringList quick;
    for (QAction* a : form->Bar()->quickAccessActions())
        quick << a->objectName();
    // The comparison covers order as well as content, so a moved button fails too.
    EXPECT_EQ(quick, (QStringList{"acSave", "acPublish", "acUndo", "acRedo", "acNewArticle", "acInfoBarShowHide",
                                  "acRibbonShowHide", "acToggleMaximizeWorkSpace", "acArticleOption", "acContactUs",
                                  "acHelp", "acGoMain"}));
}

TEST_F(EditorWindowLayout, RibbonAndPaneCommandsShowTheStateTheyChangeTo)
{
    TfrmPvJRichTextEditor* form = NewWindow();
    ASSERT_NE(form, nullptr);
    QAction* ribbon = form->Action("acRibbonShowHide");
    QAction* pane = form->Action("acInfoBarShowHide");
    // The rows run in order on one window. The ribbon starts expanded and the pane collapsed, so
    // the first click on each changes that state and the second one reverts it.
    struct Step {
        QAction* command;
        const char* text;
        const char* icon;
    } steps[] = {
        {ribbon, "Maximize the Ribbon", "pan-down"},
        {ribbon, "Minimize the Ribbon", "pan-up"},
        {pane, "Hide Information Pane", "pan-start"},
        {pane, "Show Information Pane", "sidebar-show"},
    };
    // Each click shows the label and picture of what the next click does.
    for (const Step& s : steps) {
        s.command->trigger();
        EXPECT_EQ(s.command->text(), s.text);
        // Only the start of the icon name is compared, so a theme's suffix after it is accepted.
        EXPECT_TRUE(s.command->icon().name().startsWith(s.icon)) << s.text << ": " << s.command->icon().name().toStdString();
    }
}

TEST_F(EditorWindowLayout, SourceViewTakesTheFontAndWordWrapOfTheOptions)
{
    // The options are written before the window exists, so the source view has to take them from
    // the file.
    TPvQjFileDataUtilsAppOptions options(storage->FilePath(1));
    options.SetSourceEditorFont({QStringLiteral("DejaVu Sans Mono"), 13, 0});
    options.SetSourceEditorWordWrap(false);
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    TfrmPvJRichTextEditor* form = NewMarkupWindow(task);
    ASSERT_NE(form, nullptr);
    form->ActivateEditMode(4);
    ASSERT_EQ(form->ActiveMode(), 4);
    QPlainTextEdit* source = nullptr;
    // Looks for the visible plain text editor that is not the excerpt box. isVisibleTo asks
    // whether the widget would show with its form, so it also works for a form that is not on
    // screen.
    for (QPlainTextEdit* edit : form->findChildren<QPlainTextEdit*>())
        if (edit->isVisibleTo(form) && edit->objectName() != "mmExcerpt")
            source = edit;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->font().pointSize(), 13);
    EXPECT_EQ(source->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(source->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(form->Action("acSourceEditorWordWrap")->isChecked());
    // Typing the title changed the entry. Clearing the flag lets the window close as an unchanged
    // one.
    form->SetModified(false);
    CloseUnchanged(form);
}

TEST_F(EditorWindowLayout, MaximizeEditorSpaceEscapeShowJotaraAndLinkKinds)
{
    TfrmPvJRichTextEditor* form = NewWindow();
    ASSERT_NE(form, nullptr);
    QAction* workspace = form->Action("acToggleMaximizeWorkSpace");
    // Opens the pane first, so that maximizing has both a ribbon and a pane to hide and restoring
    // must bring both back.
    form->Action("acInfoBarShowHide")->trigger();
    EXPECT_EQ(workspace->text(), "Maximize Editor Space");
    workspace->trigger();
    EXPECT_TRUE(form->Bar()->isMinimized());
    EXPECT_FALSE(form->InformationPane()->isVisibleTo(form));
    EXPECT_EQ(workspace->text(), "Restore Editor Space");
    workspace->trigger();
    EXPECT_FALSE(form->Bar()->isMinimized());
    EXPECT_TRUE(form->InformationPane()->isVisibleTo(form));
    EXPECT_EQ(workspace->text(), "Maximize Editor Space");

    form->Action("acGoMain")->trigger();
    EXPECT_EQ(host.shown, 1);

    // Each kind button opens the link dialog on its kind.
    QList<int> kinds;
    // The handler stands in for the link dialog. It only notes the kind it was given: 0 for a web
    // link, 1 for a file, 2 for a bookmark and 3 for an e-mail address.
    form->Task()->SetOnEditHyperlink([&](std::uint8_t& action, TPvQjHyperlinkInfoRec& link) {
        kinds << link.LinkKind;
        action = 2;
    });
    for (const char* name : {"dxblbInsertWebLink", "dxblbInsertFileLink", "dxblbInsertBookmark", "dxblbInsertEmail"})
        form->Action(name)->trigger();
    EXPECT_EQ(kinds, QList<int>({0, 1, 2, 3}));

    // QPointer turns null when its object is deleted, so the test can ask about the window
    // afterwards; the plain pointer would dangle.
    QPointer<TfrmPvJRichTextEditor> guard(form);
    QTest::keyClick(form, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "Escape closes the window";
}

// Uses the base fixture, since no stored layout or main window is involved. Only kind 1 with
// synchronization on replaces the typed title; switching off either one keeps it.
TEST_F(RichTextEditorWindow, TitleFollowsTheEntryDateWhenTheOptionsSaySo)
{
    // Must exist before the windows are opened, because it gives the utilities the token of the
    // session whose options are changed below.
    edwintest::OptionsOfDatabase db(file.path(), *utils);
    struct Case {
        int kind;
        bool sync, withTime;
        const char* expected; // empty: the typed title stays
    } cases[] = {
        {1, true, false, "date"},
        {1, true, true, "date time"},
        {1, false, false, ""},
        {0, true, false, ""},
    };
    const QDate date(2024, 3, 9);
    const QTime time(14, 25, 0);
    // The expected text is built with the same default locale as the program runs in, so the test
    // does not depend on the system's date format.
    const QLocale locale;
    for (const Case& c : cases) {
        db.options->SetIntOption("DEF_ARTICLE_TITLE", c.kind);
        db.options->SetBoolOption("SYNCTITLEWITHDATE", c.sync);
        db.options->SetBoolOption("USE_TIME_IN_DATE", c.withTime);
        utils->NewArticle();
        TfrmPvJRichTextEditor* form = LastWindow();
        ASSERT_NE(form, nullptr);
        form->TitleEdit()->setText("Typed");
        form->findChild<QCheckBox*>("chkTime")->setChecked(true);
        form->findChild<QTimeEdit*>("teWrittenTime")->setTime(time);
        // The date is set last. By then the time box is ticked and holds 14:25, so the title can
        // take both parts.
        form->findChild<QDateEdit*>("deWrittenDate")->setDate(date);
        const QString dateText = locale.toString(date, QLocale::ShortFormat);
        const QString expected = QString::fromLatin1(c.expected) == "date"        ? dateText
                                 : QString::fromLatin1(c.expected) == "date time" ? dateText + ' ' + locale.toString(time, QLocale::LongFormat)
                                                                                  : QStringLiteral("Typed");
        EXPECT_EQ(form->TitleEdit()->text(), expected) << c.kind << c.sync << c.withTime;
        EXPECT_TRUE(form->IsModified());
        // Discards the entry. The closed window may not be deleted until TearDown, but LastWindow
        // passes over it in the next round because it is no longer visible.
        answer = kMrNo;
        form->close();
    }
}

} // namespace
