/*
 * Lists printers, creates them from print options and finds file names for the PDF printer. The
 * PDF printer is an ordinary list entry told apart by its name. For it, ResolvePdfFile has to
 * supply an output file before NewPrinter is called, unless the options already hold one. The
 * settings file name is shared state behind a lock; the chosen printer name is kept without one.
 */
#include "editor/print/PvQjPrinterProvider.h"

#include "editor/PvJPrintOptionRec.h"
#include "editor/PvQjRVEditor.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace {

// Guards the settings file name and the reading and writing of that file. It is not recursive, so
// code holding it must not call PdfFolder or the two setters.
QMutex& settingsLock()
{
    static QMutex lock;
    return lock;
}

QString& settingsFile()
{
    static QString name;
    return name;
}

const QString kPrintSection = QStringLiteral("Print");
const QString kPdfFolder = QStringLiteral("PdfFolder");

// A title as a file name: no separators or control characters, no leading dot, not too long.
QString FileBaseName(const QString& title)
{
    // Simplifying first turns line breaks and tabs into single spaces, then each forbidden
    // character becomes an underscore: "a/b: c" gives "a_b_ c".
    QString name;
    for (QChar c : title.simplified()) {
        if (c.isPrint() && !QStringLiteral("/\\:*?\"<>|").contains(c))
            name.append(c);
        else
            name.append(QLatin1Char('_'));
    }
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Trimmed after the cut, which may fall just behind a space. A title of dots alone ends up
    // empty and becomes "Untitled".
    name = name.left(120).trimmed();
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

} // namespace

const QString& TPvQjPrinterProvider::PdfPrinterName()
{
    static const QString name = QStringLiteral("PDF file");
    return name;
}

QStringList TPvQjPrinterProvider::PrinterNames()
{
    return QStringList{PdfPrinterName()} + QPrinterInfo::availablePrinterNames();
}

QString TPvQjPrinterProvider::DefaultPrinterName()
{
    const QString name = QPrinterInfo::defaultPrinterName();
    return name.isEmpty() ? PdfPrinterName() : name;
}

namespace {
QString& currentPrinter()
{
    static QString name;
    return name;
}
} // namespace

// A chosen printer that has left the list gives way to the default, but its name stays stored, so
// it counts again once the printer returns.
QString TPvQjPrinterProvider::CurrentPrinterName()
{
    return currentPrinter().isEmpty() || !PrinterNames().contains(currentPrinter()) ? DefaultPrinterName()
                                                                                   : currentPrinter();
}

void TPvQjPrinterProvider::SetCurrentPrinterName(const QString& name)
{
    currentPrinter() = name;
}

// A negative index means the printer is given by name alone and skips the list check. With an
// index of 2, the third name in the present list must equal the options' printer.
std::unique_ptr<QPrinter> TPvQjPrinterProvider::NewPrinter(const TPvJPrintOptionRec& options)
{
    // The list may have changed since the printer was chosen: the index must still name it.
    if (options.PrinterIndex >= 0) {
        const QStringList names = PrinterNames();
        if (options.PrinterIndex >= names.size() || names.at(options.PrinterIndex) != options.Printer)
            throw EPvQjEditorError(QStringLiteral("The printer \"%1\" is not available.").arg(options.Printer));
    }
    // Dealt with before the system lookup, since this name belongs to the program and not to the
    // system.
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
    if (info.isNull())
        throw EPvQjEditorError(options.Printer.isEmpty()
                                   ? QStringLiteral("No printer is installed.")
                                   : QStringLiteral("The printer \"%1\" is not available.").arg(options.Printer));
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void TPvQjPrinterProvider::SetSettingsFile(const QString& fileName)
{
    QMutexLocker guard(&settingsLock());
    settingsFile() = fileName;
}

// The documents folder serves both when no settings file is set and when the file holds no folder.
QString TPvQjPrinterProvider::PdfFolder()
{
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QMutexLocker guard(&settingsLock());
    if (settingsFile().isEmpty())
        return fallback;
    const QString folder = pv::IniFile(settingsFile()).ReadString(kPrintSection, kPdfFolder, QString());
    return folder.isEmpty() ? fallback : folder;
}

// Unlike reading, writing has no fallback: without a settings file the folder could not be kept,
// so it throws.
void TPvQjPrinterProvider::SetPdfFolder(const QString& folder)
{
    QMutexLocker guard(&settingsLock());
    if (settingsFile().isEmpty())
        throw EPvQjEditorError(QStringLiteral("No settings file is set for the PDF folder."));
    pv::IniFile(settingsFile()).WriteString(kPrintSection, kPdfFolder, folder);
}

// Leaves the options untouched for other printers and when a file is already named.
void TPvQjPrinterProvider::ResolvePdfFile(TPvJPrintOptionRec& options)
{
    if (options.Printer != PdfPrinterName() || !options.OutputFile.isEmpty())
        return;
    const QString folder = PdfFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw EPvQjEditorError(QStringLiteral("The PDF folder \"%1\" cannot be written.").arg(folder));
    const QString base = FileBaseName(options.Title);
    const QDir dir(folder);
    // Tries "Trip.pdf", then "Trip (2).pdf", and so on up to 9999, so the search ends even in a
    // crowded folder.
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base + QStringLiteral(".pdf") : QStringLiteral("%1 (%2).pdf").arg(base).arg(n);
        QFile file(dir.filePath(name));
        // Creating the file exclusively reserves the name against a second entry of the same title.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The empty file stays behind as the reservation, and the printer later writes to that
            // name.
            options.OutputFile = file.fileName();
            return;
        }
        // Opening failed although no such file exists, so the folder is at fault and further
        // numbers would not help. A name already taken goes on to the next number.
        if (!file.exists())
            throw EPvQjEditorError(QStringLiteral("The PDF folder \"%1\" cannot be written.").arg(folder));
    }
    throw EPvQjEditorError(QStringLiteral("No free file name for \"%1\" in the PDF folder.").arg(base));
}
