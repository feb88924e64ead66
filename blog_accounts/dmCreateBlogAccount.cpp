/*
 * Turns an account and the blogs its service listed into one complete record, hands it to the
 * database task, and then gives blog lists without a storage target one that points at themselves.
 * Default credentials and blog templates go through the same task, which is fetched anew for each
 * call, so no connection is held between calls. Storage targets are assigned only after the
 * account save succeeded, because they are stored under the ids of the blog lists.
 */
#include "blog_accounts/dmCreateBlogAccount.h"

#include "core/db/dmQessikDB.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr int kCommunityAccountId = 1;
constexpr int kTargetSelf = 11; // a blog list that keeps its own media

// Null while there is no database object or it is not connected; callers test the result before
// using it.
IPvQjDBTask* accountStore()
{
    return dmQessikDB && dmQessikDB->isConnected() ? dmQessikDB->DBTask() : nullptr;
}

QString openPasskey()
{
    return dmQessikDB ? dmQessikDB->Passkey : QString();
}

} // namespace

bool TdmCreateBlogAccount::SaveAccount(bool isNew, const TPvQjBlogAccountInfoRec& account, const TPvJAddAccountBlogListInfoArray& blogLists,
                                       bool& hasCategoriesOrLabels, bool& hasTags, bool& everyBlogGotStorage,
                                       TPvLkBlogAccountCompleteInfoRec& complete, QString& error)
{
    error.clear();
    IPvQjDBTask* task = accountStore();
    if (!task) {
        error = QStringLiteral("No database is open.");
        return false;
    }
    TPvLkBlogAccountCompleteInfoRec info;
    info.Account = account;
    for (const TPvJAddAccountBlogListInfoRec& in : blogLists) {
        const TPvLkCommunityBlogRec& blog = in.Blog;
        TPvLkBlogListInfoRec list;
        // For an existing account the stored record is loaded first, so fields not overwritten
        // below, such as the id and storage targets, survive the save.
        if (!isNew) {
            TPvQjExecResultRec found;
            task->BlogList()->FindBlogList(account.Id, blog.ListId, list, found);
        }
        list.ListId = blog.ListId;
        list.Name = blog.Name;
        list.Url = blog.Url;
        list.ApiUrl = blog.ApiLink;
        list.PhotoUploadUrl = blog.PhotoUploadUrl;
        list.AccountId = 0;
        list.ExtraText = in.ExtraText;
        list.DateTime = in.DateTime;
        // For account id 1, a blog of kind 2 is stored as 3; under another account id the same
        // blog gets 1.
        list.Kind = account.Id == kCommunityAccountId ? CommunityListKind(blog.Kind) : 1;
        info.BlogLists << list;

        // Categories, labels, tags and page templates each get one entry per blog, even an empty
        // one, so that index n in each list belongs to blog list n.
        TPvLkSaveBlogListCategoryRec categories;
        for (const QString& name : blog.Categories) {
            TPvLkSaveCategoryRec c;
            c.Name = name;
            categories.Categories << c;
        }
        info.Categories << categories;
        TPvLkBlogListBlogLabelRec labels;
        for (const QString& text : blog.Labels)
            labels.Labels << TPvLkBlogLabelRec{0, text};
        info.Labels << labels;
        TPvLkBlogListTagRec tags;
        for (const QString& text : blog.Tags)
            tags.Tags << TPvLkBlogTagRec{text, 15};
        info.Tags << tags;
        info.PageTemplates << TPvJBlogListPageTemplateRec{0, in.PageTemplates};

        // The two flags are only ever raised here, so the caller has to start them at false.
        if (!blog.Categories.isEmpty() || !blog.Labels.isEmpty())
            hasCategoriesOrLabels = true;
        if (!blog.Tags.isEmpty())
            hasTags = true;
    }

    TPvQjExecResultRec saved;
    task->BlogAccount()->SaveAccount(isNew, info, openPasskey(), saved);
    if (saved.Failed) {
        // The caller shows why (a silent stop would leave the user on the page without a word).
        error = saved.Message.isEmpty() ? QStringLiteral("The blog account could not be saved.") : saved.Message;
        return false;
    }
    // Reached only after a successful save; on failure the caller's record stays as it was.
    complete = info;

    // Hidden lists do not count, and with no lists at all the result stays true.
    bool all = true;
    for (const TPvLkBlogListInfoRec& list : complete.BlogLists) {
        if (list.Hidden)
            continue;
        // a known blog keeps the target it has
        if (list.Storage[0].Id != 0)
            continue;
        // Only the lowest bit decides: capabilities 5 pass, while 6 leave the list without a
        // target and turn the result false.
        if (!(account.HostCapabilities & 1)) {
            all = false;
            continue;
        }
        TPvLkBlogListStorageRec self;
        self.Id = list.Id;
        self.Name = list.Name;
        self.Type = kTargetSelf;
        TPvQjExecResultRec r;
        task->BlogList()->SaveStorageTarget(list.Id, 0, self, r);
        if (r.Failed) {
            all = false;
            continue;
        }
        // Copies the stored target into the caller's record, so that it matches the database
        // without a reload.
        for (TPvLkBlogListInfoRec& held : complete.BlogLists)
            if (held.Id == list.Id)
                held.Storage[0] = self;
    }
    everyBlogGotStorage = all;
    return true;
}

