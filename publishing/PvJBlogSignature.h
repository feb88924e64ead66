#pragma once
// The post signatures the "Publish Post" wizard offers, and the saved choice. The table is fixed: 37
// entries by id 10, 1, 2, ..., 9, 11, ..., 37; only the entries with a text are offered. Every
// signature handed out carries the program's home-page address ([Services] "HomePageAddress"; empty:
// none). The choice lives in section "General" of the application options ("AppOption.ini").
#include "core/db/PvQjDataClasses.h"

#include <QList>
#include <QString>
#include <cstdint>

using TPvJBlogSignatureArray = QList<TPvJBlogSignatureRec>;

class TPvJBlogSignature {
public:
    static constexpr int kCount = 37;

    // optionsFile: the application options file; empty takes the program's (nothing is read or saved
    // while the settings tree is not open).
    explicit TPvJBlogSignature(const QString& optionsFile = QString());

    // Every entry with a text, in table order (appended to list).
    void ListSignatures(TPvJBlogSignatureArray& list) const;
    // A copy of the entry at index with the home-page address; an empty record for an index outside the table.
    TPvJBlogSignatureRec GetSignature(int index) const;
    // The table index of the first entry with the id; -1 for -1 and for an id the table does not hold.
    int IndexOfId(int id) const;
    // "BlogSignatureIconSize" (default 0), masked with 127.
    int GetSavedIconSize() const;
    // "BlogSignatureId" (default -1).
    int GetSavedSignatureId() const;
    void SaveIconSize(int size);
    // Stores the id of the entry at index; -1 (and an index outside the table) stores -1.
    void SaveSignatureChoice(int index);

    QString HomePageAddress() const;

private:
    QString m_optionsFile;
};
