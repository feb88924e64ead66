/*
 * Maps the wording of a failed request to an error code by searching for known phrases without
 * regard to case. The first match wins, so the order of the tests is part of the result, and a
 * text with no known phrase gives the caller's default.
 */
#include "foundation/PvErrorAnalyse.h"

std::uint8_t TPvErrorAnalyse::GetErrorCode(const QString& errorText, std::uint8_t defaultCode)
{
    if (errorText.size() > 1000)
        return defaultCode;
    // "Invalid login: read time out" gives LoginRefused (109), not ReadTimeout (7), because the
    // login phrases are tested first.
    const QString t = errorText.toLower();
    auto has = [&t](const char16_t* word) { return t.contains(QString::fromUtf16(word)); };
    if (has(u"新用户"))
        return PvErrorCode::NewUser;
    if (has(u"username") || has(u"invalid login"))
        return PvErrorCode::LoginRefused;
    if (has(u"pass") || has(u"password") || has(u"permit") || has(u"access denied") || has(u"密码"))
        return PvErrorCode::LoginRefused;
    if (has(u"invalid frob"))
        return PvErrorCode::InvalidFrob;
    if (has(u"empty response"))
        return PvErrorCode::EmptyResponse;
    if (has(u"read time out"))
        return PvErrorCode::ReadTimeout;
    return defaultCode;
}

std::uint8_t TPvErrorAnalyse::GetXMLRPCErrorCode(const QString& errorClassText, const QString& messageText,
                                                 std::uint8_t defaultCode)
{
    // The class text outranks the message: an XML-RPC fault that says "empty response" gives 94,
    // not 106.
    if (errorClassText.toLower().contains(QLatin1String("xmlrpc")))
        return PvErrorCode::XMLRPCFault;
    if (messageText.toLower().contains(QLatin1String("empty response")))
        return PvErrorCode::EmptyResponse;
    return defaultCode;
}
