/*
 * Speaks the XML-RPC publishing interfaces of a blog: an operation builds a function with its
 * parameters in the order the method expects, sends it through call() and turns the reply into the
 * program's records. call() is the one way to the network; it follows redirects, turns transport
 * errors and server faults into EPvBlogCallError, and notes the server's clock and last fault
 * code. requireKind refuses an operation the endpoint's kind lacks. The categories and the blog's
 * UTC offset are kept in the object once read, and later calls build on them.
 */
#include "companion/PvBlogService/PvLkBlogXmlRpc.h"

#include "foundation/PvLibUtils.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QUrl>
#include <climits>

namespace {

// Blogger-API calls carry an application key that servers of the other interfaces ignore.
const QString kAppKey = QStringLiteral("0123456789ABCDEF");

// What a listing asks for when it wants every item.
constexpr int kAllItems = 100000;

// WordPress answers a refused login with fault 403 in an HTTP 200 reply.
const QStringList kLoginFaults = {QStringLiteral("403"), QStringLiteral("801")};

// Flattens a scalar to text, so that an id sent as the integer 12 and one sent as the string 12
// read alike. Null, arrays, structs and other kinds give an empty string, which callers take as a
// value that did not come.
QString itemText(IPvRpcItem* item)
{
    if (!item)
        return {};
    switch (item->GetDataType()) {
    case PvRpcKind::String:
        return item->GetText();
    case PvRpcKind::Integer:
    case PvRpcKind::DateTime:
        return item->GetString();
    // A true boolean reads as 1, so one comparison with 1 (isAdmin, flerror) serves servers that
    // send a boolean, an integer or a string.
    case PvRpcKind::Boolean:
        return item->GetBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case PvRpcKind::Float:
        return QString::number(item->GetFloat());
    default:
        return {};
    }
}

// A null struct and a missing key both give an empty string, so callers can pass on the null left
// by a failed IsStruct test without a check of their own.
QString member(IPvRpcStruct* s, const char* name)
{
    const QString key = QString::fromLatin1(name);
    return s && s->HasKey(key) ? itemText(s->GetKey(key)) : QString();
}

} // namespace

TPvLkBlogXmlRpc::TPvLkBlogXmlRpc(const TPvLkBlogEndpointRec& endpoint, TPvRpcCaller& caller, const std::atomic<bool>& cancelled)
    : m_endpoint(endpoint), m_caller(caller), m_cancelled(cancelled)
{
}

// Works in two passes: XMLUnescape first, then the numeric references still left in its result.
// The second pass copies the text between two matches unchanged, with at marking the end of the
// last match.
QString TPvLkBlogXmlRpc::Unescape(const QString& text)
{
    QString t = TPvLibUtils::XMLUnescape(text);
    // The optional x picks the base: &#8217; is read in base 10 and &#x2019; in base 16, both
    // giving 8217. Hex digits without the x, as in &#1F;, match here but fail the conversion.
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    QString out;
    qsizetype at = 0;
    for (auto it = numeric.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        bool ok = false;
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        out += t.mid(at, m.capturedStart() - at);
        // A reference that fails to convert, is zero or lies past 0x10FFFF, the last Unicode code
        // point, stays in the text as it was written.
        out += ok && code > 0 && code < 0x110000 ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1) : m.captured();
        at = m.capturedEnd();
    }
    out += t.mid(at);
    return out;
}

// Takes a file name or a bare extension: without a dot, section() gives the whole text, so png and
// photo.PNG both end as image/png.
QString TPvLkBlogXmlRpc::MimeTypeOf(const QString& nameOrExtension)
{
    const QString ext = nameOrExtension.section(QLatin1Char('.'), -1).toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png") || ext == QLatin1String("gif") || ext == QLatin1String("bmp"))
        return QStringLiteral("image/") + ext;
    return QStringLiteral("application/octet-stream");
}

// Gives the date as local time, or kDateTimeNotSet when the text cannot be read. A zone in the
// text wins over utc, and utc wins over offsetMinutes, which thus counts only for a date that says
// nothing about its zone.
pv::TDateTime TPvLkBlogXmlRpc::ReadBlogDate(const QString& text, bool utc, int offsetMinutes)
{
    // yyyymmddThh:mm:ss, optionally with Z or +hh:mm; anything else is not a date we can trust
    static const QRegularExpression compact(
        QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})T(\\d{2}):?(\\d{2}):?(\\d{2})(?:\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})?$"));
    const auto m = compact.match(text.trimmed());
    if (!m.hasMatch())
        return pv::kDateTimeNotSet;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits, not ranges: 00000000T00:00:00 matches it and is turned away here.
    if (!date.isValid() || !time.isValid() || date.year() < 1900)
        return pv::kDateTimeNotSet;
    int offset = utc ? 0 : offsetMinutes;
    const QString zone = m.captured(7);
    if (zone == QLatin1String("Z")) {
        offset = 0;
    } else if (!zone.isEmpty()) {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        // The sign stays at index 0, so +05:30 becomes +0530 and gives 5 * 60 + 30 = 330, and
        // -03:00 gives -180.
        offset = (digits.mid(1, 2).toInt() * 60 + digits.mid(3, 2).toInt()) * (digits.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    // The fields are taken as UTC first, so this machine's daylight saving cannot shift them, and
    // then the offset is taken off: 14:30 at 330 minutes is 09:00 UTC. Only the finished instant
    // is turned into local time.
    const QDateTime instant = QDateTime(date, time, Qt::UTC).addSecs(-qint64(offset) * 60);
    return pv::fromQDateTime(instant.toLocalTime());
}

// The text is put after "cannot" in the message, so it has to be a verb phrase such as "list
// pages".
void TPvLkBlogXmlRpc::requireKind(bool supported, const QString& what)
{
    if (!supported)
        throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This blog's publishing interface cannot %1.").arg(what));
}

// Starts a function with the leading parameters in their fixed order: application key, blog id,
// user name, password. XML-RPC parameters go by position, so callers append their own after these.
// Methods that want a post id before the user name cannot start here and are built by hand, as in
// EditPost and GetPost.
pv::IntfPtr<IPvRpcFunction> TPvLkBlogXmlRpc::begin(const QString& method, bool withBlogId, bool withAppKey)
{
    pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
    f->SetMethodName(method);
    if (withAppKey)
        f->AddItemString(kAppKey);
    if (withBlogId)
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.BlogId));
    f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.UserName));
    f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.Password));
    return f;
}

