/*
 * Turns an alert record into a look, shows it as a desktop notification or in a window of its own,
 * and carries out what a click on it asks for. ShowAlert hands the record to an installed
 * presenter if there is one; otherwise it tries ShowAsNotification and falls back to ShowWindow.
 * Both of these keep a copy of the record in m_infos under a run-wide id, and the callbacks bring
 * that id back to AlertClicked and AlertClosed. The record therefore has to be in the map before
 * the alert appears and stay there until the click is handled. m_lock guards m_infos and m_stack.
 */
#include "task_hub/dmDesktopAlert.h"

#include "platform/Exception.h"
#include "platform/Format.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtDebug>

#include <atomic>

namespace {

// Alert ids of the whole run: the first is 1 and none is used twice.
std::atomic<std::int32_t> g_alertId{0};

const QString kSuccessful = QStringLiteral("Successful");
const QString kFailed = QStringLiteral("Failed");
const QString kUnhandledError = QStringLiteral("Unhandled Error");
// The placeholders are filled by position, so the order of the arguments in alertJobText and
// AlertDetailsText must follow the order of the lines here.
const QString kBlogText = QStringLiteral("Entry Title: %s\r\nWeb Jotara Name: %s\r\nStatus: %s");
const QString kPhotoText = QStringLiteral("Photo Name: %s\r\nAlbum Name: %s\r\nStatus: %s");
const QString kAccountText = QStringLiteral("Account Name: %s\r\nStatus: %s");
const QString kFailureText = QStringLiteral("Message: %s\r\n\r\n[Click for details]");
const QString kAccountTotal = QStringLiteral("Account Name: %s\r\nTotal: %d");
const QString kYourFollowing = QStringLiteral("Your Following");
const QString kYourFollower = QStringLiteral("Your Follower");

// Numbers AlertClicked sends through MainWindowMessage. 3374 carries an account id in wParam and
// 3419 a blog list id; the other two send 0 there and use only lParam.
constexpr int kMsgShowMicroblogAll = 3369;
constexpr int kMsgShowMicroblog = 3374;
constexpr int kMsgShowBlogComments = 3419;
constexpr int kMsgShowTaskList = 3453;

const QColor kAlertWhite(255, 255, 255);

// The notice colours as the service sends them: red in the low byte.
QColor alertNoticeColor(std::int32_t value)
{
    // The cast to unsigned keeps the shifts free of the sign. 255 gives pure red (255, 0, 0),
    // 0xFF0000 gives blue, and -1 gives white because all its bits are set.
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Kinds whose background is white whether the job succeeded or failed. AlertLook applies this
// after the status colours, so it replaces them.
bool isWhiteKind(std::uint8_t kind)
{
    return (kind >= 9 && kind <= 12) || kind == 18 || kind == 19;
}

// The job alerts' text: the kind's format with its values, and on failure the error's brief message.
QString alertJobText(const TPvQjAlertInfoRec& a, const QString& format, const QString& first, const QString& second, bool twoValues)
{
    const bool ok = a.Status.Succeeded;
    const QString status = ok ? kSuccessful : kFailed;
    // A format with one value plus the status must come with twoValues false; second is then
    // ignored. Success with kAccountText and "A" gives "Account Name: A" and "Status: Successful"
    // on two lines.
    QString text = twoValues ? pv::Format(format, first, second, status) : pv::Format(format, first, status);
    if (!ok) {
        // A failed job without a brief message still gets a readable line: "Message: Unhandled
        // Error", followed by the hint to click.
        const QString brief = a.Status.ErrorInfo.BriefMessage;
        text += QStringLiteral("\r\n") + pv::Format(kFailureText, brief.isEmpty() ? kUnhandledError : brief);
    }
    return text;
}

void setAlertImage(TPvJAlertLook& look, int list, int index)
{
    look.ImageList = list;
    look.ImageIndex = index;
}

QString alertFriendHeader(std::uint8_t friendType)
{
    return friendType == 2 ? kYourFollowing : kYourFollower;
}

} // namespace

TdmDesktopAlert::TdmDesktopAlert() = default;

TdmDesktopAlert::~TdmDesktopAlert()
{
    CloseAllAlerts();
}

// Builds the look in two passes: first colours from the status, then header, picture and text from
// the kind, which may replace the colours again. Fields a branch leaves alone keep the defaults of
// TPvJAlertLook. It touches no member state, so it can be called again for the same record, as
// ShowWindow does.
TPvJAlertLook TdmDesktopAlert::AlertLook(const TPvQjAlertInfoRec& a)
{
    TPvJAlertLook look;
    const bool ok = a.Status.Succeeded;
    if (ok) {
        look.ColorFrom = QColor(225, 235, 248);
        look.ColorTo = QColor(191, 219, 255);
    } else if (a.Status.ErrorInfo.ErrorType == 100) {
        // Error type 100 gets a yellow background in place of the red one other failures have.
        look.ColorFrom = QColor(255, 255, 198);
        look.ColorTo = QColor(255, 255, 168);
    } else {
        look.ColorFrom = QColor(254, 237, 242);
        look.ColorTo = QColor(252, 75, 124);
    }
    if (isWhiteKind(a.Kind)) {
        look.ColorFrom = kAlertWhite;
        look.ColorTo = kAlertWhite;
    }
    const auto& blog = a.BlogInfo;
    const auto& photo = a.PhotoInfo;
    switch (a.Kind) {
    case 0:
    case 1:
        look.Header = a.Kind == 0 ? QStringLiteral("Post Publishing") : QStringLiteral("Post Update");
        // Only these two kinds tell error type 4 apart from other failures: it gets picture 107,
        // the rest 25.
        setAlertImage(look, 32, ok ? 79 : (a.Status.ErrorInfo.ErrorType == 4 ? 107 : 25));
        look.Message = alertJobText(a, kBlogText, blog.EntryTitle, blog.BlogName, true);
        break;
    case 2:
        look.Header = QStringLiteral("Post Deletion");
        setAlertImage(look, 32, ok ? 81 : 27);
        look.Message = alertJobText(a, kBlogText, blog.EntryTitle, blog.BlogName, true);
        break;
    case 3:
    case 4:
    case 5:
        look.Header = a.Kind == 3 ? QStringLiteral("Photo Sharing") : a.Kind == 4 ? QStringLiteral("Photo Update") : QStringLiteral("Photo Deletion");
        // Only deletion has a separate failure picture; sharing and update show 17 either way, so
        // there the status is told by the text and the colours.
        setAlertImage(look, 32, a.Kind == 5 ? (ok ? 24 : 26) : 17);
        look.Message = alertJobText(a, kPhotoText, photo.PhotoName, photo.AlbumName, true);
        break;
    case 6:
    case 7:
        look.Header = a.Kind == 6 ? QStringLiteral("Microblog Message Update") : QStringLiteral("Microblog Message Deletion");
        setAlertImage(look, 32, a.Kind == 6 ? (ok ? 14 : 28) : (ok ? 35 : 44));
        look.Message = alertJobText(a, kAccountText, a.MicroBlogInfo.AccountName, QString(), false);
        break;
    case 9: {
        look.DisplayTime = 10000;
        const auto& g = a.MicroBlogGroupInfo;
        if (ok) {
            // Indexed by ListKind - 1, so direct messages (3) take pictures[2], which is 1. A new
            // list kind needs an entry here, a header below and a wider range check.
            static const int pictures[] = {18, 3, 1, 2};
            switch (g.ListKind) {
            case 1: look.Header = pv::Format(QStringLiteral("New %s"), QStringLiteral("Updates")); break;
            case 2: look.Header = pv::Format(QStringLiteral("New %s"), QStringLiteral("Reply")); break;
            case 3: look.Header = pv::Format(QStringLiteral("New %s"), QStringLiteral("Direct Message")); break;
            case 4: look.Header = QStringLiteral("Your New Message"); break;
            default: break;
            }
            // Keeps the index inside the four-entry table; any other list kind leaves the picture
            // and the header at their defaults.
            if (g.ListKind >= 1 && g.ListKind <= 4)
                setAlertImage(look, 50, pictures[g.ListKind - 1]);
        }
        // Set outside the success branch, so a failed synchronisation still names the account and
        // the total, though without header or picture.
        look.Message = pv::Format(kAccountTotal, g.AccountName, g.Total);
        break;
    }
    case 10: {
        look.DisplayTime = 10000;
        const auto& m = a.MicroBlogMessageInfo;
        look.Header = m.Header.isEmpty() ? m.FallbackHeader : m.Header;
        look.Picture = m.Picture;
        if (m.Picture.isEmpty())
            setAlertImage(look, 50, 0);
        look.Message = m.Message;
        break;
    }
    case 11: {
        look.DisplayTime = 10000;
        const auto& f = a.FriendGroupInfo;
        if (ok) {
            // The type is checked only for a successful record; a failed one leaves header,
            // picture and text at their defaults and does not raise.
            if (f.FriendType != 2 && f.FriendType != 3)
                throw pv::Exception(QStringLiteral("pvqjamodMicroBlogFriendAutoSyncGroupAlert: Invalid Friend Type"));
            look.Header = alertFriendHeader(f.FriendType);
            setAlertImage(look, 50, f.FriendType == 2 ? 18 : 5);
            look.Message = pv::Format(kAccountTotal, f.AccountName, f.Total);
        }
        break;
    }
    case 12: {
        look.DisplayTime = 10000;
        const auto& f = a.FriendInfo;
        // Unlike the group alert, this check runs whatever the status is. The raise comes before
        // ShowAlert has registered or shown anything, so no record is left behind.
        if (f.FriendType != 2 && f.FriendType != 3)
            throw pv::Exception(QStringLiteral("pvqjamodMicroBlogFriendAutoSyncIndividualAlert: Invalid Friend Type"));
        look.Header = alertFriendHeader(f.FriendType);
        look.Picture = f.Picture;
        if (f.Picture.isEmpty())
            setAlertImage(look, 50, 0);
        const QString format = QStringLiteral("\"%s\" just started following \"%s\"!");
        // The type decides who follows whom. With UserName "A" and FriendName "B", type 2 says "A"
        // just started following "B", and type 3 says "B" just started following "A".
        look.Message = f.FriendType == 2 ? pv::Format(format, f.UserName, f.FriendName) : pv::Format(format, f.FriendName, f.UserName);
        break;
    }
    case 13:
        look.DisplayTime = 5000;
        look.Header = QStringLiteral("Purge Archive");
        if (ok) {
            setAlertImage(look, 32, 108);
            look.Message = pv::Format(kAccountText, a.MicroBlogInfo.AccountName, kSuccessful);
        }
        break;
    case 14:
    case 15:
    case 16:
    case 17: {
        const TPvLkSNSAlertInfoRec& n = a.ServiceNotice;
        if (n.FromCommunity) {
            look.Header = QStringLiteral("Velmoor");
            // Both colours at -1 mean that the notice brings none. If only one is -1,
            // alertNoticeColor turns that one into white and the other is used as sent.
            if (n.ColorFrom == -1 && n.ColorTo == -1) {
                look.ColorFrom = kAlertWhite;
                look.ColorTo = kAlertWhite;
            } else {
                look.ColorFrom = alertNoticeColor(n.ColorFrom);
                look.ColorTo = alertNoticeColor(n.ColorTo);
            }
            look.Width = n.Width == -1 ? 330 : n.Width;
            look.DisplayTime = 30000;
            // Kind 17 shows the notice's own picture when it has one; without it, it shares
            // picture 14 with kinds 14 and 15.
            if (a.Kind == 16)
                setAlertImage(look, 50, 8);
            else if (a.Kind == 17 && !n.Picture.isEmpty())
                look.Picture = n.Picture;
            else
                setAlertImage(look, 50, 14);
        } else {
            // An image index of -1 stands for none given and selects 14, and any other value is
            // used as it is. The colours set below replace the status colours for these notices.
            setAlertImage(look, 50, n.ImageIndex == -1 ? 14 : n.ImageIndex);
            look.Header = pv::Format(QStringLiteral("%s Alert"), n.Title);
            look.ColorFrom = QColor(255, 255, 217);
            look.ColorTo = QColor(255, 255, 217);
            look.DisplayTime = 15000;
        }
        look.Message = n.Message;
        break;
    }
    case 18: {
        look.DisplayTime = 10000;
        const auto& c = a.CommentGroupInfo;
        if (ok) {
            static const char* headers[] = {"%d New Approved Comments", "%d New Pending Comments", "%d New Spam Comments",
                                            "%d New Trash Comments"};
            static const int pictures[] = {10, 11, 12, 12};
            // Guards both tables, which are indexed by CommentState - 1. State 2 with a count of 5
            // gives "5 New Pending Comments" and picture 11; spam and trash share picture 12.
            if (c.CommentState >= 1 && c.CommentState <= 4) {
                look.Header = pv::Format(QString::fromLatin1(headers[c.CommentState - 1]), c.Count);
                setAlertImage(look, 50, pictures[c.CommentState - 1]);
            }
        }
        look.Message = pv::Format(QStringLiteral("Web Jotara Name: %s\r\nAccount Name: %s"), c.BlogName, c.AccountName);
        break;
    }
    case 19: {
        look.DisplayTime = 10000;
        const auto& c = a.CommentInfo;
        if (ok)
            look.Header = c.Title;
        // Chosen for failed records too; a state outside 1 to 4 gets picture 9 instead of being
        // skipped as in the group alert.
        setAlertImage(look, 50, c.CommentState == 1 ? 10 : c.CommentState == 2 ? 11 : (c.CommentState == 3 || c.CommentState == 4) ? 12 : 9);
        look.Message = pv::Format(QStringLiteral("%s\r\n\r\nAuthor: %s\r\nWeb Jotara Name: %s\r\nAccount Name: %s"), c.CommentText,
                                  c.CommentAuthor, c.BlogName, c.AccountName);
        break;
    }
    case 25:
        look.DisplayTime = 10000;
        setAlertImage(look, 50, 13);
        if (a.ScheduleKind == 0) {
            look.Header = QStringLiteral("Blog Scheduled Task");
            look.Message = pv::Format(QStringLiteral("%d blog publishing scheduled successfully."), a.ScheduleCount);
        } else if (a.ScheduleKind == 1) {
            look.Header = QStringLiteral("Microblog Scheduled Task");
            look.Message = pv::Format(QStringLiteral("%d microblog publishing scheduled successfully."), a.ScheduleCount);
        }
        break;
    default:
        break; // an empty alert with the default settings
    }
    return look;
}

QString TdmDesktopAlert::AlertDetailsText(const TPvQjAlertInfoRec& a)
{
    const TPvJErrorInfoRec& e = a.Status.ErrorInfo;
    // Only the detailed text falls back to "Unhandled Error"; the brief message is printed as it
    // stands, even when empty.
    const QString detailed = e.DetailedMessage.isEmpty() ? kUnhandledError : e.DetailedMessage;
    QString head;
    // The limits are tested in ascending order, so each branch covers only what the one before
    // left over: 0 to 2 posts, 3 to 5 photos. The status is always written as failed without
    // looking at Succeeded, so call this for failed jobs only.
    if (a.Kind <= 2)
        head = pv::Format(kBlogText, a.BlogInfo.EntryTitle, a.BlogInfo.BlogName, kFailed);
    else if (a.Kind <= 5)
        head = pv::Format(kPhotoText, a.PhotoInfo.PhotoName, a.PhotoInfo.AlbumName, kFailed);
    else if (a.Kind == 6)
        head = pv::Format(kAccountText, a.MicroBlogInfo.AccountName, kFailed);
    else
        return QString();
    return head + QStringLiteral("\r\n") + pv::Format(QStringLiteral("Message: %s"), e.BriefMessage) + QStringLiteral("\r\n")
         + pv::Format(QStringLiteral("Details: %s"), detailed);
}

void TdmDesktopAlert::SetPresenter(Presenter presenter, std::function<void()> closeAll)
{
    m_presenter = std::move(presenter);
    m_closeAll = std::move(closeAll);
}

void TdmDesktopAlert::SetNotificationPresenter(std::unique_ptr<TPvJNotificationPresenter> presenter)
{
    // The old presenter is told to close its notifications while it still exists, since the
    // assignment below destroys it.
    if (m_notifications)
        m_notifications->CloseAll();
    m_notifications = std::move(presenter);
    // Set for a null presenter as well: Notifications() then makes no default one, and alerts go
    // straight to the module's own windows.
    m_notificationsMade = true;
    if (!m_notifications)
        return;
    m_notifications->OnClicked = [this](std::int32_t alertId) {
        // The service may keep it after the action: it goes first (a failed job's details may stay
        // open a while); the record stays for the click and goes when the service reports the close.
        if (m_notifications)
            m_notifications->Close(alertId);
        AlertClicked(alertId);
    };
    m_notifications->OnClosed = [this](std::int32_t alertId) { AlertClosed(alertId); };
    // Refused or unanswered by the service: the alert shows in the module's own window.
    m_notifications->OnFailed = [this](std::int32_t alertId) {
        TPvQjAlertInfoRec alert;
        {
            std::lock_guard lock(m_lock);
            const auto it = m_infos.find(alertId);
            if (it == m_infos.end())
                return;
            alert = it->second.Alert;
            // The entry has to go before ShowWindow registers the same id again: emplace leaves an
            // existing key untouched, so the old entry would stay without its window.
            m_infos.erase(it);
        }
        if (m_shuttingDown && m_shuttingDown())
            return;
        ShowWindow(alertId, alert);
    };
}

TPvJNotificationPresenter* TdmDesktopAlert::Notifications()
{
    // The default presenter is made on first use, so one set before the first alert prevents it
    // from being created at all.
    if (!m_notificationsMade)
        SetNotificationPresenter(std::make_unique<TPvJNotificationPresenter>());
    return m_notifications.get();
}

bool TdmDesktopAlert::ShowAsNotification(const TPvQjAlertInfoRec& alert, const TPvJAlertLook& look, const QImage& image)
{
    TPvJNotificationPresenter* notifications = Notifications();
    if (!notifications || !notifications->Available())
        return false;
    // The id is used up even if the service refuses. If 5 is refused here, ShowAlert opens the
    // window under 6, and ids can have gaps.
    const std::int32_t id = ++g_alertId;
    {
        // Registered first: a click may arrive as soon as the service has it.
        std::lock_guard lock(m_lock);
        Info info;
        info.Alert = alert;
        info.Placement = alert.Placement;
        m_infos.emplace(id, std::move(info));
    }
    // Called after the lock above is released. On refusal the record is taken out again, or the id
    // would count as an open alert.
    if (notifications->Show(id, look, image))
        return true;
    std::lock_guard lock(m_lock);
    m_infos.erase(id);
    return false;
}

void TdmDesktopAlert::ShowAlert(const TPvQjAlertInfoRec& alert)
{
    if (m_shuttingDown && m_shuttingDown())
        return;
    if (m_presenter) {
        m_presenter(alert);
        return;
    }
    const TPvJAlertLook look = AlertLook(alert);
    QImage image;
    if (!look.Picture.isEmpty())
        image = QImage::fromData(look.Picture);
    // An absent picture and one that cannot be decoded both end as a null image, so either falls
    // back to the shared image list if the look names an entry there.
    if (image.isNull() && look.ImageList != 0 && look.ImageIndex >= 0 && m_actions.Image)
        image = m_actions.Image(look.ImageList, look.ImageIndex);
    if (ShowAsNotification(alert, look, image))
        return;
    ShowWindow(++g_alertId, alert);
}

void TdmDesktopAlert::ShowWindow(std::int32_t id, const TPvQjAlertInfoRec& alert)
{
    // Worked out again from the record, because OnFailed reaches this method with nothing but the
    // stored alert.
    const TPvJAlertLook look = AlertLook(alert);
    QImage image;
    if (!look.Picture.isEmpty())
        image = QImage::fromData(look.Picture);
    if (image.isNull() && look.ImageList != 0 && look.ImageIndex >= 0 && m_actions.Image)
        image = m_actions.Image(look.ImageList, look.ImageIndex);
    Info info;
    info.Alert = alert;
    info.Placement = alert.Placement;
    // The window has no owner besides this module, which frees it by deleteLater in AlertClosed or
    // CloseAllAlerts. The map holds a QPointer, which turns null by itself once the window is
    // destroyed.
    auto* window = new TPvJDesktopAlertWindow(id, look, image);
    info.Window = window;
    window->OnClick = [this](TPvJDesktopAlertWindow& w) { AlertClicked(w.AlertId()); };
    window->OnClosed = [this](TPvJDesktopAlertWindow& w) { AlertClosed(w.AlertId()); };
    {
        std::lock_guard lock(m_lock);
        m_infos.emplace(id, std::move(info));
        if (alert.Placement == 0)
            m_stack.push_back(id);
    }
    // Placed before it is shown, so it does not appear elsewhere first. These windows are not in
    // m_stack and are not moved when others open or close.
    if (alert.Placement != 0)
        PlaceOutsideStack(*window, alert.Placement);
    // Must come before PlaceAlerts, which skips windows that are not visible yet and would leave
    // the new one unplaced.
    window->ShowAlert();
    if (alert.Placement == 0)
        PlaceAlerts();
}

void TdmDesktopAlert::CloseAllAlerts()
{
    if (m_closeAll)
        m_closeAll();
    if (m_notifications)
        m_notifications->CloseAll();
    std::vector<QPointer<TPvJDesktopAlertWindow>> windows;
    {
        std::lock_guard lock(m_lock);
        // Ids rise with each alert and the map is sorted by id, so walking it backwards gives the
        // newest first. Notifications add null pointers, which the loop below skips.
        for (auto it = m_infos.rbegin(); it != m_infos.rend(); ++it)
            windows.push_back(it->second.Window);
        // Emptied before the windows close, so a late callback for one of these ids finds no
        // record and does nothing.
        m_infos.clear();
        m_stack.clear();
    }
    // Later, not at once: the call may come from inside a click on one of them.
    for (const auto& w : windows) {
        if (!w)
            continue;
        // Deletion is deferred and may happen after this module is gone; the handlers capture
        // this, so they are removed before close() can call them.
        w->OnClick = nullptr;
        w->OnClosed = nullptr;
        w->close();
        w->deleteLater();
    }
}

void TdmDesktopAlert::AlertClosed(std::int32_t alertId)
{
    {
        std::lock_guard lock(m_lock);
        const auto it = m_infos.find(alertId);
        // A second report for the same id ends here, so closing is harmless to repeat.
        if (it == m_infos.end())
            return;
        // deleteLater instead of delete, because this can run inside the window's own OnClosed
        // handler.
        if (it->second.Window)
            it->second.Window->deleteLater();
        m_infos.erase(it);
        std::erase(m_stack, alertId);
    }
    // The remaining windows move up to fill the gap, so their positions depend only on the order
    // in m_stack.
    PlaceAlerts();
}

std::vector<TPvJDesktopAlertWindow*> TdmDesktopAlert::OpenAlerts() const
{
    std::lock_guard lock(m_lock);
    std::vector<TPvJDesktopAlertWindow*> windows;
    for (const auto& [id, info] : m_infos)
        if (info.Window)
            windows.push_back(info.Window.data());
    return windows;
}

std::vector<std::int32_t> TdmDesktopAlert::OpenAlertIds() const
{
    std::lock_guard lock(m_lock);
    std::vector<std::int32_t> ids;
    for (const auto& entry : m_infos)
        ids.push_back(entry.first);
    return ids;
}

TPvJDesktopAlertWindow* TdmDesktopAlert::FindAlertWindow(std::int32_t alertId) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_infos.find(alertId);
    return it == m_infos.end() ? nullptr : it->second.Window.data();
}

