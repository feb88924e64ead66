/*
 * Writes the community account with its blog lists, categories and labels in one transaction, and
 * reads single accounts back. Input is checked and the password sealed before the first statement;
 * then the rows go in from parent to child: host, account, lists, and the categories and labels of
 * each list. The helpers share one Statements object on the database's connection and report
 * failure by throwing StoreError, which the public methods turn into false and an error text.
 * Repeating a save updates the rows it finds and adds only what is new.
 */
#include "blog_accounts/PvQjBlogAccountStore.h"

#include "core/db/DBCrypto.h"
#include "core/db/SchemaScript.h"
#include "core/db/dmQessikDB.h"
#include "platform/Exception.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Column widths of the schema.
constexpr int kAccountNameWidth = 50;
constexpr int kUserNameWidth = 100;
constexpr int kPasswordWidth = pv::kSealedSecretWidth;
constexpr int kUserHashWidth = 40;
constexpr int kTokenWidth = 200;
constexpr int kUserIdWidth = 50;
constexpr int kListNameWidth = 254;
constexpr int kCategoryIdWidth = 100;
constexpr int kCategoryNameWidth = 254;
constexpr int kLabelWidth = 100;

// Compared with the engine's code in StoreError; errors raised here by text alone carry 0 and
// cannot match it.
constexpr int kUniqueViolation = -803;

struct StoreError {
    QString text;
    int code = 0; // the engine's SQL code
};

// Text blobs travel as UTF-8 bytes; an empty text is stored as null.
QVariant blobText(const QString& text)
{
    // The null is typed as QByteArray, so the parameter has the same type whether or not there is
    // text.
    return text.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(text.toUtf8());
}

QString readText(const QVariant& v)
{
    if (v.isNull())
        return {};
    // Blob bytes are decoded untrimmed; other values are trimmed below, so padding from a
    // fixed-width column cannot make equal texts differ when they are compared.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString().trimmed();
}

class Statements {
public:
    // The false keeps Qt from opening the connection, so it must be open already. It is the
    // connection m_db names, which puts these statements in the transaction started there.
    explicit Statements(const QString& connection) : m_db(QSqlDatabase::database(connection, false)) {}

    // Prepares, binds and executes one statement and throws on failure, so callers do not check
    // for errors. The returned query stands before its first row: next() must succeed before a
    // value is read.
    QSqlQuery run(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(m_db);
        // Must be set before the statement runs. The rows can then be read once, from first to
        // last.
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            fail(q.lastError());
        // Binding goes by position, so the parameters must follow the order of the question marks
        // in the SQL.
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params.at(i));
        if (!q.exec())
            fail(q.lastError());
        return q;
    }

    // A native code that is not a number becomes 0 and is then treated as an ordinary failure.
    [[noreturn]] static void fail(const QSqlError& e) { throw StoreError{e.text(), e.nativeErrorCode().toInt()}; }

private:
    QSqlDatabase m_db;
};

// Refuses instead of cutting, because a shortened user name, digest or sealed password would be a
// different value. Names meant for display are cut with left() by the callers. A text of exactly
// the given width passes: with width 100, 100 characters are stored and 101 throw. The count is in
// UTF-16 units, so a character outside the basic plane counts as two.
void requireWidth(const QString& text, int width, const QString& what)
{
    if (text.size() > width)
        throw StoreError{QStringLiteral("The %1 is too long to be stored.").arg(what)};
}

// Adds the community host's row when it is absent and leaves an existing one as it is. It has to
// run before the account is written, because the account row refers to this host by id.
void ensureCommunityHost(Statements& st)
{
    QSqlQuery q = st.run(QStringLiteral("select count(*) from PV_QZJ_BLOG_HOST where PQZJBH_ID = ?"), {kCommunityHostId});
    if (q.next() && q.value(0).toInt() > 0)
        return;
    // A braced GUID text of 38 characters is reduced to its 32 hex digits.
    QString guid = pv::DBCrypto::newGuidText();
    guid.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    st.run(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_HOST_PORT, "
                          "PQZJBH_END_POINT, PQZJBH_HOST_TYPE, PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?)"),
           {kCommunityHostId, QStringLiteral("Velmoor"), QStringLiteral(""), 443, QStringLiteral(""), 0, 0, guid});
}