// Sends the function and returns a reply that is neither null nor a fault; anything else raises
// EPvBlogCallError. The function is emptied once sending has ended, well or badly, so a second
// attempt needs a newly built one, as WeblogPing makes.
pv::IntfPtr<IPvRpcResult> TPvLkBlogXmlRpc::call(const pv::IntfPtr<IPvRpcFunction>& function)
{
    if (m_cancelled)
        throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
    const QUrl url(m_endpoint.ApiUrl);
    const QString scheme = url.scheme().toLower();
    // Tested before anything goes out, since the parameters usually hold the user name and
    // password. An address that itself carries user information is refused too, and the message
    // shows it without that part.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || !url.userInfo().isEmpty())
        throw EPvBlogCallError(PvBlogError::Unreachable, QStringLiteral("The publishing address %1 is not an http or https address.")
                                                              .arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    pv::IntfPtr<IPvRpcResult> result;
    try {
        // a call carries the credentials: it follows a redirect only on its own host and port, and
        // never from https to http
        QUrl at = url;
        // A redirect sends the same function again, so it has to outlast one Execute. Clear
        // empties it instead when this block is left, be it by the break or by an exception.
        m_caller.KeepFunction = true;
        const struct Clear {
            const pv::IntfPtr<IPvRpcFunction>& f;
            ~Clear() { f->ClearFunction(); }
        } clear{function};
        // Hops 0, 1 and 2 may move on and a redirect at hop 3 raises, so a call follows three
        // redirects at most and sends no more than four requests.
        for (int hop = 0;; ++hop) {
            m_caller.Reset();
            m_caller.SetAddress(at);
            try {
                m_caller.Execute(function, result);
                break;
            } catch (const pv::Exception&) {
                // A redirect arrives here as an exception. Without a 3xx code, or without a new
                // location, it is an ordinary failure and goes to the handlers further down.
                const int code = m_caller.LastResponseCode();
                if (code < 300 || code > 399 || m_caller.LastLocation().isEmpty())
                    throw;
                // The location may be relative, so it is resolved against the address that sent
                // it, not against the first one.
                const QUrl next = at.resolved(QUrl(m_caller.LastLocation()));
                // The comparison is with the configured address, not the previous hop, so a chain
                // cannot drift away step by step. A missing port counts as 80 or 443 by its
                // scheme; a move from http on 80 to https on 443 therefore changes the port and is
                // reported instead of followed.
                const bool sameHost = next.host().compare(url.host(), Qt::CaseInsensitive) == 0
                                      && next.port(next.scheme() == QLatin1String("https") ? 443 : 80)
                                             == url.port(scheme == QLatin1String("https") ? 443 : 80)
                                      && (next.scheme() == scheme || next.scheme() == QLatin1String("https"));
                if (!sameHost || hop >= 3 || !next.userInfo().isEmpty())
                    throw EPvBlogCallError(PvBlogError::Unreachable,
                                           QStringLiteral("The blog's publishing address has moved to %1.").arg(next.toDisplayString(QUrl::RemoveUserInfo)));
                at = next;
            }
        }
    } catch (const EPvBlogCallError&) {
        // Has to stand before the handler for pv::Exception: EPvBlogCallError derives from it, and
        // its code would there be replaced by one taken from the transport's status.
        throw;
    } catch (const EPvXmlRpcError& e) {
        throw EPvBlogCallError(PvBlogError::InvalidReply, e.message());
    } catch (const pv::Exception& e) {
        TPvLkExecutionStatusRec status;
        m_caller.GetExecutionStatus(status);
        // The cancel is asked first, because an aborted transfer can also look like a connection
        // error and would then be reported as the blog's failure.
        if (m_cancelled || status.ErrorCode == PvBlogError::Aborted)
            throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
        if (status.ErrorCode == PvBlogError::ReadTimeout || status.ErrorCode == PvBlogError::CertificateNotVerified)
            throw EPvBlogCallError(status.ErrorCode, status.ErrorMessage);
        if (status.ErrorClass == QLatin1String("EPvSocketError"))
            throw EPvBlogCallError(PvBlogError::Unreachable, status.ErrorMessage);
        // a cut reply and one past the reply cap are no answer of the blog
        if (status.ErrorClass == QLatin1String("EPvConnectionClosed") || status.ErrorClass == QLatin1String("EInputLimit"))
            throw EPvBlogCallError(PvBlogError::InvalidReply, status.ErrorMessage);
        // Whatever is left keeps the transport's code; without one, it counts as HtmlReply. The
        // exception's own text steps in when the status has none.
        throw EPvBlogCallError(status.ErrorCode ? status.ErrorCode : PvBlogError::HtmlReply,
                               status.ErrorMessage.isEmpty() ? e.message() : status.ErrorMessage);
    }
    // Noted before the reply is judged, so a fault also tells the blog's time. An answer without a
    // date leaves the earlier one in place.
    if (m_caller.LastServerDate().isValid())
        m_serverDate = m_caller.LastServerDate();
    if (!result)
        throw EPvBlogCallError(PvBlogError::InvalidReply, QStringLiteral("The blog server gave no answer."));
    if (result->IsError()) {
        const QString code = result->GetErrorCode();
        // Pingback needs the number itself to tell faults 48 and 409 from the rest, while the
        // exception carries no more than ServerFault.
        m_lastFaultCode = code;
        const QString message = Unescape(result->GetErrorMessage()).trimmed();
        // This code and the three below mean a reply that could not be used, not a refusal by the
        // blog, so they must not come out as ServerFault: WeblogPing takes that one as a reason to
        // try again with the plain ping.
        if (code == QLatin1String("1"))
            throw EPvBlogCallError(PvBlogError::HtmlReply, QStringLiteral("The blog server answered with a page, not an XML-RPC reply."));
        if (code == QLatin1String("1000") || code == QLatin1String("1002") || code == QLatin1String("Pv1003"))
            throw EPvBlogCallError(PvBlogError::InvalidReply, QStringLiteral("The blog server's reply is incomplete or not XML-RPC."));
        if (kLoginFaults.contains(code))
            throw EPvBlogCallError(PvBlogError::LoginRefused, message);
        throw EPvBlogCallError(PvBlogError::ServerFault, message.isEmpty() ? QStringLiteral("Fault %1").arg(code) : message);
    }
    return result;
}

// Needs no blog id, so it works before one is known. The WordPress method takes just the user name
// and password, the Blogger one the application key in front of them.
QList<TPvLkServerBlogRec> TPvLkBlogXmlRpc::GetUsersBlogs()
{
    const bool wp = m_endpoint.ApiKind == PvBlogApi::WordPress;
    pv::IntfPtr<IPvRpcResult> r = call(begin(wp ? QStringLiteral("wp.getUsersBlogs") : QStringLiteral("blogger.getUsersBlogs"), false, !wp));
    QList<TPvLkServerBlogRec> blogs;
    // An empty array is a valid answer and gives an empty list; a reply that is no array raises.
    IPvRpcArray* list = r->IsArray() ? r->GetArray() : nullptr;
    if (!list)
        throw EPvBlogCallError(PvBlogError::InvalidReply, QStringLiteral("The blog server did not list any blog."));
    for (int i = 0; i < list->Count(); ++i) {
        IPvRpcItem* item = list->GetItem(i);
        IPvRpcStruct* s = item->IsStruct() ? item->GetStruct() : nullptr;
        if (!s)
            continue;
        TPvLkServerBlogRec b;
        b.BlogId = member(s, "blogid");
        b.Name = Unescape(member(s, "blogName"));
        b.Url = member(s, "url");
        b.ApiUrl = member(s, "xmlrpc");
        b.IsAdmin = member(s, "isAdmin") == QLatin1String("1");
        blogs.append(b);
    }
    return blogs;
}

// Replaces m_categories with the blog's present list, keyed by the lower-cased name so that
// lookups ignore case. The old list is cleared only after the call has succeeded, so a failed read
// leaves it as it was. A reply that is no array counts as a blog without categories.
void TPvLkBlogXmlRpc::readCategories()
{
    requireKind(m_endpoint.ApiKind != PvBlogApi::Blogger, QStringLiteral("set categories"));
    const bool mt = m_endpoint.ApiKind == PvBlogApi::MovableType;
    pv::IntfPtr<IPvRpcResult> r = call(begin(mt ? QStringLiteral("mt.getCategoryList") : QStringLiteral("metaWeblog.getCategories"), true));
    m_categories.clear();
    if (IPvRpcArray* list = r->IsArray() ? r->GetArray() : nullptr) {
        for (int i = 0; i < list->Count(); ++i) {
            IPvRpcItem* item = list->GetItem(i);
            IPvRpcStruct* s = item->IsStruct() ? item->GetStruct() : nullptr;
            // The presence of categoryName decides, not its content: where the key is there but
            // empty, description is not tried and the entry is dropped below.
            const QString name = Unescape(s && s->HasKey(QStringLiteral("categoryName")) ? member(s, "categoryName") : member(s, "description"));
            const QString id = member(s, "categoryId");
            if (!name.isEmpty())
                m_categories.insert(name.toLower(), {id.isEmpty() ? name : id, name});
        }
    }
    m_categoriesRead = true;
}

// Reads the list anew on each call with names in it, so categories added at the blog meanwhile are
// found. The result holds the known names first and the newly made ones after them: of A, B and C
// with B missing, it gives A, C, B.
QStringList TPvLkBlogXmlRpc::EnsureCategories(const QStringList& wanted)
{
    if (wanted.isEmpty())
        return {};
    readCategories();
    QStringList result;
    QStringList missing;
    for (const QString& name : wanted) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (m_categories.contains(trimmed.toLower()))
            result.append(m_categories.value(trimmed.toLower()).Name);
        else
            missing.append(trimmed);
    }
    // Raised before anything is created, and with all the missing names in one message.
    if (!missing.isEmpty() && m_endpoint.ApiKind != PvBlogApi::WordPress)
        throw EPvBlogCallError(PvBlogError::NotSupported,
                               QStringLiteral("The blog has no categories named %1, and its interface cannot make them.")
                                   .arg(missing.join(QStringLiteral(", "))));
    // One call for each missing name, so when a later one fails, the categories made before it
    // stay at the blog.
    for (const QString& name : missing) {
        pv::IntfPtr<IPvRpcFunction> f = begin(QStringLiteral("wp.newCategory"), true);
        pv::IntfPtr<IPvRpcStruct> c = PvXmlRpc::NewStruct();
        c->AddItem(QStringLiteral("name"), name);
        f->AddItemStruct(c.get());
        pv::IntfPtr<IPvRpcResult> r = call(f);
        const QString id = itemText(r.get());
        // Entered at once, so that CategoriesOf finds the new id without another read. A reply
        // without an id lets the name stand for it.
        m_categories.insert(name.toLower(), {id.isEmpty() ? name : id, name});
        result.append(name);
    }
    return result;
}

