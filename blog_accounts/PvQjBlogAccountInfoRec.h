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
};
