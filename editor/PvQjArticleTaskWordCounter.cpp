/*
 * Counts the words and characters of a plain text, where a CJK character is a word of its own and
 * other characters form words by runs. A table of the basic plane, filled on first use and only
 * read afterwards, tells the two apart. Count walks the text once, puts each character into one
 * class and adds to the totals by class.
 */
#include "editor/PvQjArticleTaskWordCounter.h"

#include <bitset>
#include <iconv.h>
#include <memory>
#include <mutex>

namespace {

constexpr char32_t kFirstCJK = 0x2E80; // CJK radicals and everything after

// Which characters of the basic plane a CJK double-byte code page stores with a lead byte,
// worked out once through iconv. Only the CJK blocks count: the same code pages also hold
// accented Latin, Greek and Cyrillic letters, which must not split European words.
const std::bitset<0x10000>& asianTable()
{
    // Threads that arrive during the first fill wait in call_once, so none reads a half-filled
    // table.
    static std::bitset<0x10000> table;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* codePage : {"CP936", "CP932", "CP949", "CP950"}) {
            iconv_t cd = iconv_open(codePage, "UTF-16LE");
            // A code page that iconv does not offer is left out; its characters then count as
            // Asian only if another page in the list has them.
            if (cd == reinterpret_cast<iconv_t>(-1))
                continue;
            for (char32_t c = kFirstCJK; c < 0x10000; ++c) {
                if ((c >= 0xD800 && c <= 0xDFFF) || table.test(c))
                    continue;
                char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
                char out[8];
                char* inPtr = in;
                char* outPtr = out;
                size_t inLeft = 2, outLeft = sizeof out;
                // Back to the initial state, so that a failed conversion leaves nothing behind for
                // the next character.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && sizeof out - outLeft == 2 &&
                    static_cast<unsigned char>(out[0]) >= 0x81)
                    table.set(c);
            }
            iconv_close(cd);
        }
    });
    return table;
}

enum class CharClass { Asian, Space, LineBreak, Word };

} // namespace

bool TPvQjArticleTaskWordCounter::IsAsianChar(char16_t c)
{
    return asianTable().test(c);
}

// For "ab", a space, U+4E2D and "c", the runs ab and c make two words and U+4E2D one Asian
// character: Words is 3, CharsWithSpaces 5 and CharsWithoutSpaces 4.
void TPvQjArticleTaskWordCounter::Count(const QString& text, TPvQjWordCountRec& counts)
{
    const auto& asian = asianTable();
    std::int32_t words = 0, asianChars = 0, withSpaces = 0, withoutSpaces = 0;
    bool inWord = false;
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        CharClass kind;
        if (c == 32)
            kind = CharClass::Space;
        else if (c == 13 || c == 10)
            kind = CharClass::LineBreak;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(data[i + 1].unicode())) {
            ++i; // one character outside the code pages
            kind = CharClass::Word;
        } else
            kind = asian.test(c) ? CharClass::Asian : CharClass::Word;
        switch (kind) {
        case CharClass::Asian:
            ++asianChars;
            ++withSpaces;
            ++withoutSpaces;
            inWord = false;
            break;
        case CharClass::Space:
            ++withSpaces;
            inWord = false;
            break;
        case CharClass::LineBreak:
            inWord = false;
            break;
        case CharClass::Word:
            if (!inWord)
                ++words;
            inWord = true;
            ++withSpaces;
            ++withoutSpaces;
            break;
        }
    }
    counts.NonAsianWords = words;
    counts.AsianChars = asianChars;
    counts.CharsWithSpaces = withSpaces;
    counts.CharsWithoutSpaces = withoutSpaces;
    counts.Words = words + asianChars;
}
