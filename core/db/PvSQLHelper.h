#pragma once
// Queries whose rows are held in memory, and the routine with which the data modules open them.
#include "platform/data/DataField.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <vector>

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

    // Rows go into target instead of a table of the query's own, so a data module's table is
    // filled once without a copy: the statement's columns first, then extra (calculated ones
    // computed when read, stored ones null). Target keeps its cursors (rebuilt once) and its
    // fields while the statement's columns match them. A failed open leaves target empty.
    // expectedRows: room made for that many rows before the first one is read (a hint), so the
    // rows are written once into memory that is not moved again.
    void setTarget(std::shared_ptr<DataTable> target, std::vector<DataField> extra = {}, int expectedRows = 0);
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
    void openRows();

    QString m_connection;
    QString m_sql;
    QVariantMap m_params;
    bool m_active = false;
    std::shared_ptr<DataTable> m_table;
    std::shared_ptr<DataTable> m_target;
    std::vector<DataField> m_extra;
    int m_expectedRows = 0;
    mutable std::unique_ptr<DataCursor> m_cursor; // made on first use
};

} // namespace pv

// Closes the query, gives it sqlText, opens it and moves to the first row: 1. A database error
// gives 2 when the statement names an object that does not exist (a schema without it), 0
// otherwise; the query is left closed. Other errors reach the caller.
int OpenSQLQuery(pv::SqlQuery& query, const QString& sqlText);
// The same with the statement's parameter values (names without the colon).
int OpenSQLQuery(pv::SqlQuery& query, const QString& sqlText, const QVariantMap& params);

// The condition (" and ...") of a list period on a date or timestamp column: 0 today, 1 yesterday,
// 2 the last seven days, 3 this month, 4 the previous month, 5 this year, 6 the previous year,
// anything else none. The column is the caller's fixed name; an invalid today stands for the
// database's current date, a valid one goes in as a literal made of integers only.
QString PvPeriodClause(const QString& column, int period, const QDate& today = {});
