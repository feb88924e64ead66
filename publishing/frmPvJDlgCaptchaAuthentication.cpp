/*
 * Shows captcha pictures, collects what the user types and passes it on through
 * OnCaptchaAuthenticationAction, which must be assigned before anything is answered or cancelled.
 * Requests wait in a TPvJVerificationCodeList whose callbacks drive the window: selecting an item
 * shows its picture, removing the last one closes the window. The dialog can also run modally for
 * one code, with m_single or m_requiredMode set; OK then ends it instead of answering the queue.
 * An answered blog request is kept in m_awaitingVerdict by task id, and the service's verdict is
 * posted to the main thread and handed to the open dialog that waits for it.
 */
#include "publishing/frmPvJDlgCaptchaAuthentication.h"

#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A verification picture is small; anything larger is not shown.
constexpr qsizetype kMaxPictureBytes = 1024 * 1024;

struct StageLook {
    QString text;
    int icon; // 0 blog, 1 photo
};

// Maps a request's stage to its caption and icon. A number without a case, such as 4, falls to
// "Others" with the blog icon.
StageLook stageLook(std::uint8_t stage)
{
    switch (stage) {
    case 1: return {QStringLiteral("Signing In"), 0};
    case 2: return {QStringLiteral("Publishing Post"), 0};
    case 3: return {QStringLiteral("Deleting Post"), 0};
    case 5: return {QStringLiteral("Signing In"), 1};
    case 6: return {QStringLiteral("Sharing Photo"), 1};
    case 7: return {QStringLiteral("Deleting Photo"), 1};
    default: return {QStringLiteral("Others"), 0};
    }
}

// The open dialogs; touched on the main thread only.
QList<TfrmPvJDlgCaptchaAuthentication*>& openDialogs()
{
    static QList<TfrmPvJDlgCaptchaAuthentication*> dialogs;
    return dialogs;
}

} // namespace

// ---- the queue ----

std::recursive_mutex& TPvJVerificationCodeList::Lock()
{
    // One mutex for all lists, not one per list. It is recursive because the methods call each
    // other and run the callbacks while holding it: RemoveCurrent calls Select, which locks again
    // on the same thread.
    static std::recursive_mutex lock;
    return lock;
}

int TPvJVerificationCodeList::Add(std::unique_ptr<TPvJVerificationCodeItem> item)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    m_items.push_back(std::move(item));
    const int index = int(m_items.size()) - 1;
    // Adding does not select. The first item of an empty list is announced with index -1 and count
    // 1, and the caller has to call SelectFirst to show it.
    if (OnItemAdded)
        OnItemAdded(m_current, int(m_items.size()));
    return index;
}

// Empties the list from the front, sending each request back with no answer and kind 0. An item is
// erased only after its callback has returned, so an exception leaves that item and the ones
// behind it in the list. OnItemRemoved is not called.
void TPvJVerificationCodeList::CancelAll()
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    pv::HourglassCursor hourglass;
    while (!m_items.empty()) {
        TPvJQeTaskVerificationCodeInfoRec request = m_items.front()->Request;
        request.Answer.clear();
        request.AnswerKind = 0;
        if (!OnCancelRequest)
            throw pv::Exception(QStringLiteral("OnVerificationCodeListCancelVerification not assigned!"));
        OnCancelRequest(request);
        m_items.erase(m_items.begin());
    }
    m_current = -1;
}

// The item after the removed one moves into its place and becomes current; behind the last one the
// selection steps back. With three items and current 2, two are left and Select(1) runs; with
// current 0, Select(0) shows the former second item.
void TPvJVerificationCodeList::RemoveCurrent()
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (m_current < 0 || m_current >= int(m_items.size()))
        return;
    m_items.erase(m_items.begin() + m_current);
    if (m_items.empty())
        m_current = -1;
    else
        Select(m_current >= int(m_items.size()) ? int(m_items.size()) - 1 : m_current);
    // Comes after the new selection, so the listener gets the index that now holds, or -1 and 0
    // when the list ran empty.
    if (OnItemRemoved)
        OnItemRemoved(m_current, int(m_items.size()));
}

void TPvJVerificationCodeList::SelectFirst()
{
    Select(0);
}

void TPvJVerificationCodeList::SelectLast()
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    Select(int(m_items.size()) - 1);
}

