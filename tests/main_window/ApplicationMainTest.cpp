// The application module's services: what may be opened, the embedded-window list and the helpers.
#include "common/TestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "main_window/dmApplicationMain.h"
#include "main_window/frmPvJWizardVersionCheck.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Catches what the desktop would be asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened << url.toString(); }

private:
    static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file", "ftp", "javascript", "smb"};
};

class ApplicationMain : public ::testing::Test {
protected:
    void TearDown() override { TdmApplicationMain::ForgetLocalPaths(); }
    TdmApplicationMain module;
    UrlCatcher catcher;
    pvtest::TempFolder folder;
};

TEST_F(ApplicationMain, OpensOnlyWebAndMailAddressesAndThePathsTheProgramWrote)
{
    const QString written = folder.file(QStringLiteral("export/entry.html"));
    QDir().mkpath(folder.file(QStringLiteral("export")));
    QFile(written).open(QIODevice::WriteOnly);
    const QString other = folder.file(QStringLiteral("other.sh"));
    QFile(other).open(QIODevice::WriteOnly);
    TdmApplicationMain::AllowLocalPath(folder.file(QStringLiteral("export")));
    struct Case {
        QString text;
        bool opened;
        QString url;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.org/a?b=1"), true, QStringLiteral("https://example.org/a?b=1")},
        {QStringLiteral("  http://example.org/  "), true, QStringLiteral("http://example.org/")},
        {QStringLiteral("mailto:someone@example.org?subject=Hi%20there"), true,
         QStringLiteral("mailto:someone@example.org?subject=Hi%20there")},
        {written, true, QUrl::fromLocalFile(written).toString()},
        {QUrl::fromLocalFile(written).toString(), true, QUrl::fromLocalFile(written).toString()},
        {other, false, {}},
        {folder.file(QStringLiteral("export/../other.sh")), false, {}},
        {QStringLiteral("/etc/passwd"), false, {}},
        {QStringLiteral("ftp://example.org/x"), false, {}},
        {QStringLiteral("javascript:alert(1)"), false, {}},
        {QStringLiteral("smb://host/share"), false, {}},
        {QStringLiteral("rm -rf ~"), false, {}},
        {QString(), false, {}},
    };
    for (const Case& c : cases) {
        catcher.opened.clear();
        EXPECT_EQ(module.OpenURL(c.text), c.opened) << c.text.toStdString();
        EXPECT_EQ(catcher.opened, c.opened ? QStringList{QUrl(c.url).toString()} : QStringList{}) << c.text.toStdString();
    }
}

