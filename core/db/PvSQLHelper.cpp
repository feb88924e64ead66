/*
 * Runs an SQL text on a named Qt connection and copies the whole result into an in-memory table.
 * Named placeholders become "?" and are bound by position; after execution the rows are read
 * straight from the Firebird client's buffers where possible, otherwise through the Qt driver's
 * values. The direct reader has to decline before it fetches its first row, because the cursor
 * only moves forward and the fallback must still see every row. With a caller's target table, a
 * guard object brackets the fill and empties the table when it stops halfway. Database failures
 * travel as EDatabaseError until OpenSQLQuery turns them into its 0 or 2.
 */
#include "core/db/PvSQLHelper.h"

#include "core/db/FirebirdBlob.h"
#include "core/db/FirebirdEmbedded.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <ibase.h>

// Handles of started transactions (see FirebirdEmbedded.cpp).
extern "C" isc_tr_handle* pv_fb_watch_starts(int on);
// Asked only when a blob column turns up and the query has no transaction of its own; a null
// pointer or a zero handle makes the direct reader step back.
extern "C" isc_tr_handle* pv_fb_connection_transaction(unsigned int database);

namespace pv {

namespace {

// Firebird's type codes as the driver reports them (lowest bit: nullable).
constexpr int kSqlText = 452;  // CHAR
// Compare only after masking the lowest bit: a nullable blob is reported as 521, and 521 & ~1
// gives 520.
constexpr int kSqlBlob = 520;

// ":NAME" placeholders outside literals, quoted names and comments become "?"; names collects
// them in order (a name used twice is bound twice).
QString positionalText(const QString& sql, QStringList& names)
{
    // "A = :ID or B = :id" becomes "A = ? or B = ?" with the names ID and id. Both entries find
    // the same value later, since the lookup ignores case.
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A quoted stretch is copied whole, so the colon in 'a:b' is not taken for a placeholder.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // In 'it''s' the doubled quote is stepped over as a pair, and the scan stops
                    // at the last quote.
                    if (j + 1 < n && sql[j + 1] == c) { // doubled quote inside
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // j stands on the closing quote, or at n when the text ends inside the literal; qMin
            // keeps the slice within the text in that second case.
            j = qMin(j + 1, n);
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The line break itself is left for the next turn, which copies it as an ordinary
            // character. Without it the following line would become part of the comment.
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            j = j < 0 ? n : j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            // The first character after the colon must be a letter or underscore, so the colon in
            // 12:30 stays as it is.
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Parameter names compare without regard to case.
QVariant paramValue(const QVariantMap& params, const QString& name)
{
    // The exact spelling is tried through the map's own search; the slower scan over all keys runs
    // only when that misses.
    const auto it = params.constFind(name);
    if (it != params.cend())
        return *it;
    for (auto p = params.cbegin(); p != params.cend(); ++p)
        if (p.key().compare(name, Qt::CaseInsensitive) == 0)
            return *p;
    // A name without a value gives an invalid QVariant, which Qt binds as NULL rather than
    // refusing the statement.
    return QVariant();
}

// CHAR values arrive padded with blanks, so "AB   " becomes "AB". Only spaces go, tabs stay, and a
// value of nothing but spaces becomes an empty text, not null.
QString trimmedRight(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

// The native code is text in Qt; one that is not a number turns into 0.
[[noreturn]] void raise(const QSqlError& e)
{
    throw fb::EDatabaseError(e.text(), e.nativeErrorCode().toLongLong());
}

// Blob sub-types of the prepared statement's columns (1 = text), from the engine's own
// description: the driver hands every blob over as bytes.
std::vector<short> blobSubTypes(const QSqlQuery& q, int columns)
{
    // The early exits and a failed describe return these zeros, so a blob column then counts as
    // binary, not text.
    std::vector<short> out(static_cast<size_t>(columns), 0);
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    // The driver hands out the statement handle itself, as its integer type.
    if (columns == 0 || !q.driver() || q.driver()->dbmsType() != QSqlDriver::Interbase || !h.isValid() || h.metaType() != QMetaType::fromType<isc_stmt_handle>())
        return out;
    // The handle is copied because the call needs a modifiable pointer. The statement still
    // belongs to the driver and must not be freed here.
    isc_stmt_handle stmt = *static_cast<const isc_stmt_handle*>(h.constData());
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(columns)));
    if (!da)
        return out;
    // Version and sqln must be set before the describe call: sqln tells the client how many
    // entries there is room for, sqld comes back with how many the statement has.
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<short>(columns);
    ISC_STATUS_ARRAY status;
    if (isc_dsql_describe(status, &stmt, SQL_DIALECT_V6, da) == 0 && da->sqld <= columns)
        for (int i = 0; i < da->sqld; ++i)
            if ((da->sqlvar[i].sqltype & ~1) == SQL_BLOB)
                out[size_t(i)] = da->sqlvar[i].sqlsubtype;
    std::free(da);
    return out;
}

// The blob test comes before the Qt type, since a blob's bytes say nothing about text or binary;
// only sub-type 1 becomes a memo.
FieldType fieldTypeOf(const QSqlField& f, short blobSubType)
{
    const int sqlType = f.typeID() & ~1;
    if (sqlType == kSqlBlob)
        return blobSubType == 1 ? FieldType::WideMemo : FieldType::Blob;
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
        return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::WideString;
    }
}


// Every row through the driver's own values (kinds the direct path does not read).
std::shared_ptr<DataTable> fetchThroughDriver(QSqlQuery& q)
{
    const QSqlRecord rec = q.record();
    const int columns = rec.count();
    std::vector<short> subTypes;
    // The engine is asked for sub-types once, and only when at least one blob column exists; the
    // answer covers all columns.
    for (int c = 0; c < columns; ++c)
        if ((rec.field(c).typeID() & ~1) == kSqlBlob) {
            subTypes = blobSubTypes(q, columns);
            break;
        }
    // Values are collected per column first, and the table is built after the last row was read,
    // so an error on the way throws before there is a half-filled table.
    std::vector<std::vector<QVariant>> values(static_cast<size_t>(columns));
    while (q.next())
        for (int c = 0; c < columns; ++c)
            values[size_t(c)].push_back(q.value(c));
    // next() returns false at the end of the rows and on a failure alike; only the error tells the
    // two apart.
    if (q.lastError().isValid())
        raise(q.lastError());

    std::vector<DataField> fields;
    std::vector<bool> trimRight;
    fields.reserve(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        const QSqlField f = rec.field(c);
        fields.emplace_back(f.name(), fieldTypeOf(f, subTypes.empty() ? short(0) : subTypes[size_t(c)]));
        trimRight.push_back((f.typeID() & ~1) == kSqlText);
    }
    // Noted down now because the field list is moved into the table just below.
    std::vector<bool> memo;
    for (const DataField& f : fields)
        memo.push_back(f.type == FieldType::WideMemo);
    auto table = DataTable::create(std::move(fields));
    const size_t rows = columns ? values[0].size() : 0;
    table->setLogChanges(false);
    table->reserve(int(rows));
    for (size_t r = 0; r < rows; ++r) {
        std::vector<DataValue> row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            const QVariant& v = values[size_t(c)][r];
            // Text blobs come as UTF-8 bytes and are decoded here; a null one falls through to the
            // last branch and stays null.
            if (memo[size_t(c)] && !v.isNull() && v.typeId() == QMetaType::QByteArray) {
                row.push_back(DataValue(QString::fromUtf8(v.toByteArray())));
            } else if (trimRight[size_t(c)] && !v.isNull()) {
                row.push_back(DataValue(trimmedRight(v.toString())));
            } else {
                row.push_back(DataValue::fromVariant(v));
            }
        }
        table->appendRow(std::move(row));
    }
    return table;
}

// One output column of the direct path: where the engine writes it and what it becomes.
struct DirectColumn {
    short type = 0;  // the engine's type without the nullable bit
    // Power of ten of a stored whole number: with scale -2 a stored 12345 means 123.45.
    short scale = 0;
    short length = 0;
    FieldType field = FieldType::WideString;
};

// Takes the SQL code from the status vector, the number OpenSQLQuery compares with -204. It also
// serves as the error callback handed to the blob reader.
[[noreturn]] void raiseStatus(const ISC_STATUS* status)
{
    throw fb::EDatabaseError(fb::errorFromStatus(status).message, isc_sqlcode(status));
}


// Date-time double of the engine's day number (days since 1858-11-17) and time of day (units of
// 1/10000 s, kept to the millisecond as the driver keeps it).
constexpr int kEngineDayOfEpoch = 15018; // 1899-12-30
// The fraction points away from zero before the epoch. Noon on 1899-12-31 is day 15019 and
// 432000000 units: 1 + 0.5 = 1.5. Noon on 1899-12-28 is day 15016: -2 - 0.5 = -2.5.
double dateTimeValue(ISC_DATE day, ISC_TIME time)
{
    const double days = double(day - kEngineDayOfEpoch);
    const double fraction = double(time / 10) / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

// Texts of one ASCII character (the Y/N flag columns above all) share one string each instead of
// a copy per row.
QString sharedText(const char* data, int size)
{
    // Bytes from 0x80 up are parts of longer UTF-8 characters and must take the general path. The
    // unsigned cast keeps them from comparing as negative numbers, which would pass the test.
    if (size == 1 && static_cast<unsigned char>(data[0]) < 0x80) {
        static const std::array<QString, 128> single = [] {
            std::array<QString, 128> all;
            for (int c = 0; c < 128; ++c)
                all[size_t(c)] = QString(QChar(c));
            return all;
        }();
        return single[static_cast<unsigned char>(data[0])];
    }
    return QString::fromUtf8(data, size);
}

// Filling a data module's table in place: its fields stay while the statement's columns match
// them, its cursors rebuild once when the fill ends, and a failed fill leaves it empty.
class TargetFill {
public:
    TargetFill(std::shared_ptr<DataTable> target, const std::vector<DataField>& extra, int expectedRows)
        : m_target(std::move(target)), m_extra(extra), m_expectedRows(expectedRows)
    {
    }
    // Also runs while an exception unwinds. Emptying and switching the log back on come before
    // endUpdate, so the table is in its final state when the bracket closes. A fill that never
    // began leaves the table untouched.
    ~TargetFill()
    {
        if (!m_started)
            return;
        if (!m_done)
            m_target->emptyTable();
        m_target->setLogChanges(true);
        m_target->endUpdate();
    }
    TargetFill(const TargetFill&) = delete;
    TargetFill& operator=(const TargetFill&) = delete;

    // The target, emptied and laid out for the statement's columns.
    const std::shared_ptr<DataTable>& begin(std::vector<DataField> columns)
    {
        DataTable& t = *m_target;
        // The extra fields are only counted, not compared: three statement columns and two extras
        // need a table of five fields whose first three match by name and type.
        bool same = t.fieldCount() == int(columns.size() + m_extra.size());
        for (size_t c = 0; same && c < columns.size(); ++c)
            same = t.field(int(c)).name.compare(columns[c].name, Qt::CaseInsensitive) == 0 && t.field(int(c)).type == columns[c].type;
        if (!m_started) {
            t.beginUpdate();
            m_started = true;
        }
        t.setLogChanges(false);
        if (same) {
            t.emptyTable();
        } else {
            columns.insert(columns.end(), m_extra.begin(), m_extra.end());
            t.setFields(std::move(columns));
        }
        t.reserve(m_expectedRows);
        return m_target;
    }
    // Rows of a table read through the driver, moved over.
    void takeRows(const DataTable& source)
    {
        begin(source.fields());
        DataTable& t = *m_target;
        const int columns = source.fieldCount();
        t.reserve(source.rowCount());
        for (const RowId id : source.rowIds()) {
            const DataValue* values = source.rowValues(id);
            t.appendRow(std::vector<DataValue>(values, values + columns));
        }
    }
    // Call this after the last row; without it the destructor treats the fill as failed and
    // empties the table.
    void done() { m_done = true; }

private:
    std::shared_ptr<DataTable> m_target;
    // A reference, so the vector given to the constructor must outlive this object; openRows
    // passes a member of the query.
    const std::vector<DataField>& m_extra;
    int m_expectedRows = 0;
    bool m_started = false;
    bool m_done = false;
};

// Reads the rows of an executed select statement straight from the engine's buffers into the
// table, without a value object per cell. Null (before reading any row) for other statements, a
// column of a kind it does not read, or blob columns while the statement's transaction is unknown.
// transaction: the query's own transaction, null when it runs in the connection's.
std::shared_ptr<DataTable> fetchDirect(QSqlQuery& q, isc_tr_handle* transaction, TargetFill* into)
{
    // The stored types are checked before the raw bytes are read as handles; with another driver
    // they would be something else.
    const QVariant statementHandle = q.result() ? q.result()->handle() : QVariant();
    const QVariant databaseHandle = q.driver() ? q.driver()->handle() : QVariant();
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::Interbase || statementHandle.metaType() != QMetaType::fromType<isc_stmt_handle>()
        || databaseHandle.metaType() != QMetaType::fromType<isc_db_handle>())
        return nullptr;
    isc_stmt_handle stmt = *static_cast<const isc_stmt_handle*>(statementHandle.constData());
    const isc_db_handle database = *static_cast<const isc_db_handle*>(databaseHandle.constData());
    // Only a select has a cursor to fetch from (a procedure's one row comes with its execution).
    const char typeItem = isc_info_sql_stmt_type;
    char info[16] = {};
    ISC_STATUS_ARRAY status{};
    if (isc_dsql_sql_info(status, &stmt, 1, &typeItem, sizeof info, info) != 0 || info[0] != isc_info_sql_stmt_type)
        return nullptr;
    // The answer is one item byte, two length bytes and then the value, hence the offsets 1 and 3.
    const int typeLength = isc_vax_integer(info + 1, 2);
    const int statementType = isc_vax_integer(info + 3, short(typeLength));
    if (statementType != isc_info_sql_stmt_select && statementType != isc_info_sql_stmt_select_for_upd)
        return nullptr;

    // The engine's description of the columns (asked again when more than first room for).
    std::unique_ptr<XSQLDA, decltype(&std::free)> da(nullptr, &std::free);
    // A statement of 40 columns reports sqld 40 on the first pass, and the second pass allocates
    // exactly that many entries.
    for (short room = 32;;) {
        da.reset(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(room))));
        if (!da)
            return nullptr;
        da->version = SQLDA_VERSION1;
        da->sqln = room;
        if (isc_dsql_describe(status, &stmt, SQL_DIALECT_V6, da.get()) != 0)
            return nullptr;
        if (da->sqld <= room)
            break;
        room = da->sqld;
    }
    const int columns = da->sqld;
    if (columns == 0)
        return nullptr;

    std::vector<DirectColumn> cols(static_cast<size_t>(columns));
    std::vector<DataField> fields;
    fields.reserve(size_t(columns));
    size_t bytes = 0;
    for (int c = 0; c < columns; ++c) {
        const XSQLVAR& v = da->sqlvar[c];
        DirectColumn& col = cols[size_t(c)];
        col.type = short(v.sqltype & ~1);
        col.scale = v.sqlscale;
        col.length = v.sqllen;
        switch (col.type) {
        case SQL_SHORT:
        case SQL_LONG: col.field = v.sqlscale < 0 ? FieldType::Float : FieldType::Integer; break;
        case SQL_INT64: col.field = v.sqlscale < 0 ? FieldType::Float : FieldType::LargeInt; break;
        case SQL_FLOAT:
        case SQL_DOUBLE: col.field = FieldType::Float; break;
        case SQL_BOOLEAN: col.field = FieldType::Boolean; break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: col.field = FieldType::DateTime; break;
        case SQL_TEXT:
        case SQL_VARYING: col.field = FieldType::WideString; break;
        case SQL_BLOB:
            if (!transaction)
                transaction = pv_fb_connection_transaction(database);
            if (!transaction || !*transaction)
                return nullptr;
            col.field = v.sqlsubtype == 1 ? FieldType::WideMemo : FieldType::Blob;
            break;
        default: return nullptr;
        }
        fields.emplace_back(QString::fromLatin1(v.aliasname, v.aliasname_length).simplified(), col.field);
        // Each slot has two spare bytes for the length prefix of a VARCHAR and is rounded up to 8:
        // 80 bytes of text give (80 + 2 + 7) & ~7 = 88. The rounding where the pointers are set
        // must stay the same, or slots would run into the null flags.
        bytes += (size_t(v.sqllen) + sizeof(short) + 7) & ~size_t(7);
    }

    // One buffer for every column's value and null flag.
    std::vector<char> buffer(bytes + size_t(columns) * sizeof(short) + 8);
    char* at = buffer.data();
    auto* nulls = reinterpret_cast<short*>(buffer.data() + bytes);
    for (int c = 0; c < columns; ++c) {
        XSQLVAR& v = da->sqlvar[c];
        // The engine writes every fetched row to these addresses, so the buffer must neither grow
        // nor go away before the last fetch.
        v.sqldata = at;
        v.sqlind = &nulls[c];
        nulls[c] = 0;
        at += (size_t(v.sqllen) + sizeof(short) + 7) & ~size_t(7);
    }

    // The target is first touched here, after every check that can return null. From this point on
    // a failure is thrown.
    std::shared_ptr<DataTable> table = into ? into->begin(std::move(fields)) : DataTable::create(std::move(fields));
    table->setLogChanges(false);
    // The table widens each row to all its fields (the target's extra ones too): room for them up front.
    const size_t rowWidth = size_t(std::max(table->fieldCount(), columns));
    for (;;) {
        const ISC_STATUS rc = isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, da.get());
        // 100 is the fetch call's code for the end of the rows, not an error.
        if (rc == 100)
            break;
        if (rc != 0)
            raiseStatus(status);
        std::vector<DataValue> row;
        row.reserve(rowWidth);
        for (int c = 0; c < columns; ++c) {
            const XSQLVAR& v = da->sqlvar[c];
            const DirectColumn& col = cols[size_t(c)];
            // An odd type code marks a nullable column, and only then does the indicator count;
            // anything but zero there means null.
            if ((v.sqltype & 1) && *v.sqlind) {
                row.emplace_back();
                continue;
            }
            const char* data = v.sqldata;
            switch (col.type) {
            case SQL_SHORT: {
                const short value = *reinterpret_cast<const short*>(data);
                row.emplace_back(col.scale < 0 ? DataValue(double(value) * std::pow(10.0, col.scale)) : DataValue(int(value)));
                break;
            }
            case SQL_LONG: {
                const ISC_LONG value = *reinterpret_cast<const ISC_LONG*>(data);
                row.emplace_back(col.scale < 0 ? DataValue(double(value) * std::pow(10.0, col.scale)) : DataValue(qint64(value)));
                break;
            }
            case SQL_INT64: {
                const ISC_INT64 value = *reinterpret_cast<const ISC_INT64*>(data);
                row.emplace_back(col.scale < 0 ? DataValue(double(value) * std::pow(10.0, col.scale)) : DataValue(qint64(value)));
                break;
            }
            case SQL_FLOAT: row.emplace_back(double(*reinterpret_cast<const float*>(data))); break;
            case SQL_DOUBLE: row.emplace_back(*reinterpret_cast<const double*>(data)); break;
            case SQL_BOOLEAN: row.emplace_back(*reinterpret_cast<const FB_BOOLEAN*>(data) != 0); break;
            case SQL_TIMESTAMP: {
                const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(data);
                row.emplace_back(dateTimeValue(ts->timestamp_date, ts->timestamp_time));
                break;
            }
            case SQL_TYPE_DATE: row.emplace_back(dateTimeValue(*reinterpret_cast<const ISC_DATE*>(data), 0)); break;
            // A bare time is placed on day zero, so 18:00 becomes 0.75.
            case SQL_TYPE_TIME: row.emplace_back(dateTimeValue(kEngineDayOfEpoch, *reinterpret_cast<const ISC_TIME*>(data))); break;
            case SQL_TEXT: {
                // Trimming bytes before decoding works because a space byte never occurs inside a
                // longer UTF-8 character.
                int n = col.length;
                while (n > 0 && data[n - 1] == ' ')
                    --n;
                row.emplace_back(sharedText(data, n));
                break;
            }
            case SQL_VARYING:
                // A VARCHAR starts with its length in two bytes, and the text after it has no
                // terminator.
                row.emplace_back(sharedText(data + sizeof(short), *reinterpret_cast<const short*>(data)));
                break;
            case SQL_BLOB: {
                // The row holds just the blob's id; the content is fetched with a separate read in
                // the statement's transaction.
                QByteArray content = fb::readBlobWhole(database, *transaction, *reinterpret_cast<const ISC_QUAD*>(data), &raiseStatus);
                if (col.field == FieldType::WideMemo)
                    row.emplace_back(QString::fromUtf8(content));
                else
                    row.emplace_back(std::move(content));
                break;
            }
            }
        }
        table->appendRow(std::move(row));
    }
    return table;
}
} // namespace

