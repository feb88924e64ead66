/*
 * Publishes, edits, reads and deletes blog posts over the Atom Publishing Protocol, with a second
 * mode for the Google host. Public calls first run loadService(), which finds the collection
 * addresses once per object and keeps them in members; they then build or read Atom XML around
 * send(). send() adds the credentials, follows moves, signs in again and turns failures into
 * EPvBlogCallError, and document() checks a reply before its elements are used. Addresses that
 * requests go to pass onServiceHost(), which keeps the credentials on the service's host. Google
 * tokens are shared by the whole process behind one mutex.
 */
#include "companion/PvBlogService/PvLkBlogAtom.h"

#include "companion/PvBlogService/PvLkBlogXmlRpc.h"
#include "foundation/PvInputLimits.h"
#include "web_service_base/PvRpcRequestBody.h"
#include "web_service_base/PvSMGoogleAuth.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <QXmlStreamWriter>
#include <mutex>

namespace {

// Elements are matched by these URIs, not by prefix, so a server may bind them to whatever prefix
// it likes; a document under another URI counts as having none of the elements looked for.
const QString kAtomNs = QStringLiteral("http://www.w3.org/2005/Atom");
const QString kAppNs = QStringLiteral("http://www.w3.org/2007/app");
const QString kThreadNs = QStringLiteral("http://purl.org/syndication/thread/1.0");
const QString kEntryType = QStringLiteral("application/atom+xml;type=entry");
// Labels of the Google host's posts; its kind category is no label.
const QString kGoogleLabelScheme = QStringLiteral("http://www.blogger.com/atom/ns#");
const QString kGooglePostRel = QStringLiteral("http://schemas.google.com/g/2005#post");
// Marks the fold between the intro and the rest of a post. entryText() writes it and readEntry()
// splits on it, so both must use the same text or a post would not come back in the two parts it
// was sent in.
const QString kMore = QStringLiteral("<!--more-->");
// Feeds that never end (a next link back to an earlier page is caught too).
constexpr int kMaxFeedPages = 10000;
// send() follows a move while its hop counter is below this: hops 0, 1 and 2 may move on, and a
// fourth redirect in a row is refused.
constexpr int kMaxRedirects = 3;

// Google tokens by user and password digest: one sign-in serves every request of the process.
std::mutex g_googleLock;
// Empty until SetGoogleLoginURL() is called, and then authorization() leaves the sign-in object's
// own address in place. Read and written only under g_googleLock, like the token table.
QString g_googleLoginUrl;
QHash<QString, QString> g_googleTokens;

// The key holds a SHA-256 digest instead of the password, so the table does not keep passwords in
// clear. A changed password gives another key and therefore a new sign-in instead of the old
// token.
QString tokenKey(const QString& user, const QString& password)
{
    return user + QLatin1Char('\n')
           + QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Looks at direct children only, in document order. localName() and namespaceURI() are filled only
// when the document was parsed with namespace processing, which document() switches on; without it
// nothing would match.
QList<QDomElement> children(const QDomElement& parent, const QString& ns, const QString& name)
{
    QList<QDomElement> found;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.localName() == name && e.namespaceURI() == ns)
            found.append(e);
    return found;
}

// Gives a null element when there is no match. Qt returns empty text and attributes for a null
// element, so callers can chain calls such as control, then draft, without testing each step.
QDomElement child(const QDomElement& parent, const QString& ns, const QString& name)
{
    const QList<QDomElement> all = children(parent, ns, name);
    return all.isEmpty() ? QDomElement() : all.first();
}

// The href of the first link of that relation ("alternate" when a link names none).
QString linkHref(const QDomElement& parent, const QString& rel, const QString& type = QString())
{
    for (const QDomElement& link : children(parent, kAtomNs, QStringLiteral("link"))) {
        // Atom treats a link without rel as "alternate", hence the default. The type is compared
        // as a prefix, so "text/html; charset=utf-8" matches "text/html", while a link that states
        // no type fails once a type is asked for.
        const QString r = link.attribute(QStringLiteral("rel"), QStringLiteral("alternate"));
        if (r == rel && (type.isEmpty() || link.attribute(QStringLiteral("type")).startsWith(type)))
            return link.attribute(QStringLiteral("href"));
    }
    return {};
}

// Serializes the child nodes but not the element itself. The indent of -1 keeps Qt from adding
// line breaks and blanks, which would change the text of the post.
QString innerXml(const QDomElement& e)
{
    QString text;
    QTextStream out(&text);
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling())
        n.save(out, -1);
    return text;
}

// An Atom text construct as HTML.
QString htmlOf(const QDomElement& e)
{
    if (e.isNull())
        return {};
    // A missing type means plain text in Atom. Such text is escaped at the end of the function, so
    // "a < b" becomes "a &lt; b" and cannot turn into markup.
    const QString type = e.attribute(QStringLiteral("type"), QStringLiteral("text"));
    if (type == QLatin1String("html"))
        return e.text();
    if (type == QLatin1String("xhtml")) {
        // The content of an xhtml construct sits in one wrapping div that is not part of the text
        // itself, so only what is inside it is returned. If no element is there, the bare text is
        // used.
        const QDomElement div = e.firstChildElement();
        return div.isNull() ? e.text() : innerXml(div);
    }
    return e.text().toHtmlEscaped();
}

// An Atom text construct as plain text.
QString plainOf(const QDomElement& e)
{
    if (e.isNull())
        return {};
    if (e.attribute(QStringLiteral("type"), QStringLiteral("text")) == QLatin1String("text"))
        return e.text();
    // Tags are removed before the entities are decoded. The other way round, an escaped
    // "&lt;b&gt;" that belongs to the title would first become a tag and then be deleted with the
    // real ones.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    return TPvLkBlogXmlRpc::Unescape(htmlOf(e).remove(tags)).trimmed();
}

