#pragma once
// Theme files ("*.pvtheme"): INI text with a [PvTheme] header (Format=1) and one [SkinN] section per
// skin holding Name= and the skin's colours by name ("#RRGGBB", red first, or any colour text the
// settings accept). One file may hold several skins.
#include "platform/Colors.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace pv {

struct ThemeSkin {
    QString name;                 // as stored (may hold "\u" parts)
    QMap<QString, TColor> colors; // property name (case as written) -> colour
};

// The skins of a file in file order; empty when the file is missing or not a theme file.
QList<ThemeSkin> readThemeFile(const QString& fileName);
QStringList readThemeSkinNames(const QString& fileName);

// Decodes a stored skin name: without "\u" unchanged; otherwise everything up to and including the
// first "\u" is dropped and each "\u"-separated part is a decimal UTF-16 code. A part that is not a
// decimal number in 0..65535 is kept as written.
QString decodeSkinName(const QString& stored);

} // namespace pv
