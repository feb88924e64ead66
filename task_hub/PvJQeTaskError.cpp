/*
 * Turns the error code and message of a finished job into an error object with a brief text, a
 * detail text and a flag telling whether the brief is enough. The task manager's factory methods
 * at the end create these objects, from a status, from two given texts or from one plain text.
 * BriefForCode chooses the wording for a status. Show later hands the error to one of two handlers
 * that all error objects share, or logs it when the one it needs is not set.
 */
#include "task_hub/PvJQeTaskError.h"

#include "task_hub/dmQeTaskManager.h"

#include <QDebug>
#include <mutex>

namespace {

// Guards both handlers below, which may be set on one thread while Show runs on another.
std::mutex g_handlerLock;
TPvJQeTaskError::DetailsHandler g_detailsHandler;
TPvJQeTaskError::ErrorBoxHandler g_errorBoxHandler;

constexpr std::uint8_t AbortedCode = 4;
// Counted in UTF-16 units of the untrimmed message: 150 still passes, 151 gives way to the
// fallback text.
constexpr int MaxServerTextLength = 150;

// What a server said, when it is short enough to stand as the brief text.
bool IsServerText(const QString& message)
{
    return !message.trimmed().isEmpty() && message.size() <= MaxServerTextLength;
}

QString ServerTextOr(const QString& message, const QString& fallback)
{
    return IsServerText(message) ? message : fallback;
}

bool InRange(int code, int low, int high)
{
    return code >= low && code <= high;
}

QString ErrorTypeText(int code)
{
    return QStringLiteral("Error Type: %1").arg(code);
}

// Known 1 means the brief can stand alone. With 0, Show prefers the details handler and
// GetMessageText returns the detail. An initializer with only a text leaves Known at 1.
struct TBriefRec {
    QString Brief;
    std::uint8_t Known = 1;
};

// Maps a code to its brief text. The single codes and ranges are tested first, and the switch
// takes the codes left in the gaps, such as 53 and 90. Codes with no entry, for example 0 or 94,
// end in the default branch. SetFromStatus passes the same text as message and detail.
TBriefRec BriefForCode(int code, const QString& message, const QString& detail)
{
    // The message is taken as it is, with no length limit and no fallback when it is empty.
    if (code == 2)
        return {message};
    if (code == AbortedCode)
        return {QStringLiteral("Task aborted.")};
    if (code == 7)
        return {QStringLiteral("A Read Timeout has occured due to bad network conditions, you may retry at a later time "
                               "or in other network environment. If you are using Proxy Server for your connection, "
                               "please verify your Proxy Server settings.")};
    if (code == 8)
        return {QStringLiteral("A Connection Timeout has occured due to bad network conditions, you may retry at a "
                               "later time or in other network environment. If you are using Proxy Server for your "
                               "connection, please verify your Proxy Server settings.")};
    // Code 10 with an empty detail reads "Error Type: 10"; otherwise the detail itself becomes the
    // brief.
    if (InRange(code, 9, 42) || InRange(code, 44, 48) || InRange(code, 114, 124))
        return {detail.isEmpty() ? ErrorTypeText(code) : detail};
    if (code == 43)
        return {QStringLiteral("Invalid login, please check your username and password")};
    // The brief is general here, so Known is 0 and the status message stays reachable as the
    // detail.
    if (InRange(code, 49, 52) || InRange(code, 54, 89) || InRange(code, 91, 93))
        return {QStringLiteral("Connection problem"), 0};
    switch (code) {
    case 53:
        return {QStringLiteral("Jotara is not able to establish a connection, please check your firewall settings.")};
    case 90:
        return {QStringLiteral("The specified server could not be reached.")};
    case 95:
        return {QStringLiteral("The server has responded with an invalid reply.")};
    // Even when the server's own text serves as the brief, Known is 0, so the error still goes to
    // the details handler.
    case 96:
        return {ServerTextOr(message, QStringLiteral("The server has returned an unknown error.")), 0};
    case 97:
        return {ServerTextOr(message, QStringLiteral("The server has returned an unknown XMLRPC error.")), 0};
    case 98:
        return {ServerTextOr(message, QStringLiteral("The server has returned an unknown HTML error.")), 0};
    case 99:
        return {ServerTextOr(message, QStringLiteral("Server operation failure."))};
    case 100:
        return {ServerTextOr(message, QStringLiteral("Your post has been published successfully, but it is hidden by "
                                                     "server due to sensitive content, you will have to login in "
                                                     "order to view your post."))};
    case 101:
        return {QStringLiteral("Post permalink not found.")};
    case 102:
        return {QStringLiteral("Your blog Server requires further authentication.")};
    case 103:
        return {QStringLiteral("The image for verification code could not be displayed. It may be due to connection "
                               "or server problem, please try again later. If this problem persists, please contact "
                               "us.")};
    case 105:
    case 145:
        return {QStringLiteral("The picture format that you are uploading is not supported by server.")};
    case 106:
        return {QStringLiteral("The server has returned an unknown error."), 0};
    case 107:
    case 140:
        return {QStringLiteral("Authetication failed.")};
    case 108:
        return {QStringLiteral("Authorization failed.")};
    case 109:
        return {QStringLiteral("The username or password entered is invalid. Please enter a correct username and "
                               "pasword.")};
    case 111:
        return {QStringLiteral("Jotara is unable to connect to your blog server. Your server may be inaccessible, or "
                               "you may have entered an invalid remote publishing URL.")};
    case 112:
        return {QStringLiteral("Your blog server may have upgraded the blog publishing service. You may try a few "
                               "more times and if the problem still persists, you may contact us with the error "
                               "details.")};
    case 113:
        return {QStringLiteral("Uploading photos to the Blogger photo host failed; the host may have changed its "
                               "upload process. You may retry, assign a new web album to your Blogger account, or "
                               "contact us for an update.")};
    case 125:
        return {QStringLiteral("Fail to load image in entry.")};
    case 126:
        return {detail.isEmpty() ? ErrorTypeText(code) : QStringLiteral("Failed to create image. Error: %1").arg(detail)};
    case 127:
        return {QStringLiteral("Image not found.")};
    case 128:
        return {QStringLiteral("This service is not supported by server.")};
    case 129:
        return {QStringLiteral("Error disconnecting socket.")};
    case 130:
        return {QStringLiteral("Insufficient info.")};
    case 131:
        return {QStringLiteral("RSD not found.")};
    case 136:
        return {QStringLiteral("Captcha authetication failed.")};
    case 137:
        return {QStringLiteral("You have not yet signed up your web picasa account, please log in your web picasa "
                               "account via web browser in order to sign up first.")};
    case 139:
        return {QStringLiteral("Your Blogger account email is not verified yet, please sign in your Blogger account "
                               "using web browser and verify your registered email.")};
    case 141:
        return {QStringLiteral("Captcha authetication aborted.")};
    case 142:
        return {message.isEmpty()
                    ? QStringLiteral("An error has been encountered when uploading picture.")
                    : QStringLiteral("An error has been encountered when uploading picture: %1").arg(message)};
    case 143:
        // No brief for this code: with Known at 1, GetMessageText returns an empty string, and a
        // status message is found only in the detail.
        return {QString()};
    // Also the path of MakeTaskErrorFromText, which uses code 0: a short text becomes the brief, a
    // blank or long one gets the general sentence.
    default:
        return {ServerTextOr(message, QStringLiteral("An unhandled error has occurred.")), 0};
    }
}

} // namespace

