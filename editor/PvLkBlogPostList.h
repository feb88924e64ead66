#pragma once
// The posts of an article, one per blog list it goes to, behind interfaces: one post record each,
// and the lock-guarded list of an article's posts.
#include "core/db/PvQjDataClasses.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <mutex>

// The parent page of a page: its post-property id (0 for none), its id on the blog and its title.
struct TPvJPageInfoRec {
    std::int32_t Id = 0;
    QString ServerId;
    QString Title;
};

// A page template: its row id, its id on the blog, its description and its kind (0 the default).
struct TPvJPageTemplateRec {
    std::int32_t Id = 0;
    QString ServerTemplateId;
    QString Description;
    std::int16_t TemplateType = 0;
};

// One category of a post on one blog list: its stored row (0 while only the blog's id or the name is
// known), its id on the blog, a text left to the store, its name and its blog list.
struct TPvQjBlogCategoryRec {
    std::int32_t Id = 0;
    QString ServerCategoryId;
    QString Text1;
    QString CategoryName;
    std::int32_t DBBlogListId = 0;
};
using TPvQjBlogCategoryArray = QList<TPvQjBlogCategoryRec>;
using TPvLkBlogLabelArray = QStringList;
using TPvQjTrackBackPingURLArray = QStringList;

struct TPvLkIncomingCommentRec {
    QString Id;
    QString Author;
    QString Text;
    double DateTime = 0.0;
};
using TPvLkIncomingCommentArray = QList<TPvLkIncomingCommentRec>;

// One post of an article on one blog list.
struct TPvQjPostPropertyInfoRec {
    std::int32_t ArticleId = 0;
    QString Text0;
    std::int32_t BlogListId = 0;
    std::int32_t PostPropertyId = 0; // id of the stored post record, 0 while not stored
    QString Text1;
    bool IsPage = false;             // goes to the blog list as a page, not a post
    QString Text2;
    bool Flag2 = true;
    bool Flag3 = true;
    double PostDateTime = 0.0;       // date-time double
    QString Text3;
    QString Text4;
    std::int32_t PageOrder = 0;
    TPvJPageInfoRec PageInfo;
    TPvJPageTemplateRec PageTemplate;
    std::int16_t PostStatus = -1;
    TPvQjBlogCategoryArray BlogCategories;
    TPvLkBlogLabelArray BlogLabels;
    TPvQjTrackBackPingURLArray TrackBackURLs;
    TPvLkIncomingCommentArray IncomingComments;
    TPvJBlogSignatureRec Signature;
    QString Text5;
};
using TPvQjPostPropertiesArray = QList<TPvQjPostPropertyInfoRec>;

struct IPvLkBlogPostInfo : IInterface {
    PV_INTERFACE(IPvLkBlogPostInfo, IInterface, "{DA3E2F6D-36EE-4679-9F93-728DEAD81A14}")
    virtual std::int32_t GetArticleId() = 0;
    virtual void SetArticleId(std::int32_t value) = 0;
    virtual std::int32_t GetBlogListId() = 0;
    virtual void SetBlogListId(std::int32_t value) = 0;
    virtual std::int32_t GetPostPropertyId() = 0;
    virtual void SetPostPropertyId(std::int32_t value) = 0;
    virtual QString GetText1() = 0;
    virtual void SetText1(const QString& value) = 0;
    virtual bool GetIsPage() = 0;
    virtual void SetIsPage(bool value) = 0;
    virtual QString GetText2() = 0;
    virtual void SetText2(const QString& value) = 0;
    virtual bool GetFlag2() = 0;
    virtual void SetFlag2(bool value) = 0;
    virtual bool GetFlag3() = 0;
    virtual void SetFlag3(bool value) = 0;
    virtual double GetPostDateTime() = 0;
    virtual void SetPostDateTime(double value) = 0;
    virtual QString GetText3() = 0;
    virtual void SetText3(const QString& value) = 0;
    virtual QString GetText4() = 0;
    virtual void SetText4(const QString& value) = 0;
    virtual std::int16_t GetPostStatus() = 0;
    virtual void SetPostStatus(std::int16_t value) = 0;
    virtual TPvQjBlogCategoryArray GetBlogCategories() = 0;
    virtual void SetBlogCategories(const TPvQjBlogCategoryArray& value) = 0;
    virtual TPvQjTrackBackPingURLArray GetTrackBackURLs() = 0;
    virtual void SetTrackBackURLs(const TPvQjTrackBackPingURLArray& value) = 0;
    virtual TPvLkIncomingCommentArray GetIncomingComments() = 0;
    virtual void SetIncomingComments(const TPvLkIncomingCommentArray& value) = 0;
    virtual TPvJPageInfoRec GetPageInfo() = 0;
    virtual void SetPageInfo(const TPvJPageInfoRec& value) = 0;
    virtual TPvJPageTemplateRec GetPageTemplate() = 0;
    virtual void SetPageTemplate(const TPvJPageTemplateRec& value) = 0;
    virtual std::int32_t GetPageOrder() = 0;
    virtual void SetPageOrder(std::int32_t value) = 0;
    virtual void GetPostProperty(TPvQjPostPropertyInfoRec& record) = 0;
    virtual void SetPostProperty(const TPvQjPostPropertyInfoRec& record) = 0;
};

class TPvLkBlogPostInfo final : public pv::InterfacedObject<IPvLkBlogPostInfo> {
public:
    // A new post: the given ids, the current date-time, every other field its default.
    TPvLkBlogPostInfo(std::int32_t articleId, std::int32_t blogListId);
    explicit TPvLkBlogPostInfo(const TPvQjPostPropertyInfoRec& record) : m_rec(record) {}

