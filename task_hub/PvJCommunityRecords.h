#pragma once
// Completion records of the community account requests (the "Velmoor account" service).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TPvJQeTaskGetUserInfoCompleteRec {
    std::uint8_t Kind = 1; // 0 success, 1 failure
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
    QString AvatarFile, PhotoFile; // downloaded picture files (may be empty)
    std::vector<TPvLkCommunityBlogRec> Blogs;
};

// The community service's blog host.
inline constexpr int kCommunityHostId = 89;
