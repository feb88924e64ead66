#pragma once
// The program's message boxes. Every box goes through one replaceable function, so that tests (and a
// run without a person, see PV_MESSAGE_LOG) answer them.
#include <QString>
#include <functional>

class QWidget;

enum class TPvJMessageKind { Error, Information, Question, Warning, WarningYesNoCancel };

// Answers as the buttons of a box: 1 OK, 2 Cancel, 6 Yes, 7 No.
inline constexpr int kMrOk = 1;
inline constexpr int kMrCancel = 2;
inline constexpr int kMrYes = 6;
inline constexpr int kMrNo = 7;

namespace pv {

// kind, caption, text, default answer -> the answer.
using MessageBoxFunction = std::function<int(TPvJMessageKind kind, const QString& caption, const QString& text,
                                             int defaultAnswer)>;
// Replaces the function; an empty one returns to the real boxes. Returns the previous one.
MessageBoxFunction setMessageBoxFunction(MessageBoxFunction function);
int messageBox(TPvJMessageKind kind, const QString& text, int defaultAnswer);

} // namespace pv

void ShowErrorMessage(const QString& text);
void ShowInfoMessage(const QString& text);
bool AskYesNo(const QString& text);
// kMrYes, kMrNo or kMrCancel; Yes is the default button.
int AskYesNoCancel(const QString& text);
