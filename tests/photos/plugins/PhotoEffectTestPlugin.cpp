// A small photo-effect plug-in for the photo editor window's tests: two effects of one group (a copy
// of the picture, and one that gives no file back) and one ungrouped effect that fails.
#include "platform/PvPluginAbi.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Owns the text behind the file name handed to the host, which gets a bare pointer. The next
// Photo_Copy or Photo_Nothing overwrites it, so the name has to be read before then.
std::u16string g_result;

// Test paths are plain ASCII.
std::string narrow(const char16_t* text)
{
    std::string out;
    // A null pointer gives an empty string.
    for (const char16_t* p = text; p && *p; ++p)
        out += char(*p);
    return out;
}

std::u16string widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t PvPluginAbiVersion()
{
    return kPvPluginAbiVersion;
}

__attribute__((visibility("default"))) std::int32_t PvDescribePlugin(PvPluginDescription* d)
{
    // The caller fills in Size. A smaller structure is refused because the writes below would run
    // past its end; a larger one is accepted.
    if (!d || d->Size < sizeof(PvPluginDescription))
        return 1;
    d->Description = u"Photo effect test plug-in";
    d->Developer = u"Test Maker";
    d->WebSite = u"https://example.invalid/";
    d->Version = u"1.0";
    return 0;
}

__attribute__((visibility("default"))) std::int32_t PvRegisterFunctionNames(PvPluginFunctionEntry* e, std::uint8_t category,
                                                                            std::int32_t index)
{
    if (!e || e->Size < sizeof(PvPluginFunctionEntry))
        return 1;
    static const char16_t* const names[3] = {u"Photo_Copy", u"Photo_Nothing", u"Photo_Fail"};
    static const char16_t* const captions[3] = {u"Copy", u"Nothing", u"Fail"};
    // Functions exist in category 3 at index 0 to 2. Outside that the name is null: index 3 of
    // category 3 still returns 0, which reads as the end of the list, while category 4 returns 1.
    if (category != 3 || index < 0 || index > 2) {
        e->FunctionName = nullptr;
        return category > 3 ? 1 : 0;
    }
    // The name is the same as that of the exported function below, so the two must be changed
    // together.
    e->FunctionName = names[index];
    e->Caption = captions[index];
    e->Hint = captions[index];
    e->Flags[0] = 1;
    e->Flags[1] = 1;
    // The first two effects share a group id; the third gets a null id and its group texts are
    // left untouched.
    if (index < 2) {
        e->GroupId = u"A0A0A0A0-0000-4000-8000-000000000001";
        e->GroupCaption = u"Test Effects";
        e->GroupHint = u"Test Effects";
    } else {
        e->GroupId = nullptr;
    }
    return 0;
}

__attribute__((visibility("default"))) std::int32_t Photo_Copy(const PvPluginImage* image, const char16_t* outputFolder,
                                                               PvPluginImage* result)
{
    const std::filesystem::path source(narrow(image->FileName));
    // A source named "cat.png" becomes "copy_cat.png" in the output folder, and an older copy is
    // overwritten.
    const std::filesystem::path target = std::filesystem::path(narrow(outputFolder)) / ("copy_" + source.filename().string());
    std::error_code error;
    // With the error argument a failed copy is reported as a code and not thrown through the C
    // interface.
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return 1;
    g_result = widen(target.string());
    result->FileName = g_result.c_str();
    result->Height = image->Height;
    result->Width = image->Width;
    return 0;
}

// Reports success with an empty but non-null file name, so the host has to cope with an effect
// that gives nothing back.
__attribute__((visibility("default"))) std::int32_t Photo_Nothing(const PvPluginImage*, const char16_t*, PvPluginImage* result)
{
    g_result.clear();
    result->FileName = g_result.c_str();
    return 0;
}

// Fails without touching the result.
__attribute__((visibility("default"))) std::int32_t Photo_Fail(const PvPluginImage*, const char16_t*, PvPluginImage*)
{
    return 1;
}
}
