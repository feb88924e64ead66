/*
 * Feeds the note list and the message lists from the note store and keeps post counters beside
 * them. Loaders turn a failed store result into an exception before they write new rows. Messages
 * live in ten sets, five list kinds each for latest and archive, and share their columns with the
 * separate cdsMicroBlogPost set, so one writer and one reader serve them all. Counters sit in one
 * table keyed by id and counter kind, behind a recursive lock. Homepages and permalinks come from
 * the MessageServices callbacks and stay empty while those are unset.
 */
#include "notes/dmNotes.h"

#include "core/db/dmQessikDB.h"
#include "core/dmImages.h"
#include "core/ui/HourglassCursor.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"

#include <QBuffer>
#include <mutex>

TdmNotes* dmNotes = nullptr;

namespace {

using pv::DataCursor;
using pv::DataField;
using pv::DataRecord;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;

// Guards every read and write of the counters.
std::recursive_mutex g_counterLock;

// An id can have several rows, one per counter kind. As used below, 0 and 1 count new posts of an
// account and of a user, 2 and 3 are their totals for the latest lists, 4 and 5 those for the
// archive.
const QString kCounterKey = QStringLiteral("AccountId;AccountType");
// The position is the list kind minus one. The counts arrays in RefreshPostStatistics and
// applyDelta follow the same order, so a name moved here has to move there too.
const char* const kCountFields[] = {"AllFriendsTotalCount", "RepliesTotalCount", "DirectMessageTotalCount", "MyMessageTotalCount",
                                    "TimelineTotalCount"};

QString countField(int listKind)
{
    // listKind must be 1 to 5, as the index is not checked here: 3 reads entry 2,
    // DirectMessageTotalCount. Callers test the range or pass a constant.
    return QString::fromLatin1(kCountFields[listKind - 1]);
}

DataField text(const char* name, int size)
{
    return DataField(QString::fromLatin1(name), FieldType::WideString, size);
}
DataField field(const char* name, FieldType type)
{
    return DataField(QString::fromLatin1(name), type);
}
DataField calc(const char* name, int size, std::function<DataValue(const DataRecord&)> fn)
{
    DataField f = DataField::calculated(QString::fromLatin1(name), FieldType::WideString, std::move(fn));
    // The width is set afterwards because calculated() is not given one.
    f.size = size;
    return f;
}

// The display name, or the user name when it is empty.
DataValue displayOf(const DataRecord& r, const char* display, const char* user)
{
    const QString shown = r.asString(QString::fromLatin1(display));
    return shown.isEmpty() ? r.value(QString::fromLatin1(user)) : DataValue(shown);
}

// The cursor's controls are off for the life of the object, on every way out.
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataCursor& c) : m_c(c) { m_c.disableControls(); }
    ~ControlsDisabled() { m_c.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    // Held by reference, so the cursor has to outlive this object.
    DataCursor& m_c;
};

// The store reports failure in a record. Turning it into an exception here lets the code after
// each call rely on a good result.
void raiseOnFailure(const TPvQjExecResultRec& result)
{
    if (result.Failed)
        throw pv::Exception(result.Message);
}

} // namespace

TdmNotes::TdmNotes()
{
    // fillNotes appends its values by position, in exactly this order of columns. The own-note
    // mark is the text Y or N here, while the message tables have a Boolean under the same name.
    cdsNotesTable = DataTable::create({DataField(QStringLiteral("PQZJN_ID"), FieldType::LargeInt, 0, true),
                                       DataField(QStringLiteral("PQZJN_CONTENT"), FieldType::WideMemo),
                                       DataField(QStringLiteral("PQZJN_DATE_TIME_MODIFIED"), FieldType::DateTime, 0, true),
                                       DataField(QStringLiteral("PQZJN_PRIORITY"), FieldType::Integer),
                                       DataField(QStringLiteral("PQZJN_OWN_NOTE"), FieldType::WideString, 1, true)});
    cdsNotesTable->addIndexDef({QStringLiteral("LastModifiedOnTop"), QStringLiteral("PQZJN_DATE_TIME_MODIFIED"),
                                QStringLiteral("PQZJN_DATE_TIME_MODIFIED"), QString(), 0});
    cdsNotes = std::make_unique<DataCursor>(cdsNotesTable);
    cdsNotes->setIndexName(QStringLiteral("LastModifiedOnTop"));
    // A second cursor over the same rows: IsNoteListed and GetNoteInfo search with it, so the row
    // focused in cdsNotes does not move.
    cdsNotesProcess = std::make_unique<DataCursor>(*cdsNotes, true);

    // Each list has a table of its own because one post can stand both under its kind and in the
    // timeline. GetMessageDataSet counts on ten entries here.
    for (size_t i = 0; i < m_messageTables.size(); ++i) {
        m_messageTables[i] = DataTable::create(messageFields());
        m_messageTables[i]->addIndexDef({QStringLiteral("LastPublishedOnTop"), QStringLiteral("PQZJMBP_POST_TIME"),
                                         QStringLiteral("PQZJMBP_POST_TIME"), QString(), 0});
        m_messages[i] = std::make_unique<DataCursor>(m_messageTables[i]);
        m_messages[i]->setIndexName(QStringLiteral("LastPublishedOnTop"));
    }

    std::vector<DataField> counters{DataField(QStringLiteral("AccountId"), FieldType::Integer),
                                    DataField(QStringLiteral("AccountType"), FieldType::Integer)};
    for (const char* name : kCountFields)
        counters.push_back(DataField(QString::fromLatin1(name), FieldType::Integer));
    cdsAccountPostStatTable = DataTable::create(std::move(counters));
    cdsAccountPostStat = std::make_unique<DataCursor>(cdsAccountPostStatTable);

    // Built with the same columns as the lists, so that saveMessageRow and noteOfRow work on this
    // set as well.
    cdsMicroBlogPostTable = DataTable::create(messageFields());
    cdsMicroBlogPost = std::make_unique<DataCursor>(cdsMicroBlogPostTable);
}

TdmNotes::~TdmNotes() = default;

