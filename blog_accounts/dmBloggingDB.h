#pragma once
// Blog hosts, engines, accounts and blog lists.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QString>

class TdmQessikDB;

class TdmBloggingDB {
public:
    TdmBloggingDB() = default;
    TdmBloggingDB(const TdmBloggingDB&) = delete;
    TdmBloggingDB& operator=(const TdmBloggingDB&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;

    // Schema version steps, on the session transaction of db.
    static void UpgradeVersion15(TdmQessikDB& db); // a new GUID for every blog post
    // 18: the blog lists of the accounts on the outside blog host (id 1) get their post-feed
    // address, built from the list identifier, as identifier.
    static void UpgradeVersion18(TdmQessikDB& db);
    static void RegisterVersionSteps();

    static QString BlogFeedAddress(const QString& listId);
    static constexpr int kFeedBlogHostId = 1;
    static inline const QString kFeedHostName = QStringLiteral("www.blogger.com");
};

// Set while the object exists.
extern TdmBloggingDB* dmBloggingDB;
