#pragma once
// The publish controller: the one object through which the program publishes entries to blogs and
// removes posts from them. It runs the "Publish Post" wizard, hands the request to the network hub
// and owns the in-memory task list of blog-post tasks. Main thread only; it never waits.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvJPublishRequest.h"
#include "core/ui/PvJArticleTitleInfo.h"
#include "foundation/PvLkTypeSubSystem.h"
#include "publishing/PvLkTaskList.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
struct TPvLkRunningPostTaskRec;

// The controller's private message: a task of the list finished (WParam the flag, the key as payload).
inline constexpr int kMsgBlogTaskFinished = 3345;

// The primary blog of a publish request: its blog-list id and its index in the targets (-1 none).
struct TPvJPrimaryBlogRec {
    std::int32_t BlogListId = 0;
    std::int32_t Index = -1;
};

// What the wizard is given and gives back (the wizard's Execute arguments in one record).
struct TPvJPublishWizardArgs {
    std::uint8_t MediaFlag = 0;
    std::int32_t Count = 0;
    TPvJPublishTargetInfoArray Targets;
    TPvJPublishBlogListInfoArray BlogListInfos;
    std::uint8_t DraftMode = 2; // in: 0 drafts, 1 not, 2 mixed; out: 0 box checked, 1 unchecked, 2 grayed
    TPvJPrimaryBlogRec PrimaryBlog;
    TPvJBlogSignatureRec Signature;
    std::uint8_t BrowseFlag = 0;
    std::int32_t IntervalMinutes = 0;
};

class TPvJBlogTaskController {
public:
    TPvJBlogTaskController();
    ~TPvJBlogTaskController();
    TPvJBlogTaskController(const TPvJBlogTaskController&) = delete;
    TPvJBlogTaskController& operator=(const TPvJBlogTaskController&) = delete;

    // After sign-in: stores the hub hooks and signs the controller's database-task instance in.
    void Initialize(const TPvQjDBAuthenticateToken& token);

    // One entry: targets empty are filled from the entry's blog lists; true when a request went to
    // the hub. Exceptions of the wizard and of the hub travel to the caller.
    bool PublishArticle(QWidget* owner, std::int32_t articleId, const QString& title, std::uint8_t articleType,
                        std::uint8_t draftMode, TPvJPublishTargetInfoArray& targets, TPvJPublishBlogListInfoArray& blogListInfos,
                        std::uint8_t extraFlag = 0);
    // Several entries. draftMode: 0 the entries are drafts, 1 they are not, 2 mixed.
    bool ShowPublishWizard(QWidget* owner, TPvLkArticleToPostArray articles, std::uint8_t draftMode, TPvJPrimaryBlogRec& pingbackList,
                           TPvJPublishTargetInfoArray& targets, TPvJPublishBlogListInfoArray& blogListInfos,
                           std::uint8_t extraFlag = 0);
    void DeleteArticlePosts(const TPvJArticleTitleInfoArray& articles);
    void DeletePost(std::int32_t articleId, std::int32_t blogListId);
    bool FindRunningPostTask(std::int32_t articleId, std::int32_t blogListId, TPvLkRunningPostTaskRec& info);
    // Asked by the job list before it restarts jobs: true, targets left as they are.
    bool ConfirmRepublish(TPvJPublishTargetInfoArray& targets, TPvJPublishBlogListInfoArray& blogListInfos,
                          const TPvLkArticleToPostArray& articles);
    bool ArticlesContainMedia(const TPvLkArticleToPostArray& articles);
    // Enters and leaves the unit's lock.
    void Synchronize(std::int32_t value);

    IPvLkTaskList* GetTaskList() const;
    std::function<void(const TPvLkTaskListCountRec&)> OnTaskListChanged;
    std::function<void()> OnBeginTaskUpdate;
    std::function<void()> OnEndTaskUpdate;

    // The wizard run; tests and the program may replace it (the default shows the real wizard).
    using WizardRunner = std::function<bool(QWidget* owner, TPvJPublishWizardArgs& args)>;
    WizardRunner RunWizard;
    // The "BrowseAfterPublish" option (default: read from the program's options file).
    std::function<bool()> BrowseAfterPublishOption;
    // Hands the confirmed request to the hub (default: the program's hub's UIPublishPost, with
    // NoSchedule 0); a caller may wrap it to see what is sent.
    std::function<void(const TPvLkNMPublishBlogToRec& request)> SendPublishRequest;

    // The hub hooks (public for the hub's callers and tests).
    void HandleTaskStatusQuery(const TPvLkTaskKeyRec& key, std::int32_t flag, std::uint8_t& result);
    void HandleTaskFinishedNotice(const TPvLkTaskKeyRec& key, std::uint8_t flag);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Set while the object exists.
extern TPvJBlogTaskController* PvJBlogTaskController;
