#pragma once
// The system resource library: provider tables and the blog comment templates.
#include "platform/Interfaces.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TPvLkPingServiceProviderRec {
    std::int32_t Id = 0;
    QString Name;
    QString URL;
    bool ServiceType = false;   // the list's service-type flag
    bool ShowByDefault = false; // pinged unless the user chooses otherwise
};
using TPvLkPingServiceProviderArray = QList<TPvLkPingServiceProviderRec>;

struct TPvLkTagLinkProviderRec {
    std::int32_t Id = 0;
    QString Name;
    QString URL; // "%s" stands for the tag
};
using TPvLkTagLinkProviderArray = QList<TPvLkTagLinkProviderRec>;

struct TPvLkGetBlogCommentTemplateRec {
    std::uint16_t Number = 0;
    std::uint8_t Flag = 0;
    QString Folder; // where the template files are written
};

struct TPvLkGetBlogCommentTemplateResultRec {
    QString Value1; // the page template file
    QString Value2; // the comment item template file
};

// One attribute of a tag description: its name and the values it allows (empty: any text).
struct TPvLkHTMLTagAttributeRec {
    QString Name;
    QStringList Values;
};

// What an HTML tag takes: its attributes and its script events, in a fixed order.
struct TPvLkHTMLTagPropertiesRec {
    QString TagName;
    QList<TPvLkHTMLTagAttributeRec> Attributes;
    QStringList Events;
};

// One microblog service the program offers: its code, name, three description texts, a further
// text and its icon (PNG bytes).
struct TPvLkSupportedMicroBlogInfoRec {
    std::int32_t ServiceCode = 0;
    QString Name;
    QString Text1;
    QString Text2;
    QString Text3;
    QString Text4;
    QByteArray Icon;
};
using TPvLkSupportedMicroBlogInfoArray = QList<TPvLkSupportedMicroBlogInfoRec>;

struct IPvLkSystemRes : IInterface {
    PV_INTERFACE(IPvLkSystemRes, IInterface, "{C60B7D81-D8DD-4B01-B170-9A2C7E1A7C8E}")
    virtual bool GetPingServiceProviders(TPvLkPingServiceProviderArray& providers, QString& message) = 0;
    virtual bool GetTagLinkProviders(TPvLkTagLinkProviderArray& providers, QString& message) = 0;
    virtual bool GetBlogCommentTemplate(const TPvLkGetBlogCommentTemplateRec& request,
                                        TPvLkGetBlogCommentTemplateResultRec& result) = 0;
    // The description of a tag by its lower-case name ("a", "img", "table"); false with a reason for
    // a tag the library does not describe.
    virtual bool GetHTMLTagProperties(const QString& tagName, TPvLkHTMLTagPropertiesRec& description, QString& errorText)
    {
        description = {};
        errorText = QStringLiteral("Tag descriptions are not available.");
        return false;
    }
    // The microblog services the library describes; false with a reason when it has none.
    virtual bool GetSupportedMicroBlogs(TPvLkSupportedMicroBlogInfoArray& services, QString& message)
    {
        services.clear();
        message = QStringLiteral("Microblog service descriptions are not available.");
        return false;
    }
};