// Replaces the handler for all error objects; an empty function removes it, and Show then falls
// back to the error box.
void TPvJQeTaskError::SetDetailsHandler(DetailsHandler handler)
{
    std::lock_guard lock(g_handlerLock);
    g_detailsHandler = std::move(handler);
}

void TPvJQeTaskError::SetErrorBoxHandler(ErrorBoxHandler handler)
{
    std::lock_guard lock(g_handlerLock);
    g_errorBoxHandler = std::move(handler);
}

// An aborted job shows nothing. Otherwise the details handler gets the error when the brief is not
// enough, and the error box gets a text in the remaining cases.
void TPvJQeTaskError::Show()
{
    if (m_errorCode == AbortedCode)
        return;
    DetailsHandler details;
    // Copied under the lock and called after its release, so a handler may set handlers or show
    // another error without blocking on the mutex, which is not recursive.
    ErrorBoxHandler errorBox;
    {
        std::lock_guard lock(g_handlerLock);
        details = g_detailsHandler;
        errorBox = g_errorBoxHandler;
    }
    // Code 1 marks errors made by SetTexts: a brief with a detail of "disk full" asks for the
    // details handler, while a blank detail leaves just the brief for the error box.
    const bool wantsDetails = m_known == 0 || (m_errorCode == 1 && !m_detail.trimmed().isEmpty());
    QString boxText = m_brief;
    if (wantsDetails) {
        if (details) {
            details(GetErrorInfo());
            return;
        }
        // Without a details handler the box gets the detail when Known is 0, but the brief for a
        // code 1 error, whose Known is 1.
        boxText = GetMessageText();
    }
    if (errorBox)
        errorBox(boxText);
    else
        qWarning().noquote() << "Job error:" << boxText;
}

