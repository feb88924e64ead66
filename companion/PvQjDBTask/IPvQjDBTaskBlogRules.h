#pragma once
// The blog rules store: custom blog hosts (negative ids) with the APIs they were found to speak and
// the endpoint they are reached at.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <cstdint>

struct TPvQjExecResultRec;

// One API a custom host speaks; Preferred marks the one its accounts use.
struct TPvQjCustomHostApiRec {
    std::int16_t ApiType = 0;
    bool Preferred = false;
};

struct TPvQjCustomHostRec {
    std::int32_t Id = 0;       // negative; 0 for a new one
    std::int32_t EngineId = 0; // the blog server program it was set up as (0: found by a test)
    QString HostName;
    std::int32_t Port = 80;
    QString EndPoint; // the endpoint's path
    bool Https = false;
    QList<TPvQjCustomHostApiRec> Apis;
};

struct IPvQjDBTaskBlogRules : IInterface {
    PV_INTERFACE(IPvQjDBTaskBlogRules, IInterface, "{5A1C7E20-3B6D-4C92-8F14-E2B9D0A7C365}")
    virtual QList<TPvQjCustomHostRec> GetCustomHosts(TPvQjExecResultRec& result) = 0;
    // Keeps the host with its APIs; a host already stored for the same endpoint gets the new APIs
    // and keeps its id. Fills Id.
    virtual void SaveCustomHost(TPvQjCustomHostRec& host, TPvQjExecResultRec& result) = 0;
    // The custom host stored for that endpoint; 0 when none.
    virtual std::int32_t FindApiLinkHost(const QString& hostName, const QString& endPoint, std::int32_t port, bool https,
                                         TPvQjExecResultRec& result) = 0;
    // The ids of the accounts on a blog host, ascending.
    virtual TPvLkIntegerArray GetAccountIdsOfHost(std::int32_t hostId, TPvQjExecResultRec& result) = 0;
};
