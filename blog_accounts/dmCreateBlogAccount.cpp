#include "blog_accounts/dmCreateBlogAccount.h"

// Least bodies until the account writer is built.
bool TdmCreateBlogAccount::SaveAccount(bool, const TPvQjBlogAccountInfoRec&, const TPvJAddAccountBlogListInfoArray&, bool& a,
                                       bool& b, bool& c, TPvLkBlogAccountCompleteInfoRec&, QString& error)
{
    a = b = c = false;
    error = QStringLiteral("Not available yet.");
    return false;
}
bool TdmCreateBlogAccount::IsAccountSetUp(const QList<int>&, const QString&) { return false; }
void TdmCreateBlogAccount::GetDefaultCredentials(QString& u, QString& p) { u.clear(); p.clear(); }
void TdmCreateBlogAccount::SaveDefaultCredentials(const QString&, const QString&) {}
bool TdmCreateBlogAccount::SaveTemplate(int, int, const QString&, const QString&) { return false; }
std::function<void(int)>& TdmCreateBlogAccount::TemplateSavedHook()
{
    static std::function<void(int)> hook;
    return hook;
}
