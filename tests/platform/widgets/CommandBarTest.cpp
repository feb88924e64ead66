// The command bar under the offscreen platform: buttons of each kind on their actions, context tabs,
// minimising, the backstage page and the layout file.
#include "common/TestSupport.h"
#include "platform/IniFile.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>

namespace {

// The window and bar that each test builds for itself. The window member comes before the bar
// because the bar's initialiser takes its address. The bar is a child of the window and is deleted
// with it, so tests keep only plain pointers.
struct Window {
    QWidget window;
    pv::CommandBar* bar = new pv::CommandBar(&window);
    Window()
    {
        window.resize(900, 500);
        // No layout places the bar here. A test that narrows or widens the window and wants the
        // bar to follow must set this geometry again.
        bar->setGeometry(0, 0, 900, 160);
    }
    // The name becomes both the text and the object name, so a test can find a command's button by
    // its text, as the backstage test does with "save". The window owns the action, so the same
    // name in another Window gives a separate object.
    QAction* action(const char* name)
    {
        auto* a = new QAction(QString::fromLatin1(name), &window);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    }
    // Found by object name and not checked for null: renaming the tab bar would crash the tests
    // that use it instead of failing an expectation.
    QTabBar* tabBar() { return bar->findChild<QTabBar*>(QStringLiteral("TabBar")); }
    // Sends a real mouse click through the tab bar, where setCurrentTabIndex would bypass the
    // click handling. The tab must be visible, since the click goes to the centre of its
    // rectangle.
    void clickTab(int index)
    {
        QTabBar* tb = tabBar();
        QTest::mouseClick(tb, Qt::LeftButton, {}, tb->tabRect(index).center());
    }
};

} // namespace

TEST(CommandBar, ButtonsOfEachKindRunTheirActions)
{
    Window w;
    pv::CommandBarGroup* group = w.bar->addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("Clipboard"));
    auto* menu = new QMenu(&w.window);
    menu->addAction(QStringLiteral("Item"));
    // One kind of button: how it is added and what it should look like. The functions capture the
    // group and menu pointers by reference, so the table must not outlive the test body.
    struct Case {
        const char* name;
        std::function<QToolButton*(QAction*)> add;
        Qt::ToolButtonStyle style;
        QToolButton::ToolButtonPopupMode mode;
        // Read from the action, not the button. Actions start out not checkable, so true for
        // "check" means that addCheckButton changed the action it was given.
        bool checkable;
        bool clickRuns; // a click on the button runs the action
    };
    // The split and drop-down cases share one menu. "dropdown" expects no run from a click,
    // because an InstantPopup button opens its menu without triggering its own action.
    const Case cases[] = {
        {"large", [&](QAction* a) { return group->addLargeButton(a); }, Qt::ToolButtonTextUnderIcon,
         QToolButton::DelayedPopup, false, true},
        {"small", [&](QAction* a) { return group->addSmallButton(a); }, Qt::ToolButtonTextBesideIcon,
         QToolButton::DelayedPopup, false, true},
        {"icon", [&](QAction* a) { return group->addSmallButton(a, false); }, Qt::ToolButtonIconOnly,
         QToolButton::DelayedPopup, false, true},
        {"check", [&](QAction* a) { return group->addCheckButton(a); }, Qt::ToolButtonTextBesideIcon,
         QToolButton::DelayedPopup, true, true},
        {"split", [&](QAction* a) { return group->addSplitButton(a, menu); }, Qt::ToolButtonTextUnderIcon,
         QToolButton::MenuButtonPopup, false, true},
        {"dropdown", [&](QAction* a) { return group->addDropDownButton(a, menu); }, Qt::ToolButtonTextUnderIcon,
         QToolButton::InstantPopup, false, false},
    };
    w.window.show();
    for (const Case& c : cases) {
        QAction* a = w.action(c.name);
        // A fresh spy for a fresh action, so the count of 1 below belongs to this case alone.
        QSignalSpy ran(a, &QAction::triggered);
        QToolButton* b = c.add(a);
        // The window is already on screen, so the new button needs a round of events to get its
        // place and size before it is clicked.
        QApplication::processEvents();
        EXPECT_EQ(b->defaultAction(), a) << c.name;
        EXPECT_EQ(b->toolButtonStyle(), c.style) << c.name;
        EXPECT_EQ(b->popupMode(), c.mode) << c.name;
        EXPECT_EQ(a->isCheckable(), c.checkable) << c.name;
        if (c.clickRuns) {
            // Split buttons run their action from the main part, left of the arrow.
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
            EXPECT_EQ(ran.count(), 1) << c.name;
        }
        // Disabled only after the click, since a disabled button would not run its action.
        a->setEnabled(false);
        EXPECT_FALSE(b->isEnabled()) << c.name << ": the button follows its action";
    }
    EXPECT_EQ(group->caption(), QStringLiteral("Clipboard"));
    // One button for each case, including the two with menus. A case added to the table changes
    // this number.
    EXPECT_EQ(group->buttons().size(), 6);
}

