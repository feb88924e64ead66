/*
 * Asks whether to set up the community account and, on Yes, hands over to a replaceable set-up
 * function held in a function-local static.
 */
#include "blog_accounts/PvJCommunityAccountSetup.h"

#include "core/ui/PvJLibDlg.h"

#include <QString>

std::function<int(QWidget* owner)>& CommunityAccountSetupRunner()
{
    static std::function<int(QWidget*)> runner;
    return runner;
}

bool AskCommunityAccountQuestion(QWidget* owner)
{
    return AskYesNo(QStringLiteral("To share your feeling and thoughts with other members of web jotara community, you will "
                                   "need to set up your web jotara account first. Do you want to set up now?"),
                    owner)
           == kMrYes;
}

bool AskSetUpCommunityAccount(QWidget* owner)
{
    if (!AskCommunityAccountQuestion(owner))
        return false;
    // Tested before the call because calling an empty std::function throws; the user gets a
    // message instead.
    if (!CommunityAccountSetupRunner()) {
        ShowInfoMessage(QStringLiteral("The web jotara account cannot be set up here yet."), owner);
        return false;
    }
    return CommunityAccountSetupRunner()(owner) == kMrOk;
}