std::vector<DataField> TdmNotes::messageFields() const
{
    // Homepages of senders and receivers as the account's service gives them.
    const auto senderURL = [this](const DataRecord& r) {
        return DataValue(homepageOf(std::int32_t(r.asInteger(QStringLiteral("PQZJMBP_PQZJMBA_ID"))), r.asString(QStringLiteral("SenderUserId")),
                                    r.asString(QStringLiteral("SenderDisplayName")), r.asString(QStringLiteral("SenderUsername"))));
    };
    const auto receiverURL = [this](const DataRecord& r) {
        return DataValue(homepageOf(std::int32_t(r.asInteger(QStringLiteral("PQZJMBP_PQZJMBA_ID"))), r.asString(QStringLiteral("ReceiverUserId")),
                                    r.asString(QStringLiteral("ReceiverDisplayName")), r.asString(QStringLiteral("ReceiverUsername"))));
    };
    // saveMessageRow and noteOfRow reach these columns by name. Their order is therefore free, but
    // a renamed column has to be renamed there too, including the names they compose from "Sender"
    // or "Receiver" and an ending.
    return {field("PQZJMBP_ID", FieldType::Integer), text("PQZJMBP_POST_ID", 100), field("PQZJMBP_PQZJN_ID", FieldType::Integer),
            field("PQZJMBP_SENDER_ID", FieldType::Integer), text("SenderUserId", 50), text("SenderUsername", 30), text("SenderDisplayName", 50),
            field("SenderUserPicture", FieldType::Blob), field("PQZJMBP_RECEIVER_ID", FieldType::Integer),
            field("PostHTMLContent", FieldType::WideMemo), field("OriginalRetweetHTMLContent", FieldType::WideMemo), text("ReceiverUserId", 50),
            text("ReceiverUsername", 30), text("ReceiverDisplayName", 50), field("ReceiverUserPicture", FieldType::Blob),
            text("PQZJMBP_REPLY_USER", 50), text("PQZJMBP_REPLY_POST", 100), field("PQZJMBP_POST_STATUS", FieldType::Integer),
            field("PQZJN_PRIORITY", FieldType::Integer), calc("EmptyRow", 1, [](const DataRecord&) { return DataValue(QString()); }),
            text("PQZJMBS_NAME", 250), field("PQZJMBS_URL", FieldType::WideMemo), text("PQZJMBP_FAVOURITE", 1),
            field("PQZJN_CONTENT", FieldType::WideMemo), field("PQZJMBP_POST_TIME", FieldType::DateTime),
            field("PQZJMBP_PQZJMBA_ID", FieldType::Integer),
            calc("SourceURLString", 255, [](const DataRecord& r) { return r.value(QStringLiteral("PQZJMBS_URL")); }),
            calc("SenderDisplay", 100, [](const DataRecord& r) { return displayOf(r, "SenderDisplayName", "SenderUsername"); }),
            calc("ReceiverDisplay", 100, [](const DataRecord& r) { return displayOf(r, "ReceiverDisplayName", "ReceiverUsername"); }),
            calc("ReceiverURL", 255, receiverURL), calc("SenderURL", 255, senderURL), field("PQZJN_OWN_NOTE", FieldType::Boolean),
            field("PQZJMBP_POST_TYPE", FieldType::Integer), field("OriginalRetweetContent", FieldType::WideMemo),
            text("OriginalRetweetPostID", 20), text("OriginalRetweetSenderUserId", 50), text("OriginalRetweetSenderUsername", 30),
            field("OriginalRetweetSenderUserPictureURL", FieldType::WideMemo), text("OriginalRetweetSenderDisplayName", 50),
            field("OriginalRetweetSenderUserPicture", FieldType::Blob), text("OriginalRetweetSourceName", 250),
            field("OriginalRetweetSourceURL", FieldType::WideMemo), field("OriginalRetweetDateTime", FieldType::DateTime),
            field("OriginalRetweetSenderId", FieldType::Integer), field("SenderUserPictureUseDefault", FieldType::Boolean),
            field("ReceiverUserPictureUseDefault", FieldType::Boolean), field("RTSenderUserPictureUseDefault", FieldType::Boolean),
            field("DisplayMessageContent", FieldType::WideMemo)};
}


IPvQjDBTaskNote& TdmNotes::store()
{
    // A NoteStore set from outside wins; otherwise the session's store is fetched once and kept.
    // Unlike the tag module this throws when there is none, so callers can use the reference
    // straight away.
    if (!NoteStore && dmQessikDB && dmQessikDB->DBTask())
        NoteStore = dmQessikDB->DBTask()->Note();
    if (!NoteStore)
        throw pv::Exception(QStringLiteral("The database is not open."));
    return *NoteStore;
}

DataCursor& TdmNotes::GetLatestDataSet(int listKind) const
{
    return GetMessageDataSet(false, listKind);
}

DataCursor& TdmNotes::GetMessageDataSet(bool archive, int listKind) const
{
    // A list kind outside 1 to 5 falls back to 1, so the index below stays within the array.
    const int kind = listKind >= 1 && listKind <= 5 ? listKind : 1;
    // Latest lists take entries 0 to 4 and archive lists 5 to 9: archive with kind 3 gives 5 + 3 -
    // 1 = 7.
    return *m_messages[(archive ? 5 : 0) + kind - 1];
}

void TdmNotes::ClearMessages(bool archive)
{
    // Only one side is emptied; the other five lists, cdsMicroBlogPost and the counters keep their
    // contents.
    for (int kind = 1; kind <= 5; ++kind)
        GetMessageDataSet(archive, kind).table().emptyTable();
}

void TdmNotes::fillNotes(const TPvQjNoteRowArray& rows)
{
    // The old rows are replaced as a whole inside one table update, so cursors do not have to
    // follow each single row.
    cdsNotesTable->beginUpdate();
    cdsNotesTable->emptyTable();
    cdsNotesTable->reserve(int(rows.size()));
    for (const TPvQjNoteRowRec& r : rows)
        cdsNotesTable->appendRow({DataValue(qint64(r.Id)), DataValue(r.Content), DataValue(r.DateTimeModified), DataValue(int(r.Priority)),
                                  DataValue(r.OwnNote ? QStringLiteral("Y") : QStringLiteral("N"))});
    cdsNotesTable->endUpdate();
    // The lookup cursor is cloned anew from the list cursor after each refill, so searches by id
    // work on the new rows.
    cdsNotesProcess->cloneCursor(*cdsNotes, true);
}