// The five items fill three columns: a, b and the combo box share the first, d starts the second,
// and the large button e stands to its right. Positions are compared with each other and not with
// fixed pixels, so fonts and styles may differ.
TEST(CommandBar, SmallItemsStackThreeToAColumnAndBoxesTakeASlot)
{
    Window w;
    pv::CommandBarGroup* group = w.bar->addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("Font"));
    QList<QWidget*> items;
    for (const char* name : {"a", "b"})
        items << group->addSmallButton(w.action(name));
    // What comes back is the widget that takes the slot. It holds the "Size:" label, which the
    // last check of this test looks for inside it.
    items << group->addBox(new QComboBox(), QStringLiteral("Size:"));
    items << group->addSmallButton(w.action("d"));
    items << group->addLargeButton(w.action("e"));
    w.window.show();
    QApplication::processEvents();
    EXPECT_EQ(items[0]->x(), items[1]->x());
    EXPECT_EQ(items[1]->x(), items[2]->x());
    EXPECT_LT(items[0]->y(), items[1]->y());
    EXPECT_LT(items[1]->y(), items[2]->y());
    EXPECT_GT(items[3]->x(), items[0]->x()) << "the fourth small item starts a new column";
    // Only d is in the second column, which leaves two small places free, yet the large button
    // goes beside it and not below.
    EXPECT_GT(items[4]->x(), items[3]->x());
    EXPECT_NE(items[2]->findChild<QLabel*>(), nullptr);
}

TEST(CommandBar, ContextTabsShowOnlyWithTheirContext)
{
    Window w;
    w.bar->addTab(QStringLiteral("Home"));
    pv::CommandBarTab* insert = w.bar->addTab(QStringLiteral("Insert"));
    pv::CommandBarTab* picture = w.bar->addContextTab(QStringLiteral("Format"), QStringLiteral("Picture"), Qt::darkGreen);
    w.window.show();
    QSignalSpy changed(w.bar, &pv::CommandBar::currentTabChanged);

    EXPECT_FALSE(w.bar->isTabVisible(picture));
    // Tab indices count hidden tabs too: Home is 0, Insert is 1 and Format stays 2 while its
    // context is off.
    w.bar->setCurrentTabIndex(2);
    EXPECT_EQ(w.bar->currentTabIndex(), 0) << "a hidden tab is not made current";

    w.bar->setContextVisible(QStringLiteral("Picture"), true);
    EXPECT_TRUE(w.bar->isTabVisible(picture));
    // The tab bar is asked for index 2 directly, so its indices must stay in step with those of
    // the command bar.
    EXPECT_EQ(w.tabBar()->tabTextColor(2), QColor(Qt::darkGreen));
    w.bar->setCurrentTabIndex(2);
    EXPECT_EQ(w.bar->currentTab(), picture);

    // The context ends while its tab is current: a visible tab takes over.
    w.bar->setContextVisible(QStringLiteral("Picture"), false);
    EXPECT_FALSE(w.bar->isTabVisible(picture));
    // Stops here on null, because the current tab is passed to isTabVisible below. Which tab takes
    // over is left open: Home or Insert would both pass.
    ASSERT_NE(w.bar->currentTab(), nullptr);
    EXPECT_NE(w.bar->currentTab(), picture);
    EXPECT_TRUE(w.bar->isTabVisible(w.bar->currentTab()));
    // Asks for at least one signal since the window was shown, not for an exact number of them.
    EXPECT_FALSE(changed.isEmpty());

    // Insert belongs to no context, so it is hidden and shown through its own switch.
    w.bar->setTabVisible(insert, false);
    EXPECT_FALSE(w.bar->isTabVisible(insert));
    w.bar->setTabVisible(insert, true);
    EXPECT_TRUE(w.bar->isTabVisible(insert));
}

