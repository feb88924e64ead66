#pragma once
// The Atom publishing interfaces: the Atom Publishing Protocol (service document, collections,
// entries, media, categories, paged feeds, ETags) and the Google host's Atom feeds with the Google
// account sign-in. Credentials travel in the Authorization header only, and only to the host of the
// service document: links that point elsewhere are refused.
#include "companion/PvBlogService/PvLkBlogProtocol.h"

#include <QDomDocument>
#include <functional>
#include <QUrl>

class TPvLkBlogAtom final : public TPvLkBlogProtocol {
public:
    TPvLkBlogAtom(const TPvLkBlogEndpointRec& endpoint, TPvRpcCaller& caller, const std::atomic<bool>& cancelled);

    QList<TPvLkServerBlogRec> GetUsersBlogs() override;
    QStringList EnsureCategories(const QStringList& wanted) override;
    QString NewPost(const TPvLkBlogOutgoingPostRec& post) override;
    void EditPost(const QString& postId, const TPvLkBlogOutgoingPostRec& post) override;
    TPvLkBlogServerPostRec GetPost(const QString& postId, bool isPage) override;
    QList<TPvLkBlogServerPostRec> GetRecentPosts(int count) override;
    QList<TPvLkBlogServerPostRec> GetPages(int count) override;
    QDateTime ServerTime() override;
    void DeletePost(const QString& postId, bool isPage) override;
    QString UploadFile(const QString& fileName, const QString& mimeType) override;
    QList<TPvLkBlogCommentRec> GetComments(const QString& postId, int count = 0) override;
    void ModerateComment(const QString& commentId, const QString& status) override;

    // Where Google account sign-ins go (empty: the sign-in service's own address); process-wide,
    // as the tokens it gives are.
    static void SetGoogleLoginURL(const QString& url);
    // RFC 3339 dates; one without its zone is not a date we can place, so "not set".
    static pv::TDateTime ReadDate(const QString& text);
    // A local time as RFC 3339 with the zone's offset it has at that time.
    static QString WriteDate(pv::TDateTime local);

private:
    TPvHttpReplyRec send(const QString& method, const QUrl& url, const QString& contentType = QString(), QIODevice* body = nullptr,
                         const QStringList& headers = QStringList());
    // The reply's document; raises 98 for a web page, 95 for a cut, oversized or typed document.
    QDomDocument document(const TPvHttpReplyRec& reply, const QString& rootName);
    // The absolute address of a link, refused (111) when it leaves the service's host.
    QUrl onServiceHost(const QString& href, const QUrl& base) const;
    QString authorization();
    void loadService();
    void loadCategories(const QDomElement& categories, const QUrl& base);
    QUrl postsCollection();
    QUrl pagesCollection();
    QUrl postUrl(const QString& postId) const;
    QString postIdOf(const QUrl& edit) const;
    QByteArray entryText(const TPvLkBlogOutgoingPostRec& post, const QString& atomId) const;
    TPvLkBlogServerPostRec readEntry(const QDomElement& entry, const QUrl& base) const;
    // The entries of a feed and the pages after it, until count (0: all) were seen.
    void readFeed(const QUrl& first, int count, const std::function<void(const QDomElement& entry, const QUrl& base)>& take);
    QList<TPvLkBlogCommentRec> readComments(const QUrl& feed, const QString& postId, const QString& postAtomId, int count);

    TPvLkBlogEndpointRec m_endpoint;
    TPvRpcCaller& m_caller;
    const std::atomic<bool>& m_cancelled;
    const bool m_google;
    QUrl m_service;
    QString m_token;
    bool m_serviceLoaded = false;
    QUrl m_posts;
    QUrl m_pages;
    QUrl m_media;
    bool m_categoriesFixed = false;
    QStringList m_categories;
    QDateTime m_serverDate; // the Date of the blog's last answer
};
