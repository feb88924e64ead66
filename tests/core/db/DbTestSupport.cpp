/*
 * Provides the database tests with databases to work on and with helpers to query them. Running
 * the whole schema script is done once per version to make a template file, and each TempDatabase
 * copies that template into its own folder. Templates are remembered inside the process and, when
 * a run folder is set, shared between processes under a file lock. The query helpers work on a
 * named connection or open a short-lived one on a file, and report errors as test failures or as
 * returned text. schemaDump turns a database's structure into sorted lines that can be compared.
 */
#include "DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/PvQjSchemaEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ibase.h>

namespace pvtest {

namespace {
// A static inside the function is created on first use and destroyed at process exit, when
// QTemporaryDir removes the folder. It holds the engine's folders and the templates that are not
// shared.
QTemporaryDir& processFolder()
{
    static QTemporaryDir dir;
    return dir;
}
} // namespace

// The engine folders have to be set before the engine is first used. newDBTask and TempDatabase
// both call this, so tests need not, and repeated calls do nothing.
void prepareFirebird()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    useEngineFolders(processFolder().path());
}

pv::IntfPtr<IPvQjDBTask> newDBTask()
{
    prepareFirebird();
    // GetDBTask hands its object out as a plain IInterface, so the pointer is wrapped first and
    // then asked for the interface the tests need.
    IInterface* raw = nullptr;
    GetDBTask(&raw);
    auto intf = pv::IntfPtr<IInterface>::adopt(raw);
    return pv::queryInterface<IPvQjDBTask>(intf);
}

// Each call makes a data module with a task of its own, so two modules in one test do not share
// one.
std::unique_ptr<TdmQessikDB> newDataModule()
{
    return std::make_unique<TdmQessikDB>(newDBTask());
}

namespace {
// Starts from version 0 and stops at the wanted version, which is how a test gets an old database
// such as 9106. A failure is recorded here with the engine's message, so callers only need the
// false result.
bool buildTemplate(int version, const QString& path)
{
    auto db = newDataModule();
    TPvQjSchemaRunOptions options;
    options.LastVersion = version;
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, path, 0, options);
    if (!result.Success) {
        ADD_FAILURE() << "template " << version << ": " << result.Message.toStdString();
        return false;
    }
    // The database is closed before the file is used, because callers rename or copy it as an
    // ordinary file.
    db->CloseDatabase();
    return true;
}

// Under CTest the processes of one run share their templates through the run folder (emptied when
// the run starts); the first process to need one builds it under a lock, the others copy it.
QString sharedTemplate(const QString& runDir, const QString& name, int version)
{
    // An empty result means that the shared folder could not be used. templateFor then builds a
    // template in the process's own folder.
    const QString folder = runDir + QStringLiteral("/templates");
    if (!QDir().mkpath(folder))
        return {};
    const QString path = folder + QLatin1Char('/') + name;
    // The lock belongs to one template name, so processes that need different versions do not wait
    // for each other.
    QLockFile guard(path + QStringLiteral(".lock"));
    // With 0 the lock does not expire by age. Qt's default of 30 seconds could let a second
    // process take over while a slow build is still running.
    guard.setStaleLockTime(0);
    if (!guard.lock())
        return {};
    // The file is looked for after the lock is taken, so a process that waited for the builder
    // finds the finished template and does not build it again.
    if (QFileInfo::exists(path))
        return path;
    // Built under another name and renamed, so that no process ever copies half a file.
    const QString part = path + QStringLiteral(".part");
    // A build that was broken off can leave its partial file behind, and the schema run has to
    // start from nothing.
    QFile::remove(part);
    if (!buildTemplate(version, part))
        return {};
    // If the rename fails, the finished file is still usable under its other name.
    return QFile::rename(part, path) ? path : part;
}

// Built once per version and set of registered data steps (in a process, or in a run); tests copy them.
QString templateFor(int version)
{
    // The lock is held during the build as well, so a second thread asking for the same version
    // waits and then finds it in the map.
    static QMutex lock;
    static QMap<QPair<int, int>, QString> made;
    QMutexLocker guard(&lock);
    // The number of registered data steps is part of the key because those steps affect the
    // content. A test that registers one more gets a new template and not the earlier one.
    const QPair<int, int> key{version, TdmQessikDB::VersionStepCount()};
    if (made.contains(key))
        return made.value(key);
    // The program's name is included since different test programs share the run folder and may
    // register different steps. For a program called dbtest at version 9106 with 2 steps the name
    // is dbtest-template-9106-2.pvqj.
    const QString name = QStringLiteral("%1-template-%2-%3.pvqj")
                             .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                             .arg(key.first)
                             .arg(key.second);
    QString path;
    const QString runDir = qEnvironmentVariable("PV_TEST_RUN_DIR");
    if (!runDir.isEmpty())
        path = sharedTemplate(runDir, name, version);
    // Reached without a run folder and also when the shared way failed. A failed build returns
    // before the insert below, so it is not remembered and the next call tries again.
    if (path.isEmpty()) {
        path = processFolder().path() + QLatin1Char('/') + name;
        if (!buildTemplate(version, path))
            return {};
    }
    made.insert(key, path);
    return path;
}
} // namespace

