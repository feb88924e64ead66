/*
 * Turns the message helpers and task dialogs into a TPvJMessageRequest and sends it through
 * pv::showMessageRequest. That function tries the installed service first, then the unattended
 * path that logs and takes the default, and last the modal MessageDialog. The answer comes back as
 * the result number of a button, and the check box state comes back in the request itself. The
 * service is one shared object without a lock, so replacing it affects every later box.
 */
#include "core/ui/PvJLibDlg.h"

#include "core/ui/PvJObjThemeManager.h"
#include "core/ui/PvSkinController.h"
#include "core/ui/UiContext.h"

#include <QApplication>
#include <QFile>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace pv {
namespace {

MessageService& currentService()
{
    // Built on first use, so it is ready even for a call made during static initialization. An
    // empty function means that no service is installed.
    static MessageService service;
    return service;
}

// The dialog every box and task dialog is shown in.
class MessageDialog : public QDialog {
public:
    // The request is kept by reference because run writes Checked back into it; it must outlive
    // the dialog.
    MessageDialog(TPvJMessageRequest& request)
        : QDialog(request.Owner)
        , m_request(request)
    {
        setObjectName(QStringLiteral("pvMessageDialog"));
        setWindowTitle(request.Title);
        setModal(true);
        auto* root = new QVBoxLayout(this);
        auto* body = new QHBoxLayout();
        // SP_CustomBase stands for "no icon" here, as none of the cases below yields it.
        QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase;
        switch (request.Icon) {
        case TPvJMessageIcon::Information: pixmap = QStyle::SP_MessageBoxInformation; break;
        case TPvJMessageIcon::Error: pixmap = QStyle::SP_MessageBoxCritical; break;
        case TPvJMessageIcon::Warning: pixmap = QStyle::SP_MessageBoxWarning; break;
        case TPvJMessageIcon::Question: pixmap = QStyle::SP_MessageBoxQuestion; break;
        case TPvJMessageIcon::None: break;
        }
        if (pixmap != QStyle::SP_CustomBase) {
            auto* icon = new QLabel(this);
            icon->setObjectName(QStringLiteral("lblIcon"));
            icon->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(32, 32));
            icon->setAlignment(Qt::AlignTop);
            body->addWidget(icon);
        }
        auto* text = new QLabel(request.Text, this);
        text->setObjectName(QStringLiteral("lblText"));
        // Texts carry server errors and file names: never let the label guess they are markup.
        text->setTextFormat(request.Markup ? Qt::RichText : Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->addWidget(text, 1);
        root->addLayout(body);
        if (!request.CheckText.isEmpty()) {
            m_check = new QCheckBox(request.CheckText, this);
            m_check->setObjectName(QStringLiteral("chkVerification"));
            m_check->setChecked(request.Checked);
            root->addWidget(m_check);
        }
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        for (const TPvJMessageButton& b : request.Buttons) {
            auto* button = new QPushButton(b.Caption, this);
            button->setObjectName(QStringLiteral("btnResult%1").arg(b.Result));
            // Push buttons in a dialog are auto-default unless told otherwise, and Enter could
            // then press one even though the request names no default.
            button->setAutoDefault(false);
            const int result = b.Result;
            // The result is captured by value because the loop variable is gone by the time of the
            // click; done makes exec return it.
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
            if (request.DefaultResult != 0 && result == request.DefaultResult) {
                button->setDefault(true);
                m_default = button;
            }
            buttons->addWidget(button);
        }
        root->addLayout(buttons);
        // Existing is used rather than GetThemeManager, so a box shown early does not create the
        // manager and load a theme as a side effect.
        if (TPvJObjThemeManager* manager = TPvJObjThemeManager::Existing())
            manager->SkinController().skinForm(this);
    }

    int run()
    {
        if (m_default)
            m_default->setFocus();
        const int result = exec();
        // Copied back however the dialog ended, so a caller sees a changed check box even after
        // Escape.
        if (m_check)
            m_request.Checked = m_check->isChecked();
        return result;
    }

