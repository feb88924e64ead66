/*
 * Emulates registry access on top of one INI file: a root and key path become a section name, and
 * a value name becomes a key in that section. sectionName builds the section through rootName and
 * cleanKey, so differently written paths meet in one section. Values are stored as text; integers
 * pass through the string methods and booleans through the integer ones. The methods that touch
 * the file take storeLock and open their own IniFile for that one call, so the object keeps no
 * parsed state between calls.
 */
#include "system_service/PvLibRegEdit.h"

#include "foundation/PvInputLimits.h"
#include "platform/IniFile.h"


#include <mutex>

namespace {

// One mutex for the process, shared by separate objects since they may name the same file. It is
// not recursive, so a method holding it must not call ReadString or WriteString; ReadInteger and
// WriteInteger therefore take no lock themselves.
std::mutex& storeLock()
{
    static std::mutex m;
    return m;
}

QString rootName(TPvRegRoot root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    default:
        return {};
    }
}

QString cleanKey(const QString& key)
{
    QStringList parts = QString(key).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString& p : parts)
        p = p.trimmed();
    // Parts made of blanks only become empty after trimming, which is too late for SkipEmptyParts.
    // "/Software/ /App /" thus becomes "Software\App".
    parts.removeAll(QString());
    return parts.join(QLatin1Char('\\'));
}

} // namespace

TPvLibRegEdit::TPvLibRegEdit(const QString& fileName) : m_fileName(fileName.isEmpty() ? defaultFileName() : fileName)
{
}

QString TPvLibRegEdit::defaultFileName()
{
    return pv::RegistryStoreFile();
}

QString TPvLibRegEdit::sectionName(TPvRegRoot root, const QString& key)
{
    const QString name = rootName(root);
    if (name.isEmpty())
        return {};
    const QString path = cleanKey(key);
    return path.isEmpty() ? name : name + QLatin1Char('\\') + path;
}

bool TPvLibRegEdit::WriteBool(TPvRegRoot root, const QString& key, bool value, const QString& name)
{
    return WriteInteger(root, key, value ? 1 : 0, name);
}

bool TPvLibRegEdit::ReadBool(TPvRegRoot root, const QString& key, bool& value, const QString& name)
{
    std::int32_t v = 0;
    if (!ReadInteger(root, key, v, name))
        return false;
    value = v != 0;
    return true;
}

bool TPvLibRegEdit::WriteString(TPvRegRoot root, const QString& key, const QString& value, const QString& name)
{
    const QString section = sectionName(root, key);
    if (section.isEmpty() || name.isEmpty())
        return false;
    std::lock_guard lk(storeLock());
    pv::IniFile ini(m_fileName);
    return ini.WriteString(section, name, value);
}

bool TPvLibRegEdit::ReadString(TPvRegRoot root, const QString& key, QString& value, const QString& name)
{
    const QString section = sectionName(root, key);
    if (section.isEmpty() || name.isEmpty())
        return false;
    std::lock_guard lk(storeLock());
    pv::IniFile ini(m_fileName, pv::IniFile::Mode::Memory);
    if (!ini.ValueExists(section, name))
        return false;
    value = ini.ReadString(section, name, QString());
    return true;
}

bool TPvLibRegEdit::WriteInteger(TPvRegRoot root, const QString& key, std::int32_t value, const QString& name)
{
    return WriteString(root, key, QString::number(value), name);
}

bool TPvLibRegEdit::ReadInteger(TPvRegRoot root, const QString& key, std::int32_t& value, const QString& name)
{
    QString text;
    if (!ReadString(root, key, text, name))
        return false;
    bool ok = false;
    // Decimal text that fits 32 bits is accepted: " 42 " gives 42, while "3000000000" or "abc"
    // fails and leaves the caller's value untouched.
    const std::int32_t v = text.trimmed().toInt(&ok);
    if (!ok)
        return false; // a value of another type
    value = v;
    return true;
}

bool TPvLibRegEdit::DeleteValue(TPvRegRoot root, const QString& key, const QString& name)
{
    const QString section = sectionName(root, key);
    if (section.isEmpty() || name.isEmpty())
        return false;
    std::lock_guard lk(storeLock());
    pv::IniFile ini(m_fileName);
    if (!ini.ValueExists(section, name))
        return false;
    return ini.DeleteKey(section, name);
}

bool TPvLibRegEdit::GetKeyNames(TPvRegRoot root, const QString& key, QStringList& names)
{
    const QString section = sectionName(root, key);
    if (section.isEmpty())
        return false;
    std::lock_guard lk(storeLock());
    pv::IniFile ini(m_fileName, pv::IniFile::Mode::Memory);
    // The trailing backslash keeps siblings out: for "...\Software", the section "...\Software2"
    // does not match.
    const QString prefix = section + QLatin1Char('\\');
    bool exists = false;
    QStringList found;
    for (const QString& s : ini.ReadSections()) {
        const QString clean = s.trimmed();
        if (clean.compare(section, Qt::CaseInsensitive) == 0) {
            exists = true;
        } else if (clean.startsWith(prefix, Qt::CaseInsensitive)) {
            // A section below the key proves that the key exists, even when it has no section of
            // its own.
            exists = true;
            // Only the first part below the key counts, so "App\Window" and "app\Tools" yield one
            // child, "App", in the spelling met first.
            const QString child = clean.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
            if (!child.isEmpty() &&
                std::none_of(found.begin(), found.end(),
                             [&](const QString& f) { return f.compare(child, Qt::CaseInsensitive) == 0; }))
                found << child;
        }
    }
    if (!exists)
        return false;
    // The caller's list is replaced only once the key is known to exist; a key without children
    // gives true and an empty list.
    names.clear();
    names << found;
    return true;
}
