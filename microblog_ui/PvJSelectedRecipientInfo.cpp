/*
 * Collects the chosen recipients together with a readable text of them, then turns them into
 * publish records. AddRecipient keeps the list and DisplayText in step, and BuildPublishTargets
 * reads the mode to decide whether a recipient's id is an account or a user.
 */
#include "microblog_ui/PvJSelectedRecipientInfo.h"

#include <algorithm>

// In user mode AccountName must be set before the first call, as the text is built here and is not
// rebuilt when the name changes.
void TPvJSelectedRecipientInfo::AddRecipient(std::int32_t id, const QString& name, pv::TDateTime scheduleTime, const QString& serverUserId,
                                             const QString& displayName)
{
    if (std::any_of(Recipients.cbegin(), Recipients.cend(), [id](const TPvJRecipientInfoRec& r) { return r.Id == id; }))
        return;
    TPvJRecipientInfoRec recipient;
    recipient.Id = id;
    recipient.Name = name;
    recipient.DisplayName = displayName;
    recipient.ServerUserId = serverUserId;
    recipient.ScheduleTime = scheduleTime;
    Recipients.append(recipient);
    const QString shown = Mode == PvRecipientMode::Users ? QStringLiteral("%1@%2").arg(name, AccountName) : name;
    // The size is tested after the append, so the first recipient gets no separator.
    if (Recipients.size() > 1)
        DisplayText += QStringLiteral(", ");
    DisplayText += QLatin1Char('"') + shown + QLatin1Char('"');
}

void TPvJSelectedRecipientInfo::Clear()
{
    Recipients.clear();
    DisplayText.clear();
}

QString TPvJSelectedRecipientInfo::GetAccountText() const
{
    return QLatin1Char('"') + AccountName + QLatin1Char('"');
}

void TPvJSelectedRecipientInfo::GetAccountsWithSchedule(TPvJAccountWithScheduleInfoArray& accounts) const
{
    accounts.clear();
    for (const TPvJRecipientInfoRec& r : Recipients)
        accounts.append({r.Id, r.ScheduleTime});
}

bool BuildPublishTargets(const TPvJSelectedRecipientInfo& info, std::uint8_t messageKind, TPvLkQeTaskPublisMicroBlogStatusArray& targets,
                         int& nowCount, bool& asImage)
{
    // The count starts again at 0, while targets is only appended to and keeps what it held.
    nowCount = 0;
    asImage = false;
    const bool users = info.Mode == PvRecipientMode::Users;
    for (const TPvJRecipientInfoRec& recipient : info.Recipients) {
        TPvLkQeTaskPublisMicroBlogStatusRec status;
        status.StatusKind = messageKind;
        // In user mode recipient.Id is a stored user, so the publishing account has to come from
        // info.
        status.AccountId = users ? info.AccountId : recipient.Id;
        // A user's time is the time the wizard set on the account: a scheduled direct message keeps it.
        status.ScheduleTime = recipient.ScheduleTime;
        if (messageKind == PvHubStatusKind::DirectMessage && !info.Recipients.isEmpty()) {
            const TPvJRecipientInfoRec& to = info.Recipients.first();
            status.ReplyTo.UserId = to.ServerUserId;
            status.ReplyTo.Username = to.Name;
            status.ReplyTo.DisplayName = to.DisplayName;
        }
        // With three recipients of which one has a time, nowCount ends at 2.
        if (!pv::isDateTimeSet(status.ScheduleTime))
            ++nowCount;
        targets.append(status);
    }
    return !info.Recipients.isEmpty();
}