TEST(CommandBar, MinimisedBarShowsAPageForOneCommand)
{
    Window w;
    QAction* bold = w.action("bold");
    w.bar->addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("Font"))->addLargeButton(bold);
    w.bar->addTab(QStringLiteral("Insert"));
    w.window.show();
    QSignalSpy minimized(w.bar, &pv::CommandBar::minimizedChanged);
    // Later checks mean something only if the page was showing before the bar was minimised.
    ASSERT_TRUE(w.bar->isPageShown());

    QTest::mouseClick(w.bar->findChild<QToolButton*>(QStringLiteral("MinimizeButton")), Qt::LeftButton);
    EXPECT_TRUE(w.bar->isMinimized());
    EXPECT_FALSE(w.bar->isPageShown());
    EXPECT_EQ(minimized.count(), 1);

    // Home was current before the bar was minimised, so this click changes no tab. The page must
    // open from the click itself, not from a change of the current tab.
    w.clickTab(0);
    EXPECT_TRUE(w.bar->isPageShown()) << "a tab click shows its page";
    // Triggered directly and not through the button, so hiding the page must depend on the action
    // having run.
    bold->trigger();
    EXPECT_FALSE(w.bar->isPageShown()) << "running a command hides it again";
    EXPECT_TRUE(w.bar->isMinimized());

    // The first click switches from Home to Insert and shows its page; the second finds that page
    // already open.
    w.clickTab(1);
    EXPECT_TRUE(w.bar->isPageShown());
    w.clickTab(1);
    EXPECT_FALSE(w.bar->isPageShown()) << "a second click on the tab hides it";

    QTabBar* tb = w.tabBar();
    // The previous click left the page hidden, so the double click has to restore the bar and
    // bring the page back as well.
    QTest::mouseDClick(tb, Qt::LeftButton, {}, tb->tabRect(0).center());
    EXPECT_FALSE(w.bar->isMinimized());
    EXPECT_TRUE(w.bar->isPageShown());
}

TEST(CommandBar, BackstageCoversTheWindowUntilClosed)
{
    Window w;
    QAction* save = w.action("save");
    QSignalSpy saved(save, &QAction::triggered);
    pv::Backstage* backstage = w.bar->backstage();
    backstage->addCommand(save);
    auto* recent = new QLabel(QStringLiteral("recent"));
    auto* options = new QLabel(QStringLiteral("options"));
    backstage->addPane(QStringLiteral("Recent"), recent);
    QPushButton* optionsButton = backstage->addPane(QStringLiteral("Options"), options);
    w.window.show();

    QTest::mouseClick(w.bar->fileButton(), Qt::LeftButton);
    ASSERT_TRUE(w.bar->isBackstageShown());
    // The page fills the whole window, 900 by 500 here, and not just the 160 pixels of the bar.
    EXPECT_EQ(backstage->geometry(), w.window.rect());
    // The first pane added is the one shown on opening, although a command was added before it.
    EXPECT_EQ(backstage->currentPane(), recent);
    QTest::mouseClick(optionsButton, Qt::LeftButton);
    EXPECT_EQ(backstage->currentPane(), options);

    // Resized while the page is open: its geometry has to follow the window without being shown
    // again.
    w.window.resize(1000, 600);
    EXPECT_EQ(backstage->geometry(), w.window.rect());

    QTest::keyClick(backstage, Qt::Key_Escape);
    EXPECT_FALSE(w.bar->isBackstageShown());

    w.bar->showBackstage();
    QPushButton* saveButton = nullptr;
    // addCommand's result is not used here, so the button is looked up by the action's text.
    for (QPushButton* b : backstage->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("save"))
            saveButton = b;
    ASSERT_NE(saveButton, nullptr);
    QTest::mouseClick(saveButton, Qt::LeftButton);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(w.bar->isBackstageShown()) << "a command closes the page";
}

