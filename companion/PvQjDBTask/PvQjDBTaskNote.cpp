/*
 * Keeps notes, their tags and the microblog posts attached to them in a Firebird database, behind
 * one interface object. Each public method does its database work in a lambda given to m_a.run,
 * and the methods with a result look at r.Failed afterwards. Helpers throw to abandon that lambda,
 * so a commit further down is not reached. Writers check names and content, open a Transaction,
 * write rows and commit; readers turn joined rows into records by column position. Saving a
 * message also starts the batch number that the "latest" lists and counters filter on.
 */
#include "companion/PvQjDBTask/PvQjDBTaskNote.h"

#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogAccount.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace pv::dbtask {

namespace {

// Yes/no columns hold the letters Y and N; isY is the reading side. The SQL texts compare with the
// literal 'Y', so both letters must stay as they are.
QString flag(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Trimming lets a value padded with blanks still match. A null column reads as an empty string and
// so gives false, which is what a left join without a partner row delivers.
bool isY(const QVariant& v)
{
    return v.toString().trimmed() == QLatin1String("Y");
}

// The content digest the merge of downloaded own messages looks notes up by.
QString contentHash(const QString& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Used inside the lambdas given to m_a.run. Throwing leaves the lambda at once, so later writes
// and the commit are skipped and flags such as done keep their false start value.
[[noreturn]] void refuse(const QString& reason)
{
    throw pv::Exception(reason);
}

// A tag name as stored: trimmed, not blank, never cut.
QString checkedTagName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        refuse(QStringLiteral("A tag needs a name."));
    if (trimmed.size() > kNoteTagNameWidth)
        refuse(QStringLiteral("The tag name \"%1\" is longer than %2 characters.").arg(trimmed).arg(kNoteTagNameWidth));
    return trimmed;
}

} // namespace

// Post types of each list kind; kind 5 (and any kind not listed) takes them all.
QList<int> microBlogPostTypesOf(int listKind)
{
    switch (listKind) {
    case 1:
        return {6, 8};
    case 2:
        return {3, 7, 9, 10};
    case 3:
        return {4};
    case 4:
        return {2};
    default:
        return {};
    }
}

namespace {

QList<int> postTypesOf(int listKind)
{
    return microBlogPostTypesOf(listKind);
}

// Gives a fragment to append to an existing where clause, hence the leading " and"; the post table
// must have the alias p. Kind 2 gives " and p.PQZJMBP_POST_TYPE in (3,7,9,10)", kind 5 gives an
// empty string and leaves the query as it was.
QString postTypeCondition(int listKind)
{
    const QList<int> types = postTypesOf(listKind);
    if (types.isEmpty())
        return {};
    QStringList parts;
    for (int t : types)
        parts << QString::number(t); // fixed numbers of this table, never outside text
    return QStringLiteral(" and p.PQZJMBP_POST_TYPE in (%1)").arg(parts.join(QLatin1Char(',')));
}

// noteRowOf reads these five columns by position, so the order here and there must change
// together. The tail of kPostSelect repeats the same five in the same order.
const QString kNoteColumns = QStringLiteral("n.PQZJN_ID, n.PQZJN_CONTENT, n.PQZJN_DATE_TIME_MODIFIED, n.PQZJN_PRIORITY, n.PQZJN_OWN_NOTE");

// Reads five neighbouring columns starting at position at: 0 for a query built on kNoteColumns,
// kPostNoteAt for one built on kPostSelect.
TPvQjNoteRowRec noteRowOf(const QSqlQuery& q, int at = 0)
{
    TPvQjNoteRowRec r;
    r.Id = q.value(at).toInt();
    r.Content = columnText(q.value(at + 1));
    r.DateTimeModified = dateTimeOf(q.value(at + 2));
    r.Priority = static_cast<std::int16_t>(q.value(at + 3).toInt());
    r.OwnNote = isY(q.value(at + 4));
    return r;
}

// Columns are read by number in postOf: 0 to 5 the post, 6 to 11 its sender, 12 to 17 its
// receiver, 18 to 25 more of the post, 26 to 37 the retweet with its sender at 30, and 38 to 42
// the note. A column put in the middle shifts all numbers after it. The left joins keep a post
// whose account, users, source or retweet have no row; only the note is required. The text ends in
// a blank so that a where clause can follow.
const QString kPostSelect = QStringLiteral(
    "select p.PQZJMBP_ID, p.PQZJMBP_POST_ID, p.PQZJMBP_PQZJN_ID, p.PQZJMBP_PQZJMBA_ID, a.PQZJMBA_HOST_ID, p.PQZJMBP_HTML, "
    "p.PQZJMBP_SENDER_ID, s.PQZJMBF_USER_ID, s.PQZJMBF_USER_NAME, s.PQZJMBF_DISPLAY_NAME, s.PQZJMBF_PICTURE_URL, s.PQZJMBF_PICTURE, "
    "p.PQZJMBP_RECEIVER_ID, r.PQZJMBF_USER_ID, r.PQZJMBF_USER_NAME, r.PQZJMBF_DISPLAY_NAME, r.PQZJMBF_PICTURE_URL, r.PQZJMBF_PICTURE, "
    "p.PQZJMBP_POST_TYPE, p.PQZJMBP_REPLY_USER, p.PQZJMBP_REPLY_POST, p.PQZJMBP_POST_TIME, p.PQZJMBP_FAVOURITE, "
    "src.PQZJMBS_NAME, src.PQZJMBS_URL, p.PQZJMBP_POST_STATUS, "
    "rt.PQZJMBPRT_POST_ID, rt.PQZJMBPRT_TEXT, rt.PQZJMBPRT_HTML, rt.PQZJMBPRT_POST_TIME, rt.PQZJMBPRT_SENDER_ID, "
    "rs.PQZJMBF_USER_ID, rs.PQZJMBF_USER_NAME, rs.PQZJMBF_DISPLAY_NAME, rs.PQZJMBF_PICTURE_URL, rs.PQZJMBF_PICTURE, "
    "rsrc.PQZJMBS_NAME, rsrc.PQZJMBS_URL, "
    "n.PQZJN_ID, n.PQZJN_CONTENT, n.PQZJN_DATE_TIME_MODIFIED, n.PQZJN_PRIORITY, n.PQZJN_OWN_NOTE "
    "from PV_QZJ_MICRO_BLOG_POST p join PV_QZJ_NOTE n on n.PQZJN_ID = p.PQZJMBP_PQZJN_ID "
    "left join PV_QZJ_MICRO_BLOG_ACCOUNT a on a.PQZJMBA_ID = p.PQZJMBP_PQZJMBA_ID "
    "left join PV_QZJ_MICRO_BLOG_FRIEND s on s.PQZJMBF_ID = p.PQZJMBP_SENDER_ID "
    "left join PV_QZJ_MICRO_BLOG_FRIEND r on r.PQZJMBF_ID = p.PQZJMBP_RECEIVER_ID "
    "left join PV_QZJ_MICRO_BLOG_SOURCE src on src.PQZJMBS_ID = p.PQZJMBP_PQZJMBS_ID "
    "left join PV_QZJ_MICRO_BLOG_POST_RT rt on rt.PQZJMBPRT_PQZJMBP_ID = p.PQZJMBP_ID "
    "left join PV_QZJ_MICRO_BLOG_FRIEND rs on rs.PQZJMBF_ID = rt.PQZJMBPRT_SENDER_ID "
    "left join PV_QZJ_MICRO_BLOG_SOURCE rsrc on rsrc.PQZJMBS_ID = rt.PQZJMBPRT_PQZJMBS_ID ");
// Position of n.PQZJN_ID in kPostSelect, which equals the number of columns before it (0 to 37).
// It has to move with any column added ahead of the note columns.
constexpr int kPostNoteAt = 38;

// Reads six neighbouring columns: the id from the post or retweet row itself, then five from the
// joined user row. When that user row is absent the id still holds what the post stored, while the
// texts and the picture come out empty.
void readTarget(const QSqlQuery& q, int at, TPvQjMicroBlogPostTargetRec& t)
{
    t.Id = q.value(at).toInt();
    t.UserId = columnText(q.value(at + 1));
    t.Username = columnText(q.value(at + 2));
    t.DisplayName = columnText(q.value(at + 3));
    t.PictureURL = columnText(q.value(at + 4));
    t.Picture = q.value(at + 5).toByteArray();
}

// Expects a query on kPostSelect that stands on a row. It leaves the note columns at the end
// alone; LoadPosts reads those from the same row with noteRowOf.
TPvLkMicroBlogPostRec postOf(const QSqlQuery& q)
{
    TPvLkMicroBlogPostRec p;
    p.PostId = q.value(0).toInt();
    p.ServerPostId = columnText(q.value(1));
    p.NoteId = q.value(2).toInt();
    p.AccountId = q.value(3).toInt();
    p.HostId = q.value(4).toInt();
    p.PostHTMLContent = columnText(q.value(5));
    readTarget(q, 6, p.Sender);
    readTarget(q, 12, p.Receiver);
    // The user columns selected carry neither account nor host, so sender and receiver take both
    // from the post.
    p.Sender.AccountId = p.Receiver.AccountId = p.AccountId;
    p.Sender.HostId = p.Receiver.HostId = p.HostId;
    p.PostType = static_cast<std::uint8_t>(q.value(18).toInt());
    p.ReplyTo.UserId = columnText(q.value(19));
    p.ReplyTo.PostId = columnText(q.value(20));
    // The post row stores only the ids of the user and post replied to. The names come from the
    // joined receiver; a receiver id of 0 means there is none, and the names stay empty.
    if (p.Receiver.Id != 0) {
        p.ReplyTo.Username = p.Receiver.Username;
        p.ReplyTo.DisplayName = p.Receiver.DisplayName;
    }
    p.PostDateTime = dateTimeOf(q.value(21));
    p.Favourite = isY(q.value(22));
    p.Source.Name = columnText(q.value(23));
    p.Source.URL = columnText(q.value(24));
    // A missing status becomes -1, because a plain toInt would turn null into 0 and make it look
    // like a stored status of 0.
    p.PostStatus = static_cast<std::int16_t>(q.value(25).isNull() ? -1 : q.value(25).toInt());
    // The retweet comes from a left join, so a null post id here means the post has no retweet
    // row. p.Retweet then keeps its default values.
    if (!q.value(26).isNull()) {
        p.Retweet.PostId = columnText(q.value(26));
        p.Retweet.Content = columnText(q.value(27));
        p.Retweet.HTMLContent = columnText(q.value(28));
        p.Retweet.DateTime = dateTimeOf(q.value(29));
        readTarget(q, 30, p.Retweet.Sender);
        p.Retweet.Sender.AccountId = p.AccountId;
        p.Retweet.Sender.HostId = p.HostId;
        p.Retweet.Source.Name = columnText(q.value(36));
        p.Retweet.Source.URL = columnText(q.value(37));
    }
    return p;
}

// Copies the plain row fields only. Tags, links and posts of the result are empty until details or
// readTags fills them.
TPvQjNoteInfoRec noteOfRow(const TPvQjNoteRowRec& row)
{
    TPvQjNoteInfoRec n;
    n.Id = row.Id;
    n.Content = row.Content;
    n.Priority = static_cast<std::uint8_t>(row.Priority);
    n.OwnNote = row.OwnNote;
    n.DateTimeModified = row.DateTimeModified;
    return n;
}

// The lambdas capture by reference and write straight into the caller's records. Methods that
// return bool combine a flag set near the end of the lambda with r.Failed, so neither an early
// return nor a failure is reported as success.
class TPvQjDBTaskNote final : public pv::InterfacedObject<IPvQjDBTaskNote> {
public:
    explicit TPvQjDBTaskNote(NoteStoreAccess access) : m_a(std::move(access)) {}

