#pragma once
// The visitor comments of one blog list in one moderation state, held in memory newest first and
// kept current by the post notices (the hub's comment jobs). Main thread; the notice handlers share
// one lock with every other instance.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

class QAbstractItemModel;
class TPvJBlogPostObserver;
namespace pv {
class DataTable;
class DataCursor;
class DataTableModel;
} // namespace pv

struct TPvJBlogPostCommentAuthorInfoRec {
    QString Name;
    QString Url;
    QString Email;
    QString IpAddress;
};

struct TPvJBlogPostCommentRec {
    std::int32_t Id = 0;
    std::int32_t Pid = 0;
    QString CommentId;
    QString CommentIdHash;
    QString CommentPid;
    QString CommentPidHash;
    std::int32_t BlogListId = 0;
    QString ArticleTitle;
    QString Content;
    QString TextContent;
    QString Permalink;
    std::uint8_t Status = 0;
    double PublishDate = -70000.0;
    double UpdateDate = -70000.0;
    std::int32_t PostPropertyId = 0;
    QString ServerPostId;
    TPvJBlogPostCommentAuthorInfoRec AuthorInfo;
    QString UserId;
    std::int16_t TaskStatus = 0;
};

// The state of the remote job on a comment: tens the operation (5 spam, 6 approve, 7 the other status
// change, 9 delete), units the phase (1 failed, 2 in progress, 3 not completed); 0 no job.
namespace PvJCommentTaskStatus {
// 108, 106, 107 or 110 for the operation of the status; 0 for none.
std::uint16_t JobTypeOf(int taskStatus);
bool IsInProgress(int taskStatus);
// A failed or unfinished job: the card offers to remove it.
bool IsUnfinished(int taskStatus);
QString Message(int taskStatus);
} // namespace PvJCommentTaskStatus

class TdmBlogPostComment {
public:
    TdmBlogPostComment();
    ~TdmBlogPostComment();
    TdmBlogPostComment(const TdmBlogPostComment&) = delete;
    TdmBlogPostComment& operator=(const TdmBlogPostComment&) = delete;

    // The blog-post store to read from; unset, the program's database-task instance gives it.
    void SetStore(const pv::IntfPtr<IPvQjDBTaskBlogPost>& store) { m_store = store; }
    // From the blog-post store (raises its message on failure; the rows are then empty).
    void LoadComments(std::int32_t blogListId, std::uint8_t status, int period);
    // Replaces the rows (the store's answer, or rows made elsewhere).
    void SetComments(const TPvQjPostCommentArray& comments);
    int GetCommentCount() const;
    // The current row of the view's cursor; false when there is none.
    bool GetCurrentComment(TPvJBlogPostCommentRec& comment) const;
    bool GetComment(std::int32_t commentId, TPvJBlogPostCommentRec& comment) const;
    QString GetCommentPermalink(std::int32_t commentId) const;
    bool GetCommentAuthor(std::int32_t commentId, TPvJBlogPostCommentAuthorInfoRec& author) const;
    std::int32_t CountStoredComments(std::int32_t blogListId, std::uint8_t status);

    // The post notices: a changed state or a deletion takes the comment out of the list, a task
    // status is kept on its row; comments not listed are ignored. Return whether a row changed.
    bool CommentStatusChanged(std::int32_t commentId, std::uint8_t status);
    bool CommentDeleted(std::int32_t commentId);
    bool CommentTaskStatus(std::int32_t commentId, std::int16_t taskStatus);

    QAbstractItemModel* GetDataSource() const;
    pv::DataCursor& Cursor() const { return *cdsBlogPostComment; }
    // The view's row (model row) of a comment; -1 when not listed.
    int RowOf(std::int32_t commentId) const;
    std::int32_t CommentIdAt(int row) const;

    static std::recursive_mutex& Lock();

    std::shared_ptr<pv::DataTable> cdsBlogPostCommentTable;
    std::unique_ptr<pv::DataCursor> cdsBlogPostComment;
    std::unique_ptr<pv::DataCursor> cdsBlogPostCommentProcess;

private:
    bool locateProcess(std::int32_t commentId) const;
    static void readRecord(const pv::DataCursor& cursor, TPvJBlogPostCommentRec& comment);
    std::unique_ptr<pv::DataTableModel> m_model;
    std::unique_ptr<TPvJBlogPostObserver> m_observer;
    pv::IntfPtr<IPvQjDBTaskBlogPost> m_store;
};
