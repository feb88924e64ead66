#pragma once
// The note store over the library's connection. Values are always bound as parameters.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QSqlDatabase>
#include <functional>

namespace pv::dbtask {

// What the note store needs of the library's session.
struct NoteStoreAccess {
    std::function<QSqlDatabase()> db;
    std::function<bool()> inBatch; // the caller's batch holds the transaction
    // The mark of the messages stored since this sign-in; 0 until the first is stored.
    std::function<std::int64_t&()> latestBatch;
    // Runs one store call; a failure goes into the result.
    std::function<void(TPvQjExecResultRec&, const std::function<void()>&)> run;
};

pv::IntfPtr<IPvQjDBTaskNote> makeNoteStore(NoteStoreAccess access);

// The post types a message list kind holds (1 updates, 2 conversation, 3 private, 4 own); empty for
// every type (kind 5, the timeline).
QList<int> microBlogPostTypesOf(int listKind);

} // namespace pv::dbtask