bool TdmDesktopAlert::FindAlertRecord(std::int32_t alertId, TPvQjAlertInfoRec& alert) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_infos.find(alertId);
    if (it == m_infos.end())
        return false;
    // Copied under the lock, so the caller can go on using it after the alert has closed. When the
    // id is unknown, the argument is left unchanged.
    alert = it->second.Alert;
    return true;
}

QString TdmDesktopAlert::GetAlertLink(std::int32_t alertId) const
{
    TPvQjAlertInfoRec a;
    if (!FindAlertRecord(alertId, a))
        return CommunityHomeAddress;
    switch (a.Kind) {
    case 0:
    case 1:
    case 2:
        return a.BlogInfo.Link;
    case 3:
    case 4:
    case 5:
        return a.PhotoInfo.Link;
    case 6:
        // A preferred link of blanks only counts as missing, and the plain link is used instead.
        return a.MicroBlogInfo.PreferredLink.trimmed().isEmpty() ? a.MicroBlogInfo.Link : a.MicroBlogInfo.PreferredLink;
    case 14:
    case 15:
    case 16:
    case 17:
        return a.ServiceNotice.Link;
    default:
        return QString();
    }
}

void TdmDesktopAlert::RunAlertAction(const QString& text)
{
    bool number = false;
    const int action = text.trimmed().toInt(&number);
    // A click must not raise through the event loop: a link that names no action is only reported.
    if (!number) {
        qWarning("Desktop alert: '%s' is not a valid integer value", qUtf8Printable(text));
        return;
    }
    // "2" and " 3 " run their action; a valid number other than 2 or 3 is dropped without a
    // message, while text such as "abc" is reported above.
    if ((action == 2 || action == 3) && m_actions.RunAction)
        m_actions.RunAction(action);
}