// Works from the list already in memory, so after EnsureCategories it costs no call. A name the
// blog lacks comes back as its own id.
QList<TPvLkBlogCategoryRec> TPvLkBlogXmlRpc::CategoriesOf(const QStringList& names)
{
    QList<TPvLkBlogCategoryRec> out;
    if (names.isEmpty())
        return out;
    // For the Blogger kind readCategories would raise, so the list stays empty there and the names
    // stand for the ids.
    if (!m_categoriesRead && m_endpoint.ApiKind != PvBlogApi::Blogger)
        readCategories();
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            out.append(m_categories.value(trimmed.toLower(), {trimmed, trimmed}));
    }
    return out;
}

// Builds the struct shared by new and edited posts and pages. Title and description are sent in
// any case; the optional members are left out when unset, so the server can tell "not given" from
// an empty value.
pv::IntfPtr<IPvRpcStruct> TPvLkBlogXmlRpc::postStruct(const TPvLkBlogOutgoingPostRec& post)
{
    pv::IntfPtr<IPvRpcStruct> s = PvXmlRpc::NewStruct();
    s->AddItem(QStringLiteral("title"), post.Title);
    s->AddItem(QStringLiteral("description"), post.IntroHTML);
    if (!post.MoreHTML.isEmpty())
        s->AddItem(QStringLiteral("mt_text_more"), post.MoreHTML);
    if (!post.Categories.isEmpty()) {
        pv::IntfPtr<IPvRpcArray> cats = PvXmlRpc::NewArray();
        for (const QString& c : post.Categories)
            cats->AddItemString(TPvXmlRpcCommon::EncodeText(c));
        s->AddItemArray(QStringLiteral("categories"), cats.get());
    }
    if (!post.Keywords.isEmpty())
        s->AddItem(QStringLiteral("mt_keywords"), post.Keywords);
    if (!post.Excerpt.isEmpty())
        s->AddItem(QStringLiteral("mt_excerpt"), post.Excerpt);
    if (!post.Slug.isEmpty())
        s->AddItem(QStringLiteral("wp_slug"), post.Slug);
    // -1 means the post does not say, and then no member is sent; 0 and above go to the blog as
    // they are.
    if (post.AllowComments >= 0)
        s->AddItemInteger(QStringLiteral("mt_allow_comments"), post.AllowComments);
    if (post.AllowPings >= 0)
        s->AddItemInteger(QStringLiteral("mt_allow_pings"), post.AllowPings);
    // Parent id 17 sends 17 and an empty one sends 0, which means no parent. An id that is not a
    // number sends no parent member at all, while the page order goes out in each case.
    if (post.IsPage) {
        bool numeric = false;
        const int parent = post.PageParentId.toInt(&numeric);
        if (numeric)
            s->AddItemInteger(QStringLiteral("wp_page_parent_id"), parent);
        else if (post.PageParentId.isEmpty())
            s->AddItemInteger(QStringLiteral("wp_page_parent_id"), 0);
        s->AddItemInteger(QStringLiteral("wp_page_order"), post.PageOrder);
        if (!post.PageTemplate.isEmpty())
            s->AddItem(QStringLiteral("wp_page_template"), post.PageTemplate);
    }
    // An unset PostDate sends no date in either form. The zone-less form may cost one more call,
    // because blogWallClock has to learn the blog's offset first.
    if (pv::isDateTimeSet(post.PostDate) && m_endpoint.ZoneLessDates) {
        // the blog's own time without a zone, as servers that ignore zones read it
        s->NewItem(QStringLiteral("dateCreated"))->SetWallClockDateTime(blogWallClock(post.PostDate));
    } else if (pv::isDateTimeSet(post.PostDate)) {
        // an instant: servers read a zone-less date in their own zone, and only the compact form
        s->AddItemDateTime(QStringLiteral("dateCreated"), post.PostDate);
        // The same instant under the name that serverPost also looks at first when it reads a post
        // back.
        s->AddItemDateTime(QStringLiteral("date_created_gmt"), post.PostDate);
    }
    return s;
}

