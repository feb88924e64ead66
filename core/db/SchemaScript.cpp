/*
 * Builds the ordered list of SQL statements that takes a Firebird database from nothing through
 * its versions, and hands out that list and its version numbers. The step functions feed one
 * Builder, which tags each statement with the version last set and its position; helper methods
 * expand a table name and column prefix into the generator, triggers and procedure that go with
 * it. List order is meant as execution order: later steps alter or drop what earlier ones made,
 * and the commit rows between them separate structure changes from the data changes that rely on
 * them. The list is built on first use and then shared read-only.
 */
#include "core/db/SchemaScript.h"

#include "core/db/DBCrypto.h"

#include <QSet>

namespace pv {

// The widths step 9108 gives the secret columns hold the longest values sealed, at three UTF-8
// bytes a character and the slower key derivation.
static_assert(kSealedSecretWidth == 480 && kSealedAccessTokenWidth == 880);
// Checked while compiling: raising a longest length or the iteration count beyond what the columns
// hold stops the build. The check above it also pins the two widths to the figures 480 and 880, so
// a constant cannot drift away from the step that wrote them into the database.
static_assert(DBCrypto::sealedLength(3 * kLongestSecret, DBCrypto::kKeyIterations) <= kSealedSecretWidth);
static_assert(DBCrypto::sealedLength(3 * kLongestAccessToken, DBCrypto::kKeyIterations) <= kSealedAccessTokenWidth);
static_assert(DBCrypto::sealedLength(3 * kLongestAccessToken, DBCrypto::kKeyIterations) <= kSealedMicroBlogSecretWidth);

namespace {

// Result type of a table's id procedure: None creates no procedure, Int returns integer, and Dec
// returns decimal(18), the type beneath the PV_AUTO_GEN_NO domain.
enum class Out { None, Int, Dec };

// Only ever appends, so the calls in the step functions are the script's order. at() must come
// before the first statement of a step, or its rows would be filed under the version before it.
class Builder {
public:
    // The second value of a row is its index in this whole list, not within its version.
    QList<TPvQjSchemaRow> rows;

    void at(int version) { m_version = version; }
    // The size is read before the row is added, so the first statement gets position 0. Each call
    // stores one complete statement, trigger and procedure bodies included; these contain
    // semicolons of their own, so a row must not be split at them.
    void s(const QString& sql) { rows.push_back({m_version, int(rows.size()), sql.trimmed()}); }
    // Goes through s() like any statement and takes a position too; isCommitRow() recognises it by
    // its text.
    void commit() { s(QStringLiteral("commit;")); }
    void gen(const QString& name) { s(QStringLiteral("create generator %1;").arg(name)); }

