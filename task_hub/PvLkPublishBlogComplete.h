#pragma once
// What the network task hub tells every open form when a publish job completes (4541: the record in
// WParam, the entry id in LParam) or a comment synchronisation of an entry ends (2329: the entry id in
// WParam, the number of new comments in LParam).
#include "task_hub/PvJQeTaskError.h"

#include <QList>
#include <QString>
#include <cstdint>

inline constexpr int MSG_BROADCAST_COMMENT_SYNC_DONE = 2329;
inline constexpr int MSG_BROADCAST_PUBLISH_COMPLETE = 4541;

struct TPvLkCategoryRec {
    QString Id; // the blog's own category id
    QString Name;
};
using TPvLkCategoryArray = QList<TPvLkCategoryRec>;

struct TPvLkPublishBlogCompleteRec {
    std::int32_t BlogListId = 0;
    TPvLkCategoryArray Categories;
    QString Slug;
    double PublicationTime = -70000.0;
    TPvJTaskStatusInfoRec Status;
    // 10 new post published, 11 post updated, 160 new post failed, 161 update failed
    std::int32_t ResultCode = 0;
    std::int32_t ArticleId = 0;
    std::int32_t Value = 0;  // the post row
    std::uint8_t Flag = 0;   // the library's flag inverted: 1 when the post went out published
    QString Permalink;
    bool PingPending = false;
    QString Text;            // the post's id at the server
    std::int32_t Value2 = 0;
    std::int32_t Value3 = 0;
};