void TdmNotes::LoadNotes(int kind)
{
    // Kinds are the status types 1 to 4. Anything else, the root's 0 included, returns before
    // store() is called and so cannot raise the error for a closed database.
    if (kind < 1 || kind > 4)
        return;
    pv::HourglassCursor hourglass;
    TPvQjNoteRowArray rows;
    TPvQjExecResultRec result;
    IPvQjDBTaskNote& s = store();
    switch (kind) {
    case 1:
        s.LoadAllNotes(rows, result);
        break;
    case 2:
        s.LoadNotesByPriority(1, rows, result);
        break;
    // Kinds 3 and 4 share this branch: 3 asks for the notes not yet published, 4 for the published
    // ones.
    default:
        s.LoadNotesByPublished(kind == 4, rows, result);
        break;
    }
    raiseOnFailure(result);
    // Reached only with a good result, so after a failure the list still shows the notes it had.
    fillNotes(rows);
}

void TdmNotes::LoadNotesByTag(const QString& tagName, int tagType)
{
    pv::HourglassCursor hourglass;
    TPvQjNoteRowArray rows;
    TPvQjExecResultRec result;
    // Type 12 is PvNoteTagType::Untagged; the name passed in is ignored for it, because that
    // node's caption is not a tag.
    store().LoadNotesByTag(tagType == 12 ? QString() : tagName, rows, result);
    raiseOnFailure(result);
    fillNotes(rows);
}

void TdmNotes::SaveNoteRow(const TPvQjNoteInfoRec& note)
{
    const ControlsDisabled quiet(*cdsNotes);
    // An already listed note is updated in place, another is appended. Either way cdsNotes itself
    // moves to that row, so the saved note becomes the current one.
    if (cdsNotes->locate(QStringLiteral("PQZJN_ID"), DataValue(qint64(note.Id)))) {
        cdsNotes->edit();
    } else {
        cdsNotes->append();
        cdsNotes->setValue(QStringLiteral("PQZJN_ID"), DataValue(qint64(note.Id)));
    }
    cdsNotes->setValue(QStringLiteral("PQZJN_CONTENT"), note.Content);
    cdsNotes->setValue(QStringLiteral("PQZJN_PRIORITY"), int(note.Priority));
    cdsNotes->setValue(QStringLiteral("PQZJN_OWN_NOTE"), note.OwnNote ? QStringLiteral("Y") : QStringLiteral("N"));
    // A note without a date counts as modified now. The list is ordered by this column, so the row
    // may change its place when posted.
    cdsNotes->setValue(QStringLiteral("PQZJN_DATE_TIME_MODIFIED"), note.DateTimeModified > 0 ? note.DateTimeModified : pv::Now());
    cdsNotes->post();
}

void TdmNotes::DeleteNoteRow(const TPvQjNoteInfoRec& note)
{
    const ControlsDisabled quiet(*cdsNotes);
    // Only the listed row goes, and a note that is not listed is passed over. The store is not
    // called from here.
    if (cdsNotes->locate(QStringLiteral("PQZJN_ID"), DataValue(qint64(note.Id))))
        cdsNotes->deleteRecord();
}

bool TdmNotes::IsNoteListed(std::int32_t noteId) const
{
    // find returns a position, and 0 is a valid hit, hence the test for >= 0.
    return cdsNotesProcess->find(QStringLiteral("PQZJN_ID"), {DataValue(qint64(noteId))}) >= 0;
}

void TdmNotes::GetNoteInfo(std::int32_t noteId, bool fromStore, TPvQjNoteInfoRec& note)
{
    // The store path suits notes that are not listed. When the store returns no note, the caller's
    // record is left as it was.
    if (fromStore) {
        TPvLkNoteDataController controller;
        TPvQjExecResultRec result;
        store().GetNote(noteId, controller, result);
        raiseOnFailure(result);
        if (!controller.Notes.isEmpty())
            note = controller.Notes.first();
        return;
    }
    // An id that is not listed leaves the record unchanged and raises nothing, so the caller has
    // to prepare it beforehand or ask IsNoteListed.
    if (!cdsNotesProcess->locate(QStringLiteral("PQZJN_ID"), DataValue(qint64(noteId))))
        return;
    note.Id = noteId;
    note.Content = cdsNotesProcess->asString(QStringLiteral("PQZJN_CONTENT"));
    note.Priority = static_cast<std::uint8_t>(cdsNotesProcess->asInteger(QStringLiteral("PQZJN_PRIORITY")));
    // The list row holds only the basic columns, so the rest is asked from the store. This path
    // therefore needs the database as well and can throw after the fields above were written.
    LoadNoteDetails(note);
}

void TdmNotes::GetFocusedNote(TPvQjNoteInfoRec& note)
{
    if (cdsNotes->isEmpty())
        return;
    // Read through the store rather than from the row, so the caller gets the stored note. With an
    // empty list the record stays untouched.
    GetNoteInfo(std::int32_t(cdsNotes->asInteger(QStringLiteral("PQZJN_ID"))), true, note);
}

void TdmNotes::LoadNoteDetails(TPvQjNoteInfoRec& note)
{
    // Both callers in this class fill in id, content and priority before they come here.
    TPvQjExecResultRec result;
    store().LoadNoteDetails(note, result);
    raiseOnFailure(result);
}

void TdmNotes::GetPost(std::int32_t postId, TPvLkMicroBlogPostRec& post)
{
    TPvQjExecResultRec result;
    store().GetPost(postId, post, result);
    raiseOnFailure(result);
}

void TdmNotes::ChangeNoteTag(std::int32_t noteId, const QString& tagName, TPvQjNoteInfoRec& note, std::uint8_t dropFlag)
{
    TPvQjExecResultRec result;
    // The rows of cdsNotes are not changed here, so a list loaded for one tag shows the move only
    // after it is loaded again.
    store().ChangeNoteTag(noteId, tagName, note, dropFlag, result);
    raiseOnFailure(result);
}

