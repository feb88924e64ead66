#pragma once
// The FTP accounts.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmFTPAccounts {
public:
    TdmFTPAccounts() = default;
    TdmFTPAccounts(const TdmFTPAccounts&) = delete;
    TdmFTPAccounts& operator=(const TdmFTPAccounts&) = delete;
    // The data-load step after a database was opened.
    void Reload() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmFTPAccounts* dmFTPAccounts;
