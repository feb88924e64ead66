#pragma once
// INI files with Windows semantics: sections and keys kept in file order, names compared without regard
// to letter case or surrounding blanks but written as given, "[General]" an ordinary section, the value
// is everything after the first '=', blanks around names and values are dropped. Comments, blank lines
// and lines that are not "name=value" are kept as they stand and never stop reading.
//
// Mode::AutoSave behaves like a file written through the system: every change is saved at once, and a
// file changed on disk by someone else is read again before the next call. Mode::Memory keeps the file
// in memory until UpdateFile. Saving is atomic and creates the folder. Nothing here raises: a failed
// save returns false and leaves its reason in errorString(); an unreadable file reads as empty and is
// then never overwritten.
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace pv {

class IniFile {
public:
    enum class Mode { AutoSave, Memory };

    explicit IniFile(const QString& fileName, Mode mode = Mode::AutoSave);
    virtual ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    QString FileName() const;
    Mode mode() const;
    // The reason of the last failed load or save; empty after a success.
    QString errorString() const;
    // Memory mode: changes not yet saved.
    bool Modified() const;

    // AutoSave mode drops one pair of matching quotes around a value, as the system's reader does;
    // Memory mode returns the value as written.
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    // Decimal or hexadecimal ("$1F", "0x1F"); anything else gives the default.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    // An integer, non-zero meaning true; anything else gives the default.
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    // '.' decimals.
    double ReadFloat(const QString& section, const QString& ident, double defaultValue) const;
    // "yyyy-MM-ddTHH:mm:ss[.zzz]", a date alone, or a date-time number.
    TDateTime ReadDateTime(const QString& section, const QString& ident, TDateTime defaultValue) const;

    // Line breaks in a value become blanks (a value is one line). A key name must not be empty or hold
    // '=' or a line break and must not start with '[' or ';'; a section name must not be empty or hold
    // a line break. False on a refused name or a failed save (AutoSave mode).
    virtual bool WriteString(const QString& section, const QString& ident, const QString& value);
    virtual bool WriteInteger(const QString& section, const QString& ident, int value);
    // "1" or "0".
    virtual bool WriteBool(const QString& section, const QString& ident, bool value);
    virtual bool WriteFloat(const QString& section, const QString& ident, double value);
    // kDateTimeNotSet writes an empty value.
    virtual bool WriteDateTime(const QString& section, const QString& ident, TDateTime value);

    // Key names of a section in file order.
    QStringList ReadSection(const QString& section) const;
    // Section names in file order, each once.
    QStringList ReadSections() const;
    // "name=value" lines of a section.
    QStringList ReadSectionValues(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;

    bool EraseSection(const QString& section);
    // Removes every line of that key in the section.
    bool DeleteKey(const QString& section, const QString& ident);
    // Empties the file's content (saved at once in AutoSave mode).
    bool Clear();
    bool UpdateFile();
    // Works on another file from now on; reload reads it, otherwise the content moves with the object.
    void Rename(const QString& fileName, bool reload);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pv
