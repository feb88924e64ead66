#pragma once
// Options stored in the open database: integer and text options by code, held in memory after
// sign-in and written through to the database at once.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QString>
#include <functional>
#include <memory>

class TdmQessikDB;
namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TdmOptions {
public:
    explicit TdmOptions(TdmQessikDB& db);
    ~TdmOptions();
    TdmOptions(const TdmOptions&) = delete;
    TdmOptions& operator=(const TdmOptions&) = delete;

    void LoadOptions();
    void ReloadOptions();
    void ReloadIntOptions();
    void ReloadTextOptions();

    // A missing code stores and returns the default (result false).
    bool GetIntOption(const QString& code, int& value, int defaultValue);
    bool GetTextOption(const QString& code, QString& value, const QString& defaultValue);
    bool GetBoolOption(const QString& code, bool& value, bool defaultValue);
    void SetIntOption(const QString& code, int value);
    void SetTextOption(const QString& code, const QString& value);
    void SetBoolOption(const QString& code, bool value);

    // Schema version steps (they work on the database only).
    static void SetDefaultEditor(TdmQessikDB& db, int value);
    static void InstallDefaultOptions(TdmQessikDB& db);
    static void InstallArticleTitleDefaults(TdmQessikDB& db);

    // Ids of the ping providers shown by default (the ping provider list of the publishing
    // subsystem), never the choice of a database opened before; without a source no ping provider
    // is stored as shown.
    using PingProviderIdsSource = std::function<void(TPvLkIntegerArray&)>;
    static void SetPingProviderIdsSource(PingProviderIdsSource source);

    // Receiver of the "USE_TZONE" option when the options load (the network task hub).
    std::function<void(bool)> OnUseTimeZone;

private:
    TdmQessikDB& m_db;
    pv::IntfPtr<IPvQjDBTaskOptions> m_store;
    std::shared_ptr<pv::DataTable> m_options;
    std::shared_ptr<pv::DataTable> m_optionsEx;
    std::unique_ptr<pv::DataCursor> m_cdsOptions;
    std::unique_ptr<pv::DataCursor> m_cdsOptionsEx;
};

extern TdmOptions* dmOptions;
