// The main window's command bar and what it keeps: pictures on every command, the "Web Jotara" group,
// the status-bar total across modules, the task list, the window's placement and its keys.
#include "MainWindowSandbox.h"

#include "article_library/framMyArticle.h"
#include "core/ui/UiContext.h"
#include "main_window/dmMainFunction.h"
#include "main_window/framSearch.h"
#include "main_window/frmPvJMain.h"
#include "main_window/frmPvJSearch.h"
#include "platform/IniFile.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolBox>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class MainWindowRibbon : public ::testing::Test, protected MainWindowSandbox {
protected:
    void SetUp() override
    {
        setUpSandbox();
        functions = std::make_unique<TdmMainFunction>();
        dmMainFunction = functions.get();
        pv::ui::setFormsFolder(m_home.file(QStringLiteral("forms")));
        QDir().mkpath(m_home.file(QStringLiteral("forms")));
    }
    void TearDown() override
    {
        pv::ui::setFormsFolder(QString());
        dmMainFunction = nullptr;
        functions.reset();
        tearDownSandbox();
    }
    std::unique_ptr<TdmMainFunction> functions;
};

QString where(const pv::CommandBarTab* tab, const pv::CommandBarGroup* group, const QAction* action)
{
    return tab->caption() + QLatin1Char('/') + group->caption() + QLatin1Char('/') + action->objectName() + QLatin1Char('/') +
           action->text();
}

// Every command of every tab, of the quick-access bar and of their drop-down menus shows a picture.
TEST_F(MainWindowRibbon, EveryCommandShowsItsPicture)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    QStringList bare;
    for (const pv::CommandBarTab* tab : w.dxribMain->tabs()) {
        for (const pv::CommandBarGroup* group : tab->groups()) {
            for (const QToolButton* button : group->buttons()) {
                const QAction* action = button->defaultAction();
                if (!action)
                    bare << tab->caption() + QLatin1Char('/') + group->caption() + QStringLiteral("/(no command) ") + button->text();
                else if (action->icon().isNull())
                    bare << where(tab, group, action);
            }
        }
    }
    for (const QAction* action : w.dxribMain->quickAccessActions())
        if (action->icon().isNull())
            bare << QStringLiteral("quick access/") + action->text();
    EXPECT_TRUE(bare.isEmpty()) << bare.join(QStringLiteral("\n")).toStdString();
    // The large and small sizes the bar asks for exist.
    for (int size : {16, 32})
        EXPECT_FALSE(w.acSearchArticle->icon().pixmap(size).isNull()) << size;
}

// "Web Jotara" on My Jotara holds the post and job commands and the accounts; those whose lists come
// later are off with their reason; it follows the community account service.
TEST_F(MainWindowRibbon, WebJotaraGroupHoldsPostJobAndAccountCommands)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    ASSERT_TRUE(w.dxbWebJotara);
    EXPECT_EQ(w.dxbWebJotara->caption(), QStringLiteral("Web Jotara"));
    EXPECT_TRUE(w.dxribtMyBlog->groups().contains(w.dxbWebJotara));
    QStringList captions;
    for (const QToolButton* button : w.dxbWebJotara->buttons())
        captions << button->defaultAction()->text();
    EXPECT_EQ(captions, (QStringList{w.framMyArticle->acPublishBlog->text(), QStringLiteral("Browse"), QStringLiteral("Delete"),
                                     QStringLiteral("Cancel Task"), QStringLiteral("Cancel All Running Task"), QStringLiteral("Blog Account"),
                                     QStringLiteral("Account"), QStringLiteral("Blog Group"), QStringLiteral("Backup")}));
    for (QAction* waiting : {w.acBrowsePost, w.acDeletePost, w.acCancelTask, w.acCancelRunningTask, functions->acWebJotaraAccountSetup}) {
        EXPECT_FALSE(waiting->isEnabled()) << waiting->text().toStdString();
        EXPECT_FALSE(waiting->statusTip().isEmpty()) << waiting->text().toStdString();
        EXPECT_TRUE(waiting->toolTip().contains(waiting->statusTip())) << waiting->text().toStdString();
    }
    EXPECT_EQ(w.acBrowsePost->toolTip().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Browse Jotara Post"));
    EXPECT_EQ(w.acDeletePost->toolTip().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Delete Jotara Post"));

    // Hidden while its navigation group is active: the "Entry" group takes over.
    w.ShowModule(kModuleArticle, false);
    w.show();
    w.dxnbMyArticleNav->setCurrentIndex(1);
    w.ShowWebJotaraGroup(false);
    EXPECT_FALSE(w.dxbWebJotara->isVisible());
    EXPECT_FALSE(w.framMyArticle->acPublishBlog->isVisible());
    EXPECT_EQ(w.dxnbMyArticleNav->currentIndex(), 0);
    EXPECT_FALSE(w.dxnbMyArticleNav->isItemEnabled(1));
    w.ShowWebJotaraGroup(true);
    EXPECT_TRUE(w.dxbWebJotara->isVisible());
    EXPECT_TRUE(w.dxnbMyArticleNav->isItemEnabled(1));
}

// Switching modules shows the total of the module's active view, not the one shown before.
TEST_F(MainWindowRibbon, ModuleSwitchRefreshesTheStatusBarTotal)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    ASSERT_TRUE(w.framMyArticle);
    const QString articleTotal = QStringLiteral("Total: %1").arg(w.framMyArticle->GetRecordCount());
    for (int from : {kModuleOrganizer, kModulePhoto}) {
        w.ShowModule(from, false);
        w.UpdateTotal(42);
        w.ShowModule(kModuleArticle, false);
        EXPECT_EQ(w.lblTotal->text(), articleTotal) << from;
    }
}

