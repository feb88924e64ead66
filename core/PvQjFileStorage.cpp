/*
 * Maps fixed file and folder numbers to paths under one settings root and brings an older tree up
 * to the current layout. The constructor does the upkeep: it reads the stored layout version,
 * deletes either the files changed since then or the whole UI Settings tree, and stores the
 * current version. GetFilePath builds on GetFolder, so asking for a path also creates its folder.
 * The NavBar and ribbon methods take a file name instead of a number and do nothing when it is
 * empty.
 */
#include "core/PvQjFileStorage.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFile>

TPvQjFileStorage* PvQjFileStorage = nullptr;

namespace {

// A folder's number is its position here. Folder 0 is the parent of 1 to 5, so deleting it removes
// them too, while 6 and 7 under Data stay.
const char* const kFolders[TPvQjFileStorage::kFolderCount] = {
    "UI Settings/",          "UI Settings/Forms/",   "UI Settings/NavBar/", "UI Settings/Grid/",
    "UI Settings/Toolbar/",  "UI Settings/TreeList/", "Data/Version/",       "Data/Options/",
};

struct FileRow {
    int folder;
    const char* name;
};
// A file's number is its position, which kMigrations also uses, so a row inserted in the middle
// would make old migration steps delete the wrong files. Row 14 gives "UI
// Settings/Toolbar/MainRibbon.ini".
const FileRow kFiles[TPvQjFileStorage::kFileCount] = {
    {6, "VersionInfo.ini"},
    {7, "AppOption.ini"},
    {7, "DBLogin.ini"},
    {7, "Theme.ini"},
    {1, "GeneralForm.ini"},
    {1, "MyArticlesViews.ini"},
    {2, "MyArticlesNavBar.ini"},
    {2, "MyArticlesNavBarExt.ini"},
    {3, "MyArticlesGrid.ini"},
    {1, "MyPhotosViews.ini"},
    {2, "MyPhotosNavBar.ini"},
    {2, "MyPhotosNavBarExt.ini"},
    {2, "MyNotesNavBar.ini"},
    {2, "MyNotesNavBarExt.ini"},
    {4, "MainRibbon.ini"},
    {4, "MainRibbonExt.ini"},
    {1, "ArticleEditorOption.ini"},
    {4, "ArticleEditorRibbon.ini"},
    {2, "ArticleEditorNavBar.ini"},
    {2, "ArticleEditorNavBarExt.ini"},
    {4, "PhotoEditorRibbon.ini"},
    {2, "PhotoEditorNavBar.ini"},
    {2, "PhotoEditorNavBarExt.ini"},
    {4, "NoteEditorRibbon.ini"},
    {2, "NoteEditorNavBar.ini"},
    {2, "NoteEditorNavBarExt.ini"},
    {1, "NoteEditorOption.ini"},
    {7, "PluginSettings.dat"},
    {4, "SearchFormRibbon.ini"},
    {2, "SearchFormNavBar.ini"},
    {2, "SearchFormNavBarExt.ini"},
    {5, "BlogListViewTreeList.ini"},
    {4, "ArticleBrowserFormRibbon.ini"},
    {2, "ArticleBrowserFormNavBar.ini"},
    {2, "ArticleBrowserFormNavBarExt.ini"},
};

struct MigrationStep {
    int version;
    std::initializer_list<int> files;
};
// Pairs a layout version with the file numbers to delete on reaching it. A tree found at 135 runs
// the rows 136, 141 and 142, which removes AppOption.ini, ArticleEditorRibbon.ini and
// MainRibbon.ini.
const MigrationStep kMigrations[] = {
    {13, {25}},  {35, {27}},  {74, {29, 33}}, {76, {21}},  {92, {28}},  {110, {23, 24}},
    {113, {15}}, {116, {32}}, {117, {5}},     {120, {18}}, {122, {20}}, {127, {12, 10}},
    {133, {6}},  {134, {18}}, {135, {8}},     {136, {1}},  {141, {17}}, {142, {14}},
};

const QString kVersionSection = QStringLiteral("File Storage Info");
const QString kVersionKey = QStringLiteral("Version No");
const QString kNavBarSection = QStringLiteral("NavBar Extra");
const QString kRibbonSection = QStringLiteral("Ribbon Extra");

} // namespace

