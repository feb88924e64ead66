// The blog manager's page work: pings, trackbacks and pingbacks after publishing, and blog templates.
#include "companion/PvBlogService/PvLkBlogManagerJob.h"
#include "companion/PvBlogService/PvLkBlogPageFetch.h"

#include "companion/PvBlogService/PvLkBlogXmlRpc.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/binder/PvJBinders.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QHash>
#include <algorithm>
#include <chrono>

using namespace pvblog_detail;

// ---------------------------------------------------------------- pings

namespace {
// Pages read for their ping addresses: enough for any head, far below the reply cap.
constexpr qint64 kPageCap = 4 * 1024 * 1024;

// Resolves a link against its page and gives an empty string for whatever cannot be fetched, so
// callers test for empty. With base and link the same, it serves as a plain check of an address.
// On the page /blog/post/1 the link ../x.css becomes /blog/x.css on the same host.
QString absoluteHttp(const QString& base, const QString& link)
{
    if (link.trimmed().isEmpty())
        return {};
    // Links come out of HTML attributes, so entities are undone before parsing; an "&amp;" between
    // two query fields would otherwise stay in the address.
    const QUrl url = QUrl(base).resolved(QUrl(TPvLkBlogXmlRpc::Unescape(link.trimmed())));
    const QString scheme = url.scheme().toLower();
    // Besides other schemes and links without a host, an address that carries a user name or
    // password is turned down.
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty()
                   && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
               ? url.toString(QUrl::FullyEncoded)
               : QString();
}
} // namespace

QByteArray TPvLkBlogManager::fetchPage(Job& job, const QString& url, QString* pingbackHeader)
{
    // The address is checked here because it may come from a request, from post content or from a
    // blog's reply. Refusing it by exception lets callers handle it like a page that did not
    // answer.
    if (absoluteHttp(url, url).isEmpty())
        throw EPvBlogCallError(PvBlogError::Unreachable, QStringLiteral("%1 is not an http or https address.").arg(url));
    TPvLkPageFetchRec settings;
    {
        std::lock_guard<std::mutex> g(m_lock);
        settings.CAFile = transportCAFile();
        settings.ConnectTimeoutMs = m_connectTimeoutMs;
        settings.ReadTimeoutMs = m_readTimeoutMs;
    }
    // The limit is 4 * 1024 * 1024 = 4194304 bytes. It holds for the pages, style sheets and
    // pictures of runTemplate too, since they are fetched through this method.
    settings.Cap = kPageCap;
    return PvLkFetchPage(url, settings, job.Cancelled, job.Lock, job.Http, pingbackHeader);
}