SqlQuery::SqlQuery(QString connectionName) : m_connection(std::move(connectionName)) {}

SqlQuery::~SqlQuery() = default;

void SqlQuery::setConnectionName(const QString& name)
{
    close();
    m_connection = name;
}

void SqlQuery::setSQL(const QString& text)
{
    close();
    m_sql = text;
}

void SqlQuery::setParam(const QString& name, const QVariant& value)
{
    // A value set again under another spelling replaces the old one but keeps the first spelling
    // as its key: "Id" and then "ID" leave one entry named "Id".
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            *it = value;
            return;
        }
    m_params.insert(name, value);
}

void SqlQuery::close()
{
    // The cursor stands on the table, so it goes first. A target's rows stay, as m_target still
    // holds that table.
    m_cursor.reset();
    m_table.reset();
    m_active = false;
}

DataCursor& SqlQuery::cursor() const
{
    if (!m_active || !m_table)
        throw fb::EDatabaseError(QStringLiteral("Dataset not in active state."));
    // Made once per opening and then handed out again, so later callers find it where the last one
    // left it.
    if (!m_cursor) {
        m_cursor = std::make_unique<DataCursor>(m_table);
        m_cursor->first();
    }
    return *m_cursor;
}

void SqlQuery::setTarget(std::shared_ptr<DataTable> target, std::vector<DataField> extra, int expectedRows)
{
    close();
    m_target = std::move(target);
    m_extra = std::move(extra);
    m_expectedRows = expectedRows;
}

