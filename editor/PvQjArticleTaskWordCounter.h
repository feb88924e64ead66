#pragma once
// Words and characters of an article's plain text for the word-count dialog.
#include "platform/Interfaces.h"

#include <QString>
#include <cstdint>

struct TPvQjWordCountRec {
    std::int32_t Words = 0;              // NonAsianWords + AsianChars
    std::int32_t NonAsianWords = 0;      // runs of word characters
    std::int32_t AsianChars = 0;         // characters a CJK double-byte code page holds in two bytes
    std::int32_t CharsWithSpaces = 0;    // all characters but line breaks
    std::int32_t CharsWithoutSpaces = 0; // all characters but line breaks and spaces
};

struct IPvQjArticleTaskWordCounter : IInterface {
    PV_INTERFACE(IPvQjArticleTaskWordCounter, IInterface, "{107F8380-D929-4BCF-B0E8-ECB253DF3E4F}")
    virtual void Prepare() = 0;
    virtual void Count(const QString& text, TPvQjWordCountRec& counts) = 0;
};

// Without state; usable from any thread. A character of the CJK blocks counts as Asian when one
// of the CJK double-byte code pages (GBK, Shift-JIS, Big5, Unified Hangul) stores it in two bytes;
// a surrogate pair is one character.
class TPvQjArticleTaskWordCounter final : public pv::InterfacedObject<IPvQjArticleTaskWordCounter> {
public:
    void Prepare() override {}
    void Count(const QString& text, TPvQjWordCountRec& counts) override;

    static bool IsAsianChar(char16_t c);
};
