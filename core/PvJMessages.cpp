/*
 * Sends the boxes of the four global helpers through messageBox, which takes the caption from the
 * application name and calls either the installed function or showBox. showBox appends to the file
 * named by PV_MESSAGE_LOG, opens a real box, or just returns the default answer. The installed
 * function lives in one static shared by setMessageBoxFunction and messageBox, with no lock around
 * it.
 */
#include "core/PvJMessages.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

namespace {

pv::MessageBoxFunction& hook()
{
    static pv::MessageBoxFunction function;
    return function;
}

const char* kindName(TPvJMessageKind kind)
{
    switch (kind) {
    case TPvJMessageKind::Error:
        return "error";
    case TPvJMessageKind::Information:
        return "information";
    case TPvJMessageKind::Question:
        return "question";
    case TPvJMessageKind::Warning:
        return "warning";
    case TPvJMessageKind::WarningYesNoCancel:
        return "warning";
    }
    return "message";
}

// The log is looked at before the application object, so an unattended run is recorded even
// without a GUI. With the variable set, AskYesNoCancel appends "warning", a tab and the text, then
// gets kMrYes (6) back. A log that cannot be opened still yields the default answer.
int showBox(TPvJMessageKind kind, const QString& caption, const QString& text, int defaultAnswer)
{
    // Without a person to answer (automated runs), the box is written down and the default taken.
    const QString log = qEnvironmentVariable("PV_MESSAGE_LOG");
    if (!log.isEmpty()) {
        QFile file(log);
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(QStringLiteral("%1\t%2\n").arg(QLatin1String(kindName(kind)), text).toUtf8());
        return defaultAnswer;
    }
    // QMessageBox needs a QApplication; with a plain QCoreApplication, or none, the default answer
    // is returned.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return defaultAnswer;
    using B = QMessageBox;
    switch (kind) {
    case TPvJMessageKind::Error:
        B::critical(nullptr, caption, text);
        return kMrOk;
    case TPvJMessageKind::Information:
        B::information(nullptr, caption, text);
        return kMrOk;
    case TPvJMessageKind::Warning:
        B::warning(nullptr, caption, text);
        return kMrOk;
    case TPvJMessageKind::Question:
        return B::question(nullptr, caption, text, B::Yes | B::No, defaultAnswer == kMrNo ? B::No : B::Yes) == B::Yes
                   ? kMrYes
                   : kMrNo;
    case TPvJMessageKind::WarningYesNoCancel: {
        // Yes is preselected whatever defaultAnswer says; an answer other than Yes or No counts as
        // Cancel.
        const auto answer = B::warning(nullptr, caption, text, B::Yes | B::No | B::Cancel, B::Yes);
        return answer == B::Yes ? kMrYes : answer == B::No ? kMrNo : kMrCancel;
    }
    }
    return defaultAnswer;
}

} // namespace

pv::MessageBoxFunction pv::setMessageBoxFunction(MessageBoxFunction function)
{
    // The old function is moved out before the new one is stored, so the caller can put it back
    // later.
    MessageBoxFunction previous = std::move(hook());
    hook() = std::move(function);
    return previous;
}

int pv::messageBox(TPvJMessageKind kind, const QString& text, int defaultAnswer)
{
    const QString caption = QCoreApplication::applicationName();
    if (hook())
        return hook()(kind, caption, text, defaultAnswer);
    return showBox(kind, caption, text, defaultAnswer);
}

void ShowErrorMessage(const QString& text)
{
    pv::messageBox(TPvJMessageKind::Error, text, kMrOk);
}

void ShowInfoMessage(const QString& text)
{
    pv::messageBox(TPvJMessageKind::Information, text, kMrOk);
}

bool AskYesNo(const QString& text)
{
    return pv::messageBox(TPvJMessageKind::Question, text, kMrYes) == kMrYes;
}

int AskYesNoCancel(const QString& text)
{
    return pv::messageBox(TPvJMessageKind::WarningYesNoCancel, text, kMrYes);
}
