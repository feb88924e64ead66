/*
 * Declares a manager with two bases, one carrying the reference count and the single-instance
 * rule, the other the calls that clients see. The clipboard manager beside it is an ordinary
 * counted object.
 */
#pragma once
// The library's singleton that hands out the clipboard manager, the proxy setup and version checks.
#include "system_service/PvSingletonInterfacedObject.h"
#include "system_service/PvSystemServiceIntf.h"

#include "foundation/PvLibInterfacedClasses.h"

#include <memory>

class TPvLkProxyBaseInfo;
class TPvClipboardUtils;

class TPvSystemManager : public pv::Singleton<TPvSystemManager, TPvSingletonInterfacedObject>,
                         public IPvSystemManager {
public:
    // IInterface is inherited along both bases, so the base that implements it is named here.
    PV_FORWARD_IINTERFACE(TPvSingletonInterfacedObject)

    bool GetBuildVariantFlag() override;
    void GetManageClipboard(pv::IntfPtr<IPvManageClipboard>& result) override;
    void GetSetupProxy(pv::IntfPtr<IPvSetupProxy>& result) override;
    void GetVersionProcess(pv::IntfPtr<IPvSMVersionProcess>& result) override;

    // The library's proxy applier, made with the singleton.
    TPvLkProxyBaseInfo* proxyBaseInfo() const { return m_proxyBaseInfo.get(); }

protected:
    void* queryExtraInterface(const QUuid& id) override;

private:
    // The constructor is private, so the Singleton base needs friendship to create the object.
    friend class pv::Singleton<TPvSystemManager, TPvSingletonInterfacedObject>;
    TPvSystemManager();
    ~TPvSystemManager() override;

    // The type is only declared here, so the destructor must be defined where it is complete.
    std::unique_ptr<TPvLkProxyBaseInfo> m_proxyBaseInfo;
};

class TPvManageClipboard : public pv::InterfacedObject<IPvManageClipboard> {
public:
    TPvManageClipboard();
    ~TPvManageClipboard() override;
    bool HasClipboardFormat(const QString& formatName) override;

private:
    pv::IntfPtr<IPvClipboardUtils> m_clipboard;
};
