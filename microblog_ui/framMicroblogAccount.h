#pragma once
// The grid of the user's microblog accounts in which a message's targets are picked: a tick per
// account, a publishing time per account (the "Time To Publish" dialog), or the one account a reply
// or direct message goes through with its user. Ticks and times live in the shared list tree (its
// Selection, ScheduleTime and DisplayScheduleInfo fields) through a list controller of the frame's
// own; they are reset when the frame goes. Without any account a centred prompt opens the account
// wizard. Main thread only.
#include "core/ui/PvWidgets.h"
#include "microblog_service/runtime/PvLkMicroBlogManagerTypes.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "platform/DateTime.h"
#include "platform/data/DataTableModel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTableView;

// An account as the picker hands it out.
struct TPvLkMicroBlogAccountSimpleInfoRec {
    std::int32_t AccountId = 0;
    std::int32_t HostId = 0;
    QString AccountName;
    pv::TDateTime ScheduleTime = pv::kDateTimeNotSet;
};
using TPvLkMicroBlogAccountSimpleInfoArray = QList<TPvLkMicroBlogAccountSimpleInfoRec>;

// An account with the record of its service.
struct TPvLkMicroBlogAccountHostInfoInfoRec {
    std::int32_t AccountId = 0;
    QString AccountName;
    TPvLkMicroBlogServerInfoRec ServerInfo;
};

// The picker's rows: the list tree's fields of an account row, then the two schedule buttons.
class TPvJMicroblogAccountModel : public pv::DataTableModel {
public:
    TPvJMicroblogAccountModel(pv::DataCursor& cursor, QObject* parent);
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // The grid row of the account; -1 when not shown.
    int rowOfAccount(std::int32_t id) const;
};

class TframMicroblogAccount : public pv::Frame {
    Q_OBJECT
public:
    // Columns of the grid.
    enum Column {
        colSelection,
        colIcon,
        colAccount,
        colUserAtAccount,
        colHomepage,
        colSchedule,
        colClearSchedule,
        colSetSchedule,
        colCount
    };

    // Needs the list module (dmMicroBlogList).
    explicit TframMicroblogAccount(QWidget* owner = nullptr);
    ~TframMicroblogAccount() override;

    void GoFirst();
    bool LocateAccount(std::int32_t id);
    std::int32_t GetFocusedId() const;
    // AccountId 0 when no account is focused.
    void GetCurrentAccountInfo(TPvLkMicroBlogAccountSimpleInfoRec& info) const;
    void GetCurrentAccountHostInfo(TPvLkMicroBlogAccountHostInfoInfoRec& info) const;
    // Appends the ticked accounts; nothing when none is ticked.
    void GetSelectedAccounts(TPvLkMicroBlogAccountSimpleInfoArray& accounts) const;
    int GetSelectedCount() const;
    void SetTargets(const TPvJAccountWithScheduleInfoArray& targets);
    void SelectAll();
    void UnselectAll();
    void SetSelectionMode(bool value);
    bool SelectionMode() const { return m_selectionMode; }
    // Every account, without schedule columns.
    void ShowAccounts();
    // The ticked accounts with their times.
    void ShowSelectedWithSchedule();
    // The one account as "user@account" with its time.
    void ShowAccountForUser(std::int32_t accountId, const QString& user);
    void SetScheduleColumnsVisible(bool value);
    bool ScheduleColumnsVisible() const;
    // The "Time To Publish" dialog for the focused account; OK applies it as the dialog says.
    void EditSchedule();
    // The focused account's time goes; without one the user is told so.
    void ClearSchedule();
    // Ticks or unticks the focused account as a click does (unticking drops its time).
    void ToggleFocused();
    void FocusGrid();
    void RunAccountSetup();

    TPvLkNoteMicroBlogListDataController* Controller() const { return m_controller; }
    QTableView* Grid() const { return m_grid; }
    TPvJMicroblogAccountModel* Model() const { return m_model; }
    QFrame* NoAccountPanel() const { return m_panel; }
    QLabel* NoAccountLabel() const { return m_panelLabel; }
    QPushButton* SetupButton() const { return m_setup; }

    // True while one account is shown for a user, false while ticked accounts are shown.
    bool ShowsUser = false;
    // The schedule dialog's parent (the active window when unset).
    QPointer<QWidget> OwnerForm;
    std::function<void(std::int32_t id)> OnAccountDblClick;
    std::function<void(int count)> OnSelectionChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectionChanged();
    void dataChanged();
    void placePanel();
    void refocus(std::int32_t id);
    // The grid's current row follows the controller's cursor.
    void syncFocus();
    // The controller's cursor on the row of a grid index.
    bool focusRow(int row);

    TPvLkNoteMicroBlogListDataController* m_controller = nullptr;
    TPvJMicroblogAccountModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QFrame* m_panel = nullptr;
    QLabel* m_panelLabel = nullptr;
    QPushButton* m_setup = nullptr;
    bool m_selectionMode = false;
    bool m_syncing = false;
};
