#pragma once
// What the network task hub tells every open form when a publish job completes (4541: the record in
// WParam, the entry id in LParam) or a comment synchronisation of an entry ends (2329: the entry id in
// WParam, the number of new comments in LParam).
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
};
