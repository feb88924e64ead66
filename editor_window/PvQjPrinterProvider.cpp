/*
 * Creates high-resolution printers from print options, choosing between file output and a system
 * printer by the printer's name. Failures are thrown here, before a QPrinter exists, so callers
 * get either a usable object they own or an exception.
 */
#include "editor_window/PvQjPrinterProvider.h"

#include "editor/PvJPrintOptionRec.h"
#include "editor/PvQjRVEditor.h"

#include <QPrinter>
#include <QPrinterInfo>

const QString& TPvQjPrinterProvider::PdfPrinterName()
{
    static const QString name = QStringLiteral("PDF");
    return name;
}

QStringList TPvQjPrinterProvider::PrinterNames()
{
    return QStringList{PdfPrinterName()} + QPrinterInfo::availablePrinterNames();
}

std::unique_ptr<QPrinter> TPvQjPrinterProvider::NewPrinter(const TPvJPrintOptionRec& options)
{
    // The PDF name is this class's own entry, so it is handled before the system is asked for a
    // printer.
    if (options.Printer == PdfPrinterName()) {
        if (options.OutputFile.isEmpty())
            throw EPvQjEditorError(QStringLiteral("The PDF printer needs an output file."));
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(options.OutputFile);
        return printer;
    }
    const QPrinterInfo info =
        options.Printer.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(options.Printer);
    // A null info covers both a missing default printer and an unknown name; the option tells
    // which message fits.
    if (info.isNull())
        throw EPvQjEditorError(options.Printer.isEmpty()
                                   ? QStringLiteral("No printer is installed.")
                                   : QStringLiteral("The printer \"%1\" is not available.").arg(options.Printer));
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}
