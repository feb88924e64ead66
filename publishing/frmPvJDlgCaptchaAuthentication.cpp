#include "publishing/frmPvJDlgCaptchaAuthentication.h"

#include "core/ui/PvJLibDlg.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString stageText(std::uint8_t stage)
{
    switch (stage) {
    case 1:
    case 5: return QStringLiteral("Signing In");
    case 2: return QStringLiteral("Publishing Post");
    case 3: return QStringLiteral("Deleting Post");
    case 6: return QStringLiteral("Sharing Photo");
    case 7: return QStringLiteral("Deleting Photo");
    default: return QStringLiteral("Others");
    }
}

} // namespace

TfrmPvJDlgCaptchaAuthentication::TfrmPvJDlgCaptchaAuthentication(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Verification Code"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Captcha Validation Required"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Please type in the characters or numbers in the picture"), this));

    m_queueRow = new QWidget(this);
    auto* grid = new QGridLayout(m_queueRow);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Target:"), m_queueRow), 0, 0);
    m_target = new QLabel(m_queueRow);
    grid->addWidget(m_target, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Stage:"), m_queueRow), 1, 0);
    m_stage = new QLabel(m_queueRow);
    grid->addWidget(m_stage, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Captcha Count:"), m_queueRow), 2, 0);
    m_count = new QLabel(QStringLiteral("0/0"), m_queueRow);
    grid->addWidget(m_count, 2, 1);
    layout->addWidget(m_queueRow);

    m_group = new QGroupBox(QStringLiteral("Verification Code"), this);
    auto* groupLayout = new QVBoxLayout(m_group);
    m_picture = new QLabel(m_group);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(200, 70);
    groupLayout->addWidget(m_picture);
    auto* answerRow = new QHBoxLayout;
    m_edit = new QLineEdit(m_group);
    answerRow->addWidget(m_edit);
    m_groupOk = new QPushButton(QStringLiteral("&OK"), m_group);
    answerRow->addSpacing(7);
    answerRow->addWidget(m_groupOk);
    m_ignore = new QPushButton(QStringLiteral("&Refresh Image"), m_group);
    m_ignore->setToolTip(QStringLiteral("Ignore"));
    answerRow->addSpacing(7);
    answerRow->addWidget(m_ignore);
    groupLayout->addLayout(answerRow);
    layout->addWidget(m_group);

    auto* buttons = new QHBoxLayout;
    m_next = new QPushButton(QStringLiteral("&Next"), this);
    m_stayOnTop = new QCheckBox(QStringLiteral("Stay on top"), this);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->hide();
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addWidget(m_next);
    buttons->addWidget(m_stayOnTop);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_groupOk, &QPushButton::clicked, this, [this] { okPressed(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { okPressed(); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { okPressed(); });
    connect(m_ignore, &QPushButton::clicked, this, [this] { ignorePressed(); });
    connect(m_next, &QPushButton::clicked, this, [this] {
        SelectNext();
        m_edit->setFocus();
    });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_stayOnTop, &QCheckBox::toggled, this, [this](bool on) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (isVisible())
            show();
    });
    updateCount();
}

TfrmPvJDlgCaptchaAuthentication::~TfrmPvJDlgCaptchaAuthentication() = default;

void TfrmPvJDlgCaptchaAuthentication::AddRequest(const TPvJQeTaskVerificationCodeInfoRec& request)
{
    m_single = false;
    m_close->setText(QStringLiteral("&Close"));
    m_queue.append(request);
    if (m_queue.size() == 1)
        select(0);
    else
        updateCount();
    show();
}

std::uint8_t TfrmPvJDlgCaptchaAuthentication::ExecuteSingle(const QString& pictureFile, std::int32_t stretchFlag, QString& answer,
                                                           std::int32_t value)
{
    Q_UNUSED(value)
    try {
        m_single = true;
        setWindowTitle(m_singleCaption);
        m_queueRow->hide();
        m_next->hide();
        m_stayOnTop->hide();
        m_groupOk->hide();
        m_ignore->hide();
        m_ok->show();
        m_close->setText(QStringLiteral("&Cancel"));
        m_edit->clear();
        showPicture(pictureFile, stretchFlag);
        m_edit->setFocus();
        if (exec() != QDialog::Accepted)
            return 0;
        answer = m_edit->text();
        return 1;
    } catch (...) {
        return 3;
    }
}

void TfrmPvJDlgCaptchaAuthentication::okPressed()
{
    if (m_edit->text().trimmed().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please type the characters you see in the picture"), this);
        return;
    }
    if (m_single)
        accept();
    else
        AnswerCurrent(0);
}

void TfrmPvJDlgCaptchaAuthentication::ignorePressed()
{
    if (m_single)
        QDialog::reject();
    else
        AnswerCurrent(1);
}

void TfrmPvJDlgCaptchaAuthentication::AnswerCurrent(int kind)
{
    if (m_current < 0 || m_current >= m_queue.size())
        return;
    TPvJQeTaskVerificationCodeInfoRec request = m_queue.at(m_current);
    request.Answer = kind == 0 ? m_edit->text() : QString();
    request.AnswerKind = std::uint8_t(kind == 0 ? 1 : kind == 1 ? 0 : 2);
    if (!OnCaptchaAuthenticationAction)
        throw pv::Exception(QStringLiteral("OnCaptchaAuthenticationAction not assigned!"));
    OnCaptchaAuthenticationAction(request);
    if (kind != 2)
        removeCurrent();
}

void TfrmPvJDlgCaptchaAuthentication::CancelAll()
{
    while (!m_queue.isEmpty()) {
        TPvJQeTaskVerificationCodeInfoRec request = m_queue.takeFirst();
        request.Answer.clear();
        request.AnswerKind = 0;
        if (OnCaptchaAuthenticationAction)
            OnCaptchaAuthenticationAction(request);
    }
    m_current = -1;
    updateCount();
}

void TfrmPvJDlgCaptchaAuthentication::SelectNext()
{
    if (m_queue.isEmpty())
        return;
    select(m_current + 1 >= m_queue.size() ? 0 : m_current + 1);
}

void TfrmPvJDlgCaptchaAuthentication::select(int index)
{
    m_current = index;
    const TPvJQeTaskVerificationCodeInfoRec& request = m_queue.at(index);
    m_target->setText(request.TargetName);
    m_stage->setText(stageText(request.Stage));
    m_edit->clear();
    showPicture(request.PictureFile, request.StretchFlag);
    updateCount();
    if (isVisible())
        m_edit->setFocus();
}

void TfrmPvJDlgCaptchaAuthentication::removeCurrent()
{
    if (m_current < 0 || m_current >= m_queue.size())
        return;
    m_queue.removeAt(m_current);
    if (m_queue.isEmpty()) {
        m_current = -1;
        updateCount();
        hide();
        return;
    }
    select(m_current >= m_queue.size() ? m_queue.size() - 1 : m_current);
}

void TfrmPvJDlgCaptchaAuthentication::showPicture(const QString& fileName, std::int32_t stretchFlag)
{
    QPixmap picture(fileName);
    m_picture->setScaledContents(stretchFlag != 0);
    m_picture->setPixmap(picture);
}

void TfrmPvJDlgCaptchaAuthentication::updateCount()
{
    if (m_single)
        return;
    const int count = m_queue.size();
    setWindowTitle(QStringLiteral("%1 Captcha Validation").arg(count));
    m_count->setText(count == 0 ? QStringLiteral("0/0") : QStringLiteral("%1/%2").arg(m_current + 1).arg(count));
    m_next->setEnabled(count > 1);
}

void TfrmPvJDlgCaptchaAuthentication::closeEvent(QCloseEvent* event)
{
    if (!m_single && !m_queue.isEmpty()) {
        const QString text = QStringLiteral("%1 Captcha not validated yet. Closing this window will terminate the corresponding tasks.")
                                 .arg(m_queue.size()) +
                             QStringLiteral("\r\n\r\nDo you want to close it now?");
        if (AskYesNo(text, this) != kMrYes) {
            event->ignore();
            return;
        }
        CancelAll();
    }
    if (m_single) {
        QDialog::closeEvent(event);
        return;
    }
    // the queue's window hides; the hub keeps it for the next code
    event->accept();
    hide();
}

void TfrmPvJDlgCaptchaAuthentication::reject()
{
    if (m_single) {
        QDialog::reject();
        return;
    }
    // through the close query; the window hides, it is not freed
    close();
}