TempDatabase::TempDatabase(int version)
{
    prepareFirebird();
    const QString source = templateFor(version);
    m_path = m_folder.file(QStringLiteral("Jotara.PVQJ"));
    // An empty source was already reported while building the template, so only a failed copy is
    // reported here.
    if (!source.isEmpty() && !QFile::copy(source, m_path))
        ADD_FAILURE() << "cannot copy the template database";
    // QFile::copy carries over the permissions of the source, so they are set to let the owner
    // read and write the copy.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

// Returns the error text, or an empty string on success, so a test can also expect a statement to
// fail. The connection has a unique name and lasts for this call only.
QString executeOnFile(const QString& path, const QString& sql, const QVariantList& params)
{
    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("fixture"));
    pv::fb::Error error;
    if (!pv::fb::openConnection(c, path, &error))
        return error.message;
    // Kept outside the inner block so that it outlives the query. The query must be gone before
    // the connection is closed, because Qt cannot cleanly remove a connection that a query still
    // uses.
    QString failure;
    {
        QSqlQuery q(QSqlDatabase::database(c, false));
        if (!q.prepare(sql)) {
            failure = q.lastError().text();
        } else {
            for (int i = 0; i < params.size(); ++i)
                q.bindValue(i, params[i]);
            if (!q.exec())
                failure = q.lastError().text();
        }
    }
    pv::fb::closeConnection(c);
    return failure;
}

// If the file cannot be opened, the error message comes back as the only row, so a comparison with
// the expected rows fails and shows the reason. With plan set, the statement is only prepared and
// its plan is the single row.
QStringList queryRowsOfFile(const QString& path, const QString& sql, bool plan)
{
    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("fixture"));
    pv::fb::Error error;
    if (!pv::fb::openConnection(c, path, &error))
        return {error.message};
    const QStringList rows = plan ? QStringList{queryPlan(c, sql)} : queryRows(c, sql);
    pv::fb::closeConnection(c);
    return rows;
}

// The failure is not fatal, so the calling test continues after it.
void execOn(const QString& databasePath, const QString& sql, const QVariantList& params)
{
    const QString failure = executeOnFile(databasePath, sql, params);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

void addUnfiledCollection(const QString& databasePath)
{
    // The row may be there already.
    execOn(databasePath, QStringLiteral("update or insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) "
                                        "values (-2, 'Unfiled', 1) matching (PQZJAG_ID)"));
}

// Gives one string per row with the columns joined by a bar. After an SQL error the list is empty,
// which looks like no rows, so the error is also recorded as a test failure.
QStringList queryRows(const QString& connectionName, const QString& sql)
{
    QStringList rows;
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return rows;
    }
    while (q.next()) {
        QStringList cols;
        // Trimming removes the blanks that pad fixed-length CHAR columns. A null becomes an empty
        // string, so the result does not tell null from an empty text.
        for (int i = 0; i < q.record().count(); ++i)
            cols << q.value(i).toString().trimmed();
        rows << cols.join(QLatin1Char('|'));
    }
    return rows;
}

