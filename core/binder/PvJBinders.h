#pragma once
// One binder per factory export: names the library, the export and the interface the result is cast
// to by GUID. An export that gives nothing gives an empty result; a library that is not loaded or an
// export that is missing raises the binder's messages.
#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "companion/PvLkSystemRes/PvLkSystemResIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/binder/PvJDLLBinder.h"
#include "microblog_service/runtime/PvMicroBlogServiceIntf.h"
#include "platform/Exception.h"
#include "system_service/PvSystemServiceIntf.h"

inline void BindDBTask(pv::IntfPtr<IPvQjDBTask>& result)
{
    result = pv::bindExport<IPvQjDBTask>(QStringLiteral("PvQjDBTask"), QStringLiteral("GetDBTask"));
}

inline void BindSystemRes(pv::IntfPtr<IPvLkSystemRes>& result)
{
    result = pv::bindExport<IPvLkSystemRes>(QStringLiteral("PvLkSystemRes"), QStringLiteral("GetSystemRes"));
}

inline void BindImageRes(pv::IntfPtr<IPvLkImageResIntf>& result)
{
    result = pv::bindExport<IPvLkImageResIntf>(QStringLiteral("PvLkImageRes"), QStringLiteral("GetImageRes"));
}

inline void BindSystemService(pv::IntfPtr<IPvSystemService>& result)
{
    result = pv::bindExport<IPvSystemService>(QStringLiteral("PvSystemService"), QStringLiteral("GetSystemService"));
}

// As BindSystemService, then selects the per-application folders by the application word.
inline void BindSystemServiceForApp(pv::IntfPtr<IPvSystemService>& result, const QString& appWord)
{
    BindSystemService(result);
    if (result && !result->SetApplicationName(appWord))
        throw pv::Exception(QStringLiteral("Master folder name is not specified"));
}

inline void BindEncryptUtil(pv::IntfPtr<IPvEncryptUtil>& result)
{
    result = pv::bindExport<IPvEncryptUtil>(QStringLiteral("PvSystemService"), QStringLiteral("GetEncryptUtil"));
}

inline void BindSystemManager(pv::IntfPtr<IPvSystemManager>& result)
{
    result = pv::bindExport<IPvSystemManager>(QStringLiteral("PvSystemService"), QStringLiteral("GetSystemManager"));
}

inline void BindZipClass(pv::IntfPtr<IPvZipClass>& result)
{
    result = pv::bindExport<IPvZipClass>(QStringLiteral("PvSystemService"), QStringLiteral("GetZipClass"));
}

// The microblog manager of the loaded microblog service library; the task hub binds it when created.
inline void GetMicroBlogManager(pv::IntfPtr<IPvLkMicroBlogManager>& result)
{
    result = pv::bindExport<IPvLkMicroBlogManager>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogManager"));
}
