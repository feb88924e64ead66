#pragma once
// The desktop alert request: what a finished job, a synchronisation or a relayed notice shows. Only
// the part that belongs to the alert's kind is filled. Pictures are picture file bytes.
#include "core/db/PvQjDataClasses.h"
#include "task_hub/PvJCommunityRecords.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct TPvQjAlertStatusRec {
    bool Succeeded = false;
    TPvJErrorInfoRec ErrorInfo;
};

struct TPvQjAlertBlogInfoRec {
    std::int32_t ArticleId = 0;
    QString EntryTitle;
    std::int32_t BlogListId = 0;
    QString BlogName;
    QString Link; // the published post's address
};

struct TPvQjAlertBlogCommentSyncGroupInfoRec {
    std::int32_t AccountId = 0;
    QString AccountName;
    std::int32_t BlogListId = 0;
    QString BlogName;
    std::int32_t Count = 0;
    std::uint8_t CommentState = 0; // 1 approved, 2 pending, 3 spam, 4 trash
};

struct TPvQjAlertBlogCommentSyncIndividualInfoRec {
    std::int32_t AccountId = 0;
    QString AccountName;
    std::int32_t BlogListId = 0;
    QString BlogName;
    QString Title;
    QString Text2;
    QString CommentText;
    QString Link;
    QString CommentAuthor;
    std::uint8_t CommentState = 0;
    bool OpenInProgram = false; // the post exists in the database
};

struct TPvQjAlertMicorBlogInfoRec {
    std::int32_t AccountId = 0;
    QString AccountName;
    QString Link;
    QString PreferredLink;
    std::int32_t NoteId = 0;
};

struct TPvQjAlertMicorBlogSyncGroupInfoRec {
    std::int32_t AccountId = 0;
    QString AccountName;
    std::int32_t Total = 0;
    std::uint8_t ListKind = 0; // 1 updates, 2 replies, 3 direct messages, 4 own messages
};

struct TPvQjAlertMicorBlogSyncIndividualInfoRec {
    std::int32_t AccountId = 0;
    std::int32_t ListKind = 0;
    std::int32_t NoteId = 0;
    std::int32_t NoteRef = 0;
    QString Text1;
    QString Message;        // the second text
    QString FallbackHeader; // the third
    QString Header;         // the fourth
    QByteArray Picture;
};

struct TPvQjAlertMicorBlogFriendGroupInfoRec {
    std::int32_t AccountId = 0;
    QString AccountName;
    std::int32_t Value = 0;
    std::int32_t Total = 0;
    std::uint8_t FriendType = 0; // 2 following, 3 follower
};

struct TPvQjAlertMicorBlogFriendIndividualInfoRec {
    std::int32_t Id = 0;
    QString UserName;
    QString Text;
    std::uint8_t FriendType = 0;
    QString FriendName;
    QByteArray Picture;
};

struct TPvQjAlertPhotoInfoRec {
    std::int32_t PhotoId = 0;
    QString PhotoName;
    std::int32_t AlbumId = 0;
    QString AlbumName;
    std::uint8_t Code = 0;
    QString Link;
};

struct TPvQjAlertInfoRec {
    std::uint8_t Kind = 0;
    std::uint8_t Placement = 0; // 0 bottom-right in the stack, 1 bottom-left, other: default place
    TPvQjAlertStatusRec Status;
    TPvQjAlertBlogInfoRec BlogInfo;
    TPvQjAlertBlogCommentSyncGroupInfoRec CommentGroupInfo;
    TPvQjAlertBlogCommentSyncIndividualInfoRec CommentInfo;
    TPvQjAlertMicorBlogInfoRec MicroBlogInfo;
    TPvQjAlertMicorBlogSyncGroupInfoRec MicroBlogGroupInfo;
    TPvQjAlertMicorBlogSyncIndividualInfoRec MicroBlogMessageInfo;
    TPvQjAlertMicorBlogFriendGroupInfoRec FriendGroupInfo;
    TPvQjAlertMicorBlogFriendIndividualInfoRec FriendInfo;
    TPvLkSNSAlertInfoRec ServiceNotice;
    TPvQjAlertPhotoInfoRec PhotoInfo;
    std::uint8_t ScheduleKind = 0;
    std::int32_t ScheduleCount = 0;
};
