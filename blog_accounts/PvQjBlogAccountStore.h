#pragma once
// Blog accounts and their blog lists in the open database: for now only what the community account
// needs (blog account 1 on the community host).
#include "companion/PvQjDBTask/PvQjBlogAccountRecords.h"
#include "task_hub/PvJCommunityRecords.h"

#include <QString>
#include <vector>

class TdmQessikDB;

class TPvQjBlogAccountStore {
public:
    explicit TPvQjBlogAccountStore(TdmQessikDB& db) : m_db(db) {}

    // Writes the account as blog account 1 on the community host, with its journals as blog lists
    // (and their categories and labels), in one transaction. A stored account is updated, never
    // duplicated; lists, categories and labels are matched by their service ids and names, and
    // nothing already stored is removed (posts refer to it). The password is stored sealed with
    // the database's passkey. isNew only says what the caller believes; a row that exists is
    // updated either way. False with the reason when nothing was saved.
    bool SaveCommunityAccount(const TPvQjBlogAccountInfoRec& account, const std::vector<TPvLkCommunityBlogRec>& blogs,
                              bool isNew, QString& error);

    // Reads one account with its password opened; false (error empty) when there is none.
    bool GetAccount(int accountId, TPvQjBlogAccountInfoRec& account, QString& error);

    // The blog-list kind stored for a journal kind of the community service.
    static int ListKindOf(int journalKind) { return journalKind == 1 ? 2 : journalKind == 2 ? 3 : 1; }

    static constexpr int kCommunityAccountId = 1;

private:
    TdmQessikDB& m_db;
};
