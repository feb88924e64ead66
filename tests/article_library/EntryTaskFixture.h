#pragma once
// A signed-in database with entries saved through real article tasks, and new tasks on it: what the
// browser, search and import tests share. The task libraries are loaded as the program loads them.
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "editor/PvQjArticleTask.h"
#include "editor/PvQjArticleTaskProperties.h"
#include "platform/DateTime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <functional>
#include <QSqlQuery>
#include <QWidget>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace pvtest {

// Runs the main thread's events until the condition holds; a guard against a hang, not a measure.
inline bool WaitFor(const std::function<bool()>& condition, int guardMs = 120000)
{
    QDeadlineTimer guard(guardMs);
    while (!condition()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline void LoadEntryTaskLibraries()
{
    static const bool loaded = [] {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        for (const char* lib : {"PvQjDBTask", "PvLkHTMLTask", "PvSystemService"})
            LoadServiceLibrary(QString::fromLatin1(lib));
        return true;
    }();
    (void)loaded;
}

class EntryTaskFixture {
public:
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> dbTask = newDBTask();
    TPvQjDBAuthenticateToken token;
    QWidget panel;

    EntryTaskFixture()
    {
        LoadEntryTaskLibraries();
        EXPECT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        pvtest::addUnfiledCollection(file.path());
        panel.resize(600, 400);
    }

    pv::IntfPtr<TPvQjArticleTask> NewTask()
    {
        auto task = pv::makeIntf<TPvQjArticleTask>();
        task->Initialize(token);
        task->SetContainers({{&panel, 1}});
        return task;
    }

    // A new rich-text entry with the text, saved; its id.
    std::int32_t SaveEntry(const QString& title, const QString& text)
    {
        auto task = NewTask();
        task->New(1, 0, -2, pv::Today());
        task->LoadContentIntoEditor(true);
        task->InsertText(text, false);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        p->SetTitle(title);
        EXPECT_TRUE(task->Save());
        const std::int32_t id = p->GetArticleId();
        task->Finish();
        return id;
    }

    QStringList Rows(const QString& sql)
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("rows"));
        pv::fb::Error error;
        EXPECT_TRUE(pv::fb::openConnection(c, file.path(), &error));
        const QStringList rows = queryRows(c, sql);
        pv::fb::closeConnection(c);
        return rows;
    }
};

} // namespace pvtest
