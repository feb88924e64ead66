/*
 * Carries calls made on worker threads over to the thread that built the source, and reads or
 * saves an entry there. GetPostContent and SaveImportedPost wrap readPost and savePost in a
 * function; OnMain sends it to a message window and waits, and results, reasons and exceptions
 * come back through captured locals. Once Close has taken the window away, OnMain refuses further
 * work. A static pointer held beside the link's own reference lets PvJDisconnectBlogArticleSource
 * close the source even while others still hold it.
 */
#include "app/PvJBlogArticleSource.h"

#include "article_library/dmArticle.h"
#include "core/ObjStringUtils.h"
#include "core/db/dmQessikDB.h"
#include "editor/PvQjArticleManager.h"
#include "editor/dmArticleManagerUtils.h"
#include "platform/MessageWindow.h"
#include "task_hub/PvJBlogServiceLink.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <exception>

namespace {

constexpr int kRunOnMain = 1;

// Local pictures stand in the publish HTML under this address until the blog gives theirs.
const QString kPicturePlaceholder = QStringLiteral("pvhttp://P:%1");

const QString kClosed = QStringLiteral("The program is closing: the entries cannot be reached.");

QString readText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The entry's choice as the post carries it: 255 (the blog's own setting) is left out as -1; 0, 1 and 2
// (closed to new comments, the old ones still shown) go as they are.
std::int8_t tristate(std::uint8_t value)
{
    // Every value above 2 becomes -1, not 255 alone.
    return value > 2 ? -1 : static_cast<std::int8_t>(value);
}

// The article utilities own the manager; it is looked up on the main thread, where they let it go.
TPvQjArticleManager* openManager(QString& reason)
{
    // the manager is made on first use: a backup may come before any entry was opened
    if (!TPvQjArticleManager::GetInstance(0) && dmArticleManagerUtils)
        dmArticleManagerUtils->Manager();
    TPvQjArticleManager* manager = TPvQjArticleManager::GetInstance(0);
    if (!manager)
        reason = QStringLiteral("The entries are not open.");
    return manager;
}

bool readPost(std::int32_t articleId, std::int32_t blogListId, TPvLkBlogPostContentRec& content, QString& reason)
{
    TPvQjArticleManager* manager = openManager(reason);
    if (!manager)
        return false;
    // The folder and its files go when this function returns, so the HTML must be in strings by
    // then.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        reason = QStringLiteral("No temporary folder for the entry's HTML: %1").arg(folder.errorString());
        return false;
    }
    TPvQjHTMLFilesRec files;
    files.IntroFile = folder.filePath(QStringLiteral("intro.htm"));
    files.MoreFile = folder.filePath(QStringLiteral("more.htm"));
    files.HTMLFile = folder.filePath(QStringLiteral("entry.htm"));
    TPvQjArticleInfoRec info;
    TPvQjPostLinksRec links;
    manager->GetPublishContent(articleId, true, files, info);
    manager->GetPostLinks(articleId, blogListId, links);

    // Filled apart and copied to content only at the end, so a failure on the way leaves the
    // caller's record as it was.
    TPvLkBlogPostContentRec read;
    read.Title = info.Title;
    // The path was set above, so it is empty here only if GetPublishContent cleared it; the whole
    // entry then goes out as the intro, with MoreHTML left empty.
    if (!files.IntroFile.isEmpty()) {
        read.IntroHTML = readText(files.IntroFile);
        read.MoreHTML = readText(files.MoreFile);
    } else {
        read.IntroHTML = readText(files.HTMLFile);
    }
    read.Excerpt = info.Excerpt;
    read.Slug = info.Slug;
    read.Draft = info.Draft != 0;
    // The publish request chose draft or not for this blog, whatever the entry was saved with; the
    // post row keeps that choice.
    if (dmQessikDB && dmQessikDB->DBTask()) {
        TPvQjExecResultRec result;
        // Without a row for this blog the entry's own draft state stands. With one, the row wins:
        // an entry saved as a draft whose row has WantPublish set goes out with Draft false.
        const QList<TPvQjDBBlogPostRec> posts = dmQessikDB->DBTask()->BlogPost()->LoadPosts(articleId, result);
        if (result.Failed) {
            reason = result.Message;
            return false;
        }
        for (const TPvQjDBBlogPostRec& post : posts)
            if (post.BlogListId == blogListId)
                read.Draft = !post.WantPublish;
    }
    read.AllowComments = tristate(info.AllowComments);
    read.AllowPings = tristate(info.AllowPings);
    if (info.PublicationTime.NotChosen == 0)
        read.PostDate = info.PublicationTime.DateTime;
    // the entry's tags are its keywords
    QStringList keywords;
    // Names are trimmed and blank ones dropped: " Qt ", "" and "C++" give "Qt, C++".
    for (const TPvLkTagInfoRec& tag : info.Tags)
        if (!tag.Name.trimmed().isEmpty())
            keywords.append(tag.Name.trimmed());
    read.Keywords = keywords.join(QStringLiteral(", "));
    read.Categories = links.Categories;
    read.TrackbackUrls = links.TrackbackUrls;
    read.PingbackLinks = links.PingbackLinks;
    // Only pictures whose placeholder occurs in the HTML are checked and sent, so a missing file
    // matters only for a picture the post shows.
    for (const TPvQjArticlePictureRec& picture : files.Pictures) {
        const QString placeholder = kPicturePlaceholder.arg(picture.Id);
        if (!read.IntroHTML.contains(placeholder) && !read.MoreHTML.contains(placeholder))
            continue;
        // a post must not go out with a picture it cannot carry
        if (picture.Info.LocalFile.isEmpty() || !QFileInfo(picture.Info.LocalFile).isFile()) {
            reason = QStringLiteral("The picture \"%1\" of the entry has no file.")
                         .arg(picture.Info.Title.isEmpty() ? picture.Info.Source : picture.Info.Title);
            return false;
        }
        TPvLkBlogPictureRec rec;
        rec.FileName = picture.Info.LocalFile;
        rec.Placeholder = placeholder;
        read.Pictures.append(rec);
    }
    content = read;
    return true;
}