// Categories count their generator down and labels count the same generator up, so a plain
// generator value may already be taken in either table: values in use are skipped.
qlonglong freeId(Statements& st, const char* step, const char* table, const char* column)
{
    // gen_id moves the generator by the step and returns the new value, so each pass tries another
    // number. With the generator at 1 and step -1, the first pass gets 0 and skips it, the second
    // gets -1 and returns it if the table does not use it. Generators stand outside transactions:
    // a save that is rolled back leaves gaps, and its numbers are not handed out again.
    const QString next = QStringLiteral("select gen_id(PV_QZJ_BLOG_CATEGORY_GEN, %1) from RDB$DATABASE").arg(QLatin1String(step));
    // Table and column names cannot be bound as parameters, so they are put into the text; the
    // callers pass fixed literals.
    const QString used = QStringLiteral("select count(*) from %1 where %2 = ?").arg(QLatin1String(table), QLatin1String(column));
    // The bound keeps a table with a long run of used ids from looping without end. Giving up
    // throws, which undoes the whole save.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        QSqlQuery q = st.run(next);
        if (!q.next())
            break;
        const qlonglong id = q.value(0).toLongLong();
        if (id == 0)
            continue; // 0 means "give me one" to the insert trigger
        QSqlQuery u = st.run(used, {id});
        if (u.next() && u.value(0).toInt() == 0)
            return id;
    }
    throw StoreError{QStringLiteral("No free id was found in %1.").arg(QLatin1String(table))};
}

// Adds the categories the list does not have yet. The set starts with the stored ids and grows
// with each insert, so a name repeated in the input is added once: with News stored, the input
// News, Travel, Travel inserts one row.
void saveCategories(Statements& st, qlonglong listId, const QStringList& categories)
{
    QSet<QString> known;
    QSqlQuery q = st.run(QStringLiteral("select PQZJBC_CATEGORY_ID from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = ?"),
                         {listId});
    while (q.next())
        known.insert(readText(q.value(0)));
    for (const QString& name : categories) {
        // The name cut to 100 characters serves as the id and is also what is compared, so two
        // names that agree in their first 100 characters count as one category. The category name
        // column takes up to 254.
        const QString id = name.left(kCategoryIdWidth);
        if (id.isEmpty() || known.contains(id))
            continue;
        known.insert(id);
        const qlonglong rowId = freeId(st, "-1", "PV_QZJ_BLOG_CATEGORY", "PQZJBC_ID");
        st.run(QStringLiteral("insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_ID, PQZJBC_NAME, PQZJBC_CATEGORY_ID, "
                              "PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_NAME) values (?, ?, ?, ?, ?)"),
               {rowId, name.left(kCategoryIdWidth), id, listId, name.left(kCategoryNameWidth)});
    }
}

// Works like saveCategories, but steps the shared generator upwards and has the cut name as its
// only text. The comparison is case-sensitive: "news" and "News" become two labels.
void saveLabels(Statements& st, qlonglong listId, const QStringList& labels)
{
    QSet<QString> known;
    QSqlQuery q = st.run(QStringLiteral("select PQZJBLB_NAME from PV_QZJ_BLOG_LABEL where PQZJBLB_PQZJBL_ID = ?"), {listId});
    while (q.next())
        known.insert(readText(q.value(0)));
    for (const QString& label : labels) {
        const QString name = label.left(kLabelWidth);
        if (name.isEmpty() || known.contains(name))
            continue;
        known.insert(name);
        const qlonglong rowId = freeId(st, "1", "PV_QZJ_BLOG_LABEL", "PQZJBLB_ID");
        st.run(QStringLiteral("insert into PV_QZJ_BLOG_LABEL (PQZJBLB_ID, PQZJBLB_NAME, PQZJBLB_PQZJBL_ID) values (?, ?, ?)"),
               {rowId, name, listId});
    }
}

