#pragma once
// Article templates of the open database: lists them and deletes them.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QString>
#include <memory>

namespace pv {
class DataCursor;
class SqlQuery;
} // namespace pv
class TdmQessikDB;

class TdmTemplate {
public:
    TdmTemplate();
    ~TdmTemplate();
    TdmTemplate(const TdmTemplate&) = delete;
    TdmTemplate& operator=(const TdmTemplate&) = delete;

    // The database module used (by default the program's).
    void SetDatabase(TdmQessikDB* db) { m_db = db; }
    TdmQessikDB* Database() const;

    // Reads id, title and stamps of every template; a closed list without an open database.
    void LoadTemplates();
    void Refresh() { LoadTemplates(); }
    // Deletes the template from the database and commits, then removes its row. False, with the
    // list read again, when the template is no longer stored. A database failure rolls back and
    // reaches the caller with the row still listed.
    bool DeleteTemplate(int id);
    void DeleteTemplateRecord(int id);

    bool active() const;
    // Rows PQZJTP_ID, PQZJTP_TEMPLATE_TITLE, PQZJTP_DATE_CREATED, PQZJTP_DATE_MODIFIED,
    // PQZJTP_TIME_CREATED, PQZJTP_TIME_MODIFIED; raises when not loaded.
    pv::DataCursor& cdsTemplate() const;

    // How often the data was loaded.
    int LoadCount = 0;

private:
    TdmQessikDB* m_db = nullptr;
    std::unique_ptr<pv::SqlQuery> m_ibqueTemplate;
};

// Set while the object exists.
extern TdmTemplate* dmTemplate;
