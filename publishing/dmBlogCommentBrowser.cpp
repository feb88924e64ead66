/*
 * Feeds a comment view in three steps, each read from the database task: the tree of accounts and
 * blog lists, the posts of one row, then the comments of one post. WritePage turns the loaded
 * comments into an HTML page by filling the fragment once per comment and putting the result into
 * the page template. The filter index serves both the tree counts and the post list, but changing
 * it only recounts the tree, so the caller has to load the posts again. The task is looked up on
 * every load, and a load without one leaves its list empty.
 */
#include "publishing/dmBlogCommentBrowser.h"

#include "core/PvAmbrel.h"
#include "core/db/dmQessikDB.h"
#include "core/dmResourceManager.h"
#include "foundation/PvLinkOpener.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <memory>

namespace {

// Account and blog-list kinds of the stored tree.
constexpr int kStoredCommunityAccount = 9;
constexpr int kStoredAccount = 14;
constexpr int kStoredBlog = 15;

QString htmlEscaped(const QString& text)
{
    // toHtmlEscaped leaves the single quote alone, so it is added here for values that stand in
    // single-quoted attributes. It has to come second, or the & of &#39; would itself be escaped.
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

// Text shown as it was written: escaped, each line break a <br>.
QString textAsHtml(const QString& text)
{
    // Escaping comes first so that the <br> tags added below survive. The pair \r\n is folded
    // before the lone \r, otherwise "a\r\nb" would give two breaks instead of "a<br>\nb".
    QString out = htmlEscaped(text);
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>\n"));
    return out;
}

// Reads the whole file as UTF-8. A file that cannot be opened raises, so a caller does not mistake
// it for an empty one.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw pv::Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString TPvLkCommentBlogNodeRec::NameWithCount() const
{
    // Accounts are not counted by RecountTree, so their PostCount stays 0 and is not shown.
    if (TableType == 2 || TableType == 4)
        return Name;
    // Both values go into one arg call, so a "%2" inside the name stays as it is: "Top %2" with 7
    // posts gives "Top %2 (7)".
    return QStringLiteral("%1 (%2)").arg(Name, QString::number(PostCount));
}

// Having no template is no error here: the page file stays empty, HasTemplate is false and only
// WritePage raises.
TdmBlogCommentBrowser::TdmBlogCommentBrowser(IPvQjDBTask* task) : m_task(task)
{
    TPvLkGetBlogCommentTemplateResultRec found;
    bool ok = false;
    if (PvAmbrel && PvAmbrel->ResourceManager()) {
        ok = PvAmbrel->ResourceManager()->GetBlogCommentTemplate(0, found);
    } else {
        // Outside the program (tests, tools) the resource libraries are bound here, when loaded.
        try {
            TdmResourceManager resources;
            ok = resources.GetBlogCommentTemplate(0, found);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // Value2 may be the path of a fragment file or the fragment text itself; it is read from disk
    // only when it names an existing file.
    if (ok && QFileInfo(found.Value1).isFile())
        SetTemplate(found.Value1, QFileInfo(found.Value2).isFile() ? readText(found.Value2) : found.Value2);
}

IPvQjDBTask* TdmBlogCommentBrowser::task() const
{
    // A task given to the constructor wins over the global database, which is used only while
    // connected. The pointer is borrowed and not freed here.
    if (m_task)
        return m_task;
    return dmQessikDB && dmQessikDB->isConnected() ? dmQessikDB->DBTask() : nullptr;
}

void TdmBlogCommentBrowser::SetTemplate(const QString& pageFile, const QString& fragment)
{
    m_pageFile = pageFile;
    m_fragment = fragment;
}

void TdmBlogCommentBrowser::LoadBlogTree()
{
    m_nodes.clear();
    IPvQjDBTask* t = task();
    if (!t)
        return;
    TPvQjExecResultRec result;
    const TPvLkAccountBlogListTreeArray stored = t->BlogList()->LoadAccountBlogListTree(QString(), 0, result);
    // Accounts first come with their blog lists after them; a blog list's kind follows its account's.
    QHash<std::int32_t, std::int32_t> accountType;
    // One pass is enough only because accounts precede their blog lists: a list whose account has
    // not been seen yet is dropped, as is any other kind of row.
    for (const TPvLkAccountBlogListTreeRec& r : stored) {
        TPvLkCommentBlogNodeRec node;
        node.Id = r.Id;
        node.Name = r.Name;
        if (r.BlogListType == kStoredCommunityAccount || r.BlogListType == kStoredAccount) {
            node.Pid = -1;
            // The two tests are joined before the choice is made. An account with Id 7 and kind 14
            // becomes 4, so its blog lists become 5; Id 1 becomes 2 and its lists 3.
            node.TableType = r.Id == 1 || r.BlogListType == kStoredCommunityAccount ? 2 : 4;
            accountType.insert(r.Id, node.TableType);
        } else if (accountType.contains(r.Pid) && (r.BlogListType == kStoredBlog || (r.BlogListType >= 10 && r.BlogListType <= 13))) {
            node.Pid = r.Pid;
            node.TableType = accountType.value(r.Pid) == 2 ? 3 : 5;
        } else {
            continue;
        }
        m_nodes.append(node);
    }
    RecountTree();
}

// The first row with the id wins. The index holds only until the next LoadBlogTree.
int TdmBlogCommentBrowser::NodeIndexOf(std::int32_t id) const
{
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].Id == id)
            return i;
    return -1;
}

void TdmBlogCommentBrowser::SetFilterIndex(int index)
{
    // Every index other than 1 falls back to 0, so the store is given no other filter value.
    m_filter = index == 1 ? 1 : 0;
    RecountTree();
}

void TdmBlogCommentBrowser::RecountTree()
{
    IPvQjDBTask* t = task();
    if (!t)
        return;
    pv::IntfPtr<IPvQjDBTaskBlogPost> store = t->BlogPost();
    for (TPvLkCommentBlogNodeRec& node : m_nodes) {
        if (node.TableType != 3 && node.TableType != 5)
            continue;
        TPvQjExecResultRec result;
        // Starts at 0 for each row, so a count cannot carry over from the row before.
        std::int32_t count = 0;
        store->CountCommentPosts(m_filter, node.Id, count, result);
        node.PostCount = count;
    }
}

void TdmBlogCommentBrowser::LoadPostList(const TPvLkCommentBlogNodeRec& node)
{
    // Cleared before the task is looked up, so the posts of the former row do not linger when
    // there is no database.
    m_posts.clear();
    IPvQjDBTask* t = task();
    if (!t)
        return;
    TPvQjExecResultRec result;
    if (node.TableType == 2 || node.TableType == 4)
        t->BlogPost()->LoadAccountCommentPosts(node.Id, m_filter, m_posts, result);
    else if (node.TableType == 3 || node.TableType == 5)
        t->BlogPost()->LoadBlogListCommentPosts(node.Id, m_filter, m_posts, result);
}

QString TdmBlogCommentBrowser::TitleWithCount(const TPvLkSimpleCommentPostListRec& post)
{
    return QStringLiteral("%1 (%2)").arg(post.Title, QString::number(post.CommentCount));
}

void TdmBlogCommentBrowser::LoadComments(std::int64_t postId)
{
    m_comments.clear();
    IPvQjDBTask* t = task();
    if (!t)
        return;
    TPvQjExecResultRec result;
    t->BlogPost()->LoadPostComments(postId, m_comments, result);
}

int TdmBlogCommentBrowser::FindCommentByHash(const QString& hash) const
{
    for (int i = 0; i < m_comments.size(); ++i)
        if (m_comments[i].ServerIdHash.compare(hash, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Copies the text between matches and appends each value in place of its placeholder; at is the
// end of the last match. With "<b>$PV_LK_BC_TITLE</b>" and the title "A<B", "<b>" is copied,
// "A&lt;B" appended, at becomes 18 and the tail "</b>" completes "<b>A&lt;B</b>".
QString TdmBlogCommentBrowser::FillFragment(const QString& fragment, const TPvLkBrowserCommentRec& comment, int index)
{
    // Compiled once and reused. Names outside this list are not matched and stay in the text as
    // written.
    static const QRegularExpression placeholder(
        QStringLiteral(R"(\$PV_LK_BC_(ID|INDEX|TITLE|DATE|AUTHOR|CONTENT|PERMALINK))"));
    QString out;
    out.reserve(fragment.size() + comment.Content.size() + 256);
    qsizetype at = 0;
    auto it = placeholder.globalMatch(fragment);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(fragment).mid(at, m.capturedStart() - at);
        const QStringView name = m.capturedView(1);
        if (name == QLatin1String("ID"))
            out += htmlEscaped(comment.ServerIdHash);
        else if (name == QLatin1String("INDEX"))
            out += QString::number(index);
        else if (name == QLatin1String("TITLE"))
            out += htmlEscaped(comment.Title);
        else if (name == QLatin1String("DATE"))
            out += htmlEscaped(pv::isDateTimeSet(comment.Date) && comment.Date != 0.0 ? pv::DateTimeToStr(comment.Date) : QString());
        else if (name == QLatin1String("AUTHOR"))
            out += htmlEscaped(comment.Author);
        else if (name == QLatin1String("CONTENT"))
            out += textAsHtml(comment.Content);
        else // PERMALINK: a script or local address would run or open from the page
            out += pv::isWebAddress(comment.Link) ? htmlEscaped(comment.Link.trimmed()) : QString();
        at = m.capturedEnd();
    }
    out += QStringView(fragment).mid(at);
    return out;
}

QString TdmBlogCommentBrowser::WritePage(int single) const
{
    if (!HasTemplate())
        throw pv::Exception(QStringLiteral("The comment page template is missing."));
    QString body;
    if (single >= 0) {
        // A single comment is filled with index 0, whatever its place in the list. A position past
        // the end gives a page with an empty body.
        if (single < m_comments.size())
            body = FillFragment(m_fragment, m_comments[single], 0);
    } else {
        for (int i = 0; i < m_comments.size(); ++i)
            body += FillFragment(m_fragment, m_comments[i], i);
    }
    QString page = readText(m_pageFile);
    // The comments are already filled in, and replace does not search the text it inserts, so a
    // comment that contains this placeholder keeps it as plain text.
    page.replace(QLatin1String("$PV_LK_BC_BODY"), body);
    // Written into the template's own folder, so relative addresses in the template still resolve.
    const QString path = QFileInfo(m_pageFile).dir().filePath(QStringLiteral("Index.html"));
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an earlier Index.html as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0 || !file.commit())
        throw pv::Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
    return path;
}