    // The id trigger: the generator's next value when the id arrives null (or 0).
    void trig(const QString& table, const QString& idCol, const QString& gen, bool nullOnly = false,
              int step = 1, QString name = {})
    {
        if (name.isEmpty())
            name = table + QStringLiteral("_BI");
        // With nullOnly an explicit 0 is kept as an id; otherwise 0 counts as missing. For
        // PV_QK_DB_INFO the test reads "new.PQI_ID is null or new.PQI_ID = 0".
        // PV_QZJ_CHANNEL_GROUP needs the first form, because its root row is inserted with id 0.
        const QString test = nullOnly ? QStringLiteral("new.%1 is null").arg(idCol)
                                      : QStringLiteral("new.%1 is null or new.%1 = 0").arg(idCol);
        // Position 0 puts the id trigger ahead of the triggers at positions 1 and 100. The step is
        // filled in by a second arg() call, which takes the one placeholder left over from the
        // first.
        s(QStringLiteral("create trigger %1 for %2 active before insert position 0 as\n"
                         "begin\n  if (%3) then\n    new.%4 = gen_id(%5, %6);\nend;")
              .arg(name, table, test, idCol, gen)
              .arg(step));
    }
    // The id procedure "PV_GET_<id column>".
    void proc(const QString& idCol, const QString& gen, Out out, int step = 1)
    {
        if (out == Out::None)
            return;
        // The suspend makes the procedure selectable, giving one row with a fresh number. Each
        // call uses up a generator value, even if no row is inserted afterwards. A row then
        // inserted with that number passes the id trigger unchanged, since it is neither null nor
        // 0.
        s(QStringLiteral("create procedure PV_GET_%1 returns (%1 %2) as\n"
                         "begin\n  %1 = gen_id(%3, %4);\n  suspend;\nend;")
              .arg(idCol, out == Out::Dec ? QStringLiteral("decimal(18)") : QStringLiteral("integer"), gen)
              .arg(step));
    }
    // Generator (unless shared), id trigger and id procedure of a table.
    void ids(const QString& table, const QString& idCol, const QString& gen, Out out, bool nullOnly = false,
             bool makeGen = true, int step = 1, const QString& trigName = {})
    {
        // Pass makeGen as false when the generator exists already, because it is shared with
        // another table or was kept when a table was dropped. Creating it twice would fail.
        if (makeGen)
            this->gen(gen);
        // The trigger and the procedure name the generator in their bodies, so it has to exist
        // before either of them.
        trig(table, idCol, gen, nullOnly, step, trigName);
        proc(idCol, gen, out, step);
    }
    // Created and modified triggers over the date and time pairs.
    void stamps(const QString& table, const QString& prefix, bool log = false)
    {
        // Overwrites whatever the insert supplied for the created pair. 'TODAY' and 'NOW' are
        // turned into the current date and time when they are assigned to the typed columns.
        s(QStringLiteral("create trigger %1_CREATED_BI for %2 active before insert position 100 as\n"
                         "begin\n  new.%1_DATE_CREATED = 'TODAY';\n  new.%1_TIME_CREATED = 'NOW';\nend;")
              .arg(prefix, table));
        // log changes nothing but the end of the name: PQZJL_MODIFIED_UI instead of
        // PQZJL_MODIFIED_BU. Both kinds fire before an update. A later step that drops or alters
        // the trigger has to use the name built here.
        s(QStringLiteral("create trigger %1_MODIFIED_%3 for %2 active before update position 100 as\n"
                         "begin\n  new.%1_DATE_MODIFIED = 'TODAY';\n  new.%1_TIME_MODIFIED = 'NOW';\nend;")
              .arg(prefix, table, log ? QStringLiteral("UI") : QStringLiteral("BU")));
    }
    // The same over single timestamp columns.
    void stampsTs(const QString& table, const QString& prefix, const QString& created, const QString& modified)
    {
        // Takes full column names, as these tables have one timestamp instead of a date and time
        // pair. The trigger names follow the same pattern as in stamps(), so a prefix can go
        // through one of the two methods, not both.
        s(QStringLiteral("create trigger %1_CREATED_BI for %2 active before insert position 100 as\n"
                         "begin\n  new.%3 = 'NOW';\nend;")
              .arg(prefix, table, created));
        s(QStringLiteral("create trigger %1_MODIFIED_BU for %2 active before update position 100 as\n"
                         "begin\n  new.%3 = 'NOW';\nend;")
              .arg(prefix, table, modified));
    }

private:
    // Stays in force for every row until the next at() call.
    int m_version = 0;
};

// Stamp columns: created pair first, or modified pair first.
QString cm(const QString& p)
{
    // Returns a column list without a comma at either end, so the statement it is put into must
    // supply them. For PQZJAG it starts with "PQZJAG_DATE_CREATED PV_TRAN_DATE". The domains carry
    // defaults, so an insert may leave the four columns out.
    return QStringLiteral("%1_DATE_CREATED PV_TRAN_DATE, %1_TIME_CREATED PV_TRAN_TIME, "
                          "%1_DATE_MODIFIED PV_TRAN_DATE, %1_TIME_MODIFIED PV_TRAN_TIME")
        .arg(p);
}
QString mc(const QString& p)
{
    // The same four columns as cm() in another order. This matters to statements that rely on
    // column positions, so the two are not interchangeable for a table that already exists.
    return QStringLiteral("%1_DATE_MODIFIED PV_TRAN_DATE, %1_TIME_MODIFIED PV_TRAN_TIME, "
                          "%1_DATE_CREATED PV_TRAN_DATE, %1_TIME_CREATED PV_TRAN_TIME")
        .arg(p);
}

// Takes a pointer known only at run time, as in the loops over seed arrays, where QStringLiteral
// would need a literal.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Creates the base schema. Domains come first, then tables with the referenced table ahead of the
// one referring to it, and after a commit the seed rows, parents before children. Moving a table
// up past one it refers to would make its foreign key fail.
void version1(Builder& b)
{
    b.at(1);
    b.s(Q("create collation UNICODE_ENUS_CI for UTF8 from UNICODE case insensitive;"));
    // The domains are named by the tables below, so they must exist first. Changing a domain later
    // reaches every column declared with it.
    b.s(Q("create domain PV_AUTO_GEN_NO as decimal(18) not null;"));
    // The nullable twin is for references that may be absent: the parent of a top-level group, or
    // a link that "on delete set null" has to be able to clear.
    b.s(Q("create domain PV_AUTO_GEN_NO_NULLABLE as decimal(18);"));
    // Codes serve as keys and hold at most 20 characters; the longest option code seeded below,
    // FR_DEFAULT_SCHEDULE, has 19.
    b.s(Q("create domain PV_CODE as varchar(20) not null;"));
    b.s(Q("create domain PV_TITLE as varchar(50) not null;"));
    b.s(Q("create domain PV_USERNAME as varchar(30);"));
    b.s(Q("create domain PV_PASSWORD as varchar(100);"));
    b.s(Q("create domain PV_URL as blob sub_type 1 segment size 512 default null;"));
    b.s(Q("create domain PV_SMALL_ENUM as smallint;"));
    b.s(Q("create domain PV_SIZE as smallint;"));
    b.s(Q("create domain PV_GET_TITLE as varchar(100);"));
    b.s(Q("create domain PV_MEMO as blob sub_type 1 segment size 512 default null;"));
    b.s(Q("create domain PV_BINARY as blob sub_type 0 segment size 4096 default null;"));
    b.s(Q("create domain PV_TRAN_DATE as date default 'today' not null;"));
    b.s(Q("create domain PV_TRAN_TIME as time default 'now' not null;"));
    b.s(Q("create domain PV_DATE_TIME as timestamp default 'now' not null;"));
    // A flag is the letter Y or N and never null. An insert that leaves the column out gets N, and
    // the check refuses other letters, lower case included.
    b.s(Q("create domain PV_BOOLEAN as char(1) default 'N' not null check (value in ('Y', 'N'));"));
    b.s(Q("create domain PV_GUID as char(32) not null;"));
    // Raised by the delete trigger on PV_QZJ_CHANNEL further down, so it has to be created before
    // that trigger.
    b.s(Q("create exception PQZJC_DEFAULT_DELETE_EXC 'Cannot delete default channels/groups.';"));

    // The code is the primary key, so a code has at most one row; the id is merely unique. Whole
    // numbers live here, texts in the twin table with the _EX ending.
    b.s(Q("create table PV_QK_DB_INFO (PQI_ID PV_AUTO_GEN_NO, PQI_CODE PV_CODE, PQI_VALUE integer, "
          "constraint PK_PV_QK_DB_INFO primary key (PQI_CODE), constraint UK_PQI_ID unique (PQI_ID));"));
    b.ids(Q("PV_QK_DB_INFO"), Q("PQI_ID"), Q("PV_QK_DB_INFO_GEN"), Out::None);
    b.s(Q("create table PV_QK_DB_INFO_EX (PQIX_ID PV_AUTO_GEN_NO, PQIX_CODE PV_CODE, PQIX_VALUE PV_MEMO, "
          "constraint PK_PV_QK_DB_INFO_EX primary key (PQIX_CODE), constraint UK_PQIX_ID unique (PQIX_ID));"));
    b.ids(Q("PV_QK_DB_INFO_EX"), Q("PQIX_ID"), Q("PV_QK_DB_INFO_EX_GEN"), Out::None);
    b.s(Q("create table PV_QZJ_OPTIONS (PQZJO_ID PV_AUTO_GEN_NO, PQZJO_CODE PV_CODE, PQZJO_VALUE integer, "
          "constraint PK_PV_QZJ_OPTIONS primary key (PQZJO_CODE), constraint UK_PQZJO_ID unique (PQZJO_ID));"));
    // An explicit id of 0 is accepted here, unlike in the two info tables above, and the ids can
    // also be drawn beforehand through PV_GET_PQZJO_ID.
    b.ids(Q("PV_QZJ_OPTIONS"), Q("PQZJO_ID"), Q("PV_QZJ_OPTIONS_GEN"), Out::Dec, true);
    b.s(Q("create table PV_QZJ_OPTIONS_EX (PQZJOX_ID PV_AUTO_GEN_NO, PQZJOX_CODE PV_CODE, PQZJOX_VALUE PV_MEMO, "
          "constraint PK_PV_QZJ_OPTIONS_EX primary key (PQZJOX_CODE), constraint UK_PQZJOX_ID unique (PQZJOX_ID));"));
    b.ids(Q("PV_QZJ_OPTIONS_EX"), Q("PQZJOX_ID"), Q("PV_QZJ_OPTIONS_EX_GEN"), Out::Dec, true);
    b.s(Q("create table PV_QZJ_FILE_TYPE (PQZJFT_ID PV_AUTO_GEN_NO, PQZJFT_FILE_EXT varchar(10) not null, "
          "constraint PK_PV_QZJ_FILE_TYPE primary key (PQZJFT_FILE_EXT), constraint UK_PQZJFT_ID unique (PQZJFT_ID));"));
    b.ids(Q("PV_QZJ_FILE_TYPE"), Q("PQZJFT_ID"), Q("PV_QZJ_FILE_TYPE_GEN"), Out::Dec);
    // The four stamp columns are spliced into the middle of the column list, which is why the
    // placeholder stands between two commas.
    b.s(QStringLiteral("create table PV_QZJ_LOG (PQZJL_ID PV_AUTO_GEN_NO, PQZJL_ACTION varchar(255) not null, "
                       "PQZJL_DATE_COMPLETED timestamp, PQZJL_STATE PV_SMALL_ENUM, %1, "
                       "constraint PK_PV_QZJ_LOG primary key (PQZJL_ID));")
            .arg(mc(Q("PQZJL"))));
    b.ids(Q("PV_QZJ_LOG"), Q("PQZJL_ID"), Q("PV_QZJ_LOG_GEN"), Out::Int);
    b.stamps(Q("PV_QZJ_LOG"), Q("PQZJL"), true);

    // Schedules and the companion product's channel tables.
    b.s(QStringLiteral("create table PV_QZJ_SCHEDULE (PQZJS_ID PV_AUTO_GEN_NO, PQZJS_DATETIME timestamp, "
                       "PQZJS_TYPE PV_SMALL_ENUM, PQZJS_INTERVAL_TYPE PV_SMALL_ENUM, PQZJS_INTERVAL_UNIT integer, "
                       "PQZJS_CONNECTED PV_BOOLEAN, %1, PQZJS_RESCHEDULE_IF_FAIL PV_BOOLEAN, "
                       "constraint PK_PV_QZJ_SCHEDULE primary key (PQZJS_ID));")
            .arg(mc(Q("PQZJS"))));
    b.ids(Q("PV_QZJ_SCHEDULE"), Q("PQZJS_ID"), Q("PV_QZJ_SCHEDULE_GEN"), Out::Int);
    b.stamps(Q("PV_QZJ_SCHEDULE"), Q("PQZJS"));
    // The parent refers to the same table with a cascade, so deleting a group removes its whole
    // subtree. A null parent marks the top.
    b.s(QStringLiteral("create table PV_QZJ_CHANNEL_GROUP (PQZJCG_ID PV_AUTO_GEN_NO, PQZJCG_PID PV_AUTO_GEN_NO_NULLABLE, "
                       "PQZJCG_TITLE PV_TITLE, PQZJCG_DEFAULT PV_BOOLEAN, %1, "
                       "constraint PK_PV_QZJ_CHANNEL_GROUP primary key (PQZJCG_ID), "
                       "constraint FK_PQZJCG_PID foreign key (PQZJCG_PID) references PV_QZJ_CHANNEL_GROUP (PQZJCG_ID) on delete cascade);")
            .arg(mc(Q("PQZJCG"))));
    // The null-only test is needed for the seed rows: with the usual test the root's id 0 would be
    // replaced by a generator value, and the groups inserted with parent 0 would then fail their
    // foreign key.
    b.ids(Q("PV_QZJ_CHANNEL_GROUP"), Q("PQZJCG_ID"), Q("PV_QZJ_CHANNEL_GROUP_GEN"), Out::Int, true);
    b.stamps(Q("PV_QZJ_CHANNEL_GROUP"), Q("PQZJCG"));
    // The two references behave differently on delete: a removed group takes its channels with it,
    // while a removed schedule only leaves them without one.
    b.s(QStringLiteral("create table PV_QZJ_CHANNEL (PQZJC_ID PV_AUTO_GEN_NO, PQZJC_PQZJCG_PID PV_AUTO_GEN_NO_NULLABLE, "
                       "PQZJC_TITLE varchar(100), PQZJC_PQZJS_ID PV_AUTO_GEN_NO_NULLABLE, PQZJC_DEFAULT PV_BOOLEAN, %1, "
                       "constraint PK_PV_QZJ_CHANNEL primary key (PQZJC_ID), "
                       "constraint FK_PQZJC_PQZJCG_PID foreign key (PQZJC_PQZJCG_PID) references PV_QZJ_CHANNEL_GROUP (PQZJCG_ID) on delete cascade, "
                       "constraint FK_PQZJC_PQZJS_ID foreign key (PQZJC_PQZJS_ID) references PV_QZJ_SCHEDULE (PQZJS_ID) on delete set null);")
            .arg(mc(Q("PQZJC"))));
    // Channels draw from the generator of their groups, created a few statements above, so a
    // generated channel id never equals a generated group id.
    b.ids(Q("PV_QZJ_CHANNEL"), Q("PQZJC_ID"), Q("PV_QZJ_CHANNEL_GROUP_GEN"), Out::Int, false, false);
    // Firebird fires this trigger for cascaded deletes as well. Deleting a group that holds a
    // default channel therefore fails as a whole, not just for that one channel.
    b.s(Q("create trigger PV_QZJ_CHANNEL_BD for PV_QZJ_CHANNEL active before delete position 0 as\n"
          "begin\n  if (old.PQZJC_DEFAULT = 'Y') then\n    exception PQZJC_DEFAULT_DELETE_EXC;\nend;"));
    b.s(Q("create table PV_QZJ_CHANNEL_CATEGORIES (PQZJCC_ID PV_AUTO_GEN_NO, PQZJCC_TITLE PV_TITLE, "
          "constraint PK_PV_QZJ_CHANNEL_CATEGORIES primary key (PQZJCC_ID), constraint UK_PQZJCC_TITLE unique (PQZJCC_TITLE));"));
    b.ids(Q("PV_QZJ_CHANNEL_CATEGORIES"), Q("PQZJCC_ID"), Q("PV_QZJ_CHANNEL_CATEGORIES_GEN"), Out::Int, true);
    // The primary key is the pair, so a category can be attached to a channel once. The link
    // disappears when either side is deleted.
    b.s(Q("create table PV_QZJ_C_CATEGORIES_CHANNEL (PQZJCCC_ID PV_AUTO_GEN_NO, PQZJCCC_PQZJCC_ID PV_AUTO_GEN_NO, "
          "PQZJCCC_PQZJC_ID PV_AUTO_GEN_NO, constraint PK_PV_QZJ_C_CATEGORIES_CHANNEL primary key (PQZJCCC_PQZJCC_ID, PQZJCCC_PQZJC_ID), "
          "constraint UK_PQZJCCC_ID unique (PQZJCCC_ID), "
          "constraint FK_PQZJCCC_PQZJCC_ID foreign key (PQZJCCC_PQZJCC_ID) references PV_QZJ_CHANNEL_CATEGORIES (PQZJCC_ID) on delete cascade, "
          "constraint FK_PQZJCCC_PQZJC_ID foreign key (PQZJCCC_PQZJC_ID) references PV_QZJ_CHANNEL (PQZJC_ID) on delete cascade);"));
    b.ids(Q("PV_QZJ_C_CATEGORIES_CHANNEL"), Q("PQZJCCC_ID"), Q("PV_QZJ_C_CATEGORIES_CHANNEL_GEN"), Out::Int, true);
    // Makes two tables of one shape: PV_QZJ_CHANNEL_DATA with prefix PQZJCD and integer values,
    // then PV_QZJ_CHANNEL_DATA_EX with prefix PQZJCDX and memo values. The test on *ex is true for
    // the second pass only, as the first string is empty.
    for (const char* ex : {"", "_EX"}) {
        const QString t = QStringLiteral("PV_QZJ_CHANNEL_DATA%1").arg(Q(ex));
        const QString p = QStringLiteral("PQZJCD%1").arg(*ex ? QStringLiteral("X") : QString());
        b.s(QStringLiteral("create table %1 (%2_ID PV_AUTO_GEN_NO, %2_PQZJC_ID PV_AUTO_GEN_NO, %2_CODE varchar(20) not null, "
                           "%2_VALUE %3, constraint PK_%1 primary key (%2_PQZJC_ID, %2_CODE), constraint UK_%2_ID unique (%2_ID), "
                           "constraint FK_%2_PQZJC_ID foreign key (%2_PQZJC_ID) references PV_QZJ_CHANNEL (PQZJC_ID) on delete cascade);")
                .arg(t, p, *ex ? QStringLiteral("PV_MEMO") : QStringLiteral("integer")));
        // The trigger name is given outright: PV_QZJ_CHANNEL_DATA_GEN_BI rather than the usual
        // PV_QZJ_CHANNEL_DATA_BI. Later statements about it must use this form.
        b.ids(t, p + Q("_ID"), t + Q("_GEN"), Out::None, false, true, 1, t + Q("_GEN_BI"));
    }
    // The unique constraint on the channel reference allows at most one image per channel.
    b.s(QStringLiteral("create table PV_QZJ_CHANNEL_IMAGE (PQZJCI_ID PV_AUTO_GEN_NO, PQZJCI_PQZJC_ID PV_AUTO_GEN_NO, "
                       "PQZJCI_TITLE varchar(255), PQZJCI_URL PV_URL, PQZJCI_LINK PV_URL, PQZJCI_IMAGE PV_BINARY, "
                       "PQZJCI_WIDTH PV_SIZE, PQZJCI_HEIGHT PV_SIZE, PQZJCI_IMAGE_FILENAME varchar(100), %1, "
                       "constraint PK_PV_QZJ_CHANNEL_IMAGE primary key (PQZJCI_ID), constraint UK_PQZJCI_PQZJC_ID unique (PQZJCI_PQZJC_ID), "
                       "constraint FK_PQZJCI_PQZJC_ID foreign key (PQZJCI_PQZJC_ID) references PV_QZJ_CHANNEL (PQZJC_ID) on delete cascade);")
            .arg(mc(Q("PQZJCI"))));
    b.ids(Q("PV_QZJ_CHANNEL_IMAGE"), Q("PQZJCI_ID"), Q("PV_QZJ_CHANNEL_IMAGE_GEN"), Out::Int);
    b.stamps(Q("PV_QZJ_CHANNEL_IMAGE"), Q("PQZJCI"));
    b.s(QStringLiteral("create table PV_QZJ_CHANNEL_ITEMS (PQZJCT_ID PV_AUTO_GEN_NO, PQZJCT_PQZJC_ID PV_AUTO_GEN_NO, "
                       "PQZJCT_TITLE PV_TITLE, PQZJCT_URL PV_URL, PQZJCT_AUTHOR PV_GET_TITLE, PQZJCT_DATE_ISSUED timestamp, "
                       "PQZJCT_SUBJECT PV_GET_TITLE, PQZJCT_READ PV_BOOLEAN, PQZJCT_DESCRIPTION PV_MEMO, PQZJCT_ITEM_ID PV_URL, "
                       "PQZJCT_PERSISTENT PV_BINARY, PQZJCT_LINK_PERSISTENT PV_BINARY, PQZJCT_COMMENT PV_MEMO, %1, "
                       "constraint PK_PV_QZJ_CHANNEL_ITEMS primary key (PQZJCT_ID), "
                       "constraint FK_PQZJCT_PQZJC_ID foreign key (PQZJCT_PQZJC_ID) references PV_QZJ_CHANNEL (PQZJC_ID) on delete cascade);")
            .arg(mc(Q("PQZJCT"))));
    b.ids(Q("PV_QZJ_CHANNEL_ITEMS"), Q("PQZJCT_ID"), Q("PV_QZJ_CHANNEL_ITEMS_GEN"), Out::Int);
    b.stamps(Q("PV_QZJ_CHANNEL_ITEMS"), Q("PQZJCT"));
    // Tells for every item whether PQZJCT_PERSISTENT is filled without handing over the blob: one
    // row per item, with Y or N.
    b.s(Q("create procedure PV_QZJ_ITEMS_HAVE_PERSIST_PROC returns (PQZJCT_ID decimal(18), HAS_PERSISTENT char(1)) as\n"
          "begin\n  for select PQZJCT_ID, iif(PQZJCT_PERSISTENT is null, 'N', 'Y') from PV_QZJ_CHANNEL_ITEMS\n"
          "      into :PQZJCT_ID, :HAS_PERSISTENT do\n    suspend;\nend;"));
    // Cascades chain here: deleting a channel removes its items, and each removed item takes its
    // bookmarks along.
    b.s(QStringLiteral("create table PV_QZJ_BOOKMARK_ITEMS (PQZJBCT_ID PV_AUTO_GEN_NO, PQZJBCT_PQZJCT_ID PV_AUTO_GEN_NO, "
                       "PQZJBCT_TITLE PV_TITLE, PQZJBCT_COMMENT PV_MEMO, %1, "
                       "constraint PK_PV_QZJ_BOOKMARK_ITEMS primary key (PQZJBCT_ID), "
                       "constraint FK_PQZJBCT_PQZJCT_ID foreign key (PQZJBCT_PQZJCT_ID) references PV_QZJ_CHANNEL_ITEMS (PQZJCT_ID) on delete cascade);")
            .arg(mc(Q("PQZJBCT"))));
    b.ids(Q("PV_QZJ_BOOKMARK_ITEMS"), Q("PQZJBCT_ID"), Q("PV_QZJ_BOOKMARK_ITEMS_GEN"), Out::Int);
    b.stamps(Q("PV_QZJ_BOOKMARK_ITEMS"), Q("PQZJBCT"));
    // The same pair pattern as for the channel data, keyed by schedule and code, so a schedule has
    // one value per code in each of the two tables.
    for (const char* ex : {"", "_EX"}) {
        const QString t = QStringLiteral("PV_QZJ_SCHEDULE_DATA%1").arg(Q(ex));
        const QString p = QStringLiteral("PQZJSD%1").arg(*ex ? QStringLiteral("X") : QString());
        b.s(QStringLiteral("create table %1 (%2_ID PV_AUTO_GEN_NO, %2_PQZJS_ID PV_AUTO_GEN_NO, %2_CODE varchar(20) not null, "
                           "%2_VALUE %3, constraint PK_%1 primary key (%2_PQZJS_ID, %2_CODE), constraint UK_%2_ID unique (%2_ID), "
                           "constraint FK_%2_PQZJS_ID foreign key (%2_PQZJS_ID) references PV_QZJ_SCHEDULE (PQZJS_ID) on delete cascade);")
                .arg(t, p, *ex ? QStringLiteral("PV_MEMO") : QStringLiteral("integer")));
        b.ids(t, p + Q("_ID"), t + Q("_GEN"), Out::None, false, true, 1, t + Q("_GEN_BI"));
    }

    // Articles.
    b.s(QStringLiteral("create table PV_QZJ_ARTICLE_GROUP (PQZJAG_ID PV_AUTO_GEN_NO, PQZJAG_PID PV_AUTO_GEN_NO_NULLABLE, "
                       "PQZJAG_NAME PV_TITLE, PQZJAG_TYPE smallint not null, %1, "
                       "constraint PK_PV_QZJ_ARTICLE_GROUP primary key (PQZJAG_ID), "
                       "constraint FK_PQZJAG_PID foreign key (PQZJAG_PID) references PV_QZJ_ARTICLE_GROUP (PQZJAG_ID) on delete cascade);")
            .arg(cm(Q("PQZJAG"))));
    // This table gets no stamps() call. Its created and modified columns take the domain defaults
    // on insert, and an update leaves the modified pair alone unless the statement sets it.
    b.ids(Q("PV_QZJ_ARTICLE_GROUP"), Q("PQZJAG_ID"), Q("PV_QZJ_ARTICLE_GROUP_GEN"), Out::Dec, true);
    b.s(QStringLiteral("create table PV_QZJ_ARTICLE_CATEGORY_VIEW (PQZJACV_ID PV_AUTO_GEN_NO, PQZJACV_NAME varchar(254) not null, %1, "
                       "constraint PK_PV_QZJ_ARTICLE_CATEGORY_VIEW primary key (PQZJACV_NAME), constraint UK_PQZJACV_ID unique (PQZJACV_ID));")
            .arg(cm(Q("PQZJACV"))));
    // The generator's name is shortened: the full pattern PV_QZJ_ARTICLE_CATEGORY_VIEW_GEN would
    // be 32 characters, one more than the 31 older Firebird engines allow.
    b.ids(Q("PV_QZJ_ARTICLE_CATEGORY_VIEW"), Q("PQZJACV_ID"), Q("PV_QZJ_ARTICLE_CAT_VIEW_GEN"), Out::Dec);
    b.stamps(Q("PV_QZJ_ARTICLE_CATEGORY_VIEW"), Q("PQZJACV"));
    b.s(Q("create table PV_QZJ_EMOTION_ICON (PQZJEI_ID PV_AUTO_GEN_NO, PQZJEI_ICON PV_BINARY not null, PQZJEI_NAME PV_TITLE, "
          "PQZJEI_TYPE smallint not null, PQZJEI_SHORTCUT varchar(14) not null, PQZJEI_REVERSE_SHORTCUT varchar(7) not null, "
          "constraint PK_PV_QZJ_EMOTION_ICON primary key (PQZJEI_NAME), constraint UK_PQZJEI_ID unique (PQZJEI_ID));"));
    b.ids(Q("PV_QZJ_EMOTION_ICON"), Q("PQZJEI_ID"), Q("PV_QZJ_EMOTION_ICON_GEN"), Out::Dec);
    // The GUID is the primary key, but other tables refer to PQZJAR_ID, which works because it has
    // a unique constraint. Groups, schedules and emotion icons must exist before this statement. A
    // deleted group removes its articles; a deleted schedule or icon only clears the reference.
    b.s(QStringLiteral("create table PV_QZJ_ARTICLE (PQZJAR_ID PV_AUTO_GEN_NO, PQZJAR_MANUAL_SORT decimal(18), "
                       "PQZJAR_ARTICLE_DATE PV_TRAN_DATE not null, PQZJAR_ARTICLE_TITLE PV_TITLE, PQZJAR_ARTICLE_TEXT PV_MEMO, "
                       "PQZJAR_ARTICLE_CONTENT PV_BINARY, PQZJAR_ARTICLE_TYPE integer not null, PQZJAR_GUID PV_GUID, "
                       "PQZJAR_PQZJAG_ID PV_AUTO_GEN_NO, PQZJAR_MOOD decimal(18) default null, PQZJAR_WHEATHER decimal(18) default null, "
                       "PQZJAR_TEMPERATURE integer, PQZJAR_TEMPERATURE_UNIT integer, PQZJAR_READ_ONLY PV_BOOLEAN, "
                       "PQZJAR_BLOG_QUEUE PV_BOOLEAN, PQZJAR_PQZJS_ID decimal(18), PQZJAR_OPTIONAL PV_MEMO, PQZJAR_SLUG varchar(200), "
                       "PQZJAR_PASSWORD varchar(20), PQZJAR_PUB_DATETIME timestamp, PQZJAR_LAST_PUB_DATETIME timestamp, %1, "
                       "constraint PK_PV_QZJ_ARTICLE primary key (PQZJAR_GUID), constraint UK_PQZJAR_ID unique (PQZJAR_ID), "
                       "constraint FK_PQZJAR_PQZJAG_ID foreign key (PQZJAR_PQZJAG_ID) references PV_QZJ_ARTICLE_GROUP (PQZJAG_ID) on delete cascade, "
                       "constraint FK_PQZJAR_PQZJS_ID foreign key (PQZJAR_PQZJS_ID) references PV_QZJ_SCHEDULE (PQZJS_ID) on delete set null, "
                       "constraint FK_PQZJAR_MOOD foreign key (PQZJAR_MOOD) references PV_QZJ_EMOTION_ICON (PQZJEI_ID) on delete set null, "
                       "constraint FK_PQZJAR_WHEATHER foreign key (PQZJAR_WHEATHER) references PV_QZJ_EMOTION_ICON (PQZJEI_ID) on delete set null);")
            .arg(cm(Q("PQZJAR"))));
    b.ids(Q("PV_QZJ_ARTICLE"), Q("PQZJAR_ID"), Q("PV_QZJ_ARTICLE_GEN"), Out::Dec);
    b.gen(Q("PV_QZJ_ARTICLE_MANUAL_SORT_GEN"));
    // Runs at position 1, after the id trigger, and replaces any value the insert gave. The
    // generator moves on by 1000, so new articles get 1000, 2000, 3000, which leaves 999 free
    // numbers between neighbours.
    b.s(Q("create trigger PV_QZJ_ARTICLE_MANUAL_SORT_BI for PV_QZJ_ARTICLE active before insert position 1 as\n"
          "begin\n  new.PQZJAR_MANUAL_SORT = gen_id(PV_QZJ_ARTICLE_MANUAL_SORT_GEN, 1000);\nend;"));
    // Both references point at unique id columns rather than primary keys, since the articles are
    // keyed by GUID and the categories by name.
    b.s(Q("create table PV_QZJ_ARTICLE_CATEGORY (PQZJAC_ID PV_AUTO_GEN_NO, PQZJAC_PQZJAR_ID PV_AUTO_GEN_NO, PQZJAC_PQZJACV_ID PV_AUTO_GEN_NO, "
          "constraint PK_PV_QZJ_ARTICLE_CATEGORY primary key (PQZJAC_ID), "
          "constraint FK_PQZJAC_PQZJAR_ID foreign key (PQZJAC_PQZJAR_ID) references PV_QZJ_ARTICLE (PQZJAR_ID) on delete cascade, "
          "constraint FK_PQZJAC_PQZJACV_ID foreign key (PQZJAC_PQZJACV_ID) references PV_QZJ_ARTICLE_CATEGORY_VIEW (PQZJACV_ID) on delete cascade);"));
    b.ids(Q("PV_QZJ_ARTICLE_CATEGORY"), Q("PQZJAC_ID"), Q("PV_QZJ_ARTICLE_CATEGORY_GEN"), Out::Dec);
    b.s(QStringLiteral("create table PV_QZJ_TEMPLATE (PQZJTP_ID PV_AUTO_GEN_NO, PQZJTP_TEMPLATE_TITLE PV_TITLE, "
                       "PQZJTP_TEMPLATE_CONTENT PV_BINARY not null, %1, constraint PK_PV_QZJ_TEMPLATE primary key (PQZJTP_ID));")
            .arg(cm(Q("PQZJTP"))));
    b.ids(Q("PV_QZJ_TEMPLATE"), Q("PQZJTP_ID"), Q("PV_QZJ_TEMPLATE_GEN"), Out::Dec);
    b.s(QStringLiteral("create table PV_QZJ_LOCATION (PQZJLC_ID PV_AUTO_GEN_NO, PQZJLC_LOCATION varchar(50) not null, PQZJLC_USE PV_BOOLEAN, %1, "
                       "constraint PK_PV_QZJ_LOCATION primary key (PQZJLC_LOCATION), constraint UK_PQZJLC_ID unique (PQZJLC_ID));")
            .arg(cm(Q("PQZJLC"))));
    b.ids(Q("PV_QZJ_LOCATION"), Q("PQZJLC_ID"), Q("PV_QZJ_LOCATION_GEN"), Out::Dec);

    // Blogs.
    b.s(Q("create table PV_QZJ_BLOG_ENGINE (PQZJBE_ID PV_AUTO_GEN_NO, PQZJBE_NAME PV_TITLE, PQZJBE_ICON PV_BINARY, "
          "constraint PK_PV_QZJ_BLOG_ENGINE primary key (PQZJBE_NAME), constraint UK_PQZJBE_ID unique (PQZJBE_ID));"));
    b.ids(Q("PV_QZJ_BLOG_ENGINE"), Q("PQZJBE_ID"), Q("PV_QZJ_BLOG_ENGINE_GEN"), Out::Dec);
    // The name alone is the key at this stage; step 10 widens the key to name and host type.
    b.s(QStringLiteral("create table PV_QZJ_BLOG_HOST (PQZJBH_ID PV_AUTO_GEN_NO, PQZJBH_NAME PV_TITLE, PQZJBH_URL PV_MEMO, "
                       "PQZJBH_HOST_NAME varchar(255) not null, PQZJBH_HOST_PORT smallint default 80 not null, "
                       "PQZJBH_END_POINT varchar(255) not null, PQZJBH_HOST_TYPE PV_SMALL_ENUM, PQZJBH_PQZJBE_ID PV_AUTO_GEN_NO, %1, "
                       "constraint PK_PV_QZJ_BLOG_HOST primary key (PQZJBH_NAME), constraint UK_PQZJBH_ID unique (PQZJBH_ID));")
            .arg(cm(Q("PQZJBH"))));
    b.ids(Q("PV_QZJ_BLOG_HOST"), Q("PQZJBH_ID"), Q("PV_QZJ_BLOG_HOST_GEN"), Out::Dec);
    // gen_id adds before it returns, so the first generated id is 10001. Rows with lower ids can
    // be inserted explicitly without meeting a generated one. Accounts, blog lists and FTP entries
    // draw from this generator too and therefore also start above 10000.
    b.s(Q("set generator PV_QZJ_BLOG_HOST_GEN to 10000;"));
    b.s(QStringLiteral("create table PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID PV_AUTO_GEN_NO, PQZJBA_NAME PV_TITLE, PQZJBA_USER_NAME PV_USERNAME, "
                       "PQZJBA_PASSWORD PV_PASSWORD, PQZJBA_PQZJBH_ID PV_AUTO_GEN_NO, PQZJBA_NEW_MEDIA PV_BOOLEAN, %1, "
                       "constraint PK_PV_QZJ_BLOG_ACCOUNT primary key (PQZJBA_NAME), constraint UK_PQZJBA_ID unique (PQZJBA_ID));")
            .arg(cm(Q("PQZJBA"))));
    b.gen(Q("PV_QZJ_BLOG_ACCOUNT_GEN"));
    // Draws from the host generator, so hosts and accounts never receive the same generated id.
    // makeGen is false because that generator was made with the host table.
    b.ids(Q("PV_QZJ_BLOG_ACCOUNT"), Q("PQZJBA_ID"), Q("PV_QZJ_BLOG_HOST_GEN"), Out::Dec, false, false);
    // The blog list is the middle of a cascade: removing an account removes its lists, and with
    // them the posts and categories that refer to them.
    b.s(Q("create table PV_QZJ_BLOG_LIST (PQZJBL_ID PV_AUTO_GEN_NO, PQZJBL_NAME PV_TITLE, PQZJBL_URL PV_MEMO, PQZJBL_LIST_ID PV_MEMO, "
          "PQZJBL_PQZJBA_ID PV_AUTO_GEN_NO, constraint PK_PV_QZJ_BLOG_LIST primary key (PQZJBL_ID), "
          "constraint FK_PQZJBL_PQZJBA_ID foreign key (PQZJBL_PQZJBA_ID) references PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID) on delete cascade);"));
    b.gen(Q("PV_QZJ_BLOG_LIST_GEN"));
    b.ids(Q("PV_QZJ_BLOG_LIST"), Q("PQZJBL_ID"), Q("PV_QZJ_BLOG_HOST_GEN"), Out::Dec, false, false);
    // The article reference cascades only until step 2, which drops that constraint. The reference
    // to the blog list stays.
    b.s(QStringLiteral("create table PV_QZJ_BLOG_POST (PQZJBP_ID PV_AUTO_GEN_NO, PQZJBP_POST_ID varchar(50), PQZJBP_WANT_PUBLISH PV_BOOLEAN, "
                       "PQZJBP_PQZJAR_ID PV_AUTO_GEN_NO, PQZJBP_PQZJBL_ID PV_AUTO_GEN_NO, %1, "
                       "constraint PK_PV_QZJ_BLOG_POST primary key (PQZJBP_ID), "
                       "constraint FK_PQZJBP_PQZJAR_ID foreign key (PQZJBP_PQZJAR_ID) references PV_QZJ_ARTICLE (PQZJAR_ID) on delete cascade, "
                       "constraint FK_PQZJBP_PQZJBL_ID foreign key (PQZJBP_PQZJBL_ID) references PV_QZJ_BLOG_LIST (PQZJBL_ID) on delete cascade);")
            .arg(cm(Q("PQZJBP"))));
    b.ids(Q("PV_QZJ_BLOG_POST"), Q("PQZJBP_ID"), Q("PV_QZJ_BLOG_POST_GEN"), Out::Int);
    // One value per post and code, whole numbers in the first table and texts in the _EX one.
    // Unlike the channel data, both tables also get an id procedure.
    for (const char* ex : {"", "_EX"}) {
        const QString t = QStringLiteral("PV_QZJ_BLOG_OPTIONAL%1").arg(Q(ex));
        const QString p = QStringLiteral("PQZJBO%1").arg(*ex ? QStringLiteral("X") : QString());
        b.s(QStringLiteral("create table %1 (%2_ID PV_AUTO_GEN_NO, %2_PQZJBP_ID PV_AUTO_GEN_NO, %2_CODE PV_CODE, %2_VALUE %3, "
                           "constraint PK_%1 primary key (%2_PQZJBP_ID, %2_CODE), constraint UK_%2_ID unique (%2_ID));")
                .arg(t, p, *ex ? QStringLiteral("PV_MEMO") : QStringLiteral("integer")));
        b.ids(t, p + Q("_ID"), t + Q("_GEN"), Out::Int);
    }
    // Keyed by list and category id together, so two blogs may use the same category id, while one
    // blog cannot list it twice.
    b.s(Q("create table PV_QZJ_BLOG_CATEGORY (PQZJBC_ID PV_AUTO_GEN_NO, PQZJBC_NAME varchar(100), PQZJBC_CATEGORY_ID varchar(100) not null, "
          "PQZJBC_PQZJBL_ID PV_AUTO_GEN_NO, constraint PK_PV_QZJ_BLOG_CATEGORY primary key (PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_ID), "
          "constraint UK_PQZJBC_ID unique (PQZJBC_ID), "
          "constraint FK_PQZJBC_PQZJBL_ID foreign key (PQZJBC_PQZJBL_ID) references PV_QZJ_BLOG_LIST (PQZJBL_ID) on delete cascade);"));
    b.ids(Q("PV_QZJ_BLOG_CATEGORY"), Q("PQZJBC_ID"), Q("PV_QZJ_BLOG_CATEGORY_GEN"), Out::Dec);
    b.s(Q("create table PV_QZJ_BLOG_POST_CATEGORY (PQZJBPC_ID PV_AUTO_GEN_NO, PQZJBPC_PQZJBC_ID PV_AUTO_GEN_NO, "
          "PQZJBPC_PQZJBP_ID PV_AUTO_GEN_NO, constraint PK_PV_QZJ_BLOG_POST_CATEGORY primary key (PQZJBPC_ID), "
          "constraint FK_PQZJBPC_PQZJBP_ID foreign key (PQZJBPC_PQZJBP_ID) references PV_QZJ_BLOG_POST (PQZJBP_ID) on delete cascade, "
          "constraint FK_PQZJBPC_PQZJBC_ID foreign key (PQZJBPC_PQZJBC_ID) references PV_QZJ_BLOG_CATEGORY (PQZJBC_ID) on delete cascade);"));
    b.ids(Q("PV_QZJ_BLOG_POST_CATEGORY"), Q("PQZJBPC_ID"), Q("PV_QZJ_BLOG_POST_CATEGORY_GEN"), Out::Dec);
    b.s(QStringLiteral("create table PV_QZJ_FTP (PQZJF_ID PV_AUTO_GEN_NO, PQZJF_NAME PV_TITLE, PQZJF_PORT integer, PQZJF_USERNAME PV_USERNAME, "
                       "PQZJF_PASSWORD PV_PASSWORD, PQZJF_HOSTNAME PV_URL, PQZJF_REMOTE_PATH PV_URL, PQZJF_URL_LINK PV_URL, %1, "
                       "constraint PK_PV_QZJ_FTP primary key (PQZJF_ID));")
            .arg(mc(Q("PQZJF"))));
    b.gen(Q("PV_QZJ_FTP_GEN"));
    // FTP entries share the host generator as well.
    b.ids(Q("PV_QZJ_FTP"), Q("PQZJF_ID"), Q("PV_QZJ_BLOG_HOST_GEN"), Out::Int, false, false);
    b.stamps(Q("PV_QZJ_FTP"), Q("PQZJF"));

    // Photos and to-do items.
    b.s(QStringLiteral("create table PV_QZJ_PHOTO_GROUP (PQZJPG_ID PV_AUTO_GEN_NO, PQZJPG_PID PV_AUTO_GEN_NO_NULLABLE, PQZJPG_NAME PV_TITLE, "
                       "PQZJPG_FAVOURITE PV_BOOLEAN, PQZJPG_TYPE PV_SMALL_ENUM, %1, constraint PK_PV_QZJ_PHOTO_GROUP primary key (PQZJPG_ID), "
                       "constraint FK_PQZJPG_PID foreign key (PQZJPG_PID) references PV_QZJ_PHOTO_GROUP (PQZJPG_ID) on delete cascade);")
            .arg(cm(Q("PQZJPG"))));
    b.ids(Q("PV_QZJ_PHOTO_GROUP"), Q("PQZJPG_ID"), Q("PV_QZJ_PHOTO_GROUP_GEN"), Out::Dec, true);
    b.s(QStringLiteral("create table PV_QZJ_PHOTO_CATEGORY (PQZJPC_ID PV_AUTO_GEN_NO, PQZJPC_NAME PV_TITLE, %1, "
                       "constraint PK_PV_QZJ_PHOTO_CATEGORY primary key (PQZJPC_NAME), constraint UK_PQZJPC_ID unique (PQZJPC_ID));")
            .arg(cm(Q("PQZJPC"))));
    b.ids(Q("PV_QZJ_PHOTO_CATEGORY"), Q("PQZJPC_ID"), Q("PV_QZJ_PHOTO_CATEGORY_GEN"), Out::Dec);
    // Two references carry no delete rule, so Firebird refuses to delete a file type or photo
    // group that a photo still uses. Step 3 relaxes this for the group. The location is cleared
    // instead when its row goes.
    b.s(QStringLiteral("create table PV_QZJ_PHOTO (PQZJP_ID PV_AUTO_GEN_NO, PQZJP_NAME PV_TITLE, PQZJP_DESCRIPTION varchar(100), "
                       "PQZJP_COMMENT PV_MEMO, PQZJP_ORIGINAL PV_BINARY, PQZJP_THUMBNAIL PV_BINARY, PQZJP_PQZJL_ID PV_AUTO_GEN_NO_NULLABLE, "
                       "PQZJP_PQZJFT_ID PV_AUTO_GEN_NO, PQZJP_DATE_TAKEN PV_TRAN_DATE, %1, PQZJP_PQZJPG_ID PV_AUTO_GEN_NO, "
                       "constraint PK_PV_QZJ_PHOTO primary key (PQZJP_ID), "
                       "constraint FK_PQZJP_PQZJL_ID foreign key (PQZJP_PQZJL_ID) references PV_QZJ_LOCATION (PQZJLC_ID) on delete set null, "
                       "constraint FK_PQZJP_PQZJFT_ID foreign key (PQZJP_PQZJFT_ID) references PV_QZJ_FILE_TYPE (PQZJFT_ID), "
                       "constraint FK_PQZJP_PQZJPG_ID foreign key (PQZJP_PQZJPG_ID) references PV_QZJ_PHOTO_GROUP (PQZJPG_ID));")
            .arg(cm(Q("PQZJP"))));
    b.ids(Q("PV_QZJ_PHOTO"), Q("PQZJP_ID"), Q("PV_QZJ_PHOTO_GEN"), Out::Dec);
    b.stamps(Q("PV_QZJ_PHOTO"), Q("PQZJP"));
    b.s(Q("create table PV_QZJ_PHOTO_CATEGORY_PHOTO (PQZJPCP_ID PV_AUTO_GEN_NO, PQZJPCP_PQZJPC_ID PV_AUTO_GEN_NO, PQZJPCP_PQZJP_ID PV_AUTO_GEN_NO, "
          "constraint PK_PV_QZJ_PHOTO_CATEGORY_PHOTO primary key (PQZJPCP_ID), "
          "constraint FK_PQZJPCP_PQZJPC_ID foreign key (PQZJPCP_PQZJPC_ID) references PV_QZJ_PHOTO_CATEGORY (PQZJPC_ID) on delete cascade, "
          "constraint FK_PQZJPCP_PQZJP_ID foreign key (PQZJPCP_PQZJP_ID) references PV_QZJ_PHOTO (PQZJP_ID) on delete cascade);"));
    b.ids(Q("PV_QZJ_PHOTO_CATEGORY_PHOTO"), Q("PQZJPCP_ID"), Q("PV_QZJ_PHOTO_CATEGORY_PHOTO_GEN"), Out::Dec);
    b.s(QStringLiteral("create table PV_QZJ_TODO_CATEGORY (PQZJTDC_ID PV_AUTO_GEN_NO, PQZJTDC_NAME PV_TITLE, %1, "
                       "constraint PK_PV_QZJ_TODO_CATEGORY primary key (PQZJTDC_NAME), constraint UK_PQZJTDC_ID unique (PQZJTDC_ID));")
            .arg(cm(Q("PQZJTDC"))));
    b.ids(Q("PV_QZJ_TODO_CATEGORY"), Q("PQZJTDC_ID"), Q("PV_QZJ_TODO_CATEGORY_GEN"), Out::Dec);
    b.s(QStringLiteral("create table PV_QZJ_TODO_TASK (PQZJTDT_ID PV_AUTO_GEN_NO, PQZJTDT_SUBJECT varchar(255) not null, PQZJTDT_PRIVATE PV_BOOLEAN, "
                       "PQZJTDT_PRIORITY smallint default 0 not null, PQZJTDT_STATUS smallint default 0 not null, PQZJTDT_PQZJS_ID decimal(18), "
                       "PQZJTDT_COMPLETE smallint default 0 not null, PQZJTDT_CONTENT PV_BINARY, PQZJTDT_DATE_STARTED date, PQZJTDT_DATE_DUE date, %1, "
                       "constraint PK_PV_QZJ_TODO_TASK primary key (PQZJTDT_ID), "
                       "constraint FK_PQZJTDT_PQZJS_ID foreign key (PQZJTDT_PQZJS_ID) references PV_QZJ_SCHEDULE (PQZJS_ID) on delete set null);")
            .arg(cm(Q("PQZJTDT"))));
    b.ids(Q("PV_QZJ_TODO_TASK"), Q("PQZJTDT_ID"), Q("PV_QZJ_TODO_TASK_GEN"), Out::Dec);
    // Without a delete rule a task or category with links cannot be deleted; step 6 replaces both
    // constraints with cascading ones.
    b.s(Q("create table PV_QZJ_TASK_CATEGORY (PQZJTC_ID PV_AUTO_GEN_NO, PQZJTC_PQZJTDT_ID PV_AUTO_GEN_NO, PQZJTC_PQZJTDC_ID PV_AUTO_GEN_NO, "
          "constraint PK_PV_QZJ_TASK_CATEGORY primary key (PQZJTC_ID), "
          "constraint FK_PQZJTC_PQZJTDT_ID foreign key (PQZJTC_PQZJTDT_ID) references PV_QZJ_TODO_TASK (PQZJTDT_ID), "
          "constraint FK_PQZJTC_PQZJTDC_ID foreign key (PQZJTC_PQZJTDC_ID) references PV_QZJ_TODO_CATEGORY (PQZJTDC_ID));"));
    b.ids(Q("PV_QZJ_TASK_CATEGORY"), Q("PQZJTC_ID"), Q("PV_QZJ_TASK_CATEGORY_GEN"), Out::Dec);
    // The first reference table, replaced in step 8.
    b.s(Q("create table PV_QZJ_REFERENCE_LINKS (PQZJRL_ID PV_AUTO_GEN_NO, PQZJRL_SOURCE_TYPE PV_CODE, PQZJRL_SOURCE_ID decimal(18), "
          "PQZJRL_TARGET_TYPE PV_CODE, PQZJRL_TARGET_ID decimal(18), constraint PK_PV_QZJ_REFERENCE_LINKS primary key (PQZJRL_ID));"));
    // Step 8 drops the trigger, the procedure and the table but leaves this generator in place for
    // the table that follows.
    b.ids(Q("PV_QZJ_REFERENCE_LINKS"), Q("PQZJRL_ID"), Q("PV_QZJ_REFERENCE_LINKS_GEN"), Out::Int);
    // The new tables must be committed before the inserts below: Firebird completes structure
    // changes at commit, and rows cannot go into a table that is still being created.
    b.commit();

    // Seed rows.
    const char* options[][2] = {{"IMGUPLOAD", "3"},          {"FR_SCHEDULE_ID", "0"},  {"FR_DEFAULT_SCHEDULE", "0"},
                                {"FR_DEFAULT_INTERVAL", "1"}, {"TB_THREAD_COUNT", "3"}, {"TB_THREAD_PRIORITY", "3"}};
    // The second text is pasted without quotes because the column is an integer, so the array may
    // hold only whole numbers there. No id is given; the id trigger supplies it.
    for (auto& o : options)
        b.s(QStringLiteral("insert into PV_QZJ_OPTIONS (PQZJO_CODE, PQZJO_VALUE) values ('%1', %2);").arg(Q(o[0]), Q(o[1])));
    for (const char* ext : {"gif", "jpg", "jpeg", "bmp", "png"})
        b.s(QStringLiteral("insert into PV_QZJ_FILE_TYPE (PQZJFT_FILE_EXT) values ('%1');").arg(Q(ext)));
    // The root must come first: group -1 and the topic groups below name 0 as their parent, and
    // the foreign key is checked on every insert.
    b.s(Q("insert into PV_QZJ_CHANNEL_GROUP (PQZJCG_ID, PQZJCG_PID, PQZJCG_TITLE, PQZJCG_DEFAULT) values (0, null, 'Channels', 'Y');"));
    b.s(Q("insert into PV_QZJ_CHANNEL_GROUP (PQZJCG_ID, PQZJCG_PID, PQZJCG_TITLE, PQZJCG_DEFAULT) values (-1, 0, 'Jotara', 'Y');"));
    const char* channels[][2] = {{"-2", "Jotara News"}, {"-3", "Jotara Tips"}, {"-4", "Jotara Community"}};
    // Built-in rows carry negative ids, which the generator never reaches as it counts up from 1.
    // The three channels hang under group -1, and their default flag makes the delete trigger
    // protect them.
    for (auto& c : channels) {
        b.s(QStringLiteral("insert into PV_QZJ_CHANNEL (PQZJC_ID, PQZJC_PQZJCG_PID, PQZJC_TITLE, PQZJC_DEFAULT) values (%1, -1, '%2', 'Y');")
                .arg(Q(c[0]), Q(c[1])));
        // The sign is turned round for the file name: id "-2" gives 2 and so channel2.xml. The
        // channel row must already exist, since this row refers to it.
        b.s(QStringLiteral("insert into PV_QZJ_CHANNEL_DATA_EX (PQZJCDX_PQZJC_ID, PQZJCDX_CODE, PQZJCDX_VALUE) "
                           "values (%1, 'LOCATION', 'http://localhost/feeds/channel%2.xml');")
                .arg(Q(c[0]), QString::number(-QString::fromLatin1(c[0]).toInt())));
    }
    const char* topics[] = {"Arts",   "Business", "Computers", "Education", "Entertainment", "Family",  "Food",
                            "Games",  "Health",   "Hobbies",   "Home",      "Music",         "News",    "Photography",
                            "Science", "Shopping", "Society",  "Sports",    "Technology",    "Travel"};
    // Ids run from -5 for Arts (i = 0) to -24 for Travel (i = 19), clear of the ids 0 and -1 used
    // above. The bound 20 must match the number of topics, or the loop would read past the array
    // or skip entries.
    for (int i = 0; i < 20; ++i)
        b.s(QStringLiteral("insert into PV_QZJ_CHANNEL_GROUP (PQZJCG_ID, PQZJCG_PID, PQZJCG_TITLE, PQZJCG_DEFAULT) values (%1, 0, '%2', 'N');")
                .arg(-5 - i)
                .arg(Q(topics[i])));
    b.commit();
}

// Steps 2 to 17, each closed by a commit. A resume point of the form "version:rows" counts rows
// within a version, so adding, removing or reordering rows in a step that databases may already
// have begun would shift that count. Put changes into a new version instead.
void versions2to25(Builder& b)
{
    b.at(2);
    // From here on deleting an article keeps its posts, so PQZJBP_PQZJAR_ID can name an article
    // that no longer exists.
    b.s(Q("alter table PV_QZJ_BLOG_POST drop constraint FK_PQZJBP_PQZJAR_ID;"));
    // The code is the primary key, so running this row a second time on the same database would
    // fail instead of adding a duplicate.
    b.s(Q("insert into PV_QZJ_OPTIONS (PQZJO_CODE, PQZJO_VALUE) values ('NUMPOST', 10);"));
    b.commit();

    b.at(3);
    // A constraint's delete rule cannot be altered in place, so it is dropped and added again
    // under the same name; the drop has to come first. Afterwards deleting a photo group deletes
    // its photos.
    b.s(Q("alter table PV_QZJ_PHOTO drop constraint FK_PQZJP_PQZJPG_ID;"));
    b.s(Q("alter table PV_QZJ_PHOTO add constraint FK_PQZJP_PQZJPG_ID foreign key (PQZJP_PQZJPG_ID) "
          "references PV_QZJ_PHOTO_GROUP (PQZJPG_ID) on delete cascade;"));
    b.commit();

    b.at(4);
    // The column may be null, so tasks that already exist need no value and no update follows.
    b.s(Q("alter table PV_QZJ_TODO_TASK add PQZJTDT_TEXT PV_MEMO;"));
    b.commit();

    b.at(5);
    // Keyed by name, so two profiles cannot share one; the tables below refer to the unique id
    // instead.
    b.s(QStringLiteral("create table PV_QZJ_BLOG_POST_PROFILE (PQZJBPP_ID PV_AUTO_GEN_NO, PQZJBPP_NAME PV_TITLE, %1, "
                       "constraint PK_PV_QZJ_BLOG_POST_PROFILE primary key (PQZJBPP_NAME), constraint UK_PQZJBPP_ID unique (PQZJBPP_ID));")
            .arg(cm(Q("PQZJBPP"))));
    b.ids(Q("PV_QZJ_BLOG_POST_PROFILE"), Q("PQZJBPP_ID"), Q("PV_QZJ_BLOG_POST_PROFILE_GEN"), Out::Int);
    // A blog can belong to a profile once. The row goes when either the profile or the blog list
    // is deleted, and its options go with it.
    b.s(QStringLiteral("create table PV_QZJ_PROFILE_BLOG (PQZJPB_ID PV_AUTO_GEN_NO, PQZJPB_PQZJBPP_ID PV_AUTO_GEN_NO, PQZJPB_PQZJBL_ID PV_AUTO_GEN_NO, %1, "
                       "constraint PK_PV_QZJ_PROFILE_BLOG primary key (PQZJPB_PQZJBPP_ID, PQZJPB_PQZJBL_ID), constraint UK_PQZJPB_ID unique (PQZJPB_ID), "
                       "constraint FK_PQZJPB_PQZJBL_ID foreign key (PQZJPB_PQZJBL_ID) references PV_QZJ_BLOG_LIST (PQZJBL_ID) on delete cascade, "
                       "constraint FK_PQZJPB_PQZJBPP_ID foreign key (PQZJPB_PQZJBPP_ID) references PV_QZJ_BLOG_POST_PROFILE (PQZJBPP_ID) on delete cascade);")
            .arg(cm(Q("PQZJPB"))));
    b.ids(Q("PV_QZJ_PROFILE_BLOG"), Q("PQZJPB_ID"), Q("PV_QZJ_PROFILE_BLOG_GEN"), Out::Int);
    for (const char* ex : {"", "_EX"}) {
        const QString t = QStringLiteral("PV_QZJ_PROFILE_OPTIONAL%1").arg(Q(ex));
        const QString p = QStringLiteral("PQZJPO%1").arg(*ex ? QStringLiteral("X") : QString());
        // The same integer and memo pair as for the channel data, here hanging on the profile's
        // blog: one value per PQZJPB_ID and code.
        b.s(QStringLiteral("create table %1 (%2_ID PV_AUTO_GEN_NO, %2_PQZJPB_ID PV_AUTO_GEN_NO, %2_CODE PV_CODE, %2_VALUE %3, "
                           "constraint PK_%1 primary key (%2_PQZJPB_ID, %2_CODE), constraint UK_%2_ID unique (%2_ID), "
                           "constraint FK_%2_PQZJPB_ID foreign key (%2_PQZJPB_ID) references PV_QZJ_PROFILE_BLOG (PQZJPB_ID) on delete cascade);")
                .arg(t, p, *ex ? QStringLiteral("PV_MEMO") : QStringLiteral("integer")));
        b.ids(t, p + Q("_ID"), t + Q("_GEN"), Out::Int);
    }
    // Turns a number into a flag letter: 0 gives N, 5 gives Y. Null gives Y as well, because a
    // comparison with null is not true and iif then takes its last value.
    b.s(Q("create procedure PV_QZJ_CONVERT_PROC (TOBECONVERTED integer) returns (RESULT char(1)) as\n"
          "begin\n  RESULT = iif(TOBECONVERTED = 0, 'N', 'Y');\n  suspend;\nend;"));
    b.commit();

    b.at(6);
    b.s(Q("alter table PV_QZJ_TASK_CATEGORY drop constraint FK_PQZJTC_PQZJTDT_ID;"));
    b.s(Q("alter table PV_QZJ_TASK_CATEGORY drop constraint FK_PQZJTC_PQZJTDC_ID;"));
    // Added only after both old constraints are gone, since the names are used again. Links now
    // vanish with their task or category instead of blocking the delete.
    b.s(Q("alter table PV_QZJ_TASK_CATEGORY add constraint FK_PQZJTC_PQZJTDT_ID foreign key (PQZJTC_PQZJTDT_ID) "
          "references PV_QZJ_TODO_TASK (PQZJTDT_ID) on delete cascade;"));
    b.s(Q("alter table PV_QZJ_TASK_CATEGORY add constraint FK_PQZJTC_PQZJTDC_ID foreign key (PQZJTC_PQZJTDC_ID) "
          "references PV_QZJ_TODO_CATEGORY (PQZJTDC_ID) on delete cascade;"));
    b.commit();

    b.at(7);
    b.s(Q("create table PV_QZJ_PROFILE_BLOG_CATEGORY (PQZJPBC_ID PV_AUTO_GEN_NO, PQZJPBC_PQZJPB_ID PV_AUTO_GEN_NO, PQZJPBC_PQZJBC_ID PV_AUTO_GEN_NO, "
          "constraint PK_PV_QZJ_PROFILE_BLOG_CATEGORY primary key (PQZJPBC_ID), "
          "constraint FK_PQZJPBC_PQZJPB_ID foreign key (PQZJPBC_PQZJPB_ID) references PV_QZJ_PROFILE_BLOG (PQZJPB_ID) on delete cascade, "
          "constraint FK_PQZJPBC_PQZJBC_ID foreign key (PQZJPBC_PQZJBC_ID) references PV_QZJ_BLOG_CATEGORY (PQZJBC_ID) on delete cascade);"));
    // Another shortened generator name: written out with CATEGORY it would have 32 characters.
    b.ids(Q("PV_QZJ_PROFILE_BLOG_CATEGORY"), Q("PQZJPBC_ID"), Q("PV_QZJ_PROFILE_BLOG_CTGRY_GEN"), Out::Dec);
    b.commit();

    b.at(8);
    // The procedure is dropped explicitly because dropping a table does not remove it. The names
    // of the trigger, procedure and table are then free for the new versions created at the end of
    // this step.
    b.s(Q("drop trigger PV_QZJ_REFERENCE_LINKS_BI;"));
    b.s(Q("drop procedure PV_GET_PQZJRL_ID;"));
    b.s(Q("drop table PV_QZJ_REFERENCE_LINKS;"));
    // Icons and media groups are created ahead of the media library, which has foreign keys to
    // both.
    b.s(Q("create table PV_QZJ_FILE_ICON (PQZJFI_ID PV_AUTO_GEN_NO, PQZJFI_SMALL_ICON PV_BINARY, PQZJFI_LARGE_ICON PV_BINARY, "
          "constraint PK_PV_QZJ_FILE_ICON primary key (PQZJFI_ID));"));
    b.ids(Q("PV_QZJ_FILE_ICON"), Q("PQZJFI_ID"), Q("PV_QZJ_FILE_ICON_GEN"), Out::Int);
    b.s(QStringLiteral("create table PV_QZJ_MEDIA_GROUP (PQZJMG_ID PV_AUTO_GEN_NO, PQZJMG_PID PV_AUTO_GEN_NO_NULLABLE, PQZJMG_NAME PV_TITLE, "
                       "PQZJMG_TYPE smallint not null, %1, constraint PK_PV_QZJ_MEDIA_GROUP primary key (PQZJMG_ID), "
                       "constraint FK_PQZJMG_PID foreign key (PQZJMG_PID) references PV_QZJ_MEDIA_GROUP (PQZJMG_ID) on delete cascade);")
            .arg(cm(Q("PQZJMG"))));
    b.ids(Q("PV_QZJ_MEDIA_GROUP"), Q("PQZJMG_ID"), Q("PV_QZJ_MEDIA_GROUP_GEN"), Out::Int);
    // File type and icon are optional and are cleared when their rows are deleted. The group is
    // required, so deleting it deletes the media in it.
    b.s(QStringLiteral("create table PV_QZJ_MEDIA_LIBRARY (PQZJML_ID PV_AUTO_GEN_NO, PQZJML_TITLE varchar(255), PQZJML_REMARK PV_MEMO, "
                       "PQZJML_TEXT_CONTENT PV_MEMO, PQZJML_BINARY_CONTENT PV_BINARY, PQZJML_SIZE decimal(18), PQZJML_MEDIA_TYPE smallint, "
                       "PQZJML_PQZJFT_ID PV_AUTO_GEN_NO_NULLABLE, PQZJML_PQZJFI_ID PV_AUTO_GEN_NO_NULLABLE, PQZJML_PQZJMG_ID PV_AUTO_GEN_NO, %1, "
                       "constraint PK_PV_QZJ_MEDIA_LIBRARY primary key (PQZJML_ID), "
                       "constraint FK_PQZJML_PQZJFT_ID foreign key (PQZJML_PQZJFT_ID) references PV_QZJ_FILE_TYPE (PQZJFT_ID) on delete set null, "
                       "constraint FK_PQZJML_PQZJFI_ID foreign key (PQZJML_PQZJFI_ID) references PV_QZJ_FILE_ICON (PQZJFI_ID) on delete set null, "
                       "constraint FK_PQZJML_PQZJMG_ID foreign key (PQZJML_PQZJMG_ID) references PV_QZJ_MEDIA_GROUP (PQZJMG_ID) on delete cascade);")
            .arg(mc(Q("PQZJML"))));
    b.ids(Q("PV_QZJ_MEDIA_LIBRARY"), Q("PQZJML_ID"), Q("PV_QZJ_MEDIA_LIBRARY_GEN"), Out::Int);
    b.stamps(Q("PV_QZJ_MEDIA_LIBRARY"), Q("PQZJML"));
    b.s(Q("create table PV_QZJ_REFERENCE_LINKS (PQZJRL_ID PV_AUTO_GEN_NO, PQZJRL_REFERER_TYPE PV_CODE, PQZJRL_REFERER_ID PV_AUTO_GEN_NO_NULLABLE, "
          "PQZJRL_REFEREE_TYPE PV_CODE, PQZJRL_REFEREE_ID PV_AUTO_GEN_NO_NULLABLE, PQZJRL_DESCRIPTION PV_MEMO, "
          "constraint PK_PV_QZJ_REFERENCE_LINKS primary key (PQZJRL_ID));"));
    // The generator survived the drop above, hence makeGen is false. Numbering goes on where the
    // first table stopped, so ids of old links are not handed out again.
    b.ids(Q("PV_QZJ_REFERENCE_LINKS"), Q("PQZJRL_ID"), Q("PV_QZJ_REFERENCE_LINKS_GEN"), Out::Int, false, false);
    // Returns exactly one row. An unknown type, or an id without a row, leaves ITEMNAME at the
    // null set in the first line, since a select that finds nothing does not touch its variable.
    // MY_FEED and MY_WEBLOG both look in PV_QZJ_CHANNEL_ITEMS. The result is 255 wide to hold task
    // subjects and media titles.
    b.s(Q("create procedure PV_GET_ITEM_NAME (ITEMTYPE varchar(20), ITEMID decimal(18)) returns (ITEMNAME varchar(255)) as\n"
          "begin\n"
          "  ITEMNAME = null;\n"
          "  if (ITEMTYPE = 'MY_ARTICLE') then\n"
          "    select PQZJAR_ARTICLE_TITLE from PV_QZJ_ARTICLE where PQZJAR_ID = :ITEMID into :ITEMNAME;\n"
          "  else if (ITEMTYPE = 'MY_TASK') then\n"
          "    select PQZJTDT_SUBJECT from PV_QZJ_TODO_TASK where PQZJTDT_ID = :ITEMID into :ITEMNAME;\n"
          "  else if (ITEMTYPE = 'MY_PHOTO') then\n"
          "    select PQZJP_NAME from PV_QZJ_PHOTO where PQZJP_ID = :ITEMID into :ITEMNAME;\n"
          "  else if (ITEMTYPE in ('MY_FEED', 'MY_WEBLOG')) then\n"
          "    select PQZJCT_TITLE from PV_QZJ_CHANNEL_ITEMS where PQZJCT_ID = :ITEMID into :ITEMNAME;\n"
          "  else if (ITEMTYPE = 'MEDIA_LIBRARY') then\n"
          "    select PQZJML_TITLE from PV_QZJ_MEDIA_LIBRARY where PQZJML_ID = :ITEMID into :ITEMNAME;\n"
          "  suspend;\n"
          "end;"));
    b.commit();

    b.at(9);
    // Added as a plain nullable date first. The type that forbids null follows once the existing
    // rows have a value.
    b.s(Q("alter table PV_QZJ_TODO_TASK add PQZJTDT_TASK_DATE date;"));
    b.commit();
    // Needs the commit before it, as the new column has to exist for good before rows can be
    // updated. Existing tasks take their creation date as the task date.
    b.s(Q("update PV_QZJ_TODO_TASK set PQZJTDT_TASK_DATE = PQZJTDT_DATE_CREATED;"));
    b.commit();
    // PV_TRAN_DATE does not allow null, so this must come after the update has been committed.
    b.s(Q("alter table PV_QZJ_TODO_TASK alter PQZJTDT_TASK_DATE type PV_TRAN_DATE;"));
    b.commit();

    b.at(10);
    // Unlike PV_SMALL_ENUM it refuses null, which a column needs before it can join a primary key;
    // the host type does so at the end of this step.
    b.s(Q("create domain PV_SMALL_ENUM_NOT_NULL as smallint default 0 not null;"));
    b.s(Q("alter table PV_QZJ_BLOG_POST add PQZJBP_POST_DATE PV_TRAN_DATE, add PQZJBP_POST_TIME PV_TRAN_TIME;"));
    b.s(Q("alter table PV_QZJ_BLOG_HOST add PQZJBH_HOST_GUID char(32);"));
    b.commit();
    // coalesce leaves values that are present alone and fills only the gaps: type 0, and 'NONE' as
    // the GUID. Both columns stop accepting null in the statements after the commit.
    b.s(Q("update PV_QZJ_BLOG_HOST set PQZJBH_HOST_TYPE = coalesce(PQZJBH_HOST_TYPE, 0), "
          "PQZJBH_HOST_GUID = coalesce(PQZJBH_HOST_GUID, 'NONE');"));
    b.commit();
    b.s(Q("alter table PV_QZJ_BLOG_HOST alter PQZJBH_HOST_TYPE type PV_SMALL_ENUM_NOT_NULL;"));
    b.s(Q("alter table PV_QZJ_BLOG_HOST alter PQZJBH_HOST_GUID type PV_GUID;"));
    // The old key goes, and is committed, before a key of the same name is added over two columns.
    // After that two hosts may share a name if their types differ.
    b.s(Q("alter table PV_QZJ_BLOG_HOST drop constraint PK_PV_QZJ_BLOG_HOST;"));
    b.commit();
    b.s(Q("alter table PV_QZJ_BLOG_HOST add constraint PK_PV_QZJ_BLOG_HOST primary key (PQZJBH_NAME, PQZJBH_HOST_TYPE);"));
    // Only null gives N here; a value of 0 gives Y, in contrast to PV_QZJ_CONVERT_PROC from step
    // 5, which returns N for 0.
    b.s(Q("create procedure PV_QZJ_CHECK_EXIST (CHECKVALUE integer) returns (RESULT char(1)) as\n"
          "begin\n  RESULT = iif(CHECKVALUE is null, 'N', 'Y');\n  suspend;\nend;"));
    b.commit();

    b.at(11);
    // Column and foreign key arrive in one statement. Existing lists start without an FTP entry,
    // and deleting an entry clears the reference instead of removing the list.
    b.s(Q("alter table PV_QZJ_BLOG_LIST add PQZJBL_PQZJF_ID PV_AUTO_GEN_NO_NULLABLE, "
          "add constraint FK_PQZJBL_PQZJF_ID foreign key (PQZJBL_PQZJF_ID) references PV_QZJ_FTP (PQZJF_ID) on delete set null;"));
    b.commit();

    b.at(12);
    b.s(Q("alter table PV_QZJ_BLOG_POST add PQZJBP_POST_STATUS PV_SMALL_ENUM default 0;"));
    b.commit();

    b.at(13);
    // One set of properties per article and blog. The extra unique id gives the two tables further
    // down a single column to refer to.
    b.s(Q("create table PV_QZJ_ARTICLE_BLOG_PROP (PQZJABP_ID PV_AUTO_GEN_NO, PQZJABP_PQZJAR_ID PV_AUTO_GEN_NO, PQZJABP_PQZJBL_ID PV_AUTO_GEN_NO, "
          "PQZJABP_DATE_POST PV_TRAN_DATE, PQZJABP_TIME_POST PV_TRAN_TIME, PQZJABP_USE_CURRENT PV_BOOLEAN, PQZJABP_KEYWORD PV_MEMO, "
          "PQZJABP_ALLOW_PING PV_SMALL_ENUM, PQZJABP_ALLOW_COMMENT PV_SMALL_ENUM, "
          "constraint PK_PV_QZJ_ARTICLE_BLOG_PROP primary key (PQZJABP_PQZJAR_ID, PQZJABP_PQZJBL_ID), constraint UK_PQZJABP_ID unique (PQZJABP_ID), "
          "constraint FK_PQZJABP_PQZJAR_ID foreign key (PQZJABP_PQZJAR_ID) references PV_QZJ_ARTICLE (PQZJAR_ID) on delete cascade, "
          "constraint FK_PQZJABP_PQZJBL_ID foreign key (PQZJABP_PQZJBL_ID) references PV_QZJ_BLOG_LIST (PQZJBL_ID) on delete cascade);"));
    b.ids(Q("PV_QZJ_ARTICLE_BLOG_PROP"), Q("PQZJABP_ID"), Q("PV_QZJ_ARTICLE_BLOG_PROP_GEN"), Out::Int);
    b.s(Q("create table PV_QZJ_TRACKBACK_PING_URL (PQZJTPU_ID PV_AUTO_GEN_NO, PQZJTPU_URL PV_MEMO, "
          "constraint PK_PV_QZJ_TRACKBACK_PING_URL primary key (PQZJTPU_ID));"));
    b.ids(Q("PV_QZJ_TRACKBACK_PING_URL"), Q("PQZJTPU_ID"), Q("PV_QZJ_TRACKBACK_PING_URL_GEN"), Out::Int);
    // Only the link's own id is unique, not the pair, so the same address can be attached to an
    // article's properties more than once. Deleting either side removes the link.
    b.s(Q("create table PV_QZJ_BPROP_TRKBK_PING_URL (PQZJBTPU_ID PV_AUTO_GEN_NO, PQZJBTPU_PQZJABP_ID PV_AUTO_GEN_NO_NULLABLE, "
          "PQZJBTPU_PQZJTPU_ID PV_AUTO_GEN_NO, constraint UK_PQZJBTPU_ID unique (PQZJBTPU_ID), "
          "constraint FK_PQZJBTPU_PQZJABP_ID foreign key (PQZJBTPU_PQZJABP_ID) references PV_QZJ_ARTICLE_BLOG_PROP (PQZJABP_ID) on delete cascade, "
          "constraint FK_PQZJBTPU_PQZJTPU_ID foreign key (PQZJBTPU_PQZJTPU_ID) references PV_QZJ_TRACKBACK_PING_URL (PQZJTPU_ID) on delete cascade);"));
    b.ids(Q("PV_QZJ_BPROP_TRKBK_PING_URL"), Q("PQZJBTPU_ID"), Q("PV_QZJ_BPROP_TRKBK_PING_URL_GEN"), Out::Int);
    // Depends on the properties table made earlier in this step and on the blog categories of
    // version 1; the row goes when either is deleted.
    b.s(Q("create table PV_QZJ_BLOG_PROP_CATEGORY (PQZJBPRC_ID PV_AUTO_GEN_NO, PQZJBPRC_PQZJABP_ID PV_AUTO_GEN_NO, PQZJBPRC_PQZJBC_ID PV_AUTO_GEN_NO, "
          "constraint PK_PV_QZJ_BLOG_PROP_CATEGORY primary key (PQZJBPRC_ID), "
          "constraint FK_PQZJBPRC_PQZJABP_ID foreign key (PQZJBPRC_PQZJABP_ID) references PV_QZJ_ARTICLE_BLOG_PROP (PQZJABP_ID) on delete cascade, "
          "constraint FK_PQZJBPRC_PQZJBC_ID foreign key (PQZJBPRC_PQZJBC_ID) references PV_QZJ_BLOG_CATEGORY (PQZJBC_ID) on delete cascade);"));
    b.ids(Q("PV_QZJ_BLOG_PROP_CATEGORY"), Q("PQZJBPRC_ID"), Q("PV_QZJ_BLOG_PROP_CATEGORY_GEN"), Out::Int);
    // The excerpt is kept twice, as text and as binary, in the same pair of column types as the
    // article's own text and content.
    b.s(Q("alter table PV_QZJ_ARTICLE add PQZJAR_EXCERPT_TEXT PV_MEMO, add PQZJAR_EXCERPT_CONTENT PV_BINARY;"));
    b.commit();

    b.at(14);
    b.s(Q("alter table PV_QZJ_ARTICLE add PQZJAR_DRAFT PV_BOOLEAN, add PQZJAR_LOCK PV_BOOLEAN;"));
    b.commit();

    b.at(15);
    // The file type and image GUID are added without "not null", because icons may already exist;
    // the update after the commit gives them values.
    b.s(QStringLiteral("alter table PV_QZJ_EMOTION_ICON add PQZJEI_IMAGE_THUMBNAIL PV_BINARY, add PQZJEI_PQZJFT_ID decimal(18), "
                       "add PQZJEI_IMAGE_GUID char(32), add PQZJEI_DATE_MODIFIED PV_TRAN_DATE, add PQZJEI_TIME_MODIFIED PV_TRAN_TIME, "
                       "add PQZJEI_DATE_CREATED PV_TRAN_DATE, add PQZJEI_TIME_CREATED PV_TRAN_TIME;"));
    b.s(Q("alter table PV_QZJ_BLOG_POST add PQZJBP_GUID char(32), add PQZJBP_PERMALINK PV_MEMO;"));
    b.commit();
    // Existing rows get values before the columns become required.
    b.s(Q("update PV_QZJ_EMOTION_ICON set PQZJEI_IMAGE_GUID = coalesce(PQZJEI_IMAGE_GUID, 'NONE'), "
          "PQZJEI_PQZJFT_ID = coalesce(PQZJEI_PQZJFT_ID, (select min(PQZJFT_ID) from PV_QZJ_FILE_TYPE));"));
    // Posts without a GUID share the text 'NONE', so the column cannot be taken as unique.
    b.s(Q("update PV_QZJ_BLOG_POST set PQZJBP_GUID = coalesce(PQZJBP_GUID, 'NONE');"));
    b.commit();
    // Works only once no row holds null in these columns, hence the updates and the commit before
    // it. Icons without a file type were given the lowest file type id, which also satisfies the
    // foreign key added next.
    b.s(Q("alter table PV_QZJ_EMOTION_ICON alter PQZJEI_IMAGE_GUID type PV_GUID, alter PQZJEI_PQZJFT_ID type PV_AUTO_GEN_NO;"));
    // There is no delete rule, so a file type that an icon uses cannot be deleted.
    b.s(Q("alter table PV_QZJ_EMOTION_ICON add constraint FK_PQZJEI_PQZJFT_ID foreign key (PQZJEI_PQZJFT_ID) references PV_QZJ_FILE_TYPE (PQZJFT_ID);"));
    b.s(Q("alter table PV_QZJ_BLOG_POST alter PQZJBP_GUID type PV_GUID;"));
    b.commit();

    b.at(16);
    b.s(Q("alter table PV_QZJ_BLOG_ACCOUNT add PQZJBA_SIMPLE_HTML PV_BOOLEAN;"));
    b.commit();

    b.at(17);
    // The statistics refer to the post and are deleted with it. The post reference is not unique,
    // so a post may have more than one row here.
    b.s(QStringLiteral("create table PV_QZJ_BLOG_POST_STATS (PQZJBPS_ID PV_AUTO_GEN_NO, PQZJBPS_TOTAL_VIEW integer, "
                       "PQZJBPS_LAST_VIEW_DATE PV_TRAN_DATE, PQZJBPS_LAST_VIEW_TIME PV_TRAN_TIME, %1, PQZJBPS_PQZJBP_ID PV_AUTO_GEN_NO, "
                       "constraint PK_PV_QZJ_BLOG_POST_STATS primary key (PQZJBPS_ID), "
                       "constraint FK_PQZJBPS_PQZJBP_ID foreign key (PQZJBPS_PQZJBP_ID) references PV_QZJ_BLOG_POST (PQZJBP_ID) on delete cascade);")
            .arg(cm(Q("PQZJBPS"))));
    b.ids(Q("PV_QZJ_BLOG_POST_STATS"), Q("PQZJBPS_ID"), Q("PV_QZJ_BLOG_POST_STATS_GEN"), Out::Int);
    // Comes after the table, whose columns the two triggers assign. Every update of a statistics
    // row therefore also renews its modified pair.
    b.stamps(Q("PV_QZJ_BLOG_POST_STATS"), Q("PQZJBPS"));
    b.commit();
}

#include "core/db/SchemaScriptLater.inc"

} // namespace

namespace {
// One Builder runs through all step functions, so positions count on without a gap. The calls have
// to stay in ascending version order: steps change objects made by earlier ones, and
// schemaVersions() relies on the rows of a version standing together.
QList<TPvQjSchemaRow> build()
{
    Builder b;
    version1(b);
    versions2to25(b);
    version18(b);
    versions19to114(b);
    versions4202on(b);
    return b.rows;
}
} // namespace

const QList<TPvQjSchemaRow>& schemaScript()
{
    // Built on the first call only; C++ guarantees that one thread does it while others wait. The
    // reference stays valid until the program ends, so callers may keep it.
    static const QList<TPvQjSchemaRow> rows = build();
    return rows;
}

QList<int> schemaVersions()
{
    // Compares with the last number collected only, so rows with versions 1, 1, 2, 2, 2 give 1 and
    // 2. A version whose rows were split by another would appear twice.
    QList<int> out;
    for (const auto& r : schemaScript())
        if (out.isEmpty() || out.last() != r.Version)
            out.push_back(r.Version);
    return out;
}

bool isCommitRow(const QString& sql)
{
    // Blanks around the text and letter case do not matter, so " COMMIT; " counts. The semicolon
    // is required: "commit" without it, or "commit work;", is not recognised.
    return sql.trimmed().toLower() == QLatin1String("commit;");
}

} // namespace pv
