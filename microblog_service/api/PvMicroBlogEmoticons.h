#pragma once
// The emoticon tables of the services: rows of code and image, looked up by exact code (the first
// row of a code wins) or, for Tencent Weibo, by the first row whose code begins a token.
#include <QString>

enum class TPvMicroBlogEmoticonTable { Sina, Tencent, NetEase, Sohu, Digu };

struct TPvMicroBlogEmoticonRow {
    const char16_t* Code;
    const char* Image; // a file under the table's base address, or a sprite position
};

class TPvMicroBlogEmoticons {
public:
    // The row of that code; -1 when the table lacks it.
    static int FindCode(TPvMicroBlogEmoticonTable table, const QString& code);
    // The first row whose code begins token; -1 when none does.
    static int FindPrefix(TPvMicroBlogEmoticonTable table, const QString& token);
    static const TPvMicroBlogEmoticonRow& Row(TPvMicroBlogEmoticonTable table, int index);
    static int RowCount(TPvMicroBlogEmoticonTable table);
};