// ---------------------------------------------------------------------------------------------

void TdmNotes::CountPost(const TPvQjNoteInfoRec& note)
{
    if (note.Posts.isEmpty())
        return;
    // Only the first post of a note is counted; a note without posts counts nothing.
    const TPvLkMicroBlogPostRec& post = note.Posts.first();
    int listKind = 0;
    switch (post.PostType) {
    case 2:
        listKind = PvMicroBlogListKind::MyMessages;
        break;
    case 3:
    case 7:
    case 9:
    case 10:
        listKind = PvMicroBlogListKind::Replies;
        break;
    case 4:
        listKind = PvMicroBlogListKind::DirectMessages;
        break;
    case 6:
    case 8:
        listKind = PvMicroBlogListKind::AllFriends;
        break;
    default:
        // Thrown before any counter is touched, so an unknown type cannot leave the account
        // counted and the sender not.
        throw pv::Exception(QStringLiteral("Unhandled post type(%1)").arg(post.PostType));
    }
    // Held across all the increments, so other threads see them as one step. incrementCounter
    // takes the same lock again, which is why it has to be recursive.
    std::lock_guard lock(g_counterLock);
    // A post of type 7 for account 12 from sender 40 without receiver adds one reply to rows (12,
    // 0) and (40, 1). A receiver 41 would add a third, (41, 1).
    incrementCounter(post.AccountId, 0, listKind);
    incrementCounter(post.Sender.Id, 1, listKind);
    if (post.Receiver.Id != 0)
        incrementCounter(post.Receiver.Id, 1, listKind);
}

void TdmNotes::incrementCounter(std::int32_t id, int counterKind, int listKind)
{
    std::lock_guard lock(g_counterLock);
    DataCursor& c = *cdsAccountPostStat;
    if (c.locate(kCounterKey, {DataValue(id), DataValue(counterKind)})) {
        c.edit();
    } else {
        c.append();
        c.setValue(QStringLiteral("AccountId"), id);
        c.setValue(QStringLiteral("AccountType"), counterKind);
        // New rows start with zeros in all columns, so the addition below and later readers find
        // numbers and not nulls.
        for (const char* name : kCountFields)
            c.setValue(QString::fromLatin1(name), 0);
    }
    // List kind 0 counts as kind 1. A kind above 5 or below 0 changes no count, though the row is
    // still created and posted.
    const int kind = listKind == 0 ? 1 : listKind;
    if (kind >= 1 && kind <= 5)
        c.setValue(countField(kind), DataValue(c.asInteger(countField(kind)) + 1));
    c.post();
}

int TdmNotes::GetCounter(std::int32_t id, int counterKind, int listKind)
{
    std::lock_guard lock(g_counterLock);
    // Tested here because countField does not check its index.
    if (listKind < 1 || listKind > 5)
        return 0;
    // A missing row reads as 0, so callers cannot tell "no posts" from "never loaded".
    // RefreshPostStatistics creates the row from the store.
    const DataValue v = cdsAccountPostStat->lookup(kCounterKey, {DataValue(id), DataValue(counterKind)}, countField(listKind));
    return v.isNull() ? 0 : int(v.toInt());
}

void TdmNotes::RefreshPostStatistics(std::int32_t id, int counterKind, bool force)
{
    std::lock_guard lock(g_counterLock);
    DataCursor& c = *cdsAccountPostStat;
    const bool present = c.locate(kCounterKey, {DataValue(id), DataValue(counterKind)});
    // Without force an existing row is trusted as it is, which spares a call to the store each
    // time a view opens.
    if (present && !force)
        return;
    TPvJMicroblogAccountPostStatisticRec totals;
    TPvQjExecResultRec result;
    // The lock stays held during the store call, so other threads wait for their counters, but
    // none can move the cursor or add the same row meanwhile.
    store().GetPostStatistics(id, static_cast<std::uint8_t>(counterKind), totals, result);
    raiseOnFailure(result);
    // The cursor still stands on the row found above, so edit needs no second search. A failed
    // call has already thrown, which leaves the old counts intact.
    present ? c.edit() : c.append();
    c.setValue(QStringLiteral("AccountId"), id);
    c.setValue(QStringLiteral("AccountType"), counterKind);
    const int counts[] = {totals.AllFriends, totals.Replies, totals.DirectMessages, totals.MyMessages, totals.Timeline};
    for (int i = 0; i < 5; ++i)
        c.setValue(QString::fromLatin1(kCountFields[i]), counts[i]);
    c.post();
}

void TdmNotes::ResetNewCounts(std::int32_t accountId)
{
    std::lock_guard lock(g_counterLock);
    DataCursor& c = *cdsAccountPostStat;
    // Only the account's new-post row, kind 0, is cleared; its totals under kinds 2 and 4 stay.
    // Without a row there is nothing to do, as GetCounter then gives 0 anyway.
    if (!c.locate(kCounterKey, {DataValue(accountId), DataValue(0)}))
        return;
    c.edit();
    for (const char* name : kCountFields)
        c.setValue(QString::fromLatin1(name), 0);
    c.post();
}

void TdmNotes::SetNewCount(std::int32_t accountId, int listKind, int value)
{
    TPvJMicroblogAccountPostStatisticRec event; // all zero without a counter row
    {
        // The inner block ends the lock before the handler at the bottom runs, so a slow handler
        // does not hold up other threads.
        std::lock_guard lock(g_counterLock);
        DataCursor& c = *cdsAccountPostStat;
        if (c.locate(kCounterKey, {DataValue(accountId), DataValue(0)})) {
            c.edit();
            // Kinds 1 to 4 set just their own column. Kind 5 is the timeline: 0 there clears all
            // five columns, as everything counts as seen, while another value changes column 5
            // alone.
            if (listKind >= 1 && listKind <= 4)
                c.setValue(countField(listKind), value);
            else if (listKind == 5 && value != 0)
                c.setValue(countField(5), value);
            else if (listKind == 5)
                for (const char* name : kCountFields)
                    c.setValue(QString::fromLatin1(name), 0);
            c.post();
            event.Id = accountId;
            event.AllFriends = int(c.asInteger(countField(1)));
            event.Replies = int(c.asInteger(countField(2)));
            event.DirectMessages = int(c.asInteger(countField(3)));
            event.MyMessages = int(c.asInteger(countField(4)));
            // The timeline in the event is the sum of the four lists, not the stored column 5.
            // With counts 2, 1, 0 and 3, setting kind 2 to 0 reports 2 + 0 + 0 + 3 = 5.
            event.Timeline = event.AllFriends + event.Replies + event.DirectMessages + event.MyMessages;
        }
    }
    // Raised even when no row was found.
    if (OnNewCountsChanged)
        OnNewCountsChanged(event);
}

