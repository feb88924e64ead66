#pragma once
// Results of the password checks of the request-password dialog; the Options dialog shows the same
// messages.
#include <cstdint>

inline constexpr std::uint8_t kPasswordConfirmMissing = 0;
inline constexpr std::uint8_t kPasswordOldInvalid = 1;
inline constexpr std::uint8_t kPasswordNewMissing = 2;
inline constexpr std::uint8_t kPasswordMismatch = 3;
inline constexpr std::uint8_t kPasswordAccepted = 4;
