// Article templates: listing and deleting, through the data module and the Template Setup dialog.
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "editor/dmTemplate.h"
#include "editor/frmPvJDlgSelectTemplate.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Runs the data module and the dialog against a temporary database. Message boxes are replaced by
// a function that notes the text in asked and returns answer, so a test chooses the button
// beforehand and reads the questions afterwards.
class Templates : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        data.SetDatabase(db.get());
        pv::setMessageService([this](TPvJMessageRequest& r) {
            asked << r.Text;
            return answer;
        });
    }
    // The message function holds a pointer to this fixture and must be removed before the fixture
    // is destroyed.
    void TearDown() override { pv::setMessageService({}); }

    void add(const QString& title)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_TEMPLATE (PQZJTP_TEMPLATE_TITLE, PQZJTP_TEMPLATE_CONTENT) values (?, ?)"),
                    {title, QByteArray("content")});
        // Committed at once, so that a test doesn't enter the dialog with a transaction of its own
        // still open.
        db->Commit();
    }
    // Reads the table itself, while listed reads the widget; comparing both shows whether the
    // dialog and the database agree.
    QStringList stored() { return queryRows(db->connectionName(), QStringLiteral("select PQZJTP_TEMPLATE_TITLE from PV_QZJ_TEMPLATE order by 1")); }
    QStringList listed(const TfrmPvJDlgSelectTemplate& dlg)
    {
        QStringList titles;
        for (int i = 0; i < dlg.cxgTemplateList->count(); ++i)
            titles << dlg.cxgTemplateList->item(i)->text();
        return titles;
    }
    std::unique_ptr<TfrmPvJDlgSelectTemplate> setupDialog()
    {
        // The templates are loaded before the dialog is built on them, so a test has to add its
        // rows before calling this.
        data.LoadTemplates();
        auto dlg = std::make_unique<TfrmPvJDlgSelectTemplate>(nullptr, &data);
        // The unique_ptr owns the dialog; if closing it deleted it too, it would be destroyed
        // twice.
        dlg->setAttribute(Qt::WA_DeleteOnClose, false);
        dlg->PrepareMode(true, true);
        return dlg;
    }

    // Members are destroyed in reverse order: first the data module, then the database connection
    // it uses, and the temporary file last.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    TdmTemplate data;
    QStringList asked;
    int answer = kMrYes;
};

TEST_F(Templates, EmptyListDisablesEverythingButClose)
{
    auto dlg = setupDialog();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Template Setup"));
    EXPECT_FALSE(dlg->acOk->isEnabled());
    EXPECT_FALSE(dlg->acEditTemplate->isEnabled());
    EXPECT_FALSE(dlg->acDeleteTemplate->isEnabled());
    EXPECT_FALSE(dlg->cxbtnCreate->isEnabled());
    // isHidden tells whether the button itself was hidden. isVisible would be false for both
    // buttons as long as the dialog is not shown.
    EXPECT_TRUE(dlg->cxbtnCreate->isHidden());
    EXPECT_FALSE(dlg->btnClose->isHidden());
    EXPECT_TRUE(dlg->btnCancel->isHidden());
    EXPECT_EQ(dlg->gbPreview->title(), QStringLiteral("No Selected Template"));
}

TEST_F(Templates, DeleteAsksAndRemovesTheRowOnlyAfterTheDatabase)
{
    add(QStringLiteral("Diary"));
    add(QStringLiteral("Recipe"));
    auto dlg = setupDialog();
    ASSERT_EQ(listed(*dlg), (QStringList{QStringLiteral("Diary"), QStringLiteral("Recipe")}));
    EXPECT_TRUE(dlg->acDeleteTemplate->isEnabled());

    answer = kMrNo;
    dlg->cxgTemplateList->setCurrentRow(1);
    dlg->acDeleteTemplate->trigger();
    // With No as the answer the question is the only message, and both rows stay in the table.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Do you want to delete \"Recipe\"?")});
    EXPECT_EQ(stored().size(), 2);

    answer = kMrYes;
    dlg->cxgTemplateList->setCurrentRow(1);
    dlg->acDeleteTemplate->trigger();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("Diary")});
    EXPECT_EQ(listed(*dlg), QStringList{QStringLiteral("Diary")});
    // The row has to be gone from the table, the list and the loaded data set alike.
    EXPECT_EQ(data.cdsTemplate().recordCount(), 1);
}

TEST_F(Templates, ATemplateDeletedElsewhereIsToldAndTheListReloaded)
{
    add(QStringLiteral("Gone"));
    add(QStringLiteral("Kept"));
    auto dlg = setupDialog();
    // Deletes behind the back of the dialog, which has already loaded its list and still shows
    // Gone in row 0.
    db->Execute(QStringLiteral("delete from PV_QZJ_TEMPLATE where PQZJTP_TEMPLATE_TITLE = 'Gone'"));
    db->Commit();
    dlg->cxgTemplateList->setCurrentRow(0);
    dlg->acDeleteTemplate->trigger();
    // The question comes first and the notice second. ASSERT stops here if the notice is missing,
    // because asked[1] is read next.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], QStringLiteral("The template \"Gone\" no longer exists."));
    EXPECT_EQ(listed(*dlg), QStringList{QStringLiteral("Kept")});
}

TEST_F(Templates, AFailingDeleteKeepsTheRowAndRollsBack)
{
    add(QStringLiteral("Locked"));
    db->Execute(QStringLiteral("create exception PV_TEST_LOCKED 'locked by test'"));
    // The exception is committed before the trigger that names it is created, and the trigger
    // before the dialog tries to delete.
    db->Commit();
    db->Execute(QStringLiteral("create trigger PV_TEST_NO_DELETE for PV_QZJ_TEMPLATE before delete as begin exception PV_TEST_LOCKED; end"));
    db->Commit();
    auto dlg = setupDialog();
    dlg->acDeleteTemplate->trigger();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains(QStringLiteral("locked by test"))) << asked[1].toStdString();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("Locked")});
    EXPECT_EQ(listed(*dlg), QStringList{QStringLiteral("Locked")});
    // The failed delete must not leave its transaction open, or later work would run inside it.
    EXPECT_FALSE(db->InTransaction());
}

} // namespace