TEST(CommandBar, GalleriesSitInDropDownMenus)
{
    QMenu menu;
    auto* gallery = new QWidget();
    // The gallery is wrapped in a widget action, which owns its default widget, so the test does
    // not delete the gallery.
    QWidgetAction* action = pv::addGallery(&menu, gallery);
    EXPECT_EQ(menu.actions(), QList<QAction*>{action});
    EXPECT_EQ(action->defaultWidget(), gallery);
}

TEST(CommandBar, LayoutFileKeepsMinimisingAndTheQuickAccessBar)
{
    pvtest::TempFolder dir;
    // The blocks below share this folder, and each closes its window before the next begins. What
    // the second block restores can therefore have come only through the file.
    const QString path = dir.file(QStringLiteral("EditorBar.ini"));
    {
        Window w;
        pv::CommandBarGroup* group = w.bar->addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("File"));
        QAction* save = w.action("save");
        QAction* print = w.action("print");
        QToolButton* printButton = group->addLargeButton(print);
        group->addLargeButton(save);
        w.bar->addQuickAccess(save);
        w.window.show();

        // The button's menu adds it to the quick-access bar.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), printButton->mapToGlobal(QPoint(2, 2)));
        // sendEvent delivers at once, and the test relies on it returning while the menu is still
        // open, so the menu must not run its own event loop.
        QApplication::sendEvent(printButton, &event);
        auto* menu = w.bar->findChild<QMenu*>(QStringLiteral("CommandBarMenu"));
        ASSERT_NE(menu, nullptr);
        // Picks the entry by position: adding to the quick-access bar must stay first in this
        // menu. Triggering it in code does not close the menu, hence the close that follows.
        menu->actions().first()->trigger();
        menu->close();
        EXPECT_EQ(w.bar->quickAccessActions(), (QList<QAction*>{save, print}));

        w.bar->setMinimized(true);
        pv::IniFile file(path);
        ASSERT_TRUE(w.bar->saveLayout(file));
    }
    {
        // Read back into a new window whose bar starts with other defaults; unknown names are skipped.
        pv::IniFile file(path);
        // The value is treated as names separated by commas. After the stored save and print comes
        // "gone", which no action in this window has.
        file.WriteString(QStringLiteral("Ribbon"), QStringLiteral("QuickAccess"),
                         file.ReadString(QStringLiteral("Ribbon"), QStringLiteral("QuickAccess"), QString()) +
                             QStringLiteral(",gone"));
        Window w;
        pv::CommandBarGroup* group = w.bar->addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("File"));
        // Created and added with print before save, the reverse of the saved order, so the {save,
        // print} expected below cannot come from the order of the buttons.
        QAction* print = w.action("print");
        QAction* save = w.action("save");
        QAction* undo = w.action("undo");
        group->addLargeButton(print);
        group->addLargeButton(save);
        // A default that the file does not list. It must be gone after loading, which shows that a
        // stored list replaces the defaults and is not added to them.
        w.bar->addQuickAccess(undo);
        w.bar->loadLayout(file);
        EXPECT_TRUE(w.bar->isMinimized());
        EXPECT_EQ(w.bar->quickAccessActions(), (QList<QAction*>{save, print}));
    }
    {
        // Without a stored layout the window's defaults stay.
        pv::IniFile empty(dir.file(QStringLiteral("none.ini")));
        Window w;
        QAction* undo = w.action("undo");
        w.bar->addQuickAccess(undo);
        w.bar->loadLayout(empty);
        EXPECT_FALSE(w.bar->isMinimized());
        EXPECT_EQ(w.bar->quickAccessActions(), QList<QAction*>{undo});
    }
}