// Compares host and effective port, not the scheme. An https address without a port equals the
// same host with port 443, while http and https on their default ports differ, being 80 against
// 443. With an explicit port such as 8080 the schemes look alike here, which is why the callers
// test for a step down from https separately.
bool sameHost(const QUrl& a, const QUrl& b)
{
    auto port = [](const QUrl& u) { return u.port(u.scheme().toLower() == QLatin1String("https") ? 443 : 80); };
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// RFC 5023: the Slug header is UTF-8, percent-encoded where it is not printable ASCII (and "%").
QString slugHeader(const QString& text)
{
    // Works byte by byte on the UTF-8 form: "Café 5%" gives "Caf%C3%A9 5%25". simplified() turns
    // line breaks into blanks and other control bytes are encoded, so a title cannot break out of
    // its header line.
    QString out;
    for (const char c : text.simplified().toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && u != '%')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return QStringLiteral("Slug: ") + out;
}

} // namespace

// The address is only trimmed here, not checked; send() refuses one that is not plain http or
// https, so a bad setting shows up at the first request and not at construction.
TPvLkBlogAtom::TPvLkBlogAtom(const TPvLkBlogEndpointRec& endpoint, TPvRpcCaller& caller, const std::atomic<bool>& cancelled)
    : m_endpoint(endpoint), m_caller(caller), m_cancelled(cancelled), m_google(endpoint.ApiKind == PvBlogApi::GData),
      m_service(endpoint.ApiUrl.trimmed())
{
}

// Holds for the whole process and for sign-ins that start afterwards. Tokens already in the table
// stay in use.
void TPvLkBlogAtom::SetGoogleLoginURL(const QString& url)
{
    std::lock_guard<std::mutex> g(g_googleLock);
    g_googleLoginUrl = url;
}

