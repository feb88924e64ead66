#pragma once
// The program's objects in this process, made by its own start-up sequence and signed in to a copy of
// the template database that holds 20 blog accounts with 10 blog lists each and entries to share.
// The first blog list of every account speaks to a loopback server that takes connections and never
// answers, so the posts handed to the blog service stay on their way and nothing leaves the machine.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace pvtest {
class TempDatabase;
class BlogPeer;
} // namespace pvtest

namespace pvbench {

class SilentListener;

inline constexpr int kAccounts = 20;
inline constexpr int kBlogsPerAccount = 10;
// Blog lists 1 to 200; account n (0 based) holds 1 + n * 10 to 10 + n * 10.
inline constexpr std::int32_t kFirstAccountId = 30001;
inline constexpr std::int32_t kFirstHostId = 20001;

class PublishingSession {
public:
    PublishingSession();
    ~PublishingSession();
    PublishingSession(const PublishingSession&) = delete;
    PublishingSession& operator=(const PublishingSession&) = delete;

    QString databasePath() const;
    // Adds count entries as stored rows (title "Entry <id>"), lets the entry list read them again and
    // returns their ids.
    std::vector<std::int32_t> addStoredEntries(int count);
    // Writes an entry in the editor's article task (a title and a paragraph) and saves it; its id.
    // Throws std::runtime_error when it cannot.
    std::int32_t writeEntry(const QString& title, const QString& text);
    // An account with one blog list on the blog peer, saved as the account wizard saves it; the
    // blog-list data is read again. Its blog-list id.
    std::int32_t addPeerBlog(const QString& xmlrpc, const QString& user, const QString& password);

    // Message boxes shown while the figures were taken ("text" each).
    QStringList messages;

private:
    std::unique_ptr<pvtest::TempDatabase> m_file;
    std::unique_ptr<SilentListener> m_silent;
    std::int32_t m_nextEntryId = 100001;
};

} // namespace pvbench
