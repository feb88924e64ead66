#pragma once
// The request rules of the listings: for a service and a column of the endpoint table, the
// address with its target part and paging query, and whether the since-id travels in the
// request instead. Names and ids written into addresses are percent-encoded UTF-8 ("/" too); the
// paging markers ("%d", "%s") stay for the API client.
#include "microblog_service/runtime/PvMicroBlogEndpoints.h"

#include <QString>
#include <cstdint>

// The triple by which requests and accounts name a microblog user.
struct TPvJMBMUserNameInfoRec {
    QString UserId;
    QString UserName;   // the login handle
    QString ScreenName; // the display name
};

struct TPvMBListAddressRec {
    QString Url;           // empty: the service lacks the operation
    bool SinceIdInRequest = false;
};

struct TPvMBListRequestInput {
    std::int32_t Service = 0;
    int Column = 0;
    QString SinceId;
    std::int32_t Count = 0;
    TPvJMBMUserNameInfoRec Target;  // the user listed (specific timelines, friends, followers)
    TPvJMBMUserNameInfoRec Account; // the account's own triple
    QString StatusId;               // the status whose comments are read
    std::int64_t NowMs = 0;         // the current time in Unix milliseconds (NetEase Weibo's cursors)
};

// A single-item request: its address and the values that travel in the record's own fields
// (a status, message or user id, a target, the two users of a friendship test).
struct TPvMBItemAddressRec {
    QString Url;    // empty: the service lacks the operation, or no identifier fits
    QString Value;  // the record's id or target field; empty when the address carries it
    QString Value2; // the second user of a friendship test
};

namespace PvMicroBlogRules {
// A requested count of 0 or less, or of cap or more, becomes the cap.
std::int32_t Cap(std::int32_t count, std::int32_t cap);
// Percent-encoded UTF-8 of every byte but letters, digits and "-._~".
QString UrlEncoded(const QString& text);
// Letters, digits and "!$'()*-.@_" as they are, space as "+", other UTF-8 bytes percent-encoded.
QString FormEncoded(const QString& text);

// Status timelines: columns 1 (own), 4 (friends), 14 (replies), 15 (a user's, with its target part).
TPvMBListAddressRec StatusListAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in);
TPvMBListAddressRec PublicTimelineAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in);
TPvMBListAddressRec FavoritesAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in);
// Columns 16 (received) and 17 (sent).
TPvMBListAddressRec DirectMessagesAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in);
TPvMBListAddressRec CommentsAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in);
// Columns 29 to 33.
TPvMBListAddressRec RetweetListAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in);
// Columns 11 (friends) and 12 (followers).
TPvMBListAddressRec UserListAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in);
// Columns 5, 6, 18, 22, 23, 24, 25 and 28 with the id of the status, message, comment or user.
TPvMBItemAddressRec ItemAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service, int column, const QString& id);
TPvMBItemAddressRec ShowUserAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service,
                                    const TPvJMBMUserNameInfoRec& target, const TPvJMBMUserNameInfoRec& account);
TPvMBItemAddressRec FriendShipDestroyAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service,
                                             const TPvJMBMUserNameInfoRec& target);
TPvMBItemAddressRec FriendShipExistsAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service,
                                            const TPvJMBMUserNameInfoRec& a, const TPvJMBMUserNameInfoRec& b);
// Following tries identifier kinds 1, 2, 3 in turn; a kind without an identifier gives no
// address. Jiwai and Follow5 name the user one way only: they get one try (kind 1).
TPvMBItemAddressRec FriendShipCreateAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service,
                                            const TPvJMBMUserNameInfoRec& target, int kind);

// Writes. The form prefix: the account's source text without a custom consumer key; with one,
// "source=<key>&" for Zuosa, Digu and Huotu, nothing elsewhere.
QString SourcePart(std::int32_t service, const QString& accountSource, const QString& customConsumerKey);
// The recipient of a direct message as the service names it (the client encodes it).
QString Recipient(std::int32_t service, const TPvJMBMUserNameInfoRec& to);
// A reply goes to column 8, or to column 2 for services 8 to 12 when no status is replied to.
int ReplyColumn(std::int32_t service, const QString& statusId);
// Sohu Weibo names the user whose comment is answered in the text.
QString ReplyText(std::int32_t service, const QString& commentId, const QString& repliedScreenName, const QString& text);
// Column 9: Twitter, NetEase and Sohu Weibo put the forwarded status in the address.
QString RetweetAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service, const QString& statusId);
} // namespace PvMicroBlogRules