// Pages go through for WordPress only; for the other kinds requireKind raises before a function is
// built.
QString TPvLkBlogXmlRpc::NewPost(const TPvLkBlogOutgoingPostRec& post)
{
    if (post.IsPage)
        requireKind(m_endpoint.ApiKind == PvBlogApi::WordPress, QStringLiteral("publish pages"));
    pv::IntfPtr<IPvRpcFunction> f;
    if (m_endpoint.ApiKind == PvBlogApi::Blogger) {
        f = begin(QStringLiteral("blogger.newPost"), true, true);
        // This call takes one content string and no struct, so the title travels inside it as an
        // escaped title element and the two parts are joined by the more mark. Categories,
        // keywords, excerpt and date have no place in it and are not sent.
        f->AddItemString(TPvXmlRpcCommon::EncodeText(QStringLiteral("<title>%1</title>").arg(post.Title.toHtmlEscaped()) + post.IntroHTML
                                                     + (post.MoreHTML.isEmpty() ? QString() : QStringLiteral("<!--more-->") + post.MoreHTML)));
    } else {
        f = begin(post.IsPage ? QStringLiteral("wp.newPage") : QStringLiteral("metaWeblog.newPost"), true);
        f->AddItemStruct(postStruct(post).get());
    }
    // The publish flag is the last parameter in both forms, so it can be added after the branches.
    f->AddItemBoolean(post.Publish);
    pv::IntfPtr<IPvRpcResult> r = call(f);
    // Servers send the id as a string or as an integer, and itemText accepts both. Without an id
    // the post could not be edited or deleted later, so an empty one is an error even though the
    // blog reported no fault.
    const QString id = itemText(r.get()).trimmed();
    if (id.isEmpty())
        throw EPvBlogCallError(PvBlogError::InvalidReply, QStringLiteral("The blog server did not return the new post's id."));
    return id;
}