TEST(CommandBar, ActionsDestroyedBeforeTheBarLeaveItWorking)
{
    Window w;
    // Has no parent, because the test deletes it itself while the bar still refers to it from a
    // group and from the quick-access bar.
    auto* temporary = new QAction(QStringLiteral("temp"));
    temporary->setObjectName(QStringLiteral("temp"));
    w.bar->addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("G"))->addSmallButton(temporary);
    w.bar->addQuickAccess(temporary);
    delete temporary;
    EXPECT_TRUE(w.bar->quickAccessActions().isEmpty());
    pvtest::TempFolder dir;
    pv::IniFile file(dir.file(QStringLiteral("bar.ini")));
    EXPECT_TRUE(w.bar->saveLayout(file));
    // If the key were missing, the default "x" would come back, so this tells a written empty list
    // from no entry at all.
    EXPECT_EQ(file.ReadString(QStringLiteral("Ribbon"), QStringLiteral("QuickAccess"), QStringLiteral("x")), QString());
}

// Qt runs an action's shortcut only through a visible widget the action has been added to; having
// the window as parent is not enough. With another tab current and the bar minimised, the button
// cannot serve, so the action must also be attached elsewhere.
TEST(CommandBar, ShortcutsWorkWhileTheirTabIsNotShown)
{
    Window w;
    QAction* bold = w.action("bold");
    bold->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    QSignalSpy ran(bold, &QAction::triggered);
    w.bar->addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("Font"))->addSmallButton(bold);
    w.bar->addTab(QStringLiteral("Insert"));
    w.window.show();
    QApplication::setActiveWindow(&w.window);
    // A window shortcut fires only in the active window, so the key press below would prove
    // nothing without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.bar->setCurrentTabIndex(1);
    w.bar->setMinimized(true);
    QTest::keyClick(&w.window, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(ran.count(), 1);
}

// Commands show pictures of the system's icon theme even where no desktop names one; a name the
// theme lacks leaves the action's own icon.
TEST(CommandIcons, ThemeIconsResolveWithoutADesktop)
{
    // The last two the theme has only in their symbolic (SVG) form.
    for (const char* name : {"document-save", "edit-copy", "format-text-bold", "insert-image", "document-edit", "view-list"}) {
        SCOPED_TRACE(name);
        const QIcon icon = pv::CommandIcon(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull());
        // An icon that is not null may still fail to draw at a given size, so a picture is asked
        // for as well.
        EXPECT_FALSE(icon.pixmap(32, 32).isNull());
    }
    QAction action;
    QPixmap own(8, 8);
    own.fill(Qt::red);
    action.setIcon(QIcon(own));
    pv::SetCommandIcon(&action, QStringLiteral("no-such-icon-anywhere"));
    EXPECT_EQ(action.icon().pixmap(8, 8).toImage().pixel(0, 0), QColor(Qt::red).rgb());
}

