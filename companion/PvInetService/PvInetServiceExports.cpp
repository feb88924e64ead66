// The factory exports of PvInetService: each call gives a new object.
#include "companion/PvInetService/PvHTTPCaller.h"
#include "platform/LibraryExport.h"

// Wraps one factory per service in an exported function that hands the new object out through
// pvFillExport. The factories are declared here by hand and defined in other sources, so a changed
// name or signature must be changed in both places.
pv::IntfPtr<IInterface> makeHTTPProxy();
pv::IntfPtr<IInterface> makeDownloadFile();
pv::IntfPtr<IInterface> makeDownloadManager();
pv::IntfPtr<IInterface> makeHTTPPostFile();
pv::IntfPtr<IInterface> makeAtomToken();
pv::IntfPtr<IInterface> makeURLValidCheck();
pv::IntfPtr<IInterface> makeFTPClient();
pv::IntfPtr<IInterface> makeFTPProxy();
pv::IntfPtr<IInterface> makeFTPWork();
pv::IntfPtr<IInterface> makeSourceCode();

PV_EXPORT void GetHTTPCaller(IInterface** intf)
{
    // Built directly, since the class comes from the included header; the cast selects the
    // IInterface base that the pointer holds.
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvHTTPCaller)); });
}

PV_EXPORT void GetHTTPProxy(IInterface** intf)
{
    pvFillExport(intf, [] { return makeHTTPProxy(); });
}

PV_EXPORT void GetDownloadFile(IInterface** intf)
{
    pvFillExport(intf, [] { return makeDownloadFile(); });
}

PV_EXPORT void GetDownloadManager(IInterface** intf)
{
    pvFillExport(intf, [] { return makeDownloadManager(); });
}

PV_EXPORT void HTTPPost(IInterface** intf)
{
    // Nothing is sent by this call; the object posts when its PostFile is called.
    pvFillExport(intf, [] { return makeHTTPPostFile(); });
}

PV_EXPORT void GetAtomToken(IInterface** intf)
{
    pvFillExport(intf, [] { return makeAtomToken(); });
}

PV_EXPORT void CheckURLValid(IInterface** intf)
{
    // No address is checked yet; that happens in CheckURL of the returned object.
    pvFillExport(intf, [] { return makeURLValidCheck(); });
}

PV_EXPORT void GetFTPClientFunction(IInterface** intf)
{
    pvFillExport(intf, [] { return makeFTPClient(); });
}

PV_EXPORT void GetFTPProxy(IInterface** intf)
{
    // Gives the object whose method of the same name fills the proxy record.
    pvFillExport(intf, [] { return makeFTPProxy(); });
}

PV_EXPORT void GetFTPWork(IInterface** intf)
{
    pvFillExport(intf, [] { return makeFTPWork(); });
}

PV_EXPORT void GetSourceCode(IInterface** intf)
{
    pvFillExport(intf, [] { return makeSourceCode(); });
}
