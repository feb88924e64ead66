// What the program connects for the user's own categories: the rename dialog refuses the name of a
// known category (letter case aside) for kind 2, and stops doing so once disconnected.
#include "core/db/DbTestSupport.h"

#include "app/PvJAppArticleCategories.h"
#include "article_library/frmPvJDlgRename.h"
#include "core/ui/PvJLibDlg.h"
#include "publishing/dmArticleCategory.h"

#include <QAction>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Types names into the real rename dialog over a temporary database, first with the category hooks
// connected and then without them.
TEST(ArticleCategoryHooks, RenameKindTwoRefusesAKnownCategory)
{
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    dmQessikDB = db.get();
    TdmArticleCategory module;
    dmArticleCategory = &module;
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_CATEGORY_VIEW (PQZJACV_NAME) values ('Travel')"));
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_CATEGORY_VIEW (PQZJACV_NAME) values ('Ünterwegs')"));
    db->Commit();
    // Reads the rows inserted above into the module; the names have to be stored before this call
    // to be known to the check.
    module.LoadCategories();
    QStringList messages;
    // Collects the message texts and answers OK at once, so no box waits for a user.
    const pv::MessageService previous = pv::setMessageService([&](TPvJMessageRequest& r) {
        messages << r.Text;
        return kMrOk;
    });

    PvJConnectArticleCategories();
    // Surrounding blanks and letter case do not matter, so "  TRAVEL " is refused. "Trave" passes
    // because the whole name has to match, and the last names but one pass because no such rows
    // were inserted.
    const struct {
        const char* typed;
        bool refused;
    } cases[] = {
        {"travel", true}, {"  TRAVEL ", true}, {"Ünterwegs", true}, {"Uncategorized", false}, {"All Categories", false}, {"Trave", false},
    };
    for (const auto& c : cases) {
        messages.clear();
        TfrmPvJDlgRename dlg;
        // Queued before Execute, since that call blocks in its own event loop and the typing has
        // to happen inside it.
        QTimer::singleShot(0, &dlg, [&] {
            dlg.edtName->setText(QString::fromUtf8(c.typed));
            dlg.acOk->trigger();
            // A refused name leaves the dialog open. The second name then closes it, so a refused
            // case also ends with result 1 and "Fresh".
            if (dlg.isVisible()) {
                dlg.edtName->setText(QStringLiteral("Fresh"));
                dlg.acOk->trigger();
            }
        });
        const int result = dlg.Execute(QStringLiteral("Jotara Category Name"), QStringLiteral("Category Name:"), 0, 2,
                                       QStringLiteral("Category Name"), QString());
        EXPECT_EQ(result, 1) << c.typed;
        EXPECT_EQ(dlg.NewName, c.refused ? QStringLiteral("Fresh") : QString::fromUtf8(c.typed)) << c.typed;
        EXPECT_EQ(messages, c.refused ? QStringList{"The collection name already exist. Please use another name."} : QStringList{})
            << c.typed;
    }

    // With the hooks gone, "Travel" is accepted at the first try although the category is still
    // loaded.
    PvJDisconnectArticleCategories();
    messages.clear();
    TfrmPvJDlgRename dlg;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.edtName->setText(QStringLiteral("Travel"));
        dlg.acOk->trigger();
    });
    EXPECT_EQ(dlg.Execute(QStringLiteral("Jotara Category Name"), QStringLiteral("Category Name:"), 0, 2, QStringLiteral("Category Name"),
                          QString()),
              1);
    EXPECT_TRUE(messages.isEmpty());

    // The service set above refers to the local message list, so it must not stay in place after
    // the test.
    pv::setMessageService(previous);
    dmArticleCategory = nullptr;
    dmQessikDB = nullptr;
}

} // namespace
