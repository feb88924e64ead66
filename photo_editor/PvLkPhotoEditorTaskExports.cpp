// The factory exports of PvLkPhotoEditorTask.
#include "photo_editor/PvLkGraphics.h"
#include "photo_editor/PvLkImaging.h"
#include "photo_editor/PvLkPhotoEditor.h"
#include "photo_editor/PvLkPhotoEditorPreview.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "photo_editor/PvLkThumbnailViewer.h"

#include "platform/LibraryExport.h"

namespace {

// Without state: every operation hands out a new object.
class TPvPhotoEditorTask final : public pv::InterfacedObject<IPvLkPhotoEditorTask> {
public:
    void CreateGraphics(pv::IntfPtr<IPvLkGraphics>& result) override
    {
        result = pv::makeIntf<TPvLkGraphics>();
    }
    void CreatePhotoEditor(pv::IntfPtr<IPvLkPhotoEditor>& result) override
    {
        result = pv::makeIntf<TPvLkPhotoEditor>();
    }
};

// Pictures above the reader limit are refused from the moment the library is loaded.
[[maybe_unused]] const bool g_limitSet = [] {
    pv::imaging::useAllocationLimit();
    return true;
}();

} // namespace

// A new object on every call.
PV_EXPORT void GetPhotoEditorTask(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvPhotoEditorTask>()); });
}

// A new object on every call.
PV_EXPORT void GetPhotoEditorTaskPreview(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkPhotoEditorPreviewClass>()); });
}

// A new graphics object on every call, as its picture-changing interface.
PV_EXPORT void GetPhotoEditorChangePhoto(IInterface** intf)
{
    pvFillExport(intf, [] {
        pv::IntfPtr<IPvLkChangePhoto> photo(pv::makeIntf<TPvLkGraphics>());
        return pv::IntfPtr<IInterface>(photo);
    });
}

// A new thumbnail viewer on every call (main thread).
PV_EXPORT void GetThumbnailViewer(IInterface** intf)
{
    pvFillExport(intf, [] {
        pv::IntfPtr<IPvLkThumbnailViewer> viewer(pv::makeIntf<TPvLkThumbnailViewer>());
        return pv::IntfPtr<IInterface>(viewer);
    });
}
