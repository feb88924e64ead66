#pragma once
// Blog hosts, engines, accounts and blog lists.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmBloggingDB {
public:
    TdmBloggingDB() = default;
    TdmBloggingDB(const TdmBloggingDB&) = delete;
    TdmBloggingDB& operator=(const TdmBloggingDB&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmBloggingDB* dmBloggingDB;
