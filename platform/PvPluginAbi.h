#pragma once
// The binary interface between the program and its plug-in libraries ("*.pvjp"): plain C exports of
// an x86-64 shared library. The host asks PvPluginAbiVersion first and uses nothing else of a library
// that gives another version. Every record starts with its size; texts are UTF-16, owned by the
// plug-in and valid only until its next call (the host copies them at once). No exception may leave
// an export: they return 0 for success.
#include <cstdint>

extern "C" {

inline constexpr std::uint32_t kPvPluginAbiVersion = 1;

struct PvPluginDescription {
    std::uint32_t Size; // sizeof(PvPluginDescription), set by the host
    const char16_t* Description;
    const char16_t* Developer;
    const char16_t* WebSite;
    const char16_t* Version;
};

struct PvPluginFunctionEntry {
    std::uint32_t Size;
    const char16_t* FunctionName; // empty or null: no more entries in this category
    const char16_t* Caption;
    const char16_t* Hint;
    const char16_t* LargeImageFile;
    const char16_t* SmallImageFile;
    std::uint8_t Flags[2];
    const char16_t* GroupId;
    const char16_t* GroupCaption;
    const char16_t* GroupHint;
    const char16_t* GroupLargeImageFile;
    const char16_t* GroupSmallImageFile;
};

struct PvPluginImage {
    std::uint32_t Size;
    const char16_t* FileName;
    std::int32_t Height;
    std::int32_t Width;
};

// Exports of every plug-in.
using PvPluginAbiVersionFn = std::uint32_t (*)();
using PvDescribePluginFn = std::int32_t (*)(PvPluginDescription* description);
using PvRegisterFunctionNamesFn = std::int32_t (*)(PvPluginFunctionEntry* entry, std::uint8_t category,
                                                   std::int32_t index);
// The functions an entry names, by category: 0 no argument, 1 one text (both return a text or null);
// 2 and 3 picture effects that write their result file into outputFolder (private to the host).
using PvStringFunction0 = const char16_t* (*)();
using PvStringFunction1 = const char16_t* (*)(const char16_t* input);
using PvImageFunction = std::int32_t (*)(const PvPluginImage* image, const char16_t* outputFolder,
                                         PvPluginImage* result);
}
