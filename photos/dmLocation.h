#pragma once
// Photo locations: the places photos can be tagged with, one row per text (the database keeps a
// text once). Created by the start-up sequence without owner, loaded after sign-in. Main thread only.
#include <QString>
#include <cstdint>
#include <memory>

class TdmQessikDB;
namespace pv {
class DataCursor;
class DataTable;
} // namespace pv

class TdmLocation {
public:
    TdmLocation();
    ~TdmLocation();
    TdmLocation(const TdmLocation&) = delete;
    TdmLocation& operator=(const TdmLocation&) = delete;

    // Reloads every stored location; views of the list follow.
    void LoadLocations();
    // Whether a location with exactly this text is stored (the database compares).
    bool LocationExists(const QString& Text);
    // The stored location of the text; 0 when none.
    std::int64_t FindLocationId(const QString& Text);
    // Id 0: a new row with a new id; otherwise the row of that id gets the text and flag. The row is
    // written at once; a text another location holds leaves list and database as they were and
    // gives 0, otherwise the row's id.
    std::int64_t SaveLocation(pv::DataCursor& List, const QString& Text, std::int64_t Id, bool Use);
    // Writes the list's row of the id (insert when IsNew) in one transaction; false when the
    // database refuses it as a location already stored (after saying so).
    bool WriteLocation(pv::DataCursor& List, bool IsNew, std::int64_t Id);
    // Deletes the location from the database, then from the list; photos keep no location.
    void DeleteLocation(pv::DataCursor& List, std::int64_t Id);

    // The session's module when unset.
    TdmQessikDB* Database = nullptr;

    // PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE and the created and modified dates and times.
    std::shared_ptr<pv::DataTable> LocationTable;
    std::unique_ptr<pv::DataCursor> cdsLocation;
    std::unique_ptr<pv::DataCursor> cdsLocationClone;

    static inline const QString kLocationExists = QStringLiteral("This location already exist. Please use another name.");

private:
    TdmQessikDB& db() const;
};

// Set while the object exists.
extern TdmLocation* dmLocation;