TEST_F(ApplicationMain, DelayedOpeningWaitsForTheEventLoop)
{
    EXPECT_TRUE(module.OpenURL(QStringLiteral("https://example.org/post"), true));
    EXPECT_TRUE(catcher.opened.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(catcher.opened.size(), 1, 10000);
    EXPECT_EQ(catcher.opened.first(), QStringLiteral("https://example.org/post"));
}

TEST_F(ApplicationMain, ExplorerSelectOpensTheHoldingFolderOfAnAllowedPath)
{
    QDir().mkpath(folder.file(QStringLiteral("backup")));
    const QString file = folder.file(QStringLiteral("backup/db.pvbackup"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(module.OpenExplorerSelect(file));
    TdmApplicationMain::AllowLocalPath(file);
    EXPECT_TRUE(module.OpenExplorerSelect(file));
    EXPECT_EQ(catcher.opened, QStringList{QUrl::fromLocalFile(folder.file(QStringLiteral("backup"))).toString()});
}

TEST_F(ApplicationMain, DialogWindowsAreRemovedFromTheEnd)
{
    QWidget a, b;
    module.AddDialogWindow({0, &a});
    module.AddDialogWindow({1, &b});
    module.AddDialogWindow({2, &a});
    module.RemoveDialogWindow({0, &a});
    ASSERT_EQ(module.DialogWindows().size(), 2);
    EXPECT_EQ(module.DialogWindows().at(0).Mode, 0);
    EXPECT_EQ(module.DialogWindows().at(1).Mode, 1);
    module.RemoveDialogWindow({0, &a});
    module.RemoveDialogWindow({0, &a}); // none left: nothing happens
    ASSERT_EQ(module.DialogWindows().size(), 1);
    EXPECT_EQ(module.DialogWindows().at(0).Handle, &b);
}

// Lower folders report their embedded windows through the handlers the attached module installs.
TEST(ApplicationMainAttached, KeepsWhatLowerFoldersReportUntilDestroyed)
{
    QWidget view;
    {
        TdmApplicationMain attached;
        attached.AttachApplication();
        EXPECT_EQ(PvJAddDialogWindow({4, &view}), 0);
        ASSERT_EQ(attached.DialogWindows().size(), 1);
        EXPECT_EQ(attached.DialogWindows().at(0).Mode, 4);
        PvJRemoveDialogWindow({4, &view});
        EXPECT_TRUE(attached.DialogWindows().isEmpty());
    }
    EXPECT_EQ(PvJAddDialogWindow({4, &view}), -1); // gone with its module
}

// Hints that keep "|" as "{PVPIPE}" show with the bar once the module is attached; others as set.
TEST(ApplicationMainAttached, HintsShowTheirBars)
{
    TdmApplicationMain attached;
    attached.AttachApplication();
    QWidget widget;
    widget.resize(100, 40);
    widget.show();
    const struct {
        QString tip;
        QString shown;
    } cases[] = {
        {QStringLiteral("Cell 0 a{PVPIPE}b"), QStringLiteral("Cell 0 a|b")},
        {QStringLiteral("{PVPIPE}"), QStringLiteral("|")},
        {QStringLiteral("plain hint"), QStringLiteral("plain hint")},
    };
    for (const auto& c : cases) {
        QToolTip::hideText();
        widget.setToolTip(c.tip);
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&widget, &help);
        EXPECT_EQ(QToolTip::text(), c.shown) << c.tip.toStdString();
    }
    QToolTip::hideText();
}

TEST(ApplicationMainHelpers, TextAndDates)
{
    EXPECT_EQ(TdmApplicationMain::HintText(QStringLiteral("a{PVPIPE}b{PVPIPE}")), QStringLiteral("a|b|"));
    EXPECT_TRUE(TdmApplicationMain::HintText(QString()).isEmpty());
    EXPECT_EQ(TdmApplicationMain::EscapeAmpersands(QStringLiteral("Tom & Jerry && co")), QStringLiteral("Tom && Jerry &&&& co"));
    const QDateTime t(QDate(2024, 2, 29), QTime(12, 34, 56, 789));
    EXPECT_EQ(TdmApplicationMain::TruncateToMinute(t), QDateTime(QDate(2024, 2, 29), QTime(12, 34)));
    TdmApplicationMain::CopyTextToClipboard(QStringLiteral("copied text"));
    EXPECT_EQ(TdmApplicationMain::GetClipboardText(), QStringLiteral("copied text"));
}

// Secondary forms close; each editor is asked its own question (the answer decides), and a refusal
// stops the walk with the rest left open. Without asking, every editor closes.
TEST_F(ApplicationMain, CloseAllEditorsAsksEachEditorAndStopsAtTheFirstRefusal)
{
    const struct {
        const char* what;
        bool askSave;
        int answer;
        bool result;
        int questions;
        int editorsLeft;
    } cases[] = {
        {"don't save", true, kMrNo, true, 2, 0},
        {"cancel at the first", true, kMrCancel, false, 1, 2},
        {"without asking", false, kMrCancel, true, 0, 0},
    };
    for (const auto& c : cases) {
        int questions = 0;
        auto previous = pv::setMessageService([&](TPvJMessageRequest&) {
            ++questions;
            return c.answer;
        });
        QPointer<TfrmPvJDlgAbout> about = new TfrmPvJDlgAbout;
        about->show();
        QList<QPointer<TfrmPvJRichTextEditor>> editors;
        for (int i = 0; i < 2; ++i) {
            auto* editor = new TfrmPvJRichTextEditor;
            editor->show();
            editor->SetModified(true);
            editors << editor;
        }
        EXPECT_EQ(module.CloseAllEditors(c.askSave), c.result) << c.what;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(about.isNull() || !about->isVisible()) << c.what;
        EXPECT_EQ(questions, c.questions) << c.what;
        int left = 0;
        for (const auto& e : editors)
            left += e && e->isVisible() ? 1 : 0;
        EXPECT_EQ(left, c.editorsLeft) << c.what;
        for (const auto& e : editors)
            if (e) {
                e->CloseFromApplication();
            }
        pv::setMessageService(previous);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Nothing open: true at once.
    EXPECT_TRUE(module.CloseAllEditors(true));
}

} // namespace

#include "ApplicationMainTest.moc"