void TPvLkBlogXmlRpc::EditPost(const QString& postId, const TPvLkBlogOutgoingPostRec& post)
{
    pv::IntfPtr<IPvRpcFunction> f;
    if (post.IsPage) {
        requireKind(m_endpoint.ApiKind == PvBlogApi::WordPress, QStringLiteral("publish pages"));
        f = PvXmlRpc::NewFunction();
        f->SetMethodName(QStringLiteral("wp.editPage"));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.BlogId));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(postId));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.UserName));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.Password));
        f->AddItemStruct(postStruct(post).get());
    } else if (m_endpoint.ApiKind == PvBlogApi::Blogger) {
        f = PvXmlRpc::NewFunction();
        f->SetMethodName(QStringLiteral("blogger.editPost"));
        f->AddItemString(kAppKey);
        f->AddItemString(TPvXmlRpcCommon::EncodeText(postId));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.UserName));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.Password));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(QStringLiteral("<title>%1</title>").arg(post.Title.toHtmlEscaped()) + post.IntroHTML
                                                     + (post.MoreHTML.isEmpty() ? QString() : QStringLiteral("<!--more-->") + post.MoreHTML)));
    } else {
        f = PvXmlRpc::NewFunction();
        f->SetMethodName(QStringLiteral("metaWeblog.editPost"));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(postId));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.UserName));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.Password));
        f->AddItemStruct(postStruct(post).get());
    }
    f->AddItemBoolean(post.Publish);
    // The reply's value is not looked at: call() raises on a fault, and without one the edit
    // counts as done.
    call(f);
}

// Gives the blog's offset from UTC in minutes and asks for it once at most. Kinds other than
// WordPress are not asked and give 0, so their dates without a zone are read as UTC.
int TPvLkBlogXmlRpc::blogOffsetMinutes()
{
    // INT_MIN stands for "not asked yet"; 0 cannot, since it is a real offset.
    if (m_offsetMinutes != INT_MIN)
        return m_offsetMinutes;
    // Stored before the call, so the question is not repeated after a failure. m_offsetTold alone
    // says whether the blog really gave an offset.
    m_offsetMinutes = 0;
    if (m_endpoint.ApiKind == PvBlogApi::WordPress) {
        pv::IntfPtr<IPvRpcFunction> f = begin(QStringLiteral("wp.getOptions"), true);
        pv::IntfPtr<IPvRpcArray> names = PvXmlRpc::NewArray();
        names->AddItemString(QStringLiteral("time_zone"));
        f->AddItemArray(names.get());
        pv::IntfPtr<IPvRpcResult> r = call(f);
        IPvRpcStruct* s = r->IsStruct() ? r->GetStruct() : nullptr;
        if (s && s->HasKey(QStringLiteral("time_zone"))) {
            IPvRpcItem* tz = s->GetKey(QStringLiteral("time_zone"));
            IPvRpcStruct* option = tz->IsStruct() ? tz->GetStruct() : nullptr;
            bool ok = false;
            const double hours = member(option, "value").toDouble(&ok);
            if (ok) {
                // The option is in hours and may have a fraction: 5.5 gives 330 and -3.5 gives
                // -210. Text that is no number leaves 0 and m_offsetTold false.
                m_offsetMinutes = static_cast<int>(qRound(hours * 60));
                m_offsetTold = true;
            }
        }
    }
    return m_offsetMinutes;
}

// Turns a local time into what the blog's own clock shows at that instant: noon UTC with an offset
// of 330 gives 17:30. When the offset is not known, the time is returned unchanged.
pv::TDateTime TPvLkBlogXmlRpc::blogWallClock(pv::TDateTime local)
{
    try {
        // Called for what it stores; its return value could not tell an offset of 0 from an
        // unknown one.
        blogOffsetMinutes();
    } catch (const EPvBlogCallError& e) {
        // A cancel has to end the job, while another failure here should not keep the post from
        // being sent.
        if (e.code() == PvBlogError::Aborted)
            throw;
        // a blog that does not tell its offset gets this machine's time
    }
    if (!m_offsetTold)
        return local;
    // The result is still marked as UTC although its fields now show the blog's time. Date and
    // time are therefore taken out one by one, so that the mark cannot cause another conversion.
    const QDateTime wall = pv::toQDateTime(local).toUTC().addSecs(qint64(m_offsetMinutes) * 60);
    return pv::ComposeDateTime(pv::fromQDate(wall.date()), pv::fromQTime(wall.time()));
}

