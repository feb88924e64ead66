#pragma once
// String helpers of the main program: shell display names, keyword lists and XML escaping.
#include <QString>
#include <QStringList>

class TObjStringUtils {
public:
    // The file-system path a display name stands for; empty when it names no existing item.
    static void ShellDisplayNameToPath(const QString& displayName, QString& path);
    // Splits stored keywords by ",", else ";", else " "; quoted items keep their separators.
    static void SplitKeywords(const QString& text, QStringList& items);
};

// Replaces the five XML special characters by their entities.
void XMLEscape(const QString& text, QString& result);
