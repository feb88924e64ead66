#pragma once
// The manager's answers given at once: addresses of users and statuses, reply and retweet rules,
// and the users a text mentions.
#include "microblog_service/runtime/PvLkMicroBlogManagerTypes.h"

namespace PvMicroBlogManagerAnswers {
// Empty for a service without home pages.
QString UserHomepage(const TPvLkMicroBlogGetUserHomepageRec& rec);
QString StatusPermalink(const TPvLkMicroBlogGetStatusPermalinkRec& rec);
// Services without rules leave the record as it was.
void ServerAdditionalInfo(std::int32_t service, TPvLkMicroBlogServerAdditionalInfoRec& info);
QStringList MentionedUsers(std::int32_t service, const QString& text);
} // namespace PvMicroBlogManagerAnswers
