/*
 * Holds the signature table and the saved choice in memory. Size and choice are static, so all
 * objects share them, and they start again at 0 and -1 with each run of the program.
 */
#pragma once
// Stand-in for the signature table until its own unit lands; removed then.
#include "core/db/PvQjDataClasses.h"

#include <QList>

class TPvJBlogSignature {
public:
    void ListSignatures(QList<TPvJBlogSignatureRec>& list) const
    {
        // Replaces what the caller's list held, rather than adding to it.
        list.clear();
        for (const TPvJBlogSignatureRec& rec : table())
            if (!rec.Text1.isEmpty())
                list.append(rec);
    }
    // An index outside the table gives a default-constructed record.
    TPvJBlogSignatureRec GetSignature(int index) const { return table().value(index); }
    int IndexOfId(int id) const
    {
        if (id == -1)
            return -1;
        for (int i = 0; i < table().size(); ++i)
            if (table()[i].Id == id)
                return i;
        return -1;
    }
    int GetSavedIconSize() const { return savedSize() & 127; }
    int GetSavedSignatureId() const { return savedId(); }
    void SaveIconSize(int size) { savedSize() = size & 127; }
    void SaveSignatureChoice(int index) { savedId() = index == -1 ? -1 : table().value(index).Id; }

private:
    static const QList<TPvJBlogSignatureRec>& table()
    {
        // Built at the first use and constant afterwards. Id 10 goes first and is skipped in the
        // loop, which leaves 37 rows: 10, 1 to 9, 11 to 37.
        static const QList<TPvJBlogSignatureRec> rows = [] {
            QList<TPvJBlogSignatureRec> r;
            TPvJBlogSignatureRec first;
            first.Id = 10;
            first.Text1 = QStringLiteral("[Random 2]");
            first.Size = 2;
            r.append(first);
            for (int id = 1; id <= 37; ++id) {
                if (id == 10)
                    continue;
                TPvJBlogSignatureRec rec;
                rec.Id = id;
                rec.Size = 1;
                if (id == 1)
                    rec.Text1 = QStringLiteral("[Random]");
                r.append(rec);
            }
            return r;
        }();
        return rows;
    }
    // Returns a reference, so the getter and the setter work on the same variable.
    static int& savedSize()
    {
        static int v = 0;
        return v;
    }
    static int& savedId()
    {
        static int v = -1;
        return v;
    }
};
