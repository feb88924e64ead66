#pragma once
// The known tag-link providers (services with tag pages) with a Show flag each, so that option
// pages can choose the providers used; hands out the ids of the chosen ones.
#include "foundation/PvLkTypeSubSystem.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

struct TPvLkTagProviderRec {
    std::int32_t Id = 0;
    QString Name;
    QString TagLink;    // link pattern of the provider's tag page
    QString TagCaption;
};
using TPvLkTagProviderArray = QList<TPvLkTagProviderRec>;

class TdmQessikDB;

class TdmTagProvider {
public:
    // Where the list comes from: the application controller's resource manager. Without a
    // source nothing is loaded. The source may raise; creation then fails with its error.
    using ProviderSource = std::function<void(TPvLkTagProviderArray&)>;
    static void SetProviderSource(ProviderSource source);
    static bool HasProviderSource();

    // DataModuleCreate: an empty list, then LoadProviders.
    TdmTagProvider();
    ~TdmTagProvider();
    TdmTagProvider(const TdmTagProvider&) = delete;
    TdmTagProvider& operator=(const TdmTagProvider&) = delete;

    void LoadProviders();
    void SetAllShown(bool value);
    void ShowAllProviders() { SetAllShown(true); }
    // Appends the ids of the shown providers, in name order; the cursor ends past the last row.
    void GetShownProviderIds(TPvLkIntegerArray& ids);

    // The default choice (every provider shown) for a database whose choice is empty; a seed of
    // schema version 18, on the session transaction of db.
    static void SeedShownProviders(TdmQessikDB& db);
    static void RegisterVersionSteps();

    // cdsTagProviders: Id, Name, TagLink, TagCaption, Show; ordered by Name.
    pv::DataCursor& cdsTagProviders() { return *m_cursor; }

private:
    std::shared_ptr<pv::DataTable> m_table;
    std::unique_ptr<pv::DataCursor> m_cursor;
};
