/*
 * Reads and writes the program's settings as typed values in ini files: one class for recent
 * files, remembered passwords and sign-in, another for the application options. Both sit on a base
 * that turns an exception during a write into false, so a setter does not raise when its write
 * fails. The classes hold no copy of the values: a getter asks the ini layer and supplies its own
 * default for a missing key. Simple options come from three macros that build both accessors from
 * one row; fonts, alerts and the publish action have methods of their own.
 */
#include "core/PvQjFileDataUtils.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace {

// These strings are section names in users' files; changing one makes the values stored under it
// unreachable.
const QString kRecentDbList = QStringLiteral("Most Recent: List");
const QString kRecentDbOption = QStringLiteral("Most Recent: Option");
const QString kRecentBackupList = QStringLiteral("Recent Backup: List");
const QString kRecentBackupOption = QStringLiteral("Recent Backup: Option");
const QString kRememberPassword = QStringLiteral("Remember Password: ");
const QString kAutoSignIn = QStringLiteral("Auto Sign In");
const QString kBackupRestore = QStringLiteral("Backup Restore: ");

const QString kGeneral = QStringLiteral("General");
const QString kArticle = QStringLiteral("Article");
const QString kMyArticle = QStringLiteral("MyArticle");
const QString kBlog = QStringLiteral("Blog");
const QString kMicroBlog = QStringLiteral("MicroBlog");
const QString kMyOrganizer = QStringLiteral("MyOrganizer");
const QString kServices = QStringLiteral("Services");

constexpr int kDefaultMaxRecent = 5;

struct ActionRow {
    TPvQjActionAfterPublish value;
    const char* stored;
    const char* display;
};
// The rows are indexed by the enum's number further down, so their order and count must match the
// enum. The stored text goes to the file and is matched on reading, so only the display text may
// be reworded freely.
constexpr ActionRow kActionRows[] = {
    {TPvQjActionAfterPublish::None, "None", "None"},
    {TPvQjActionAfterPublish::CloseEditor, "CloseEditor", "Close Editor"},
    {TPvQjActionAfterPublish::ClearEditor, "ClearEditor", "Clear Editor"},
};

// Keeps the low seven bits, so byte options are stored as 0 to 127: 5 stays 5, 130 becomes 2.
int byte7(int value)
{
    return value & 0x7F;
}

} // namespace

TPvQjFileDataUtilsBase::TPvQjFileDataUtilsBase(const QString& fileName) : pv::IniFile(fileName) {}

bool TPvQjFileDataUtilsBase::WriteString(const QString& section, const QString& ident, const QString& value)
{
    // An exception of whatever type comes back as false, so a caller has one kind of failure to
    // test.
    try {
        return pv::IniFile::WriteString(section, ident, value);
    } catch (...) {
        return false;
    }
}

bool TPvQjFileDataUtilsBase::WriteInteger(const QString& section, const QString& ident, int value)
{
    try {
        return pv::IniFile::WriteInteger(section, ident, value);
    } catch (...) {
        return false;
    }
}

bool TPvQjFileDataUtilsBase::WriteBool(const QString& section, const QString& ident, bool value)
{
    try {
        return pv::IniFile::WriteBool(section, ident, value);
    } catch (...) {
        return false;
    }
}

// ---- login file

TPvQjFileDataUtilsLogin::TPvQjFileDataUtilsLogin(const QString& fileName) : TPvQjFileDataUtilsBase(fileName) {}

// False, with list untouched, means that the section is missing; a section without values gives
// true and an empty list. Entries keep the order in which ReadSection returns the keys, and empty
// values are skipped.
bool TPvQjFileDataUtilsLogin::ReadList(const QString& section, QStringList& list) const
{
    if (!SectionExists(section))
        return false;
    list.clear();
    for (const QString& key : ReadSection(section)) {
        const QString value = ReadString(section, key, QString());
        if (!value.isEmpty())
            list.append(value);
    }
    return true;
}