    std::int32_t GetArticleId() override { return m_rec.ArticleId; }
    void SetArticleId(std::int32_t v) override { m_rec.ArticleId = v; }
    std::int32_t GetBlogListId() override { return m_rec.BlogListId; }
    void SetBlogListId(std::int32_t v) override { m_rec.BlogListId = v; }
    std::int32_t GetPostPropertyId() override { return m_rec.PostPropertyId; }
    void SetPostPropertyId(std::int32_t v) override { m_rec.PostPropertyId = v; }
    QString GetText1() override { return m_rec.Text1; }
    void SetText1(const QString& v) override { m_rec.Text1 = v; }
    bool GetIsPage() override { return m_rec.IsPage; }
    void SetIsPage(bool v) override { m_rec.IsPage = v; }
    QString GetText2() override { return m_rec.Text2; }
    void SetText2(const QString& v) override { m_rec.Text2 = v; }
    bool GetFlag2() override { return m_rec.Flag2; }
    void SetFlag2(bool v) override { m_rec.Flag2 = v; }
    bool GetFlag3() override { return m_rec.Flag3; }
    void SetFlag3(bool v) override { m_rec.Flag3 = v; }
    double GetPostDateTime() override { return m_rec.PostDateTime; }
    void SetPostDateTime(double v) override { m_rec.PostDateTime = v; }
    QString GetText3() override { return m_rec.Text3; }
    void SetText3(const QString& v) override { m_rec.Text3 = v; }
    QString GetText4() override { return m_rec.Text4; }
    void SetText4(const QString& v) override { m_rec.Text4 = v; }
    std::int16_t GetPostStatus() override { return m_rec.PostStatus; }
    void SetPostStatus(std::int16_t v) override { m_rec.PostStatus = v; }
    TPvQjBlogCategoryArray GetBlogCategories() override { return m_rec.BlogCategories; }
    void SetBlogCategories(const TPvQjBlogCategoryArray& v) override { m_rec.BlogCategories = v; }
    TPvQjTrackBackPingURLArray GetTrackBackURLs() override { return m_rec.TrackBackURLs; }
    void SetTrackBackURLs(const TPvQjTrackBackPingURLArray& v) override { m_rec.TrackBackURLs = v; }
    TPvLkIncomingCommentArray GetIncomingComments() override { return m_rec.IncomingComments; }
    void SetIncomingComments(const TPvLkIncomingCommentArray& v) override { m_rec.IncomingComments = v; }
    TPvJPageInfoRec GetPageInfo() override { return m_rec.PageInfo; }
    void SetPageInfo(const TPvJPageInfoRec& v) override { m_rec.PageInfo = v; }
    TPvJPageTemplateRec GetPageTemplate() override { return m_rec.PageTemplate; }
    void SetPageTemplate(const TPvJPageTemplateRec& v) override { m_rec.PageTemplate = v; }
    std::int32_t GetPageOrder() override { return m_rec.PageOrder; }
    void SetPageOrder(std::int32_t v) override { m_rec.PageOrder = v; }
    void GetPostProperty(TPvQjPostPropertyInfoRec& record) override { record = m_rec; }
    void SetPostProperty(const TPvQjPostPropertyInfoRec& record) override { m_rec = record; }

private:
    TPvQjPostPropertyInfoRec m_rec;
};

struct IPvLkBlogPostList : IInterface {
    PV_INTERFACE(IPvLkBlogPostList, IInterface, "{AD8EC23A-E7D7-496C-A963-453F41CBC5F4}")
    virtual int Add(std::int32_t articleId, std::int32_t blogListId) = 0;
    virtual int AddPostProperty(const TPvQjPostPropertyInfoRec& record) = 0;
    // Appends the record of every post, in list order, after what posts already holds.
    virtual void GetPostProperties(TPvQjPostPropertiesArray& posts) = 0;
    virtual void SetPostProperties(const TPvQjPostPropertiesArray& posts) = 0;
    // Removes the first post of the blog list.
    virtual void DeleteByBlogList(std::int32_t blogListId) = 0;
    virtual void Clear() = 0;
    virtual int GetCount() = 0;
    virtual void ReservedOperation() = 0;
    // Raises pv::Exception for a position outside the list.
    virtual void GetItem(int position, pv::IntfPtr<IPvLkBlogPostInfo>& post) = 0;
    virtual void FindByPostPropertyId(std::int32_t id, pv::IntfPtr<IPvLkBlogPostInfo>& post) = 0;
    virtual void FindByBlogList(std::int32_t blogListId, pv::IntfPtr<IPvLkBlogPostInfo>& post) = 0;
};

class TPvLkBlogPostList final : public pv::InterfacedObject<IPvLkBlogPostList> {
public:
    int Add(std::int32_t articleId, std::int32_t blogListId) override;
    int AddPostProperty(const TPvQjPostPropertyInfoRec& record) override;
    void GetPostProperties(TPvQjPostPropertiesArray& posts) override;
    void SetPostProperties(const TPvQjPostPropertiesArray& posts) override;
    void DeleteByBlogList(std::int32_t blogListId) override;
    void Clear() override;
    int GetCount() override;
    void ReservedOperation() override {}
    void GetItem(int position, pv::IntfPtr<IPvLkBlogPostInfo>& post) override;
    void FindByPostPropertyId(std::int32_t id, pv::IntfPtr<IPvLkBlogPostInfo>& post) override;
    void FindByBlogList(std::int32_t blogListId, pv::IntfPtr<IPvLkBlogPostInfo>& post) override;

private:
    void findFirst(const std::function<bool(IPvLkBlogPostInfo&)>& match, pv::IntfPtr<IPvLkBlogPostInfo>& post);

    std::recursive_mutex m_lock;
    QList<pv::IntfPtr<IPvLkBlogPostInfo>> m_posts;
};
