#pragma once
// Extended HTML properties of a published article: the pictures' tag attributes on their img elements.
#include "companion/PvLkHTMLTask/PvLkHTMLTaskIntf.h"

class TPvLkHTMLExtendedProperties final : public pv::InterfacedObject<IPvLkHTMLExtendedProperties> {
public:
    void ReservedPropertiesOp() override {}
    bool ApplyExtendedProperties(const QString& fileName, const TPvLkHTMLExtendedPropertiesRec& info,
                                 QString& error) override;

private:
    bool Apply(const QString& fileName, const TPvLkHTMLExtendedPropertiesRec& info, QString& error);
};
