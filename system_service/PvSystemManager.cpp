/*
 * Builds the objects that the manager hands out. Each clipboard, proxy or version request gets a
 * new object, while the proxy applier is made once in the constructor and lent to every proxy
 * setup.
 */
#include "system_service/PvSystemManager.h"
#include "system_service/PvClipboardUtils.h"
#include "system_service/PvSMVersionProcess.h"
#include "system_service/PvSetupProxy.h"

TPvSystemManager::TPvSystemManager() : m_proxyBaseInfo(std::make_unique<TPvLkProxyBaseInfo>()) {}

TPvSystemManager::~TPvSystemManager() = default;

void* TPvSystemManager::queryExtraInterface(const QUuid& id)
{
    // The cast comes before the conversion to void*, because with two bases plain this could be a
    // different address.
    if (pv::interfaceChainHas<IPvSystemManager>(id))
        return static_cast<IPvSystemManager*>(this);
    return nullptr;
}

bool TPvSystemManager::GetBuildVariantFlag()
{
    return BuildVariantFlag;
}

void TPvSystemManager::GetManageClipboard(pv::IntfPtr<IPvManageClipboard>& result)
{
    result = pv::makeIntf<TPvManageClipboard>();
}

void TPvSystemManager::GetSetupProxy(pv::IntfPtr<IPvSetupProxy>& result)
{
    result = pv::makeIntf<TPvSetupProxy>(static_cast<IPvSystemManager*>(this), m_proxyBaseInfo.get());
}

void TPvSystemManager::GetVersionProcess(pv::IntfPtr<IPvSMVersionProcess>& result)
{
    result = pv::makeIntf<TPvSMVersionProcess>();
}

TPvManageClipboard::TPvManageClipboard() = default;
TPvManageClipboard::~TPvManageClipboard() = default;

bool TPvManageClipboard::HasClipboardFormat(const QString& formatName)
{
    // The reader is made on the first query and then reused.
    if (!m_clipboard)
        m_clipboard = pv::makeIntf<TPvClipboardUtils>();
    return m_clipboard->HasClipboardFormat(formatName);
}
