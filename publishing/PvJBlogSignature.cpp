/*
 * Serves signature records from a table fixed at compile time and keeps the user's icon size and
 * choice in the options file. Records are built on request, with the home-page address read from
 * that file. Callers work with table indexes while the file stores ids, and IndexOfId leads back
 * from one to the other.
 */
#include "publishing/PvJBlogSignature.h"

#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"

#include <array>

namespace {

struct TPvJSignatureEntry {
    std::int32_t id;
    const char* text; // nullptr: not offered
    std::uint8_t size;
};

// Index and id differ: index 0 holds id 10, indexes 1 to 9 hold the equal id, and from index 10 on
// the id is one higher, up to 37 at index 36.
constexpr std::array<TPvJSignatureEntry, TPvJBlogSignature::kCount> kSignatureTable = [] {
    std::array<TPvJSignatureEntry, TPvJBlogSignature::kCount> t{};
    t[0] = {10, "[Random 2]", 2};
    t[1] = {1, "[Random]", 1};
    for (int i = 2; i <= 9; ++i)
        t[i] = {i, nullptr, 1};
    for (int i = 10; i < TPvJBlogSignature::kCount; ++i)
        t[i] = {i + 1, nullptr, 1};
    return t;
}();


} // namespace

TPvJBlogSignature::TPvJBlogSignature(const QString& optionsFile) : m_optionsFile(optionsFile)
{
    // The path is fixed here. If storage opens later, an object built with an empty path keeps it.
    if (m_optionsFile.isEmpty() && PvQjFileStorage)
        m_optionsFile = PvQjFileStorage->FilePath(1);
}

QString TPvJBlogSignature::HomePageAddress() const
{
    if (m_optionsFile.isEmpty())
        return {};
    return TPvQjFileDataUtilsAppOptions(m_optionsFile).ReadString(QStringLiteral("Services"), QStringLiteral("HomePageAddress"), QString()).trimmed();
}

void TPvJBlogSignature::ListSignatures(TPvJBlogSignatureArray& list) const
{
    // Read once, so the whole list shares one file access.
    const QString home = HomePageAddress();
    for (const TPvJSignatureEntry& e : kSignatureTable) {
        if (!e.text)
            continue;
        TPvJBlogSignatureRec r;
        r.Id = e.id;
        r.Text1 = QString::fromLatin1(e.text);
        r.Text3 = home;
        r.Size = e.size;
        list.append(r);
    }
}

// Entries without a text are returned too: index 5 gives id 5, an empty Text1 and size 1.
TPvJBlogSignatureRec TPvJBlogSignature::GetSignature(int index) const
{
    TPvJBlogSignatureRec r;
    if (index < 0 || index >= kCount)
        return r;
    const TPvJSignatureEntry& e = kSignatureTable[std::size_t(index)];
    r.Id = e.id;
    r.Text1 = e.text ? QString::fromLatin1(e.text) : QString();
    r.Text3 = HomePageAddress();
    r.Size = e.size;
    return r;
}

int TPvJBlogSignature::IndexOfId(int id) const
{
    if (id == -1)
        return -1;
    for (int i = 0; i < kCount; ++i)
        if (kSignatureTable[std::size_t(i)].id == id)
            return i;
    return -1;
}

int TPvJBlogSignature::GetSavedIconSize() const
{
    if (m_optionsFile.isEmpty())
        return 0;
    return TPvQjFileDataUtilsAppOptions(m_optionsFile).GetBlogSignatureIconSize() & 127;
}

int TPvJBlogSignature::GetSavedSignatureId() const
{
    if (m_optionsFile.isEmpty())
        return -1;
    return TPvQjFileDataUtilsAppOptions(m_optionsFile).GetBlogSignatureId();
}

void TPvJBlogSignature::SaveIconSize(int size)
{
    // Only the low seven bits are kept, on saving and on reading: 130 becomes 2.
    if (!m_optionsFile.isEmpty())
        TPvQjFileDataUtilsAppOptions(m_optionsFile).SetBlogSignatureIconSize(size & 127);
}

void TPvJBlogSignature::SaveSignatureChoice(int index)
{
    if (m_optionsFile.isEmpty())
        return;
    // The id is stored, not the position: choosing index 0 saves 10.
    const int id = index >= 0 && index < kCount ? kSignatureTable[std::size_t(index)].id : -1;
    TPvQjFileDataUtilsAppOptions(m_optionsFile).SetBlogSignatureId(id);
}
