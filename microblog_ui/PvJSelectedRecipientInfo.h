#pragma once
// Where a microblog message goes, as the select-recipient wizard leaves it for its caller: target
// accounts each with an optional publishing time, or one account and users of it (replies and direct
// messages). The caller owns it and turns it into publish jobs with BuildPublishTargets.
#include "core/db/PvJPublishRequest.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "platform/DateTime.h"
#include "task_hub/PvJQeTaskHubMessages.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace PvRecipientMode {
inline constexpr std::uint8_t Accounts = 0;
inline constexpr std::uint8_t Users = 1;
} // namespace PvRecipientMode


// Id: the account in account mode, the stored user in user mode. ServerUserId and DisplayName
// are only known for users.
struct TPvJRecipientInfoRec {
    std::int32_t Id = 0;
    QString Name;
    QString DisplayName;
    QString ServerUserId;
    pv::TDateTime ScheduleTime = pv::kDateTimeNotSet;
};
using TPvJRecipientInfoArray = QList<TPvJRecipientInfoRec>;

class TPvJSelectedRecipientInfo {
public:
    // A second recipient of the same id is ignored. The shown text is the name in account mode and
    // "user@account" in user mode, in double quotes, joined by ", ".
    void AddRecipient(std::int32_t id, const QString& name, pv::TDateTime scheduleTime, const QString& serverUserId = QString(),
                      const QString& displayName = QString());
    // No recipients and no display text; the mode and the account stay.
    void Clear();
    // The account's name in double quotes.
    QString GetAccountText() const;
    // {id, time} per recipient.
    void GetAccountsWithSchedule(TPvJAccountWithScheduleInfoArray& accounts) const;
    bool IsEmpty() const { return Recipients.isEmpty(); }

    std::uint8_t Mode = PvRecipientMode::Accounts;
    TPvJRecipientInfoArray Recipients;
    std::int32_t AccountId = 0; // user mode
    QString AccountName;        // user mode
    QString DisplayText;
};

// Appends one status per recipient with the message kind, the account and the time (none counts
// in nowCount); for a direct message the first recipient is the status's target user. asImage is
// always false here. True when there was at least one recipient.
bool BuildPublishTargets(const TPvJSelectedRecipientInfo& info, std::uint8_t messageKind, TPvLkQeTaskPublisMicroBlogStatusArray& targets,
                         int& nowCount, bool& asImage);
