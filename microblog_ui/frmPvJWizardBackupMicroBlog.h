#pragma once
// Refreshes the stored list of people an account follows, or of its followers, with their pictures.
// The list is a hub task; each saved user's picture arrives afterwards as one hub event. The wizard
// takes the hub's friend-list events over while it exists and acts only on its own task and account.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/frmPvQjWizard.h"

#include <cstdint>

class QLabel;
class QProgressBar;
class QRadioButton;
struct TPvLkMicroBlogRetriveFriendListCompleteRec;

class TfrmPvJWizardBackupMicroBlog : public TfrmPvQjWizard {
    Q_OBJECT
public:
    enum : int {
        kPageMain = 0,
        kPageProgress = 1,
        kPageSelectAccount = 2,
        kPageSummary = 3,
    };
    // Mode: what the wizard is doing now.
    enum : std::uint8_t {
        kModeFollowing = 1,
        kModeFollowingPictures = 2,
        kModeFollowers = 3,
        kModeFollowerPictures = 4,
    };

    explicit TfrmPvJWizardBackupMicroBlog(QWidget* parent = nullptr);
    ~TfrmPvJWizardBackupMicroBlog() override;

    // Mode 1 refreshes the following list, 3 the follower list; starts at once and shows the form
    // modally. True when it ended with OK.
    bool Run(std::int32_t AccountId, std::uint8_t Mode);

    // ---- what the hub's events call (the wizard sets them up itself)
    void UserGroupBackupComplete(const TPvLkMicroBlogRetriveFriendListCompleteRec& rec);
    void UserGroupProgress(std::int32_t position);
    void UserPictureDownloaded(std::int32_t accountId);

    // ---- state (read by tests)
    TPvLkMicroBlogAccountRec Account;
    std::int32_t TaskId = 0; // the running list task; 0 when none runs
    std::uint8_t Mode = 0;
    bool RunFromAccount = false; // opened by the account module: the end closes at once
    bool CountStage = false;     // mode 3's first task: the follower count
    bool Terminating = false;    // Cancel pressed while a list task runs

    // ---- page 0 (not used by the flow)
    QRadioButton* rbMessages = nullptr;
    QRadioButton* rbFriends = nullptr;
    QRadioButton* rbFollowers = nullptr;
    QLabel* lblMessages = nullptr;
    QLabel* lblFriends = nullptr;
    QLabel* lblFollowers = nullptr;
    // ---- page 1
    QWidget* cxtsProgress = nullptr;
    QProgressBar* aniProgress = nullptr; // the animation: busy while a task runs
    QLabel* lblStatus = nullptr;
    QProgressBar* pbProgress = nullptr;
    // ---- page 2 (not used), 3
    QWidget* cxtsSelectAccount = nullptr;
    QWidget* cxtsSummary = nullptr;
    QLabel* lblCongratulations = nullptr;

protected:
    void reject() override;

private:
    void start();
    void cancelPressed();
    void nextPressed();
    void setAnimation(bool on);
    void startFollowers();
    void beginPictures(std::int32_t count);
    void finished();
    void closeCancelled();
};