void TPvJVerificationCodeList::SelectNext()
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    // Wraps around: with three items, 2 is followed by 0. With nothing selected, -1 leads to 0,
    // and an empty list is left to the range check in Select.
    Select(m_current + 1 >= int(m_items.size()) ? 0 : m_current + 1);
}

void TPvJVerificationCodeList::SelectPrior()
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    // Wraps the other way: with three items, 0 is followed by 2, and so is -1.
    Select(m_current <= 0 ? int(m_items.size()) - 1 : m_current - 1);
}

// Ignores an index out of range, which lets the other Select methods pass -1 or 0 for an empty
// list. Selecting the current index again still calls OnCurrentChanged; VerificationCodeChecked
// uses that to show a new picture.
void TPvJVerificationCodeList::Select(int index)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (index < 0 || index >= int(m_items.size()))
        return;
    m_current = index;
    if (OnCurrentChanged)
        OnCurrentChanged(index, int(m_items.size()), *m_items[std::size_t(index)]);
}

int TPvJVerificationCodeList::GetCount() const
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    return int(m_items.size());
}

int TPvJVerificationCodeList::CurrentIndex() const
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    return m_current;
}

// The pointer stays owned by the list and is valid only until the item is erased. Callers that go
// on using it hold Lock() around the call and the use.
TPvJVerificationCodeItem* TPvJVerificationCodeList::Item(int index) const
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    return index >= 0 && index < int(m_items.size()) ? m_items[std::size_t(index)].get() : nullptr;
}

int TPvJVerificationCodeList::IndexOfTask(std::int32_t taskId) const
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->Request.TaskAction.TaskID == taskId)
            return int(i);
    }
    return -1;
}

// ---- the window ----

