#pragma once
// The stored FTP accounts in memory for the pickers and grids of other forms: one table read from the
// FTP account table, completed by a "None" row, and cursors over those very rows, each with a filter
// of its own. Only reads: the online storage wizard changes accounts through the store.
// Created by the start-up sequence without owner, loaded after sign-in; main thread.
#include <memory>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TdmFTPAccounts {
public:
    TdmFTPAccounts();
    ~TdmFTPAccounts();
    TdmFTPAccounts(const TdmFTPAccounts&) = delete;
    TdmFTPAccounts& operator=(const TdmFTPAccounts&) = delete;

    // The data-load step after a database was opened.
    void Reload();
    // Reads the accounts of the open database and makes every view again. A failure of the read
    // reaches the caller (the rows are gone then); bound views repaint once in any case.
    void LoadFTPAccounts();
    // Appends the "None" row (id -1) after the stored ones; the load uses it.
    void AppendNoneAccount();

    // Columns: PQZJF_ID, PQZJF_NAME, PQZJF_HOSTNAME, PQZJF_USERNAME, PQZJF_PASSWORD (as stored,
    // sealed), PQZJF_PORT, PQZJF_REMOTE_PATH, PQZJF_URL_LINK, IsPermanent, IsDefault.
    std::shared_ptr<pv::DataTable> FTPAccountTable;
    std::unique_ptr<pv::DataCursor> cdsFTPAccount;                // stored accounts
    std::unique_ptr<pv::DataCursor> cdsFTPAccountCloneFileUpload; // stored accounts
    std::unique_ptr<pv::DataCursor> cdsFTPAccountMaintenance;     // stored permanent accounts
    std::unique_ptr<pv::DataCursor> cdsFTPAccountCloneCombo;      // stored accounts and "None"
    std::unique_ptr<pv::DataCursor> cdsFTPAccountPostAlert;       // stored accounts and "None"
};

// Set while the object exists.
extern TdmFTPAccounts* dmFTPAccounts;
