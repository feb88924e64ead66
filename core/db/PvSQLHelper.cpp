#include "core/db/PvSQLHelper.h"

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
#include <cstdlib>
#include <vector>

#include <ibase.h>

namespace pv {

namespace {

// Firebird's type codes as the driver reports them (lowest bit: nullable).
constexpr int kSqlText = 452;  // CHAR
constexpr int kSqlBlob = 520;

// ":NAME" placeholders outside literals, quoted names and comments become "?"; names collects
// them in order (a name used twice is bound twice).
QString positionalText(const QString& sql, QStringList& names)
{
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { // doubled quote inside
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = qMin(j + 1, n);
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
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
    const auto it = params.constFind(name);
    if (it != params.cend())
        return *it;
    for (auto p = params.cbegin(); p != params.cend(); ++p)
        if (p.key().compare(name, Qt::CaseInsensitive) == 0)
            return *p;
    return QVariant();
}

[[noreturn]] void raise(const QSqlError& e)
{
    throw fb::EDatabaseError(e.text(), e.nativeErrorCode().toLongLong());
}

// Blob sub-types of the prepared statement's columns (1 = text), from the engine's own
// description: the driver hands every blob over as bytes.
std::vector<short> blobSubTypes(const QSqlQuery& q, int columns)
{
    std::vector<short> out(static_cast<size_t>(columns), 0);
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    // The driver hands out the statement handle itself, as its integer type.
    if (columns == 0 || !q.driver() || q.driver()->dbmsType() != QSqlDriver::Interbase || !h.isValid() || h.metaType() != QMetaType::fromType<isc_stmt_handle>())
        return out;
    isc_stmt_handle stmt = *static_cast<const isc_stmt_handle*>(h.constData());
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(columns)));
    if (!da)
        return out;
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
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            *it = value;
            return;
        }
    m_params.insert(name, value);
}

void SqlQuery::close()
{
    m_cursor.reset();
    m_table.reset();
    m_active = false;
}

DataCursor& SqlQuery::cursor() const
{
    if (!m_active || !m_cursor)
        throw fb::EDatabaseError(QStringLiteral("Dataset not in active state."));
    return *m_cursor;
}

void SqlQuery::open()
{
    close();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isValid() || !db.isOpen())
        throw fb::EDatabaseError(QStringLiteral("Database not connected."));

    QStringList names;
    const QString text = positionalText(m_sql, names);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(text))
        raise(q.lastError());
    for (int i = 0; i < names.size(); ++i)
        q.bindValue(i, paramValue(m_params, names[i]));
    if (!q.exec())
        raise(q.lastError());

    const QSqlRecord rec = q.record();
    const int columns = rec.count();
    std::vector<short> subTypes;
    for (int c = 0; c < columns; ++c)
        if ((rec.field(c).typeID() & ~1) == kSqlBlob) {
            subTypes = blobSubTypes(q, columns);
            break;
        }
    std::vector<std::vector<QVariant>> values(static_cast<size_t>(columns));
    while (q.next())
        for (int c = 0; c < columns; ++c)
            values[size_t(c)].push_back(q.value(c));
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
            if (memo[size_t(c)] && !v.isNull() && v.typeId() == QMetaType::QByteArray) {
                row.push_back(DataValue(QString::fromUtf8(v.toByteArray())));
            } else if (trimRight[size_t(c)] && !v.isNull()) {
                QString s = v.toString();
                while (s.endsWith(QLatin1Char(' ')))
                    s.chop(1);
                row.push_back(DataValue(s));
            } else {
                row.push_back(DataValue::fromVariant(v));
            }
        }
        table->appendRow(std::move(row));
    }
    table->setLogChanges(true);
    m_table = std::move(table);
    m_cursor = std::make_unique<DataCursor>(m_table);
    m_cursor->first();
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
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.setParam(it.key(), it.value());
    return OpenSQLQuery(query, sqlText);
}
