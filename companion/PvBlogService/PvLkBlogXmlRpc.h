#pragma once
// The XML-RPC blog interfaces (WordPress, Movable Type, MetaWeblog, Blogger API) as blocking calls on
// the caller's thread. Every failure raises EPvBlogCallError carrying the status the request ends with.
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "web_service_base/PvRpcCaller.h"

#include <QHash>
#include <atomic>

class EPvBlogCallError : public pv::Exception {
public:
    EPvBlogCallError(std::uint8_t code, const QString& message) : pv::Exception(message), m_code(code) {}
    std::uint8_t code() const { return m_code; }
    QString className() const override { return QStringLiteral("EPvBlogCallError"); }

private:
    std::uint8_t m_code;
};

// One blog account's endpoint and credentials.
struct TPvLkBlogEndpointRec {
    std::int32_t ApiKind = 0;
    QString ApiUrl;
    QString BlogId;
    QString UserName;
    QString Password;
};

// A post as sent: HTML already carries the uploaded pictures' addresses.
struct TPvLkBlogOutgoingPostRec {
    QString Title;
    QString IntroHTML;
    QString MoreHTML;
    QStringList Categories;
    QString Keywords;
    QString Excerpt;
    QString Slug;
    pv::TDateTime PostDate = pv::kDateTimeNotSet; // local time
    bool Publish = true;
    bool IsPage = false;
    std::int8_t AllowComments = -1;
    std::int8_t AllowPings = -1;
};

// A post as the blog reports it (blog list, kind and collection are the caller's to fill).
using TPvLkBlogServerPostRec = TPvLkImportedPostRec;

class TPvLkBlogXmlRpc {
public:
    TPvLkBlogXmlRpc(const TPvLkBlogEndpointRec& endpoint, TPvRpcCaller& caller, const std::atomic<bool>& cancelled);

    QList<TPvLkServerBlogRec> GetUsersBlogs();
    // The blog's category names, unescaped; creates the missing ones where the interface allows,
    // else raises 128 naming them.
    QStringList EnsureCategories(const QStringList& wanted);
    // The blog's categories with their ids (the names where the interface gives no ids), as read by
    // the last EnsureCategories or read now.
    QList<TPvLkBlogCategoryRec> CategoriesOf(const QStringList& names);
    QString NewPost(const TPvLkBlogOutgoingPostRec& post);
    void EditPost(const QString& postId, const TPvLkBlogOutgoingPostRec& post);
    TPvLkBlogServerPostRec GetPost(const QString& postId, bool isPage);
    // The newest posts, or pages; count 0 asks for all.
    QList<TPvLkBlogServerPostRec> GetRecentPosts(int count);
    QList<TPvLkBlogServerPostRec> GetPages(int count);
    void DeletePost(const QString& postId, bool isPage);
    // The address the blog gives the uploaded file.
    QString UploadFile(const QString& fileName, const QString& mimeType);
    // The comments of a post, or of the whole blog when postId is empty; count 0 asks for all.
    QList<TPvLkBlogCommentRec> GetComments(const QString& postId, int count = 0);

    // Status "approve", "hold" or "spam"; an empty status deletes the comment.
    void ModerateComment(const QString& commentId, const QString& status);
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
    QString m_lastFaultCode;
    QHash<QString, TPvLkBlogCategoryRec> m_categories; // by lower-cased name
    bool m_categoriesRead = false;
    void readCategories();
};
