#pragma once
// "Send To": where a microblog message goes. Either target accounts, each with an optional time
// to publish and an interval for the messages after the first, or, for a reply or a direct
// message, one account and users of it found by typing. The result goes into the caller's
// TPvJSelectedRecipientInfo. Made for one use and freed by its caller.
#include "core/ui/frmPvQjWizard.h"
#include "microblog_ui/PvJSelectedRecipientInfo.h"
#include "microblog_ui/framMicroblogAccount.h"

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;
class TframMicroblogFriendCard;

class TfrmPvJWizardSelectRecipient : public TfrmPvQjWizard {
    Q_OBJECT
public:
    enum : int { kPageAccount = 0, kPageUser = 1, kPageSchedule = 2 };
    // Page modes: accounts with or without a schedule, users for a direct message or a reply.
    enum : int { kAccountsWithSchedule = 0, kUsersWithSchedule = 1, kAccounts = 2, kUsers = 3 };

    // Needs the list module (dmMicroBlogList); users also need the account module.
    explicit TfrmPvJWizardSelectRecipient(QWidget* parent = nullptr);
    ~TfrmPvJWizardSelectRecipient() override;

    // Target accounts, preset from the info's accounts. On OK the info holds the ticked accounts
    // (with their times while "Schedule time to publish" is ticked) and intervalMinutes the interval
    // for subsequent messages (0 when not set); true on OK.
    bool SelectAccounts(bool shareMode, TPvJSelectedRecipientInfo& info, bool allowSchedule, std::int32_t& intervalMinutes);
    // One account (the info's when set, else the first) and users of it; true on OK.
    bool SelectUsers(bool shareMode, bool directMessage, bool withSchedule, TPvJSelectedRecipientInfo& info);

    // ---- state (read by tests)
    bool ShareMode = false;
    bool DirectMessage = false;
    int PageMode = kAccountsWithSchedule;
    TPvLkMicroBlogAccountHostInfoInfoRec HostInfo;

    // ---- page 0
    TframMicroblogAccount* framAccount = nullptr;
    QWidget* pnlAccount = nullptr;
    QWidget* pnlAccountActions = nullptr;
    QLabel* imgSchedule = nullptr;
    QCheckBox* cbScheduleAccount = nullptr;
    QPushButton* btnAction = nullptr;
    QMenu* pmAction = nullptr;
    QAction* acSelectAll = nullptr;
    QAction* acUnselectAll = nullptr;
    QLabel* lblHowTo = nullptr;
    // ---- page 1
    QWidget* cxtsSelectUser = nullptr;
    QLabel* lblRecipient = nullptr;
    QLineEdit* edRecipient = nullptr;
    QVBoxLayout* lyCard = nullptr;
    TframMicroblogFriendCard* framFriendCard = nullptr;
    QCheckBox* cbScheduleUser = nullptr;
    // ---- page 2
    QWidget* cxtsSchedule = nullptr;
    QTabWidget* pcSchedule = nullptr;
    QWidget* tsTimeToPublish = nullptr;
    QWidget* pnlSchedulePicker = nullptr;
    QLabel* lblScheduleTip = nullptr;
    QWidget* tsInterval = nullptr;
    QCheckBox* cbInterval = nullptr;
    QGroupBox* gbInterval = nullptr;
    QLabel* lblInterval = nullptr;
    QSpinBox* seInterval = nullptr;
    QLabel* lblMinutes = nullptr;
    QLabel* lblIntervalTip = nullptr;

    // The texts the card shows with no users.
    static QString StartText();
    static QString NoUserText(bool directMessage);

protected:
    void DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;
    void DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;

private:
    bool accountModes() const { return PageMode == kAccountsWithSchedule || PageMode == kAccounts; }
    bool scheduling() const;
    QString finalCaption() const;
    void placePicker(QWidget* host);
    void enterAccountPage();
    void enterUserPage(bool reset);
    void enterSchedulePage();
    void searchUsers(const QString& text);
    void updateUserNext();
    void scheduleToggled(bool on);
    void intervalToggled(bool on);
    void accountDoubleClicked();
    void makeFriendCard();
};
