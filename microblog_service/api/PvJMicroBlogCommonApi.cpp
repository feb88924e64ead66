/*
 * Supplies what the microblog service clients share: transport setup, filling of URL templates,
 * checking of replies and reading of values. The numeric MicroBlogType steers most branches, so
 * SetMicroBlogType, which also sets charset and reply format, must run before the methods that
 * depend on it. CheckReply turns the received bytes into XmlDocument or Json, records an error in
 * the status and clears Continue on failure; the reading methods then work on nodes of that tree.
 * The API operations themselves only record their number and report that they are unsupported.
 */
#include "microblog_service/api/PvJMicroBlogCommonApi.h"

#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvInputLimits.h"
#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvMicroBlogBinders.h"
#include "platform/Format.h"

namespace {

const QString kUserAgent = QStringLiteral("Parvane Larkspan(compatible; MSIE 6.0; Windows NT 5.1)");
// The trailing space belongs to the test: a reply has to begin with exactly this text to be loaded
// as XML.
const QString kXmlStart = QStringLiteral("<?xml ");

bool isJsonService(std::int32_t code)
{
    return code == 11 || code == 12 || code == 13;
}

// The characters before the first marker (empty without one).
QString tokenUpTo(const QString& s, const QString& marker)
{
    const qsizetype at = s.indexOf(marker);
    return at < 0 ? QString() : s.left(at);
}

// Everything after the first marker (unchanged without one).
QString skipPast(const QString& s, const QString& marker)
{
    const qsizetype at = s.indexOf(marker);
    return at < 0 ? s : s.mid(at + marker.size());
}

int monthByName(const QString& name)
{
    static const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Matches the English abbreviations in exact letter case, so "Mar" gives 3. Other text gives
    // 1, so an unknown month does not make ParseReplyDate reject the date.
    for (int i = 0; i < 12; ++i)
        if (name == QLatin1String(kMonthNames[i]))
            return i + 1;
    return 1;
}

bool toNumber(const QString& text, int& value)
{
    bool ok = false;
    // An empty text fails. ParseReplyDate relies on this: a missing separator makes tokenUpTo
    // return an empty token, which ends up here as a failure.
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

TPvJMicroBlogCommonApi::TPvJMicroBlogCommonApi()
{
    Caller.SetRequestType(2);
    CustomHeader.ExtraHeaders = &CustomHeaderLines;
}

TPvJMicroBlogCommonApi::~TPvJMicroBlogCommonApi()
{
    // A running request or download is told to stop before the header lines are cleared.
    Cancel();
    CustomHeaderLines.clear();
}

void TPvJMicroBlogCommonApi::prepareCaller(TPvJIndyCaller& caller)
{
    TPvProxyRec p;
    // The record starts from its defaults, so without a proxy the caller receives no host or login
    // left from earlier settings.
    p.Secure = Secure();
    if (EffectiveProxy().UseProxy) {
        p.ProxyType = TransportProxyType();
        p.Host = EffectiveProxy().Proxy.Host;
        p.Port = EffectiveProxy().Proxy.Port;
        p.UserName = EffectiveProxy().Proxy.Authentication.UserName;
        p.Password = EffectiveProxy().Proxy.Authentication.Password;
    }
    caller.SetProxy(p);
    // The callback captures this object, so the caller must not report progress after the object
    // is gone.
    caller.SetOnProgress([this](int& v) { return UpdateProgress(v); });
}

void TPvJMicroBlogCommonApi::ResetExecutionStatus()
{
    TPvLkGeneral::ResetExecutionStatus();
    // Proxy settings reach the transport here, so a change takes effect with the next reset.
    prepareCaller(Caller);
    Caller.RetryOnce = false;
}

bool TPvJMicroBlogCommonApi::UpdateProgress(int& value)
{
    DoProgress(value);
    return true;
}

bool TPvJMicroBlogCommonApi::GetCancelled()
{
    TPvLkExecutionStatusRec s;
    Caller.GetExecutionStatus(s);
    // Read from the transport's status and not from Continue, which also becomes false after an
    // ordinary bad reply.
    return !s.Success && s.ErrorCode == PvErrorCode::Aborted;
}

void TPvJMicroBlogCommonApi::Cancel()
{
    // The flag and the abort status are set before the transport is interrupted, so code that
    // resumes after the broken request already finds the cancelled state.
    Continue = false;
    SetAbortStatus();
    Caller.Abort();
    // DownloadFile sets and resets the reference under the same lock, so it cannot vanish between
    // the test and the call.
    std::lock_guard lock(DownloadLock);
    if (Download)
        Download->StopDownload();
}

void TPvJMicroBlogCommonApi::SetUseProxy(const TPvLkUseProxyRec& proxy)
{
    m_useProxy = proxy;
}

void TPvJMicroBlogCommonApi::SetMicroBlogType(std::int32_t code)
{
    // A code outside 1 to 15 changes only MicroBlogType; charset and reply format keep their
    // earlier values.
    MicroBlogType = code;
    if (code == 1) {
        SetCharset(0);
        ReplyFormat = PvMicroBlogReplyFormat::Xml;
    } else if ((code >= 2 && code <= 10) || code == 15) {
        SetCharset(3);
        ReplyFormat = PvMicroBlogReplyFormat::Xml;
    } else if (code >= 11 && code <= 14) {
        SetCharset(3);
        ReplyFormat = PvMicroBlogReplyFormat::Json;
    }
}

void TPvJMicroBlogCommonApi::SetUserInfo(const TPvJMicroBlogUserInfoRec& info)
{
    UserInfo = info;
    // Depends on MicroBlogType, so the type must be set first. Some services identify the account
    // by user name, others by screen name; for the codes not listed OwnName stays as it was.
    switch (MicroBlogType) {
    case 1: case 2: case 4: case 7: case 10: OwnName = info.UserName; break;
    case 3: case 5: case 6: case 8: case 9: case 11: case 12: OwnName = info.ScreenName; break;
    default: break;
    }
}

void TPvJMicroBlogCommonApi::SetUnsupported()
{
    // Fills the whole failure status, so an operation without an implementation reports an error
    // instead of an empty success.
    m_status.Success = false;
    m_status.ErrorCode = kPvUnsupportedErrorCode;
    m_status.ErrorClass = QStringLiteral("PvUnSupportedMethod");
    m_status.ErrorMessage = QStringLiteral("just supported it later, thank you!");
}

void TPvJMicroBlogCommonApi::PrepareLogin(TPvJMicroBlogPrepareLoginResultRec&)
{
    Operation = 1;
    SetUnsupported();
}

void TPvJMicroBlogCommonApi::Login(TPvJMicroBlogLoginInfoRec, TPvJMicroBlogLoginResultRec&)
{
    Operation = 2;
    SetUnsupported();
}

// Expands to one definition per entry of the operation list, so a new entry gets its default here
// without further code. The parameter order must match that of the list. The result argument is
// left untouched.
#define PV_MB_DEFINE_UNSUPPORTED(code, name, Req, Res)        \
    void TPvJMicroBlogCommonApi::name(Req, Res&)             \
    {                                                         \
        Operation = code;                                     \
        SetUnsupported();                                     \
    }
PV_MICROBLOG_API_OPERATIONS(PV_MB_DEFINE_UNSUPPORTED)
#undef PV_MB_DEFINE_UNSUPPORTED

bool TPvJMicroBlogCommonApi::FindStatusNodesHook(const QDomElement&, QList<QDomElement>&)
{
    return false;
}

void TPvJMicroBlogCommonApi::DownloadFile(const QString& url, const QString& fileName)
{
    pv::IntfPtr<IPvDownloadFile> download;
    try {
        // Inside the try block, so a failure to obtain the downloader also becomes an error
        // status.
        download = BindDownloadFile();
        {
            // Publishes the download so that Cancel can reach it from another thread. The lock is
            // released before the transfer, as Cancel would otherwise wait for its end; the local
            // reference keeps the object alive meanwhile.
            std::lock_guard lock(DownloadLock);
            Download = download;
        }
        TPvLkExecutionStatusRec status;
        download->DownloadFile(url, fileName, status);
        m_status = status;
    } catch (const std::exception& e) {
        SetExceptionError(e);
    }
    // Reached after success and after a caught exception alike, so Cancel does not find a finished
    // download.
    std::lock_guard lock(DownloadLock);
    Download.reset();
}

// ---- Requests ----

void TPvJMicroBlogCommonApi::PrepareCustomHeader(bool form)
{
    // A HeaderMode of 0 switches the custom header off, although its fields are still filled in.
    CustomHeader.CustomFlag = HeaderMode != 0;
    CustomHeader.UserAgent = kUserAgent;
    CustomHeader.ContentType = form ? QStringLiteral("application/x-www-form-urlencoded") : QString();
    CustomHeader.Accept.clear();
    CustomHeader.RequestFlag1 = true;
    CustomHeader.RequestFlag2 = true;
    // Lines of the previous request are dropped here, so a caller must add its own, such as the
    // authorization line, after this call.
    CustomHeaderLines.clear();
    CustomHeader.ExtraHeaders = &CustomHeaderLines;
}

QString TPvJMicroBlogCommonApi::GetBasicAuthHeader(const QString& userName, const QString& password)
{
    // Without a user name there is no header at all. Otherwise the result is one complete line
    // with its line end, ready to be joined with others.
    if (userName.isEmpty())
        return {};
    // UTF-8, so that names beyond the Latin range reach the service intact.
    const QByteArray pair = (userName + u':' + password).toUtf8();
    return QStringLiteral("Authorization: Basic ") + QString::fromLatin1(pair.toBase64()) + QStringLiteral("\r\n");
}

QString TPvJMicroBlogCommonApi::FormatRequestDate(pv::TDateTime value)
{
    int y, m, d, h, n, s, ms;
    pv::DecodeDate(value, y, m, d);
    pv::DecodeTime(value, h, n, s, ms);
    // Month and day are not padded, while the time is: 5 March 2010, 07:08:09 gives
    // "2010-3-5T07:08:09". Milliseconds are dropped and no time zone is added.
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m)
        .arg(d)
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(n, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

void TPvJMicroBlogCommonApi::ReportPageProgress(int page)
{
    int percent;
    // The total number of pages is not known here, so the steps shrink as pages go by: page 1
    // gives 15, page 10 gives 60, page 11 gives 63, page 20 gives 90 and page 21 gives 91.
    if (page >= 1 && page <= 10)
        percent = 5 * page + 10;
    else if (page >= 11 && page <= 20)
        percent = 3 * page + 30;
    else
        percent = page + 70;
    // Page 30 would give 100 and look like the end of the work, so it is shown as 99.
    if (percent == 100)
        percent = 99;
    DoProgress(percent);
}

// ---- URL templates ----

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The kind of the marker starting at i ('d' or 's'); a null character when none starts there.
QChar markerAt(const QString& s, qsizetype i)
{
    if (s[i] != u'%' || i + 1 >= s.size())
        return {};
    const QChar kind = s[i + 1].toLower();
    if (kind == u's')
        return kind;
    // A "%d" followed by a hex digit is a percent-encoded byte and not a marker: "%d0" stays,
    // while "%d&" or a final "%d" counts. "%s" needs no such test, since s is not a hex digit.
    if (kind == u'd' && (i + 2 >= s.size() || !isHexDigit(s[i + 2])))
        return kind;
    return {};
}

} // namespace

QString TPvJMicroBlogCommonApi::FillMarkers(const QString& templ, const QStringList& values)
{
    QString out;
    out.reserve(templ.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        // Values are used in order whatever the kind of marker. "a/%s?p=%d" with "x" and "2" gives
        // "a/x?p=2"; with "x" alone the "%d" stays. Surplus values are ignored, and a value is
        // inserted without encoding or another search for markers.
        if (next < values.size() && !markerAt(templ, i).isNull()) {
            out += values[next++];
            // Skips the letter of the marker; the loop itself steps past the percent sign.
            ++i;
            continue;
        }
        out += templ[i];
    }
    return out;
}

bool TPvJMicroBlogCommonApi::HasPageMarker(const QString& templ)
{
    for (qsizetype i = 0; i < templ.size(); ++i)
        if (markerAt(templ, i) == u'd')
            return true;
    return false;
}

bool TPvJMicroBlogCommonApi::FillPageTemplate(const QString& templ, int page, QString& out) const
{
    if (!HasPageMarker(templ)) {
        // A template without a page marker has one page only: page 1 gets it unchanged, and false
        // for page 2 tells the caller that there is nothing more to fetch.
        if (page != 1)
            return false;
        out = templ;
        return true;
    }
    // Only the page marker: a "%s" before it stays for a later fill.
    QString filled;
    bool done = false;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        if (!done && markerAt(templ, i) == u'd') {
            filled += QString::number(page);
            ++i;
            done = true;
            continue;
        }
        filled += templ[i];
    }
    // Built in a local string and assigned at the end, so templ and out may be the same string.
    out = filled;
    return true;
}

bool TPvJMicroBlogCommonApi::FillPageTemplateEx(const QString& templ, int page, QString& out,
                                                const QString& pageTime) const
{
    // Type 10 pages by time and ignores the page number: the first request sends "0" and "0", a
    // later one "1" and the given time.
    if (MicroBlogType != 10)
        return FillPageTemplate(templ, page, out);
    out = pageTime.isEmpty() ? FillMarkers(templ, {QStringLiteral("0"), QStringLiteral("0")})
                             : FillMarkers(templ, {QStringLiteral("1"), pageTime});
    return true;
}

bool TPvJMicroBlogCommonApi::FillSinceIdTemplate(const QString& templ, const QString& sinceId, QString& out) const
{
    // False means that no usable request can be built for this id. How the id enters the URL, and
    // which id is refused, depends on the service.
    switch (MicroBlogType) {
    case 1:
    case 12:
        return FillTemplateIfSet(templ, sinceId, out);
    case 8:
    case 9:
        return FillTemplateUnlessZero(templ, sinceId, out);
    case 11:
        // These two operations page with a cursor. An empty one asks for the first page, and "-1"
        // marks the end: the result is then false, although out still receives the template.
        if (Operation == 11 || Operation == 12) {
            if (!sinceId.isEmpty() && sinceId != u"-1") {
                out = templ + QStringLiteral("&cursor=") + sinceId;
                return true;
            }
            out = templ;
            return sinceId != u"-1";
        }
        // The suffix begins with an ampersand, so the template must already contain a query part.
        // Operations 18 and 30 append the id as it is, the others encode it.
        if (sinceId.isEmpty())
            out = templ;
        else if (Operation == 18 || Operation == 30)
            out = templ + QStringLiteral("&since_id=") + sinceId;
        else
            out = templ + QStringLiteral("&since_id=") + TPvLibUtils::HTTPEncodeText(sinceId);
        return true;
    default:
        out = templ;
        return true;
    }
}

bool TPvJMicroBlogCommonApi::FillTemplateUnlessZero(const QString& templ, const QString& value, QString& out)
{
    // Just the exact text "0" is refused, and out then stays unchanged. An empty value passes and
    // replaces the marker with nothing.
    if (value == u"0")
        return false;
    out = FillMarkers(templ, {value});
    return true;
}

bool TPvJMicroBlogCommonApi::FillTemplateIfSet(const QString& templ, const QString& value, QString& out)
{
    // The counterpart of FillTemplateUnlessZero: an empty value is refused with out unchanged,
    // while "0" counts as set.
    if (value.isEmpty())
        return false;
    out = FillMarkers(templ, {value});
    return true;
}

// ---- Replies ----

QString TPvJMicroBlogCommonApi::DecodeReplyText(const QByteArray& reply) const
{
    // Twitter too reads with its code-page index (UTF-8 when the bytes are UTF-8), so that its
    // UTF-8 replies keep their non-Latin text.
    QString text = TPvLibUtils::RawStringToText(reply, const_cast<TPvJMicroBlogCommonApi*>(this)->GetCharset()).trimmed();
    // This service may send its document without a declaration. CheckReply takes a text for XML by
    // that beginning, so it is added here.
    if (MicroBlogType == 10 && text.startsWith(QLatin1String("<root>")))
        text.prepend(QStringLiteral("<?xml version=\"1.0\"?>"));
    return text;
}

// Either holds the whole document and returns true, or throws; the callers turn the exception into
// an error status.
bool TPvJMicroBlogCommonApi::loadXml(const QString& text)
{
    XmlDocument.clear();
    // Streamed before the tree is built: a document type (entity expansion), nesting past the
    // reply depth and a text past the reply size are refused.
    const QByteArray bytes = text.toUtf8();
    pv::CheckXmlReply(bytes);
    QString error;
    int line = 0, column = 0;
    if (!XmlDocument.setContent(bytes, &error, &line, &column)) {
        XmlDocument.clear(); // the part read before the error is no reply
        throw pv::Exception(QStringLiteral("Invalid XML reply (line %1, column %2): %3").arg(line).arg(column).arg(error));
    }
    return true;
}

bool TPvJMicroBlogCommonApi::checkXmlRoot(const QDomElement& root, bool deepErrorFields)
{
    // A root named "hash" is the services' error document; another root passes. Code and text are
    // joined, so "400" and "bad id" become "400 bad id", and without a code the text stands alone.
    if (root.tagName().toLower() != u"hash")
        return true;
    const QString code = ReadXmlText(root, QStringLiteral("error_code"), deepErrorFields);
    const QString error = ReadXmlText(root, QStringLiteral("error"), deepErrorFields);
    SetFaultError(code.isEmpty() ? error : code + u' ' + error);
    return false;
}

// Returns true only for a reply that could be read and reports no error of the service. Exceptions
// do not leave this method but become the error status.
bool TPvJMicroBlogCommonApi::CheckReply(const QByteArray& reply)
{
    bool ok = false;
    // A refused reply leaves no tree of an earlier one behind to be read as its result.
    XmlDocument.clear();
    Json = TPvJJSONClass();
    try {
        const std::int64_t maxSize = pv::InputLimits().ReplySize;
        // Measured on the raw bytes, so that an oversized reply is refused before the work of
        // decoding it.
        if (reply.size() > maxSize)
            pv::RefuseInput(QStringLiteral("The size of the reply"), QStringLiteral("Reply Size"), maxSize);
        const QString text = DecodeReplyText(reply);
        if (ReplyFormat == PvMicroBlogReplyFormat::None || ReplyFormat == PvMicroBlogReplyFormat::Xml) {
            if (!text.startsWith(kXmlStart)) {
                // A reply that is not XML, such as a plain message, becomes the error text itself.
                SetError(QString(), text);
            } else {
                loadXml(text);
                const QDomElement root = XmlDocument.documentElement();
                switch (MicroBlogType) {
                case 10: {
                    const QString msg = ReadXmlText(root, QStringLiteral("msg"));
                    // The message is judged first. "ok" succeeds, and other text is the error,
                    // except "have no tweet": like an empty message it leaves the decision to the
                    // ret field, so with ret 0 an empty list counts as a success.
                    if (msg == u"ok") {
                        ok = true;
                    } else if (!msg.isEmpty() && msg != u"have no tweet") {
                        SetFaultError(msg);
                    } else {
                        const QString ret = ReadXmlText(root, QStringLiteral("ret"));
                        if (ret == u"0")
                            ok = true;
                        else if (ret == u"3")
                            SetFaultError(QStringLiteral("鉴权失败, 请再尝试一下！"));
                        else if (ret == u"2")
                            SetFaultError(QStringLiteral("频率受限"));
                        else
                            SetFaultError(ret);
                    }
                    break;
                }
                // SetMicroBlogType gives type 12 the JSON format, so this case needs a ReplyFormat
                // changed to XML. Unlike the default case, a "hash" root is a success here when
                // its code is 200.
                case 12:
                    if (root.tagName().toLower() != u"hash") {
                        ok = true;
                    } else {
                        const QString code = ReadXmlText(root, QStringLiteral("code"));
                        if (code == u"200") {
                            ok = true;
                        } else {
                            const QString error = ReadXmlText(root, QStringLiteral("error"));
                            SetFaultError(code.isEmpty() ? error : code + u' ' + error);
                        }
                    }
                    break;
                case 15: {
                    const QString code = ReadXmlText(root, QStringLiteral("error_code"));
                    // The mere presence of a non-empty error_code marks the failure, whatever its
                    // value.
                    if (code.isEmpty())
                        ok = true;
                    else
                        SetFaultError(QStringLiteral("error_code: ") + code + QStringLiteral("; error_msg: ")
                                      + ReadXmlText(root, QStringLiteral("error_msg")));
                    break;
                }
                default:
                    ok = checkXmlRoot(root, true);
                }
            }
        } else {
            Json.Parse(text);
            if (isJsonService(MicroBlogType)) {
                // ReadJsonText turns a JSON null into an empty text for these services, so
                // "error": null counts as a success just like a missing field.
                const QString error = ReadJsonText(Json.GetRoot(), QStringLiteral("error"));
                if (error.isEmpty())
                    ok = true;
                else
                    SetFaultError(error);
            }
        }
    } catch (const pv::Exception& e) {
        // Caught before the general handler to keep the exception's own class name in the status.
        SetError(e.className(), e.message());
        ok = false;
    } catch (const std::exception& e) {
        SetExceptionError(e);
        ok = false;
    }
    // The flag is only ever lowered here: after a cancel, a later good reply does not set it to
    // true again.
    if (Continue)
        Continue = ok;
    return ok;
}

bool TPvJMicroBlogCommonApi::CheckErrorBody(const QString& text)
{
    bool ok = false;
    try {
        if (!text.startsWith(kXmlStart)) {
            SetError(QString(), text);
        } else {
            loadXml(text);
            // Looks for the error fields among the direct children only. A document whose root is
            // not "hash" gives true, meaning that it holds no service error.
            ok = checkXmlRoot(XmlDocument.documentElement(), false);
        }
    } catch (const pv::Exception& e) {
        SetError(e.className(), e.message());
    } catch (const std::exception& e) {
        SetExceptionError(e);
    }
    if (Continue)
        Continue = ok;
    return ok;
}

bool TPvJMicroBlogCommonApi::ReadErrorReply(TPvJIndyCaller& caller, const QString& errorClass, const QString& message)
{
    // An abort by the user must stay visible as such, so the body of the reply does not overwrite
    // it.
    if (caller.ErrorReply().isEmpty() || (!m_status.Success && m_status.ErrorCode == PvErrorCode::Aborted))
        return false;
    TPvLkExecutionStatusRec inner;
    caller.GetExecutionStatus(inner);
    // The body takes the place of the transport's message, because HandleStatusError looks for the
    // error document there.
    inner.ErrorMessage = DecodeReplyText(caller.ErrorReply());
    return HandleStatusError(inner, errorClass, message);
}

void TPvJMicroBlogCommonApi::MergeRequestFailure(TPvJIndyCaller& caller, const QString& errorClass, const QString& message)
{
    // The service's own explanation has priority. True means that it is already in the status, so
    // the transport's failure is recorded only otherwise.
    if (ReadErrorReply(caller, errorClass, message))
        return;
    TPvLkExecutionStatusRec inner;
    caller.GetExecutionStatus(inner);
    SetErrorFromStatus(inner, errorClass, message);
}

void TPvJMicroBlogCommonApi::MergeRequestFailure(TPvJIndyCaller& caller, const std::exception& e)
{
    // Both kinds of exception are reduced to a class name and a message, so the other overload
    // treats them alike.
    const auto* pe = dynamic_cast<const pv::Exception*>(&e);
    MergeRequestFailure(caller, pe ? pe->className() : pv::exceptionClassName(e), pe ? pe->message() : QString::fromUtf8(e.what()));
}

void TPvJMicroBlogCommonApi::MergeVerifyFailure(TPvJIndyCaller& caller, const std::exception& e)
{
    TPvLkExecutionStatusRec inner;
    caller.GetExecutionStatus(inner);
    // Refused credentials get a code of their own, 109, with empty class and message, in place of
    // the general transport error. Other failures take the usual path.
    if (!inner.Success && inner.ErrorCode == PvInetErrorCode::CredentialsRefused) {
        m_status.Success = false;
        m_status.ErrorCode = 109;
        m_status.ErrorClass.clear();
        m_status.ErrorMessage.clear();
        return;
    }
    MergeRequestFailure(caller, e);
}

std::uint8_t TPvJMicroBlogCommonApi::VerifiedFlag(const TPvMBMicroBlogExtendedUserProfileRec& user, const QByteArray& reply) const
{
    // A user id is enough proof. Without one, the word "true" anywhere in the reply, in any letter
    // case, also counts, which covers services that answer with a bare flag.
    return !user.User.Id.isEmpty() || DecodeReplyText(reply).toLower().contains(QLatin1String("true")) ? 1 : 0;
}

void TPvJMicroBlogCommonApi::ReportMissingUser(const QByteArray& reply)
{
    m_status.Success = false;
    m_status.ErrorClass = QStringLiteral("EPvServerError");
    // An empty reply and one without a user get different codes, 106 and 96; the second also
    // carries the reply's text as the message.
    if (reply.isEmpty()) {
        m_status.ErrorCode = 106;
        m_status.ErrorMessage.clear();
    } else {
        m_status.ErrorCode = 96;
        m_status.ErrorMessage = DecodeReplyText(reply);
    }
}

bool TPvJMicroBlogCommonApi::HandleStatusError(const TPvLkExecutionStatusRec& status, const QString&,
                                               const QString&)
{
    // Only an XML error document of the service replaces the transport's failure; any other
    // message (a refused certificate, a time-out) keeps the transport's own code.
    if (MicroBlogType != 1 && MicroBlogType != 8 && MicroBlogType != 9)
        return false;
    const QString body = status.ErrorMessage.trimmed();
    if (!body.startsWith(kXmlStart))
        return false;
    // True means that the status now holds the result of reading the body, which may also be a
    // parse error. XML without a "hash" root gives false, and the caller then reports the
    // transport's failure.
    return !CheckErrorBody(body);
}

// ---- Values ----

QDomElement TPvJMicroBlogCommonApi::XmlChildByName(const QDomElement& node, const QString& name)
{
    if (node.isNull() || (!node.hasChildNodes() && !node.hasAttributes()))
        return {};
    return node.firstChildElement(name);
}

void TPvJMicroBlogCommonApi::FindXmlNodes(const QDomElement& node, const QString& name, bool deep,
                                          QList<QDomElement>& nodes)
{
    nodes.clear();
    if (node.isNull())
        return;
    for (QDomElement e = node.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        nodes.append(e);
    // The whole subtree is searched only when no direct child matches, so nested nodes of the same
    // name do not mix with the direct ones.
    if (deep && nodes.isEmpty()) {
        const QDomNodeList all = node.elementsByTagName(name);
        for (int i = 0; i < all.count(); ++i)
            nodes.append(all.at(i).toElement());
    }
}

QString TPvJMicroBlogCommonApi::ReadXmlText(const QDomElement& node, const QString& name, bool deep) const
{
    if (node.isNull())
        return {};
    QDomElement child = node.firstChildElement(name);
    if (child.isNull() && deep) {
        const QDomNodeList all = node.elementsByTagName(name);
        if (!all.isEmpty())
            child = all.at(0).toElement();
    }
    if (child.isNull())
        return {};
    // The parser has resolved the entities already; a CDATA section is taken verbatim.
    const QDomNode first = child.firstChild();
    QString value;
    // Only the first child node counts: "x<b/>y" gives "x", while a leading element gives all the
    // text inside it. A missing and an empty element both give an empty string.
    if (first.isElement())
        value = first.toElement().text();
    else if (!first.isNull())
        value = first.nodeValue();
    return CleanValueText(value);
}

QString TPvJMicroBlogCommonApi::ReadXmlInnerMarkup(const QDomElement& node, const QString& name) const
{
    if (node.isNull())
        return {};
    const QDomElement child = node.firstChildElement(name);
    if (child.isNull())
        return {};
    QString markup;
    QTextStream stream(&markup);
    // Saves the first child node with its tags, or the element itself when it has no content. The
    // indent of -1 keeps the writer from adding white space to the markup.
    if (child.hasChildNodes())
        child.firstChild().save(stream, -1);
    else
        child.save(stream, -1);
    stream.flush();
    return CleanValueText(markup);
}

QString TPvJMicroBlogCommonApi::ReadXmlAttribute(const QDomElement& node, const QString& name)
{
    return node.isNull() ? QString() : node.attribute(name);
}

QString TPvJMicroBlogCommonApi::CleanValueText(const QString& text) const
{
    const QString trimmed = text.trimmed();
    // These services escape their text twice. The XML parser has already turned "&amp;lt;" into
    // "&lt;", and this step makes it "<". Trimming comes first, so spaces that result from
    // decoding are kept.
    if (MicroBlogType == 1 || MicroBlogType == 4)
        return TPvLibUtils::DecodeHTMLEntities(trimmed, true);
    return trimmed;
}

QString TPvJMicroBlogCommonApi::ReadJsonText(const TPvJJSONRef& object, const QString& key) const
{
    if (!object)
        return {};
    const QString text = TPvLibUtils::XMLUnescape(TPvJJSONClass::GetFieldText(object, key));
    // ValueText writes a JSON null as "null", which would otherwise show up as a name or text. A
    // string with just that content is emptied too.
    if (isJsonService(MicroBlogType) && text == u"null")
        return {};
    return text;
}

TPvJJSONRef TPvJMicroBlogCommonApi::JsonChildByName(const TPvJJSONRef& object, const QString& key)
{
    return TPvJJSONClass::GetField(object, key);
}

QList<TPvJJSONRef> TPvJMicroBlogCommonApi::JsonListByName(const TPvJJSONRef& object, const QString& key)
{
    const TPvJJSONRef list = TPvJJSONClass::GetListField(object, key);
    // A missing field and one that is not a list both give an empty list, so callers can loop over
    // the result unchecked.
    return list ? list->items : QList<TPvJJSONRef>{};
}

bool TPvJMicroBlogCommonApi::ParseBoolText(const QString& text) const
{
    // Each service has its own way to say yes: type 13 also accepts the Chinese word, and type 15
    // only "1". Letter case is ignored for "true" because JSON booleans arrive as "True".
    if (MicroBlogType == 13)
        return text.toLower() == u"true" || text == u"是";
    if (MicroBlogType == 15)
        return text == u"1";
    return text.toLower() == u"true";
}

std::int32_t TPvJMicroBlogCommonApi::ParseIntText(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // Missing, malformed and too large numbers all give -1, for instance "2147483648", so an
    // unknown count differs from a real 0.
    return ok ? v : -1;
}

pv::TDateTime TPvJMicroBlogCommonApi::ParseReplyDate(const QString& source) const
{
    QString s = source.trimmed();
    int year = 0, month = 1, day = 0, hour = 0, minute = 0, second = 0;
    // Each branch cuts its fields off the front of s in the order in which they are sent, and ok
    // stays false after the first bad number.
    bool ok = !s.isEmpty();
    // Reads dates such as "Wed, 03 Mar 2010 07:08:09 +0000". The seconds are taken up to a space,
    // so something must follow them; the zone itself is not applied.
    if (ok && MicroBlogType == 13) {
        s = skipPast(s, QStringLiteral(",")).trimmed();
        ok = toNumber(tokenUpTo(s, QStringLiteral(" ")), day);
        s = skipPast(s, QStringLiteral(" "));
        month = monthByName(tokenUpTo(s, QStringLiteral(" ")));
        s = skipPast(s, QStringLiteral(" "));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral(" ")), year);
        s = skipPast(s, QStringLiteral(" "));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral(":")), hour);
        s = skipPast(s, QStringLiteral(":"));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral(":")), minute);
        s = skipPast(s, QStringLiteral(":"));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral(" ")), second);
    } else if (ok && MicroBlogType == 15) {
        ok = toNumber(tokenUpTo(s, QStringLiteral("-")), year);
        s = skipPast(s, QStringLiteral("-"));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral("-")), month);
        s = skipPast(s, QStringLiteral("-"));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral(" ")), day);
        s = skipPast(s, QStringLiteral(" "));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral(":")), hour);
        s = skipPast(s, QStringLiteral(":"));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral(":")), minute);
        s = skipPast(s, QStringLiteral(":"));
        ok = ok && toNumber(s, second);
    } else if (ok) {
        s = skipPast(s, QStringLiteral(" "));
        month = monthByName(tokenUpTo(s, QStringLiteral(" ")));
        s = skipPast(s, QStringLiteral(" "));
        ok = toNumber(tokenUpTo(s, QStringLiteral(" ")), day);
        s = skipPast(s, QStringLiteral(" "));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral(":")), hour);
        s = skipPast(s, QStringLiteral(":"));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral(":")), minute);
        s = skipPast(s, QStringLiteral(":"));
        ok = ok && toNumber(tokenUpTo(s, QStringLiteral(" ")), second);
        // The first skip leaves "+0000 2010" and the second "2010", so the zone is passed over and
        // the time stays as sent.
        s = skipPast(skipPast(s, QStringLiteral(" ")), QStringLiteral(" "));
        ok = ok && toNumber(s, year);
    }
    pv::TDateTime date = 0, time = 0;
    // The encoders have the last word on ranges, so a 31 February is refused although its numbers
    // were read well.
    if (ok && pv::TryEncodeDate(year, month, day, date) && pv::TryEncodeTime(hour, minute, second, 0, time))
        return pv::ComposeDateTime(date, time);
    // An empty or unreadable date gives the current time, so callers receive a usable value but
    // cannot tell it from a real one.
    return pv::Now();
}

namespace {

template <class List, class IdOf>
bool containsId(const List& list, const QString& id, IdOf idOf)
{
    // Scans the list from the start and compares ids exactly, so an empty list gives false. The
    // accessor hides where each record type keeps its id.
    return std::any_of(list.begin(), list.end(), [&](const auto& item) { return idOf(item) == id; });
}

} // namespace

bool TPvJMicroBlogCommonApi::StatusListContainsId(const QString& id, const TPvMBMicroBlogStatusArray& list)
{
    return containsId(list, id, [](const auto& s) { return s.Id; });
}

bool TPvJMicroBlogCommonApi::UserListContainsId(const QString& id, const TPvMBMicroBlogBasicUserProfileArray& list)
{
    // The id lies one level deeper here, in the nested User record.
    return containsId(list, id, [](const auto& u) { return u.User.Id; });
}

bool TPvJMicroBlogCommonApi::MessageListContainsId(const QString& id, const TPvMBMicroBlogDirectMessageInfoArray& list)
{
    return containsId(list, id, [](const auto& m) { return m.Id; });
}
