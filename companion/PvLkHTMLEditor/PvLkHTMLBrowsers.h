#pragma once
// The embedded browsers of the library: made here, their web engine kept out of every header.
#include "platform/Interfaces.h"

namespace pvhtml {

pv::IntfPtr<IInterface> NewHTMLBrowser();
pv::IntfPtr<IInterface> NewWebBrowser();
pv::IntfPtr<IInterface> NewMicroBlogViewer();

} // namespace pvhtml