    void Upgrade(int, TPvQjExecResultRec& r) override
    {
        // 6000 only creates tables: no stored data to convert.
        m_a.run(r, [] {});
    }

    // The modification time is not among the inserted values, so reread fetches it from the stored
    // row after the commit. The caller's note gets its id only once the commit is done, and the
    // result is 0 on failure even if a key had already been taken.
    std::int32_t AddNote(TPvQjNoteInfoRec& note, TPvQjExecResultRec& r) override
    {
        std::int32_t id = 0;
        m_a.run(r, [&] {
            checkContent(note.Content);
            QSqlDatabase db = m_a.db();
            // Tags are checked before the transaction opens, so a blank or overlong name refuses
            // the whole note before anything is written.
            const QStringList tags = checkedTags(db, note.Tags);
            Transaction t(db, m_a.inBatch());
            id = insertNote(db, note.Content, note.Priority, note.OwnNote);
            writeTags(db, id, tags, false);
            t.commit();
            note.Id = id;
            reread(db, note);
        });
        return r.Failed ? 0 : id;
    }

    // Replaces content, priority and the whole tag set: a note passed with no tags loses those it
    // had. The own-note mark is not part of the update, and links and posts are not written
    // either.
    bool UpdateNote(TPvQjNoteInfoRec& note, TPvQjExecResultRec& r) override
    {
        bool done = false;
        m_a.run(r, [&] {
            checkContent(note.Content);
            QSqlDatabase db = m_a.db();
            const QStringList tags = checkedTags(db, note.Tags);
            Transaction t(db, m_a.inBatch());
            QSqlQuery q = runBound(db, QStringLiteral("update PV_QZJ_NOTE set PQZJN_CONTENT = ?, PQZJN_CONTENT_HASH = ?, PQZJN_PRIORITY = ? "
                                                      "where PQZJN_ID = ?"),
                                   {note.Content, contentHash(note.Content), int(note.Priority), note.Id});
            // No affected row means there is no note with this id. Refusing here comes before the
            // tags are touched and before the commit.
            if (q.numRowsAffected() < 1)
                refuse(QStringLiteral("The note %1 does not exist.").arg(note.Id));
            writeTags(db, note.Id, tags, true);
            t.commit();
            reread(db, note);
            done = true;
        });
        return done && !r.Failed;
    }