void SqlQuery::open()
{
    close();
    if (!m_target) {
        openRows();
        return;
    }
    // A list that failed to load shows nothing rather than the rows of the one before.
    try {
        // TargetFill only cleans up after a fill that began; this covers the failures before it,
        // such as a closed connection or a statement that does not prepare.
        openRows();
    } catch (...) {
        m_target->emptyTable();
        throw;
    }
}

void SqlQuery::openRows()
{
    // The second argument keeps Qt from opening a closed connection as a side effect.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isValid() || !db.isOpen())
        throw fb::EDatabaseError(QStringLiteral("Database not connected."));

    QStringList names;
    const QString text = positionalText(m_sql, names);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The driver starts a transaction of the query's own while preparing unless one is open on
    // the connection; its handle lets the rows' blobs be read.
    pv_fb_watch_starts(1);
    const bool prepared = q.prepare(text);
    // Watching is switched off before the result is looked at, so a failed prepare does not leave
    // it on.
    isc_tr_handle* transaction = pv_fb_watch_starts(0);
    if (!prepared)
        raise(q.lastError());
    for (int i = 0; i < names.size(); ++i)
        q.bindValue(i, paramValue(m_params, names[i]));
    if (!q.exec())
        raise(q.lastError());

    if (m_target) {
        TargetFill fill(m_target, m_extra, m_expectedRows);
        if (!fetchDirect(q, transaction, &fill))
            fill.takeRows(*fetchThroughDriver(q));
        fill.done();
        m_table = m_target;
    } else {
        std::shared_ptr<DataTable> table = fetchDirect(q, transaction, nullptr);
        if (!table)
            table = fetchThroughDriver(q);
        // Switched on only after loading; for a target table the destructor of TargetFill does the
        // same.
        table->setLogChanges(true);
        m_table = std::move(table);
    }
    // Set last, so an exception anywhere above leaves the query closed.
    m_active = true;
}

} // namespace pv

