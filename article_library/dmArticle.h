#pragma once
// The article data: collections, lists and the unsaved-article set.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmQessikDB;

class TdmArticle {
public:
    TdmArticle() = default;
    TdmArticle(const TdmArticle&) = delete;
    TdmArticle& operator=(const TdmArticle&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;

    // Schema version steps, on the session transaction of db (the engine commits them with the
    // stored version). The collection seeds add only the built-in collections that are missing.
    static void SeedBuiltInGroups(TdmQessikDB& db);   // 1: collections -1 to -8
    static void AddVersion9Groups(TdmQessikDB& db);   // 9: "Unclassified Entries", "My Notes"
    static void AddDraftsGroup(TdmQessikDB& db);      // 14: "My Drafts"
    static void UpgradeVersion17(TdmQessikDB& db);    // a new GUID for every article
    static void UpgradeVersion18(TdmQessikDB& db);    // keywords into tags, draft folders moved
    static void RegisterVersionSteps();

    static constexpr int kUnclassifiedId = -2;
    static constexpr int kDraftsId = -10;
};

// Set while the object exists.
extern TdmArticle* dmArticle;
