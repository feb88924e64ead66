// "Backup" of the global actions: off while the program has not given it "Post Backup"; without a
// blog account it offers to set one up (Yes runs the account wizard for a new account, No nothing).
#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmMyArticle.h"
#include "core/ui/PvJLibDlg.h"
#include "main_window/dmMainFunction.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

TEST(PostBackupCommand, WaitsForTheWizardAndOffersAnAccountFirst)
{
    ASSERT_EQ(dmMyArticle, nullptr); // no blog account known
    {
        TdmMainFunction functions;
        EXPECT_FALSE(functions.acImportBlog->isEnabled());
        EXPECT_FALSE(functions.acImportBlog->statusTip().isEmpty());
    }
    int backups = 0;
    QList<int> accountModes;
    TdmMainFunction::PostBackupWizardRunner() = [&](QWidget*) { return ++backups, 1; };
    PvJBlogAccountWizardRunner() = [&](QWidget*, int mode, int, const QString&, bool& saved) {
        accountModes << mode;
        saved = false;
        return 2;
    };
    QStringList asked;
    int answer = kMrNo;
    auto previous = pv::setMessageService([&](TPvJMessageRequest& r) {
        asked << r.Text;
        return answer;
    });
    {
        TdmMainFunction functions;
        dmMainFunction = &functions;
        ASSERT_TRUE(functions.acImportBlog->isEnabled());
        EXPECT_EQ(functions.acImportBlog->text(), QStringLiteral("Backup"));
        functions.acImportBlog->trigger();
        answer = kMrYes;
        functions.acImportBlog->trigger();
        dmMainFunction = nullptr;
    }
    pv::setMessageService(previous);
    TdmMainFunction::PostBackupWizardRunner() = {};
    PvJBlogAccountWizardRunner() = {};
    const QString question = QStringLiteral("You have not yet set up your blog account. Do you want to set up now?");
    EXPECT_EQ(asked, (QStringList{question, question}));
    EXPECT_EQ(accountModes, QList<int>{0});
    EXPECT_EQ(backups, 0);
}

} // namespace
