#pragma once
// Which 16x16 image shows a microblog provider and a microblog list node. The data modules register
// them; the views of every layer read them. Main thread only.
#include <QPixmap>
#include <cstdint>

namespace PvJMicroBlogImages {
// Adds an entry only for an id not held yet.
void AddProviderImage(std::int32_t providerId, int imageIndex);
void AddListImage(std::int32_t listId, int imageIndex);
// -1 for an unknown id.
int ProviderImage(std::int32_t providerId);
int ListImage(std::int32_t listId);
// The provider's picture from the shared 16x16 list; null for an unknown id or image.
QPixmap ProviderPixmap(std::int32_t providerId);
void Clear();
} // namespace PvJMicroBlogImages