void TdmDesktopAlert::AlertClicked(std::int32_t alertId)
{
    TPvQjAlertInfoRec a;
    const auto open = [this](const QString& url) {
        if (!url.isEmpty() && m_actions.OpenURL)
            m_actions.OpenURL(url);
    };
    if (!FindAlertRecord(alertId, a)) {
        open(CommunityHomeAddress);
        return;
    }
    // A QPointer because the actions below run program code, during which the window may be
    // destroyed.
    const QPointer<TPvJDesktopAlertWindow> window = FindAlertWindow(alertId);
    // Failure is tested before the kind, so a failed alert of whatever kind leads to its details
    // and not to its link. Its window closes first, as the details may stay open for a while.
    if (!a.Status.Succeeded) {
        if (window)
            window->close();
        if (m_actions.ShowDetails)
            m_actions.ShowDetails(a);
        return;
    }
    const auto send = [this](int msg, qintptr w, qintptr l) {
        if (m_actions.MainWindowMessage)
            m_actions.MainWindowMessage(msg, w, l);
    };
    switch (a.Kind) {
    case 9:
        send(kMsgShowMicroblog, a.MicroBlogGroupInfo.AccountId, 4);
        break;
    case 10:
        if (m_actions.OpenNote)
            m_actions.OpenNote(a.MicroBlogMessageInfo.NoteId, 1, a.MicroBlogMessageInfo.NoteRef);
        break;
    case 11:
        send(kMsgShowMicroblog, a.FriendGroupInfo.AccountId, 15);
        break;
    case 13:
        send(kMsgShowMicroblog, a.MicroBlogInfo.AccountId, 5);
        break;
    case 18:
        send(kMsgShowBlogComments, a.CommentGroupInfo.BlogListId, a.CommentGroupInfo.CommentState);
        break;
    case 19:
        if (a.CommentInfo.OpenInProgram)
            send(kMsgShowBlogComments, a.CommentInfo.BlogListId, a.CommentInfo.CommentState);
        else
            open(a.CommentInfo.Link);
        break;
    case 25:
        if (a.ScheduleKind == 0)
            send(kMsgShowTaskList, 0, 2);
        else if (a.ScheduleKind == 1)
            send(kMsgShowMicroblogAll, 0, 1);
        break;
    default: {
        const QString link = GetAlertLink(alertId);
        if (link.toLower().contains(QStringLiteral("pvlk://")))
            RunAlertAction(link.mid(7));
        else
            open(link);
        break;
    }
    }
    // Closed last on purpose: once AlertClosed has erased the record, GetAlertLink above would
    // answer with the community home address instead of the alert's own link.
    if (window)
        window->close();
}