bool TdmCreateBlogAccount::IsAccountSetUp(const QList<int>& accountIds, const QString& userName)
{
    IPvQjDBTask* task = accountStore();
    if (!task)
        return false;
    TPvQjExecResultRec r;
    const bool found = task->BlogAccount()->IsAccountSetUp(QList<std::int32_t>(accountIds.begin(), accountIds.end()), userName, r);
    // A failed query counts as not set up.
    return found && !r.Failed;
}

void TdmCreateBlogAccount::GetDefaultCredentials(QString& userName, QString& password)
{
    // Cleared first, so that without a database the caller gets empty texts rather than its old
    // values.
    userName.clear();
    password.clear();
    if (IPvQjDBTask* task = accountStore()) {
        TPvQjExecResultRec r;
        task->Options()->GetDefaultCredentials(userName, password, openPasskey(), r);
    }
}

void TdmCreateBlogAccount::SaveDefaultCredentials(const QString& userName, const QString& password)
{
    if (IPvQjDBTask* task = accountStore()) {
        TPvQjExecResultRec r;
        task->Options()->SetDefaultCredentials(userName, password, openPasskey(), r);
    }
}

bool TdmCreateBlogAccount::SaveTemplate(int blogListId, int, const QString&, const QString& templateText)
{
    IPvQjDBTask* task = accountStore();
    if (!task)
        return false;
    TPvQjExecResultRec r;
    // The database comes first: if writing the file fails later, the result is false although the
    // template is already stored.
    if (!task->BlogList()->SaveTemplate(blogListId, templateText, r) || r.Failed)
        return false;
    bool written = true;
    QString folder;
    if (!TemplateFolder.isEmpty() && task->BlogList()->GetBlogTemplateFolder(blogListId, TemplateFolder, folder, r) && !r.Failed) {
        QSaveFile file(QDir(folder).filePath(QStringLiteral("index.htm")));
        // The folder must exist before the file can be opened. QSaveFile replaces an existing
        // index.htm only on commit, so a failed write leaves the former file intact.
        written = QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) && file.write(templateText.toUtf8()) >= 0 && file.commit();
    }
    // Calling an empty std::function throws, hence the test.
    if (written && TemplateSavedHook())
        TemplateSavedHook()(blogListId);
    return written;
}

std::function<void(int)>& TdmCreateBlogAccount::TemplateSavedHook()
{
    // Created on first use and returned by reference, so the program installs its handler by
    // assigning to the result.
    static std::function<void(int)> hook;
    return hook;
}
