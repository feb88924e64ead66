#pragma once
// Turns the text of a failed request into an error code of TPvLkExecutionStatusRec.
#include <QString>
#include <cstdint>

// The error codes that execution statuses carry.
namespace PvErrorCode {
inline constexpr std::uint8_t NewUser = 1;
inline constexpr std::uint8_t Aborted = 4;
inline constexpr std::uint8_t ReadTimeout = 7;
inline constexpr std::uint8_t XMLRPCFault = 94;
inline constexpr std::uint8_t ServerError = 98;
inline constexpr std::uint8_t EmptyResponse = 106;
inline constexpr std::uint8_t NoOAuthToken = 107;
inline constexpr std::uint8_t LoginRefused = 109;
inline constexpr std::uint8_t InvalidFrob = 110;
} // namespace PvErrorCode

class TPvErrorAnalyse {
public:
    static std::uint8_t GetErrorCode(const QString& errorText, std::uint8_t defaultCode);
    static std::uint8_t GetXMLRPCErrorCode(const QString& errorClassText, const QString& messageText,
                                           std::uint8_t defaultCode);
};