// articleId is the id to save under on entry and the saved id on return. It is written only after
// SaveImportedEntry has come back; if that throws, the caller's value stays and OnMain turns the
// exception into a reason.
bool savePost(const TPvLkImportedPostRec& post, std::int32_t& articleId, QString& reason)
{
    TPvQjArticleManager* manager = openManager(reason);
    if (!manager)
        return false;
    // Collection 0 and kUnclassifiedId both become the default collection; another id is used as
    // it stands.
    TPvQjImportedEntryRec entry;
    // the back-up's own collection, as its requests name it
    entry.CollectionId = post.CollectionId == 0 || post.CollectionId == TdmArticle::kUnclassifiedId ? TdmArticle::GetDefaultCollectionId()
                                                                                                    : post.CollectionId;
    entry.Title = post.Title;
    entry.IntroHTML = post.IntroHTML;
    entry.MoreHTML = post.MoreHTML;
    entry.Excerpt = post.Excerpt;
    entry.Created = post.Created;
    TObjStringUtils::SplitKeywords(post.Keywords, entry.Tags);
    entry.Categories = post.Categories;
    std::int32_t id = articleId;
    TPvQjDBArticleRowRec row;
    manager->SaveImportedEntry(entry, id, row);
    articleId = id;
    // the entry lists learn of it as after any save
    if (dmArticle) {
        // The entry is already stored here. An exception let through would make OnMain answer
        // false, and the caller would report a saved post as failed.
        try {
            dmArticle->ArticleSaved(row);
        } catch (const std::exception& e) {
            qWarning("The entry lists could not show the imported entry %d: %s", id, e.what());
        }
    }
    return true;
}

} // namespace

TPvJBlogArticleSource::TPvJBlogArticleSource()
    : m_home(QThread::currentThread()), m_window(std::make_unique<pv::MessageWindow>(QStringLiteral("PvJBlogArticleSource")))
{
    // The payload points to a function on the sender's stack, which stays valid because the sender
    // waits. any_cast needs the exact type, so OnMain must keep declaring its function const.
    m_window->setHandler(kRunOnMain, [](const pv::Message& m) -> qintptr {
        (*std::any_cast<const std::function<void()>*>(m.payload))();
        return 0;
    });
    m_target = std::make_unique<pv::MessageTarget>(m_window->target());
}