pv::TDateTime TPvLkBlogAtom::ReadDate(const QString& text)
{
    // A time without a zone is refused instead of guessed: "2024-05-01T10:00:00" gives
    // kDateTimeNotSet, the same with "Z" or "+02:00" is read. Callers rely on the unset value to
    // fall back from "published" to "updated". The text is put in upper case first, so a small "t"
    // or "z" passes too.
    static const QRegularExpression zoned(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
    const QString t = text.trimmed().toUpper();
    return zoned.match(t).hasMatch() ? TPvLkBlogXmlRpc::ReadBlogDate(t, true, 0) : pv::kDateTimeNotSet;
}

QString TPvLkBlogAtom::WriteDate(pv::TDateTime local)
{
    const QDateTime at = pv::toQDateTime(local);
    // The offset in minutes is split by its absolute value, with the sign taken from the whole:
    // -210 gives "-03:30". Taking the sign from the hours would lose it for -30, which has to
    // become "-00:30".
    const int offset = at.offsetFromUtc() / 60;
    const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return at.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + sign
           + QStringLiteral("%1:%2").arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0')).arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------- transport

QString TPvLkBlogAtom::authorization()
{
    // Outside the Google mode the header is made anew from user name and password each time, with
    // no sign-in and no state. The rest of the method looks for a token in three places: this
    // object, the process table, and last a real sign-in.
    if (!m_google)
        return QStringLiteral("Authorization: Basic ")
               + QString::fromLatin1((m_endpoint.UserName + QLatin1Char(':') + m_endpoint.Password).toUtf8().toBase64());
    if (m_token.isEmpty()) {
        const QString key = tokenKey(m_endpoint.UserName, m_endpoint.Password);
        QString loginUrl;
        {
            // The lock covers only the lookup and is released before the sign-in, which may wait
            // for the network or for a person's answer. Two threads can therefore sign in for the
            // same account at once; the later token simply replaces the earlier in the table.
            std::lock_guard<std::mutex> g(g_googleLock);
            m_token = g_googleTokens.value(key);
            loginUrl = g_googleLoginUrl;
        }
        if (m_token.isEmpty()) {
            if (m_cancelled)
                throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
            pv::IntfPtr<IPvSMGoogleAuth> auth = PvGoogleAuth::Create();
            if (!loginUrl.isEmpty())
                auth->SetLoginURL(loginUrl);
            bool cancelled = false;
            QString token;
            // a cancel of the request reaches the sign-in too
            m_caller.SetOnCancel([auth] { auth->Cancel(); });
            // Takes the cancel hook off again on each way out, exceptions included. Otherwise the
            // caller object would go on holding this sign-in and later cancels would still be sent
            // to it.
            const struct Unhook {
                TPvRpcCaller& caller;
                ~Unhook() { caller.SetOnCancel({}); }
            } unhook{m_caller};
            // Tested again because a cancel that came after the first test but before the hook was
            // set had nothing to reach the sign-in with.
            if (m_cancelled)
                throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
            // The verifier belongs to the current thread and may be null. Then no captcha handler
            // is set, and a demand for a code ends in the Nothing case below.
            TPvLkBlogVerifier* verifier = PvLkThreadVerifier();
            if (verifier)
                auth->SetOnCaptchaRequired([verifier](TPvLkCaptchaRequireRec& rec) { verifier->Ask(rec); });
            const int result = auth->Login(0, TPvLkTaskActionRec{}, cancelled, token, m_endpoint.Password, m_endpoint.UserName);
            // The order decides what the user is told. A cancelled task wins over everything else;
            // after it, a code dialog the user closed is kept apart from other cancels, so it is
            // not reported as an aborted task.
            if (m_cancelled)
                throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
            if (cancelled && verifier && verifier->UserCancelled())
                throw EPvBlogCallError(PvBlogError::VerificationCancelled, QStringLiteral("The verification code was cancelled."));
            if (cancelled)
                throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
            switch (result) {
            case PvGoogleLogin::TokenObtained:
                // The verifier hears of acceptance only when a token was obtained, so an answer
                // that led to a refusal is not marked as accepted.
                if (verifier)
                    verifier->Accepted();
                break;
            case PvGoogleLogin::BadAuthentication:
                throw EPvBlogCallError(PvBlogError::LoginRefused, QStringLiteral("The Google account refused the user name or password."));
            case PvGoogleLogin::NotVerified:
                throw EPvBlogCallError(PvGoogleLogin::NotVerified, QStringLiteral("The Google account's address is not verified yet."));
            // Reported under the Failed code, with a text that depends on whether there was
            // somebody to ask: with a verifier the code went unanswered, without one it could not
            // be asked for.
            case PvGoogleLogin::Nothing:
                throw EPvBlogCallError(PvGoogleLogin::Failed, verifier ? QStringLiteral("The verification code was not answered.")
                                                                        : QStringLiteral("The Google account asks for a verification code."));
            default: {
                // Separates a network failure from a failed sign-in: a socket error becomes
                // Unreachable with its own message, and other results are passed on as the error
                // code itself.
                TPvLkExecutionStatusRec status;
                auth->GetExecutionStatus(status);
                if (!status.Success && status.ErrorClass == QLatin1String("EPvSocketError"))
                    throw EPvBlogCallError(PvBlogError::Unreachable, status.ErrorMessage);
                throw EPvBlogCallError(static_cast<std::uint8_t>(result), QStringLiteral("The Google account sign-in failed."));
            }
            }
            // Reached only with TokenObtained, as the other cases throw; a failed sign-in leaves
            // both this object and the process table without a token.
            m_token = token;
            std::lock_guard<std::mutex> g(g_googleLock);
            g_googleTokens.insert(key, token);
        }
    }
    return QStringLiteral("Authorization: GoogleLogin auth=") + m_token;
}

// Resolves a link from the server against the page it came from and returns it only if credentials
// may go there; otherwise it throws. A relative link such as "/feeds/7/posts/default" lands on the
// base's host. Refused are other schemes, addresses with user info, another host or port, and http
// where the service uses https. The message leaves user info out so that no password gets into it.
QUrl TPvLkBlogAtom::onServiceHost(const QString& href, const QUrl& base) const
{
    const QUrl url = base.resolved(QUrl(href.trimmed()));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || !url.userInfo().isEmpty()
        || !sameHost(url, m_service) || (m_service.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https")))
        throw EPvBlogCallError(PvBlogError::Unreachable, QStringLiteral("The blog server points to %1, which is not on the host of its "
                                                                        "publishing address; the address is refused.")
                                                             .arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    return url;
}

// Sends one request and returns only on success; failures leave as EPvBlogCallError. The loop
// repeats for two reasons, a move on the same host and one renewed Google sign-in. The body must
// be rewindable, as each pass sends it from the start.
TPvHttpReplyRec TPvLkBlogAtom::send(const QString& method, const QUrl& url, const QString& contentType, QIODevice* body,
                                    const QStringList& headers)
{
    const QString scheme = m_service.scheme().toLower();
    if (!m_service.isValid() || m_service.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || !m_service.userInfo().isEmpty())
        throw EPvBlogCallError(PvBlogError::Unreachable, QStringLiteral("The publishing address %1 is not an http or https address.")
                                                             .arg(m_service.toDisplayString(QUrl::RemoveUserInfo)));
    // Callers may pass addresses they only resolved, as GetUsersBlogs() does with a collection, so
    // the host is checked here once more before any header is built.
    QUrl at = onServiceHost(url.toString(QUrl::FullyEncoded), m_service);
    bool signedInAgain = false;
    for (int hop = 0;; ++hop) {
        if (m_cancelled)
            throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
        // Built anew in each pass, because authorization() may return another token after a
        // renewed sign-in.
        QStringList lines = headers;
        lines.prepend(authorization());
        if (m_google)
            lines.append(QStringLiteral("GData-Version: 2"));
        // An earlier pass may have read the body to its end. Without going back to the start, the
        // repeat after a move or a new sign-in would send an empty or cut-off entry.
        if (auto* once = dynamic_cast<TPvOnceBody*>(body))
            once->restart();
        else if (body && !body->isSequential())
            body->seek(0);
        TPvHttpReplyRec reply;
        if (m_caller.Send(method, at.toString(QUrl::FullyEncoded), lines, contentType, body, reply)) {
            // Replaced only by a valid date, so a reply without one does not wipe out the server
            // time that ServerTime() returns.
            if (m_caller.LastServerDate().isValid())
                m_serverDate = m_caller.LastServerDate();
            return reply;
        }
        TPvLkExecutionStatusRec status;
        m_caller.GetExecutionStatus(status);
        // Comes before the status codes are looked at, so a cancelled request is reported as
        // aborted and not as whatever half-finished reply it left behind.
        if (m_cancelled || status.ErrorCode == PvBlogError::Aborted)
            throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
        const int code = reply.Code;
        if (code >= 300 && code <= 399 && !m_caller.LastLocation().isEmpty()) {
            // the request carries the credentials: it follows a move only on its own host
            const QUrl next = at.resolved(QUrl(m_caller.LastLocation()));
            // Needed beside sameHost(): a move from https to http on the same explicit port, say
            // 8443, has the same host and port and would otherwise send the credentials
            // unencrypted.
            const bool downgrade = at.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https");
            if (!sameHost(next, m_service) || downgrade || hop >= kMaxRedirects || !next.userInfo().isEmpty())
                throw EPvBlogCallError(PvBlogError::Unreachable,
                                       QStringLiteral("The blog's address has moved to %1.").arg(next.toDisplayString(QUrl::RemoveUserInfo)));
            // Only the address changes. Method, headers and body are sent again as they were, so a
            // moved POST stays a POST.
            at = next;
            continue;
        }
        if (code == 401 || code == 403) {
            if (m_google && !signedInAgain) {
                // the token may have run out: sign in once more
                signedInAgain = true;
                // The token has to go from both places, or authorization() would hand out the
                // refused one again. The guard ends with this block, before the next pass;
                // authorization() takes the same mutex, which is not recursive, and would
                // otherwise block itself.
                std::lock_guard<std::mutex> g(g_googleLock);
                g_googleTokens.remove(tokenKey(m_endpoint.UserName, m_endpoint.Password));
                m_token.clear();
                // Cancels the loop's own increment, so the renewed sign-in does not use up one of
                // the allowed moves. signedInAgain keeps this from going on forever: a second
                // refusal is reported as LoginRefused.
                --hop;
                continue;
            }
            throw EPvBlogCallError(PvBlogError::LoginRefused, QStringLiteral("The blog server refused the user name or password."));
        }
        // The answer to the If-Match header that EditPost() sends. It must stand before the
        // general test for 400 and above, which would swallow it and lose the explanation.
        if (code == 412)
            throw EPvBlogCallError(PvBlogError::ServerFault, QStringLiteral("The post was changed on the blog after it was read; nothing "
                                                                            "was overwritten. Publish it again to replace the change."));
        if (code >= 400) {
            // At most 300 bytes of the reply go into the message, and only if it is plain text;
            // the markup of an HTML error page would be unreadable there.
            QString text = QString::fromUtf8(reply.Body.left(300)).simplified();
            if (!reply.ContentType.startsWith(QLatin1String("text/plain")))
                text.clear();
            throw EPvBlogCallError(PvBlogError::ServerFault,
                                   QStringLiteral("The blog server answered %1.%2").arg(status.ErrorMessage, text.isEmpty() ? QString() : QLatin1Char(' ') + text));
        }
        // These two keep their own codes, so that a caller can tell a timeout or a certificate
        // problem from a server that cannot be reached.
        if (status.ErrorCode == PvBlogError::ReadTimeout || status.ErrorCode == PvBlogError::CertificateNotVerified)
            throw EPvBlogCallError(status.ErrorCode, status.ErrorMessage);
        if (status.ErrorClass == QLatin1String("EPvSocketError") || status.ErrorClass == QLatin1String("EPvURLError"))
            throw EPvBlogCallError(PvBlogError::Unreachable, status.ErrorMessage);
        // a reply cut off, closed or past the size limit
        throw EPvBlogCallError(PvBlogError::InvalidReply, status.ErrorMessage.isEmpty() ? QStringLiteral("The blog server's reply broke off.")
                                                                                       : status.ErrorMessage);
    }
}

// Turns a reply into a parsed document whose root is known to have the wanted name and namespace,
// so callers can go straight to its children. The checks run from cheap to costly, and each
// failure has its own message.
QDomDocument TPvLkBlogAtom::document(const TPvHttpReplyRec& reply, const QString& rootName)
{
    static const QRegularExpression page(QStringLiteral("^\\s*(<!doctype\\s+html|<html)"), QRegularExpression::CaseInsensitiveOption);
    // The first 512 bytes are enough to recognize a page by its opening, which catches login or
    // error pages sent under another content type. Such a page would otherwise be reported as
    // broken XML.
    const QString start = QString::fromUtf8(reply.Body.left(512));
    if (reply.ContentType.startsWith(QLatin1String("text/html"), Qt::CaseInsensitive) || page.match(start).hasMatch())
        throw EPvBlogCallError(PvBlogError::HtmlReply, QStringLiteral("The blog server answered with a page, not an Atom document."));
    try {
        // Runs before the parser, so a reply beyond the input limits is turned away before a tree
        // is built from it. The limit's own exception is converted, because callers of this class
        // expect EPvBlogCallError.
        pv::CheckXmlReply(reply.Body);
    } catch (const pv::EInputLimit& e) {
        throw EPvBlogCallError(PvBlogError::InvalidReply, e.message());
    }
    QDomDocument doc;
    QString error;
    if (!doc.setContent(reply.Body, true, &error))
        throw EPvBlogCallError(PvBlogError::InvalidReply, QStringLiteral("The blog server's reply is incomplete or not XML: %1").arg(error));
    const QDomElement root = doc.documentElement();
    // Service and category documents belong to the publishing namespace, while feeds and entries
    // belong to Atom itself.
    const QString ns = rootName == QLatin1String("service") || rootName == QLatin1String("categories") ? kAppNs : kAtomNs;
    if (root.localName() != rootName || root.namespaceURI() != ns)
        throw EPvBlogCallError(PvBlogError::InvalidReply,
                               QStringLiteral("The blog server's reply is no Atom %1 document.").arg(rootName));
    return doc;
}

// ---------------------------------------------------------------- service document

void TPvLkBlogAtom::loadCategories(const QDomElement& categories, const QUrl& base)
{
    if (categories.isNull())
        return;
    // Declared outside the block below because Qt's DOM elements only refer into their document;
    // the fetched tree has to live as long as list is used.
    QDomDocument outOfLine;
    QDomElement list = categories;
    if (categories.hasAttribute(QStringLiteral("href"))) {
        const QUrl url = onServiceHost(categories.attribute(QStringLiteral("href")), base);
        outOfLine = document(send(QStringLiteral("GET"), url), QStringLiteral("categories"));
        list = outOfLine.documentElement();
    }
    // Read from the list actually used: with an href, the fetched document decides and not the
    // element that points to it. EnsureCategories() refuses unknown names when this is set.
    m_categoriesFixed = list.attribute(QStringLiteral("fixed")) == QLatin1String("yes");
    for (const QDomElement& c : children(list, kAtomNs, QStringLiteral("category")))
        m_categories.append(TPvLkBlogXmlRpc::Unescape(c.attribute(QStringLiteral("term"))));
}

// Fills m_posts and, where offered, m_pages, m_media and the categories. m_serviceLoaded is set
// only at the end of a successful run, so later calls return at once, while a failed load is tried
// again by the next call.
void TPvLkBlogAtom::loadService()
{
    if (m_serviceLoaded)
        return;
    if (m_google) {
        // the Google host has no service document: the blog id is its posts feed
        QString feed = m_endpoint.BlogId.trimmed();
        static const QRegularExpression number(QStringLiteral("^\\d+$"));
        // A plain number such as "123" becomes "/feeds/123/posts/default"; anything else is taken
        // as the address itself, which fits the path that GetUsersBlogs() returns as the blog id.
        if (number.match(feed).hasMatch())
            feed = QStringLiteral("/feeds/%1/posts/default").arg(feed);
        m_posts = onServiceHost(feed, m_service);
        // m_pages and m_media are not set on this way, so pagesCollection() and UploadFile()
        // answer NotSupported for the Google host.
        m_serviceLoaded = true;
        return;
    }
    const QDomDocument doc = document(send(QStringLiteral("GET"), m_service), QStringLiteral("service"));
    // With no blog id, the first workspace that has a posts collection is taken. A relative id is
    // resolved first, so it can be compared with the resolved collection address.
    const QUrl wanted = m_endpoint.BlogId.isEmpty() ? QUrl() : m_service.resolved(QUrl(m_endpoint.BlogId.trimmed()));
    for (const QDomElement& workspace : children(doc.documentElement(), kAppNs, QStringLiteral("workspace"))) {
        QUrl posts, pages, media;
        QDomElement categories;
        for (const QDomElement& c : children(workspace, kAppNs, QStringLiteral("collection"))) {
            const QString href = c.attribute(QStringLiteral("href"));
            const QString title = plainOf(child(c, kAtomNs, QStringLiteral("title")));
            // A collection without any accept element takes entries. One with an empty accept
            // element takes nothing: the list is then not empty, and the empty text matches none
            // of the types below.
            bool entries = children(c, kAppNs, QStringLiteral("accept")).isEmpty();
            bool pictures = false;
            for (const QDomElement& a : children(c, kAppNs, QStringLiteral("accept"))) {
                // Blanks and case are removed before comparing, so "application/atom+xml;
                // type=entry" is recognized as well.
                const QString type = a.text().trimmed().toLower().remove(QLatin1Char(' '));
                entries = entries || type == QLatin1String("application/atom+xml;type=entry") || type == QLatin1String("entry")
                          || type == QLatin1String("application/atom+xml");
                pictures = pictures || type.startsWith(QLatin1String("image/")) || type == QLatin1String("*/*");
            }
            const QUrl url = m_service.resolved(QUrl(href));
            // The protocol has no mark for pages, so they are told from posts by the title "Pages"
            // or a path ending in "/pages". This test must come first, or a pages collection
            // listed ahead of the posts would be taken for them.
            if (entries && (title.compare(QLatin1String("Pages"), Qt::CaseInsensitive) == 0 || url.path().endsWith(QLatin1String("/pages"))))
                pages = pages.isEmpty() ? url : pages;
            else if (entries && posts.isEmpty()) {
                posts = url;
                // Only the posts collection's categories are kept; they are loaded later, once
                // this workspace is chosen, as that may cost another request.
                categories = child(c, kAppNs, QStringLiteral("categories"));
            }
            if (pictures && media.isEmpty())
                media = url;
        }
        // The workspace is chosen before its addresses are checked, so a foreign address in a
        // workspace that is passed over does not make the load fail.
        if (posts.isEmpty() || (!wanted.isEmpty() && posts != wanted))
            continue;
        // every address the account's credentials go to stays on the service's host
        m_posts = onServiceHost(posts.toString(QUrl::FullyEncoded), m_service);
        if (!pages.isEmpty())
            m_pages = onServiceHost(pages.toString(QUrl::FullyEncoded), m_service);
        if (!media.isEmpty())
            m_media = onServiceHost(media.toString(QUrl::FullyEncoded), m_service);
        loadCategories(categories, m_service);
        m_serviceLoaded = true;
        return;
    }
    throw EPvBlogCallError(PvBlogError::ServerFault, QStringLiteral("The blog's service document has no collection %1 for posts.")
                                                         .arg(wanted.toDisplayString(QUrl::RemoveUserInfo)));
}

QUrl TPvLkBlogAtom::postsCollection()
{
    loadService();
    return m_posts;
}

// Throws when the blog offers no pages. EditPost() and DeletePost() call it for that alone and
// ignore the address.
QUrl TPvLkBlogAtom::pagesCollection()
{
    loadService();
    if (m_pages.isEmpty())
        throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This blog's publishing interface cannot publish pages."));
    return m_pages;
}

QUrl TPvLkBlogAtom::postUrl(const QString& postId) const
{
    return onServiceHost(postId, m_service);
}

// The reverse of postUrl(). An address with path "/app/posts/7", query "x=1" and a fragment gives
// "/app/posts/7?x=1", which postUrl() resolves against the service address again. Pass only
// addresses that went through onServiceHost(), since the host is dropped without a look.
QString TPvLkBlogAtom::postIdOf(const QUrl& edit) const
{
    // the host is always the service's: its path is enough, and fits the stored post id
    return edit.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment | QUrl::FullyEncoded);
}

// Does not use loadService(), because it must work before a blog id has been chosen. On the Google
// host the service address is itself a feed with one entry per blog; elsewhere the blogs are the
// workspaces of the service document.
QList<TPvLkServerBlogRec> TPvLkBlogAtom::GetUsersBlogs()
{
    QList<TPvLkServerBlogRec> blogs;
    if (m_google) {
        readFeed(m_service, 0, [&](const QDomElement& entry, const QUrl& base) {
            TPvLkServerBlogRec b;
            const QString posts = linkHref(entry, kGooglePostRel);
            // An entry without a link to a posts feed has nothing to publish to and is left out of
            // the list.
            if (posts.isEmpty())
                return;
            b.BlogId = postIdOf(onServiceHost(posts, base));
            b.Name = plainOf(child(entry, kAtomNs, QStringLiteral("title")));
            b.Url = base.resolved(QUrl(linkHref(entry, QStringLiteral("alternate")))).toString(QUrl::FullyEncoded);
            b.ApiUrl = m_endpoint.ApiUrl;
            blogs.append(b);
        });
        return blogs;
    }
    const QDomDocument doc = document(send(QStringLiteral("GET"), m_service), QStringLiteral("service"));
    for (const QDomElement& workspace : children(doc.documentElement(), kAppNs, QStringLiteral("workspace"))) {
        const QString workspaceTitle = plainOf(child(workspace, kAtomNs, QStringLiteral("title")));
        for (const QDomElement& c : children(workspace, kAppNs, QStringLiteral("collection"))) {
            const QUrl url = m_service.resolved(QUrl(c.attribute(QStringLiteral("href"))));
            const QString title = plainOf(child(c, kAtomNs, QStringLiteral("title")));
            bool entries = children(c, kAppNs, QStringLiteral("accept")).isEmpty();
            for (const QDomElement& a : children(c, kAppNs, QStringLiteral("accept"))) {
                const QString type = a.text().trimmed().toLower().remove(QLatin1Char(' '));
                entries = entries || type == QLatin1String("application/atom+xml;type=entry") || type == QLatin1String("entry");
            }
            if (!entries || title.compare(QLatin1String("Pages"), Qt::CaseInsensitive) == 0 || url.path().endsWith(QLatin1String("/pages")))
                continue;
            TPvLkServerBlogRec b;
            // Here the id is the full collection address, the form that loadService() resolves and
            // compares when it looks for the wanted blog.
            b.BlogId = onServiceHost(url.toString(QUrl::FullyEncoded), m_service).toString(QUrl::FullyEncoded);
            b.Name = workspaceTitle.isEmpty() ? title : workspaceTitle;
            b.ApiUrl = m_endpoint.ApiUrl;
            // the blog's own address is the alternate link of its feed
            const QDomDocument feed = document(send(QStringLiteral("GET"), url), QStringLiteral("feed"));
            const QString home = linkHref(feed.documentElement(), QStringLiteral("alternate"));
            b.Url = home.isEmpty() ? QString() : url.resolved(QUrl(home)).toString(QUrl::FullyEncoded);
            blogs.append(b);
            // One blog per workspace: its further collections are not listed.
            break;
        }
    }
    return blogs;
}

QStringList TPvLkBlogAtom::EnsureCategories(const QStringList& wanted)
{
    // A post without categories ends here and does not cause the service document to be loaded.
    if (wanted.isEmpty())
        return {};
    loadService();
    QStringList missing;
    // Names without a counterpart come back in missing. If that is "Tips", an open list lets it
    // through to the post, while a fixed list makes the call fail before anything is published.
    QStringList result = PvLkMatchCategories(wanted, m_categories, missing);
    if (!m_categoriesFixed) {
        // an open category list takes new names with the post
        result += missing;
        missing.clear();
    }
    if (!missing.isEmpty())
        throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("The blog has no categories named %1, and its interface cannot make them.")
                                                              .arg(missing.join(QStringLiteral(", "))));
    return result;
}

// ---------------------------------------------------------------- entries

QByteArray TPvLkBlogAtom::entryText(const TPvLkBlogOutgoingPostRec& post, const QString& atomId) const
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    // Declared before the first element, so that both namespaces land on the root and the elements
    // below need no declarations of their own.
    w.writeDefaultNamespace(kAtomNs);
    w.writeNamespace(kAppNs, QStringLiteral("app"));
    w.writeStartElement(kAtomNs, QStringLiteral("entry"));
    w.writeTextElement(kAtomNs, QStringLiteral("id"), atomId);
    w.writeStartElement(kAtomNs, QStringLiteral("title"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("text"));
    w.writeCharacters(post.Title);
    w.writeEndElement();
    w.writeTextElement(kAtomNs, QStringLiteral("updated"), WriteDate(pv::Now()));
    // Without a set date the element is left out, which leaves the choice of the publishing time
    // to the server.
    if (pv::isDateTimeSet(post.PostDate))
        w.writeTextElement(kAtomNs, QStringLiteral("published"), WriteDate(post.PostDate));
    if (!post.Excerpt.isEmpty()) {
        w.writeStartElement(kAtomNs, QStringLiteral("summary"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("text"));
        w.writeCharacters(post.Excerpt);
        w.writeEndElement();
    }
    w.writeStartElement(kAtomNs, QStringLiteral("content"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("html"));
    // The writer escapes the HTML, so it travels as text and need not be well-formed XML. The fold
    // marker is added only if there is a second part; otherwise a post would come back with a fold
    // that has nothing behind it.
    w.writeCharacters(post.IntroHTML + (post.MoreHTML.isEmpty() ? QString() : kMore + post.MoreHTML));
    w.writeEndElement();
    for (const QString& c : post.Categories) {
        w.writeEmptyElement(kAtomNs, QStringLiteral("category"));
        if (m_google)
            w.writeAttribute(QStringLiteral("scheme"), kGoogleLabelScheme);
        w.writeAttribute(QStringLiteral("term"), c);
    }
    w.writeStartElement(kAppNs, QStringLiteral("control"));
    // Atom states the draft, not the publishing, so the flag is reversed. A post with Publish set
    // and a later date is sent as "no" draft too.
    w.writeTextElement(kAppNs, QStringLiteral("draft"), post.Publish ? QStringLiteral("no") : QStringLiteral("yes"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

// Reads posts and pages alike. base is the address the entry was fetched from, against which its
// relative links are resolved.
TPvLkBlogServerPostRec TPvLkBlogAtom::readEntry(const QDomElement& entry, const QUrl& base) const
{
    TPvLkBlogServerPostRec p;
    // The edit link is preferred, as changes go there; "self" stands in where a server gives none.
    // With neither, the id stays empty, and GetPost() fills in the one it was asked for.
    QString edit = linkHref(entry, QStringLiteral("edit"));
    if (edit.isEmpty())
        edit = linkHref(entry, QStringLiteral("self"));
    if (!edit.isEmpty())
        p.ServerPostId = postIdOf(onServiceHost(edit, base));
    p.Title = plainOf(child(entry, kAtomNs, QStringLiteral("title")));
    const QString html = htmlOf(child(entry, kAtomNs, QStringLiteral("content")));
    // The marker itself goes to neither part. Without a marker the whole content is the intro. In
    // content of type text the marker arrives escaped and is therefore not taken for a fold.
    const qsizetype fold = html.indexOf(kMore);
    p.IntroHTML = fold < 0 ? html : html.left(fold);
    p.MoreHTML = fold < 0 ? QString() : html.mid(fold + kMore.size());
    p.Excerpt = plainOf(child(entry, kAtomNs, QStringLiteral("summary")));
    for (const QDomElement& c : children(entry, kAtomNs, QStringLiteral("category"))) {
        const QString scheme = c.attribute(QStringLiteral("scheme"));
        // On the Google host an entry also carries a category of another scheme that tells its
        // kind; without this test it would show up as a label of the post.
        if (!m_google || scheme.isEmpty() || scheme == kGoogleLabelScheme)
            p.Categories.append(TPvLkBlogXmlRpc::Unescape(c.attribute(QStringLiteral("term"))));
    }
    const QString alternate = linkHref(entry, QStringLiteral("alternate"), QStringLiteral("text/html"));
    p.Permalink = alternate.isEmpty() ? QString() : base.resolved(QUrl(alternate)).toString(QUrl::FullyEncoded);
    // An absent or unreadable publishing date falls back to the time of the last change. If that
    // fails as well, Created stays unset.
    p.Created = ReadDate(child(entry, kAtomNs, QStringLiteral("published")).text());
    if (!pv::isDateTimeSet(p.Created))
        p.Created = ReadDate(child(entry, kAtomNs, QStringLiteral("updated")).text());
    const bool draft = child(child(entry, kAppNs, QStringLiteral("control")), kAppNs, QStringLiteral("draft")).text().trimmed() == QLatin1String("yes");
    // Draft wins over the date. Only a post that is no draft and lies ahead of this computer's
    // clock is "future"; with no date it counts as published.
    p.Status = draft ? QStringLiteral("draft")
                     : (pv::isDateTimeSet(p.Created) && pv::toQDateTime(p.Created) > QDateTime::currentDateTime() ? QStringLiteral("future")
                                                                                                               : QStringLiteral("publish"));
    return p;
}

// Walks a paged feed and hands each entry to take together with its page's address. A count of 0
// or less means no limit. Entries that the callback skips count too, so a caller may end up with
// fewer than count. The elements belong to the page's document, so a callback must copy what it
// needs.
void TPvLkBlogAtom::readFeed(const QUrl& first, int count, const std::function<void(const QDomElement&, const QUrl&)>& take)
{
    QSet<QUrl> seen;
    QUrl next = first;
    int taken = 0;
    // Ends at the last page, at the page limit, or at an address already read, so two pages that
    // point to each other are each read once.
    for (int pageNo = 0; !next.isEmpty() && pageNo < kMaxFeedPages && !seen.contains(next); ++pageNo) {
        seen.insert(next);
        const QDomDocument doc = document(send(QStringLiteral("GET"), next), QStringLiteral("feed"));
        const QDomElement feed = doc.documentElement();
        for (const QDomElement& entry : children(feed, kAtomNs, QStringLiteral("entry"))) {
            take(entry, next);
            // The counter moves only when there is a limit. Returning here, before the next link
            // is looked at, saves a request for a page nobody needs.
            if (count > 0 && ++taken >= count)
                return;
        }
        const QString href = linkHref(feed, QStringLiteral("next"));
        // Resolved against the current page and not the first, as a relative link belongs to the
        // document it stands in.
        next = href.isEmpty() ? QUrl() : onServiceHost(href, next);
    }
}

QString TPvLkBlogAtom::NewPost(const TPvLkBlogOutgoingPostRec& post)
{
    // Looked up first, so a blog without pages refuses before anything is built or sent.
    const QUrl collection = post.IsPage ? pagesCollection() : postsCollection();
    QBuffer entry;
    entry.setData(entryText(post, QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
    entry.open(QIODevice::ReadOnly);
    TPvOnceBody body(entry);
    // The slug is only a suggestion under the protocol; the server may choose another address.
    // This is why the post's address is taken from the reply.
    const TPvHttpReplyRec reply = send(QStringLiteral("POST"), collection, kEntryType, &body,
                                       {slugHeader(post.Slug.isEmpty() ? post.Title : post.Slug)});
    QString edit;
    // A server may confirm with an empty body, which document() would reject as broken XML. In
    // that case, and when the returned entry has no edit link, the Location header gives the
    // address.
    if (!reply.Body.trimmed().isEmpty()) {
        const QDomDocument doc = document(reply, QStringLiteral("entry"));
        edit = linkHref(doc.documentElement(), QStringLiteral("edit"));
    }
    if (edit.isEmpty())
        edit = reply.Location;
    // The request has succeeded by this point, so the post can exist on the blog although this
    // call throws.
    if (edit.isEmpty())
        throw EPvBlogCallError(PvBlogError::InvalidReply, QStringLiteral("The blog server did not return the new post's address."));
    return postIdOf(onServiceHost(edit, collection));
}

// Reads the entry, then replaces it. Only the id, the edit link and the ETag are taken from the
// server's version; the rest is written from post.
void TPvLkBlogAtom::EditPost(const QString& postId, const TPvLkBlogOutgoingPostRec& post)
{
    if (post.IsPage)
        pagesCollection();
    loadService();
    const QUrl url = postUrl(postId);
    // the entry as it stands: its id stays, its ETag guards against overwriting a change made since
    const TPvHttpReplyRec current = send(QStringLiteral("GET"), url);
    const QDomDocument doc = document(current, QStringLiteral("entry"));
    QString atomId = child(doc.documentElement(), kAtomNs, QStringLiteral("id")).text().trimmed();
    if (atomId.isEmpty())
        atomId = QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString edit = linkHref(doc.documentElement(), QStringLiteral("edit"));
    // The PUT goes to the address the entry itself names for editing, which may differ from the
    // stored one. It is checked again, because it came from the server.
    const QUrl target = edit.isEmpty() ? url : onServiceHost(edit, url);
    QBuffer body;
    body.setData(entryText(post, atomId));
    body.open(QIODevice::ReadOnly);
    QStringList headers;
    // With an ETag the server answers 412 if the entry has changed since the read, and send()
    // reports that. A server that gives no ETag gets the PUT without a condition.
    if (!current.ETag.isEmpty())
        headers.append(QStringLiteral("If-Match: ") + current.ETag);
    send(QStringLiteral("PUT"), target, kEntryType, &body, headers);
}

TPvLkBlogServerPostRec TPvLkBlogAtom::GetPost(const QString& postId, bool isPage)
{
    (void)isPage;
    loadService();
    const QUrl url = postUrl(postId);
    const QDomDocument doc = document(send(QStringLiteral("GET"), url), QStringLiteral("entry"));
    TPvLkBlogServerPostRec p = readEntry(doc.documentElement(), url);
    // Keeps the id usable for a later edit or delete when the entry itself has neither an edit nor
    // a self link.
    if (p.ServerPostId.isEmpty())
        p.ServerPostId = postId;
    return p;
}

QList<TPvLkBlogServerPostRec> TPvLkBlogAtom::GetRecentPosts(int count)
{
    QList<TPvLkBlogServerPostRec> posts;
    readFeed(postsCollection(), count, [&](const QDomElement& entry, const QUrl& base) { posts.append(readEntry(entry, base)); });
    return posts;
}

QList<TPvLkBlogServerPostRec> TPvLkBlogAtom::GetPages(int count)
{
    QList<TPvLkBlogServerPostRec> pages;
    readFeed(pagesCollection(), count, [&](const QDomElement& entry, const QUrl& base) { pages.append(readEntry(entry, base)); });
    return pages;
}

// Uses the date of the latest successful reply that had one. If there is none yet, a single post
// is read just to get a reply; the result is still invalid when the server sends no date.
QDateTime TPvLkBlogAtom::ServerTime()
{
    if (!m_serverDate.isValid())
        GetRecentPosts(1);
    return m_serverDate;
}

void TPvLkBlogAtom::DeletePost(const QString& postId, bool isPage)
{
    if (isPage)
        pagesCollection();
    // A blog whose posts collection cannot be found fails here, before the delete request goes
    // out.
    loadService();
    send(QStringLiteral("DELETE"), postUrl(postId));
}

// Sends the picture to the media collection and returns its public address from the entry the
// server answers with. The collection is checked before the file is opened.
QString TPvLkBlogAtom::UploadFile(const QString& fileName, const QString& mimeType)
{
    loadService();
    if (m_media.isEmpty())
        throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This blog's publishing interface cannot upload pictures."));
    QFile file(fileName);
    // isFile() rules out folders and missing paths; open() then catches files that exist but
    // cannot be read.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw EPvBlogCallError(PvBlogError::PictureFailed, QStringLiteral("The picture %1 cannot be read.").arg(fileName));
    // streamed from the file as it is sent
    TPvOnceBody body(file);
    const TPvHttpReplyRec reply = send(QStringLiteral("POST"), m_media, mimeType, &body, {slugHeader(QFileInfo(fileName).fileName())});
    const QDomDocument doc = document(reply, QStringLiteral("entry"));
    const QDomElement entry = doc.documentElement();
    // the media's own links take credentials later: they must stay on the service's host
    for (const QString& rel : {QStringLiteral("edit"), QStringLiteral("edit-media")}) {
        // onServiceHost() is called here only for its check: it throws on a foreign address, and
        // the result is not needed.
        const QString href = linkHref(entry, rel);
        if (!href.isEmpty())
            onServiceHost(href, m_media);
    }
    // The picture itself is named by the src of the content element. It may lie on another host,
    // as picture servers often do, so only http or https is required here.
    const QString src = child(entry, kAtomNs, QStringLiteral("content")).attribute(QStringLiteral("src"));
    const QUrl url = m_media.resolved(QUrl(src.trimmed()));
    const QString scheme = url.scheme().toLower();
    // The empty test is needed on its own: resolving an empty src gives the media collection's
    // address, which would pass the scheme test and be taken for the picture.
    if (src.trimmed().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw EPvBlogCallError(PvBlogError::PictureFailed, QStringLiteral("The blog server did not return the picture's address."));
    return url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

QList<TPvLkBlogCommentRec> TPvLkBlogAtom::readComments(const QUrl& feed, const QString& postId, const QString& postAtomId, int count)
{
    QList<TPvLkBlogCommentRec> comments;
    readFeed(feed, count, [&](const QDomElement& entry, const QUrl& base) {
        TPvLkBlogCommentRec c;
        c.CommentId = child(entry, kAtomNs, QStringLiteral("id")).text().trimmed();
        const QString parent = child(entry, kThreadNs, QStringLiteral("in-reply-to")).attribute(QStringLiteral("ref"));
        // A comment that answers the post itself refers to the post's Atom id. It counts as top
        // level and gets an empty ParentId; only a reference to something else is kept as the
        // parent.
        c.ParentId = parent == postAtomId ? QString() : parent;
        c.PostId = postId;
        const QDomElement author = child(entry, kAtomNs, QStringLiteral("author"));
        c.Author = child(author, kAtomNs, QStringLiteral("name")).text().trimmed();
        c.AuthorUrl = child(author, kAtomNs, QStringLiteral("uri")).text().trimmed();
        c.AuthorEmail = child(author, kAtomNs, QStringLiteral("email")).text().trimmed();
        c.Content = htmlOf(child(entry, kAtomNs, QStringLiteral("content")));
        const QString link = linkHref(entry, QStringLiteral("alternate"));
        c.Link = link.isEmpty() ? QString() : base.resolved(QUrl(link)).toString(QUrl::FullyEncoded);
        c.Created = ReadDate(child(entry, kAtomNs, QStringLiteral("published")).text());
        if (!pv::isDateTimeSet(c.Created))
            c.Created = ReadDate(child(entry, kAtomNs, QStringLiteral("updated")).text());
        const bool held = child(child(entry, kAppNs, QStringLiteral("control")), kAppNs, QStringLiteral("draft")).text().trimmed() == QLatin1String("yes");
        // A comment marked as draft is one still held back and gets 2; others get 1.
        c.Status = held ? 2 : 1;
        // Without an id a comment could not be told apart later, so it is dropped; it still counts
        // toward the limit in readFeed().
        if (!c.CommentId.isEmpty())
            comments.append(c);
    });
    return comments;
}

// An empty postId asks for the comments of the whole blog, otherwise only those of one post are
// read. A count of 0 or less reads them all.
QList<TPvLkBlogCommentRec> TPvLkBlogAtom::GetComments(const QString& postId, int count)
{
    loadService();
    if (postId.isEmpty()) {
        // only the Google host has a feed of the whole blog's comments
        if (!m_google || !m_posts.path().endsWith(QLatin1String("/posts/default")))
            throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This blog's publishing interface cannot read comments."));
        QUrl feed = m_posts;
        // Both feeds differ only in this part of the path: "/feeds/123/posts/default" becomes
        // "/feeds/123/comments/default". The test above makes sure there is something to replace.
        feed.setPath(feed.path().replace(QLatin1String("/posts/default"), QLatin1String("/comments/default")));
        return readComments(feed, QString(), QString(), count);
    }
    const QUrl url = postUrl(postId);
    // The post is fetched first for two things: its "replies" link, which is the comment feed, and
    // its Atom id, by which readComments() recognizes top-level comments.
    const QDomDocument doc = document(send(QStringLiteral("GET"), url), QStringLiteral("entry"));
    const QString replies = linkHref(doc.documentElement(), QStringLiteral("replies"));
    if (replies.isEmpty())
        throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This blog's publishing interface cannot read comments."));
    return readComments(onServiceHost(replies, url), postId, child(doc.documentElement(), kAtomNs, QStringLiteral("id")).text().trimmed(), count);
}

// Refuses without sending a request, in the Google mode too.
void TPvLkBlogAtom::ModerateComment(const QString& commentId, const QString& status)
{
    (void)commentId;
    (void)status;
    throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This blog's publishing interface cannot moderate comments."));
}
