// The factory exports of PvPhotoService.
#include "photo_service/manager/PvPhotoServiceIntf.h"

#include "platform/LibraryExport.h"

namespace {

class TPvLkPhotoManager final : public pv::InterfacedObject<IPvLkPhotoManagerIntf> {};

} // namespace

// One manager for the process.
PV_EXPORT void GetPhotoManager(IInterface** intf)
{
    pvFillExport(intf, [] {
        static pv::IntfPtr<IPvLkPhotoManagerIntf> instance(new TPvLkPhotoManager);
        return pv::IntfPtr<IInterface>(instance);
    });
}
