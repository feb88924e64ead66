// The factory exports of PvLkHTMLTask.
#include "companion/PvLkHTMLTask/PvLkHTMLExtendedProperties.h"
#include "companion/PvLkHTMLTask/PvLkHTMLTaskIntf.h"

#include "platform/LibraryExport.h"

namespace {

class TPvLkHTMLTask final : public pv::InterfacedObject<IPvLkHTMLTask> {};

class TPvTidyProcess final : public pv::InterfacedObject<IPvTidyProcess> {};

} // namespace

// A new object on every call.
PV_EXPORT void GetHTMLTask(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkHTMLTask>()); });
}

// A new object on every call.
PV_EXPORT void GetTidyProcess(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvTidyProcess>()); });
}

// A new object on every call.
PV_EXPORT void GetHTMLExtendedProperties(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkHTMLExtendedProperties>()); });
}
