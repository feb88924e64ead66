#pragma once
// Ping service providers: the services the resource list names, and the user's choice of those that
// hear of each published post.
// Created by the start-up sequence without owner; the choice is loaded after sign-in.
#include "companion/PvLkSystemRes/PvLkSystemResIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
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
    // The service list again from the source (the choice starts as the list's default).
    void LoadProviders();
    // The ping settings and the chosen services from the options store of the open database; nothing
    // changes without one, or when the store cannot answer.
    void LoadShownProviders();
    void LoadShownProviders(IPvQjDBTask* dbTask);
    // Only the services of these ids are shown (ids no row has are ignored).
    void ApplyShownIds(const TPvLkIntegerArray& ids);
    void SetAllShown(bool value);

    // How often the choice was loaded from the store.
    int LoadCount = 0;

    // Appends the id of every shown provider, by name.
    void GetShownProviderIds(TPvLkIntegerArray& ids) const;
    // Appends (Id, Name, Link) of every shown provider, by name.
    void GetShownProviders(TPvJPingProviderInfoArray& providers) const;

    // The ping settings of the options store: the job list makes ping jobs only while Enabled.
    TPvQjPingSettingsRec PingSettings;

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
