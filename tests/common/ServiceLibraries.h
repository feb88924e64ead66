#pragma once
// Loads service libraries from the build's program folder, as the program does at start.
#include "common/ProgramPath.h"
#include "core/binder/PvJDLLBinder.h"

#include <initializer_list>

namespace pvtest {

inline void loadServiceLibraries(std::initializer_list<const char*> names)
{
    pv::setServiceLibraryFolder(programPath(PV_BIN_DIR));
    for (const char* name : names)
        LoadServiceLibrary(QString::fromLatin1(name));
}

// What an article task needs: the database task, the HTML engine and the system service.
inline void loadArticleTaskLibraries()
{
    loadServiceLibraries({"PvQjDBTask", "PvLkHTMLTask", "PvSystemService"});
}

// What an editor window needs besides: pictures, the program's resources and the internet service.
inline void loadEditorLibraries()
{
    loadArticleTaskLibraries();
    loadServiceLibraries({"PvLkImageRes", "PvInetService", "PvLkSystemRes"});
}

// Every library the task hub binds when it is made.
inline void loadTaskHubLibraries()
{
    loadServiceLibraries({"PvQjDBTask", "PvSystemService", "PvInetService", "PvLkPhotoEditorTask", "PvBlogService",
                          "PvMicroBlogService", "PvPhotoService"});
}

// A member placed before a hub member: loads what the hub binds before the hub is made.
struct TaskHubLibraries {
    TaskHubLibraries() { loadTaskHubLibraries(); }
};

} // namespace pvtest
