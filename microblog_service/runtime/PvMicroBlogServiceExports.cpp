// The factory exports of PvMicroBlogService.
#include "microblog_service/runtime/PvMicroBlogServiceIntf.h"

#include "microblog_service/api/PvMicroBlogApi.h"
#include "microblog_service/runtime/PvLkMicroBlogManager.h"
#include "microblog_service/runtime/PvLkMicroBlogMapper.h"
#include "microblog_service/runtime/PvLkMicroBlogTask.h"

#include "platform/LibraryExport.h"

// One manager for the process.
PV_EXPORT void GetMicroBlogManager(IInterface** intf)
{
    pvFillExport(intf, [] {
        static pv::IntfPtr<IPvLkMicroBlogManager> instance(NewMicroBlogManager());
        return pv::IntfPtr<IInterface>(instance);
    });
}

// A new microblog facade per call: the caller sets its service code.
PV_EXPORT void GetMicroBlogApi(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(NewMicroBlogApi()); });
}

// A new mapper per call: the caller tells it the account before its first operation.
PV_EXPORT void GetMicroBlogMapper(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(NewMicroBlogMapper()); });
}

// A new, unstarted task per call: the caller sets its handlers and prepares one job, which starts it.
PV_EXPORT void GetMicroBlogTask(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(NewMicroBlogTask()); });
}