// Throws if the page cannot be read. A page that merely names no address is no error: both results
// are then empty, and the caller decides what that means.
void TPvLkBlogManager::discoverPings(Job& job, const QString& url, QString& pingUrl, QString& trackbackUrl)
{
    QString header;
    const QString page = QString::fromUtf8(fetchPage(job, url, &header));
    // the header first, then the page's link
    pingUrl = absoluteHttp(url, header);
    static const QRegularExpression linkTag(QStringLiteral("<link\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // The character after the word must be a quote, a space or ">", so rel="pingback" and a bare
    // rel=pingback match while rel="pingback2" does not.
    static const QRegularExpression rel(QStringLiteral("\\brel\\s*=\\s*[\"']?pingback[\"'\\s>]"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(QStringLiteral("\\bhref\\s*=\\s*[\"']([^\"']+)[\"']"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trackback(QStringLiteral("trackback:ping\\s*=\\s*[\"']([^\"']+)[\"']"), QRegularExpression::CaseInsensitiveOption);
    // Skipped entirely when the header gave an address. Otherwise the search ends at the first tag
    // with a usable one; a pingback tag without a quoted href gives an empty address and the loop
    // moves on.
    for (auto it = linkTag.globalMatch(page); it.hasNext() && pingUrl.isEmpty();) {
        const QString tag = it.next().captured();
        if (rel.match(tag).hasMatch())
            pingUrl = absoluteHttp(url, href.match(tag).captured(1));
    }
    // Without a match captured(1) is empty, and absoluteHttp passes that on as an empty address.
    trackbackUrl = absoluteHttp(url, trackback.match(page).captured(1));
}

// Adds one result per address to done.Pings, type 0 for trackbacks and 1 for pingbacks. Errors are
// caught for each address, so one dead address does not keep the others from being tried.
void TPvLkBlogManager::sendPings(Job& job, TPvRpcCaller& caller, const TPvLkBlogPostContentRec& content, const QString& permalink,
                                 const QString& blogName, TPvLkPingBlogCompleteRec& done)
{
    for (const QString& url : content.TrackbackUrls) {
        TPvLkPingResultRec result{url, 0, {}};
        try {
            // Tested inside the try, so after a cancel the trackback addresses still left are not
            // contacted but appear in the results as aborted.
            if (job.Cancelled)
                throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
            if (absoluteHttp(url, url).isEmpty())
                throw EPvBlogCallError(PvBlogError::Unreachable, QStringLiteral("%1 is not an http or https address.").arg(url));
            QByteArray form;
            // Values are percent-encoded, so an "&" or "=" in a title cannot start a new field: "A
            // & B" is sent as title=A%20%26%20B.
            const auto add = [&form](const char* key, const QString& value) {
                form += (form.isEmpty() ? "" : "&") + QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
            };
            add("title", content.Title);
            add("url", permalink);
            // Without an excerpt the intro's text stands in. Tags are removed before the cut to
            // 250 characters, so the cut cannot leave half a tag at the end.
            add("excerpt", content.Excerpt.isEmpty() ? QString(content.IntroHTML).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).left(250)
                                                     : content.Excerpt);
            add("blog_name", blogName);
            QBuffer body;
            body.setData(form);
            body.open(QIODevice::ReadOnly);
            QBuffer reply;
            reply.open(QIODevice::WriteOnly);
            pv::IntfPtr<IPvHTTPCaller> http = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
            http->ResetRequest();
            http->SetCAFile(caller.CAFile);
            http->SetContentType(QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
            http->SetContentLength(body.size());
            {
                // The running call is put where a cancel can reach it. The lock is released before
                // Post, because a cancel that needs the same lock would otherwise have to wait
                // until the call is over.
                std::lock_guard<std::mutex> g(job.Lock);
                job.Http = http;
            }
            const bool ok = http->Post(url, &body, &reply);
            {
                std::lock_guard<std::mutex> g(job.Lock);
                job.Http = nullptr;
            }
            if (!ok) {
                // A call broken off by a cancel also comes back as a failed Post, so the cancel
                // flag decides whether the status is turned into an aborted one.
                http->GetErrorStatus(result.Status);
                if (job.Cancelled)
                    SetAbortedStatus(result.Status);
            } else {
                // <response><error>0</error></response>, or 1 with a message
                static const QRegularExpression error(QStringLiteral("<error>\\s*(\\d+)\\s*</error>"));
                static const QRegularExpression message(QStringLiteral("<message>(.*?)</message>"),
                                                        QRegularExpression::DotMatchesEverythingOption);
                const QString text = QString::fromUtf8(reply.data());
                // A successful HTTP call is not yet an accepted trackback. An error number of 0
                // leaves the clean status, any other number takes the reply's message, and a reply
                // without the number is taken as coming from something that is no trackback
                // address.
                const auto m = error.match(text);
                if (!m.hasMatch())
                    setFailure(result.Status, PvBlogError::InvalidReply, QStringLiteral("The trackback address gave no trackback reply."));
                else if (m.captured(1) != QLatin1String("0"))
                    setFailure(result.Status, PvBlogError::ServerFault, TPvLkBlogXmlRpc::Unescape(message.match(text).captured(1)).trimmed());
            }
        } catch (const EPvBlogCallError& e) {
            failed(job, result.Status, e, false);
        }
        done.Pings.append(result);
    }
    for (const QString& link : content.PingbackLinks) {
        TPvLkPingResultRec result{link, 1, {}};
        try {
            QString pingUrl;
            QString trackbackUrl;
            // The linked page has to be fetched first, since it is the page itself that names the
            // address taking its pingbacks.
            discoverPings(job, link, pingUrl, trackbackUrl);
            if (!pingUrl.isEmpty()) {
                // The address found is called over XML-RPC without any account data.
                TPvLkBlogXmlRpc api({PvBlogApi::WordPress, pingUrl, QString(), QString(), QString()}, caller, job.Cancelled);
                // The new post comes first as the source, the linked page second as the target.
                api.Pingback(permalink, link);
            } else {
                setFailure(result.Status, PvBlogError::NotSupported, QStringLiteral("%1 takes no pingbacks.").arg(link));
            }
        } catch (const EPvBlogCallError& e) {
            failed(job, result.Status, e, false);
        }
        done.Pings.append(result);
    }
}

// Sends one event per server, also for servers that failed or were not contacted after a cancel,
// so a listener can count on an answer for each.
void TPvLkBlogManager::pingServers(Job& job, TPvRpcCaller& caller, const TPvLkPingServerArray& servers,
                                   const TPvLkPingServerCompleteRec& post, const QString& blogName, const QString& blogUrl,
                                   const QString& permalink)
{
    for (const TPvLkPingServerRec& server : servers) {
        // The record is copied afresh for each server and its status cleared, so one server's
        // error does not show up in the next one's event.
        TPvLkPingServerCompleteRec done = post;
        done.TaskAction.ExecutionStatus = TPvLkExecutionStatusRec{};
        done.PingServiceId = server.Id;
        try {
            if (job.Cancelled)
                throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
            if (server.Link.trimmed().isEmpty())
                throw EPvBlogCallError(130, QStringLiteral("The ping service %1 has no address.").arg(server.Id));
            TPvLkBlogXmlRpc api({PvBlogApi::WordPress, server.Link.trimmed(), QString(), QString(), QString()}, caller, job.Cancelled);
            // A blog without a known address is announced under the address of the post.
            api.WeblogPing(blogName, blogUrl.isEmpty() ? permalink : blogUrl, permalink);
        } catch (const EPvBlogCallError& e) {
            failed(job, done.TaskAction.ExecutionStatus, e, false);
        }
        deliver(m_onPingServer, done);
    }
}

std::int32_t TPvLkBlogManager::GetPingAutoDiscovery(const TPvCLkGetPingAutoDiscoveryRec& request)
{
    return start([this, request](Job& job) {
        TPvLkPingAutoDiscoveryCompleteRec done;
        done.TaskAction = jobAction(request.TaskAction, job.Id);
        done.URL = request.URL;
        try {
            // Finding nothing is a success here, with both addresses empty, while sendPings turns
            // a missing pingback address into NotSupported.
            discoverPings(job, request.URL, done.PingUrl, done.TrackbackUrl);
        } catch (const EPvBlogCallError& e) {
            failed(job, done.TaskAction.ExecutionStatus, e, false);
        }
        deliver(m_onPingDiscovery, done);
    }, {}, {});
}

// ---------------------------------------------------------------- templates

namespace {
constexpr int kTemplateFiles = 40; // style sheets and pictures kept at most

// Picks the ending for a stored file from a fixed list. The query does not count and case is
// ignored: a path ending in style.CSS with ?v=3 after it gives css. An ending outside the list,
// such as svg, gives bin.
QString resourceExtension(const QUrl& url)
{
    static const QStringList safe = {QStringLiteral("css"), QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("gif"), QStringLiteral("webp")};
    const QString ext = url.path().section(QLatin1Char('/'), -1).section(QLatin1Char('.'), -1).toLower();
    return safe.contains(ext) ? ext : QStringLiteral("bin");
}
} // namespace

std::int32_t TPvLkBlogManager::GetTemplate(const TPvLkGetTemplateRec& request)
{
    return start([this, request](Job& job) {
        TPvLkGetTemplateCompleteRec done;
        done.TaskAction = jobAction(request.TaskAction, job.Id);
        done.BlogListId = request.BlogListId;
        try {
            // Writes into done as it goes, and done is not reset on failure. A notice about a test
            // post left on the blog therefore reaches the user even if a later step fails.
            runTemplate(job, request, done);
        } catch (const EPvBlogCallError& e) {
            failed(job, done.TaskAction.ExecutionStatus, e, false);
        }
        deliver(m_onTemplate, done);
    }, {}, {});
}

void TPvLkBlogManager::runTemplate(Job& job, const TPvLkGetTemplateRec& request, TPvLkGetTemplateCompleteRec& done)
{
    const QDir folder(request.Folder);
    // Comes before anything is sent to the blog, so a bad folder costs no test post. The empty
    // name needs its own test because QDir takes it as the current directory.
    if (request.Folder.isEmpty() || !QDir().mkpath(folder.absolutePath()))
        throw EPvBlogCallError(130, QStringLiteral("The template folder \"%1\" cannot be made.").arg(request.Folder));
    TPvRpcCaller caller;
    const BoundCaller bound(*this, job, caller);
    QString passkey;
    pv::IntfPtr<IPvQjDBTask> db = openStore(passkey);
    const auto api = PvLkNewBlogProtocol(endpointOf(*db, passkey, request.BlogListId), caller, job.Cancelled);

    // a test post whose title and text are found again in its page
    const QString stamp = QString::number(QRandomGenerator::global()->generate64(), 36).toUpper();
    // The marks share a random stamp of digits and capital letters, which makes it very unlikely
    // that the page contains them anywhere but in the test post.
    const QString titleMark = QStringLiteral("PVTITLE") + stamp;
    const QString contentMark = QStringLiteral("PVCONTENT") + stamp;
    TPvLkBlogOutgoingPostRec post;
    post.Title = titleMark;
    post.IntroHTML = QStringLiteral("<p>%1</p>").arg(contentMark);
    // From here on the post exists on the user's blog, so both ways out of the next step have to
    // delete it.
    const QString postId = api->NewPost(post);
    QString page;
    QString permalink;
    try {
        permalink = api->GetPost(postId, false).Permalink;
        page = QString::fromUtf8(fetchPage(job, permalink));
    } catch (const EPvBlogCallError&) {
        // Errors of this clean-up are dropped on purpose, so the throw below passes on why the
        // page could not be read.
        try {
            api->DeletePost(postId, false);
            api->DeletePost(postId, false); // the first only moves it to the trash on some blogs
        } catch (const EPvBlogCallError&) {
        }
        throw;
    }
    try {
        // An error of this first delete goes to the outer handler, since the post is then still on
        // the blog. For the second delete a ServerFault is the expected answer where the first one
        // was final; other errors go to the outer handler too.
        api->DeletePost(postId, false);
        try {
            api->DeletePost(postId, false);
        } catch (const EPvBlogCallError& e) {
            if (e.code() != PvBlogError::ServerFault) // gone for good already
                throw;
        }
    } catch (const EPvBlogCallError& e) {
        // The page has already been read, so a post that could not be deleted does not stop the
        // template. The user gets its title in order to remove it by hand.
        done.Flag = 1;
        done.Notice = QStringLiteral("The test post \"%1\" could not be deleted from the blog: %2").arg(titleMark, e.message());
    }

    // the page without its scripts, the marks as the program's place holders
    static const QRegularExpression script(QStringLiteral("<script\\b.*?</script\\s*>|<script\\b[^>]*/>"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Covers the three ways of writing an event attribute such as onclick: in double quotes, in
    // single quotes and without quotes.
    static const QRegularExpression handler(QStringLiteral("\\s+on[a-z]+\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    page.remove(script);
    page.remove(handler);
    static const QRegularExpression contentParagraph(QStringLiteral("<p>\\s*PVCONTENT[0-9A-Z]+\\s*</p>"));
    // The paragraph form has to be replaced first, so that the place holder takes over the whole
    // paragraph the test post brought along. The bare mark afterwards catches blogs that changed
    // the markup around it; in the other order the paragraph tags would remain.
    page.replace(contentParagraph, QStringLiteral("{[pv_content]}"));
    page.replace(contentMark, QStringLiteral("{[pv_content]}"));
    page.replace(titleMark, QStringLiteral("{[pv_title]}"));

    // style sheets and pictures: fetched over http or https, kept under names of our own
    static const QRegularExpression reference(
        QStringLiteral("<(?:link\\b[^>]*\\brel\\s*=\\s*[\"']?stylesheet[^>]*|img\\b[^>]*)\\b(?:href|src)\\s*=\\s*[\"']([^\"']+)[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    // Maps a link exactly as the page writes it to the name of its stored file. Keeping the
    // written form matters, because the replacement further down searches the page for it.
    QHash<QString, QString> local;
    int count = 0;
    // The limit applies to files fetched, not to links seen: repeated, unusable and unreachable
    // links do not use it up. The page is left alone until the loop is over.
    for (auto it = reference.globalMatch(page); it.hasNext() && count < kTemplateFiles;) {
        const QString link = it.next().captured(1);
        if (local.contains(link))
            continue;
        const QString url = absoluteHttp(permalink, link);
        if (url.isEmpty())
            continue;
        QByteArray bytes;
        try {
            bytes = fetchPage(job, url);
        } catch (const EPvBlogCallError& e) {
            // A cancel must not pass for a missing picture, or the loop would go on to the next
            // link.
            if (e.code() == PvBlogError::Aborted)
                throw;
            continue; // a missing picture leaves its address as it was
        }
        // The counter is padded to three digits, so the first file may be res001.css and the
        // twelfth res012.png. Nothing but the ending is taken from the link, so a link cannot
        // choose where in the folder it is written.
        const QString name = QStringLiteral("res%1.%2").arg(++count, 3, 10, QLatin1Char('0')).arg(resourceExtension(QUrl(url)));
        QFile out(folder.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            throw EPvBlogCallError(130, QStringLiteral("\"%1\" cannot be written.").arg(out.fileName()));
        // Entered after the file has been written in full, so the page is pointed only at files
        // that exist.
        local.insert(link, name);
    }
    // The quotes are part of the search text, so a link that is the start of a longer one does not
    // spoil it: replacing "a.png" leaves "a.png?x=2" alone. Both kinds of quotes are tried, as the
    // pattern accepts either.
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        page.replace(QLatin1Char('"') + it.key() + QLatin1Char('"'), QLatin1Char('"') + it.value() + QLatin1Char('"'))
            .replace(QLatin1Char('\'') + it.key() + QLatin1Char('\''), QLatin1Char('\'') + it.value() + QLatin1Char('\''));
    // Written last, when the links already lead to the stored files.
    QFile index(folder.filePath(QStringLiteral("index.htm")));
    if (!index.open(QIODevice::WriteOnly) || index.write(page.toUtf8()) < 0)
        throw EPvBlogCallError(130, QStringLiteral("\"%1\" cannot be written.").arg(index.fileName()));
    // Set once the page has been written; a failure before this point leaves TemplateFile unset.
    done.TemplateFile = index.fileName();
}
