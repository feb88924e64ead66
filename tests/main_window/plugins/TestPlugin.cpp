// A small plug-in for the manager's tests; the variants differ by compile definitions.
#include "platform/PvPluginAbi.h"

#include <cstdio>
#include <string>

#ifndef PLUGIN_VERSION
// Exports C functions that a host can look up by name: the ABI version, a description, a table of
// functions by category and index, and the text and picture functions that table names. A build
// can define another version here to differ from the host's, leave out the describe or register
// export, or choose the picture variant with its own table. Functions return 0 for success and 1
// for refusal, or a string directly. Built strings are kept in statics, so the pointers handed out
// outlive the call.
#define PLUGIN_VERSION kPvPluginAbiVersion
#endif

namespace {
// Shared by the case functions; a returned pointer holds only until the next call of either.
std::u16string g_result;
}

extern "C" {

__attribute__((visibility("default"))) std::uint32_t PvPluginAbiVersion()
{
    return PLUGIN_VERSION;
}

#ifndef PLUGIN_NO_DESCRIBE
// A null or too small structure is refused before any field is written. PLUGIN_DESCRIPTION has no
// default, so a build that keeps this function must define it.
__attribute__((visibility("default"))) std::int32_t PvDescribePlugin(PvPluginDescription* d)
{
    if (!d || d->Size < sizeof(PvPluginDescription))
        return 1;
    d->Description = PLUGIN_DESCRIPTION;
    d->Developer = u"Test Maker";
    d->WebSite = u"https://example.invalid/";
    d->Version = u"1.2.3";
    return 0;
}
#endif

#ifndef PLUGIN_NO_REGISTER
// The host asks slot by slot. Success with a null name means an empty slot: category 0 gives
// Test_Stamp at index 0 and null at index 1, and category 3 is empty from the start.
__attribute__((visibility("default"))) std::int32_t PvRegisterFunctionNames(PvPluginFunctionEntry* e,
                                                                            std::uint8_t category, std::int32_t index)
{
    if (!e || e->Size < sizeof(PvPluginFunctionEntry))
        return 1;
#ifdef PLUGIN_PICTURES
    // Two format functions in one group; picture effects that give a picture, a foreign file, nothing.
    static const char16_t* const names[4][3] = {{u"Test_Stamp", nullptr, nullptr},
                                                {u"Test_Upper", u"Test_Lower", nullptr},
                                                {u"Text_Grey", u"Text_Escape", u"Text_Missing"},
                                                {nullptr, nullptr, nullptr}};
#else
    // Test_NotExported is defined nowhere in this plug-in, so the name is registered but looking
    // it up finds no function.
    static const char16_t* const names[4][3] = {{u"Test_Stamp", nullptr, nullptr},
                                                {u"Test_Upper", u"Test_NotExported", nullptr},
                                                {u"Text_Copy", u"Text_Escape", nullptr},
                                                {nullptr, nullptr, nullptr}};
#endif
    // Category is unsigned and needs only the upper bound; index is signed and needs both. Index 3
    // is refused even after a full row of three names.
    if (category > 3 || index < 0 || index > 2)
        return 1;
    e->FunctionName = names[category][index];
    e->Caption = u"Caption";
    e->GroupCaption = u"Test Group";
    e->Flags[0] = 1;
#ifdef PLUGIN_PICTURES
    // Each caption is the function's own name, so entries can be told apart; the two case
    // functions also share one group id.
    e->Caption = names[category][index];
    if (category == 1)
        e->GroupId = u"case";
#endif
    return 0;
}
#endif

__attribute__((visibility("default"))) const char16_t* Test_Stamp()
{
    return u"stamped";
}

// Only a to z change, by 32: 97 (a) becomes 65 (A). Null input gives an empty string.
__attribute__((visibility("default"))) const char16_t* Test_Upper(const char16_t* input)
{
    g_result.clear();
    for (const char16_t* p = input; p && *p; ++p)
        g_result += (*p >= u'a' && *p <= u'z') ? char16_t(*p - 32) : *p;
    return g_result.c_str();
}

// Copies the picture's size into a result file in the host's folder.
__attribute__((visibility("default"))) std::int32_t Text_Copy(const PvPluginImage* image, const char16_t* folder,
                                                              PvPluginImage* result)
{
    // Static, because the result keeps a pointer into it after the return; the next call
    // overwrites it.
    static std::u16string name;
    name = std::u16string(folder) + u"/result.txt";
    std::string path;
    // Each UTF-16 unit is cut to one byte, so the folder's path must be plain ASCII.
    for (char16_t c : name)
        path += char(c);
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return 1;
    // A 40 x 30 picture writes "40x30" into the file but reports 80 x 60 as the result's size.
    std::fprintf(f, "%dx%d", image->Width, image->Height);
    std::fclose(f);
    result->FileName = name.c_str();
    result->Height = image->Height * 2;
    result->Width = image->Width * 2;
    return 0;
}

#ifdef PLUGIN_PICTURES
__attribute__((visibility("default"))) const char16_t* Test_Lower(const char16_t* input)
{
    g_result.clear();
    for (const char16_t* p = input; p && *p; ++p)
        g_result += (*p >= u'A' && *p <= u'Z') ? char16_t(*p + 32) : *p;
    return g_result.c_str();
}

// A grey picture of half the size (at least 1 x 1) in the host's folder, as a binary PPM.
__attribute__((visibility("default"))) std::int32_t Text_Grey(const PvPluginImage* image, const char16_t* folder,
                                                              PvPluginImage* result)
{
    static std::u16string name;
    name = std::u16string(folder) + u"/grey.ppm";
    std::string path;
    for (char16_t c : name)
        path += char(c);
    // Halves are rounded down but kept at 1 or more: 5 x 1 becomes 2 x 1.
    const int w = image->Width / 2 > 0 ? image->Width / 2 : 1, h = image->Height / 2 > 0 ? image->Height / 2 : 1;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 1;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    // Three equal bytes a pixel make grey; 2 x 1 writes 6 bytes after the header.
    for (int i = 0; i < w * h * 3; ++i)
        std::fputc(0x80, f);
    std::fclose(f);
    result->FileName = name.c_str();
    result->Height = h;
    result->Width = w;
    return 0;
}

// Names a file of the host's folder that it never wrote.
__attribute__((visibility("default"))) std::int32_t Text_Missing(const PvPluginImage* image, const char16_t* folder,
                                                                 PvPluginImage* result)
{
    static std::u16string name;
    name = std::u16string(folder) + u"/never-written.ppm";
    // Size and return value look like success, so only looking for the file shows that it is
    // missing.
    result->FileName = name.c_str();
    result->Height = image->Height;
    result->Width = image->Width;
    return 0;
}
#endif

// Names a file outside the host's folder: the host must refuse it.
__attribute__((visibility("default"))) std::int32_t Text_Escape(const PvPluginImage* image, const char16_t*,
                                                                PvPluginImage* result)
{
    // Reports success and a normal size, leaving the path as the only reason to refuse.
    result->FileName = u"/etc/passwd";
    result->Height = image->Height;
    result->Width = image->Width;
    return 0;
}
}
