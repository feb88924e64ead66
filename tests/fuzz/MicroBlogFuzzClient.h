#pragma once
// A microblog client on the common base, fed a reply as the service clients feed theirs: the first
// byte of the input picks the service (and with it the reply format and the readers), the rest is
// the reply.
#include "fuzz/FuzzSupport.h"
#include "microblog_service/api/PvJMicroBlogCommonApi.h"

#include <QDir>

#include <initializer_list>

namespace pvfuzz {

class TMicroBlogClient : public TPvJMicroBlogCommonApi {
public:
    explicit TMicroBlogClient(int code, std::uint8_t operation)
    {
        SetMicroBlogType(code);
        Operation = operation;
        ResetExecutionStatus();
    }
    TPvLkExecutionStatusRec status()
    {
        TPvLkExecutionStatusRec s;
        GetExecutionStatus(s);
        return s;
    }
};

// The service of an input and the reply after its first byte.
inline int serviceOf(const std::uint8_t* data, std::size_t size, std::initializer_list<int> codes)
{
    const int pick = size > 0 ? data[0] : 0;
    return codes.begin()[pick % codes.size()];
}

inline QByteArray replyOf(const std::uint8_t* data, std::size_t size)
{
    return size > 1 ? bytes(data + 1, size - 1) : QByteArray();
}

// The host settings come from their defaults, never from the user's store.
inline void useDefaultSettings()
{
    static const bool done = [] {
        TPvMicroBlogApiSettings::SetStoreFile(QDir::tempPath() + QStringLiteral("/pvfuzz-no-such-folder/Registry.ini"));
        return true;
    }();
    (void)done;
}

// A reply refused for its form or its limits leaves no tree behind.
inline bool refusedForItsForm(const TPvLkExecutionStatusRec& s)
{
    return !s.Success && (s.ErrorClass == QLatin1String("EInputLimit") || s.ErrorClass == QLatin1String("EJsonParseError")
                          || s.ErrorMessage.startsWith(QLatin1String("Invalid XML reply")));
}

} // namespace pvfuzz