// After Close there is no window left and nothing to do.
TPvJBlogArticleSource::~TPvJBlogArticleSource()
{
    std::unique_ptr<pv::MessageWindow> window = std::move(m_window);
    if (!window)
        return;
    window->close();
    // the last holder may be a worker of the blog service: the window goes on its own thread
    QCoreApplication* app = QCoreApplication::instance();
    // release() hands the window to the queued call; in the other cases it is deleted here, on the
    // current thread, as the local goes out of scope.
    if (QThread::currentThread() != m_home && app && m_home == app->thread())
        QMetaObject::invokeMethod(app, [w = window.release()] { delete w; }, Qt::QueuedConnection);
}

void TPvJBlogArticleSource::Close()
{
    std::unique_ptr<pv::MessageWindow> window;
    {
        // Emptying m_window under the lock turns later OnMain calls away; the window itself is
        // closed after the lock is released. A second Close finds nothing to do.
        std::lock_guard<std::mutex> g(m_lock);
        window = std::move(m_window);
    }
    if (window)
        window->close();
}

bool TPvJBlogArticleSource::OnMain(const std::function<void()>& fn, QString& reason)
{
    bool ran = false;
    std::exception_ptr failure;
    // Exceptions are caught where fn runs and kept, so that none leaves through the window's
    // message handler; they are turned into a reason on the calling thread below.
    const std::function<void()> call = [&] {
        ran = true;
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    pv::MessageTarget target;
    {
        // The target is copied and the lock released before sending. Holding it while waiting
        // would deadlock with Close, which takes the same lock on the main thread.
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_window) {
            reason = kClosed;
            return false;
        }
        target = *m_target;
    }
    // On the home thread fn runs directly, without a message. From elsewhere, ran is tested too,
    // so a send that came back without running fn also counts as closed.
    if (QThread::currentThread() == m_home)
        call();
    else if (target.send(kRunOnMain, 0, 0, &call).dropped() || !ran) {
        reason = kClosed;
        return false;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        } catch (...) {
            reason = QStringLiteral("The entry could not be reached.");
        }
        return false;
    }
    return true;
}

bool TPvJBlogArticleSource::GetPostContent(std::int32_t articleId, std::int32_t blogListId, TPvLkBlogPostContentRec& content,
                                           QString& reason)
{
    bool ok = false;
    QString why;
    // Capturing locals by reference works because OnMain does not return before fn has finished or
    // been dropped. ran tells whether the work took place, ok whether it succeeded; if why is
    // still empty, entry 42 gives "The entry 42 cannot be read."
    const bool ran = OnMain([&] { ok = readPost(articleId, blogListId, content, why); }, why);
    if (!ran || !ok)
        reason = why.isEmpty() ? QStringLiteral("The entry %1 cannot be read.").arg(articleId) : why;
    return ran && ok;
}

bool TPvJBlogArticleSource::SaveImportedPost(const TPvLkImportedPostRec& post, std::int32_t& articleId, QString& reason)
{
    bool ok = false;
    QString why;
    // Same pattern as GetPostContent: reason is written only on failure, with the post's title as
    // the fallback text.
    const bool ran = OnMain([&] { ok = savePost(post, articleId, why); }, why);
    if (!ran || !ok)
        reason = why.isEmpty() ? QStringLiteral("The post \"%1\" could not be saved as an entry.").arg(post.Title) : why;
    return ran && ok;
}

namespace {
// The source the hub link holds, kept to close it at shut-down.
pv::IntfPtr<TPvJBlogArticleSource>& connectedSource()
{
    static pv::IntfPtr<TPvJBlogArticleSource> source;
    return source;
}
} // namespace

void PvJConnectBlogArticleSource(TPvJBlogServiceLink& link)
{
    if (connectedSource())
        connectedSource()->Close();
    connectedSource() = pv::makeIntf<TPvJBlogArticleSource>();
    link.SetArticleSource(connectedSource());
}

void PvJDisconnectBlogArticleSource(TPvJBlogServiceLink& link)
{
    // Closing comes first, so calls still waiting are answered while the object exists; then both
    // references go. A worker may hold the last one, which the destructor allows for.
    if (connectedSource())
        connectedSource()->Close();
    connectedSource() = {};
    link.SetArticleSource({});
}
