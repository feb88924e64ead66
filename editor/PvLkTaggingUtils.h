#pragma once
// The tag events of article tasks: the known tags of the article store and the tag-link
// providers of the system-resource library.
#include "companion/PvLkSystemRes/PvLkSystemResIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/dmTagProvider.h"

#include <QList>
#include <QStringList>

struct IPvLkTaggingUtils : IInterface {
    PV_INTERFACE(IPvLkTaggingUtils, IInterface, "{F38AB237-BEF5-4577-8242-929E17086F2A}")
    virtual void GetAllTags(QStringList& tags) = 0;
    virtual void AddTag(const QString& name) = 0;
    virtual void SendTagName(const QString& name) = 0;
    // Raises the library's message when it cannot give the providers.
    virtual void GetTagProviders(TPvLkTagProviderArray& providers) = 0;
    // The providers of the ids, in the order of the ids (a repeated id repeats its provider).
    virtual void GetTagProvidersById(const QList<std::int32_t>& ids, TPvLkTagProviderArray& providers) = 0;
};

class TPvLkTaggingUtils final : public pv::InterfacedObject<IPvLkTaggingUtils> {
public:
    // Without a system-resource object, the library's is bound.
    explicit TPvLkTaggingUtils(pv::IntfPtr<IPvQjDBTask> dbTask, pv::IntfPtr<IPvLkSystemRes> systemRes = {});

    void GetAllTags(QStringList& tags) override;
    void AddTag(const QString& name) override;
    void SendTagName(const QString& name) override;
    void GetTagProviders(TPvLkTagProviderArray& providers) override;
    void GetTagProvidersById(const QList<std::int32_t>& ids, TPvLkTagProviderArray& providers) override;

private:
    pv::IntfPtr<IPvQjDBTask> m_dbTask;
    pv::IntfPtr<IPvLkSystemRes> m_systemRes;
};
