// The tag descriptions of the system resource library, read through its factory export as the
// program binds it.
#include "companion/PvLkSystemRes/PvLkSystemResIntf.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// Loads the library once per process and asks its factory for a new object on each call. If the
// library or the export is not found, the result is null, which the tests assert against before
// using it.
pv::IntfPtr<IPvLkSystemRes> bindSystemRes()
{
    static void* lib = dlopen(QFile::encodeName(pvtest::programPath(PV_BIN_DIR "/libPvLkSystemRes.so")).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return {};
    // dlsym returns an untyped address, so this cast alone states the signature. It has to match
    // the export exactly, as neither compiler nor loader checks it.
    auto fn = reinterpret_cast<void (*)(IInterface**)>(dlsym(lib, "GetSystemRes"));
    if (!fn)
        return {};
    IInterface* out = nullptr;
    fn(&out);
    return pv::queryInterface<IPvLkSystemRes>(pv::IntfPtr<IInterface>::adopt(out));
}

// Finds an attribute by its exact name, letter case included. The pointer leads into d's own list,
// so it holds only as long as d lives and its attributes are not changed.
const TPvLkHTMLTagAttributeRec* findAttribute(const TPvLkHTMLTagPropertiesRec& d, const QString& name)
{
    for (const auto& a : d.Attributes)
        if (a.Name == name)
            return &a;
    return nullptr;
}

} // namespace

TEST(TagDescriptions, DescribeTheThreeTagsByName)
{
    auto res = bindSystemRes();
    ASSERT_TRUE(res);
    // An empty list of values means that the attribute must be described without any fixed
    // choices. Otherwise the whole list is compared, order included.
    struct Case {
        const char* tag;
        const char* attribute; // one it must have
        QStringList values;    // its allowed values
        const char* event;     // one event it must have
    } cases[] = {
        {"a", "target", {"_blank", "_parent", "_self", "_top"}, "onclick"},
        {"a", "href", {}, "onfocus"},
        {"a", "rel", {"alternate", "appendix", "bookmark", "chapter", "contents", "copyright", "glossary", "help",
                      "index", "next", "nofollow", "noopener", "noreferrer", "prev", "section", "start", "stylesheet",
                      "subsection"}, "onblur"},
        {"img", "align", {"bottom", "left", "middle", "right", "top"}, "onload"},
        {"img", "src", {}, "onmouseover"},
        {"table", "rules", {"all", "cols", "groups", "none", "rows"}, "onclick"},
        {"table", "cellpadding", {}, "onkeyup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.attribute);
        TPvLkHTMLTagPropertiesRec d;
        // Filled beforehand, to show that a successful call clears an old error text.
        QString error = QStringLiteral("stale");
        ASSERT_TRUE(res->GetHTMLTagProperties(QString::fromLatin1(c.tag), d, error));
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(d.TagName, QString::fromLatin1(c.tag));
        const TPvLkHTMLTagAttributeRec* a = findAttribute(d, QString::fromLatin1(c.attribute));
        // Has to stop the test here, because the pointer is followed on the next line.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Values, c.values);
        EXPECT_TRUE(d.Events.contains(QString::fromLatin1(c.event)));
        // Names are unique, so a name finds one attribute or event.
        QStringList names;
        for (const auto& x : d.Attributes)
            names << x.Name;
        // removeDuplicates returns how many entries it took out, so 0 means that no name came
        // twice.
        EXPECT_EQ(names.removeDuplicates(), 0);
        EXPECT_EQ(QStringList(d.Events).removeDuplicates(), 0);
    }
}

TEST(TagDescriptions, AnUndescribedTagSaysSo)
{
    auto res = bindSystemRes();
    ASSERT_TRUE(res);
    // Besides an undescribed tag and an empty name, these are near misses: "A" and "img " are
    // refused although "a" and "img" are described, so names are neither folded in case nor
    // trimmed.
    for (const char* tag : {"script", "", "A", "img "}) {
        TPvLkHTMLTagPropertiesRec d;
        // A failed call has to empty the record, or a caller could take an earlier tag's
        // description for this one.
        d.TagName = QStringLiteral("stale");
        QString error;
        EXPECT_FALSE(res->GetHTMLTagProperties(QString::fromLatin1(tag), d, error)) << tag;
        EXPECT_TRUE(error.contains(QStringLiteral("no description"))) << error.toStdString();
        EXPECT_TRUE(d.TagName.isEmpty());
        EXPECT_TRUE(d.Attributes.isEmpty());
    }
}
