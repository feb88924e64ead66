#pragma once
// The job list of the network task hub.
#include <set>

class TdmQeTaskTaskMaintenance {
public:
    // The listed jobs whose status is not Scheduled.
    int GetWaitingTaskCount() const { return WaitingTaskCount; }
    // Resumes every listed job whose category (1 posts, 2 comments, 3 microblog) is not in the set.
    void ResumeTasksExceptCategories(const std::set<int>& categories) { ++ResumeCount; }

    int WaitingTaskCount = 0;
    int ResumeCount = 0;
};