// Writes the entries under the keys 1, 2, 3 and so on, up to Max from optionSection. With seven
// entries and Max 5, keys 1 to 5 are written and the last two entries are dropped; a Max of 0 or
// less leaves the list empty.
void TPvQjFileDataUtilsLogin::WriteList(const QString& section, const QString& optionSection, const QStringList& list)
{
    const int max = ReadInteger(optionSection, QStringLiteral("Max"), kDefaultMaxRecent);
    // Without erasing first, a shorter list would leave old entries behind under the higher keys.
    EraseSection(section);
    for (int i = 0; i < list.size() && i < max; ++i)
        WriteString(section, QString::number(i + 1), list.at(i));
}

void TPvQjFileDataUtilsLogin::AddToList(const QString& section, const QString& optionSection, const QString& path)
{
    QStringList list;
    ReadList(section, list);
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(path, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            break;
        }
    }
    list.prepend(path);
    WriteList(section, optionSection, list);
}

bool TPvQjFileDataUtilsLogin::RemoveFromList(const QString& section, const QString& optionSection, const QString& path)
{
    QStringList list;
    ReadList(section, list);
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(path, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            WriteList(section, optionSection, list);
            return true;
        }
    }
    // Written back even without a match, which renumbers the keys and applies a lowered Max.
    WriteList(section, optionSection, list);
    return false;
}

bool TPvQjFileDataUtilsLogin::ReadRecentDatabases(QStringList& list) const { return ReadList(kRecentDbList, list); }
bool TPvQjFileDataUtilsLogin::ReadRecentBackups(QStringList& list) const { return ReadList(kRecentBackupList, list); }
void TPvQjFileDataUtilsLogin::AddRecentDatabase(const QString& path) { AddToList(kRecentDbList, kRecentDbOption, path); }
void TPvQjFileDataUtilsLogin::AddRecentBackup(const QString& path) { AddToList(kRecentBackupList, kRecentBackupOption, path); }
bool TPvQjFileDataUtilsLogin::RemoveRecentDatabase(const QString& path) { return RemoveFromList(kRecentDbList, kRecentDbOption, path); }
bool TPvQjFileDataUtilsLogin::RemoveRecentBackup(const QString& path) { return RemoveFromList(kRecentBackupList, kRecentBackupOption, path); }

// Key and default must stay the same as in WriteList, so that the limit reported is the one
// applied.
int TPvQjFileDataUtilsLogin::GetMaxRecentDatabases() const
{
    return ReadInteger(kRecentDbOption, QStringLiteral("Max"), kDefaultMaxRecent);
}

int TPvQjFileDataUtilsLogin::GetMaxRecentBackups() const
{
    return ReadInteger(kRecentBackupOption, QStringLiteral("Max"), kDefaultMaxRecent);
}

void TPvQjFileDataUtilsLogin::WriteRememberedPassword(const QString& path, const QString& enciphered)
{
    // A path has a section of its own. The text is stored as passed in; enciphering and
    // deciphering are left to the caller.
    WriteString(kRememberPassword + path, QStringLiteral("Password"), enciphered);
}

QString TPvQjFileDataUtilsLogin::ReadRememberedPassword(const QString& path) const
{
    return ReadString(kRememberPassword + path, QStringLiteral("Password"), QString());
}

void TPvQjFileDataUtilsLogin::DeleteRememberedPassword(const QString& path)
{
    EraseSection(kRememberPassword + path);
}

// All paths share one section here, with the path as the key; a path without an entry gives 0.
int TPvQjFileDataUtilsLogin::GetAutoSignIn(const QString& path) const { return ReadInteger(kAutoSignIn, path, 0); }
void TPvQjFileDataUtilsLogin::SetAutoSignIn(const QString& path, int value) { WriteInteger(kAutoSignIn, path, value); }
QString TPvQjFileDataUtilsLogin::GetRestoreTo() const { return ReadString(kBackupRestore, QStringLiteral("RestoreTo"), QString()); }
void TPvQjFileDataUtilsLogin::SetRestoreTo(const QString& folder) { WriteString(kBackupRestore, QStringLiteral("RestoreTo"), folder); }