void TdmDesktopAlert::PlaceOutsideStack(TPvJDesktopAlertWindow& window, std::uint8_t placement)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // QRect's right() and bottom() name the last pixel inside, hence the + 1 to make the window
    // end flush with the edge.
    const int x = placement == 1 ? area.left() : area.right() + 1 - window.width();
    window.move(x, area.bottom() + 1 - window.height());
}

void TdmDesktopAlert::PlaceAlerts()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int screenTop = screen->geometry().top();
    std::vector<TPvJDesktopAlertWindow*> windows;
    {
        std::lock_guard lock(m_lock);
        for (std::int32_t id : m_stack) {
            const auto it = m_infos.find(id);
            // Hidden windows take no place in the stack, and entries whose window is already
            // destroyed are passed over.
            if (it != m_infos.end() && it->second.Window && it->second.Window->isVisible())
                windows.push_back(it->second.Window.data());
        }
    }
    if (windows.empty())
        return;
    // Upwards from the work area's bottom; a window that would reach above the screen starts a new
    // column one window width further left.
    const int columnWidth = windows.front()->width();
    int left = area.right() + 1 - columnWidth;
    int bottom = area.bottom() + 1;
    for (TPvJDesktopAlertWindow* w : windows) {
        // With a work area 1920 wide and 1040 high, a screen top of 0 and windows of 330 by 300,
        // the tops are 740, 440 and 140; the fourth would reach -160, so it starts at left 1260,
        // top 740. The second condition keeps a window taller than the screen from skipping a
        // column that is still empty.
        if (bottom - w->height() < screenTop && bottom != area.bottom() + 1) {
            left -= columnWidth;
            bottom = area.bottom() + 1;
        }
        w->move(left, bottom - w->height());
        bottom -= w->height();
    }
}
