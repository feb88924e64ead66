/*
 * Checks that the first TPvJLibSys with a given identity becomes the first instance, and that a
 * later one sees itself as second and wakes the first. The fixture points the runtime folder
 * variable at a temporary folder, so the tests do not meet an instance running in the user's
 * session. The wake-up is awaited by running the event loop, so a handler must be set before the
 * second object is made and the loop pumped afterwards.
 */
#include "core/PvJLibSys.h"
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_old); }

    // Runs events until the condition holds or the time is up. It reports nothing on a timeout, so
    // callers check the awaited value afterwards.
    static void pumpUntil(const std::function<bool()>& done, int ms = 5000)
    {
        QDeadlineTimer t(ms);
        while (!done() && !t.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    pvtest::TempFolder m_runtime;
    QByteArray m_old;
};

TEST_F(SingleInstance, SecondInstanceWakesTheFirstAndMustEnd)
{
    TPvJLibSys first(kPvJotaraInstanceIdentity);
    ASSERT_TRUE(first.IsFirstInstance());
    EXPECT_FALSE(first.IsSecondInstance());
    int woken = 0;
    first.SetWakeUpHandler([&](int msg) {
        EXPECT_EQ(msg, kWakeUpMessage);
        ++woken;
    });

    TPvJLibSys second(kPvJotaraInstanceIdentity);
    EXPECT_TRUE(second.IsSecondInstance());
    EXPECT_FALSE(second.IsFirstInstance());
    pumpUntil([&] { return woken > 0; });
    EXPECT_EQ(woken, 1);
}

TEST_F(SingleInstance, EmptyIdentitySkipsTheCheck)
{
    // Both objects live at the same time with the same empty identity, yet neither counts as first
    // or second.
    TPvJLibSys a(QString{});
    TPvJLibSys b(QString{});
    EXPECT_FALSE(a.IsFirstInstance());
    EXPECT_FALSE(b.IsSecondInstance());
}

TEST_F(SingleInstance, AfterTheFirstEndsTheNextStartIsFirst)
{
    {
        // The inner scope destroys the first object before the next one is built.
        TPvJLibSys first(kPvJotaraInstanceIdentity);
        ASSERT_TRUE(first.IsFirstInstance());
    }
    TPvJLibSys next(kPvJotaraInstanceIdentity);
    EXPECT_TRUE(next.IsFirstInstance());
}

TEST_F(SingleInstance, StaleFilesOfACrashedInstanceDoNotBlock)
{
    // A crash leaves the lock file and the socket file behind, but no lock is held.
    const QString base = TPvJLibSys::RuntimeFolder() + "/" + kPvJotaraInstanceIdentity;
    // These files are made by hand before any object exists, so nothing holds a lock on them. The
    // new instance must still become first and be reachable by the second.
    ASSERT_TRUE(pvtest::writeFile(base + "MUTEX.lock", "123"));
    ASSERT_TRUE(pvtest::writeFile(base + ".sock", ""));
    TPvJLibSys first(kPvJotaraInstanceIdentity);
    EXPECT_TRUE(first.IsFirstInstance());
    int woken = 0;
    first.SetWakeUpHandler([&](int) { ++woken; });
    TPvJLibSys second(kPvJotaraInstanceIdentity);
    EXPECT_TRUE(second.IsSecondInstance());
    pumpUntil([&] { return woken > 0; });
    EXPECT_EQ(woken, 1);
}

} // namespace