TPvQjFileStorage::TPvQjFileStorage(const QString& settingsRoot) : m_root(settingsRoot)
{
    if (!m_root.isEmpty() && !m_root.endsWith(QLatin1Char('/')))
        m_root += QLatin1Char('/');

    pv::IniFile versionFile(FilePath(0));
    m_foundVersion = versionFile.ReadInteger(kVersionSection, kVersionKey, 0);
    if (m_foundVersion == kLayoutVersion)
        return;
    if (m_foundVersion >= 1 && m_foundVersion < kLayoutVersion) {
        for (int v = m_foundVersion + 1; v <= kLayoutVersion; ++v)
            MigrateLayoutVersion(v);
    } else {
        // No tree yet, or one written by a newer layout: its form layouts cannot be trusted.
        DeleteUISettings();
    }
    // Written last, so a run that stops during the deletions finds the old version next time and
    // repeats them. The version file lies under Data, which DeleteUISettings does not touch.
    versionFile.WriteInteger(kVersionSection, kVersionKey, kLayoutVersion);
}

bool TPvQjFileStorage::GetFolder(int number, QString& path) const
{
    path.clear();
    if (number < 0 || number >= kFolderCount)
        return false;
    path = m_root + QString::fromLatin1(kFolders[number]);
    QDir().mkpath(path);
    return true;
}

bool TPvQjFileStorage::GetFilePath(int number, QString& path) const
{
    path.clear();
    if (number < 0 || number >= kFileCount)
        return false;
    QString folder;
    GetFolder(kFiles[number].folder, folder);
    path = folder + QString::fromLatin1(kFiles[number].name);
    return true;
}

QString TPvQjFileStorage::FilePath(int number) const
{
    QString path;
    GetFilePath(number, path);
    return path;
}

void TPvQjFileStorage::DeleteUISettings() const
{
    // With an empty root the path would be relative, and the recursive delete would hit a "UI
    // Settings" folder in the current directory.
    if (m_root.isEmpty())
        return;
    QDir(m_root + QString::fromLatin1(kFolders[0])).removeRecursively();
}

void TPvQjFileStorage::MigrateLayoutVersion(int version) const
{
    for (const MigrationStep& step : kMigrations) {
        if (step.version != version)
            continue;
        for (int file : step.files) {
            const QString path = FilePath(file);
            if (QFile::exists(path))
                QFile::remove(path);
        }
    }
}

void TPvQjFileStorage::ReadNavBarExtra(const QString& fileName, TPvQjNavBarExtraRec& rec) const
{
    if (fileName.isEmpty())
        return;
    pv::IniFile ini(fileName);
    // The values already in rec serve as defaults, so a missing key leaves its field as the caller
    // set it.
    rec.NavBarWidth = ini.ReadInteger(kNavBarSection, QStringLiteral("NavBarWidth"), rec.NavBarWidth);
    rec.NavBarCollapsed = ini.ReadBool(kNavBarSection, QStringLiteral("NavBarCollapsed"), rec.NavBarCollapsed);
}

void TPvQjFileStorage::WriteNavBarExtra(const QString& fileName, const TPvQjNavBarExtraRec& rec) const
{
    if (fileName.isEmpty())
        return;
    pv::IniFile ini(fileName, pv::IniFile::Mode::Memory);
    ini.WriteInteger(kNavBarSection, QStringLiteral("NavBarWidth"), rec.NavBarWidth);
    ini.WriteBool(kNavBarSection, QStringLiteral("NavBarCollapsed"), rec.NavBarCollapsed);
    ini.UpdateFile();
}

void TPvQjFileStorage::ReadRibbonActiveTab(const QString& fileName, int& index) const
{
    if (fileName.isEmpty())
        return;
    // A missing key sets index to 0 here; the caller's value survives only an empty file name.
    index = pv::IniFile(fileName).ReadInteger(kRibbonSection, QStringLiteral("ActiveTabIndex"), 0);
}

void TPvQjFileStorage::WriteRibbonActiveTab(const QString& fileName, int index) const
{
    if (fileName.isEmpty())
        return;
    pv::IniFile(fileName).WriteInteger(kRibbonSection, QStringLiteral("ActiveTabIndex"), index);
}