    // The links are deleted first, but that counts only if the note itself was there: for an
    // unknown id the refusal leaves the lambda before the commit.
    bool DeleteNote(std::int32_t noteId, TPvQjExecResultRec& r) override
    {
        bool done = false;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            Transaction t(db, m_a.inBatch());
            // Tags and posts go with the note (cascading keys); links are kept by owner id only.
            runBound(db, QStringLiteral("delete from PV_QZJ_RESOURCE_LINK where PQZJREL_REFERER_TYPE = ? and PQZJREL_REFERER_ID = ?"),
                     {int(kNoteResourceOwnerType), big(noteId)});
            QSqlQuery q = runBound(db, QStringLiteral("delete from PV_QZJ_NOTE where PQZJN_ID = ?"), {noteId});
            if (q.numRowsAffected() < 1)
                refuse(QStringLiteral("The note %1 does not exist.").arg(noteId));
            t.commit();
            done = true;
        });
        return done && !r.Failed;
    }

    bool GetNote(std::int32_t noteId, TPvLkNoteDataController& controller, TPvQjExecResultRec& r) override
    {
        // Cleared before the work starts, so a failure or an unknown id leaves an empty array and
        // not the notes of an earlier call. An unknown id is not refused; the result is simply
        // false.
        controller.Notes.clear();
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            TPvQjNoteInfoRec note;
            if (!readNote(db, noteId, note))
                return;
            details(db, note);
            controller.Notes.append(note);
        });
        return !r.Failed && !controller.Notes.isEmpty();
    }

    // Goes from the post to its note and loads that note with everything attached, including the
    // note's other posts.
    bool GetNoteOfPost(std::int32_t postId, TPvLkNoteDataController& controller, TPvQjExecResultRec& r) override
    {
        controller.Notes.clear();
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBP_PQZJN_ID from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_ID = ?"), {postId});
            if (!q.next())
                return;
            TPvQjNoteInfoRec note;
            if (!readNote(db, q.value(0).toInt(), note))
                return;
            details(db, note);
            // Brings the requested post to the front, where callers can take it as Posts[0]; the
            // others keep their newest-first order. With posts 9, 7, 5 and postId 7 the result is
            // 7, 9, 5.
            for (int i = 0; i < note.Posts.size(); ++i)
                if (note.Posts[i].PostId == postId)
                    note.Posts.move(i, 0);
            controller.Notes.append(note);
        });
        return !r.Failed && !controller.Notes.isEmpty();
    }

    bool UpdateNoteContent(std::int32_t noteId, const QString& text, TPvQjExecResultRec& r) override
    {
        bool done = false;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            // Content and hash change in one statement, so the two cannot drift apart. Priority
            // and tags stay as stored.
            QSqlQuery q = runBound(db, QStringLiteral("update PV_QZJ_NOTE set PQZJN_CONTENT = ?, PQZJN_CONTENT_HASH = ? where PQZJN_ID = ?"),
                                   {text, contentHash(text), noteId});
            if (q.numRowsAffected() < 1)
                refuse(QStringLiteral("The note %1 does not exist.").arg(noteId));
            done = true;
        });
        return done && !r.Failed;
    }

    void LoadAllNotes(TPvQjNoteRowArray& rows, TPvQjExecResultRec& r) override
    {
        loadRows(rows, r, QStringLiteral("where n.PQZJN_OWN_NOTE = 'Y'"), {});
    }
    void LoadNotesByPriority(int priority, TPvQjNoteRowArray& rows, TPvQjExecResultRec& r) override
    {
        loadRows(rows, r, QStringLiteral("where n.PQZJN_OWN_NOTE = 'Y' and n.PQZJN_PRIORITY = ?"), {priority});
    }
    // A blank name selects the notes that have no tag at all. Any other name is trimmed and
    // compared without regard to letter case.
    void LoadNotesByTag(const QString& tagName, TPvQjNoteRowArray& rows, TPvQjExecResultRec& r) override
    {
        if (tagName.trimmed().isEmpty()) {
            loadRows(rows, r,
                     QStringLiteral("where n.PQZJN_OWN_NOTE = 'Y' and not exists(select 1 from PV_QZJ_NOTE_TAG t where t.PQZJNT_PQZJN_ID = n.PQZJN_ID)"),
                     {});
            return;
        }
        // Driven by the tag rows through the tag-name index (same collation expression); an "in"
        // subquery would be run once per note instead.
        loadRows(rows, r, QStringLiteral("where n.PQZJN_OWN_NOTE = 'Y'"), {tagName.trimmed()},
                 QStringLiteral("(select distinct t.PQZJNT_PQZJN_ID as NOTE_ID from PV_QZJ_NOTE_TAG t "
                                "where t.PQZJNT_TAG_NAME collate UNICODE_ENUS_CI = ?) x join PV_QZJ_NOTE n on n.PQZJN_ID = x.NOTE_ID"));
    }
    // Published means that at least one post row points to the note. The %1 becomes either nothing
    // or "not ", which turns the same exists test around.
    void LoadNotesByPublished(bool published, TPvQjNoteRowArray& rows, TPvQjExecResultRec& r) override
    {
        loadRows(rows, r,
                 QStringLiteral("where n.PQZJN_OWN_NOTE = 'Y' and %1exists(select 1 from PV_QZJ_MICRO_BLOG_POST p where p.PQZJMBP_PQZJN_ID = n.PQZJN_ID)")
                     .arg(published ? QString() : QStringLiteral("not ")),
                 {});
    }

    // Loads one page of an account's posts, newest first, each wrapped in its own note record with
    // just that post. A note with two matching posts therefore appears twice. Without archive only
    // posts of the current batch are taken, and a count of zero or less gives an empty page.
    void LoadPosts(bool archive, std::int32_t accountId, int listKind, TPvLkNoteDataController& controller, int option, int count,
                   int offset, std::int32_t userId, TPvQjExecResultRec& r) override
    {
        controller.Notes.clear();
        m_a.run(r, [&] {
            if (count <= 0)
                return;
            // Parameters are bound by position, so each condition added to the text below must
            // append its values in the same step and order. The two row limits come last, as their
            // placeholders do.
            QVariantList params{accountId};
            QString where = QStringLiteral("where p.PQZJMBP_PQZJMBA_ID = ?") + postTypeCondition(listKind);
            if (!archive) {
                const std::int64_t batch = m_a.latestBatch();
                if (batch == 0)
                    return; // nothing stored since this sign-in
                where += QStringLiteral(" and p.PQZJMBP_BATCH_ID = ?");
                params << big(batch);
            }
            // A user id narrows the list to posts that user sent or received; the same value is
            // bound twice, once for each side. 0 means no narrowing.
            if (userId != 0) {
                where += QStringLiteral(" and (p.PQZJMBP_SENDER_ID = ? or p.PQZJMBP_RECEIVER_ID = ?)");
                params << userId << userId;
            }
            // Option 1 starts at the newest post whatever the offset says; otherwise a negative
            // offset counts as 0. Firebird's "rows a to b" counts from 1 and includes both ends,
            // so offset 40 with count 20 asks for rows 41 to 60.
            const int skip = option == 1 ? 0 : std::max(0, offset);
            QSqlDatabase db = m_a.db();
            QSqlQuery q = runBound(db, kPostSelect + where + QStringLiteral(" order by p.PQZJMBP_POST_TIME desc, p.PQZJMBP_ID desc rows ? to ?"),
                                   params + QVariantList{skip + 1, skip + count});
            while (q.next()) {
                TPvQjNoteInfoRec note = noteOfRow(noteRowOf(q, kPostNoteAt));
                note.Posts.append(postOf(q));
                controller.Notes.append(note);
            }
            // Tags are read for the whole page after the loop, through the overload that prepares
            // its statement once. Links are not loaded here; LoadNoteDetails does that for a
            // single note.
            readTags(db, controller.Notes);
        });
    }

    void GetPostStatistics(std::int32_t id, std::uint8_t counterKind, TPvJMicroblogAccountPostStatisticRec& record,
                           TPvQjExecResultRec& r) override
    {
        // The record is reset and labelled before the query runs, so after a failure or with no
        // current batch the caller still gets its id and kind back with counts at their defaults.
        record = {};
        record.Id = id;
        record.CounterKind = counterKind;
        m_a.run(r, [&] {
            // The kind answers two questions at once. Kinds 1, 3 and 5 read id as a user, the
            // others as an account; kinds up to 3 count the current batch only, higher ones all
            // stored posts. So 3 is a user in the current batch and 5 the same user over
            // everything.
            const bool user = counterKind == 1 || counterKind == 3 || counterKind == 5;
            const bool latest = counterKind <= 3;
            QVariantList params;
            QString where;
            if (user) {
                where = QStringLiteral("where (p.PQZJMBP_SENDER_ID = ? or p.PQZJMBP_RECEIVER_ID = ?)");
                params << id << id;
            } else {
                where = QStringLiteral("where p.PQZJMBP_PQZJMBA_ID = ?");
                params << id;
            }
            if (latest) {
                const std::int64_t batch = m_a.latestBatch();
                if (batch == 0)
                    return;
                where += QStringLiteral(" and p.PQZJMBP_BATCH_ID = ?");
                params << big(batch);
            }
            QSqlDatabase db = m_a.db();
            QSqlQuery q = runBound(db, QStringLiteral("select p.PQZJMBP_POST_TYPE, count(*) from PV_QZJ_MICRO_BLOG_POST p ") + where +
                                           QStringLiteral(" group by p.PQZJMBP_POST_TYPE"),
                                   params);
            // Each row is one post type with its count. Timeline takes every type, also those that
            // belong to no list kind, so it can exceed the sum of the others. Rows (6, 4), (3, 2)
            // and (5, 1) give Timeline 7, AllFriends 4 and Replies 2.
            while (q.next()) {
                const int type = q.value(0).toInt();
                const int n = q.value(1).toInt();
                record.Timeline += n;
                if (postTypesOf(1).contains(type))
                    record.AllFriends += n;
                else if (postTypesOf(2).contains(type))
                    record.Replies += n;
                else if (postTypesOf(3).contains(type))
                    record.DirectMessages += n;
                else if (postTypesOf(4).contains(type))
                    record.MyMessages += n;
            }
        });
    }

    // Adds one tag and leaves the note's other tags in place; a tag it already has in any letter
    // case is not added again. The caller's note is overwritten with the full stored note, but
    // only after the commit and the reload have worked.
    bool ChangeNoteTag(std::int32_t noteId, const QString& tagName, TPvQjNoteInfoRec& note, std::uint8_t, TPvQjExecResultRec& r) override
    {
        bool done = false;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            const QString name = knownSpelling(db, checkedTagName(tagName));
            TPvQjNoteInfoRec stored;
            if (!readNote(db, noteId, stored))
                refuse(QStringLiteral("The note %1 does not exist.").arg(noteId));
            Transaction t(db, m_a.inBatch());
            writeTags(db, noteId, {name}, false);
            t.commit();
            details(db, stored);
            note = stored;
            done = true;
        });
        return done && !r.Failed;
    }

    // A name already known in another letter case counts as success and inserts nothing, so the
    // spelling stored first stays.
    bool AddTag(const QString& name, TPvQjExecResultRec& r) override
    {
        bool done = false;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            const QString checked = checkedTagName(name);
            if (!isKnown(db, checked))
                runBound(db, QStringLiteral("insert into PV_QZJ_NOTE_TAG_LOOKUP (PQZJNTL_NAME) values (?)"), {checked});
            done = true;
        });
        return done && !r.Failed;
    }

    // Takes the tag out of the list of known names and off every note that carries it; the notes
    // themselves stay. Both deletes ignore letter case.
    bool DeleteTag(const QString& name, TPvQjExecResultRec& r) override
    {
        bool done = false;
        m_a.run(r, [&] {
            const QString trimmed = name.trimmed();
            QSqlDatabase db = m_a.db();
            Transaction t(db, m_a.inBatch());
            const int known = runBound(db, QStringLiteral("delete from PV_QZJ_NOTE_TAG_LOOKUP where PQZJNTL_NAME collate UNICODE_ENUS_CI = ?"),
                                       {trimmed})
                                  .numRowsAffected();
            const int used = runBound(db, QStringLiteral("delete from PV_QZJ_NOTE_TAG where PQZJNT_TAG_NAME collate UNICODE_ENUS_CI = ?"), {trimmed})
                                 .numRowsAffected();
            // A match in either table is enough. The name is refused only when both deletes hit
            // nothing, and that refusal comes before the commit.
            if (known < 1 && used < 1)
                refuse(QStringLiteral("There is no tag \"%1\".").arg(trimmed));
            t.commit();
            done = true;
        });
        return done && !r.Failed;
    }

    void GetTags(TPvLkTagInfoArray& tags, TPvQjExecResultRec& r) override
    {
        tags.clear();
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJNTL_NAME from PV_QZJ_NOTE_TAG_LOOKUP order by PQZJNTL_NAME collate UNICODE_ENUS_CI"));
            while (q.next())
                tags.append(TPvLkTagInfoRec{columnText(q.value(0)), 15});
        });
    }

    void LoadNoteDetails(TPvQjNoteInfoRec& note, TPvQjExecResultRec& r) override
    {
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            details(db, note);
        });
    }

    // Stores a downloaded message, taken from Posts[0] alone, as a post on a new note or on an
    // existing own note with the same text. Returns true only if a post was written. For a message
    // already there it returns false with outcome AlreadyStored and fills in the stored ids, which
    // is not a failure. newUser tells whether the sender's row was created by this call.
    bool SaveMessageAsNote(TPvQjNoteInfoRec& note, bool merge, std::uint8_t& outcome, bool& newUser, TPvQjExecResultRec& r) override
    {
        outcome = PvNoteSaveOutcome::AlreadyStored;
        newUser = false;
        bool stored = false;
        m_a.run(r, [&] {
            if (note.Posts.isEmpty())
                refuse(QStringLiteral("The message has no post."));
            TPvLkMicroBlogPostRec& post = note.Posts[0];
            post.ServerPostId = post.ServerPostId.trimmed();
            if (post.ServerPostId.isEmpty())
                refuse(QStringLiteral("The message has no id."));
            QSqlDatabase db = m_a.db();
            {
                // Account and service-side post id together identify a message. The id is trimmed
                // above, both for this comparison and for the insert below, so stray blanks do not
                // make a second copy.
                QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBP_ID, PQZJMBP_PQZJN_ID from PV_QZJ_MICRO_BLOG_POST "
                                                          "where PQZJMBP_PQZJMBA_ID = ? and PQZJMBP_POST_ID = ?"),
                                       {post.AccountId, post.ServerPostId});
                if (q.next()) {
                    post.PostId = q.value(0).toInt();
                    note.Id = post.NoteId = q.value(1).toInt();
                    return;
                }
            }
            // This is a reference, so the number set here is what LoadPosts and GetPostStatistics
            // then filter on, and later saves reuse it. It is chosen only when a message really is
            // new: with a highest stored batch of 41 it becomes 42, and with an empty table 1.
            std::int64_t& batch = m_a.latestBatch();
            if (batch == 0) {
                QSqlQuery q = runBound(db, QStringLiteral("select coalesce(max(PQZJMBP_BATCH_ID), 0) + 1 from PV_QZJ_MICRO_BLOG_POST"));
                batch = q.next() ? q.value(0).toLongLong() : 1;
            }
            Transaction t(db, m_a.inBatch());
            // Only the sender's lookup reports a new user. Receiver and retweet sender may be
            // created as well, but they pass nullptr and do not affect newUser.
            bool senderNew = false;
            post.Sender.Id = userOf(db, post.Sender, post.HostId, &senderNew);
            const TPvQjMicroBlogPostTargetRec& rc = post.Receiver;
            post.Receiver.Id = (rc.UserId.trimmed().isEmpty() && rc.Username.trimmed().isEmpty()) ? 0 : userOf(db, post.Receiver, post.HostId, nullptr);
            std::int32_t noteId = 0;
            // The hash narrows the search, then the texts themselves are compared, so equal
            // digests alone never merge. Notes that already hold a post of this account are left
            // out; the newest remaining match wins. If account 1 sent "Hello" and it is note 12,
            // the same text from account 2 joins note 12, while a second "Hello" from account 2
            // needs another note.
            if (merge && note.OwnNote) {
                QSqlQuery q = runBound(db, QStringLiteral("select n.PQZJN_ID, n.PQZJN_CONTENT from PV_QZJ_NOTE n where n.PQZJN_CONTENT_HASH = ? "
                                                          "and n.PQZJN_OWN_NOTE = 'Y' and not exists(select 1 from PV_QZJ_MICRO_BLOG_POST p "
                                                          "where p.PQZJMBP_PQZJN_ID = n.PQZJN_ID and p.PQZJMBP_PQZJMBA_ID = ?) order by n.PQZJN_ID desc"),
                                       {contentHash(note.Content), post.AccountId});
                while (noteId == 0 && q.next())
                    if (columnText(q.value(1)) == note.Content)
                        noteId = q.value(0).toInt();
            }
            outcome = noteId != 0 ? PvNoteSaveOutcome::Merged : PvNoteSaveOutcome::NewNote;
            if (noteId == 0)
                noteId = insertNote(db, note.Content, note.Priority, note.OwnNote);
            // The key is taken ahead of the insert because the retweet row below needs it to refer
            // to its post.
            post.PostId = nextKey(db, QStringLiteral("PQZJMBP_ID"));
            // The fifteen values follow the column list one by one. The reply user id is cut to 50
            // characters, the same length userOf uses for its key, so both still agree for long
            // ids. sourceOf runs while the list is being built, inside the open transaction.
            runBound(db,
                     QStringLiteral("insert into PV_QZJ_MICRO_BLOG_POST (PQZJMBP_ID, PQZJMBP_POST_ID, PQZJMBP_PQZJN_ID, PQZJMBP_PQZJMBA_ID, "
                                    "PQZJMBP_POST_TIME, PQZJMBP_POST_TYPE, PQZJMBP_SENDER_ID, PQZJMBP_RECEIVER_ID, PQZJMBP_REPLY_USER, "
                                    "PQZJMBP_REPLY_POST, PQZJMBP_FAVOURITE, PQZJMBP_PQZJMBS_ID, PQZJMBP_POST_STATUS, PQZJMBP_BATCH_ID, PQZJMBP_HTML) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {post.PostId, post.ServerPostId, noteId, post.AccountId, timestamp(post.PostDateTime), int(post.PostType), post.Sender.Id,
                      post.Receiver.Id, post.ReplyTo.UserId.left(50), post.ReplyTo.PostId.left(100), flag(post.Favourite),
                      sourceOf(db, post.Source, post.HostId), int(post.PostStatus), big(batch), post.PostHTMLContent});
            // A retweet is recognised by its post id; without one no row is written, and postOf
            // later finds null there. A retweet without a time of its own gets the time of the
            // post.
            if (!post.Retweet.PostId.trimmed().isEmpty()) {
                post.Retweet.Sender.Id = userOf(db, post.Retweet.Sender, post.HostId, nullptr);
                runBound(db,
                         QStringLiteral("insert into PV_QZJ_MICRO_BLOG_POST_RT (PQZJMBPRT_ID, PQZJMBPRT_POST_ID, PQZJMBPRT_TEXT, PQZJMBPRT_HTML, "
                                        "PQZJMBPRT_PQZJMBP_ID, PQZJMBPRT_POST_TIME, PQZJMBPRT_SENDER_ID, PQZJMBPRT_FAVOURITE, PQZJMBPRT_PQZJMBS_ID) "
                                        "values (0, ?, ?, ?, ?, ?, ?, 'N', ?)"),
                         {post.Retweet.PostId.trimmed(), post.Retweet.Content, post.Retweet.HTMLContent, post.PostId,
                          timestamp(pv::isDateTimeSet(post.Retweet.DateTime) ? post.Retweet.DateTime : post.PostDateTime),
                          post.Retweet.Sender.Id, sourceOf(db, post.Retweet.Source, post.HostId)});
            }
            t.commit();
            note.Id = post.NoteId = noteId;
            newUser = senderNew;
            stored = true;
        });
        // The lambda may already have set outcome to Merged or NewNote when a later write fails,
        // so both outputs go back to their start values here.
        if (r.Failed) {
            outcome = PvNoteSaveOutcome::AlreadyStored;
            newUser = false;
        }
        return stored && !r.Failed;
    }

    // An unknown id leaves the caller's post untouched and returns false without a refusal.
    bool GetPost(std::int32_t postId, TPvLkMicroBlogPostRec& post, TPvQjExecResultRec& r) override
    {
        bool found = false;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            QSqlQuery q = runBound(db, kPostSelect + QStringLiteral("where p.PQZJMBP_ID = ?"), {postId});
            if (q.next()) {
                post = postOf(q);
                found = true;
            }
        });
        return found && !r.Failed;
    }

    // Returns the number of own notes whose content holds the keyword. Firebird's "containing"
    // ignores letter case and has no wildcards, so "%" and "_" need no escaping here.
    int Search(TPvJNoteSearchInfoRec& search, TPvQjNoteRowArray& rows, TPvQjExecResultRec& r) override
    {
        rows.clear();
        const QString keyword = search.Keyword.trimmed();
        // A blank keyword finds nothing instead of everything. This path does not go through
        // loadRows, so r has to be reset here or it would keep the result of an earlier call.
        if (keyword.isEmpty()) {
            r = {};
            return 0;
        }
        loadRows(rows, r, QStringLiteral("where n.PQZJN_OWN_NOTE = 'Y' and n.PQZJN_CONTENT containing ?"), {keyword});
        return r.Failed ? 0 : int(rows.size());
    }

