#pragma once
// The XML-RPC blog interfaces (WordPress, Movable Type, MetaWeblog, Blogger API) as blocking calls on
// the caller's thread. Every failure raises EPvBlogCallError carrying the status the request ends with.
#include "companion/PvBlogService/PvLkBlogProtocol.h"

#include <QHash>
#include <atomic>

class TPvLkBlogXmlRpc final : public TPvLkBlogProtocol {
public:
    TPvLkBlogXmlRpc(const TPvLkBlogEndpointRec& endpoint, TPvRpcCaller& caller, const std::atomic<bool>& cancelled);

    QList<TPvLkServerBlogRec> GetUsersBlogs() override;
    QStringList EnsureCategories(const QStringList& wanted) override;
    QList<TPvLkBlogCategoryRec> CategoriesOf(const QStringList& names) override;
    QString NewPost(const TPvLkBlogOutgoingPostRec& post) override;
    void EditPost(const QString& postId, const TPvLkBlogOutgoingPostRec& post) override;
    TPvLkBlogServerPostRec GetPost(const QString& postId, bool isPage) override;
    QList<TPvLkBlogServerPostRec> GetRecentPosts(int count) override;
    QList<TPvLkBlogServerPostRec> GetPages(int count) override;
    // WordPress lists by the last change (wp.getPosts); the other kinds as the base does.
    QList<TPvLkBlogChangedPostRec> GetLatestChanged(bool pages, int count) override;
    bool ListsByChange() const override { return m_endpoint.ApiKind == PvBlogApi::WordPress; }
    QDateTime ServerTime() override;
    void DeletePost(const QString& postId, bool isPage) override;
    QString UploadFile(const QString& fileName, const QString& mimeType) override;
    QList<TPvLkBlogCommentRec> GetComments(const QString& postId, int count = 0) override;

    void ModerateComment(const QString& commentId, const QString& status) override;
    // pingback.ping from the source page to the target; a ping already registered counts as sent.
    void Pingback(const QString& source, const QString& target);
    // Tells a weblog ping service (this endpoint) of a new post; a refusal raises 97 with its message.
    void WeblogPing(const QString& blogName, const QString& blogUrl, const QString& postUrl);

    // Blog dates: compact ISO 8601, zone-less read by the blog's offset, "Z" or *_gmt as UTC.
    static pv::TDateTime ReadBlogDate(const QString& text, bool utc, int offsetMinutes);
    // The MIME type of a picture by its file name or extension.
    static QString MimeTypeOf(const QString& nameOrExtension);
    // Names come back HTML-escaped.
    static QString Unescape(const QString& text);

private:
    pv::IntfPtr<IPvRpcResult> call(const pv::IntfPtr<IPvRpcFunction>& function);
    pv::IntfPtr<IPvRpcFunction> begin(const QString& method, bool withBlogId, bool withAppKey = false);
    pv::IntfPtr<IPvRpcStruct> postStruct(const TPvLkBlogOutgoingPostRec& post);
    void requireKind(bool supported, const QString& what);
    static QList<TPvLkBlogServerPostRec> readPosts(const pv::IntfPtr<IPvRpcResult>& result, int offsetMinutes);
    int blogOffsetMinutes();

    TPvLkBlogEndpointRec m_endpoint;
    TPvRpcCaller& m_caller;
    const std::atomic<bool>& m_cancelled;
    int m_offsetMinutes = INT_MIN;
    bool m_offsetTold = false; // the blog named its offset
    // The instant as the blog's wall clock: by the offset the blog names, else this machine's.
    pv::TDateTime blogWallClock(pv::TDateTime local);
    QString m_lastFaultCode;
    QDateTime m_serverDate; // the Date of the blog's last answer
    QHash<QString, TPvLkBlogCategoryRec> m_categories; // by lower-cased name
    bool m_categoriesRead = false;
    void readCategories();
};