// ---- application options

TPvQjFileDataUtilsAppOptions::TPvQjFileDataUtilsAppOptions(const QString& fileName) : TPvQjFileDataUtilsBase(fileName) {}

// The option's name is also its ini key, so renaming an option in the table loses the value users
// have stored.
#define PV_INT_OPTION(Name, Section, Default)                                                                     \
    int TPvQjFileDataUtilsAppOptions::Get##Name() const { return ReadInteger(Section, QStringLiteral(#Name), Default); } \
    void TPvQjFileDataUtilsAppOptions::Set##Name(int value) { WriteInteger(Section, QStringLiteral(#Name), value); }
// Only the setter masks the value; the getter returns the stored number unchanged, as an int.
#define PV_BYTE_OPTION(Name, Section, Default)                                                                    \
    int TPvQjFileDataUtilsAppOptions::Get##Name() const { return ReadInteger(Section, QStringLiteral(#Name), Default); } \
    void TPvQjFileDataUtilsAppOptions::Set##Name(std::uint8_t value) { WriteInteger(Section, QStringLiteral(#Name), byte7(value)); }
#define PV_BOOL_OPTION(Name, Section, Default)                                                                    \
    bool TPvQjFileDataUtilsAppOptions::Get##Name() const { return ReadBool(Section, QStringLiteral(#Name), Default); } \
    void TPvQjFileDataUtilsAppOptions::Set##Name(bool value) { WriteBool(Section, QStringLiteral(#Name), value); }

// A row gives the option, its section and the value for a missing key. MyArticleDataFilter, for
// example, is read from the section MyArticle and is 5 when absent, while
// SetMyArticleDataFilter(130) stores 2.
PV_INT_OPTION(StartupMode, kGeneral, 0)
PV_INT_OPTION(CloseMainFormAction, kGeneral, 0)
PV_INT_OPTION(BlogSignatureId, kGeneral, -1)
PV_INT_OPTION(BlogSignatureIconSize, kGeneral, 0)
PV_BOOL_OPTION(ShowContextLabel, kGeneral, true)
PV_BOOL_OPTION(SourceEditorWordWrap, kArticle, true)
PV_BYTE_OPTION(DefaultInsertPicAction, kArticle, 0)
PV_INT_OPTION(MyArticleArticleViewMode, kMyArticle, -1)
PV_BYTE_OPTION(MyArticleDataFilter, kMyArticle, 5)
PV_BYTE_OPTION(PostCommentDataFilter, kMyArticle, 5)
PV_BYTE_OPTION(BrowseAfterPublish, kBlog, 1)
PV_BYTE_OPTION(CloseEditorAfterPublish, kBlog, 0)
PV_INT_OPTION(MicroblogArchiveFriendFilter, kMicroBlog, -1)
PV_BOOL_OPTION(PinRecipient, kMicroBlog, true)
PV_INT_OPTION(MicroblogTweetBrowserCardPanelWidth, kMicroBlog, 280)
PV_INT_OPTION(MyOrganizerLastActiveView, kMyOrganizer, 0)
PV_INT_OPTION(MyOrganizerDayViewMinutes, kMyOrganizer, 30)
PV_BOOL_OPTION(MyOrganizerSchedulerResource, kMyOrganizer, true)

#undef PV_INT_OPTION
#undef PV_BYTE_OPTION
#undef PV_BOOL_OPTION

QString TPvQjFileDataUtilsAppOptions::GetCommunityServiceAddress() const
{
    // Trimmed on reading as well as on writing, since a value typed into the file by hand may
    // carry spaces; without an entry the address is empty.
    return ReadString(kServices, QStringLiteral("CommunityAddress"), QString()).trimmed();
}