    // QDialog sends both Escape and the window's close button here. Its own version would end with
    // 0, which is no button's result.
    void reject() override { done(escapeResult()); }

private:
    int escapeResult() const
    {
        // Cancel wins wherever it stands in the list. OK alone gives 1, while Yes and No without
        // Cancel gives 2, which differs from both 6 and 7.
        for (const TPvJMessageButton& b : m_request.Buttons)
            if (b.Result == 2)
                return 2;
        if (m_request.Buttons.size() == 1)
            return m_request.Buttons.first().Result;
        return 2;
    }

    TPvJMessageRequest& m_request;
    QCheckBox* m_check = nullptr;
    QPushButton* m_default = nullptr;
};

} // namespace

MessageService setMessageService(MessageService service)
{
    // The moved-from function is left in an unspecified state, so the next line must assign it
    // before anything else uses it.
    MessageService previous = std::move(currentService());
    currentService() = std::move(service);
    return previous;
}

int execMessageDialog(TPvJMessageRequest& request)
{
    MessageDialog dialog(request);
    return dialog.run();
}

namespace {

const char* iconName(TPvJMessageIcon icon)
{
    switch (icon) {
    case TPvJMessageIcon::Error:
        return "error";
    case TPvJMessageIcon::Information:
        return "information";
    case TPvJMessageIcon::Warning:
        return "warning";
    case TPvJMessageIcon::Question:
        return "question";
    case TPvJMessageIcon::None:
        break;
    }
    return "message";
}

// Without a person to answer (automated runs of the program), a box is written to the file named by
// PV_MESSAGE_LOG and its default taken.
bool logInsteadOfShowing(TPvJMessageRequest& request, int& result)
{
    const QString log = qEnvironmentVariable("PV_MESSAGE_LOG");
    // A dialog needs a QApplication; with only a QCoreApplication, or no application object, the
    // cast gives null and the box is answered here even without a log file.
    if (log.isEmpty() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    if (!log.isEmpty()) {
        QFile file(log);
        // A log that cannot be opened is skipped and the box is still answered. Append mode keeps
        // the lines of earlier boxes.
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(QStringLiteral("%1\t%2\n").arg(QLatin1String(iconName(request.Icon)), request.Text).toUtf8());
    }
    // Yes and No with default 7 gives 7, with no default the first button's 6; a box without
    // buttons gives 1.
    result = request.DefaultResult ? request.DefaultResult
                                   : (request.Buttons.isEmpty() ? 1 : request.Buttons.first().Result);
    return true;
}

} // namespace

int showMessageRequest(TPvJMessageRequest& request)
{
    // An installed service comes before PV_MESSAGE_LOG, so nothing is logged while one is set.
    if (currentService())
        return currentService()(request);
    int result = 0;
    if (logInsteadOfShowing(request, result))
        return result;
    return execMessageDialog(request);
}

} // namespace pv

namespace {

// These are built during static initialization, whose order across source files is not fixed, so
// no box may be raised from another file's static constructor.
const TPvJMessageButton kOk{QStringLiteral("OK"), 1};
const TPvJMessageButton kYes{QStringLiteral("&Yes"), 6};
const TPvJMessageButton kNo{QStringLiteral("&No"), 7};
const TPvJMessageButton kCancel{QStringLiteral("Cancel"), 2};

int messageBox(TPvJMessageIcon icon, const QString& text, QList<TPvJMessageButton> buttons, int defaultResult,
               QWidget* owner)
{
    TPvJMessageRequest r;
    r.Icon = icon;
    r.Title = pv::ui::applicationTitle();
    r.Text = text;
    r.Buttons = std::move(buttons);
    r.DefaultResult = defaultResult;
    // Without an owner the box is modal to the window active at this moment.
    r.Owner = owner ? owner : GetMessageOwnerHandle();
    return pv::showMessageRequest(r);
}

} // namespace

QWidget* GetMessageOwnerHandle()
{
    return QApplication::activeWindow();
}

void ShowErrorMessage(const QString& Text, QWidget* Owner)
{
    messageBox(TPvJMessageIcon::Error, Text, {kOk}, 1, Owner);
}