namespace {
// Reads posts and pages alike, which is why several fields have a second name to fall back on. A
// member the reply lacks leaves its field empty. Title, keywords and categories are unescaped as
// plain text, while the two body parts and the excerpt stay as the blog sent them.
TPvLkBlogServerPostRec serverPost(IPvRpcStruct* s, int offsetMinutes)
{
    TPvLkBlogServerPostRec p;
    p.ServerPostId = member(s, "postid");
    if (p.ServerPostId.isEmpty())
        p.ServerPostId = member(s, "page_id");
    p.Title = TPvLkBlogXmlRpc::Unescape(member(s, "title"));
    p.IntroHTML = member(s, "description");
    p.MoreHTML = member(s, "mt_text_more");
    p.Keywords = TPvLkBlogXmlRpc::Unescape(member(s, "mt_keywords"));
    p.Excerpt = member(s, "mt_excerpt");
    if (s && s->HasKey(QStringLiteral("categories"))) {
        IPvRpcItem* cats = s->GetKey(QStringLiteral("categories"));
        // The categories come as an array of names, without ids; another shape is passed over and
        // leaves the list empty.
        if (IPvRpcArray* list = cats->IsArray() ? cats->GetArray() : nullptr)
            for (int i = 0; i < list->Count(); ++i)
                p.Categories.append(TPvLkBlogXmlRpc::Unescape(itemText(list->GetItem(i))));
    }
    p.Permalink = member(s, "permaLink");
    if (p.Permalink.isEmpty())
        p.Permalink = member(s, "link");
    p.Status = member(s, "post_status");
    if (p.Status.isEmpty())
        p.Status = member(s, "page_status");
    // the UTC field first; the local one by the blog's offset
    p.Created = TPvLkBlogXmlRpc::ReadBlogDate(member(s, "date_created_gmt"), true, 0);
    if (!pv::isDateTimeSet(p.Created))
        p.Created = TPvLkBlogXmlRpc::ReadBlogDate(member(s, "dateCreated"), false, offsetMinutes);
    return p;
}
} // namespace

// Builds the function by hand, because the post id stands before the user name in all three
// methods; wp.getPage also wants the blog id in front of it.
TPvLkBlogServerPostRec TPvLkBlogXmlRpc::GetPost(const QString& postId, bool isPage)
{
    pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
    if (isPage) {
        f->SetMethodName(QStringLiteral("wp.getPage"));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.BlogId));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(postId));
    } else {
        f->SetMethodName(m_endpoint.ApiKind == PvBlogApi::Blogger ? QStringLiteral("blogger.getPost") : QStringLiteral("metaWeblog.getPost"));
        if (m_endpoint.ApiKind == PvBlogApi::Blogger)
            f->AddItemString(kAppKey);
        f->AddItemString(TPvXmlRpcCommon::EncodeText(postId));
    }
    f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.UserName));
    f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.Password));
    pv::IntfPtr<IPvRpcResult> r = call(f);
    if (!r->IsStruct())
        throw EPvBlogCallError(PvBlogError::InvalidReply, QStringLiteral("The blog server did not return the post."));
    // the blog's offset (one more call) only where the reply has no UTC date
    IPvRpcStruct* s = r->GetStruct();
    const bool utc = pv::isDateTimeSet(ReadBlogDate(member(s, "date_created_gmt"), true, 0));
    // The date is parsed once here just to choose the offset, and again inside serverPost, which
    // cannot ask the blog itself.
    TPvLkBlogServerPostRec p = serverPost(s, utc ? 0 : blogOffsetMinutes());
    // Some replies leave out the id; the one asked for takes its place, so the record can still be
    // matched to its post.
    if (p.ServerPostId.isEmpty())
        p.ServerPostId = postId;
    return p;
}

QList<TPvLkBlogServerPostRec> TPvLkBlogXmlRpc::GetRecentPosts(int count)
{
    requireKind(m_endpoint.ApiKind != PvBlogApi::Blogger, QStringLiteral("list posts"));
    // Asked before the listing, since a single post without a UTC date is enough to need it. It
    // costs a call once for a WordPress blog and none for the other kinds.
    const int offset = blogOffsetMinutes();
    pv::IntfPtr<IPvRpcFunction> f = begin(QStringLiteral("metaWeblog.getRecentPosts"), true);
    // The method has no value for "all", so a count of 0 or less asks for 100000.
    f->AddItemInteger(count > 0 ? count : kAllItems);
    return readPosts(call(f), offset);
}

// Differs from GetRecentPosts in the method and the kinds allowed; the structs of both listings go
// through the same readPosts.
QList<TPvLkBlogServerPostRec> TPvLkBlogXmlRpc::GetPages(int count)
{
    requireKind(m_endpoint.ApiKind == PvBlogApi::WordPress, QStringLiteral("list pages"));
    const int offset = blogOffsetMinutes();
    pv::IntfPtr<IPvRpcFunction> f = begin(QStringLiteral("wp.getPages"), true);
    f->AddItemInteger(count > 0 ? count : kAllItems);
    return readPosts(call(f), offset);
}

