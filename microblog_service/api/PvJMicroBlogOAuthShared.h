#pragma once
// Small helpers shared by the operation files of the OAuth client.
#include "foundation/PvLibUtils.h"

#include <cstdint>

namespace pvmb {

inline constexpr std::uint8_t kMethodPost = 0;
inline constexpr std::uint8_t kMethodGet = 1;

// Values written into addresses and bodies: percent-encoded UTF-8.
inline QString enc(const QString& text)
{
    return TPvLibUtils::URLEncode(text, true);
}

inline bool isJson(std::int32_t code)
{
    return code == 11 || code == 12 || code == 13;
}

} // namespace pvmb