void ShowInfoMessage(const QString& Text, QWidget* Owner)
{
    messageBox(TPvJMessageIcon::Information, Text, {kOk}, 1, Owner);
}

int AskYesNo(const QString& Text, QWidget* Owner)
{
    return messageBox(TPvJMessageIcon::Question, Text, {kYes, kNo}, 6, Owner);
}

int ShowWarningMessage(const QString& Text, QWidget* Owner)
{
    return messageBox(TPvJMessageIcon::Warning, Text, {kOk}, 1, Owner);
}

int AskYesNoCancel(const QString& Text, int DefaultButton, QWidget* Owner)
{
    static const int defaults[] = {6, 7, 2};
    // Checked before the table is indexed with DefaultButton - 1; 2 picks defaults[1], which is 7
    // for No.
    if (DefaultButton < 1 || DefaultButton > 3)
        return 0;
    return messageBox(TPvJMessageIcon::Warning, Text, {kYes, kNo, kCancel}, defaults[DefaultButton - 1], Owner);
}

int AskYesNoWithCheckBox(const QString& Text, const QString& CheckText, bool& Checked, QWidget* Owner,
                         bool DefaultYes)
{
    return ShowTaskMessageDialog(pv::ui::applicationTitle(), Text, CheckText, Owner, DefaultYes, Checked);
}

int ShowTaskMessageDialog(const QString& Title, const QString& Text, const QString& CheckText, QWidget* Owner,
                          bool DefaultYes, bool& Checked)
{
    TPvJLibDlg dialog;
    dialog.Title = Title;
    // The 1 or 2 passed here is a button position, not a result: DefaultYes false gives position
    // 2, which ShowTaskDialog turns into result 7.
    return dialog.ShowQuestion(Owner ? Owner : QApplication::activeWindow(), Text, DefaultYes ? 1 : 2, Checked,
                               CheckText);
}

int TPvJLibDlg::ShowQuestion(QWidget* Owner, const QString& Text, std::uint8_t DefaultButton, bool& Checked,
                             const QString& CheckText)
{
    return ShowTaskDialog(Owner, 3, Text, Checked, DefaultButton, CheckText);
}

int TPvJLibDlg::ShowTaskDialog(QWidget* Owner, std::uint8_t Kind, const QString& Text, bool& Checked,
                               std::uint8_t DefaultButton, const QString& CheckText)
{
    TPvJMessageRequest r;
    r.TaskDialog = true;
    r.Title = Title;
    r.Text = Text;
    r.Owner = Owner;
    // An unknown Kind falls through with no icon and no buttons, so the real dialog can then only
    // be left by Escape or closing, with result 2.
    switch (Kind) {
    case 0: r.Icon = TPvJMessageIcon::Information; r.Buttons = {kOk}; break;
    case 1: r.Icon = TPvJMessageIcon::Error; r.Buttons = {kOk}; break;
    case 2: r.Icon = TPvJMessageIcon::Warning; r.Buttons = {kOk}; break;
    case 3: r.Icon = TPvJMessageIcon::Question; r.Buttons = {kYes, kNo}; break;
    case 4: r.Icon = TPvJMessageIcon::Question; r.Buttons = {kYes, kNo, kCancel}; break;
    case 5: r.Icon = TPvJMessageIcon::Warning; r.Buttons = {kYes, kNo}; break;
    default: break;
    }
    // With a single OK button DefaultButton is ignored.
    if (Kind <= 2) {
        r.DefaultResult = 1;
    } else if (Kind <= 5 && DefaultButton >= 1 && DefaultButton <= r.Buttons.size()) {
        // Turns the position into a result: kind 4 with DefaultButton 3 reads Buttons[2], which is
        // Cancel with 2. A position outside the list leaves DefaultResult at 0, meaning no
        // default.
        r.DefaultResult = r.Buttons[DefaultButton - 1].Result;
    }
    if (!CheckText.isEmpty()) {
        r.CheckText = CheckText;
        r.Checked = Checked;
    }
    const int result = pv::showMessageRequest(r);
    // Without check text no box was shown, so the caller's Checked stays as it was.
    if (!CheckText.isEmpty())
        Checked = r.Checked;
    return result;
}
