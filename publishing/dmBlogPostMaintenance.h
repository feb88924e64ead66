#pragma once
// Tells the views that show posts and comments when the hub changed one. Created by the start-up
// sequence without owner; its blog-post store is bound after sign-in. Main thread only.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvJSubject.h"

#include <cstdint>
#include <functional>
#include <memory>

// Five counts of one blog list's comments (kinds 3 and 7).
struct TPvJCommentCountsRec {
    std::int32_t BlogListId = 0;
    std::int32_t Value2 = 0;
    std::int32_t Approved = 0;
    std::int32_t Pending = 0;
    std::int32_t Spam = 0;
};

// An observer of the post notices; events left empty are skipped.
class TPvJBlogPostObserver : public TPvJObserver {
public:
    std::function<void(const TPvJCommentCountsRec& counts, std::intptr_t arg)> OnCommentStatistic;
    std::function<void(const TPvJCommentCountsRec& counts, std::intptr_t arg)> OnCommentCountsAdded;
    std::function<void(const TPvQjDBBlogPostRec& info, std::intptr_t arg)> OnPostPropertyChanged;
    std::function<void(std::int32_t commentId, std::uint8_t status)> OnCommentStatusChanged;
    std::function<void(std::int32_t commentId, std::int16_t taskStatus)> OnCommentTaskStatus;
    std::function<void(std::int32_t commentId, std::intptr_t arg)> OnCommentDeleted;
};

class TdmBlogPostMaintenance {
public:
    TdmBlogPostMaintenance();
    ~TdmBlogPostMaintenance();
    TdmBlogPostMaintenance(const TdmBlogPostMaintenance&) = delete;
    TdmBlogPostMaintenance& operator=(const TdmBlogPostMaintenance&) = delete;

    // Binds the blog-post store of the program's database-task instance (when there is one).
    void LoadData();
    // Binds the given store instead (tests, and callers with their own instance).
    void LoadData(const pv::IntfPtr<IPvQjDBTask>& db);

    void NotifyPostPropertyChanged(const TPvQjDBBlogPostRec& info);
    // The store calls raise the store's message on failure; no notice follows then.
    void CommentDeleted(std::int32_t commentId);
    void RefreshCommentStatistic(std::int32_t blogListId);
    void NotifyCommentCountsAdded(const TPvJCommentCountsRec& counts);
    void SetCommentStatus(std::int32_t commentId, std::uint8_t status);
    void NotifyCommentTaskStatus(std::int32_t commentId, std::int16_t taskStatus);

    void AttachObserver(TPvJBlogPostObserver* observer);
    void DetachObserver(TPvJBlogPostObserver* observer);

    // How often the data was loaded.
    int LoadCount = 0;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Set while the object exists.
extern TdmBlogPostMaintenance* dmBlogPostMaintenance;