// A tab wider than its window collapses its last groups into buttons whose pop-ups hold their items;
// every command stays within reach and runs from the pop-up, which then closes. Room brings them back.
TEST(CommandBar, GroupsCollapseFromTheLastAsTheWindowNarrows)
{
    Window w;
    pv::CommandBarTab* tab = w.bar->addTab(QStringLiteral("Home"));
    QList<QAction*> actions;
    // Eight groups of one large and two small buttons make 24 commands, too wide for 900 pixels
    // but not for 2000.
    for (int g = 0; g < 8; ++g) {
        pv::CommandBarGroup* group = tab->addGroup(QStringLiteral("Group %1").arg(g));
        for (int i = 0; i < 3; ++i) {
            QAction* a = w.action(QStringLiteral("g%1 command %2").arg(g).arg(i).toLatin1().constData());
            pv::SetCommandIcon(a, QStringLiteral("document-new"));
            actions << a;
            if (i == 0)
                group->addLargeButton(a);
            else
                group->addSmallButton(a);
        }
    }
    w.window.show();
    // Tells whether the user can get at a command on the tab. In a collapsed group the group's own
    // button stands in for the command, whose button is in the pop-up. The rectangle must lie
    // wholly inside the tab, so a button cut off at the edge counts as out of reach.
    const auto reachable = [&](QAction* a) {
        for (pv::CommandBarGroup* group : tab->groups()) {
            for (QToolButton* b : group->buttons()) {
                if (b->defaultAction() != a)
                    continue;
                QWidget* shown = group->isCollapsed() ? static_cast<QWidget*>(group->collapsedButton()) : b;
                const QRect r(shown->mapTo(tab, QPoint(0, 0)), shown->size());
                return shown->isVisible() && tab->rect().contains(r);
            }
        }
        return false;
    };
    const auto collapsed = [&] {
        QList<bool> out;
        for (pv::CommandBarGroup* group : tab->groups())
            out << group->isCollapsed();
        return out;
    };
    for (const int width : {2000, 900, 620}) {
        SCOPED_TRACE(width);
        w.window.resize(width, 500);
        w.bar->setGeometry(0, 0, width, 160);
        QApplication::processEvents();
        // The tab must not ask for more width than it has, which holds only if collapsing a group
        // lowers its minimum width.
        EXPECT_LE(tab->minimumSizeHint().width(), width);
        const QList<bool> state = collapsed();
        // Collapsed groups are the last ones.
        const int first = int(state.indexOf(true));
        // From the first collapsed group on, none may be open: false, false, true, true passes,
        // while false, true, false fails. With none collapsed, indexOf gives -1 and there is
        // nothing to check.
        if (first >= 0)
            EXPECT_FALSE(state.mid(first).contains(false));
        EXPECT_EQ(first < 0, width == 2000);
        for (QAction* a : actions)
            EXPECT_TRUE(reachable(a)) << a->objectName().toStdString();
    }
    // A command of a collapsed group runs from its pop-up, which closes.
    pv::CommandBarGroup* last = tab->groups().constLast();
    // The loop ended at 620 pixels, so the last group is still collapsed here.
    ASSERT_TRUE(last->isCollapsed());
    EXPECT_FALSE(last->collapsedButton()->icon().isNull());
    QTest::mouseClick(last->collapsedButton(), Qt::LeftButton);
    ASSERT_TRUE(last->popup()->isVisible());
    // The group still lists its buttons while they are in the pop-up. The same pointer is used
    // again after widening, so the buttons are moved between the two and not made anew.
    QToolButton* inside = last->buttons().constFirst();
    ASSERT_TRUE(inside->isVisible());
    EXPECT_TRUE(last->popup()->isAncestorOf(inside));
    QSignalSpy ran(inside->defaultAction(), &QAction::triggered);
    QTest::mouseClick(inside, Qt::LeftButton);
    EXPECT_EQ(ran.count(), 1);
    EXPECT_FALSE(last->popup()->isVisible());
    // Widened again, the items are back in the group.
    w.window.resize(2000, 500);
    w.bar->setGeometry(0, 0, 2000, 160);
    QApplication::processEvents();
    EXPECT_FALSE(collapsed().contains(true));
    EXPECT_TRUE(last->isAncestorOf(inside));
    EXPECT_TRUE(reachable(inside->defaultAction()));
    // A group moved to the end sits right of the others and gives way first.
    pv::CommandBarGroup* first = tab->groups().constFirst();
    // Moves Group 0 behind Group 7. At 900 pixels it must now be collapsed, although it was the
    // last to give way before.
    tab->moveGroupToEnd(first);
    EXPECT_EQ(tab->groups().constLast(), first);
    w.window.resize(900, 500);
    w.bar->setGeometry(0, 0, 900, 160);
    QApplication::processEvents();
    EXPECT_TRUE(first->isCollapsed());
    // Index 0 is now the former Group 1, so this compares places on screen and not just the order
    // of the list.
    EXPECT_GT(first->x(), tab->groups().at(0)->x());
}
