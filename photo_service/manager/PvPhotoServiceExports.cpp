// The factory exports of PvPhotoService.
#include "photo_service/manager/PvPhotoServiceIntf.h"

#include "photo_service/clients/PvLkPhotoApi.h"
#include "photo_service/manager/PvLkPhotoApiMapper.h"
#include "photo_service/manager/PvLkPhotoManager.h"
#include "platform/LibraryExport.h"

// One manager for the process.
PV_EXPORT void GetPhotoManager(IInterface** intf)
{
    pvFillExport(intf, [] {
        static pv::IntfPtr<IPvLkPhotoManagerIntf> instance(PvPhotoManager::Create());
        return pv::IntfPtr<IInterface>(instance);
    });
}

// A new photo facade per call.
PV_EXPORT void GetPhotoApi(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(PvPhotoApi::Create()); });
}

// A new service-neutral photo mapper per call.
PV_EXPORT void GetPhotoApiMapper(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(PvPhotoMapper::Create()); });
}