void TPvQjFileDataUtilsAppOptions::SetCommunityServiceAddress(const QString& value)
{
    WriteString(kServices, QStringLiteral("CommunityAddress"), value.trimmed());
}

QString TPvQjFileDataUtilsAppOptions::GetContextMessageListAddress() const
{
    // An empty result, given to TPvLkContext as its list address, means that nothing is
    // downloaded.
    return ReadString(kServices, QStringLiteral("ContextMessageListAddress"), QString()).trimmed();
}

void TPvQjFileDataUtilsAppOptions::SetContextMessageListAddress(const QString& value)
{
    WriteString(kServices, QStringLiteral("ContextMessageListAddress"), value.trimmed());
}

void TPvQjFileDataUtilsAppOptions::SetAutoVersionUpdateCheckSP()
{
    // Takes no value: the flag can be switched on through this method but not off.
    WriteBool(kGeneral, QStringLiteral("AutoVersionUpdateCheckSP"), true);
}

void TPvQjFileDataUtilsAppOptions::SetMBlogFriendDisplayLayout(int value)
{
    WriteInteger(kGeneral, QStringLiteral("MBlogFriendDisplayLayout"), value);
}

void TPvQjFileDataUtilsAppOptions::SetMBlogStatusDisplayLayout(int value)
{
    WriteInteger(kGeneral, QStringLiteral("MBlogStatusDisplayLayout"), value);
}

void TPvQjFileDataUtilsAppOptions::SetMBlogStatusViewMode(int value)
{
    WriteInteger(kGeneral, QStringLiteral("MBlogStatusViewMode"), value);
}

void TPvQjFileDataUtilsAppOptions::SetShowHideMyOrganizerModule(bool value)
{
    WriteBool(kGeneral, QStringLiteral("ShowHideMyOrganizerModule"), value);
}

void TPvQjFileDataUtilsAppOptions::SetShowHideMyPhotoModule(bool value)
{
    WriteBool(kGeneral, QStringLiteral("ShowHideMyPhotoModule"), value);
}

QList<TPvQjStartupModeInfoRec> TPvQjFileDataUtilsAppOptions::GetStartupModes()
{
    return {{0, QStringLiteral("Management")}, {1, QStringLiteral("New Entry")}, {2, QStringLiteral("Start in Tray")}};
}

