/*
 * Reads skins out of INI theme files and decodes their stored names. readThemeFile() does the
 * parsing and leaves names as stored; readThemeSkinNames() runs the same parse and keeps the names
 * only, so both agree on which skins count. Turning a stored name into readable text is a separate
 * step through decodeSkinName().
 */
#include "core/ui/PvThemeFile.h"

#include "platform/IniFile.h"

#include <QFileInfo>

namespace pv {

QList<ThemeSkin> readThemeFile(const QString& fileName)
{
    QList<ThemeSkin> skins;
    if (!QFileInfo(fileName).isFile())
        return skins;
    IniFile ini(fileName, IniFile::Mode::Memory);
    // The default 0 makes a file without the header or the key fail the test just like one with
    // another format number.
    if (ini.ReadInteger(QStringLiteral("PvTheme"), QStringLiteral("Format"), 0) != 1)
        return skins;
    const QString nameKey = QStringLiteral("Name");
    for (const QString& section : ini.ReadSections()) {
        if (!section.startsWith(QLatin1String("Skin"), Qt::CaseInsensitive))
            continue;
        ThemeSkin skin;
        skin.name = ini.ReadString(section, nameKey, QString());
        // A section without a name is dropped whole, so positions in the result need not match the
        // section numbers.
        if (skin.name.isEmpty())
            continue;
        for (const QString& key : ini.ReadSection(section)) {
            if (key.compare(nameKey, Qt::CaseInsensitive) == 0)
                continue;
            TColor c = 0;
            // Text that is no colour leaves the key out of the map, so a caller can tell a missing
            // colour from black.
            if (tryTextToColor(ini.ReadString(section, key, QString()), c))
                skin.colors.insert(key, c);
        }
        skins.append(skin);
    }
    return skins;
}

QStringList readThemeSkinNames(const QString& fileName)
{
    QStringList names;
    for (const ThemeSkin& s : readThemeFile(fileName))
        names.append(s.name);
    return names;
}

QString decodeSkinName(const QString& stored)
{
    const QString marker = QStringLiteral("\\u");
    const int first = stored.indexOf(marker);
    if (first < 0)
        return stored;
    QString result;
    const QStringList parts = stored.mid(first + marker.size()).split(marker);
    for (const QString& part : parts) {
        bool ok = false;
        const uint code = part.toUInt(&ok, 10);
        if (ok && code <= 0xFFFF)
            result.append(QChar(char16_t(code)));
        else
            result.append(part);
    }
    return result;
}

} // namespace pv
