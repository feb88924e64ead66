/*
 * Finds emoticons in fixed tables, one per service. Each table gets an index from code to row on
 * first use, and both searches work on that index. Row numbers are positions in the tables, so the
 * order of the rows decides which one wins.
 */
#include "microblog_service/api/PvMicroBlogEmoticons.h"

#include <QHash>
#include <span>

namespace {

// "[哈哈]" stands in rows 3 and 4. A search gives row 3, so row 4 is reached only by its number.
const TPvMicroBlogEmoticonRow kSina[] = {
    {u"[转发]", "zhuanfa.gif"}, {u"[笑哈哈]", "xiaohaha.gif"}, {u"[得意地笑]", "deyidexiao.gif"},
    {u"[哈哈]", "haha.gif"},    {u"[哈哈]", "haha2.gif"},
};
const TPvMicroBlogEmoticonRow kTencent[] = {
    {u"/微笑", "14.gif"}, {u"/撇嘴", "1.gif"}, {u"/色", "2.gif"}, {u"/l晕", "973.gif"}, {u"/l晕倒", "974.gif"},
};
const TPvMicroBlogEmoticonRow kNetEase[] = {
    {u"[崩溃]", "bengkui.gif"}, {u"[鄙视你]", "bishini.gif"}, {u"[不说]", "bushuo.gif"},
};
// Mixes image files with sprite positions, so a caller has to tell the two apart before building
// an address.
const TPvMicroBlogEmoticonRow kSohu[] = {
    {u"[白蜡烛]", "bailazhu.gif"},
    {u"[狐狐健走]", "huhujianzou.gif"},
    {u"[狐狐保家卫国]", "huhubaojiaweiguo.gif"},
    {u"[伞]", "background-position:-140px -60px"},
    {u"[井号]", "background-position:0 -60px"},
};
const TPvMicroBlogEmoticonRow kDigu[] = {
    {u"{微笑}", "1.gif"}, {u"{我晕}", "2.gif"}, {u"{口水}", "3.gif"}, {u"[:28]", "28.gif"},
};

std::span<const TPvMicroBlogEmoticonRow> rows(TPvMicroBlogEmoticonTable table)
{
    switch (table) {
    case TPvMicroBlogEmoticonTable::Sina: return kSina;
    case TPvMicroBlogEmoticonTable::Tencent: return kTencent;
    case TPvMicroBlogEmoticonTable::NetEase: return kNetEase;
    case TPvMicroBlogEmoticonTable::Sohu: return kSohu;
    case TPvMicroBlogEmoticonTable::Digu: return kDigu;
    }
    return {};
}

struct Index {
    QHash<QString, int> first; // code -> its first row
    // Length of the longest code in UTF-16 units; it bounds the prefix search.
    qsizetype longest = 0;
};

// Built once per table on first use; the tables are constant.
const Index& indexOf(TPvMicroBlogEmoticonTable table)
{
    static const auto build = [](TPvMicroBlogEmoticonTable t) {
        Index idx;
        const auto r = rows(t);
        for (int i = 0; i < int(r.size()); ++i) {
            const QString code = QString::fromUtf16(r[i].Code);
            // A repeated code gets its earlier row written back, so the first row stays.
            idx.first.insert(code, idx.first.value(code, i));
            idx.longest = std::max(idx.longest, code.size());
        }
        return idx;
    };
    // Must follow the order of the enum, whose value is the position here.
    static const Index all[] = {build(TPvMicroBlogEmoticonTable::Sina), build(TPvMicroBlogEmoticonTable::Tencent),
                                build(TPvMicroBlogEmoticonTable::NetEase), build(TPvMicroBlogEmoticonTable::Sohu),
                                build(TPvMicroBlogEmoticonTable::Digu)};
    return all[static_cast<int>(table)];
}

} // namespace

int TPvMicroBlogEmoticons::FindCode(TPvMicroBlogEmoticonTable table, const QString& code)
{
    return indexOf(table).first.value(code, -1);
}

int TPvMicroBlogEmoticons::FindPrefix(TPvMicroBlogEmoticonTable table, const QString& token)
{
    const Index& idx = indexOf(table);
    int best = -1;
    // Tries every beginning of the token and keeps the lowest row, not the longest code. For
    // "/l晕倒" length 3 finds row 3 and length 4 finds row 4; the result is 3.
    for (qsizetype len = 1; len <= std::min(idx.longest, token.size()); ++len) {
        const int row = idx.first.value(token.left(len), -1);
        if (row >= 0 && (best < 0 || row < best))
            best = row;
    }
    return best;
}

const TPvMicroBlogEmoticonRow& TPvMicroBlogEmoticons::Row(TPvMicroBlogEmoticonTable table, int index)
{
    // The index is not checked, so a search result of -1 must be sorted out first.
    return rows(table)[index];
}

int TPvMicroBlogEmoticons::RowCount(TPvMicroBlogEmoticonTable table)
{
    return int(rows(table).size());
}
