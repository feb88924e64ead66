#pragma once
// The comment browser's data: the tree of accounts and blog lists with their counts of posts that have
// comments, the posts of the chosen node, the comments of the chosen post, the "View:" filter, and the
// page the comments are shown in (a template with placeholders, written as "Index.html" beside it).
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QList>
#include <QString>
#include <cstdint>

// One row of the blog tree: TableType 2 the community account (id 1), 4 another account, 3 a blog list
// of the community account, 5 a blog list of another account. Pid is -1 at the top.
struct TPvLkCommentBlogNodeRec {
    std::int32_t Id = 0;
    QString Name;
    std::int32_t Pid = -1;
    std::int32_t TableType = 0;
    std::int32_t PostCount = 0;
    // The name alone for accounts, else "name (count)".
    QString NameWithCount() const;
};
using TPvLkCommentBlogNodeArray = QList<TPvLkCommentBlogNodeRec>;

class TdmBlogCommentBrowser {
public:
    static constexpr const char* kNoSelectedComment = "PV_LK_NO_SELECTED_COMMENT";

    // task: the store the lists are read from (the open database's when null). Asks the resource
    // manager for the page template once.
    explicit TdmBlogCommentBrowser(IPvQjDBTask* task = nullptr);

    // The blog tree, from the stored accounts and blog lists, with the counts of the current filter.
    void LoadBlogTree();
    const TPvLkCommentBlogNodeArray& AllComments() const { return m_nodes; }
    int NodeIndexOf(std::int32_t id) const;

    // "View:" (0 "All", 1 "Last Updated"): stores the index and recounts every blog-list row.
    int FilterIndex() const { return m_filter; }
    void SetFilterIndex(int index);
    void RecountTree();

    // The posts of a tree row (accounts and blog lists; any other row empties the list).
    void LoadPostList(const TPvLkCommentBlogNodeRec& node);
    const TPvLkSimpleCommentPostListArray& PostList() const { return m_posts; }
    static QString TitleWithCount(const TPvLkSimpleCommentPostListRec& post);

    void LoadComments(std::int64_t postId);
    void ClearComments() { m_comments.clear(); }
    const TPvLkBrowserCommentArray& CommentList() const { return m_comments; }
    // The comment whose id hash matches, letter case aside; -1 when none.
    int FindCommentByHash(const QString& hash) const;

    // The page template: the page file and the comment fragment (empty when none could be had).
    bool HasTemplate() const { return !m_pageFile.isEmpty(); }
    QString PageFile() const { return m_pageFile; }
    QString CommentFragment() const { return m_fragment; }
    void SetTemplate(const QString& pageFile, const QString& fragment);

    // The fragment filled for one comment in one pass: every value HTML-escaped, the content as
    // text with its line breaks, the link only when it is an http or https address. Text a value
    // brings in is never replaced again.
    static QString FillFragment(const QString& fragment, const TPvLkBrowserCommentRec& comment, int index);
    // Writes "Index.html" beside the page file with the filled fragments of the comments (all of
    // them, or only the one at single) and returns its path. File errors raise.
    QString WritePage(int single = -1) const;

private:
    IPvQjDBTask* task() const;

    IPvQjDBTask* m_task = nullptr;
    TPvLkCommentBlogNodeArray m_nodes;
    TPvLkSimpleCommentPostListArray m_posts;
    TPvLkBrowserCommentArray m_comments;
    int m_filter = 0;
    QString m_pageFile;
    QString m_fragment;
};