void TdmNotes::applyDelta(const TPvJMicroblogAccountPostStatisticRec& delta, int counterKind, bool raise)
{
    // The caller must hold g_counterLock; this method does not take it, and it moves the shared
    // cursor.
    DataCursor& c = *cdsAccountPostStat;
    if (c.locate(kCounterKey, {DataValue(delta.Id), DataValue(counterKind)})) {
        c.edit();
    } else {
        c.append();
        c.setValue(QStringLiteral("AccountId"), delta.Id);
        c.setValue(QStringLiteral("AccountType"), counterKind);
        for (const char* name : kCountFields)
            c.setValue(QString::fromLatin1(name), 0);
    }
    // The delta is added, not assigned: a stored reply count of 4 with a delta of 2 becomes 6. The
    // order matches kCountFields.
    const int counts[] = {delta.AllFriends, delta.Replies, delta.DirectMessages, delta.MyMessages, delta.Timeline};
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromLatin1(kCountFields[i]);
        c.setValue(name, DataValue(c.asInteger(name) + counts[i]));
    }
    c.post();
    // Only new-post counts of accounts are announced. The handler runs while AddPostStatistics
    // holds the lock: it may call GetCounter on this thread, but must not wait for another thread
    // that needs the counters.
    if (raise && counterKind == 0 && OnNewCountsChanged) {
        TPvJMicroblogAccountPostStatisticRec event;
        event.Id = delta.Id;
        event.AllFriends = int(c.asInteger(countField(1)));
        event.Replies = int(c.asInteger(countField(2)));
        event.DirectMessages = int(c.asInteger(countField(3)));
        event.MyMessages = int(c.asInteger(countField(4)));
        event.Timeline = event.AllFriends + event.Replies + event.DirectMessages + event.MyMessages;
        OnNewCountsChanged(event);
    }
}

void TdmNotes::AddPostStatistics(const TPvJMicroblogAccountPostStatisticRec& delta)
{
    std::lock_guard lock(g_counterLock);
    applyDelta(delta, delta.CounterKind, true);
    // New posts also enlarge the totals of the latest lists. Three new replies for account 12
    // under kind 0 go to rows (12, 0) and (12, 2); for a user, kind 1 is paired with 3. The second
    // call stays silent, so one delta raises at most one event.
    if (delta.CounterKind == 0)
        applyDelta(delta, 2, false);
    else if (delta.CounterKind == 1)
        applyDelta(delta, 3, false);
}

// ---------------------------------------------------------------------------------------------
// Messages

TPvJNoteAccountServiceRec TdmNotes::serviceOf(std::int32_t accountId) const
{
    TPvJNoteAccountServiceRec service;
    // If the callback refuses, the record is reset, so nothing it may have filled in part is used.
    // Without a callback the default record is returned.
    if (MessageServices.AccountService && !MessageServices.AccountService(accountId, service))
        service = {};
    return service;
}

QString TdmNotes::homepageOf(std::int32_t accountId, const QString& userId, const QString& displayName, const QString& userName) const
{
    // Without a user name no address is built, so a message with no receiver simply has an empty
    // ReceiverURL.
    if (userName.isEmpty() || !MessageServices.UserHomepage)
        return QString();
    return MessageServices.UserHomepage(serviceOf(accountId).HostId, userId, displayName, userName);
}

QByteArray TdmNotes::defaultPicture() const
{
    // While there is no image module the result is empty bytes, and rows are then saved without a
    // substitute picture.
    return dmImages ? dmImages->Png50Bytes(0) : QByteArray();
}

namespace {

// One side of a message: its key, user id, names and picture (the default one when it has none).
void writeTarget(DataCursor& c, const QString& idField, const QString& side, const TPvQjMicroBlogPostTargetRec& target,
                 const QByteArray& fallbackPicture)
{
    // Column names are made from side and an ending: "Sender" gives SenderUserId, SenderUsername
    // and so on. Only the key column does not follow this pattern and is passed in whole.
    c.setValue(idField, target.Id);
    c.setValue(side + QStringLiteral("UserId"), target.UserId);
    c.setValue(side + QStringLiteral("Username"), target.Username);
    c.setValue(side + QStringLiteral("DisplayName"), target.DisplayName);
    // Marks that the picture stored next is the substitute, so that noteOfRow does not hand it on
    // as the sender's own.
    c.setValue(side + QStringLiteral("UserPictureUseDefault"), target.Picture.isEmpty());
    c.setValue(side + QStringLiteral("UserPicture"), DataValue(target.Picture.isEmpty() ? fallbackPicture : target.Picture));
}

DataValue dateOrNull(double value)
{
    // An unset date is stored as null, and noteOfRow then leaves the record's date at its default.
    return pv::isDateTimeSet(value) ? DataValue(value) : DataValue();
}

} // namespace