int OpenSQLQuery(pv::SqlQuery& query, const QString& sqlText)
{
    query.close();
    query.setSQL(sqlText);
    try {
        query.open();
    } catch (const pv::fb::EDatabaseError& e) {
        // -204: a table, column or other object that does not exist.
        return e.code() == -204 ? 2 : 0;
    }
    return 1;
}

int OpenSQLQuery(pv::SqlQuery& query, const QString& sqlText, const QVariantMap& params)
{
    // Adds to the parameters already set on the query; values from an earlier call stay unless
    // they are named again.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.setParam(it.key(), it.value());
    return OpenSQLQuery(query, sqlText);
}

QString PvPeriodClause(const QString& column, int period, const QDate& today)
{
    const QString day = today.isValid() ? QString::asprintf("cast('%04d-%02d-%02d' as date)", today.year(), today.month(), today.day())
                                        : QStringLiteral("current_date");
    switch (period) {
    case 0: return QStringLiteral(" and datediff(day, %1, %2) = 0").arg(column, day);
    case 1: return QStringLiteral(" and datediff(day, %1, %2) = 1").arg(column, day);
    // The lower bound keeps future dates out: differences 0 to 6 pass, which is today and the six
    // days before.
    case 2: return QStringLiteral(" and ((datediff(day, %1, %2) >= 0) and datediff(day, %1, %2) < 7)").arg(column, day);
    case 3: return QStringLiteral(" and datediff(month, %1, %2) = 0").arg(column, day);
    // datediff counts calendar borders, not elapsed days, so 31 January and 1 February are one
    // month apart.
    case 4: return QStringLiteral(" and datediff(month, %1, %2) = 1").arg(column, day);
    case 5: return QStringLiteral(" and datediff(year, %1, %2) = 0").arg(column, day);
    case 6: return QStringLiteral(" and datediff(year, %1, %2) = 1").arg(column, day);
    default: return {};
    }
}
