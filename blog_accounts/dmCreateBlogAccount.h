#pragma once
// Turns a signed-in account and the blog lists its service returned into the stores' records and
// saves them; keeps the default credentials and stores downloaded blog templates. The one writer
// of blog accounts: the account wizard and the sign-in's community pages both save through it.
#include "companion/PvQjDBTask/PvQjBlogAccountRecords.h"
#include "task_hub/PvJCommunityRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One blog of the service's reply, as the wizard hands it on.
struct TPvJAddAccountBlogListInfoRec {
    TPvLkCommunityBlogRec Blog;
    QStringList PageTemplates; // the blog's page templates, when its service names them
    QString ExtraText;
    double DateTime = -70000.0;
};
using TPvJAddAccountBlogListInfoArray = std::vector<TPvJAddAccountBlogListInfoRec>;

class TdmCreateBlogAccount {
public:
    // Saves the account with one stored blog list per input blog (a known blog of an existing
    // account keeps its id and settings); on a host that keeps media itself each blog list without
    // a photo target uploads to itself (target kind 11). False, with the store's message in error,
    // when the store refused: nothing is saved then and everyBlogGotStorage is left as it was.
    bool SaveAccount(bool isNew, const TPvQjBlogAccountInfoRec& account, const TPvJAddAccountBlogListInfoArray& blogLists,
                     bool& hasCategoriesOrLabels, bool& hasTags, bool& everyBlogGotStorage,
                     TPvLkBlogAccountCompleteInfoRec& complete, QString& error);
    // Whether one of these accounts already has this user name.
    bool IsAccountSetUp(const QList<int>& accountIds, const QString& userName);
    // The defaults of new accounts' sign-in (the password kept sealed); empty texts clear them.
    void GetDefaultCredentials(QString& userName, QString& password);
    void SaveDefaultCredentials(const QString& userName, const QString& password);
    // Stores a downloaded template of a blog list and writes it as "index.htm" into the list's
    // folder below TemplateFolder (when set); on success the hook marks it (template tree, My
    // Articles). False when the store refused or the file could not be written.
    bool SaveTemplate(int blogListId, int accountId, const QString& blogName, const QString& templateText);

    // The root of the downloaded templates' folders, set by the owner.
    QString TemplateFolder;

    // The stored kind of a community journal kind (0 public, 1 private, 2 shared).
    static std::uint8_t CommunityListKind(int journalKind) { return journalKind == 1 ? 2 : journalKind == 2 ? 3 : 1; }
    // Filled by the program: marks a blog list as having a template in the views above.
    static std::function<void(int blogListId)>& TemplateSavedHook();
};
