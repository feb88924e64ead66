#pragma once
// Web search: the engine table and the address of the maker's search page, whose host is the
// [Services] WebSearchAddress option. The program does not query the engines itself.
#include <QString>
#include <cstdint>
#include <functional>

struct TPvJSearchEngineInfoRec {
    QString Name;
    std::int32_t Engine = 0;
    std::int32_t ImageIndex = 0; // in the shared 16-pixel image list
};

// The row of an engine (0 Google, 1 Wikipedia); other numbers give the first row.
const TPvJSearchEngineInfoRec& PvJSearchEngineInfo(int engine);
inline constexpr int kPvJSearchImageIndex = 112;

// Where the host comes from; installed at start-up with the program's options.
void PvJSetWebSearchHostSource(std::function<QString()> source);
// The configured host, trimmed; empty when none.
QString PvJWebSearchHost();
// host + "/pv_search.php?q=<keyword>&s=<g|w>&l=en", the keyword percent-encoded; empty when host is
// not an http or https address.
QString PvJBuildWebSearchAddress(const QString& host, const QString& keyword, int engine);
