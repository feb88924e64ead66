/*
 * Keeps two process-wide hash tables that map provider ids and list ids to indexes in an image
 * list. Lookups never add entries, and the first index registered for an id stays until Clear
 * empties both tables, after which the id can take another.
 */
#include "microblog_ui/PvJMicroBlogImages.h"

#include "core/dmImages.h"

#include <QHash>

namespace {
QHash<std::int32_t, int>& providers()
{
    static QHash<std::int32_t, int> map;
    return map;
}
QHash<std::int32_t, int>& lists()
{
    static QHash<std::int32_t, int> map;
    return map;
}
} // namespace

namespace PvJMicroBlogImages {
void AddProviderImage(std::int32_t providerId, int imageIndex)
{
    if (!providers().contains(providerId))
        providers().insert(providerId, imageIndex);
}
void AddListImage(std::int32_t listId, int imageIndex)
{
    if (!lists().contains(listId))
        lists().insert(listId, imageIndex);
}
int ProviderImage(std::int32_t providerId) { return providers().value(providerId, -1); }
QPixmap ProviderPixmap(std::int32_t providerId)
{
    const int image = ProviderImage(providerId);
    // The pointer is tested first because the index check already reads through it.
    if (!dmImages || !dmImages->cximgl16x16.isValidIndex(image))
        return {};
    return QPixmap::fromImage(dmImages->cximgl16x16.image(image));
}
int ListImage(std::int32_t listId) { return lists().value(listId, -1); }
void Clear()
{
    providers().clear();
    lists().clear();
}
} // namespace PvJMicroBlogImages
