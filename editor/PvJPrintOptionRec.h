#pragma once
// Print options of one job; the engine passes them through to the print form.
#include <QString>
#include <cstdint>

struct TPvJPrintOptionRec {
    QString Title;
    double DateTime = -70000.0; // -70000.0: not set
    bool PageNumbers = false;
    std::int32_t StartPage = 1;
    bool ContinueNumbering = true;
    QString Printer;    // printer name; the PDF printer writes OutputFile
    QString OutputFile;
    bool PrintFlags[4] = {true, true, true, true};
};
