// The title of an HTML file a user picks, read with tidy.
#include "companion/PvLkHTMLTask/PvLkHTMLTidy.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString title = pv::htmltask::GetHTMLTitle(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    pvfuzz::check(title.size() <= qsizetype(size) * 4);
    return 0;
}