// Prepares the statement without running it and asks the Firebird client for the plan, so it can
// be used on statements that change data without changing any.
QString queryPlan(const QString& connectionName, const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    if (!q.prepare(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    // The driver returns its handle in an untyped QVariant. The type has to be checked before the
    // cast below, which would otherwise read foreign memory as a statement handle.
    if (handle.metaType() != QMetaType::fromType<isc_stmt_handle>()) {
        ADD_FAILURE() << "no statement handle";
        return {};
    }
    isc_stmt_handle statement = *static_cast<const isc_stmt_handle*>(handle.constData());
    const char item = isc_info_sql_get_plan;
    QByteArray info(16384, 0);
    ISC_STATUS_ARRAY status{};
    if (isc_dsql_sql_info(status, &statement, 1, &item, short(info.size()), info.data()) != 0 || info[0] != isc_info_sql_get_plan) {
        ADD_FAILURE() << "no plan for " << sql.toStdString();
        return {};
    }
    // The reply is one item byte, a two-byte length with the low byte first, and then the text
    // from offset 3. Length bytes 44 and 1 mean 44 + 256 = 300 bytes of plan.
    const int length = isc_vax_integer(info.constData() + 1, 2);
    return QString::fromUtf8(info.constData() + 3, length).simplified();
}

// Each line starts with a tag for its kind of object, so two databases can be compared as lists
// and a difference names the object concerned.
QStringList schemaDump(const QString& c)
{
    QStringList out;
    auto add = [&](const QString& tag, const QString& sql) {
        for (const QString& row : queryRows(c, sql))
            out << tag + QLatin1Char(' ') + row;
    };
    // This fragment is put into several queries and expects RDB$FIELDS under the alias f. The
    // coalesce calls matter because a single null would make the whole joined text null.
    const QString typeOf = QStringLiteral(
        "f.RDB$FIELD_TYPE || ',' || coalesce(f.RDB$FIELD_SUB_TYPE, 0) || ',' || coalesce(f.RDB$CHARACTER_LENGTH, 0) || ',' || "
        "coalesce(f.RDB$FIELD_PRECISION, 0) || ',' || coalesce(f.RDB$FIELD_SCALE, 0) || ',' || coalesce(f.RDB$NULL_FLAG, 0)");
    // Firebird names the domain behind a plainly typed column itself, with the prefix RDB$. Such
    // names can differ between databases of equal structure, so they are blanked and only the type
    // is compared.
    add(QStringLiteral("COLUMN"),
        QStringLiteral("select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME), rf.RDB$FIELD_POSITION, "
                       "iif(rf.RDB$FIELD_SOURCE starting with 'RDB$', '', trim(rf.RDB$FIELD_SOURCE)), %1, coalesce(rf.RDB$NULL_FLAG, 0), "
                       "cast(coalesce(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE, '') as varchar(200)) "
                       "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                       "where coalesce(rf.RDB$SYSTEM_FLAG, 0) = 0")
            .arg(typeOf));
    add(QStringLiteral("DOMAIN"),
        QStringLiteral("select trim(f.RDB$FIELD_NAME), %1, cast(coalesce(f.RDB$DEFAULT_SOURCE, '') as varchar(200)), "
                       "cast(coalesce(f.RDB$VALIDATION_SOURCE, '') as varchar(200)), coalesce(f.RDB$SEGMENT_LENGTH, 0) from RDB$FIELDS f "
                       "where coalesce(f.RDB$SYSTEM_FLAG, 0) = 0 and f.RDB$FIELD_NAME not starting with 'RDB$'")
            .arg(typeOf));
    add(QStringLiteral("GENERATOR"),
        QStringLiteral("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    // The source is compared by its hash, which keeps each line short but still shows a change in
    // the body, including one in spacing.
    add(QStringLiteral("TRIGGER"),
        QStringLiteral("select trim(RDB$TRIGGER_NAME), trim(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                       "coalesce(RDB$TRIGGER_INACTIVE, 0), hash(cast(RDB$TRIGGER_SOURCE as varchar(8000))) from RDB$TRIGGERS "
                       "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    add(QStringLiteral("PROCEDURE"),
        QStringLiteral("select trim(RDB$PROCEDURE_NAME), hash(cast(RDB$PROCEDURE_SOURCE as varchar(8000))) from RDB$PROCEDURES "
                       "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    add(QStringLiteral("PARAM"),
        QStringLiteral("select trim(p.RDB$PROCEDURE_NAME), trim(p.RDB$PARAMETER_NAME), p.RDB$PARAMETER_TYPE, p.RDB$PARAMETER_NUMBER, %1 "
                       "from RDB$PROCEDURE_PARAMETERS p join RDB$FIELDS f on f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE "
                       "where coalesce(p.RDB$SYSTEM_FLAG, 0) = 0")
            .arg(typeOf));
    // Indexes that Firebird named itself are listed by their constraint's name for the same reason
    // as the domains. The inner select orders the segments by position, since the order of an
    // index's columns is part of its meaning.
    add(QStringLiteral("INDEX"),
        QStringLiteral("select iif(i.RDB$INDEX_NAME starting with 'RDB$', coalesce(trim(rc.RDB$CONSTRAINT_NAME), ''), trim(i.RDB$INDEX_NAME)), "
                       "trim(i.RDB$RELATION_NAME), coalesce(i.RDB$UNIQUE_FLAG, 0), coalesce(i.RDB$INDEX_TYPE, 0), "
                       "(select list(trim(s.RDB$FIELD_NAME), ',') from (select s2.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS s2 "
                       "where s2.RDB$INDEX_NAME = i.RDB$INDEX_NAME order by s2.RDB$FIELD_POSITION) s) "
                       "from RDB$INDICES i left join RDB$RELATION_CONSTRAINTS rc on rc.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                       "where coalesce(i.RDB$SYSTEM_FLAG, 0) = 0"));
    // Only keys and foreign keys are listed. NOT NULL is already covered by the null flags in the
    // COLUMN lines.
    add(QStringLiteral("CONSTRAINT"),
        QStringLiteral("select trim(rc.RDB$CONSTRAINT_NAME), trim(rc.RDB$CONSTRAINT_TYPE), trim(rc.RDB$RELATION_NAME), "
                       "coalesce(trim(ref.RDB$DELETE_RULE), ''), coalesce(trim(ref.RDB$CONST_NAME_UQ), '') "
                       "from RDB$RELATION_CONSTRAINTS rc left join RDB$REF_CONSTRAINTS ref on ref.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME "
                       "where rc.RDB$CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY')"));
    add(QStringLiteral("EXCEPTION"), QStringLiteral("select trim(RDB$EXCEPTION_NAME), RDB$MESSAGE from RDB$EXCEPTIONS"));
    add(QStringLiteral("COLLATION"),
        QStringLiteral("select trim(RDB$COLLATION_NAME) from RDB$COLLATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    // The queries have no order of their own, so without sorting two equal schemas could give
    // different lists.
    out.sort();
    return out;
}

} // namespace pvtest
