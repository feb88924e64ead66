#pragma once
// The binders of the HTML editor library's embedded browsers. A missing library or export raises the
// binder's messages; an export that gives nothing gives an empty result.
#include "companion/PvLkHTMLEditor/PvLkHTMLEditorIntf.h"
#include "core/binder/PvJDLLBinder.h"

inline void BindHTMLBrowser(pv::IntfPtr<IPvLkHTMLBrowser>& result)
{
    result = pv::bindExport<IPvLkHTMLBrowser>(QStringLiteral("PvLkHTMLEditor"), QStringLiteral("GetHTMLBrowser"));
}

inline void BindWebBrowser(pv::IntfPtr<IPvJWebBrowser>& result)
{
    result = pv::bindExport<IPvJWebBrowser>(QStringLiteral("PvLkHTMLEditor"), QStringLiteral("GetWebBrowser"));
}
