// The factory exports of PvLkHTMLTask.
#include "companion/PvLkHTMLTask/PvLkHTMLExtendedProperties.h"
#include "companion/PvLkHTMLTask/PvLkHTMLTaskIntf.h"
#include "companion/PvLkHTMLTask/PvLkHTMLTidy.h"

#include "platform/LibraryExport.h"

namespace {

class TPvLkHTMLTask final : public pv::InterfacedObject<IPvLkHTMLTask> {
public:
    QString GetHTMLFileTitle(const QString& fileName) override { return pv::htmltask::GetHTMLFileTitle(fileName); }
};

class TPvTidyProcess final : public pv::InterfacedObject<IPvTidyProcess> {
public:
    bool TidyHTML(const QString& html, std::int32_t level, QString& output, std::int32_t options) override
    {
        return pv::htmltask::TidyHTML(html, level, output, options);
    }
};

} // namespace

// A new object on every call.
PV_EXPORT void GetHTMLTask(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkHTMLTask>()); });
}

// A new object on every call.
PV_EXPORT void GetTidyProcess(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvTidyProcess>()); });
}

// A new object on every call.
PV_EXPORT void GetHTMLExtendedProperties(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkHTMLExtendedProperties>()); });
}
