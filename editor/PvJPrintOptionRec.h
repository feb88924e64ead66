#pragma once
// Print options of one job; the engine passes them through to the print form.
#include <QString>
#include <cstdint>

struct TPvJPrintOptionRec {
    QString Title;
    double DateTime = -70000.0; // -70000.0: not set
    bool PageNumbers = false;
    std::int32_t StartPage = 1;
    bool ContinueNumbering = true; // across the entries of a batch; false restarts for each
    QString Printer;    // printer name; the PDF printer writes OutputFile
    QString OutputFile;
    bool PrintFlags[4] = {true, true, true, true};
    std::uint8_t PageNumberPosition = 5; // 1 top centre, 3 bottom left, 4 bottom centre, 5 bottom right
    std::uint8_t PageNumberFormat = 1;   // 0 "%d", 1 "Page %d", other: no text
    std::int32_t PrinterIndex = -1;      // index in the printer list when chosen; checked against Printer
    bool PrintRange = false;
    std::int32_t FromPage = 1;
    std::int32_t ToPage = 1;
    std::int32_t Copies = 1;
    bool Collate = true;
};
