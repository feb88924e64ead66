#pragma once
// What the blog manager asks of a blog's publishing interface, whatever protocol speaks it: blocking
// calls on the caller's thread; every failure raises EPvBlogCallError carrying the status the request
// ends with, and an operation the interface lacks raises 128.
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "web_service_base/PvRpcCaller.h"

#include <atomic>
#include <memory>

class EPvBlogCallError : public pv::Exception {
public:
    EPvBlogCallError(std::uint8_t code, const QString& message) : pv::Exception(message), m_code(code) {}
    std::uint8_t code() const { return m_code; }
    QString className() const override { return QStringLiteral("EPvBlogCallError"); }

private:
    std::uint8_t m_code;
};

// One blog account's endpoint and credentials. For the Atom interfaces the address is the service
// document (or the blogs feed of the Google host) and the blog id its posts collection.
struct TPvLkBlogEndpointRec {
    std::int32_t ApiKind = 0;
    QString ApiUrl;
    QString BlogId;
    QString UserName;
    QString Password;
    // Dates go as the blog's wall-clock time without a zone (XML-RPC; Atom dates always carry theirs).
    bool ZoneLessDates = false;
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
    // A page's parent page (its server id; empty for none), order and template (empty: the blog's choice).
    QString PageParentId;
    std::int32_t PageOrder = 0;
    QString PageTemplate;
};

// A post as the blog reports it (blog list, kind and collection are the caller's to fill).
using TPvLkBlogServerPostRec = TPvLkImportedPostRec;

// A post or page of a listing that tells what each was last changed: Modified is the blog's last change
// (not set where the listing does not tell).
struct TPvLkBlogChangedPostRec {
    QString ServerPostId;
    QString Title;
    pv::TDateTime Created = pv::kDateTimeNotSet; // local time
    pv::TDateTime Modified = pv::kDateTimeNotSet; // local time
};

class TPvLkBlogProtocol {
public:
    virtual ~TPvLkBlogProtocol() = default;

    virtual QList<TPvLkServerBlogRec> GetUsersBlogs() = 0;
    // The blog's category names, unescaped; creates the missing ones where the interface allows,
    // else raises 128 naming them.
    virtual QStringList EnsureCategories(const QStringList& wanted) = 0;
    // The blog's categories with their ids, as read by the last EnsureCategories or read now; where the
    // blog gives no ids the names stand for them.
    virtual QList<TPvLkBlogCategoryRec> CategoriesOf(const QStringList& names)
    {
        QList<TPvLkBlogCategoryRec> out;
        for (const QString& name : names)
            if (!name.trimmed().isEmpty())
                out.append({name.trimmed(), name.trimmed()});
        return out;
    }
    // The new post's id at the server.
    virtual QString NewPost(const TPvLkBlogOutgoingPostRec& post) = 0;
    virtual void EditPost(const QString& postId, const TPvLkBlogOutgoingPostRec& post) = 0;
    virtual TPvLkBlogServerPostRec GetPost(const QString& postId, bool isPage) = 0;
    // The newest posts, or pages; count 0 asks for all.
    virtual QList<TPvLkBlogServerPostRec> GetRecentPosts(int count) = 0;
    virtual QList<TPvLkBlogServerPostRec> GetPages(int count) = 0;
    // The posts, or pages, last changed first where the blog can list them so; else as GetRecentPosts
    // or GetPages list them (count 0: all).
    virtual QList<TPvLkBlogChangedPostRec> GetLatestChanged(bool pages, int count)
    {
        QList<TPvLkBlogChangedPostRec> out;
        for (const TPvLkBlogServerPostRec& p : pages ? GetPages(count) : GetRecentPosts(count))
            out.append({p.ServerPostId, p.Title, p.Created, pv::kDateTimeNotSet});
        return out;
    }
    // Whether a listing by the last change is what GetLatestChanged gives.
    virtual bool ListsByChange() const { return false; }
    // The blog's own clock (UTC): the Date of its last answer to this object, asked for with a light
    // call when none came yet; invalid when the blog's answers carry no date.
    virtual QDateTime ServerTime() = 0;
    virtual void DeletePost(const QString& postId, bool isPage) = 0;
    // The address the blog gives the uploaded file.
    virtual QString UploadFile(const QString& fileName, const QString& mimeType) = 0;
    // The comments of a post, or of the whole blog when postId is empty; count 0 asks for all.
    virtual QList<TPvLkBlogCommentRec> GetComments(const QString& postId, int count = 0) = 0;
    // Status "approve", "hold" or "spam"; an empty status deletes the comment.
    virtual void ModerateComment(const QString& commentId, const QString& status) = 0;
};

// Answers the captcha a blog's sign-in meets, on the thread of the job that signs in.
class TPvLkBlogVerifier {
public:
    virtual ~TPvLkBlogVerifier() = default;
    // rec.CaptchaURL names the picture; fills rec.CaptchaAnswer (empty: none came) or sets rec.Cancelled.
    virtual void Ask(TPvLkCaptchaRequireRec& rec) = 0;
    // The sign-in that followed an answer succeeded.
    virtual void Accepted() = 0;
    // The user cancelled the code (not the job).
    virtual bool UserCancelled() const = 0;
};
// The verifier of this thread's job, or null.
TPvLkBlogVerifier*& PvLkThreadVerifier();

// The interface of the endpoint's kind: XML-RPC for the four XML-RPC kinds, Atom for AtomPub and
// the Google host. The caller and the cancel flag must outlive it.
std::unique_ptr<TPvLkBlogProtocol> PvLkNewBlogProtocol(const TPvLkBlogEndpointRec& endpoint, TPvRpcCaller& caller,
                                                       const std::atomic<bool>& cancelled);

// The wanted category names (blank ones dropped) as the blog spells them, matched without regard to
// case; the names the blog lacks are added to missing.
QStringList PvLkMatchCategories(const QStringList& wanted, const QStringList& known, QStringList& missing);
