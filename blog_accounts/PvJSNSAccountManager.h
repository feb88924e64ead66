#pragma once
// The community account manager, owned by the application controller: holds the community account
// (blog account 1 on the community host), plans its notices, spreads the community option to its
// observers and runs the account set-up from the sign-in window.
#include "companion/PvQjDBTask/PvQjBlogAccountRecords.h"
#include "core/db/PvJSubject.h"
#include "task_hub/PvJCommunityRecords.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Told the community option's value (1 on, 0 off) each time it is applied.
class TPvJSNSAccountUpdateObserver : public TPvJObserver {
public:
    std::function<void(std::uint8_t value)> OnUpdate;
    void Update(std::uint8_t value)
    {
        if (OnUpdate)
            OnUpdate(value);
    }
};

// Keeps the last applied value and hands it to every observer.
class TPvJSNSAccountUpdateSubject : public TPvJSubject {
public:
    void Apply(std::uint8_t value);
    std::uint8_t Value() const { return m_value; }

protected:
    void UpdateObserver(TPvJObserver* observer) override;

private:
    std::uint8_t m_value = 1;
};

class TPvJSNSAccountManager {
public:
    TPvJSNSAccountManager();
    ~TPvJSNSAccountManager();
    TPvJSNSAccountManager(const TPvJSNSAccountManager&) = delete;
    TPvJSNSAccountManager& operator=(const TPvJSNSAccountManager&) = delete;

    // Reads "ENABLE_WEB_JOTARA" (default 1) unless told to skip, then applies the value to every
    // observer and returns it.
    std::uint8_t LoadEnabledOption(bool skipRead);
    void ApplyEnabled(std::uint8_t value);
    // Reads the stored community account into Account (withResult: the whole row with its secrets
    // opened; without: the columns of the oldest layouts); false when there is none or no database
    // is open (the held account then stays as it was). The community host's notices are then
    // planned for the account, or for everybody without one.
    bool LoadAccount(bool withResult);
    // Plans the community host's notices for everybody (account -1, no credentials).
    void AddAnonymousPlanningTask();

    // The community invitation address for the account's user key; empty while the community
    // service is not configured.
    void GetInviteURL(QString& url) const;
    // Runs the sign-in window's community pages with the record (the known account copied in
    // first); true when they ended with the account saved, the record then holding it.
    bool RunAccountSetup(TPvLkBlogAccountCompleteInfoRec& info);
    // Filled by the program: the sign-in window's community mode.
    static std::function<bool(TPvLkBlogAccountCompleteInfoRec& info)>& AccountSetupRunner();

    TPvJSNSAccountUpdateObserver* CreateObserver();
    void FreeObserver(TPvJSNSAccountUpdateObserver* observer);

    void SetAccountName(const QString& name) { m_account.Name = name; }
    void SetPassword(const QString& password) { m_account.Password = password; }
    void SetAccount(const TPvQjBlogAccountInfoRec& account) { m_account = account; }
    const TPvQjBlogAccountInfoRec& Account() const { return m_account; }
    bool HasAccount() const { return !m_account.UserName.isEmpty(); }
    // The community user key; empty without an account.
    QString CommunityUserText() const { return m_account.UserKey; }

    bool OptionApplied = true;
    TPvJSNSAccountUpdateSubject& Subject() { return m_subject; }

private:
    TPvQjBlogAccountInfoRec m_account;
    TPvJSNSAccountUpdateSubject m_subject;
};
