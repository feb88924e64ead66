#pragma once
// What the publish wizard and a retry ask the network hub to publish: entries times targets.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvQjDataClasses.h"
#include "core/ui/PvJArticleTitleInfo.h"
#include "platform/DateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

struct TPvLkArticleToPostRec {
    std::int32_t ArticleId = 0;
    std::uint8_t IsPage = 0; // 1 for an entry of kind 1
    QString Title;           // the job's description
    std::uint8_t Draft = 0;  // 1: goes to the blog as a draft
    std::uint8_t Locked = 0; // 1: the entry carries the publish lock
    std::int32_t DefaultPingbackBlogList = 0; // 0 none
};
using TPvLkArticleToPostArray = QList<TPvLkArticleToPostRec>;

// One blog-post task of the publish controller's task list: operation 0 publish, 1 update, 2 delete.
struct TPvLkTaskKeyRec {
    std::int32_t TaskId = 0;
    std::int32_t ArticleId = 0;
    std::int32_t BlogListId = 0;
    std::uint8_t Operation = 0;
};

// A blog list, or a microblog account when IsMicroBlog is set.
struct TPvJPublishTargetInfoRec {
    std::int32_t TargetId = 0;
    QString TargetName;
    std::uint8_t IsMicroBlog = 0;
    pv::TDateTime ScheduleTime = pv::kDateTimeNotSet;
    std::uint8_t UseForPing = 0;
    TPvLkSelectedAlbumRec SelectedAlbum;
};
using TPvJPublishTargetInfoArray = QList<TPvJPublishTargetInfoRec>;

using TPvJPublishBlogListInfoArray = QList<TPvJPublishBlogListInfoRec>;

struct TPvLkNMPublishBlogToRec {
    TPvLkArticleToPostArray Articles;
    TPvJPublishTargetInfoArray Targets;
    std::int32_t DefaultPingbackBlogList = 0; // 0 none
    std::int32_t Value2 = 0;
    TPvJPublishBlogListInfoArray BlogListInfos;
    TPvJBlogSignatureRec Signature;
    std::uint8_t Flag = 0;
    // 0 open the post after publishing, 1 never, 2 as the "BrowseAfterPublish" option says
    std::uint8_t BrowseAfterPublish = 2;
    std::int32_t Interval = 0; // minutes between the start times of consecutive entries
};

// One new microblog status of a note: kind 1 a new status, 2 and 3 refer to another status (the
// reply-to record names it).
struct TPvLkQeTaskPublisMicroBlogStatusRec {
    std::uint8_t StatusKind = 1;
    TPvQjNoteInfoRec Note;
    std::int32_t AccountId = 0;
    TPvLkMicroBlogReplyToRec ReplyTo;
    QString StatusText;
    pv::TDateTime ScheduleTime = pv::kDateTimeNotSet;
};
using TPvLkQeTaskPublisMicroBlogStatusArray = QList<TPvLkQeTaskPublisMicroBlogStatusRec>;

// The import wizard's request: which blog lists go where, and how much of each.
struct TPvLkNMImportBlogInputRec {
    QList<QPair<std::int32_t, std::int32_t>> BlogLists; // (source blog list id, target id)
    std::int32_t CollectionId = 0;
    std::uint8_t Options[5] = {0, 0, 1, 0, 0};
    // 0 "Skip", 1 "All", 2 "Only last:" with the number next to it
    std::uint8_t PostChoice = 1;
    std::int32_t PostNumber = 0;
    std::uint8_t CommentChoice = 1;
    std::int32_t CommentNumber = 0;
    std::uint8_t PageChoice = 1;
    std::int32_t PageNumber = 0;
    std::uint8_t SixthOption = 1;
};