// One value list serves both statements: the eight data columns come in the same order and the
// account id is last, as the where value of the update and as the ninth column of the insert. A
// column added to one statement must be added to the other and to the list in SaveCommunityAccount
// at the same place.
void writeAccount(Statements& st, bool exists, const QVariantList& values)
{
    if (exists) {
        st.run(QStringLiteral("update PV_QZJ_BLOG_ACCOUNT set PQZJBA_NAME = ?, PQZJBA_USER_NAME = ?, PQZJBA_PASSWORD = ?, "
                              "PQZJBA_PQZJBH_ID = ?, PQZJBA_BLOG_URL = ?, PQZJBA_USERHASH = ?, PQZJBA_TOKEN = ?, "
                              "PQZJBA_USER_ID = ? where PQZJBA_ID = ?"),
               values);
    } else {
        // The community account signs in with name and password only; its token column holds the user key.
        st.run(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, "
                              "PQZJBA_PQZJBH_ID, PQZJBA_BLOG_URL, PQZJBA_USERHASH, PQZJBA_TOKEN, PQZJBA_USER_ID, "
                              "PQZJBA_ID, PQZJBA_NEW_MEDIA) values (?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
               values);
    }
}

} // namespace

bool TPvQjBlogAccountStore::SaveCommunityAccount(const TPvQjBlogAccountInfoRec& account,
                                                 const std::vector<TPvLkCommunityBlogRec>& blogs, bool isNew,
                                                 QString& error)
{
    (void)isNew; // an existing row is updated either way
    error.clear();
    // An empty passkey is refused as well, because the password is sealed with it.
    if (!m_db.isConnected() || m_db.Passkey.isEmpty()) {
        error = QStringLiteral("No database is open.");
        return false;
    }
    try {
        // The trimmed name is the one measured and stored, so surrounding blanks neither count nor
        // survive.
        const QString userName = account.UserName.trimmed();
        if (userName.isEmpty())
            throw StoreError{QStringLiteral("The account has no user name.")};
        requireWidth(userName, kUserNameWidth, QStringLiteral("user name"));
        requireWidth(account.UserNameHash, kUserHashWidth, QStringLiteral("user name digest"));
        requireWidth(account.UserKey, kTokenWidth, QStringLiteral("user key"));
        requireWidth(account.UserId, kUserIdWidth, QStringLiteral("user id"));
        // An empty password stays empty instead of being sealed, which lets GetAccount tell "none
        // stored" from a sealed one.
        const QString sealed = account.Password.isEmpty()
                                   ? QString()
                                   : pv::DBCrypto::encrypt(account.Password, m_db.Passkey, pv::DBCrypto::kRandomKeyIterations);
        // An empty result for a real password is a failure; storing it would look like an account
        // without a password.
        if (!account.Password.isEmpty() && sealed.isEmpty())
            throw StoreError{QStringLiteral("The password could not be sealed.")};
        // The limit applies to the sealed text, not to the length the user typed.
        requireWidth(sealed, kPasswordWidth, QStringLiteral("password"));
        QString name = account.Name.trimmed();
        if (name.isEmpty())
            name = userName;
        // Cut after the fallback, so a 60-character user name standing in for a missing name is
        // stored as its first 50 characters.
        name = name.left(kAccountNameWidth);

        m_db.StartTransaction();
        Statements st(m_db.connectionName());
        ensureCommunityHost(st);

        QSqlQuery found = st.run(QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"),
                                 {kCommunityAccountId});
        const bool exists = found.next() && found.value(0).toInt() > 0;
        const QVariantList values = {name,
                                     userName,
                                     sealed,
                                     kCommunityHostId,
                                     blobText(account.BlogHomePage),
                                     account.UserNameHash,
                                     account.UserKey.isEmpty() ? QVariant() : QVariant(account.UserKey),
                                     account.UserId.isEmpty() ? QVariant() : QVariant(account.UserId),
                                     kCommunityAccountId};
        // The inner try gives a readable text to a unique violation from this statement alone.
        // Other errors are rethrown unchanged to the handlers at the end, so both ways reach the
        // rollback.
        try {
            writeAccount(st, exists, values);
        } catch (const StoreError& e) {
            if (e.code == kUniqueViolation)
                throw StoreError{QStringLiteral("Another blog account already has this name.")};
            throw;
        }

        // Lists are recognised by the service's list id, not by name, so a renamed journal updates
        // its row.
        QHash<QString, qlonglong> lists; // service list id -> stored id
        QSqlQuery q = st.run(QStringLiteral("select PQZJBL_ID, PQZJBL_LIST_ID from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = ?"),
                             {kCommunityAccountId});
        while (q.next())
            lists.insert(readText(q.value(1)), q.value(0).toLongLong());
        for (const TPvLkCommunityBlogRec& blog : blogs) {
            // The name falls back to the address and, when that is blank too, to the list id
            // below; the result is cut to 254 characters.
            const QString listName = (blog.Name.trimmed().isEmpty() ? blog.Url.trimmed() : blog.Name.trimmed()).left(kListNameWidth);
            // The first six values have the same order in the update and the insert; the ids are
            // appended behind them. The kind is translated on the way: journal kind 1 is stored as
            // 2, 2 as 3, and the rest as 1.
            const QVariantList listValues = {listName.isEmpty() ? blog.ListId.left(kListNameWidth) : listName,
                                             blobText(blog.Url),
                                             blobText(blog.ListId),
                                             blobText(blog.PhotoUploadUrl),
                                             blobText(blog.ApiLink),
                                             ListKindOf(blog.Kind)};
            // 0 stands for "not stored yet" and selects the insert.
            qlonglong listId = lists.value(blog.ListId, 0);
            if (listId) {
                QVariantList v = listValues;
                v << listId;
                st.run(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_NAME = ?, PQZJBL_URL = ?, PQZJBL_LIST_ID = ?, "
                                      "PQZJBL_PHOTO_UPLOAD_URL = ?, PQZJBL_API_LINK = ?, PQZJBL_TYPE = ? where PQZJBL_ID = ?"),
                       v);
            } else {
                // The id is fetched before the insert because the categories and labels need it as
                // their parent key.
                QSqlQuery id = st.run(QStringLiteral("select PQZJBL_ID from PV_GET_PQZJBL_ID"));
                if (!id.next())
                    throw StoreError{QStringLiteral("No new blog list id was given.")};
                listId = id.value(0).toLongLong();
                QVariantList v = listValues;
                v << listId << kCommunityAccountId;
                // No expiry date: the journal's date value means "not set".
                st.run(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_NAME, PQZJBL_URL, PQZJBL_LIST_ID, "
                                      "PQZJBL_PHOTO_UPLOAD_URL, PQZJBL_API_LINK, PQZJBL_TYPE, PQZJBL_ID, PQZJBL_PQZJBA_ID, "
                                      "PQZJBL_AS_WEB_ALBUM, PQZJBL_EXPIRY_DATE) values (?, ?, ?, ?, ?, ?, ?, ?, 'N', null)"),
                       v);
                // A second blog with the same list id in this call then updates the new row
                // instead of inserting another.
                lists.insert(blog.ListId, listId);
            }
            // Runs after the list row exists, for updated and new lists alike; both calls only add
            // rows.
            saveCategories(st, listId, blog.Categories);
            saveLabels(st, listId, blog.Labels);
            // The schema has no table for a blog list's tags; they stay with the reply.
        }
        m_db.Commit();
        return true;
    } catch (const StoreError& e) {
        error = e.text;
    } catch (const pv::Exception& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // The handlers above only pick the error text and all end here. The rollback takes back the
    // host row too, so no account is left with half its lists.
    m_db.Rollback();
    return false;
}

