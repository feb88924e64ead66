#pragma once
// One listed entry as the views hand it to printing, the browser, deletion and publishing.
#include <QList>
#include <QString>
#include <cstdint>

struct TPvJArticleTitleInfoRec {
    std::int32_t ArticleId = 0;
    QString Title;
    std::uint8_t SourceType = 0; // article format: 0 rich text (kinds 0 and 50), 1 HTML (1 and 51)
    std::int32_t ParentArticleId = 0; // the entry of a page's parent post
    std::int32_t PostId = 0;
    bool Draft = false;
    bool Locked = false;
    double ArticleDateTime = 0.0;
    double LastModified = 0.0;
    double LastShared = -70000.0; // never shared
    int PublishState = 0;
};
using TPvJArticleTitleInfoArray = QList<TPvJArticleTitleInfoRec>;