void TdmNotes::saveMessageRow(DataCursor& c, const TPvQjNoteInfoRec& note, const QByteArray& fallbackPicture)
{
    // A row stands for a post, not for a note, so without a post there is nothing to write; only
    // the first post is used.
    if (note.Posts.isEmpty())
        return;
    const TPvLkMicroBlogPostRec& post = note.Posts.first();
    // Looking for the key first means that a post loaded twice updates its row instead of
    // appearing twice.
    if (c.locate(QStringLiteral("PQZJMBP_ID"), DataValue(post.PostId))) {
        c.edit();
    } else {
        c.append();
        c.setValue(QStringLiteral("PQZJMBP_ID"), post.PostId);
    }
    c.setValue(QStringLiteral("PQZJMBP_PQZJN_ID"), note.Id);
    c.setValue(QStringLiteral("PQZJN_PRIORITY"), int(note.Priority));
    c.setValue(QStringLiteral("OriginalRetweetPostID"), post.Retweet.PostId);
    c.setValue(QStringLiteral("OriginalRetweetContent"), post.Retweet.Content);
    c.setValue(QStringLiteral("OriginalRetweetHTMLContent"), post.Retweet.HTMLContent);
    c.setValue(QStringLiteral("PQZJN_CONTENT"), note.Content);
    c.setValue(QStringLiteral("PostHTMLContent"), post.PostHTMLContent);
    // Content in the retweet part is what marks the message as a retweet. Otherwise only the
    // displayed text is set, and the other original-sender columns are not written.
    if (!post.Retweet.Content.isEmpty()) {
        const TPvJNoteAccountServiceRec service = serviceOf(post.AccountId);
        // By default the text names the original author: sender "Ann" and content "Hello" give
        // "Ann:  Hello". The two-argument arg fills both places in one pass, so a "%1" inside a
        // message stays as it is.
        QString text = service.SenderInOriginalRetweet ? note.Content
                                                       : QStringLiteral("%1:  %2").arg(post.Retweet.Sender.DisplayName, post.Retweet.Content);
        // Where the service lets users comment, the comment goes above the original: "Nice", the
        // separator line, then "Ann:  Hello".
        if (service.CommentOnRetweet)
            text = QStringLiteral("%1\r\n\r\n# # Retweet Message # #\r\n\r\n%2").arg(note.Content, text);
        c.setValue(QStringLiteral("DisplayMessageContent"), text);
        const TPvQjMicroBlogPostTargetRec& rt = post.Retweet.Sender;
        c.setValue(QStringLiteral("OriginalRetweetSenderId"), rt.Id);
        c.setValue(QStringLiteral("OriginalRetweetSenderUserId"), rt.UserId);
        c.setValue(QStringLiteral("OriginalRetweetSenderUsername"), rt.Username);
        c.setValue(QStringLiteral("OriginalRetweetSenderDisplayName"), rt.DisplayName);
        c.setValue(QStringLiteral("OriginalRetweetSenderUserPictureURL"), rt.PictureURL);
        c.setValue(QStringLiteral("RTSenderUserPictureUseDefault"), rt.Picture.isEmpty());
        // No substitute is stored for the original author. On a new row the column stays null, and
        // noteOfRow tests for that.
        if (!rt.Picture.isEmpty())
            c.setValue(QStringLiteral("OriginalRetweetSenderUserPicture"), rt.Picture);
        c.setValue(QStringLiteral("OriginalRetweetSourceName"), post.Retweet.Source.Name);
        c.setValue(QStringLiteral("OriginalRetweetSourceURL"), post.Retweet.Source.URL);
        c.setValue(QStringLiteral("OriginalRetweetDateTime"), dateOrNull(post.Retweet.DateTime));
    } else {
        c.setValue(QStringLiteral("DisplayMessageContent"), note.Content);
    }
    c.setValue(QStringLiteral("PQZJMBP_POST_ID"), post.ServerPostId);
    c.setValue(QStringLiteral("PQZJMBP_PQZJMBA_ID"), post.AccountId);
    // A message is the user's own when its sender is the account it was loaded for.
    c.setValue(QStringLiteral("PQZJN_OWN_NOTE"), post.Sender.Id == post.AccountId);
    writeTarget(c, QStringLiteral("PQZJMBP_SENDER_ID"), QStringLiteral("Sender"), post.Sender, fallbackPicture);
    writeTarget(c, QStringLiteral("PQZJMBP_RECEIVER_ID"), QStringLiteral("Receiver"), post.Receiver, fallbackPicture);
    c.setValue(QStringLiteral("PQZJMBP_POST_TYPE"), int(post.PostType));
    c.setValue(QStringLiteral("PQZJMBP_REPLY_USER"), post.ReplyTo.UserId);
    c.setValue(QStringLiteral("PQZJMBP_REPLY_POST"), post.ReplyTo.PostId);
    c.setValue(QStringLiteral("PQZJMBP_POST_TIME"), dateOrNull(post.PostDateTime));
    c.setValue(QStringLiteral("PQZJMBP_FAVOURITE"), post.Favourite ? QStringLiteral("Y") : QStringLiteral("N"));
    c.setValue(QStringLiteral("PQZJMBS_NAME"), post.Source.Name);
    c.setValue(QStringLiteral("PQZJMBS_URL"), post.Source.URL);
    c.setValue(QStringLiteral("PQZJMBP_POST_STATUS"), int(post.PostStatus));
    c.post();
}

void TdmNotes::SaveMessageRow(const TPvQjNoteInfoRec& note)
{
    // Controls stay off until the whole row is posted, so views do not redraw for each column.
    const ControlsDisabled quiet(*cdsMicroBlogPost);
    saveMessageRow(*cdsMicroBlogPost, note, defaultPicture());
}