// Fills all fields from the status without looking at its Success flag, so callers check that
// first, as MakeTaskStatusInfo does.
void TPvJQeTaskError::SetFromStatus(const TPvLkExecutionStatusRec& status)
{
    m_errorCode = status.ErrorCode;
    m_brief.clear();
    m_detail = status.ErrorMessage;
    m_known = 1;
    // The detail must still be the raw message here: an empty one is what makes BriefForCode
    // choose the "Error Type" text. The fallbacks for the detail therefore come afterwards.
    const TBriefRec brief = BriefForCode(m_errorCode, status.ErrorMessage, m_detail);
    m_brief = brief.Brief;
    m_known = brief.Known;
    // Any message that came with an abort is dropped in favour of the fixed brief.
    if (m_errorCode == AbortedCode)
        m_detail = m_brief;
    // Code 43 without a message ends with the invalid login text as both brief and detail.
    if (m_detail.isEmpty())
        m_detail = m_brief;
}

// Unlike SetFromStatus, this leaves an empty detail empty, which is how Show can tell that there
// are no details to offer.
void TPvJQeTaskError::SetTexts(const QString& brief, const QString& detail)
{
    m_errorCode = 1;
    m_brief = brief;
    m_detail = detail;
    m_known = 1;
}

TPvJErrorInfoRec TPvJQeTaskError::GetErrorInfo() const
{
    return {m_errorCode, m_brief, m_detail};
}

// The one text to display when there is room for just one: the brief if it is enough, else the
// detail.
QString TPvJQeTaskError::GetMessageText() const
{
    return m_known == 1 ? m_brief : m_detail;
}

// The first field is 0 for success, 1 for an error and 2 for an abort; just kind 1 carries an
// error object. Without withAbortKind an abort comes back as kind 1, with an object whose Show
// does nothing.
TPvJTaskStatusInfoRec MakeTaskStatusInfo(const TPvLkExecutionStatusRec& status, bool withAbortKind)
{
    if (status.Success)
        return {0, {}};
    if (withAbortKind && status.ErrorCode == AbortedCode)
        return {2, {}};
    return {1, TdmQeTaskManager::MakeTaskErrorFromStatus(status)};
}

pv::IntfPtr<IPvJQeTaskError> TdmQeTaskManager::MakeTaskErrorFromStatus(const TPvLkExecutionStatusRec& status)
{
    auto error = pv::makeIntf<TPvJQeTaskError>();
    error->SetFromStatus(status);
    return error;
}

pv::IntfPtr<IPvJQeTaskError> TdmQeTaskManager::MakeTaskError(const QString& brief, const QString& detail)
{
    auto error = pv::makeIntf<TPvJQeTaskError>();
    error->SetTexts(brief, detail);
    return error;
}

// Code 0 has no brief of its own, so Known becomes 0. A text of 200 characters gets the general
// sentence as its brief, yet GetMessageText still returns it whole from the detail.
pv::IntfPtr<IPvJQeTaskError> TdmQeTaskManager::MakeTaskErrorFromText(const QString& text)
{
    TPvLkExecutionStatusRec status;
    status.Success = false;
    status.ErrorCode = 0;
    status.ErrorMessage = text;
    return MakeTaskErrorFromStatus(status);
}
