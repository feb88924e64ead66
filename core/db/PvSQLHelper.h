#pragma once
// Queries whose rows are held in memory, and the routine with which the data modules open them.
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace pv {
class DataTable;
class DataCursor;

// A statement on one named database connection; opening it copies every row into an in-memory
// table (a client data set) and leaves a cursor on the first row.
class SqlQuery {
public:
    explicit SqlQuery(QString connectionName = {});
    ~SqlQuery();
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    void setConnectionName(const QString& name);
    const QString& connectionName() const { return m_connection; }

    // Replacing the text closes the query; parameter values stay (by name).
    void setSQL(const QString& text);
    const QString& sql() const { return m_sql; }

    // Named parameters, written ":NAME" in the text; values are always bound, never pasted.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const { return m_params.value(name); }
    const QVariantMap& params() const { return m_params; }
    void clearParams() { m_params.clear(); }

    // Runs the text and fetches all rows. A database failure raises pv::fb::EDatabaseError with
    // the engine's SQL code (-204 for an object that does not exist); the query stays closed.
    void open();
    void close();
    bool active() const { return m_active; }

    // Rows of the open query. Columns keep the statement's names and map to field types:
    // small and normal integers Integer, big integers and decimals without scale LargeInt,
    // scaled numbers and doubles Float, texts (CHAR right-trimmed) and text blobs WideString or
    // WideMemo, binary blobs Blob, timestamps, dates and times DateTime (the date-time double),
    // booleans Boolean. Y/N flag columns stay one-character texts.
    const std::shared_ptr<DataTable>& table() const { return m_table; }
    // Cursor over the rows; raises when the query is closed.
    DataCursor& cursor() const;

private:
    QString m_connection;
    QString m_sql;
    QVariantMap m_params;
    bool m_active = false;
    std::shared_ptr<DataTable> m_table;
    std::unique_ptr<DataCursor> m_cursor;
};

} // namespace pv

// Closes the query, gives it sqlText, opens it and moves to the first row: 1. A database error
// gives 2 when the statement names an object that does not exist (a schema without it), 0
// otherwise; the query is left closed. Other errors reach the caller.
int OpenSQLQuery(pv::SqlQuery& query, const QString& sqlText);
// The same with the statement's parameter values (names without the colon).
int OpenSQLQuery(pv::SqlQuery& query, const QString& sqlText, const QVariantMap& params);