void TdmNotes::LoadMessages(bool archive, std::int32_t accountId, std::int32_t userId, int count, int option, int& total, int& loaded,
                            bool clear, int listKind)
{
    DataCursor& target = GetMessageDataSet(archive, listKind);
    target.disableControls();
    // The key of the focused message is taken before the table can be emptied. Restore uses it to
    // return there, since saving rows moves this same cursor.
    const DataValue focused = target.isEmpty() ? DataValue() : target.value(QStringLiteral("PQZJMBP_ID"));
    pv::HourglassCursor hourglass;
    // Focus and controls come back on every way out, a failing store included.
    struct Restore {
        DataCursor& c;
        bool clear;
        DataValue focused;
        ~Restore()
        {
            if (clear)
                c.first();
            else if (!focused.isNull())
                c.locate(QStringLiteral("PQZJMBP_ID"), focused);
            c.enableControls();
        }
    } restore{target, clear, focused};
    // Emptied before the store is asked, so when a reload fails the list stays empty.
    if (clear)
        target.table().emptyTable();
    // Kept for the homepage and permalink methods of the focused message, and set even if the load
    // below fails.
    m_lastAccountId = accountId;
    m_lastService = serviceOf(accountId);
    // Rows already held are skipped in the store: with 20 messages listed, the next page starts at
    // offset 20. After clearing it starts at 0.
    const int offset = clear ? 0 : target.recordCount();
    TPvLkNoteDataController controller;
    TPvQjExecResultRec result;
    // A count of 0 asks for the default page of 20.
    store().LoadPosts(archive, accountId, listKind, controller, option, count == 0 ? 20 : count, offset, userId, result);
    raiseOnFailure(result);
    const QByteArray picture = defaultPicture();
    for (const TPvQjNoteInfoRec& note : controller.Notes)
        saveMessageRow(target, note, picture);
    // This is the number of rows the list now holds, not how many this call brought: 20 held and
    // 15 new ones give 35.
    loaded = target.recordCount();
    const bool user = userId != 0;
    // Picks the row of totals: latest is 2 for an account and 3 for a user, archive is 4 and 5.
    // Archive messages of user 40 thus read row (40, 5).
    const int counterKind = archive ? (user ? 5 : 4) : (user ? 3 : 2);
    // Read from the counter table and not from the store, so it is 0 until a row for this id and
    // kind exists.
    total = GetCounter(user ? userId : accountId, counterKind, listKind);
}

void TdmNotes::GetNoteOfMessage(bool archive, std::int32_t postKey, TPvQjNoteInfoRec& note, bool wholeNote, int listKind)
{
    DataCursor& c = GetMessageDataSet(archive, listKind);
    // The search moves the list's own cursor to the message. An unknown key leaves the caller's
    // record unchanged.
    if (!c.locate(QStringLiteral("PQZJMBP_ID"), DataValue(postKey)))
        return;
    // The whole note is read from the store by its id; otherwise the note is built from this row
    // and carries just this one post.
    if (wholeNote) {
        GetNoteInfo(std::int32_t(c.asInteger(QStringLiteral("PQZJMBP_PQZJN_ID"))), true, note);
        return;
    }
    note = noteOfRow(c, postKey);
}

void TdmNotes::GetNoteOfPostRow(std::int32_t postKey, TPvQjNoteInfoRec& note)
{
    DataCursor& c = *cdsMicroBlogPost;
    if (!c.locate(QStringLiteral("PQZJMBP_ID"), DataValue(postKey)))
        return;
    // Assigned only after the note is complete, so an exception from the store leaves the caller's
    // record as it was.
    note = noteOfRow(c, postKey);
}

TPvQjNoteInfoRec TdmNotes::noteOfRow(const DataCursor& c, std::int32_t postKey)
{
    // The cursor must already stand on the row of postKey, since every value is read from the
    // current row. This is the counterpart of saveMessageRow.
    TPvQjNoteInfoRec built;
    built.Id = std::int32_t(c.asInteger(QStringLiteral("PQZJMBP_PQZJN_ID")));
    built.Content = c.asString(QStringLiteral("PQZJN_CONTENT"));
    built.Priority = static_cast<std::uint8_t>(c.asInteger(QStringLiteral("PQZJN_PRIORITY")));
    built.OwnNote = c.asBoolean(QStringLiteral("PQZJN_OWN_NOTE"));
    TPvLkMicroBlogPostRec post;
    post.PostId = postKey;
    post.ServerPostId = c.asString(QStringLiteral("PQZJMBP_POST_ID"));
    post.NoteId = built.Id;
    post.AccountId = std::int32_t(c.asInteger(QStringLiteral("PQZJMBP_PQZJMBA_ID")));
    // The row does not store the host; it is looked up again from the account.
    post.HostId = serviceOf(post.AccountId).HostId;
    post.Sender.Id = std::int32_t(c.asInteger(QStringLiteral("PQZJMBP_SENDER_ID")));
    post.Sender.UserId = c.asString(QStringLiteral("SenderUserId"));
    post.Sender.Username = c.asString(QStringLiteral("SenderUsername"));
    post.Sender.DisplayName = c.asString(QStringLiteral("SenderDisplayName"));
    // A substitute picture is left out, so the record's picture stays empty as it was before
    // saving.
    if (!c.asBoolean(QStringLiteral("SenderUserPictureUseDefault")))
        post.Sender.Picture = c.asBytes(QStringLiteral("SenderUserPicture"));
    post.Receiver.Id = std::int32_t(c.asInteger(QStringLiteral("PQZJMBP_RECEIVER_ID")));
    post.Receiver.UserId = c.asString(QStringLiteral("ReceiverUserId"));
    post.Receiver.Username = c.asString(QStringLiteral("ReceiverUsername"));
    post.Receiver.DisplayName = c.asString(QStringLiteral("ReceiverDisplayName"));
    post.PostType = static_cast<std::uint8_t>(c.asInteger(QStringLiteral("PQZJMBP_POST_TYPE")));
    // The reply target is derived from the receiver: without a receiver name the message is no
    // reply, and all of ReplyTo stays unset, the post id included.
    if (!post.Receiver.Username.isEmpty()) {
        post.ReplyTo.UserId = post.Receiver.UserId;
        post.ReplyTo.Username = post.Receiver.Username;
        post.ReplyTo.PostId = c.asString(QStringLiteral("PQZJMBP_REPLY_POST"));
    }
    post.PostHTMLContent = c.asString(QStringLiteral("PostHTMLContent"));
    // Messages without HTML fall back to the plain text, so readers of this field find the content
    // either way.
    if (post.PostHTMLContent.isEmpty())
        post.PostHTMLContent = built.Content;
    if (!c.isNull(QStringLiteral("PQZJMBP_POST_TIME")))
        post.PostDateTime = c.asDateTime(QStringLiteral("PQZJMBP_POST_TIME"));
    post.Favourite = c.asString(QStringLiteral("PQZJMBP_FAVOURITE")) == QStringLiteral("Y");
    post.Source.Name = c.asString(QStringLiteral("PQZJMBS_NAME"));
    post.Source.URL = c.asString(QStringLiteral("PQZJMBS_URL"));
    post.PostStatus = static_cast<std::int16_t>(c.asInteger(QStringLiteral("PQZJMBP_POST_STATUS")));
    post.Retweet.PostId = c.asString(QStringLiteral("OriginalRetweetPostID"));
    post.Retweet.Content = c.asString(QStringLiteral("OriginalRetweetContent"));
    post.Retweet.HTMLContent = c.asString(QStringLiteral("OriginalRetweetHTMLContent"));
    post.Retweet.Sender.Id = std::int32_t(c.asInteger(QStringLiteral("OriginalRetweetSenderId")));
    post.Retweet.Sender.UserId = c.asString(QStringLiteral("OriginalRetweetSenderUserId"));
    post.Retweet.Sender.Username = c.asString(QStringLiteral("OriginalRetweetSenderUsername"));
    post.Retweet.Sender.DisplayName = c.asString(QStringLiteral("OriginalRetweetSenderDisplayName"));
    post.Retweet.Sender.PictureURL = c.asString(QStringLiteral("OriginalRetweetSenderUserPictureURL"));
    if (!c.isNull(QStringLiteral("OriginalRetweetDateTime")))
        post.Retweet.DateTime = c.asDateTime(QStringLiteral("OriginalRetweetDateTime"));
    // Null means that no picture of the original author was stored.
    if (!c.isNull(QStringLiteral("OriginalRetweetSenderUserPicture")))
        post.Retweet.Sender.Picture = c.asBytes(QStringLiteral("OriginalRetweetSenderUserPicture"));
    built.Posts.append(post);
    // Comes last, when the record already has its id and its post. It asks the store, so even a
    // note built from a row needs the database and may throw.
    LoadNoteDetails(built);
    return built;
}

