// The factory exports of PvLkPhotoEditorTask.
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"

#include "platform/LibraryExport.h"

namespace {

class TPvLkPhotoEditorTask final : public pv::InterfacedObject<IPvLkPhotoEditorTask> {};

class TPvLkPhotoEditorPreview final : public pv::InterfacedObject<IPvLkPhotoEditorPreview> {};

} // namespace

// A new object on every call.
PV_EXPORT void GetPhotoEditorTask(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkPhotoEditorTask>()); });
}

// A new object on every call.
PV_EXPORT void GetPhotoEditorTaskPreview(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkPhotoEditorPreview>()); });
}
