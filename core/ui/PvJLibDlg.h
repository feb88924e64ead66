#pragma once
// The program's message boxes and question task dialogs. Every one of them goes through one
// replaceable service, so that a test (or anything without a person) answers them; the default
// service shows a real modal dialog, or, when PV_MESSAGE_LOG names a file or no widgets exist,
// writes the box down and takes its default. Main thread only.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

enum class TPvJMessageIcon { None, Information, Error, Warning, Question };

// Results of the buttons of a box.
inline constexpr int kMrOk = 1;
inline constexpr int kMrCancel = 2;
inline constexpr int kMrYes = 6;
inline constexpr int kMrNo = 7;

struct TPvJMessageButton {
    QString Caption;
    int Result = 0; // 1 OK, 2 Cancel, 6 Yes, 7 No
};

// One box as it is to be shown; the service answers with the result of the pressed button and
// writes the state of the check box back into Checked.
struct TPvJMessageRequest {
    bool TaskDialog = false; // a task dialog rather than a message box
    TPvJMessageIcon Icon = TPvJMessageIcon::None;
    QString Title;
    QString Text;
    // Text is shown as written; only a caller that built markup itself (with outside parts
    // escaped) sets this to have it rendered.
    bool Markup = false;
    QList<TPvJMessageButton> Buttons;
    int DefaultResult = 0;   // result of the default button; 0 none
    QString CheckText;       // empty: no check box
    bool Checked = false;
    QWidget* Owner = nullptr;
};

namespace pv {

using MessageService = std::function<int(TPvJMessageRequest& request)>;
// Replaces the service; an empty one returns to the real dialogs. Returns the previous one.
MessageService setMessageService(MessageService service);
// Runs one request through the current service.
int showMessageRequest(TPvJMessageRequest& request);
// The real dialog: modal, returns the pressed button's result (Escape or closing: Cancel when the
// box has it, the only button when there is one, else 2).
int execMessageDialog(TPvJMessageRequest& request);

} // namespace pv

// A small dialog object with the window title of the task dialogs it shows.
class TPvJLibDlg {
public:
    QString Title;

    // A question task dialog (kind 3).
    int ShowQuestion(QWidget* Owner, const QString& Text, std::uint8_t DefaultButton, bool& Checked,
                     const QString& CheckText);
    // Kinds: 0 information, 1 error, 2 warning (OK); 3 question (Yes, No); 4 question (Yes, No,
    // Cancel); 5 warning (Yes, No); 6 and above no icon and no buttons. DefaultButton 1 Yes, 2 No,
    // 3 Cancel for kinds 3 to 5.
    int ShowTaskDialog(QWidget* Owner, std::uint8_t Kind, const QString& Text, bool& Checked,
                       std::uint8_t DefaultButton, const QString& CheckText);
};

// The active window, or none (the application) when no window is active.
QWidget* GetMessageOwnerHandle();
void ShowErrorMessage(const QString& Text, QWidget* Owner = nullptr);
void ShowInfoMessage(const QString& Text, QWidget* Owner = nullptr);
// 6 Yes or 7 No.
int AskYesNo(const QString& Text, QWidget* Owner = nullptr);
int ShowWarningMessage(const QString& Text, QWidget* Owner = nullptr);
// DefaultButton 1, 2 or 3 makes Yes, No or Cancel the default; returns 6, 7 or 2. Any other
// DefaultButton shows nothing and returns 0.
int AskYesNoCancel(const QString& Text, int DefaultButton, QWidget* Owner = nullptr);
int AskYesNoWithCheckBox(const QString& Text, const QString& CheckText, bool& Checked, QWidget* Owner = nullptr,
                         bool DefaultYes = true);
int ShowTaskMessageDialog(const QString& Title, const QString& Text, const QString& CheckText, QWidget* Owner,
                          bool DefaultYes, bool& Checked);