template <class F>
void TfrmPvJDlgCaptchaAuthentication::guarded(F&& f)
{
    // The slots run through here because an exception must not escape into Qt's event loop. The
    // error is shown and swallowed, so a caller that needs to know the outcome must have its
    // function record it, as closeEvent does.
    try {
        f();
    } catch (const pv::Exception& e) {
        ShowErrorMessage(e.message(), this);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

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
    grid->addWidget(m_target, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Stage:"), m_queueRow), 1, 0);
    // an image box that shows the stage and never opens
    m_stageIcon = new QLabel(m_queueRow);
    grid->addWidget(m_stageIcon, 1, 1);
    m_stage = new QLabel(m_queueRow);
    grid->addWidget(m_stage, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Captcha Count:"), m_queueRow), 2, 0);
    m_count = new QLabel(QStringLiteral("0/0"), m_queueRow);
    grid->addWidget(m_count, 2, 1, 1, 2);
    grid->setColumnStretch(2, 1);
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
    // the ignore button takes the place of the hidden refresh button
    m_ignore = new QPushButton(QStringLiteral("&Refresh Image"), m_group);
    m_ignore->setToolTip(QStringLiteral("Ignore"));
    answerRow->addSpacing(7);
    answerRow->addWidget(m_ignore);
    m_refresh = new QPushButton(QStringLiteral("&Refresh Image"), m_group);
    m_refresh->setToolTip(QStringLiteral("Refresh Captcha Image"));
    m_refresh->hide();
    answerRow->addWidget(m_refresh);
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

    connect(m_groupOk, &QPushButton::clicked, this, [this] { guarded([this] { okPressed(); }); });
    connect(m_ok, &QPushButton::clicked, this, [this] { guarded([this] { okPressed(); }); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { guarded([this] { okPressed(); }); });
    connect(m_ignore, &QPushButton::clicked, this, [this] { guarded([this] { ignorePressed(); }); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { guarded([this] { AnswerCurrent(2); }); });
    connect(m_next, &QPushButton::clicked, this, [this] {
        SelectNext();
        m_edit->setFocus();
    });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_stayOnTop, &QCheckBox::toggled, this, [this](bool on) {
        // Changing a window flag hides the window in Qt, so the earlier visibility is read first
        // and the window shown again.
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (visible)
            show();
    });

    m_list.OnItemAdded = [this](int index, int count) { updateCount(index, count); };
    m_list.OnItemRemoved = [this](int index, int count) { itemRemoved(index, count); };
    m_list.OnCurrentChanged = [this](int index, int count, const TPvJVerificationCodeItem& item) { currentChanged(index, count, item); };
    m_list.OnCancelRequest = [this](const TPvJQeTaskVerificationCodeInfoRec& request) { cancelRequest(request); };
    updateCount(-1, 0);
    openDialogs().append(this);
}

TfrmPvJDlgCaptchaAuthentication::~TfrmPvJDlgCaptchaAuthentication()
{
    // Once off this list, the dialog can no longer be picked by a verdict that is still in the
    // event queue.
    openDialogs().removeAll(this);
}

void TfrmPvJDlgCaptchaAuthentication::AddRequest(const TPvJQeTaskVerificationCodeInfoRec& request)
{
    m_single = false;
    m_requiredMode = false;
    m_close->setText(QStringLiteral("&Close"));
    // a new request of that task replaces any verdict still awaited for it
    m_awaitingVerdict.remove(request.TaskAction.TaskID);
    {
        std::lock_guard<std::recursive_mutex> g(TPvJVerificationCodeList::Lock());
        m_list.Add(std::make_unique<TPvJVerificationCodeItem>(request));
        // Only the first request selects itself. Later ones just raise the count, so the picture
        // and the half-typed answer on screen stay. The lock covers both the adding and the count,
        // so nothing can come between them.
        if (m_list.GetCount() == 1)
            m_list.SelectFirst();
    }
    show();
}

void TfrmPvJDlgCaptchaAuthentication::layoutForOneCode()
{
    m_queueRow->hide();
    m_next->hide();
    m_stayOnTop->hide();
}

// Gives 1 for an answer, 0 for a cancel and 3 for any exception, which does not reach the caller.
// The answer is written only with 1.
std::uint8_t TfrmPvJDlgCaptchaAuthentication::ExecuteSingle(const QString& pictureFile, std::int32_t stretchFlag, QString& answer,
                                                           std::int32_t value)
{
    Q_UNUSED(value)
    try {
        return execSingle(QPixmap(pictureFile), stretchFlag, answer);
    } catch (...) {
        return 3;
    }
}

std::uint8_t TfrmPvJDlgCaptchaAuthentication::execSingle(const QPixmap& picture, std::int32_t stretchFlag, QString& answer)
{
    // The mode is set before anything else, since okPressed, reject and closeEvent read it to end
    // exec directly instead of treating the dialog as the queue's window.
    m_single = true;
    m_requiredMode = false;
    setWindowTitle(m_singleCaption);
    layoutForOneCode();
    m_groupOk->hide();
    m_ignore->hide();
    m_ok->show();
    m_close->setText(QStringLiteral("&Cancel"));
    m_edit->clear();
    setPicture(picture, stretchFlag);
    m_edit->setFocus();
    if (exec() != QDialog::Accepted)
        return 0;
    answer = m_edit->text();
    return 1;
}

void TfrmPvJDlgCaptchaAuthentication::AwaitVerdict(const TPvJQeTaskVerificationCodeInfoRec& request)
{
    if (request.PhotoService)
        return; // the photo service gives no verdicts
    TPvJQeTaskVerificationCodeInfoRec awaited = request;
    awaited.PictureFile.clear(); // removed once answered; the verdict brings its own picture
    m_awaitingVerdict.insert(request.TaskAction.TaskID, awaited);
}

// Asks for a refused single code in a second, temporary dialog and sends the outcome as a new
// answer. The request comes by value because its entry has already been taken out of
// m_awaitingVerdict; a new answer puts it back, so a further refusal asks again, while a cancel
// sends kind 0 and ends the waiting.
void TfrmPvJDlgCaptchaAuthentication::askSingleAgain(TPvJQeTaskVerificationCodeInfoRec request, const QByteArray& picture)
{
    // exec runs an event loop in which this dialog can be destroyed. The QPointer then turns null,
    // and no member may be touched after that.
    const QPointer<TfrmPvJDlgCaptchaAuthentication> self(this);
    QPixmap shown;
    if (picture.size() <= kMaxPictureBytes)
        shown.loadFromData(picture);
    QString answer;
    std::uint8_t kind = 0;
    {
        TfrmPvJDlgCaptchaAuthentication again;
        again.SetSingleCaption(m_singleCaption);
        kind = again.execSingle(shown, request.StretchFlag, answer);
    }
    if (!self)
        return; // gone with the hub while asking: nobody to answer
    request.Answer = kind == 1 ? answer : QString();
    request.AnswerKind = kind == 1 ? 1 : 0;
    if (kind == 1)
        m_awaitingVerdict.insert(request.TaskAction.TaskID, request);
    if (!OnCaptchaAuthenticationAction)
        throw pv::Exception(QStringLiteral("OnCaptchaAuthenticationAction not assigned!"));
    OnCaptchaAuthenticationAction(request);
}

void TfrmPvJDlgCaptchaAuthentication::SetRequiredRecord(const TPvLkCaptchaRequireRec& record)
{
    m_required = record;
}

int TfrmPvJDlgCaptchaAuthentication::ExecuteRequired()
{
    m_single = false;
    QPixmap picture;
    // A picture that is empty, larger than 1 MiB or not decodable ends here, before the dialog
    // opens.
    if (m_required.Picture.isEmpty() || m_required.Picture.size() > kMaxPictureBytes || !picture.loadFromData(m_required.Picture))
        return QDialog::Rejected; // nothing to show: unanswered
    m_requiredMode = true;
    setWindowTitle(QStringLiteral("Verification Code"));
    layoutForOneCode();
    m_close->setText(QStringLiteral("&Close"));
    setOkEnabled(true);
    m_edit->clear();
    setPicture(picture, 0);
    m_edit->setFocus();
    // Ends with Accepted in two ways: the user presses OK with some text, or
    // VerificationCodeChecked accepts when the verdict reports the code as taken.
    const int result = exec();
    m_requiredMode = false;
    return result;
}

void TfrmPvJDlgCaptchaAuthentication::GetAnswerText(QString& text) const
{
    text = m_edit->text();
}

void TfrmPvJDlgCaptchaAuthentication::okPressed()
{
    // The blank test trims, the answer does not: " 12 " passes and is handed on with its spaces.
    if (m_edit->text().trimmed().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please type the characters you see in the picture"), this);
        return;
    }
    // required mode ends as single mode does: the typed text is the answer
    if (m_single || m_requiredMode)
        accept();
    else
        AnswerCurrent(0);
}

void TfrmPvJDlgCaptchaAuthentication::ignorePressed()
{
    if (m_single || m_requiredMode)
        QDialog::reject();
    else
        AnswerCurrent(1);
}

// Answers the current item: 0 sends the typed text, 1 ignores the request, 2 asks for another
// picture. The request carries other numbers in AnswerKind: 0 becomes 1, 1 becomes 0 and 2 stays
// 2. After 2 the item remains in the queue, where the new picture finds it by its task id.
void TfrmPvJDlgCaptchaAuthentication::AnswerCurrent(int kind)
{
    std::lock_guard<std::recursive_mutex> g(TPvJVerificationCodeList::Lock());
    const TPvJVerificationCodeItem* item = m_list.Item(m_list.CurrentIndex());
    if (!item)
        return;
    m_currentRequest = item->Request;
    TPvJQeTaskVerificationCodeInfoRec request = m_currentRequest;
    request.Answer = kind == 0 ? m_edit->text() : QString();
    request.AnswerKind = std::uint8_t(kind == 0 ? 1 : kind == 1 ? 0 : 2);
    // Raised before anything changes, so the item is still queued and can be answered again.
    if (!OnCaptchaAuthenticationAction)
        throw pv::Exception(QStringLiteral("OnCaptchaAuthenticationAction not assigned!"));
    OnCaptchaAuthenticationAction(request);
    // the blog service says whether it took the code; a refused one comes back with a new picture
    if (kind == 0 && !request.PhotoService)
        m_awaitingVerdict.insert(request.TaskAction.TaskID, m_currentRequest);
    if (kind != 2)
        m_list.RemoveCurrent();
}

void TfrmPvJDlgCaptchaAuthentication::CancelAll()
{
    m_list.CancelAll();
    // The list's CancelAll reports no removals, so the caption and counter are reset here.
    updateCount(-1, 0);
}

void TfrmPvJDlgCaptchaAuthentication::SelectNext()
{
    m_list.SelectNext();
}

// Called by Select with the queue's lock held. It clears the edit field even when the same item is
// selected again, because a replaced picture makes the typed text worthless.
void TfrmPvJDlgCaptchaAuthentication::currentChanged(int index, int count, const TPvJVerificationCodeItem& item)
{
    m_currentRequest = item.Request;
    updateCount(index, count);
    const StageLook look = stageLook(item.Request.Stage);
    m_stageIconIndex = look.icon;
    const QStyle::StandardPixmap icon = look.icon == 1 ? QStyle::SP_FileDialogContentsView : QStyle::SP_DesktopIcon;
    m_stageIcon->setPixmap(style()->standardIcon(icon).pixmap(16, 16));
    m_stage->setText(look.text);
    m_target->setText(item.Request.TargetName);
    m_edit->clear();
    // Bytes brought by a verdict win over the file the request came with.
    if (!item.Picture.isEmpty())
        showPictureData(item.Picture, item.Request.StretchFlag);
    else
        showPicture(item.Request.PictureFile, item.Request.StretchFlag);
    if (isVisible())
        m_edit->setFocus();
}

void TfrmPvJDlgCaptchaAuthentication::itemRemoved(int index, int count)
{
    if (count > 0) {
        updateCount(index, count);
        return;
    }
    updateCount(-1, 0);
    // The queue is empty by now, so closeEvent asks nothing and just hides the window.
    close();
}

void TfrmPvJDlgCaptchaAuthentication::cancelRequest(const TPvJQeTaskVerificationCodeInfoRec& request)
{
    // The exception passes through the list's CancelAll before it erases the item, so the request
    // is not lost.
    if (!OnCaptchaAuthenticationAction)
        throw pv::Exception(QStringLiteral("OnCaptchaAuthenticationAction not assigned!"));
    OnCaptchaAuthenticationAction(request);
}

void TfrmPvJDlgCaptchaAuthentication::showPicture(const QString& fileName, std::int32_t stretchFlag)
{
    setPicture(QPixmap(fileName), stretchFlag);
}

void TfrmPvJDlgCaptchaAuthentication::showPictureData(const QByteArray& bytes, std::int32_t stretchFlag)
{
    QPixmap picture;
    // Data over the limit or not decodable leaves the pixmap null, which clears the label rather
    // than leaving the previous captcha on show.
    if (bytes.size() <= kMaxPictureBytes)
        picture.loadFromData(bytes);
    setPicture(picture, stretchFlag);
}

void TfrmPvJDlgCaptchaAuthentication::setPicture(const QPixmap& picture, std::int32_t stretchFlag)
{
    m_picture->setScaledContents(stretchFlag != 0);
    m_picture->setPixmap(picture);
}

void TfrmPvJDlgCaptchaAuthentication::updateCount(int index, int count)
{
    // The single modes have their own caption, which the queue's count must not replace.
    if (m_single || m_requiredMode)
        return;
    setWindowTitle(QStringLiteral("%1 Captcha Validation").arg(count));
    // The index counts from 0 and the display from 1: index 0 of 3 reads "1/3". An empty queue
    // reads "0/0".
    m_count->setText(QStringLiteral("%1/%2").arg(count == 0 ? 0 : index + 1).arg(count));
    m_next->setEnabled(count > 1);
}

void TfrmPvJDlgCaptchaAuthentication::setOkEnabled(bool enabled)
{
    m_groupOk->setEnabled(enabled);
    m_ok->setEnabled(enabled);
}

void TfrmPvJDlgCaptchaAuthentication::closeEvent(QCloseEvent* event)
{
    if (m_single || m_requiredMode) {
        QDialog::closeEvent(event);
        return;
    }
    const int count = m_list.GetCount();
    if (count > 0) {
        const QString text = QStringLiteral("%1 Captcha not validated yet. Closing this window will terminate the corresponding tasks.")
                                 .arg(count) +
                             QStringLiteral("\r\n\r\nDo you want to close it now?");
        if (AskYesNo(text, this) != kMrYes) {
            event->ignore();
            return;
        }
        // guarded swallows the exception, so this flag is the only sign of success. If cancelling
        // failed, the window stays open with the requests still in the list.
        bool cancelled = false;
        guarded([&] {
            CancelAll();
            cancelled = true;
        });
        if (!cancelled) {
            event->ignore();
            return;
        }
    }
    // the queue's window hides; the hub keeps it for the next code
    event->accept();
    hide();
}

// Close and the Escape key both come here. QDialog::reject would hide the window without a close
// event and so skip the question about waiting captchas.
void TfrmPvJDlgCaptchaAuthentication::reject()
{
    if (m_single || m_requiredMode) {
        QDialog::reject();
        return;
    }
    // through the close query; the window hides, it is not freed
    close();
}

// ---- the service's verdicts ----

bool TfrmPvJDlgCaptchaAuthentication::awaitsVerdict(std::int32_t taskId) const
{
    // A required dialog is not matched by task id; dispatchVerificationCodeChecked falls back to
    // it when no other dialog claims the verdict.
    if (m_requiredMode)
        return false;
    return m_awaitingVerdict.contains(taskId) || (!m_single && m_list.IndexOfTask(taskId) >= 0);
}

void TfrmPvJDlgCaptchaAuthentication::BindBlogManager(const pv::IntfPtr<IPvLkBlogManager>& manager)
{
    // The callback holds no dialog. Each verdict looks up its target when it is handled, so
    // dialogs may come and go while the manager keeps the callback.
    if (manager)
        manager->SetOnVerificationCodeChecked([](TPvLkVerificationCheckedRec& checked) { DeliverVerificationCodeChecked(checked); });
}

void TfrmPvJDlgCaptchaAuthentication::DeliverVerificationCodeChecked(const TPvLkVerificationCheckedRec& checked)
{
    // the manager reports on its workers: the windows are the main thread's
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The lambda takes a copy of the record, since the call runs later from the event loop, after
    // the manager's callback has returned. Being queued, it also cannot overtake AnswerCurrent,
    // which notes the awaited request right after sending the answer.
    QMetaObject::invokeMethod(app, [checked] { dispatchVerificationCodeChecked(checked); }, Qt::QueuedConnection);
}

void TfrmPvJDlgCaptchaAuthentication::dispatchVerificationCodeChecked(const TPvLkVerificationCheckedRec& checked)
{
    // The target is settled before it is called, because handling a refusal can open another
    // dialog, and that changes the list these loops walk through.
    TfrmPvJDlgCaptchaAuthentication* target = nullptr;
    for (TfrmPvJDlgCaptchaAuthentication* dialog : openDialogs()) {
        if (dialog->awaitsVerdict(checked.TaskAction.TaskID)) {
            target = dialog;
            break;
        }
    }
    if (!target) {
        for (TfrmPvJDlgCaptchaAuthentication* dialog : openDialogs()) {
            if (dialog->m_requiredMode && dialog->isVisible()) {
                target = dialog;
                break;
            }
        }
    }
    if (target)
        target->guarded([&] { target->VerificationCodeChecked(checked); });
}

void TfrmPvJDlgCaptchaAuthentication::VerificationCodeChecked(const TPvLkVerificationCheckedRec& checked)
{
    setOkEnabled(true);
    // A result of 0 changes nothing beyond enabling OK: an awaited request stays awaited.
    if (checked.Result == 0)
        return;
    const std::int32_t taskId = checked.TaskAction.TaskID;
    if (!checked.Picture.isEmpty()) {
        // a refused code, or a new picture asked for: the same request with the new picture
        if (m_requiredMode) {
            m_edit->clear();
            showPictureData(checked.Picture, 0);
            return;
        }
        if (m_single) {
            // take removes the entry before asking, so a second verdict for the same task does not
            // open a second dialog meanwhile.
            if (m_awaitingVerdict.contains(taskId))
                askSingleAgain(m_awaitingVerdict.take(taskId), checked.Picture);
            return;
        }
        std::lock_guard<std::recursive_mutex> g(TPvJVerificationCodeList::Lock());
        const int index = m_list.IndexOfTask(taskId);
        if (index >= 0) {
            // The request is still queued, as after asking for a new picture. An item that is not
            // current just keeps the bytes until it is selected.
            m_list.Item(index)->Picture = checked.Picture;
            if (index == m_list.CurrentIndex())
                m_list.Select(index);
            return;
        }
        if (!m_awaitingVerdict.contains(taskId))
            return;
        // The answered item has left the queue, so the kept request goes back in at the end as a
        // new item with the new picture. It is selected only when the queue was empty; otherwise
        // the captcha on screen stays.
        auto item = std::make_unique<TPvJVerificationCodeItem>(m_awaitingVerdict.take(taskId));
        item->Picture = checked.Picture;
        m_single = false;
        m_list.Add(std::move(item));
        if (m_list.GetCount() == 1)
            m_list.SelectFirst();
        show();
        return;
    }
    // the code was taken
    m_awaitingVerdict.remove(taskId);
    // Ends the exec in ExecuteRequired with Accepted, without a press of OK.
    if (m_requiredMode) {
        m_required.Success = true;
        accept();
    }
}
