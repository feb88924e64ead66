#pragma once
// The one way to a printer: the system's printers and the "PDF file" printer that writes one file per
// entry into the PDF folder ([Print] PdfFolder of the settings file, default the documents folder).
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;
struct TPvJPrintOptionRec;

class TPvQjPrinterProvider {
public:
    static const QString& PdfPrinterName();
    // The PDF printer first, then the system's printers; an index into this list is a printer index.
    static QStringList PrinterNames();
    // The name the system treats as its current printer (the PDF printer when there is none).
    static QString DefaultPrinterName();
    // The program's current printer: the system's default until one is chosen (main thread).
    static QString CurrentPrinterName();
    static void SetCurrentPrinterName(const QString& name);
    // A printer for the options' printer (the default printer when none is named); throws when none
    // can be had, when the printer index no longer names that printer or the PDF printer has no file.
    static std::unique_ptr<QPrinter> NewPrinter(const TPvJPrintOptionRec& options);

    // The settings file holding [Print] PdfFolder; empty: the default folder only.
    static void SetSettingsFile(const QString& fileName);
    static QString PdfFolder();
    static void SetPdfFolder(const QString& folder);
    // For the PDF printer without an output file: reserves a new file named after the title in the
    // PDF folder (an existing file is never overwritten); throws when the folder cannot be written.
    static void ResolvePdfFile(TPvJPrintOptionRec& options);
};
