// The factory exports of PvLkHTMLEditor.
#include "companion/PvLkHTMLEditor/PvLkHTMLBrowsers.h"
#include "companion/PvLkHTMLEditor/PvLkHTMLEditor.h"
#include "companion/PvLkHTMLEditor/PvLkHTMLEditorIntf.h"
#include "platform/LibraryExport.h"

// A new object on every call.
PV_EXPORT void GetHTMLEditor(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkHTMLEditor>()); });
}

// A new object on every call.
PV_EXPORT void GetHTMLBrowser(IInterface** intf)
{
    pvFillExport(intf, [] { return pvhtml::NewHTMLBrowser(); });
}

// A new object on every call.
PV_EXPORT void GetMicroBlogViewer(IInterface** intf)
{
    pvFillExport(intf, [] { return pvhtml::NewMicroBlogViewer(); });
}

// A new object on every call.
PV_EXPORT void GetWebBrowser(IInterface** intf)
{
    pvFillExport(intf, [] { return pvhtml::NewWebBrowser(); });
}
