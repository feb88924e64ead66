// Blog accounts as the account wizard and the community sign-in write and read them: the whole
// account with its blog lists in one transaction, and the account's row back.
#include "companion/PvQjDBTask/PvQjDBTaskBlogData.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/SchemaScript.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace pv::dbtask::blogdata {

namespace {

// The community account has a fixed row id: writeAccount inserts it under 1 instead of drawing a
// key, even when the caller did not ask for a new account. accountRow and getAccount test the same
// id to decide whether the token column holds a user key.
constexpr int kCommunityAccountId = 1;
constexpr int kCommunityHostId = 89;

// Column widths of the schema.
constexpr int kAccountNameWidth = 50;
// User name, digest and user id are refused when they exceed their width, since a cut value would
// no longer identify the user. Names, labels, category ids and template ids are cut with left()
// instead.
constexpr int kUserNameWidth = 100;
constexpr int kUserHashWidth = 40;
constexpr int kUserIdWidth = 50;
constexpr int kListNameWidth = 254;
constexpr int kCategoryIdWidth = 100;
constexpr int kCategoryShortNameWidth = 100;
constexpr int kCategoryNameWidth = 254;
constexpr int kLabelWidth = 100;
constexpr int kPageTemplateWidth = 100;

// Ends the save with a message. Thrown after the transaction has begun, it leaves saveAccount
// before its commit and before the caller's record is touched.
[[noreturn]] void refuse(const QString& text)
{
    throw pv::fb::EDatabaseError(text);
}

// Gives a typed null for an empty text. In writeAccount's update the null also has a meaning:
// coalesce(?, column) then keeps the stored token.
QVariant nullableText(const QString& v)
{
    return v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v);
}

// Text blobs travel as UTF-8 bytes; an empty text is stored as null.
QVariant blobText(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(text.toUtf8());
}

// An empty picture becomes null, which the coalesce in writeAccount's update reads as "keep the
// stored one".
QVariant blobBytes(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
}

