#pragma once
// Blog accounts and their blog lists as the blog-account and blog-list stores take and give them,
// and as the account wizard and the community sign-in hand them on.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// One upload target of a blog list (target kinds: see the online storage).
struct TPvLkBlogListStorageRec {
    std::int32_t Id = 0;
    QString Name;
    std::uint8_t Type = 0;
};

// One blog account. Secrets are in the clear only in memory; the store seals them.
struct TPvQjBlogAccountInfoRec {
    bool Present = false;    // an account is held
    int Id = 0;              // blog account id (1: the community account)
    QString UserId;          // the service's user id
    QString UserKey;         // the community user key
    QString Name;            // display name
    QString UserName;
    QString UserNameHash;    // digest of the lower-cased user name
    QString Password;
    int HostId = 0;
    std::uint8_t HostCapabilities = 0; // bit 0: the host keeps media itself
    std::uint8_t Enabled = 0;          // 1 for every saved account
    QString BlogHomePage;
    // As the blog-list tree and the account store hold it.
    QString Token;
    QString TokenSecret;
    std::uint8_t Features = 0;          // 1 new media, 2 alerts, 4 pages, 8 comments
    std::uint8_t CommentOptions[2] = {}; // the host's, for an account that supports comments
    bool SimpleHTML = false;
    QString Permalink;
    std::int32_t AccountIconIndex = -1;
    std::int32_t AlertIconIndex = -1;
    // The service's two account pictures: the files they came in, and the 16x16 icon and the
    // 50x50 picture made from them (PNG, empty when none).
    QString AccountPictureFile;
    QString AlertPictureFile;
    QByteArray AccountPicture;
    QByteArray AlertPicture;
};

// One stored blog list.
struct TPvLkBlogListInfoRec {
    std::int32_t Id = 0;
    QString ListId; // the blog's identifier on its server
    QString Name;
    QString Url;
    std::int32_t AccountId = 0;
    TPvLkBlogListStorageRec Storage[4]; // photo, music, video, other files
    std::uint8_t Kind = 1;              // 1 blog; community journals 1 public, 2 private, 3 shared
    QString ApiUrl;                     // the service's two further texts
    QString PhotoUploadUrl;
    QString ExtraText;
    double DateTime = -70000.0;
    bool Hidden = false;
};
using TPvLkBlogListInfoArray = QList<TPvLkBlogListInfoRec>;

// Categories, labels, tags and page templates of one blog list (BlogListId 0 until stored).
// Id and ParentId are the stored rows' (filled by the save); the category is known to its blog by
// CategoryId (the name when the blog gives none) and its parent by ParentCategoryId.
struct TPvLkSaveCategoryRec {
    std::int32_t Id = 0;
    QString Name;
    std::int32_t ParentId = 0;
    QString CategoryId;
    QString ParentCategoryId;
};
struct TPvLkSaveBlogListCategoryRec {
    std::int32_t BlogListId = 0;
    QList<TPvLkSaveCategoryRec> Categories;
};
using TPvLkSaveBlogListCategoryArray = QList<TPvLkSaveBlogListCategoryRec>;

struct TPvLkBlogLabelRec {
    std::int32_t Id = 0;
    QString Text;
};
struct TPvLkBlogListBlogLabelRec {
    std::int32_t BlogListId = 0;
    QList<TPvLkBlogLabelRec> Labels;
};
using TPvLkBlogListBlogLabelArray = QList<TPvLkBlogListBlogLabelRec>;

struct TPvLkBlogTagRec {
    QString Text;
    std::uint8_t Kind = 15;
};
struct TPvLkBlogListTagRec {
    std::int32_t BlogListId = 0;
    QList<TPvLkBlogTagRec> Tags;
};
using TPvLkBlogListTagArray = QList<TPvLkBlogListTagRec>;

struct TPvJBlogListPageTemplateRec {
    std::int32_t BlogListId = 0;
    QStringList Templates;
};
using TPvJBlogListPageTemplateArray = QList<TPvJBlogListPageTemplateRec>;

// An account with its blog lists: five parallel arrays, one element per blog list.
struct TPvLkBlogAccountCompleteInfoRec {
    TPvQjBlogAccountInfoRec Account;
    TPvLkBlogListInfoArray BlogLists;
    TPvLkSaveBlogListCategoryArray Categories;
    TPvLkBlogListBlogLabelArray Labels;
    TPvLkBlogListTagArray Tags;
    TPvJBlogListPageTemplateArray PageTemplates;

    bool HasCategories() const
    {
        for (const TPvLkSaveBlogListCategoryRec& c : Categories)
            if (!c.Categories.isEmpty())
                return true;
        return false;
    }
    bool HasLabels() const
    {
        for (const TPvLkBlogListBlogLabelRec& l : Labels)
            if (!l.Labels.isEmpty())
                return true;
        return false;
    }
    bool HasTags() const
    {
        for (const TPvLkBlogListTagRec& t : Tags)
            if (!t.Tags.isEmpty())
                return true;
        return false;
    }
};
