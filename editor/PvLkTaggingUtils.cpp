/*
 * Answers tag requests from two sources: names go to and come from the article store through the
 * database task, and link providers come from the system-resource object. Provider lookups by id
 * filter the full provider list.
 */
#include "editor/PvLkTaggingUtils.h"

#include "core/binder/PvJBinders.h"
#include "platform/Exception.h"

TPvLkTaggingUtils::TPvLkTaggingUtils(pv::IntfPtr<IPvQjDBTask> dbTask, pv::IntfPtr<IPvLkSystemRes> systemRes)
    : m_dbTask(std::move(dbTask)), m_systemRes(std::move(systemRes))
{
    if (!m_systemRes)
        BindSystemRes(m_systemRes);
}

void TPvLkTaggingUtils::GetAllTags(QStringList& tags)
{
    // Without a database task, tags stays as the caller passed it.
    TPvQjExecResultRec result;
    if (m_dbTask)
        m_dbTask->Article()->GetAllTags(tags, result);
}

void TPvLkTaggingUtils::AddTag(const QString& name)
{
    TPvQjExecResultRec result;
    if (m_dbTask)
        m_dbTask->Article()->AddTag(name, result);
}

void TPvLkTaggingUtils::SendTagName(const QString&)
{
    // The article store keeps nothing for a tag name sent on its own.
}

void TPvLkTaggingUtils::GetTagProviders(TPvLkTagProviderArray& providers)
{
    providers.clear();
    if (!m_systemRes)
        throw pv::Exception(QStringLiteral("PvLkSystemRes cannot be loaded."));
    TPvLkTagLinkProviderArray links;
    QString message;
    if (!m_systemRes->GetTagLinkProviders(links, message))
        throw pv::Exception(message);
    // The link's name fills both the second and the last field of the provider.
    for (const auto& link : links)
        providers.append({link.Id, link.Name, link.URL, link.Name});
}

void TPvLkTaggingUtils::GetTagProvidersById(const QList<std::int32_t>& ids, TPvLkTagProviderArray& providers)
{
    providers.clear();
    TPvLkTagProviderArray all;
    GetTagProviders(all);
    // An unknown id adds nothing: ids 9, 2 against providers 1, 2 give just provider 2.
    for (const std::int32_t id : ids)
        for (const auto& p : all)
            if (p.Id == id)
                providers.append(p);
}
