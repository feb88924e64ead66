// The factory exports of PvLkPhotoEditorTask.
#include "photo_editor/PvLkGraphics.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"

#include "platform/LibraryExport.h"

namespace {

// Without state: every operation hands out a new object.
class TPvPhotoEditorTask final : public pv::InterfacedObject<IPvLkPhotoEditorTask> {
public:
    void CreateGraphics(pv::IntfPtr<IPvLkGraphics>& result) override
    {
        result = pv::makeIntf<TPvLkGraphics>();
    }
};

class TPvLkPhotoEditorPreview final : public pv::InterfacedObject<IPvLkPhotoEditorPreview> {};

} // namespace

// A new object on every call.
PV_EXPORT void GetPhotoEditorTask(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvPhotoEditorTask>()); });
}

// A new object on every call.
PV_EXPORT void GetPhotoEditorTaskPreview(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkPhotoEditorPreview>()); });
}