// WordPress alone is asked for an order by change. The other kinds use the base class's listing,
// where Modified stays unset.
QList<TPvLkBlogChangedPostRec> TPvLkBlogXmlRpc::GetLatestChanged(bool pages, int count)
{
    if (m_endpoint.ApiKind != PvBlogApi::WordPress)
        return TPvLkBlogProtocol::GetLatestChanged(pages, count);
    pv::IntfPtr<IPvRpcFunction> f = begin(QStringLiteral("wp.getPosts"), true);
    pv::IntfPtr<IPvRpcStruct> filter = PvXmlRpc::NewStruct();
    filter->AddItem(QStringLiteral("post_type"), pages ? QStringLiteral("page") : QStringLiteral("post"));
    filter->AddItemInteger(QStringLiteral("number"), count > 0 ? count : kAllItems);
    filter->AddItem(QStringLiteral("orderby"), QStringLiteral("modified"));
    filter->AddItem(QStringLiteral("order"), QStringLiteral("DESC"));
    f->AddItemStruct(filter.get());
    pv::IntfPtr<IPvRpcArray> fields = PvXmlRpc::NewArray();
    // Asks for the basic post fields and leaves out terms and custom fields; the members read
    // below all belong to that group.
    fields->AddItemString(QStringLiteral("post"));
    f->AddItemArray(fields.get());
    pv::IntfPtr<IPvRpcResult> r = call(f);
    QList<TPvLkBlogChangedPostRec> posts;
    IPvRpcArray* list = r->IsArray() ? r->GetArray() : nullptr;
    for (int i = 0; list && i < list->Count(); ++i) {
        IPvRpcItem* item = list->GetItem(i);
        IPvRpcStruct* s = item->IsStruct() ? item->GetStruct() : nullptr;
        if (!s)
            continue;
        TPvLkBlogChangedPostRec p;
        // This method names its members differently from the older listings (post_id, not postid),
        // so serverPost cannot read them. Both dates come in UTC, which makes the blog's offset
        // unnecessary.
        p.ServerPostId = member(s, "post_id");
        p.Title = Unescape(member(s, "post_title"));
        p.Created = ReadBlogDate(member(s, "post_date_gmt"), true, 0);
        p.Modified = ReadBlogDate(member(s, "post_modified_gmt"), true, 0);
        posts.append(p);
    }
    return posts;
}

// Gives the date of the last answer, not the present time, so it grows older until the next call.
// GetUsersBlogs serves as the light call when no date has come yet, and its errors pass through.
// If the blog sends no dates, the result is invalid and the next request asks again.
QDateTime TPvLkBlogXmlRpc::ServerTime()
{
    if (!m_serverDate.isValid())
        GetUsersBlogs();
    return m_serverDate;
}

// A reply that is no array gives an empty list, and entries that are no structs are skipped;
// neither raises.
QList<TPvLkBlogServerPostRec> TPvLkBlogXmlRpc::readPosts(const pv::IntfPtr<IPvRpcResult>& r, int offset)
{
    QList<TPvLkBlogServerPostRec> posts;
    if (IPvRpcArray* list = r->IsArray() ? r->GetArray() : nullptr)
        for (int i = 0; i < list->Count(); ++i) {
            IPvRpcItem* item = list->GetItem(i);
            if (item->IsStruct())
                posts.append(serverPost(item->GetStruct(), offset));
        }
    return posts;
}

// A page goes through wp.deletePage, where the id follows the password and begin() fits. A post
// goes through blogger.deletePost whatever the endpoint's kind, with key and post id first.
void TPvLkBlogXmlRpc::DeletePost(const QString& postId, bool isPage)
{
    pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
    if (isPage) {
        requireKind(m_endpoint.ApiKind == PvBlogApi::WordPress, QStringLiteral("delete pages"));
        f = begin(QStringLiteral("wp.deletePage"), true);
        f->AddItemString(TPvXmlRpcCommon::EncodeText(postId));
    } else {
        f->SetMethodName(QStringLiteral("blogger.deletePost"));
        f->AddItemString(kAppKey);
        f->AddItemString(TPvXmlRpcCommon::EncodeText(postId));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.UserName));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(m_endpoint.Password));
        // The method's last parameter is a publish flag, which has to be there for the positions
        // to match.
        f->AddItemBoolean(true);
    }
    call(f);
}

// An empty status picks the deleting method, which takes the comment id alone; otherwise the edit
// sends a struct with the status and nothing else, so the comment's text is not part of the
// request.
void TPvLkBlogXmlRpc::ModerateComment(const QString& commentId, const QString& status)
{
    requireKind(m_endpoint.ApiKind == PvBlogApi::WordPress, QStringLiteral("moderate comments"));
    pv::IntfPtr<IPvRpcFunction> f = begin(status.isEmpty() ? QStringLiteral("wp.deleteComment") : QStringLiteral("wp.editComment"), true);
    f->AddItemString(TPvXmlRpcCommon::EncodeText(commentId));
    if (!status.isEmpty()) {
        pv::IntfPtr<IPvRpcStruct> change = PvXmlRpc::NewStruct();
        change->AddItem(QStringLiteral("status"), status);
        f->AddItemStruct(change.get());
    }
    call(f);
}

// Tells the server at the endpoint's address that the page source links to target, in that order.
// No user name or password is sent. A link the server already knows counts as success, so
// repeating a ping does no harm.
void TPvLkBlogXmlRpc::Pingback(const QString& source, const QString& target)
{
    pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
    f->SetMethodName(QStringLiteral("pingback.ping"));
    f->AddItemString(TPvXmlRpcCommon::EncodeText(source));
    f->AddItemString(TPvXmlRpcCommon::EncodeText(target));
    try {
        call(f);
    } catch (const EPvBlogCallError& e) {
        // fault 48 "The pingback has already been registered" (by the blog itself, or by a trackback
        // from the same page), or 409, the same comment racing in from the blog's own pingback
        if (e.code() != PvBlogError::ServerFault || (m_lastFaultCode != QLatin1String("48") && m_lastFaultCode != QLatin1String("409")))
            throw;
    }
}

