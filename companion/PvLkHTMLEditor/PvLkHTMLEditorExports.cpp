// The factory exports of PvLkHTMLEditor.
#include "companion/PvLkHTMLEditor/PvLkHTMLEditorIntf.h"

#include "platform/LibraryExport.h"

namespace {

// The HTML editing mode comes later; until then the object offers no editor contract.
class TPvLkHTMLEditor final : public pv::InterfacedObject<IInterface> {};

class TPvLkHTMLBrowser final : public pv::InterfacedObject<IPvLkHTMLBrowser> {};

class TPvJMicroBlogViewer final : public pv::InterfacedObject<IPvJMicroBlogViewer> {};

class TPvJWebBrowser final : public pv::InterfacedObject<IPvJWebBrowser> {};

} // namespace

// A new object on every call.
PV_EXPORT void GetHTMLEditor(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkHTMLEditor>()); });
}

// A new object on every call.
PV_EXPORT void GetHTMLBrowser(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkHTMLBrowser>()); });
}

// A new object on every call.
PV_EXPORT void GetMicroBlogViewer(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvJMicroBlogViewer>()); });
}

// A new object on every call.
PV_EXPORT void GetWebBrowser(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvJWebBrowser>()); });
}
