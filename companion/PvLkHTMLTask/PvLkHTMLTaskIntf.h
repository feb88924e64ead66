#pragma once
// HTML processing of article files: publishing HTML, tidy and extended properties.
// The interfaces as the program binds them; their operations join as the callers need them.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "platform/Interfaces.h"

struct IPvLkHTMLTask : IInterface {
    PV_INTERFACE(IPvLkHTMLTask, IInterface, "{FF107C5C-F461-4C7C-9DC4-3074E7157A83}")
    // The text of the file's title element, white space collapsed; empty when it has none or
    // cannot be read.
    virtual QString GetHTMLFileTitle(const QString& fileName) = 0;
};

struct IPvTidyProcess : IInterface {
    PV_INTERFACE(IPvTidyProcess, IInterface, "{D679E302-35E8-462B-80B5-10E1C9A046A9}")
    // Cleans HTML. Level 0 keeps the whole document; 1 gives the body's content only; 2 the body's
    // content as XHTML. Options bit 0 indents. False (output = input) when tidy refuses the text.
    virtual bool TidyHTML(const QString& html, std::int32_t level, QString& output, std::int32_t options) = 0;
};

struct TPvLkHTMLExtendedPropertiesRec {
    TPvQjArticlePictureArray Pictures; // the pictures the HTML file shows
};

struct IPvLkHTMLExtendedProperties : IInterface {
    PV_INTERFACE(IPvLkHTMLExtendedProperties, IInterface, "{09D53DB9-C873-466A-A74F-062CDC25ACA8}")
    virtual void ReservedPropertiesOp() = 0;
    // Sets each picture's tag attributes on the img elements showing it (src "pvhttp://P:<Id>") and
    // replaces the file whole; false with a message when it cannot be read, parsed or written.
    virtual bool ApplyExtendedProperties(const QString& fileName, const TPvLkHTMLExtendedPropertiesRec& info,
                                         QString& error) = 0;
};