// Tries the extended ping when there is a post address and falls back to the plain one once at
// most; an error of that second try goes to the caller.
void TPvLkBlogXmlRpc::WeblogPing(const QString& blogName, const QString& blogUrl, const QString& postUrl)
{
    // Builds a new function each time, because call() empties the one it has sent.
    const auto ping = [&](bool extended) {
        pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
        f->SetMethodName(extended ? QStringLiteral("weblogUpdates.extendedPing") : QStringLiteral("weblogUpdates.ping"));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(blogName));
        f->AddItemString(TPvXmlRpcCommon::EncodeText(blogUrl));
        if (extended)
            f->AddItemString(TPvXmlRpcCommon::EncodeText(postUrl));
        return call(f);
    };
    pv::IntfPtr<IPvRpcResult> r;
    try {
        r = ping(!postUrl.isEmpty());
    } catch (const EPvBlogCallError& e) {
        // a service without the extended call answers with a fault: the plain ping names the blog only
        if (e.code() != PvBlogError::ServerFault || postUrl.isEmpty())
            throw;
        r = ping(false);
    }
    IPvRpcStruct* answer = r->IsStruct() ? r->GetStruct() : nullptr;
    if (!answer)
        throw EPvBlogCallError(PvBlogError::InvalidReply, QStringLiteral("The ping service gave no ping reply."));
    // Ping services report a refusal inside a normal reply, not as a fault, so call() lets it
    // through and it has to be looked for here.
    if (member(answer, "flerror") == QLatin1String("1")) {
        const QString message = Unescape(member(answer, "message")).trimmed();
        throw EPvBlogCallError(PvBlogError::ServerFault, message.isEmpty() ? QStringLiteral("The ping service refused the ping.") : message);
    }
}

// Returns the address the blog gave the file. An unreadable file is found before the request is
// built and raises PictureFailed, as does a reply without an address.
QString TPvLkBlogXmlRpc::UploadFile(const QString& fileName, const QString& mimeType)
{
    requireKind(m_endpoint.ApiKind != PvBlogApi::Blogger, QStringLiteral("upload pictures"));
    const QFileInfo file(fileName);
    if (!file.isFile() || !file.isReadable())
        throw EPvBlogCallError(PvBlogError::PictureFailed, QStringLiteral("The picture %1 cannot be read.").arg(fileName));
    pv::IntfPtr<IPvRpcFunction> f = begin(m_endpoint.ApiKind == PvBlogApi::WordPress ? QStringLiteral("wp.uploadFile")
                                                                                      : QStringLiteral("metaWeblog.newMediaObject"),
                                          true);
    pv::IntfPtr<IPvRpcStruct> media = PvXmlRpc::NewStruct();
    // The bare file name goes out, so the blog does not see the local folder.
    media->AddItem(QStringLiteral("name"), file.fileName());
    media->AddItem(QStringLiteral("type"), mimeType);
    media->AddItemBase64FromFile(QStringLiteral("bits"), fileName);
    f->AddItemStruct(media.get());
    pv::IntfPtr<IPvRpcResult> r = call(f);
    IPvRpcStruct* answer = r->IsStruct() ? r->GetStruct() : nullptr;
    // A reply that is no struct leaves answer null, and member() then gives an empty text, so both
    // cases end in the same error.
    const QString url = member(answer, "url");
    if (url.isEmpty())
        throw EPvBlogCallError(PvBlogError::PictureFailed, QStringLiteral("The blog server did not return the picture's address."));
    return url;
}

// Lists the comments of one post, or of the whole blog when the filter names no post. A reply that
// is no array gives an empty list.
QList<TPvLkBlogCommentRec> TPvLkBlogXmlRpc::GetComments(const QString& postId, int count)
{
    requireKind(m_endpoint.ApiKind == PvBlogApi::WordPress, QStringLiteral("read comments"));
    // Fetched up front for comments whose UTC date is missing or unreadable; their dateCreated is
    // then read by this offset.
    const int offset = blogOffsetMinutes();
    pv::IntfPtr<IPvRpcFunction> f = begin(QStringLiteral("wp.getComments"), true);
    pv::IntfPtr<IPvRpcStruct> filter = PvXmlRpc::NewStruct();
    if (!postId.isEmpty())
        filter->AddItem(QStringLiteral("post_id"), postId);
    filter->AddItemInteger(QStringLiteral("number"), count > 0 ? count : kAllItems);
    f->AddItemStruct(filter.get());
    pv::IntfPtr<IPvRpcResult> r = call(f);
    QList<TPvLkBlogCommentRec> comments;
    IPvRpcArray* list = r->IsArray() ? r->GetArray() : nullptr;
    for (int i = 0; list && i < list->Count(); ++i) {
        IPvRpcItem* item = list->GetItem(i);
        IPvRpcStruct* s = item->IsStruct() ? item->GetStruct() : nullptr;
        if (!s)
            continue;
        TPvLkBlogCommentRec c;
        c.CommentId = member(s, "comment_id");
        c.ParentId = member(s, "parent");
        c.PostId = member(s, "post_id");
        c.Author = Unescape(member(s, "author"));
        c.AuthorUrl = member(s, "author_url");
        c.AuthorEmail = member(s, "author_email");
        c.Content = member(s, "content");
        c.Link = member(s, "link");
        c.Created = ReadBlogDate(member(s, "date_created_gmt"), true, 0);
        if (!pv::isDateTimeSet(c.Created))
            c.Created = ReadBlogDate(member(s, "dateCreated"), false, offset);
        const QString status = member(s, "status");
        // Hold gives 2, spam 3 and trash 4; any other text, an empty one included, counts as
        // approved and gives 1.
        c.Status = status == QLatin1String("hold") ? 2 : status == QLatin1String("spam") ? 3 : status == QLatin1String("trash") ? 4 : 1;
        comments.append(c);
    }
    return comments;
}
