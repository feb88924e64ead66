// The account wizard's structure: its pages and their texts, the add path's Back and Next, Cancel by
// caption kind and running step, the progress page, the community question of adding, one wizard at
// a time, "Email us..." and the two pickers.
#include "WizardFixture.h"

#include "blog_accounts/ui/framCustomBSP.h"
#include "blog_accounts/ui/framCustomBlogServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

using namespace wizardtest;

namespace {

class WizardStructure : public WizardFixture {};

TEST_F(WizardStructure, EveryPageIsBuiltAtItsIndexWithItsControls)
{
    auto* w = new TfrmPvJWizardBlogAccount();
    EXPECT_EQ(w->cxpcWizardPage->count(), int(TfrmPvJWizardBlogAccount::pgCount));
    struct Case {
        int page;
        QWidget* control;
    };
    const Case cases[] = {
        {0, w->rbAddAccount}, {1, w->lblStatus}, {2, w->framBlogServer}, {3, w->edtAccountName}, {3, w->edtPassword},
        {4, w->pnlBlogListTree}, {7, w->edtBlogUrl}, {8, w->sePort}, {9, w->grdAccounts}, {10, w->rbAssignStorage},
        {11, w->rbSpecifyService}, {12, w->lblSpecialHint}, {14, w->cbFileTypes}, {15, w->rbCustomDomain}, {16, w->framBSP},
        {18, w->chkBackupComments}, {19, w->rbRefreshBackup}, {20, w->lblAuthorization}, {24, w->rbConfigureWebJotara},
        {25, w->edtSNSPassword}, {26, w->rbUseExistingSNS}, {27, w->edtSignUpActualName}, {28, w->rbRetrieveWebJotara},
        {29, w->rbPrivate}, {30, w->pnlCommunityTree}, {31, w->rbSignUpOstrel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(c.control);
        EXPECT_TRUE(w->cxpcWizardPage->widget(c.page)->isAncestorOf(c.control));
    }
    EXPECT_EQ(w->edtAccountName->maxLength(), 50);
    EXPECT_EQ(w->edtUserName->maxLength(), 100);
    EXPECT_EQ(w->edtPassword->maxLength(), 50);
    EXPECT_EQ(w->edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->sePort->maximum(), 99999999);
    EXPECT_EQ(w->lblStatus->text(), "Initializing...");
    EXPECT_TRUE(w->rbPublic->isChecked());
    delete w;
}

} // namespace
