// The rule manager's requests and the blog-support questions of the account wizards and the views.
#include "task_hub/dmQeTaskManager.h"

void TdmQeTaskManager::SetRuleCredentials(const QString& userName, const QString& password)
{
    if (const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager()) {
        rules->SetUserName(userName);
        rules->SetPassword(password);
    }
}

void TdmQeTaskManager::FindBlogApis(const QString& url, TPvLkFindBlogApisRec& answer)
{
    TPvLkFindBlogApisRec found;
    if (const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager()) {
        rules->FindBlogApis(url, found);
    } else {
        found.Status.Success = false;
        found.Status.ErrorMessage = QStringLiteral("The blog service is not available.");
    }
    answer.Status = found.Status;
    answer.HostName = found.HostName;
    answer.Supported = found.Supported;
    answer.WebLogin = found.WebLogin;
    answer.Hint = found.Hint;
    answer.Apis = found.Apis;
    if (!found.Status.Success) {
        if (found.Status.ErrorCode == PvRuleError::NotAHomepage)
            answer.Kind = 2;
        else if (found.Status.ErrorCode == PvRuleError::MicroBlogHost)
            answer.Kind = 3;
        else
            answer.Kind = 1;
        return;
    }
    if (found.Apis.isEmpty()) {
        answer.Kind = 1;
        return;
    }
    answer.Kind = 0;
    answer.HostId = found.Apis.first().HostId;
    answer.ApiType = found.Apis.first().ApiType;
    answer.ApiUrl = found.Apis.first().ApiUrl;
}

std::int32_t TdmQeTaskManager::StartUrlCheck(const QString& url)
{
    const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager();
    return rules ? rules->StartUrlCheck(url) : 0;
}

std::int32_t TdmQeTaskManager::StartBlogDiscovery(const QString& url, std::int32_t value1, std::int32_t value2)
{
    DiscoveryUrl = url;
    DiscoveryValue1 = value1;
    DiscoveryValue2 = value2;
    const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager();
    // the scheme's own port; an address without scheme is tried as https
    return rules ? rules->StartDiscovery(url, -4, 1) : 0;
}

std::int32_t TdmQeTaskManager::ValidateApiLink(const TPvLkRMApiLinkInfoRec& link, const TPvLkSupportedBlogEngineRec& engine)
{
    const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager();
    return rules ? rules->ValidateApiLink(link, engine) : 0;
}

TPvLkIntegerArray TdmQeTaskManager::GetMatchingAccountIds(std::int32_t key)
{
    const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager();
    return rules ? rules->GetMatchingAccountIds(key) : TPvLkIntegerArray{};
}

TPvLkCustomBSPArray TdmQeTaskManager::GetCustomProviders()
{
    const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager();
    return rules ? rules->GetCustomProviders(1) : TPvLkCustomBSPArray{};
}

TPvLkSupportedBlogEngineArray TdmQeTaskManager::GetSupportedBlogEngines()
{
    const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager();
    return rules ? rules->GetSupportedBlogEngines() : TPvLkSupportedBlogEngineArray{};
}

void TdmQeTaskManager::CancelRuleTask(std::int32_t taskId)
{
    if (const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager())
        rules->CancelTask(taskId, 0);
}

bool TdmQeTaskManager::HostUsesWebLogin(std::int32_t hostId)
{
    return RuleManager() && m_blogSupport && m_blogSupport->HostUsesWebLogin(hostId);
}

bool TdmQeTaskManager::HostSupportsPostDeletion(std::int32_t hostId)
{
    return RuleManager() && m_blogSupport && m_blogSupport->HostSupportsPostDeletion(hostId);
}

bool TdmQeTaskManager::HostSupportsCategories(std::int32_t hostId)
{
    return RuleManager() && m_blogSupport && m_blogSupport->HostSupportsCategories(hostId);
}

bool TdmQeTaskManager::GetHostCommentOptions(std::int32_t hostId, std::uint8_t& first, std::uint8_t& second)
{
    first = 0;
    second = 0;
    return RuleManager() && m_blogSupport && m_blogSupport->GetHostCommentOptions(hostId, first, second);
}

bool TdmQeTaskManager::CanMarkCommentsAsSpam(std::int32_t blogListId)
{
    TPvJQeTaskBlogListQueryRec blogList;
    GetBlogListInfo(blogListId, blogList);
    if (!blogList.Found)
        return false;
    std::uint8_t first = 0, second = 0;
    return GetHostCommentOptions(blogList.HostId, first, second) && (first & kCommentOptionSpam) != 0;
}
