/*
 * Shows the toolkit's file dialog for three kinds of file, with one settings record per kind that
 * holds filters, default extension and start folder. The TPvJDialogs constructor fills the records
 * through the open dialog's setters, taking the folders from the system service. Execute and
 * ExecuteMulti both go through run, which reads the record of the kind and, after a pick, writes
 * the new folder back into it. Whoever holds the same open dialog object therefore shares the
 * remembered folders.
 */
#include "core/ui/PvJDialogs.h"
#include "core/binder/PvJBinders.h"

#include "core/binder/PvJDLLBinder.h"
#include "core/ui/UiContext.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

void TPvJWinBrowseDialog::GetSettings(std::uint8_t Kind, TPvQjWinBrowseDialogSettingsRec& Settings)
{
    // slot maps every Kind other than 1 and 2 to 0, so the index stays inside the three records;
    // Kind 7 reads the documents record.
    Settings = m_settings[slot(Kind)];
}

void TPvJWinBrowseDialog::SetSettings(std::uint8_t Kind, const TPvQjWinBrowseDialogSettingsRec& Settings)
{
    m_settings[slot(Kind)] = Settings;
}

QStringList TPvJWinBrowseDialog::FilterList(const TPvQjFileFilterItemArray& filters)
{
    QStringList list;
    for (const TPvQjFileFilterItemRec& f : filters) {
        QStringList masks = f.Mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // In Qt's matching "*.*" demands a dot and would hide files without an extension, hence
        // "*". Blanks around a mask are dropped, so "*.jpg; *.jpeg" named JPEG ends as "JPEG
        // (*.jpg *.jpeg)".
        for (QString& m : masks)
            m = m.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : m.trimmed();
        list.append(QStringLiteral("%1 (%2)").arg(f.Name, masks.join(QLatin1Char(' '))));
    }
    return list;
}

bool TPvJOpenDialog::Execute(std::uint8_t Kind, const QString& Title, const QString&, QString& FileName)
{
    QStringList files;
    // On cancel FileName keeps the caller's value.
    if (!run(Kind, Title, false, files))
        return false;
    FileName = files.first();
    return true;
}

bool TPvJOpenDialog::ExecuteMulti(std::uint8_t Kind, const QString& Title, const QString&, QStringList* Files)
{
    // Tested before the dialog opens, so the user is not asked for files that could not be handed
    // back.
    if (!Files)
        return false;
    QStringList files;
    if (!run(Kind, Title, true, files))
        return false;
    *Files = files;
    return true;
}

bool TPvJOpenDialog::run(std::uint8_t Kind, const QString& Title, bool multi, QStringList& files)
{
    // A reference, not a copy: the folder set at the end must reach the stored record.
    TPvQjWinBrowseDialogSettingsRec& settings = m_settings[slot(Kind)];
    QFileDialog dialog(QApplication::activeWindow(), Title, settings.InitialFolder);
    dialog.setObjectName(QStringLiteral("pvOpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = FilterList(settings.Filters);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    QString suffix = settings.DefaultExtension;
    // ".jpg" becomes "jpg"; the documents' "." becomes empty, which means no suffix is added.
    while (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // The test for an empty selection also protects the first() calls here and in Execute.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    files = dialog.selectedFiles();
    settings.InitialFolder = QFileInfo(files.first()).absolutePath() + QLatin1Char('/');
    return true;
}

namespace {

QString folderWithSlash(QString folder)
{
    // An empty folder stays empty, since a lone slash would mean the file system root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

TPvJDialogs::TPvJDialogs(pv::IntfPtr<IPvSystemService> systemService)
    : m_systemService(std::move(systemService))
{
    // The service may still be null after this, so each folder query below tests it and otherwise
    // leaves the folder empty.
    if (!m_systemService)
        BindSystemService(m_systemService);
    m_openDialog = pv::IntfPtr<IPvJOpenDialog>(new TPvJOpenDialog());

    QString folder;
    TPvQjWinBrowseDialogSettingsRec pictures;
    if (m_systemService)
        m_systemService->GetMyPicturesDir(folder);
    pictures.InitialFolder = folderWithSlash(folder);
    pictures.DefaultExtension = QStringLiteral(".jpg");
    pictures.Filters = {
        {QObject::tr("Supported Picture Formats"), QStringLiteral("*.png;*.gif;*.jpg;*.jpeg;*.bmp")},
        {QObject::tr("PNG"), QStringLiteral("*.png")},
        {QObject::tr("GIF"), QStringLiteral("*.gif")},
        {QObject::tr("JPEG"), QStringLiteral("*.jpg;*.jpeg")},
        {QObject::tr("Bitmaps"), QStringLiteral("*.bmp")},
    };
    m_openDialog->SetPictureSettings(pictures);

    // Cleared so that the pictures folder cannot carry over if the next query writes nothing.
    folder.clear();
    TPvQjWinBrowseDialogSettingsRec databases;
    if (m_systemService)
        m_systemService->GetDatabaseDir(folder);
    databases.InitialFolder = folderWithSlash(folder);
    databases.DefaultExtension = QStringLiteral(".pvqj");
    databases.Filters = {{QObject::tr("Jotara Jotara"), QStringLiteral("*.pvqj")}};
    m_openDialog->SetDatabaseSettings(databases);

    folder.clear();
    TPvQjWinBrowseDialogSettingsRec documents;
    if (m_systemService)
        m_systemService->GetPersonalDir(folder);
    documents.InitialFolder = folderWithSlash(folder);
    documents.DefaultExtension = QStringLiteral(".");
    documents.Filters = {{QObject::tr("All Files"), QStringLiteral("*.*")}};
    m_openDialog->SetDocumentSettings(documents);

    m_messageDialog.Title = pv::ui::applicationTitle();
}

TPvJDialogs::~TPvJDialogs() = default;
