#pragma once
// Records of the microblog-account store: a microblog account as the program hands it around and one
// user of a service (a friend, a follower, a sender). Included by IPvQjDBTask.h.

// Friend kinds (bits): the account follows the user, the user follows the account, a third list.
namespace PvMicroBlogFriendKind {
inline constexpr std::uint8_t Following = 2;
inline constexpr std::uint8_t Follower = 4;
inline constexpr std::uint8_t Other = 8;
} // namespace PvMicroBlogFriendKind

// One user of a service. Pictures are picture file bytes (50x50 and 16x16), empty when none.
struct TPvLkMicroBlogFriendRec {
    std::int32_t Id = 0; // the stored user's key; 0 when not stored
    QString ServerUserId;
    QString Username;
    QString DisplayName;
    QString Homepage;
    QString ExtraURL;
    QString Location;
    QString AboutMe;
    std::int32_t AccountId = 0;
    std::int32_t HostId = 0;
    QByteArray Picture;
    QByteArray Picture16;
    QString PictureURL;
    std::uint8_t ProtectUpdate = 0;
    std::uint8_t FriendType = 0;
    std::int32_t FollowerCount = 0; // as the service reported it; not stored for users
    double DateTimeCreated = -70000.0;
};
using TPvLkMicroBlogFriendArray = QList<TPvLkMicroBlogFriendRec>;

// One microblog account. The secrets are opened with the session's passkey when read.
struct TPvLkMicroBlogAccountRec {
    std::int32_t AccountId = 0;
    QString AccountUserId;
    QString AccountName;
    QString Username;
    QString DisplayName;
    QString Password;
    QString Token;
    QString TokenSecret;
    QString AppKey;
    QString PrivateKey;
    QString Homepage;
    std::int32_t FollowerCount = 0;
    std::int32_t HostId = 0;
    QByteArray Picture;
    QByteArray Picture16;
};
using TPvLkMicroBlogAccountArray = QList<TPvLkMicroBlogAccountRec>;

// One user the account follows closely (or the account's own node), as the store returns it.
// ImageIndex -1: to be resolved by the list tree. ListKinds: bits of the list kinds holding messages.
struct TPvLkMicroBlogFocusFriendInfoRec {
    std::int32_t Id = 0; // the stored user's key (the account's id on own nodes); 0 when not stored
    QString UserId;      // the user's id at the service
    QString FriendName;
    QString Permalink;
    std::int32_t AccountId = 0;
    bool OwnNode = false;
    QByteArray Picture;
    int ImageIndex = -1;
    std::uint8_t ListKinds = 0;
};
using TPvLkMicroBlogFocusFriendInfoArray = QList<TPvLkMicroBlogFocusFriendInfoRec>;

// The focused users the store fills.
class TPvLkMicroBlogFocusFriendDataController {
public:
    void AddFriend(const TPvLkMicroBlogFocusFriendInfoRec& info) { Items.append(info); }
    TPvLkMicroBlogFocusFriendInfoArray Items;
};
