#pragma once
// Objects of the transport library PvInetService, asked anew on every call (never cached). The
// library must already be loaded; each binder raises when it is not, lacks the export or the interface.
#include "companion/PvInetService/PvInetServiceIntf.h"

pv::IntfPtr<IPvHTTPCaller> BindHTTPCaller();
pv::IntfPtr<IPvLkHTTPProxy> BindHTTPProxy();
pv::IntfPtr<IPvDownloadFile> BindDownloadFile();
