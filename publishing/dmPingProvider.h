#pragma once
// Ping service providers.
// Created by the start-up sequence without owner, loaded after sign-in.
#include "companion/PvLkSystemRes/PvLkSystemResIntf.h"
#include "core/db/PvQjDataClasses.h"
#include "foundation/PvLkTypeSubSystem.h"

#include <functional>

class TdmQessikDB;

class TdmPingProvider {
public:
    // Where the service list comes from: the resource manager. Without a source the list is empty.
    using ProviderSource = std::function<void(TPvLkPingServiceProviderArray&)>;
    static void SetProviderSource(ProviderSource source);

    // DataModuleCreate: the service list, each shown as the list marks it by default.
    TdmPingProvider();
    TdmPingProvider(const TdmPingProvider&) = delete;
    TdmPingProvider& operator=(const TdmPingProvider&) = delete;
    void LoadProviders() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;

    // Appends the id of every shown provider, by name.
    void GetShownProviderIds(TPvLkIntegerArray& ids) const;
    // Appends (Id, Name, Link) of every shown provider, by name.
    void GetShownProviders(TPvJPingProviderInfoArray& providers) const;

    // The ping settings of the options store: the job list makes ping jobs only while Enabled.
    // Off until the options store keeps them.
    struct {
        bool Enabled = false;
    } PingSettings;

    // The default choice (the providers shown by default) for a database whose choice is empty;
    // a seed of schema version 18, on the session transaction of db.
    static void SeedShownProviders(TdmQessikDB& db);
    static void RegisterVersionSteps();

    struct Row {
        std::int32_t Id = 0;
        QString Name;
        QString Link;
        bool Show = false;
        std::int16_t ServiceType = 0;
    };
    // cdsPingProviders, ordered by Name.
    const QList<Row>& Providers() const { return m_rows; }

private:
    QList<Row> m_rows;
};

// Set while the object exists.
extern TdmPingProvider* dmPingProvider;
