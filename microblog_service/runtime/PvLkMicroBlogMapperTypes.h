#pragma once
// The service-neutral records the task thread hands to the mapper and reads back.
#include "foundation/PvLkTypeSubSystem.h"
#include "microblog_service/api/PvMicroBlogApiTypes.h"
#include "microblog_service/runtime/PvMicroBlogRequestRules.h"

// The account and service a mapper acts for.
struct TPvLkMBMMicroBlogInfoRec {
    TPvJMBMUserNameInfoRec UserNames;
    QString Password;
    std::int32_t MicroBlogType = 0;
    QString Description; // shown in job descriptions
    QString Source;      // the form prefix of write requests
    std::int32_t Secure = 0;
    std::uint8_t UseProxy = 0;
    TPvJProxyRec Proxy;
    QString OAuthToken;
    QString OAuthTokenSecret;
    QString CustomConsumerKey;
    QString CustomConsumerSecret;
};

// The same fields as the API's user; the converter applies the service's text rules.
using TPvLkMBMUserRec = TPvMBMicroBlogUserRec;

struct TPvLkMBMRetweetStatusRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString HtmlText;
    QString Source;
    QString SourceName;
    QString SourceUrl;
    QString ThumbnailPic;
    QString MiddlePic;
    QString OriginalPic;
    std::uint8_t Truncated = 0;
    QString InReplyToStatusId;
    QString InReplyToUserId;
    std::uint8_t Favorited = 0;
    QString InReplyToUserName;
    QString InReplyToNickName;
    QString Permalink;
    QString InReplyToPermalink;
    TPvLkMBMUserRec User;
};

struct TPvLkMBMStatusRec : TPvLkMBMRetweetStatusRec {
    TPvLkMBMRetweetStatusRec RetweetedStatus;
};

struct TPvLkMBMUserProfileRec {
    TPvLkMBMUserRec User;
    pv::TDateTime CreatedAt = 0;
    std::int32_t FavouritesCount = 0;
    QString UtcOffset;
    QString TimeZone;
    TPvMBMicroBlogStatusInfoRec Status; // the latest status
};

struct TPvLkMBMUpdateStatusRec {
    QString Extra;
    QString Text;
};
struct TPvLkMBMUpdateStatusResultRec {
    TPvLkMBMStatusRec Status;
};

struct TPvLkMBMVerifyCredentialsRec {
    QString Extra;
};
struct TPvLkMBMVerifyCredentialsResultRec {
    QString Response;
    bool Verified = false;
    TPvLkMBMUserProfileRec Profile;
};

struct TPvLkMBMDestroyStatusRec {
    QString Extra;
    QString Id;
    std::uint8_t Kind = 0; // 2: a comment
};
struct TPvLkMBMDestroyStatusResultRec {
    std::uint8_t Deleted = 0;
    TPvLkMBMStatusRec Status;
};

struct TPvLkMBMShowUserRec {
    QString Extra;
    TPvJMBMUserNameInfoRec Target;
};
struct TPvLkMBMShowUserResultRec {
    TPvLkMBMUserProfileRec Profile;
};

struct TPvLkMBMShowStatusRec {
    QString Extra;
    QString Id;
};
struct TPvLkMBMShowStatusResultRec {
    TPvLkMBMStatusRec Status;
};
