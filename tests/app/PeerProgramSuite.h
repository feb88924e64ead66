#pragma once
// A program suite beside the blog peer: the peer, a database copy with the unfiled collection and the
// program signed in on it, made once per suite and freed after it.
#include "ProgramStart.h"
#include "../editor/ArticleTestSupport.h"
#include "common/ProgramPath.h"
#include "core/db/DbTestSupport.h"
#include "peers/BlogPeerAccount.h"

#include <gtest/gtest.h>

namespace pvtest {

template <class Suite>
class PeerProgramSuite : public ::testing::Test {
protected:
    // False when the peer or the program did not come up (the tests then fail in their SetUp).
    static bool StartPeerAndProgram()
    {
        edtest::UseOwnHomeFolders();
        peer = new BlogPeer(programPath(PV_TEST_SOURCE_DIR "/../peers/blog-peer"));
        if (!peer->start())
            return false;
        database = new TempDatabase();
        addUnfiledCollection(database->path());
        return StartProgramOn(database->path(), programPath(PV_BIN_DIR));
    }
    // The suite's accounts are stored: the session starts on them.
    static void SessionReady()
    {
        LoadSession();
        started = true;
    }
    static void TearDownTestSuite()
    {
        if (dmQessikDB)
            FreeApplicationObjects();
        delete database;
        database = nullptr;
        delete peer;
        peer = nullptr;
    }

    static inline BlogPeer* peer = nullptr;
    static inline TempDatabase* database = nullptr;
    static inline bool started = false;
};

} // namespace pvtest
