#pragma once
// Text-to-number and number-to-text conversions with the rules stored settings and job texts follow:
// '.' is the only decimal separator, whatever the user's locale.
#include <QString>
#include <cstdint>

namespace pv {

// Decimal or hexadecimal ("$1F", "0x1F", "x1F") integers with an optional sign; leading blanks are
// skipped, anything after the digits makes the text invalid. 32-bit hexadecimal wraps ("$FFFFFFFF" = -1).
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, std::int64_t& value);
// Raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(const QString& text);
std::int64_t StrToInt64(const QString& text);
int StrToIntDef(const QString& text, int defaultValue);
std::int64_t StrToInt64Def(const QString& text, std::int64_t defaultValue);

// A number with '.' decimals and an optional exponent; surrounding blanks allowed.
bool TryStrToFloat(const QString& text, double& value);
// Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const QString& text);
double StrToFloatDef(const QString& text, double defaultValue);
// Shortest general form with up to 15 significant digits ("0.5", "1E20", "1.5E-7").
QString FloatToStr(double value);

// Any integer (non-zero is true) or the words True and False in any letter case.
bool TryStrToBool(const QString& text, bool& value);
// Raises EConvertError "'<text>' is not a valid boolean value".
bool StrToBool(const QString& text);
bool StrToBoolDef(const QString& text, bool defaultValue);
// "-1"/"0", or "True"/"False" with useBoolStrs.
QString BoolToStr(bool value, bool useBoolStrs = false);

} // namespace pv
