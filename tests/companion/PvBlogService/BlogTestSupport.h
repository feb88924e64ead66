#pragma once
// What the blog manager tests share: a small picture and the program's entries as the hub gives them.
#include "companion/PvBlogService/PvBlogServiceIntf.h"

#include <QByteArray>
#include <map>
#include <mutex>

namespace blogtest {

// One picture, small and valid.
inline const QByteArray kPng =
    QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");

class Articles final : public pv::InterfacedObject<IPvLkBlogArticleSource> {
public:
    bool GetPostContent(std::int32_t articleId, std::int32_t, TPvLkBlogPostContentRec& content, QString& reason) override
    {
        std::lock_guard<std::mutex> g(lock);
        if (!entries.count(articleId)) {
            reason = QStringLiteral("No entry %1.").arg(articleId);
            return false;
        }
        content = entries[articleId];
        return true;
    }
    bool SaveImportedPost(const TPvLkImportedPostRec& post, std::int32_t& articleId, QString&) override
    {
        std::lock_guard<std::mutex> g(lock);
        if (articleId == 0)
            articleId = nextImported++;
        imported[articleId] = post;
        ++saves;
        return true;
    }
    std::mutex lock;
    std::map<std::int32_t, TPvLkBlogPostContentRec> entries;
    std::map<std::int32_t, TPvLkImportedPostRec> imported;
    std::int32_t nextImported = 10100; // entries made in the database beforehand
    int saves = 0;
};

} // namespace blogtest
