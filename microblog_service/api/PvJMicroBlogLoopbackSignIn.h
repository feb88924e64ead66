#pragma once
// The loopback listeners of sign-ins in progress, kept by request token across jobs: the
// request-token job opens one, the access-token job of that token takes it. Meanwhile a thread of
// its own answers the browser, so the answer is caught however late the second job starts. A
// listener closes when its answer came, its sign-in is dropped, or the time-out passes.
#include "web_service_base/PvLoopbackListener.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TPvJMicroBlogLoopbackSignIns {
public:
    enum class Outcome { Approved, Denied, TimedOut, Cancelled, Unknown };

    // One registry for the process.
    static TPvJMicroBlogLoopbackSignIns& Instance();
    ~TPvJMicroBlogLoopbackSignIns();

    // Keeps the listening listener for the token; it answers until timeoutMs have passed.
    void Keep(const QString& token, std::unique_ptr<TPvLoopbackListener> listener, int timeoutMs);
    // Takes the token's sign-in and waits for its answer; the verifier of an approval (empty when
    // the service sends none). Unknown when no sign-in of the token waits (never kept, taken,
    // dropped or long expired).
    Outcome TakeAnswer(const QString& token, const std::function<bool()>& cancelled, QString& verifier);
    // The job that prepared the sign-in: cancelling it drops the sign-in.
    void BindTask(const QString& token, std::int32_t taskId);
    void DropTask(std::int32_t taskId);
    void Drop(const QString& token);
    void DropAll();
    // Sign-ins kept and not yet taken.
    int Count();

    // The time-out of a sign-in: the setting SignInTimeout in milliseconds, else five minutes.
    static int TimeoutMs(const QString& setting);

private:
    TPvJMicroBlogLoopbackSignIns();
    struct Entry;
    struct State;
    // Takes the sign-ins the predicate names out of the registry and stops them outside its lock
    // (a stop joins the sign-in's thread); with `keep` set, that entry is added under the same lock.
    // The count of sign-ins left.
    int dropWhere(const std::function<bool(const QString& token, Entry& entry)>& drop, const QString& keepToken = {},
                  std::shared_ptr<Entry> keep = {});
    std::unique_ptr<State> m_state;
};