QString yn(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Anything but a Y, null included, counts as off; blanks around the letter are ignored.
bool yes(const QVariant& v)
{
    return v.toString().trimmed() == QLatin1String("Y");
}

// The name is lowered first, so "Anna" and "anna" give the same digest. SHA-1 in hex is 40
// characters, which is exactly kUserHashWidth.
QString userDigest(const QString& userName)
{
    return QString::fromLatin1(QCryptographicHash::hash(userName.toLower().toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The statements of one save, each prepared once however many rows it writes.
class Statements {
public:
    explicit Statements(QSqlDatabase& db) : m_db(db) {}

    // The returned query lives in the cache, so its rows must be read before the next call: the
    // same text executes it again, and a new text can move the cache's entries. Parameters are
    // bound by position, in the order of the question marks.
    QSqlQuery& run(const QString& sql, const QVariantList& params = {})
    {
        // The SQL text is the key, so anything written into the text instead of being bound makes
        // a further prepared statement.
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            if (!q.prepare(sql))
                pv::fb::throwDriverError(q.lastError());
            it = m_prepared.insert(sql, q);
        }
        QSqlQuery& q = it.value();
        // Releases the cursor of the previous execution before the query is bound and executed
        // again.
        q.finish();
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        if (!q.exec())
            pv::fb::throwDriverError(q.lastError());
        return q;
    }

private:
    QSqlDatabase& m_db;
    QHash<QString, QSqlQuery> m_prepared;
};

// Categories count the shared generator down and labels count it up, so a value may already be
// taken in either table: ids in use are read once and skipped. Ids are reserved a block at a time.
class FreeIds {
public:
    // The direction is -1 to count down and 1 to count up. Table and column go into the text
    // because identifiers cannot be bound, so they must stay literals of the code. The ids of the
    // whole table are read, not just those of one blog list, as the id has to be free in all of
    // it.
    FreeIds(Statements& st, const char* table, const char* column, int direction) : m_st(st), m_direction(direction)
    {
        QSqlQuery& q = st.run(QStringLiteral("select %1 from %2").arg(QLatin1String(column), QLatin1String(table)));
        while (q.next())
            m_used.insert(q.value(0).toLongLong());
    }
    // Makes sure the next count ids come without further trips to the engine.
    void reserve(int count)
    {
        // Each round asks for at least 16 values, and values already in use do not count, so a
        // crowded range takes several rounds. The limit on attempts keeps a fully occupied range
        // from looping forever.
        for (int attempt = 0; m_free.size() < count; ++attempt) {
            if (attempt > 1000)
                refuse(QStringLiteral("No free id was found for a category or label."));
            // The minimum of 16 keeps single calls of next() from costing one query each.
            const int want = std::max(count - int(m_free.size()), 16);
            // the step is a number of ours, never outside text
            QSqlQuery& q = m_st.run(QStringLiteral("select gen_id(PV_QZJ_BLOG_CATEGORY_GEN, %1) from RDB$DATABASE").arg(want * m_direction));
            if (!q.next())
                refuse(QStringLiteral("No free id was found for a category or label."));
            // gen_id returns the generator after the step, so the block is the values that end at
            // last. Counting down from -20 with a step of -16 gives last = -36, and the loop
            // yields -21 first and -36 last; counting up from 100 gives 116 and yields 101 to 116.
            const qlonglong last = q.value(0).toLongLong();
            for (int i = want - 1; i >= 0; --i) {
                const qlonglong id = last - qlonglong(i) * m_direction;
                // 0 would ask the insert trigger for one
                if (id != 0 && !m_used.contains(id))
                    m_free.append(id);
            }
        }
    }
    qlonglong next()
    {
        reserve(1);
        const qlonglong id = m_free.takeFirst();
        // A later block can cover ids that were handed out before, because both directions move
        // one generator. From 100, categories take 99 down to 84, labels then take 85 up to 100,
        // and the next category block is 99 down to 84 again.
        m_used.insert(id);
        return id;
    }

private:
    Statements& m_st;
    int m_direction;
    // Ids stored in the table when the save began, plus those handed out since.
    QSet<qlonglong> m_used;
    QList<qlonglong> m_free;
};

// New rows of one table written a chunk at a time: one statement with many bound rows.
class RowInserter {
public:
    // columns: "name type" pairs of the table's columns, in the order of the values.
    RowInserter(Statements& st, QString table, QList<QPair<QString, QString>> columns) : m_st(st), m_table(std::move(table)), m_columns(std::move(columns)) {}
    // Destruction does not write what is still pending: whoever adds rows has to call flush()
    // after the last one, as saveCategories and saveLabels do.
    ~RowInserter() = default;

    // The row's values are appended to one flat list, so each row needs exactly one value per
    // column, nulls included. A short row would shift all values after it and spoil the row count,
    // which is the list's size divided by the number of columns.
    void add(const QVariantList& row)
    {
        m_pending << row;
        if (m_pending.size() / m_columns.size() == kChunk)
            flush();
    }
    // Writes whatever is pending, even less than a full chunk, and does nothing when there is
    // none. Until then the added rows are not in the table, and statements that look for them
    // there do not find them.
    void flush()
    {
        const int rows = int(m_pending.size() / m_columns.size());
        if (rows == 0)
            return;
        m_st.run(statement(rows), m_pending);
        m_pending.clear();
    }

private:
    // For categories with their six columns a full chunk binds 240 values.
    static constexpr int kChunk = 40;

    // Builds an execute block whose typed inputs take the bound values and feed one insert per
    // row. For one label row the inputs are P0_0 integer, P0_1 varchar(100) and P0_2 decimal(18),
    // and the insert uses :P0_0, :P0_1 and :P0_2. Parameters are numbered row by row, which is the
    // order of the values in m_pending.
    QString statement(int rows)
    {
        // The text depends only on the number of rows, so 90 new rows need two texts: one for 40,
        // used twice, and one for 10. An empty slot means the text was not built yet.
        QString& sql = m_statements[rows];
        if (!sql.isEmpty())
            return sql;
        QStringList params, inserts, names;
        for (const auto& c : m_columns)
            names << c.first;
        for (int r = 0; r < rows; ++r) {
            QStringList values;
            for (int c = 0; c < m_columns.size(); ++c) {
                const QString p = QStringLiteral("P%1_%2").arg(r).arg(c);
                params << QStringLiteral("%1 %2 = ?").arg(p, m_columns[c].second);
                values << QLatin1Char(':') + p;
            }
            inserts << QStringLiteral("  insert into %1 (%2) values (%3);").arg(m_table, names.join(QStringLiteral(", ")),
                                                                           values.join(QStringLiteral(", ")));
        }
        sql = QStringLiteral("execute block (%1) as begin\n%2\nend").arg(params.join(QStringLiteral(", ")), inserts.join(QLatin1Char('\n')));
        return sql;
    }

    // Held by reference, so the inserter must not outlive the Statements it was given.
    Statements& m_st;
    QString m_table;
    QList<QPair<QString, QString>> m_columns;
    QVariantList m_pending;
    QHash<int, QString> m_statements;
};

// Adds the host row only when it is missing and leaves an existing one as it is. writeAccount
// calls it ahead of the account row that refers to this host.
void ensureCommunityHost(Statements& st)
{
    QSqlQuery& q = st.run(QStringLiteral("select count(*) from PV_QZJ_BLOG_HOST where PQZJBH_ID = ?"), {kCommunityHostId});
    if (q.next() && q.value(0).toInt() > 0)
        return;
    QString guid = pv::DBCrypto::newGuidText();
    guid.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    st.run(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_HOST_PORT, "
                          "PQZJBH_END_POINT, PQZJBH_HOST_TYPE, PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, ?, ?, ?, ?, ?, ?, ?)"),
           {kCommunityHostId, QStringLiteral("Velmoor"), QStringLiteral(""), 443, QStringLiteral(""), 0, 0, guid});
}

// A category's id at the server; one without (added here) is known by its name.
QString serverIdOf(const TPvLkSaveCategoryRec& c)
{
    // The result is cut to the column's width here, so that the key looked up in memory equals the
    // one read back from the table on the next save. It is empty only when both id and name are
    // blank.
    return (c.CategoryId.trimmed().isEmpty() ? c.Name.trimmed() : c.CategoryId.trimmed()).left(kCategoryIdWidth);
}

// A category row as saveCategories tracks it. parent is the server id of the parent, while
// parentRow is the row id stored for it, 0 when there is none.
struct StoredCategory {
    qlonglong id = 0;
    QString name, parent;
    qlonglong parentRow = 0;
};

// Matches the given categories with the stored rows by server id, then updates, adopts or inserts,
// and links parents in a second pass. Rows that the given list no longer names are left in place.
// On return each category that was not skipped carries its row id in Id.
void saveCategories(Statements& st, FreeIds& ids, RowInserter& inserter, qlonglong listId, bool fresh, QList<TPvLkSaveCategoryRec>& categories)
{
    QHash<QString, StoredCategory> known; // server id -> row
    if (!fresh) {
        QSqlQuery& q = st.run(QStringLiteral("select PQZJBC_CATEGORY_ID, PQZJBC_ID, PQZJBC_CATEGORY_NAME, PQZJBC_PARENT_CATEGORY_ID, PQZJBC_PID "
                                             "from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = ?"),
                              {listId});
        while (q.next())
            known.insert(columnText(q.value(0)),
                         {q.value(1).toLongLong(), columnText(q.value(2)), columnText(q.value(3)), q.value(4).toLongLong()});
    }
    // Reserved for the case that every category is new, so that the loop does not go to the
    // generator row by row. Ids left over serve the next blog list of the same save.
    ids.reserve(int(categories.size()));
    QSet<QString> replied; // the server ids of this reply
    for (const TPvLkSaveCategoryRec& c : categories)
        replied.insert(serverIdOf(c));
    for (TPvLkSaveCategoryRec& c : categories) {
        const QString serverId = serverIdOf(c);
        // With neither id nor name there is nothing to find the row by later, so the category is
        // not stored and its Id stays as it came.
        if (serverId.isEmpty())
            continue;
        const QString name = (c.Name.trimmed().isEmpty() ? serverId : c.Name.trimmed()).left(kCategoryNameWidth);
        const QString parent = c.ParentCategoryId.trimmed().left(kCategoryIdWidth);
        auto it = known.find(serverId);
        // A category added here is known by its name until the blog gives it an id: once the blog
        // lists it under an id, its row takes that id instead of a second row of the same name.
        if (it == known.end()) {
            // Cut the same way serverIdOf cuts a name that stands in for an id; otherwise a long
            // name would miss its own row.
            const QString local = name.left(kCategoryIdWidth);
            auto byName = known.find(local);
            // Example: "Travel" was added here and stored with the server id "Travel"; now the
            // blog lists id 17 with the name "Travel", and the row takes 17. If the same reply
            // also has an entry known as "Travel", that entry owns the row and 17 gets a row of
            // its own.
            if (byName != known.end() && local != serverId && !replied.contains(local) && byName->name == name) {
                st.run(QStringLiteral("update PV_QZJ_BLOG_CATEGORY set PQZJBC_CATEGORY_ID = ? where PQZJBC_ID = ?"), {serverId, byName->id});
                // Copied before the erase, which invalidates byName. Inserting it under the new id
                // makes the code below treat the category as a stored one.
                const StoredCategory row = *byName;
                known.erase(byName);
                it = known.insert(serverId, row);
            }
        }
        if (it != known.end()) {
            // a refresh mostly brings what is stored: only changes are written
            if (it->name != name || it->parent != parent)
                st.run(QStringLiteral("update PV_QZJ_BLOG_CATEGORY set PQZJBC_NAME = ?, PQZJBC_CATEGORY_NAME = ?, "
                                      "PQZJBC_PARENT_CATEGORY_ID = ? where PQZJBC_ID = ?"),
                       {name.left(kCategoryShortNameWidth), name, nullableText(parent), it->id});
            // The map has to follow the table, because the second pass reads the parent from here
            // and not from the category.
            it->name = name;
            it->parent = parent;
        } else {
            const qlonglong rowId = ids.next();
            // The order of the values must match the columns saveAccount gave to categoryRows:
            // short name, full name, parent's server id, row id, server id, blog list.
            inserter.add({name.left(kCategoryShortNameWidth), name, nullableText(parent), rowId, serverId, listId});
            it = known.insert(serverId, {rowId, name, parent, 0});
        }
        c.Id = std::int32_t(it->id);
    }
    // The parent updates below address rows by id, so the queued rows must be in the table first.
    inserter.flush();
    // Parents once every category of the list has its row.
    for (TPvLkSaveCategoryRec& c : categories) {
        // Parents are found by server id, so a child may come before its parent: if the child got
        // row -21 and the parent -22, the child's parent column is set to -22 here. A category
        // without a parent, or whose parent has no row in this blog list, is passed over.
        const QString serverId = serverIdOf(c);
        auto self = known.find(serverId);
        if (!c.Id || self == known.end() || self->parent.isEmpty() || !known.contains(self->parent))
            continue;
        c.ParentId = std::int32_t(known.value(self->parent).id);
        // Compared with the stored link, so a refresh that changes nothing writes nothing.
        if (self->parentRow != c.ParentId) {
            st.run(QStringLiteral("update PV_QZJ_BLOG_CATEGORY set PQZJBC_PID = ? where PQZJBC_ID = ?"), {big(c.ParentId), big(c.Id)});
            self->parentRow = c.ParentId;
        }
    }
}

// Labels have no server id: the trimmed and cut text is the key, with case counting, so "News" and
// "news" are two labels. Stored labels missing from the given list are kept.
void saveLabels(Statements& st, FreeIds& ids, RowInserter& inserter, qlonglong listId, bool fresh, QList<TPvLkBlogLabelRec>& labels)
{
    QHash<QString, qlonglong> known;
    if (!fresh) {
        QSqlQuery& q = st.run(QStringLiteral("select PQZJBLB_NAME, PQZJBLB_ID from PV_QZJ_BLOG_LABEL where PQZJBLB_PQZJBL_ID = ?"), {listId});
        while (q.next())
            known.insert(columnText(q.value(0)), q.value(1).toLongLong());
    }
    ids.reserve(int(labels.size()));
    for (TPvLkBlogLabelRec& label : labels) {
        const QString name = label.Text.trimmed().left(kLabelWidth);
        // A blank label is not stored and its Id stays as it came.
        if (name.isEmpty())
            continue;
        // 0 can stand for "not stored" because FreeIds does not hand out 0.
        qlonglong rowId = known.value(name, 0);
        if (!rowId) {
            rowId = ids.next();
            // Here the row id comes first, unlike for categories; the order follows the columns
            // given to labelRows.
            inserter.add({rowId, name, listId});
            // A second label with the same text in this list finds this entry and shares the id
            // instead of adding a row.
            known.insert(name, rowId);
        }
        label.Id = std::int32_t(rowId);
    }
    inserter.flush();
}

// Only adds template ids that are not stored yet. Known ones are left alone, and those no longer
// listed are not removed.
void savePageTemplates(Statements& st, qlonglong listId, bool fresh, const QStringList& templates)
{
    QSet<QString> known;
    if (!fresh) {
        QSqlQuery& q = st.run(QStringLiteral("select PQZJBPT_TEMPLATE_ID from PV_QZJ_BLOG_PAGE_TEMPLATE where PQZJBPT_PQZJBL_ID = ?"),
                              {listId});
        while (q.next())
            known.insert(columnText(q.value(0)));
    }
    for (const QString& t : templates) {
        const QString id = t.trimmed().left(kPageTemplateWidth);
        if (id.isEmpty() || known.contains(id))
            continue;
        st.run(QStringLiteral("insert into PV_QZJ_BLOG_PAGE_TEMPLATE (PQZJBPT_TEMPLATE_ID, PQZJBPT_PQZJBL_ID) values (?, ?)"), {id, listId});
        known.insert(id);
    }
}

// The account's row; the values checked and sealed before anything is written.
struct AccountRow {
    // password, token and tokenSecret hold the sealed form, except that token is the plain user
    // key for the community account.
    QString name, userName, digest, password, token, tokenSecret, userId;
};

// Works without the database, so saveAccount can call it before the transaction starts and a
// refused account writes nothing.
AccountRow accountRow(const TPvQjBlogAccountInfoRec& a, const QString& passkey)
{
    if (passkey.isEmpty())
        refuse(QStringLiteral("No database is open."));
    AccountRow row;
    row.userName = a.UserName.trimmed();
    // An account is identified by a user name or by a token; one of the two has to be there.
    if (row.userName.isEmpty() && a.Token.trimmed().isEmpty())
        refuse(QStringLiteral("The account has no user name."));
    if (row.userName.size() > kUserNameWidth)
        refuse(QStringLiteral("The user name is too long to be stored."));
    // A digest the caller brings is stored as it is; one is computed only when it is missing and
    // there is a user name.
    row.digest = a.UserNameHash.isEmpty() && !row.userName.isEmpty() ? userDigest(row.userName) : a.UserNameHash;
    if (row.digest.size() > kUserHashWidth)
        refuse(QStringLiteral("The user name digest is too long to be stored."));
    row.userId = a.UserId.trimmed();
    if (row.userId.size() > kUserIdWidth)
        refuse(QStringLiteral("The user id is too long to be stored."));
    // The display name falls back to the user name and is cut to 50 characters. An account with
    // only a token therefore needs a name of its own, or it is refused below.
    row.name = a.Name.trimmed().isEmpty() ? row.userName : a.Name.trimmed();
    row.name = row.name.left(kAccountNameWidth);
    if (row.name.isEmpty())
        refuse(QStringLiteral("The account has no name."));
    row.password = sealedSecret(a.Password, passkey, pv::kSealedSecretWidth, "password");
    // The community account signs in without tokens: its token column keeps the user key (it is
    // part of every invitation link, not a secret).
    if (a.Id != kCommunityAccountId && !a.Token.trimmed().isEmpty()) {
        row.token = sealedSecret(a.Token, passkey, pv::kSealedAccessTokenWidth, "access token");
        row.tokenSecret = sealedSecret(a.TokenSecret, passkey, pv::kSealedSecretWidth, "token secret");
    } else if (a.Id == kCommunityAccountId && !a.UserKey.isEmpty()) {
        if (a.UserKey.size() > pv::kSealedAccessTokenWidth)
            refuse(QStringLiteral("The user key is too long to be stored."));
        row.token = a.UserKey;
    }
    return row;
}

// Updates the row when the id is stored, whatever isNew says, and inserts otherwise. isNew only
// allows a missing row: without it, an account deleted in the meantime is refused instead of
// coming back under another id. Returns the id of the row written.
std::int32_t writeAccount(Statements& st, QSqlDatabase& db, bool isNew, const TPvQjBlogAccountInfoRec& a, const AccountRow& row)
{
    bool exists = false;
    if (a.Id > 0) {
        QSqlQuery& q = st.run(QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"), {a.Id});
        exists = q.next() && q.value(0).toInt() > 0;
    }
    if (!exists && !isNew && a.Id != kCommunityAccountId)
        refuse(QStringLiteral("The blog account is no longer stored."));
    {
        // The account's own row is left out of the check, so that saving it again under the same
        // name is not refused.
        QSqlQuery& q = st.run(QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT where PQZJBA_NAME = ? and PQZJBA_ID <> ?"),
                              {row.name, exists ? a.Id : 0});
        if (q.next() && q.value(0).toInt() > 0)
            refuse(QStringLiteral("Another blog account already has this name."));
    }
    if (a.HostId == kCommunityHostId)
        ensureCommunityHost(st);
    // Either flag turns the one column on; getAccount reads that column back into both.
    const bool newMedia = (a.HostCapabilities & 1) || (a.Features & 1);
    // These eleven values open both statements below in this order, so a new column has to be
    // added here and in both texts at the same place.
    const QVariantList common = {row.name,
                                 nullableText(row.userName),
                                 nullableText(row.password),
                                 a.HostId,
                                 blobText(a.BlogHomePage),
                                 row.digest,
                                 nullableText(row.userId),
                                 yn(newMedia),
                                 yn(a.Features & 2),
                                 yn(a.Features & 4),
                                 yn(a.SimpleHTML)};
    if (exists) {
        // Blank tokens and missing pictures keep the stored ones (a refresh brings neither).
        QVariantList v = common;
        // Only these four go through coalesce. The eleven values before them replace what is
        // stored, so an empty home page clears the old one. The id comes last: here it feeds the
        // where clause, in the insert its own column.
        v << nullableText(row.token) << nullableText(row.tokenSecret) << blobBytes(a.AccountPicture) << blobBytes(a.AlertPicture) << a.Id;
        st.run(QStringLiteral("update PV_QZJ_BLOG_ACCOUNT set PQZJBA_NAME = ?, PQZJBA_USER_NAME = ?, PQZJBA_PASSWORD = ?, "
                              "PQZJBA_PQZJBH_ID = ?, PQZJBA_BLOG_URL = ?, PQZJBA_USERHASH = ?, PQZJBA_USER_ID = ?, PQZJBA_NEW_MEDIA = ?, "
                              "PQZJBA_SUPPORT_ALERT = ?, PQZJBA_SUPPORT_PAGE = ?, PQZJBA_SIMPLE_HTML = ?, "
                              "PQZJBA_TOKEN = coalesce(?, PQZJBA_TOKEN), PQZJBA_TOKEN_SECRET = coalesce(?, PQZJBA_TOKEN_SECRET), "
                              "PQZJBA_ACCOUNT_ICO = coalesce(?, PQZJBA_ACCOUNT_ICO), PQZJBA_ALERT_IMAGE = coalesce(?, PQZJBA_ALERT_IMAGE) "
                              "where PQZJBA_ID = ?"),
               v);
        return a.Id;
    }
    const std::int32_t id = a.Id == kCommunityAccountId ? kCommunityAccountId : nextKey(db, QStringLiteral("PQZJBA_ID"));
    if (id <= 0)
        refuse(QStringLiteral("No new blog account id was given."));
    QVariantList v = common;
    v << nullableText(row.token) << nullableText(row.tokenSecret) << blobBytes(a.AccountPicture) << blobBytes(a.AlertPicture) << id;
    st.run(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                          "PQZJBA_BLOG_URL, PQZJBA_USERHASH, PQZJBA_USER_ID, PQZJBA_NEW_MEDIA, PQZJBA_SUPPORT_ALERT, PQZJBA_SUPPORT_PAGE, "
                          "PQZJBA_SIMPLE_HTML, PQZJBA_TOKEN, PQZJBA_TOKEN_SECRET, PQZJBA_ACCOUNT_ICO, PQZJBA_ALERT_IMAGE, PQZJBA_ID) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           v);
    return id;
}

// Finds the stored row through known, which maps the server's list id to the row id, and updates
// it or inserts a new one. The update leaves the storage columns, the template and the web album
// flag as they are.
std::int32_t writeBlogList(Statements& st, QSqlDatabase& db, std::int32_t accountId, const QHash<QString, qlonglong>& known,
                           const TPvLkBlogListInfoRec& l)
{
    QString name = l.Name.trimmed();
    // A blog list without a name is shown by its address, or by its list id when that is blank
    // too.
    if (name.isEmpty())
        name = l.Url.trimmed().isEmpty() ? l.ListId.trimmed() : l.Url.trimmed();
    const QVariantList values = {name.left(kListNameWidth), blobText(l.Url), blobText(l.ListId), blobText(l.PhotoUploadUrl),
                                 blobText(l.ApiUrl), int(l.Kind), timestamp(l.DateTime)};
    qlonglong id = known.value(l.ListId, 0);
    if (id) {
        st.run(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_NAME = ?, PQZJBL_URL = ?, PQZJBL_LIST_ID = ?, PQZJBL_PHOTO_UPLOAD_URL = ?, "
                              "PQZJBL_API_LINK = ?, PQZJBL_TYPE = ?, PQZJBL_EXPIRY_DATE = ? where PQZJBL_ID = ?"),
               QVariantList(values) << id);
        return std::int32_t(id);
    }
    id = nextKey(db, QStringLiteral("PQZJBL_ID"));
    if (id <= 0)
        refuse(QStringLiteral("No new blog list id was given."));
    st.run(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_NAME, PQZJBL_URL, PQZJBL_LIST_ID, PQZJBL_PHOTO_UPLOAD_URL, PQZJBL_API_LINK, "
                          "PQZJBL_TYPE, PQZJBL_EXPIRY_DATE, PQZJBL_ID, PQZJBL_PQZJBA_ID, PQZJBL_AS_WEB_ALBUM) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
           QVariantList(values) << id << accountId);
    return std::int32_t(id);
}

// Reads by position, so it works only on a query that selects kBlogListColumns.
TPvLkBlogListInfoRec blogListRow(const QSqlQuery& q)
{
    TPvLkBlogListInfoRec r;
    r.Id = q.value(0).toInt();
    r.ListId = columnText(q.value(1));
    r.Name = columnText(q.value(2));
    r.Url = columnText(q.value(3));
    r.AccountId = q.value(4).toInt();
    // Columns 5 to 12 are four pairs of id and type: photo, music, video, misc. For video, i is 2
    // and the pair is read from 9 and 10.
    for (int i = 0; i < 4; ++i) {
        r.Storage[i].Id = q.value(5 + 2 * i).toInt();
        r.Storage[i].Type = std::uint8_t(q.value(6 + 2 * i).toInt());
    }
    // Lists stored before kinds were kept are plain blogs.
    r.Kind = q.value(13).isNull() || q.value(13).toInt() == 0 ? 1 : std::uint8_t(q.value(13).toInt());
    r.ApiUrl = columnText(q.value(14));
    r.PhotoUploadUrl = columnText(q.value(15));
    r.DateTime = dateTimeOf(q.value(16));
    return r;
}

// The order is fixed by the indexes in blogListRow, and findBlogList also relies on the list id
// being column 1. A new column belongs at the end.
const char kBlogListColumns[] = "PQZJBL_ID, PQZJBL_LIST_ID, PQZJBL_NAME, PQZJBL_URL, PQZJBL_PQZJBA_ID, "
                                "PQZJBL_PHOTO_STORAGE_ID, PQZJBL_PHOTO_STORAGE_TYPE, PQZJBL_MUSIC_STORAGE_ID, "
                                "PQZJBL_MUSIC_STORAGE_TYPE, PQZJBL_VIDEO_STORAGE_ID, PQZJBL_VIDEO_STORAGE_TYPE, "
                                "PQZJBL_MISC_STORAGE_ID, PQZJBL_MISC_STORAGE_TYPE, PQZJBL_TYPE, PQZJBL_API_LINK, "
                                "PQZJBL_PHOTO_UPLOAD_URL, PQZJBL_EXPIRY_DATE";

} // namespace

// Writes the account first, since blog lists need its id, then each list followed by its
// categories, labels and page templates, which need the list's id. An exception on the way skips
// the commit and leaves info unchanged.
void saveAccount(QSqlDatabase& db, bool inBatch, bool isNew, TPvLkBlogAccountCompleteInfoRec& info, const QString& passkey)
{
    // Worked on a copy: the caller's record gains the ids only when everything was stored.
    TPvLkBlogAccountCompleteInfoRec out = info;
    // Kept ahead of the transaction: bad values are refused before any statement runs.
    const AccountRow row = accountRow(out.Account, passkey);
    Transaction t(db, inBatch);
    // Declared after the transaction, so when an exception unwinds, the prepared queries are
    // destroyed before it.
    Statements st(db);
    const std::int32_t accountId = writeAccount(st, db, isNew, out.Account, row);
    out.Account.Id = accountId;
    out.Account.Present = true;
    out.Account.Enabled = 1;

    QHash<QString, qlonglong> known; // server list id -> stored id
    {
        QSqlQuery& q = st.run(QStringLiteral("select PQZJBL_ID, PQZJBL_LIST_ID from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = ?"), {accountId});
        while (q.next())
            known.insert(columnText(q.value(1)), q.value(0).toLongLong());
    }
    // One instance serves all blog lists of the save, so the ids in use are read once and an id
    // handed out for one list is remembered for the next.
    FreeIds categoryIds(st, "PV_QZJ_BLOG_CATEGORY", "PQZJBC_ID", -1);
    // The types declare the inputs of the execute block, and the order must be that of the values
    // added in saveCategories.
    RowInserter categoryRows(st, QStringLiteral("PV_QZJ_BLOG_CATEGORY"),
                             {{QStringLiteral("PQZJBC_NAME"), QStringLiteral("varchar(100) character set UTF8")},
                              {QStringLiteral("PQZJBC_CATEGORY_NAME"), QStringLiteral("varchar(254) character set UTF8")},
                              {QStringLiteral("PQZJBC_PARENT_CATEGORY_ID"), QStringLiteral("varchar(100) character set UTF8")},
                              {QStringLiteral("PQZJBC_ID"), QStringLiteral("decimal(18)")},
                              {QStringLiteral("PQZJBC_CATEGORY_ID"), QStringLiteral("varchar(100) character set UTF8")},
                              {QStringLiteral("PQZJBC_PQZJBL_ID"), QStringLiteral("decimal(18)")}});
    FreeIds labelIds(st, "PV_QZJ_BLOG_LABEL", "PQZJBLB_ID", 1);
    RowInserter labelRows(st, QStringLiteral("PV_QZJ_BLOG_LABEL"),
                          {{QStringLiteral("PQZJBLB_ID"), QStringLiteral("integer")},
                           {QStringLiteral("PQZJBLB_NAME"), QStringLiteral("varchar(100) character set UTF8")},
                           {QStringLiteral("PQZJBLB_PQZJBL_ID"), QStringLiteral("decimal(18)")}});
    // The arrays run in parallel: entry i of categories, labels, tags and page templates belongs
    // to blog list i. They may be shorter than the blog lists; a list without an entry keeps what
    // is stored below it.
    for (int i = 0; i < out.BlogLists.size(); ++i) {
        TPvLkBlogListInfoRec& l = out.BlogLists[i];
        // a blog list made by this save has nothing stored below it yet
        const bool fresh = !known.contains(l.ListId);
        const std::int32_t listId = writeBlogList(st, db, accountId, known, l);
        // If the same list id comes twice, the second entry finds this row, updates it and is no
        // longer fresh, so its stored categories and labels are read.
        known.insert(l.ListId, listId);
        l.Id = listId;
        l.AccountId = accountId;
        if (i < out.Categories.size()) {
            out.Categories[i].BlogListId = listId;
            saveCategories(st, categoryIds, categoryRows, listId, fresh, out.Categories[i].Categories);
        }
        if (i < out.Labels.size()) {
            out.Labels[i].BlogListId = listId;
            saveLabels(st, labelIds, labelRows, listId, fresh, out.Labels[i].Labels);
        }
        // No table keeps a blog list's tags: they stay with the record.
        if (i < out.Tags.size())
            out.Tags[i].BlogListId = listId;
        if (i < out.PageTemplates.size()) {
            out.PageTemplates[i].BlogListId = listId;
            savePageTemplates(st, listId, fresh, out.PageTemplates[i].Templates);
        }
    }
    t.commit();
    // After the commit, so that the caller does not see ids of rows that were not kept.
    info = out;
}

// Tells whether one of the given accounts belongs to this user. A blank name or an empty list of
// ids gives false without a query.
bool isAccountSetUp(QSqlDatabase& db, const QList<std::int32_t>& accountIds, const QString& userName)
{
    const QString name = userName.trimmed();
    if (name.isEmpty() || accountIds.isEmpty())
        return false;
    const QString digest = userDigest(name);
    Statements st(db);
    for (const std::int32_t id : accountIds) {
        QSqlQuery& q = st.run(QStringLiteral("select PQZJBA_USER_NAME, PQZJBA_USERHASH from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"), {id});
        // An id without a row is passed over; the remaining ones are still checked.
        if (!q.next())
            continue;
        // Either match is enough, so a row that has only a digest or only a name is still
        // recognised. Both comparisons ignore case.
        if (columnText(q.value(1)).compare(digest, Qt::CaseInsensitive) == 0
            || columnText(q.value(0)).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Returns the column as stored, without opening it as getAccount does. A missing account and one
// without a user name both give an empty text.
QString getUserName(QSqlDatabase& db, std::int32_t accountId)
{
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJBA_USER_NAME from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"), {accountId});
    return q.next() ? columnText(q.value(0)) : QString();
}

// Fills a local record and assigns it at the end, so account is unchanged when the row is missing
// or a step throws. On success the whole record is replaced, not just the fields read here.
bool getAccount(QSqlDatabase& db, std::int32_t accountId, const QString& passkey, TPvQjBlogAccountInfoRec& account)
{
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, PQZJBA_BLOG_URL, "
                                              "PQZJBA_USERHASH, PQZJBA_TOKEN, PQZJBA_TOKEN_SECRET, PQZJBA_USER_ID, PQZJBA_NEW_MEDIA, "
                                              "PQZJBA_SUPPORT_ALERT, PQZJBA_SUPPORT_PAGE, PQZJBA_SIMPLE_HTML, PQZJBA_ACCOUNT_ICO, "
                                              "PQZJBA_ALERT_IMAGE from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"),
                           {accountId});
    if (!q.next())
        return false;
    TPvQjBlogAccountInfoRec r;
    r.Present = true;
    r.Id = accountId;
    r.Name = columnText(q.value(0));
    r.UserName = openedSecret(columnText(q.value(1)), passkey);
    r.Password = openedSecret(columnText(q.value(2)), passkey);
    r.HostId = q.value(3).toInt();
    r.BlogHomePage = columnText(q.value(4));
    r.UserNameHash = columnText(q.value(5));
    // The community account's token column keeps its user key.
    const QString token = openedSecret(columnText(q.value(6)), passkey);
    if (accountId == kCommunityAccountId) {
        r.UserKey = token;
    } else {
        r.Token = token;
        r.TokenSecret = openedSecret(columnText(q.value(7)), passkey);
    }
    r.UserId = columnText(q.value(8));
    // Rebuilds the bits that writeAccount spread over three columns: Y, N, Y gives 1 + 0 + 4 = 5.
    r.Features = std::uint8_t((yes(q.value(9)) ? 1 : 0) | (yes(q.value(10)) ? 2 : 0) | (yes(q.value(11)) ? 4 : 0));
    r.HostCapabilities = yes(q.value(9)) ? 1 : 0;
    r.SimpleHTML = yes(q.value(12));
    r.AccountPicture = q.value(13).toByteArray();
    r.AlertPicture = q.value(14).toByteArray();
    r.Enabled = 1;
    account = r;
    return true;
}

// Needs no passkey and, unlike getAccount, writes straight into the caller's record: fields
// outside these four columns keep the values they had.
bool findAccount(QSqlDatabase& db, std::int32_t accountId, TPvQjBlogAccountInfoRec& account)
{
    // Only the columns of the first layout: older files have no others.
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID "
                                              "from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"),
                           {accountId});
    if (!q.next())
        return false;
    account.Present = true;
    account.Id = accountId;
    account.Name = columnText(q.value(0));
    account.UserName = columnText(q.value(1));
    // a sealed password cannot be opened here
    const QString password = columnText(q.value(2));
    // The prefix marks a sealed value. It is returned as an empty password, so that the sealed
    // text is not taken for the password itself.
    account.Password = password.startsWith(QLatin1String("PV1$")) ? QString() : password;
    account.HostId = q.value(3).toInt();
    account.Enabled = 1;
    return true;
}

// Covers the blog lists of all accounts in the order of their row ids; AccountId tells whose each
// one is.
TPvLkBlogListInfoArray getBlogLists(QSqlDatabase& db)
{
    TPvLkBlogListInfoArray out;
    QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_QZJ_BLOG_LIST order by PQZJBL_ID").arg(QLatin1String(kBlogListColumns)));
    while (q.next())
        out.append(blogListRow(q));
    return out;
}

// The match is exact, case included. If several rows have the same server id, the lowest row id
// wins; without a match blogList is not touched.
bool findBlogList(QSqlDatabase& db, std::int32_t accountId, const QString& serverListId, TPvLkBlogListInfoRec& blogList)
{
    // The server id is a text blob: compared here rather than in the statement.
    QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = ? order by PQZJBL_ID")
                                   .arg(QLatin1String(kBlogListColumns)),
                           {accountId});
    while (q.next()) {
        if (columnText(q.value(1)) == serverListId) {
            blogList = blogListRow(q);
            return true;
        }
    }
    return false;
}

// Replaces the template and its digest in one statement, so the two always belong together.
// Returns false when no blog list has this id.
bool saveTemplate(QSqlDatabase& db, bool inBatch, std::int64_t blogListId, const QString& templateText)
{
    const QByteArray bytes = templateText.toUtf8();
    // Taken over the same UTF-8 bytes that are stored, so it can be compared with a digest of the
    // stored blob.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    Transaction t(db, inBatch);
    QSqlQuery q = runBound(db, QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_BLOG_TEMPLATE = ?, PQZJBL_BLOG_TEMPLATE_HASH = ? "
                                              "where PQZJBL_ID = ?"),
                           {bytes, digest, big(blogListId)});
    // Read before the commit, while the result still belongs to the statement just executed.
    const bool found = q.numRowsAffected() > 0;
    t.commit();
    return found;
}

} // namespace pv::dbtask::blogdata