// The task list: My Article in front with its navigation pane expanded on the "Web Jotara" group.
TEST_F(MainWindowRibbon, ShowTaskListOpensTheWebJotaraGroup)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    w.resize(1000, 700);
    w.show();
    w.ShowModule(kModuleArticle, false);
    w.acNavPaneShowHide->trigger();
    ASSERT_TRUE(w.NavPaneCollapsed(w.ArticleSplitter()));
    w.ShowModule(kModuleOrganizer, false);
    w.dxnbMyArticleNav->setCurrentIndex(0);

    w.ShowTaskList();
    EXPECT_EQ(w.ActiveModule, kModuleArticle);
    EXPECT_FALSE(w.NavPaneCollapsed(w.ArticleSplitter()));
    EXPECT_GT(w.ArticleSplitter()->sizes().value(0), 0);
    EXPECT_EQ(w.acNavPaneShowHide->text(), QStringLiteral("Hide Navigation Pane"));
    EXPECT_EQ(w.dxnbMyArticleNav->currentIndex(), 1);
}

// The window's placement is stored with the layout under "Main Form" and restored after sign-in.
TEST_F(MainWindowRibbon, PlacementRoundTripsUnderMainForm)
{
    const QRect placed(40, 50, 900, 640);
    {
        TfrmPvJMain w;
        w.InitializeAfterSignIn();
        w.setGeometry(placed);
        w.SaveLayout();
    }
    const QString file = m_home.file(QStringLiteral("forms/Main Form.ini"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(pv::IniFile(file).ReadInteger(QStringLiteral("Main Form"), QStringLiteral("Width"), 0), placed.width());
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    EXPECT_EQ(w.geometry().size(), placed.size());
    EXPECT_EQ(w.geometry().topLeft(), placed.topLeft());
}

// Ctrl+F opens a search window on the current module's page; F1 runs Help.
TEST_F(MainWindowRibbon, FindAndHelpKeys)
{
    QStringList messages;
    auto previous = pv::setMessageService([&](TPvJMessageRequest& r) {
        messages << r.Text;
        return kMrOk;
    });
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    w.ShowModule(kModuleArticle, false);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    int searches = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* search = qobject_cast<TfrmPvJSearch*>(widget); search && search->isVisible()) {
            ++searches;
            EXPECT_EQ(search->Frame()->ReadCriteria().Modules, kSearchEntries);
        }
    EXPECT_EQ(searches, 1);
    TfrmPvJSearch::CloseAll();
    uitest::flushDeletes();
    QApplication::setActiveWindow(&w);
    // Help's address is not configured here: running it says so.
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("This address is not configured.")});
    pv::setMessageService(previous);
}

} // namespace

// At 1280 x 800 and 1024 x 768 every group of every module tab is within reach: on the tab, or
// collapsed to its button on the tab; the window never asks to be wider.
TEST_F(MainWindowRibbon, EveryGroupIsReachableInSmallWindows)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    w.show();
    EXPECT_EQ(w.dxribtMyBlog->groups().constLast()->caption(), QStringLiteral("Jotara"));
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        QApplication::processEvents();
        EXPECT_LE(w.minimumSizeHint().width(), size.width());
        EXPECT_EQ(w.width(), size.width());
        for (int t = 0; t < w.dxribMain->tabs().size(); ++t) {
            pv::CommandBarTab* tab = w.dxribMain->tabs().at(t);
            if (!w.dxribMain->isTabVisible(tab))
                continue;
            w.dxribMain->setCurrentTabIndex(t);
            QApplication::processEvents();
            const QRect bar(QPoint(0, 0), w.dxribMain->size());
            for (pv::CommandBarGroup* group : tab->groups()) {
                if (group->isHidden())
                    continue;
                QWidget* shown = group->isCollapsed() ? static_cast<QWidget*>(group->collapsedButton()) : group;
                const QRect at(shown->mapTo(w.dxribMain, QPoint(0, 0)), shown->size());
                EXPECT_TRUE(bar.contains(at)) << tab->caption().toStdString() << "/" << group->caption().toStdString();
            }
        }
    }
}

