#pragma once
// Completion records of the community account requests (the "Velmoor account" service).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TPvJQeTaskGetUserInfoCompleteRec {
    std::uint8_t Kind = 1; // 0 success, 1 failure, 2 cancelled
    QString ErrorBrief;    // failure text
    QString UserId;        // the service's user id
    QString UserKey;       // the community user key
    QString Name;          // display name from the reply
    QString HomePage;      // blog address; on failure only when the account has no journal yet: where to make one
};

struct TPvJSignupSNSAccountCompleteInfoRec {
    int Result = 2; // 0 signed up, 1 refused, 2 other failure
    QString UserNameError, EmailError, ErrorText;
};

struct TPvLkCommunityBlogRec {
    QString Name, Url, ListId, ApiLink, PhotoUploadUrl;
    int Kind = 0;
    QStringList Categories, Labels, Tags;
};

struct TPvJCommunityBlogListCompleteRec {
    bool Failed = true;
    QString ErrorText;
    std::int32_t TaskId = 0;     // the request's task id (0: no service took it)
    std::uint8_t ErrorCode = 0;  // the service's status code of a failure (4: aborted)
    QString UserName;            // the user name the service signed in as, when it names one
    QString AvatarFile, PhotoFile; // downloaded picture files (may be empty)
    std::vector<TPvLkCommunityBlogRec> Blogs;
};

struct TPvJCreateSNSAccountBlogCompleteInfoRec {
    std::uint8_t Kind = 1; // 0 made, 1 refused or failed, 2 cancelled
    QString BlogKey;       // the new blog's key
    QString TitleError, NameError, ErrorText;
};

// A notice the blog service relayed, as a desktop alert shows it. Colours and width -1: the defaults.
struct TPvLkSNSAlertInfoRec {
    bool FromCommunity = false; // the community account's (key 1) or everybody's (key -1)
    std::int32_t ImageIndex = -1;
    QByteArray Picture;
    QString Title;
    QString Link;
    std::int32_t Count = 0;
    QString Message;
    std::int32_t ColorFrom = -1;
    std::int32_t ColorTo = -1;
    std::int32_t Width = -1;
};

// The community service's blog host.
inline constexpr int kCommunityHostId = 89;