private:
    static void checkContent(const QString& content)
    {
        if (content.trimmed().isEmpty())
            refuse(QStringLiteral("Please enter your note content."));
    }

    // Shared by the list methods and Search. The from text must give the note table the alias n,
    // since the columns, the filter and the order all use it. Placeholders are filled left to
    // right, so values for from come before those for where. The id in the order settles ties
    // between equal modification times.
    void loadRows(TPvQjNoteRowArray& rows, TPvQjExecResultRec& r, const QString& where, const QVariantList& params,
                  const QString& from = QStringLiteral("PV_QZJ_NOTE n"))
    {
        rows.clear();
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            QSqlQuery q = runBound(db, QStringLiteral("select %1 from %2 ").arg(kNoteColumns, from) + where +
                                           QStringLiteral(" order by n.PQZJN_DATE_TIME_MODIFIED desc, n.PQZJN_ID desc"),
                                   params);
            while (q.next())
                rows.append(noteRowOf(q));
        });
    }

    // Writes content and hash together and returns the key it took. Callers hold the transaction,
    // so the note is kept or dropped along with its tags or its post.
    static std::int32_t insertNote(QSqlDatabase& db, const QString& content, std::uint8_t priority, bool own)
    {
        const std::int32_t id = nextKey(db, QStringLiteral("PQZJN_ID"));
        runBound(db, QStringLiteral("insert into PV_QZJ_NOTE (PQZJN_ID, PQZJN_CONTENT, PQZJN_CONTENT_HASH, PQZJN_PRIORITY, PQZJN_OWN_NOTE) "
                                    "values (?, ?, ?, ?, ?)"),
                 {id, content, contentHash(content), int(priority), flag(own)});
        return id;
    }

    static bool isKnown(QSqlDatabase& db, const QString& name)
    {
        QSqlQuery q = runBound(db, QStringLiteral("select 1 from PV_QZJ_NOTE_TAG_LOOKUP where PQZJNTL_NAME collate UNICODE_ENUS_CI = ?"), {name});
        return q.next();
    }

    // The spelling of a known tag that equals name in another letter case, else name.
    static QString knownSpelling(QSqlDatabase& db, const QString& name)
    {
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJNTL_NAME from PV_QZJ_NOTE_TAG_LOOKUP where PQZJNTL_NAME collate UNICODE_ENUS_CI = ?"),
                               {name});
        return q.next() ? columnText(q.value(0)) : name;
    }

    // The note's tag names, checked, in known spellings, each once (letter case aside).
    static QStringList checkedTags(QSqlDatabase& db, const TPvLkTagInfoArray& tags)
    {
        QStringList out;
        QSet<QString> seen;
        for (const TPvLkTagInfoRec& tag : tags) {
            const QString name = knownSpelling(db, checkedTagName(tag.Name));
            if (!seen.contains(name.toCaseFolded())) {
                seen.insert(name.toCaseFolded());
                out << name;
            }
        }
        return out;
    }

    // Adds the tags to the note (replacing its tags when replace); each becomes known.
    static void writeTags(QSqlDatabase& db, std::int32_t noteId, const QStringList& tags, bool replace)
    {
        if (replace)
            runBound(db, QStringLiteral("delete from PV_QZJ_NOTE_TAG where PQZJNT_PQZJN_ID = ?"), {noteId});
        for (const QString& name : tags) {
            if (!isKnown(db, name))
                runBound(db, QStringLiteral("insert into PV_QZJ_NOTE_TAG_LOOKUP (PQZJNTL_NAME) values (?)"), {name});
            QSqlQuery has = runBound(db, QStringLiteral("select 1 from PV_QZJ_NOTE_TAG where PQZJNT_PQZJN_ID = ? "
                                                        "and PQZJNT_TAG_NAME collate UNICODE_ENUS_CI = ?"),
                                     {noteId, name});
            if (!has.next())
                runBound(db, QStringLiteral("insert into PV_QZJ_NOTE_TAG (PQZJNT_ID, PQZJNT_PQZJN_ID, PQZJNT_TAG_NAME) values (0, ?, ?)"),
                         {noteId, name});
        }
    }

    // Returns false and leaves the argument alone when there is no such note. When there is, the
    // whole record is replaced, so tags, links and posts it held are gone; call details
    // afterwards, not before.
    static bool readNote(QSqlDatabase& db, std::int32_t noteId, TPvQjNoteInfoRec& note)
    {
        QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_QZJ_NOTE n where n.PQZJN_ID = ?").arg(kNoteColumns), {noteId});
        if (!q.next())
            return false;
        note = noteOfRow(noteRowOf(q));
        return true;
    }

    // Reads the stored row back into the note (modification time), keeping the rest.
    static void reread(QSqlDatabase& db, TPvQjNoteInfoRec& note)
    {
        TPvQjNoteInfoRec stored;
        if (readNote(db, note.Id, stored))
            note.DateTimeModified = stored.DateTimeModified;
        readTags(db, note);
    }

    // One text for both readTags overloads, so a single note and a page list their tags in the
    // same order. Its only placeholder is the note id, bound at position 0.
    static const QString& tagsOfNote()
    {
        static const QString sql = QStringLiteral("select PQZJNT_TAG_NAME from PV_QZJ_NOTE_TAG where PQZJNT_PQZJN_ID = ? order by PQZJNT_ID");
        return sql;
    }

    static void readTags(QSqlDatabase& db, TPvQjNoteInfoRec& note)
    {
        note.Tags.clear();
        QSqlQuery q = runBound(db, tagsOfNote(), {note.Id});
        while (q.next())
            note.Tags.append(TPvLkTagInfoRec{columnText(q.value(0)), 15});
    }

    // The tags of a page of notes through one prepared statement: preparing it per note cost more
    // than reading the tags.
    static void readTags(QSqlDatabase& db, QList<TPvQjNoteInfoRec>& notes)
    {
        if (notes.isEmpty())
            return;
        // Forward-only is set before the first execution, as Qt requires for it to take effect;
        // the rows are read once from start to end, so none need to be cached. The loop then only
        // rebinds the id and executes again.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(tagsOfNote()))
            pv::fb::throwDriverError(q.lastError());
        for (TPvQjNoteInfoRec& note : notes) {
            note.Tags.clear();
            q.bindValue(0, note.Id);
            if (!q.exec())
                pv::fb::throwDriverError(q.lastError());
            while (q.next())
                note.Tags.append(TPvLkTagInfoRec{columnText(q.value(0)), 15});
        }
    }

    // Fills everything beyond the plain row, going by note.Id alone. Each list is emptied before
    // it is filled, so a second call on the same record does not double its entries.
    static void details(QSqlDatabase& db, TPvQjNoteInfoRec& note)
    {
        readTags(db, note);
        note.Photos.clear();
        note.Files.clear();
        {
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJREL_ID, PQZJREL_REFEREE_ID, PQZJREL_REFEREE_TYPE, PQZJREL_DESCRIPTION "
                                                      "from PV_QZJ_RESOURCE_LINK where PQZJREL_REFERER_TYPE = ? and PQZJREL_REFERER_ID = ? "
                                                      "order by PQZJREL_ID"),
                                   {int(kNoteResourceOwnerType), big(note.Id)});
            // Links of type 3 go to Photos and those of any other type to Files, each list in the
            // order of the link ids.
            while (q.next()) {
                TPvQjNoteResourceRec link;
                link.LinkId = q.value(0).toLongLong();
                link.RefereeId = q.value(1).toLongLong();
                link.RefereeType = static_cast<std::uint8_t>(q.value(2).toInt());
                link.Description = columnText(q.value(3));
                (link.RefereeType == 3 ? note.Photos : note.Files).append(link);
            }
        }
        note.Posts.clear();
        QSqlQuery q = runBound(db, kPostSelect + QStringLiteral("where p.PQZJMBP_PQZJN_ID = ? order by p.PQZJMBP_POST_TIME desc, p.PQZJMBP_ID desc"),
                               {note.Id});
        while (q.next())
            note.Posts.append(postOf(q));
    }

    // The stored user of a post side (by its id at the service, else its name); stored when new.
    static std::int32_t userOf(QSqlDatabase& db, const TPvQjMicroBlogPostTargetRec& target, std::int32_t hostId, bool* isNew)
    {
        QString key = target.UserId.trimmed();
        if (key.isEmpty())
            key = target.Username.trimmed();
        if (key.isEmpty())
            return 0;
        // Cut before the lookup, so the search and the insert use the same value. A 60-character
        // id cut only at the insert would not be found again, and each message would add the user
        // once more.
        key = key.left(50);
        {
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBF_ID from PV_QZJ_MICRO_BLOG_FRIEND where PQZJMBF_USER_ID = ? and PQZJMBF_HOST_ID = ?"),
                                   {key, hostId});
            if (q.next())
                return q.value(0).toInt();
        }
        const std::int32_t id = nextKey(db, QStringLiteral("PQZJMBF_ID"));
        // An empty picture is bound as a null of byte array type, so the column holds null and not
        // an empty value. Names and location are cut to the lengths given here.
        runBound(db,
                 QStringLiteral("insert into PV_QZJ_MICRO_BLOG_FRIEND (PQZJMBF_ID, PQZJMBF_USER_ID, PQZJMBF_USER_NAME, PQZJMBF_DISPLAY_NAME, "
                                "PQZJMBF_PICTURE, PQZJMBF_PICTURE_URL, PQZJMBF_HOMEPAGE, PQZJMBF_LOCATION, PQZJMBF_ABOUT_ME, "
                                "PQZJMBF_PROTECT_UPDATE, PQZJMBF_HOST_ID) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {id, key, target.Username.left(100), target.DisplayName.left(50),
                  target.Picture.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(target.Picture), target.PictureURL,
                  target.Homepage, target.Location.left(100), target.AboutMe, flag(target.Protected), hostId});
        if (isNew)
            *isNew = true;
        return id;
    }

    static std::int32_t sourceOf(QSqlDatabase& db, const TPvLkMicroBlogSourceRec& source, std::int32_t hostId)
    {
        return microBlogSourceId(db, source, hostId);
    }

    // Gives access to the database, the run wrapper, the in-batch state handed to each
    // Transaction, and the batch number that SaveMessageAsNote sets and the lists read.
    NoteStoreAccess m_a;
};

} // namespace

// The class is local to this source file, so callers get it only as an interface pointer. The
// temporary lives until the end of the full expression, which keeps the object alive while the
// returned pointer is built from it.
pv::IntfPtr<IPvQjDBTaskNote> makeNoteStore(NoteStoreAccess access)
{
    return pv::IntfPtr<IPvQjDBTaskNote>(pv::makeIntf<TPvQjDBTaskNote>(std::move(access)).get());
}

} // namespace pv::dbtask
