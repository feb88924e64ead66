#pragma once
// One blog account as the account pages and the community account manager hold it.
#include <QString>
#include <cstdint>

struct TPvQjBlogAccountInfoRec {
    bool Present = false;    // an account is held
    int Id = 0;              // blog account id (1: the community account)
    QString UserId;          // the service's user id
    QString UserKey;         // the community user key
    QString Name;            // display name
    QString UserName;
    QString UserNameHash;    // digest of the lower-cased user name
    QString Password;        // in memory only in the clear; stored sealed
    int HostId = 0;
    std::uint8_t HostCapabilities = 0;
    std::uint8_t Enabled = 0; // 1 for every saved account
    QString BlogHomePage;
    // As the blog-list tree and the account store hold it.
    QString Token;
    QString TokenSecret;
    std::uint8_t Features = 0;          // 1 new media, 2 alerts, 4 pages, 8 comments
    std::uint8_t CommentOptions[2] = {}; // the host's, for an account that supports comments
    bool SimpleHTML = false;
    QString Permalink;
    std::int32_t AccountIconIndex = -1;
    std::int32_t AlertIconIndex = -1;
};