// The row is collected in a local record and copied out at the very end, so a missing account or a
// failed read leaves the caller's record unchanged.
bool TPvQjBlogAccountStore::GetAccount(int accountId, TPvQjBlogAccountInfoRec& account, QString& error)
{
    error.clear();
    if (!m_db.isConnected()) {
        error = QStringLiteral("No database is open.");
        return false;
    }
    try {
        Statements st(m_db.connectionName());
        QSqlQuery q = st.run(QStringLiteral("select PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                                            "PQZJBA_BLOG_URL, PQZJBA_USERHASH, PQZJBA_TOKEN, PQZJBA_USER_ID "
                                            "from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"),
                             {accountId});
        if (!q.next())
            return false;
        TPvQjBlogAccountInfoRec r;
        r.Present = true;
        r.Id = accountId;
        r.Name = readText(q.value(0));
        r.UserName = readText(q.value(1));
        const QString sealed = readText(q.value(2));
        // A password that no longer opens (another passkey) is asked for again rather than shown garbled.
        r.Password = sealed.isEmpty() ? QString() : pv::DBCrypto::decrypt(sealed, m_db.Passkey);
        r.HostId = q.value(3).toInt();
        r.BlogHomePage = readText(q.value(4));
        r.UserNameHash = readText(q.value(5));
        r.UserKey = readText(q.value(6));
        r.UserId = readText(q.value(7));
        r.Enabled = 1;
        account = r;
        return true;
    } catch (const StoreError& e) {
        error = e.text;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    return false;
}
