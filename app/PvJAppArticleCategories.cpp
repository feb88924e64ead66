/*
 * Installs and clears the rename dialog's duplicate test for kind 2, which trims the typed name
 * and counts it as taken when a user category id above 0 is found.
 */
#include "app/PvJAppArticleCategories.h"

#include "article_library/frmPvJDlgRename.h"
#include "publishing/dmArticleCategory.h"

void PvJConnectArticleCategories()
{
    TfrmPvJDlgRename::SetDuplicateTest(
        2, {[](std::int64_t, const QString& name) { return dmArticleCategory && dmArticleCategory->FindUserCategoryId(name.trimmed()) > 0; },
            QStringLiteral("The collection name already exist. Please use another name.")});
}

void PvJDisconnectArticleCategories()
{
    TfrmPvJDlgRename::SetDuplicateTest(2, {});
}
