#pragma once
// Publishing profiles of blog lists.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QList>
#include <cstdint>

class TdmQessikDB;

class TdmBlogListProfile {
public:
    TdmBlogListProfile() = default;
    TdmBlogListProfile(const TdmBlogListProfile&) = delete;
    TdmBlogListProfile& operator=(const TdmBlogListProfile&) = delete;
    void LoadProfiles() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;

    // Saves the visibility profile with the given blog lists through the blog-list store of db's
    // database-task instance.
    static void SaveCommunityVisibility(TdmQessikDB& db, const QList<std::int64_t>& blogListIds);
    // The blog lists of a profile, from the same store.
    static QList<std::int64_t> GetProfileBlogLists(TdmQessikDB& db, std::int64_t profileId);
    // Schema version step 6007: the blog lists of kind 1 become the visible ones, when there are any.
    static void UpgradeVersion6007(TdmQessikDB& db);
    static void RegisterVersionSteps();

    static constexpr std::int64_t kVisibilityProfileId = -10001;
    static constexpr int kVisibilityProfileKind = 3;
};

// Set while the object exists.
extern TdmBlogListProfile* dmBlogListProfile;