QString TPvQjFileDataUtilsAppOptions::DefaultArticleEditorFontName()
{
    // Font families can be queried only while a QGuiApplication exists; without one, as in a
    // console process, the answer is Arial.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QStringList families = QFontDatabase::families();
        // The order is the preference: with both installed, Segoe Print is returned.
        for (const char* name : {"Segoe Print", "Trebuchet MS"}) {
            if (families.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
                return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("Arial");
}

// The prefix selects the keys: ArticleEditor gives ArticleEditorFontName, ArticleEditorFontSize
// and ArticleEditorFontColor. A missing key falls back on its own, so a stored name can go with
// the default size of 10.
TPvQjDefaultFontInfoRec TPvQjFileDataUtilsAppOptions::ReadFont(const QString& prefix, const QString& defaultName) const
{
    TPvQjDefaultFontInfoRec font;
    font.Name = ReadString(kArticle, prefix + QStringLiteral("FontName"), defaultName);
    font.Size = ReadInteger(kArticle, prefix + QStringLiteral("FontSize"), 10);
    // The file holds an RGB number and not the colour's in-memory form; WriteFont does the reverse
    // conversion, so the two must change together.
    font.Color = pv::rgbToColor(std::uint32_t(ReadInteger(kArticle, prefix + QStringLiteral("FontColor"), 0)));
    return font;
}

void TPvQjFileDataUtilsAppOptions::WriteFont(const QString& prefix, const TPvQjDefaultFontInfoRec& font)
{
    WriteString(kArticle, prefix + QStringLiteral("FontName"), font.Name);
    WriteInteger(kArticle, prefix + QStringLiteral("FontSize"), font.Size);
    WriteInteger(kArticle, prefix + QStringLiteral("FontColor"), int(pv::colorToRgb(font.Color)));
}

TPvQjDefaultFontInfoRec TPvQjFileDataUtilsAppOptions::GetArticleEditorFont() const
{
    return ReadFont(QStringLiteral("ArticleEditor"), DefaultArticleEditorFontName());
}

void TPvQjFileDataUtilsAppOptions::SetArticleEditorFont(const TPvQjDefaultFontInfoRec& font)
{
    WriteFont(QStringLiteral("ArticleEditor"), font);
}

TPvQjDefaultFontInfoRec TPvQjFileDataUtilsAppOptions::GetSourceEditorFont() const
{
    return ReadFont(QStringLiteral("SourceEditor"), QStringLiteral("Courier New"));
}

void TPvQjFileDataUtilsAppOptions::SetSourceEditorFont(const TPvQjDefaultFontInfoRec& font)
{
    WriteFont(QStringLiteral("SourceEditor"), font);
}

// Returns the alert kind and overwrites maxCount, whatever it held before; missing keys give 2 and
// 3.
int TPvQjFileDataUtilsAppOptions::GetIncomingCommentAlert(int& maxCount) const
{
    maxCount = ReadInteger(kBlog, QStringLiteral("IncomingBlogMaxComment"), 3);
    return ReadInteger(kBlog, QStringLiteral("IncomingBlogCommentAlert"), 2);
}

void TPvQjFileDataUtilsAppOptions::SetIncomingCommentAlert(std::uint8_t kind, int maxCount)
{
    WriteInteger(kBlog, QStringLiteral("IncomingBlogCommentAlert"), byte7(kind));
    WriteInteger(kBlog, QStringLiteral("IncomingBlogMaxComment"), maxCount);
}

int TPvQjFileDataUtilsAppOptions::GetIncomingMessageAlert(int& maxCount) const
{
    // Same scheme as the comment alert, but with its own keys in another section, so the two are
    // set independently.
    maxCount = ReadInteger(kMicroBlog, QStringLiteral("IncomingMicroblogMaxMessage"), 3);
    return ReadInteger(kMicroBlog, QStringLiteral("IncomingMicroblogMessageAlert"), 2);
}

void TPvQjFileDataUtilsAppOptions::SetIncomingMessageAlert(std::uint8_t kind, int maxCount)
{
    WriteInteger(kMicroBlog, QStringLiteral("IncomingMicroblogMessageAlert"), byte7(kind));
    WriteInteger(kMicroBlog, QStringLiteral("IncomingMicroblogMaxMessage"), maxCount);
}

TPvQjActionAfterPublish TPvQjFileDataUtilsAppOptions::GetActionAfterPublish() const
{
    const QString text = ReadString(kMicroBlog, QStringLiteral("ActionAfterPublish"), QString());
    // The match ignores case, so "closeeditor" gives CloseEditor; a missing or unknown text ends
    // in ClearEditor, not None.
    for (const ActionRow& row : kActionRows) {
        if (text.compare(QLatin1String(row.stored), Qt::CaseInsensitive) == 0)
            return row.value;
    }
    return TPvQjActionAfterPublish::ClearEditor;
}

QString TPvQjFileDataUtilsAppOptions::GetActionAfterPublishText() const
{
    return QString::fromLatin1(kActionRows[int(GetActionAfterPublish())].display);
}

void TPvQjFileDataUtilsAppOptions::SetActionAfterPublish(TPvQjActionAfterPublish value)
{
    // value has to name one of the rows, as it indexes the table directly.
    WriteString(kMicroBlog, QStringLiteral("ActionAfterPublish"), QString::fromLatin1(kActionRows[int(value)].stored));
}
