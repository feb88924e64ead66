/*
 * Keeps the option page definitions in one function-local vector, with at most one entry per
 * PageId.
 */
#include "core/PvJOptionPages.h"

#include <algorithm>

namespace {
std::vector<TPvJOptionPageDef>& pages()
{
    static std::vector<TPvJOptionPageDef> list;
    return list;
}
} // namespace

void PvJRegisterOptionPage(TPvJOptionPageDef def)
{
    auto& list = pages();
    auto it = std::find_if(list.begin(), list.end(), [&](const TPvJOptionPageDef& d) { return d.PageId == def.PageId; });
    if (it != list.end())
        *it = std::move(def);
    else
        list.push_back(std::move(def));
}

void PvJClearOptionPages()
{
    pages().clear();
}

// The reference shows later changes, but registering or clearing can invalidate iterators and
// element references taken from it.
const std::vector<TPvJOptionPageDef>& PvJOptionPages()
{
    return pages();
}
