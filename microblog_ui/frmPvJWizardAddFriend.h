#pragma once
// Follows, or stops following, one user of a microblog account. The request is a hub task; the
// wizard takes the hub's follow-complete event over while it exists and acts only on its own task.
#include "core/ui/frmPvQjWizard.h"
#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QProgressBar;

class TfrmPvJWizardAddFriend : public TfrmPvQjWizard {
    Q_OBJECT
public:
    enum : int {
        kPageMain = 0,
        kPageProgress = 1,
        kPageResult = 2,
    };

    explicit TfrmPvJWizardAddFriend(QWidget* parent = nullptr);
    ~TfrmPvJWizardAddFriend() override;

    // Follow or stop following Info.Friend for Info.Account. Without the friend's user id the
    // user-name page asks for the name; with one the request starts at once. Shows the form
    // modally; true when it ended with OK.
    bool Run(const TPvLkFollowFriendInfoRec& Info, bool Follow);

    // What the hub's event calls (the wizard sets it up itself).
    void FollowComplete(const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec& rec);

    // ---- state (read by tests)
    TPvLkFollowFriendInfoRec FriendInfo;
    bool FollowFriend = true;
    std::int32_t TaskId = 0; // the running request; 0 when none runs

    // ---- page 0
    QLabel* lblUsername = nullptr;
    QLabel* lblDescription = nullptr;
    QLineEdit* edUsername = nullptr;
    // ---- page 1, 2
    QWidget* cxtsProgress = nullptr;
    QProgressBar* aniProgress = nullptr; // the animation: busy while the request runs
    QLabel* lblStatus = nullptr;
    QWidget* cxtsResult = nullptr;

private:
    void showUserNamePage();
    void nextPressed();
    void startRequest();
    void setAnimation(bool on);
};
