#pragma once
// The one way to a printer: the system's printers and the PDF printer that writes a file.
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;
struct TPvJPrintOptionRec;

class TPvQjPrinterProvider {
public:
    static const QString& PdfPrinterName();
    // The PDF printer first, then the system's printers.
    static QStringList PrinterNames();
    // A printer for the options' printer (the default printer when none is named); throws when none
    // can be had or the PDF printer has no output file.
    static std::unique_ptr<QPrinter> NewPrinter(const TPvJPrintOptionRec& options);
};
