#pragma once
// The known file types of the open database.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QString>
#include <memory>

namespace pv {
class DataCursor;
class SqlQuery;
} // namespace pv

class TdmFileType {
public:
    TdmFileType();
    ~TdmFileType();
    TdmFileType(const TdmFileType&) = delete;
    TdmFileType& operator=(const TdmFileType&) = delete;

    // The database connection read (by default the one of the program's database module).
    void setConnectionName(const QString& name) { m_connection = name; }
    QString connectionName() const;

    // Reads the id and extension of every file type; a closed table when they cannot be read.
    void LoadFileTypes();
    bool active() const;
    // Rows PQZJFT_ID, PQZJFT_FILE_EXT; raises when not loaded.
    pv::DataCursor& cdsFileType() const;

    // How often the data was loaded.
    int LoadCount = 0;

private:
    QString m_connection;
    std::unique_ptr<pv::SqlQuery> m_ibqueFileType;
};

// Set while the object exists.
extern TdmFileType* dmFileType;
