#pragma once
// The HTML editor and the embedded browsers.
// The interfaces as the program binds them; their operations join as the callers need them.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "platform/Interfaces.h"

struct IPvLkHTMLBrowser : IInterface {
    PV_INTERFACE(IPvLkHTMLBrowser, IInterface, "{28633987-EA7A-40BC-9ACF-80DBA6229B31}")
};

struct IPvJMicroBlogViewer : IInterface {
    PV_INTERFACE(IPvJMicroBlogViewer, IInterface, "{AB705866-A24D-45C7-A81D-58D70126F229}")
};

struct IPvJWebBrowser : IInterface {
    PV_INTERFACE(IPvJWebBrowser, IInterface, "{33E51C3A-6421-4417-B65C-9AA00F253864}")
};