bool TdmNotes::deleteFirstHolding(bool archive, const QString& fields, const std::vector<DataValue>& key)
{
    // The timeline is left out because it repeats messages of the other lists; DeleteMessageRow
    // handles it separately. The search ends at the first list that holds the key.
    for (const int kind : {PvMicroBlogListKind::MyMessages, PvMicroBlogListKind::Replies, PvMicroBlogListKind::DirectMessages,
                           PvMicroBlogListKind::AllFriends}) {
        DataCursor& c = GetMessageDataSet(archive, kind);
        // Made anew for each list, so its controls are on again before the next list is searched,
        // and also on the early return.
        const ControlsDisabled quiet(c);
        if (c.locate(fields, key)) {
            c.deleteRecord();
            return true;
        }
    }
    return false;
}

void TdmNotes::DeleteMessageRow(bool archive, const QString& serverPostId, std::int32_t accountId)
{
    // The server's post id is matched together with the account, because two accounts can both
    // have received the same post.
    const QString key = QStringLiteral("PQZJMBP_POST_ID;PQZJMBP_PQZJMBA_ID");
    const std::vector<DataValue> values{DataValue(serverPostId), DataValue(accountId)};
    deleteFirstHolding(archive, key, values);
    // The timeline holds its own copy of the row, so it is cleaned whether or not one of the other
    // lists had the message.
    DataCursor& timeline = GetMessageDataSet(archive, PvMicroBlogListKind::Timeline);
    const ControlsDisabled quiet(timeline);
    if (timeline.locate(key, values))
        timeline.deleteRecord();
}

void TdmNotes::DeleteMessageRowById(std::int32_t postKey, bool archive)
{
    // Works with the local key and covers the four lists only; a timeline row stays.
    deleteFirstHolding(archive, QStringLiteral("PQZJMBP_ID"), {DataValue(postKey)});
}

void TdmNotes::focusedHomepage(bool sender, QString& url)
{
    // Cleared first, so each early return gives an empty address and not the caller's old one.
    url.clear();
    const DataCursor& c = *cdsMicroBlogPost;
    if (c.isEmpty())
        return;
    const QString side = sender ? QStringLiteral("Sender") : QStringLiteral("Receiver");
    const QString userName = c.asString(side + QStringLiteral("Username"));
    if (userName.isEmpty() || !MessageServices.UserHomepage)
        return;
    // The host is that of the last LoadMessages call, not one looked up from this row, so the
    // focused message should belong to the same service.
    url = MessageServices.UserHomepage(m_lastService.HostId, c.asString(side + QStringLiteral("UserId")),
                                       c.asString(side + QStringLiteral("DisplayName")), userName);
}

void TdmNotes::GetFocusedSenderHomepage(QString& url)
{
    focusedHomepage(true, url);
}

void TdmNotes::GetFocusedReceiverHomepage(QString& url)
{
    focusedHomepage(false, url);
}

void TdmNotes::GetFocusedStatusPermalink(QString& url)
{
    url.clear();
    const DataCursor& c = *cdsMicroBlogPost;
    // The sender's user name is required as for homepages; without it or without the callback the
    // address stays empty.
    if (c.isEmpty() || c.asString(QStringLiteral("SenderUsername")).isEmpty() || !MessageServices.StatusPermalink)
        return;
    url = MessageServices.StatusPermalink(m_lastService.HostId, c.asString(QStringLiteral("SenderUserId")), c.asString(QStringLiteral("PQZJMBP_POST_ID")),
                                          c.asString(QStringLiteral("SenderDisplayName")), c.asString(QStringLiteral("SenderUsername")));
}

std::int32_t TdmNotes::GetFocusedPostNoteId() const
{
    // 0 means that no message is focused.
    return cdsMicroBlogPost->isEmpty() ? 0 : std::int32_t(cdsMicroBlogPost->asInteger(QStringLiteral("PQZJMBP_PQZJN_ID")));
}

void TdmNotes::GetStatusPermalink(std::int32_t accountId, const QString& userId, const QString& postId, const QString& displayName,
                                  const QString& userName, QString& url)
{
    url.clear();
    // Takes the host from the given account, so unlike the focused variant it does not depend on
    // an earlier LoadMessages.
    if (MessageServices.StatusPermalink)
        url = MessageServices.StatusPermalink(serviceOf(accountId).HostId, userId, postId, displayName, userName);
}
