// The least editor window over a real database: New Entry, type, save, close, Open Entry; a failed
// save says why and keeps the window open and modified; closing asks to save changes.
#include "../editor/ArticleTestSupport.h"
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"

#include <QApplication>
#include <QStackedWidget>
#include <QLineEdit>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class RichTextEditorWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        pv::setServiceLibraryFolder(QStringLiteral(PV_BIN_DIR));
        for (const char* lib : {"PvQjDBTask", "PvLkHTMLTask", "PvSystemService", "PvLkImageRes", "PvInetService", "PvLkSystemRes"})
            LoadServiceLibrary(QString::fromLatin1(lib));
    }
    void SetUp() override
    {
        ASSERT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        edtest::AddUnfiledCollection(file.path());
        TfrmPvJRichTextEditor::Register();
        utils = std::make_unique<TdmArticleManagerUtils>();
        dmArticleManagerUtils = utils.get();
        utils->SetAuthenticateToken(token);
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer;
        });
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w)) {
                answer = kMrNo;
                form->close();
            }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dmArticleManagerUtils = nullptr;
        utils.reset();
        pv::setMessageService(previous);
        TdmArticleManagerUtils::SetWindowOpener({});
    }

    static TfrmPvJRichTextEditor* LastWindow()
    {
        TfrmPvJRichTextEditor* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w); form && form->isVisible())
                found = form;
        return found;
    }

    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> dbTask = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    std::unique_ptr<TdmArticleManagerUtils> utils;
    pv::MessageService previous;
    QStringList messages;
    int answer = kMrYes;
};

TEST_F(RichTextEditorWindow, NewSaveCloseAndOpenAgain)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->TitleEdit()->setText(QStringLiteral("Tuesday"));
    // The editor's view fills the window's edit area, whatever parent the engine gave it.
    QWidget* area = form->centralWidget()->findChild<QStackedWidget*>()->currentWidget();
    ASSERT_FALSE(area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    form->resize(800, 600);
    QApplication::processEvents();
    EXPECT_GT(area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).first()->height(), area->height() / 2);
    form->Task()->InsertText(QStringLiteral("Rain all day"), false);
    EXPECT_TRUE(form->IsModified());
    ASSERT_TRUE(form->Save());
    EXPECT_FALSE(form->IsModified());
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    const std::int32_t id = p->GetArticleId();
    p = {};
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(messages.isEmpty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    utils->OpenArticle(id);
    form = LastWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->TitleEdit()->text(), QStringLiteral("Tuesday"));
    QString text;
    form->Task()->GetProperties(p);
    EXPECT_EQ(p->GetPlainText().trimmed(), QStringLiteral("Rain all day"));
}

TEST_F(RichTextEditorWindow, FailedSaveSaysWhyAndClosingAsks)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->Task()->InsertText(QStringLiteral("not lost"), false);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    p->SetCollectionId(555555); // the collection went away meanwhile
    EXPECT_FALSE(form->Save());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("collection"))) << messages[0].toStdString();
    EXPECT_TRUE(form->IsModified());
    EXPECT_TRUE(p->IsNew());

    // Closing asks; Cancel keeps the window, and a save that fails again keeps it too.
    messages.clear();
    answer = kMrCancel;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    answer = kMrYes;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    // With the collection back, Yes saves and closes.
    p->SetCollectionId(-2);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(p->IsNew());
}

} // namespace
