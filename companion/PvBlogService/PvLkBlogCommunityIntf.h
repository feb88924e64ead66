#pragma once
// The records of the community host's requests (host 89): user information, sign-up, a new hosted
// blog, and the account notices its planning task brings.
#include "foundation/PvLkTypeSubSystem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

struct TPvLkGetUserinfoRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t HostId = 89;
    QString UserName;
    QString Password;
};

// Success with HasBlog false: the account has no blog yet, CreateBlogUrl is where to make one.
struct TPvLkGetUserInfoCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t HostId = 89;
    bool HasBlog = false;
    QString UserId;
    QString UserKey;
    QString Name;
    QString HomePage;
    QString CreateBlogUrl;
};

// Info: Text1 user name, Text2 password, Text3 e-mail, Text4 actual name, Text5 the application key
// (empty: the library's setting), Value the local offset from UTC in minutes.
struct TPvJSignUpRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t HostId = 89;
    TPvJAccountSignUpInfoRec Info;
};

// Result 1: signed up; 0: refused with the field texts.
struct TPvLkSignUpCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Result = 0;
    QString UserName;
    QString UserNameError;
    QString EmailError;
    QString ErrorText;
};

// Info: Text1 user name, Text2 password, Text3 the blog's name (its address label), Text4 its title,
// Value 1 for a private blog, Text5 the application key (empty: the library's setting).
struct TPvJCreateBlogRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountId = 1;
    TPvJAccountCreateBlogInfoRec Info;
};

// Result 1: made, BlogKey names it; 0: refused with the texts of title, name and the rest.
struct TPvLkCreateBlogCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Result = 0;
    QString BlogKey;
    QString TitleError;
    QString NameError;
    QString ErrorText;
};

// One notice of an account. Kind: 0 and 1 the service's two notice kinds, 255 one with its own
// picture. Colours and width -1: the defaults.
struct TPvLkAlertItemRec {
    QString Text;
    QString Title;
    std::uint8_t Shown = 0;
    std::uint8_t Kind = 0;
    std::int32_t ColorFrom = -1;
    std::int32_t ColorTo = -1;
    std::int32_t Width = -1;
    QByteArray Picture;
};

// The notices of an account (key -1: the service's notices for everybody): a general one (count,
// title, text) and the items.
struct TPvLkAccountAlertRec {
    std::int32_t AccountId = 0;
    std::int32_t Count = 0;
    QString Title;
    QString Text;
    QString Link;
    QList<TPvLkAlertItemRec> Items;
};

using TPvLkGetUserInfoCompleteEvent = std::function<void(TPvLkGetUserInfoCompleteRec&)>;
using TPvLkSignUpCompleteEvent = std::function<void(TPvLkSignUpCompleteRec&)>;
using TPvLkCreateBlogCompleteEvent = std::function<void(TPvLkCreateBlogCompleteRec&)>;
using TPvLkAlertEvent = std::function<void(TPvLkAccountAlertRec&)>;