// The commands of modules still to come are on their tabs and in the backstage's "New" page, off with
// their reason; the entry's "New" item there makes an entry's window.
TEST_F(MainWindowRibbon, WaitingModuleCommandsShowTheirReason)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    const auto groupOf = [&](pv::CommandBarTab* tab, QAction* action) {
        for (const pv::CommandBarGroup* group : tab->groups())
            for (const QToolButton* button : group->buttons())
                if (button->defaultAction() == action)
                    return group->caption();
        return QString();
    };
    const QString photos = QStringLiteral("Photos come with the photo module.");
    const struct {
        pv::CommandBarTab* tab;
        QAction* action;
        const char* group;
        const char* caption;
        QString reason;
    } cases[] = {
        {w.dxribtMyPhoto, w.acEditPhoto, "Photo", "Edit", photos},
        {w.dxribtMyPhoto, w.acDeletePhoto, "Photo", "Delete", photos},
        {w.dxribtMyPhoto, w.acBrowseWebPhoto, "Web Album", "Browse", photos},
        {w.dxribtMyPhoto, w.acDeleteWebPhoto, "Web Album", "Delete", photos},
        {w.dxribtMyPhoto, w.acSharePhoto, "Web Album", "Share", photos},
        {w.dxribtMyPhoto, w.acWebAlbumAccount, "Web Album", "Account", photos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        EXPECT_EQ(groupOf(c.tab, c.action), QString::fromLatin1(c.group));
        EXPECT_EQ(c.action->text(), QString::fromLatin1(c.caption));
        EXPECT_FALSE(c.action->isEnabled());
        EXPECT_EQ(c.action->statusTip(), c.reason);
    }
    // "New": Event and Photo wait, Entry runs the new-entry command.
    const struct {
        const char* name;
        bool enabled;
    } items[] = {{"lblNewEvent", true}, {"lblNewArticle1", true}, {"lblNewPhoto", false}};
    for (const auto& item : items) {
        auto* button = w.pnlNewPage->findChild<QPushButton*>(QString::fromLatin1(item.name));
        ASSERT_TRUE(button) << item.name;
        EXPECT_EQ(button->isEnabled(), item.enabled) << item.name;
    }
    EXPECT_TRUE(w.pnlNewPage->findChild<QPushButton*>(QStringLiteral("lblNewEvent"))->statusTip().isEmpty());
    int ran = 0;
    QObject::connect(w.acNewArticle, &QAction::triggered, [&] { ++ran; });
    w.dxribMain->showBackstage();
    w.lblNewArticle1->click();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(w.dxribMain->isBackstageShown());
}

// The status bar's alert and print-job counts show only above 0; a click on the alerts opens the
// community site and clears them. Help's community item reads "Visit Velmoor" and runs the same.
TEST_F(MainWindowRibbon, StatusCountsAndTheCommunitySite)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    w.show();
    EXPECT_FALSE(w.dxbbAlertCount->isVisible());
    EXPECT_FALSE(w.dxbbPrintTaskAlert->isVisible());
    w.ShowAlertCount(3);
    w.ShowPrintJobCount(2);
    EXPECT_TRUE(w.dxbbAlertCount->isVisible());
    EXPECT_EQ(w.dxbbAlertCount->text(), QStringLiteral("3 Alerts"));
    EXPECT_EQ(w.dxbbPrintTaskAlert->text(), QStringLiteral("2 print jobs"));
    int visits = 0;
    QObject::connect(dmMainFunction->acBrowseLarkspanSpace, &QAction::triggered, [&] { ++visits; });
    // The site itself is not opened from a test: the command's own handler is replaced.
    QObject::disconnect(dmMainFunction->acBrowseLarkspanSpace, &QAction::triggered, dmMainFunction, nullptr);
    w.dxbbAlertCount->click();
    EXPECT_EQ(visits, 1);
    EXPECT_FALSE(w.dxbbAlertCount->isVisible());
    EXPECT_EQ(w.dxbbAlertCount->text(), QStringLiteral("0 Alerts"));
    ASSERT_TRUE(w.dxblbGoToSNS);
    EXPECT_EQ(w.dxblbGoToSNS->text(), QStringLiteral("Visit Velmoor"));
    w.dxblbGoToSNS->trigger();
    EXPECT_EQ(visits, 2);
}
