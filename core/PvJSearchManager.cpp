/*
 * Reads and writes the default search engine number as an integer option; without dmOptions, reads
 * give 0 and writes are dropped.
 */
#include "core/PvJSearchManager.h"

#include "core/db/dmOptions.h"

namespace {
const QString kOption = QStringLiteral("DEF_SEARCH_ENGINE");
}

std::int16_t TPvJSearchManager::GetDefaultSearchEngine() const
{
    int value = 0;
    if (dmOptions)
        dmOptions->GetIntOption(kOption, value, 0);
    return static_cast<std::int16_t>(value);
}

void TPvJSearchManager::SetDefaultSearchEngine(std::int16_t value)
{
    if (dmOptions)
        dmOptions->SetIntOption(kOption, value);
}
