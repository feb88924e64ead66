#pragma once
// Fills the task hub's microblog host with the program's data modules: the notes module, the note tag
// tree and the microblog account data (straight from the session's store while that module is absent).
#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include <functional>

class TdmQeTaskManager;

class TPvJTaskHubMicroBlogHost : public IPvJQeTaskMicroBlogHost {
public:
    // The session's database-task instance and passkey; empty before sign-in.
    using Session = std::function<bool(pv::IntfPtr<IPvQjDBTask>& db, QString& passkey)>;
    explicit TPvJTaskHubMicroBlogHost(Session session);

    bool HasNotesModule() override;
    void RefreshNotePost(std::int32_t noteId, std::int32_t accountId, bool failed) override;
    void RemoveMicroBlogPost(std::int32_t noteId, const TPvLkMicroBlogPostRec& post, bool keepNote) override;
    void RefreshNote(std::int32_t noteId) override;
    void AddPostCounts(const TPvJMicroblogAccountPostStatisticRec& counts) override;
    void RefreshTags() override;

    bool HasAccountData() override;
    bool GetAccount(std::int32_t accountId, bool withServerInfo, TPvLkMicroBlogAccountRec& account) override;
    std::int32_t FindNoteOfPost(std::int32_t accountId, const QString& serverPostId) override;
    bool FollowerCountChanged(std::int32_t accountId, std::int32_t count) override;
    bool SetFollowerCount(std::int32_t accountId, std::int32_t count) override;
    QByteArray LoadUserPicture(std::int32_t accountId, const QString& serverUserId) override;
    bool DeleteFriend(std::int32_t accountId, const QString& serverUserId) override;
    bool SaveFriend(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendRec& user) override;
    void MergeFriendList(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendArray& users,
                         TPvLkMicroBlogFriendArray& needDetails) override;
    bool SaveUserDetail(const TPvLkMicroBlogFriendRec& user, std::int32_t accountId) override;
    void SetLatestStatusIds(std::int32_t accountId, int listKind, const QString& newestId, double newestDate) override;
    // The entry drawn by the program's article manager in its own kind's editor, as a PNG.
    std::uint8_t RenderArticleToPicture(std::int32_t articleId, const QString& text, const QString& fileName, QString& error) override;
    void LoadImageResStreamPair(QIODevice* stream0, QIODevice* stream1) override;
    QString GetArticleEditorFontName() override;

private:
    // The microblog-account store of the session; empty before sign-in.
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store(QString* passkey = nullptr);
    Session m_session;
};

// At start-up, after the hub is made: the hub's microblog completions reach the program's modules
// (the session of dmQessikDB). Disconnect before the hub goes.
void PvJConnectTaskHubMicroBlog(TdmQeTaskManager& hub);
void PvJDisconnectTaskHubMicroBlog(TdmQeTaskManager& hub);
