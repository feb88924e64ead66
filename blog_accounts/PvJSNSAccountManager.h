#pragma once
// The community account manager, owned by the application controller.
#include "blog_accounts/PvQjBlogAccountInfoRec.h"
#include "task_hub/PvJCommunityRecords.h"

#include <QString>
#include <vector>

class TPvJSNSAccountManager {
public:
    TPvJSNSAccountManager() = default;
    TPvJSNSAccountManager(const TPvJSNSAccountManager&) = delete;
    TPvJSNSAccountManager& operator=(const TPvJSNSAccountManager&) = delete;

    // With skipRead false the stored option is read first; the state is applied and returned.
    bool LoadEnabledOption(bool skipRead)
    {
        (void)skipRead;
        return Enabled;
    }
    // Reads the stored community account (blog account 1) from the open database into Account;
    // false when there is none or no database is open, the held account then stays as it was. The
    // community host's notices are then planned for the account, or for everybody without one.
    bool LoadAccount(bool version4300);
    // Plans the community host's notices for everybody (account -1, no credentials).
    void AddAnonymousPlanningTask();

    // Stores the community account and its journals in the open database (see
    // TPvQjBlogAccountStore::SaveCommunityAccount); on success it becomes the held account.
    bool SaveCommunityAccount(const TPvQjBlogAccountInfoRec& account, const std::vector<TPvLkCommunityBlogRec>& blogs,
                              bool isNew, QString& error);

    void SetAccount(const TPvQjBlogAccountInfoRec& account) { m_account = account; }
    const TPvQjBlogAccountInfoRec& Account() const { return m_account; }
    bool HasAccount() const { return !m_account.UserName.isEmpty(); }

    bool Enabled = true;

private:
    TPvQjBlogAccountInfoRec m_account;
};
