#pragma once
// The manager's answers given at once: addresses of users and statuses, reply and retweet rules,
// the users a text mentions and the services offered.
#include "microblog_service/runtime/PvLkMicroBlogManagerTypes.h"

#include "companion/PvLkSystemRes/PvLkSystemResIntf.h"

namespace PvMicroBlogManagerAnswers {
// Empty for a service without home pages.
QString UserHomepage(const TPvLkMicroBlogGetUserHomepageRec& rec);
QString StatusPermalink(const TPvLkMicroBlogGetStatusPermalinkRec& rec);
// Services without rules leave the record as it was.
void ServerAdditionalInfo(std::int32_t service, TPvLkMicroBlogServerAdditionalInfoRec& info);
QStringList MentionedUsers(std::int32_t service, const QString& text);
// The service codes offered for a host kind, in the order they are shown.
QList<std::int32_t> ServicesForHostKind(std::uint8_t hostKind);
// Appends one row: the icon copied when given, the rules copied.
int AddMicroBlogServerInfo(TPvLkMicroBlogServerInfoArray& list, std::int32_t service, const QString& name,
                           const QByteArray* icon, const TPvLkMicroBlogServerAdditionalInfoRec& info,
                           const QString& text1, const QString& text2, const QString& text3);
// The services of the host kind that the descriptions name, each with its first description and
// its rules; a service without a description is left out.
TPvLkMicroBlogServerInfoArray SupportedMicroBlogs(std::uint8_t hostKind, const TPvLkSupportedMicroBlogInfoArray& descriptions);
} // namespace PvMicroBlogManagerAnswers
