/*
 * Keeps the one theme manager and spreads a chosen theme to the skin controller and to the
 * registered clients. The first GetThemeManager call creates the manager and loads the stored
 * theme. ApplyTheme is the full path: it selects in the skin manager, sets the skin, broadcasts to
 * the clients and saves the choice on request. Clients register in their constructor and leave in
 * their destructor, which lets a broadcast skip those that have gone.
 */
#include "core/ui/PvJObjThemeManager.h"
#include "core/ui/HourglassCursor.h"

#include "core/ui/PvSkinController.h"
#include "core/ui/PvSkinManager.h"
#include "core/ui/UiContext.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QCursor>

namespace {

const QString kSection = QStringLiteral("ThemeSettings");
const QString kThemeId = QStringLiteral("ThemeId");

TPvJObjThemeManager*& instance()
{
    static TPvJObjThemeManager* manager = nullptr;
    return manager;
}


} // namespace

TPvJObjThemeManager* TPvJObjThemeManager::GetThemeManager()
{
    if (!instance()) {
        // The pointer is set before LoadTheme, so code reached from the load that asks for the
        // manager gets this one instead of starting a second.
        instance() = new TPvJObjThemeManager();
        instance()->LoadTheme();
    }
    return instance();
}

TPvJObjThemeManager* TPvJObjThemeManager::Existing()
{
    return instance();
}

void TPvJObjThemeManager::FreeInstance()
{
    delete instance();
    // Cleared so that a later GetThemeManager builds a new manager; clients of the old one are not
    // carried over to it.
    instance() = nullptr;
}

TPvJObjThemeManager* GetThemeManager()
{
    return TPvJObjThemeManager::GetThemeManager();
}

TPvJObjThemeManager::TPvJObjThemeManager()
    : m_skinController(std::make_unique<pv::SkinController>())
{
    const QString iniFile = pv::ui::themeSettingsFile();
    // Without a settings file m_themeIni stays null: the stored id then reads as empty and saving
    // does nothing.
    if (!iniFile.isEmpty())
        m_themeIni = std::make_unique<pv::IniFile>(iniFile);
    m_skinManager = new TPvSkinManager(QStringLiteral("Sky Blue"));
    m_skinManager->addRef();
}

TPvJObjThemeManager::~TPvJObjThemeManager()
{
    // The skin manager is reference counted, so the reference taken in the constructor is
    // released, not deleted.
    m_skinManager->release();
}

QString TPvJObjThemeManager::ReadThemeId() const
{
    return m_themeIni ? m_themeIni->ReadString(kSection, kThemeId, QString()) : QString();
}

void TPvJObjThemeManager::LoadTheme()
{
    const QString id = ReadThemeId();
    RefreshThemes();
    // The stored choice: the theme whose file (or built-in skin) or name it gives; else the first.
    int index = 0;
    if (!id.isEmpty()) {
        const pv::TStringList themes = m_skinManager->GetThemes();
        for (int i = 0; i < themes.Count(); ++i) {
            // The theme's file is compared first, ignoring case; the name is tried only while
            // index is still 0.
            if (themes.ValueFromIndex(i).compare(id, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        // The test for more than 0 also rejects the -1 of a name not found, which leaves the first
        // theme chosen.
        if (index == 0 && themes.IndexOfName(id) > 0)
            index = themes.IndexOfName(id);
    }
    // Not saved, so falling back to the first theme does not overwrite the stored choice.
    ApplyTheme(index, false);
}

void TPvJObjThemeManager::RefreshThemes()
{
    m_skinManager->ScanThemeFolder(pv::ui::themeFolder());
}

int TPvJObjThemeManager::SelectTheme(int Index)
{
    const pv::TStringList themes = m_skinManager->GetThemes();
    const QString name = Index >= 0 && Index < themes.Count() ? themes.Names(Index) : QString();
    return m_skinManager->ApplyThemeByName(name);
}

int TPvJObjThemeManager::ApplyTheme(int Index, bool Save)
{
    const int count = m_skinManager->GetThemes().Count();
    // An index out of range selects the first theme. With an empty list the index is 0 too, and
    // SelectTheme then passes an empty name.
    m_themeIndex = Index >= 0 && Index <= count - 1 ? Index : 0;
    const int result = SelectTheme(m_themeIndex);
    // Read only after SelectTheme, because the info is taken from the skin manager's current
    // state.
    const TPvQjThemeInfoRec info = ThemeInfo();
    m_skinController->setSkin(info.SkinName, info);
    Broadcast(info);
    if (Save)
        SaveThemeId(info.ThemeFile);
    return result;
}

void TPvJObjThemeManager::GetThemeInfo(TPvQjThemeInfoRec& ThemeInfo) const
{
    ThemeInfo.SkinName = m_skinManager->GetSkinName();
    ThemeInfo.ThemeFile = m_skinManager->GetThemeFile();
    pv::setThemeColors(ThemeInfo, m_skinManager->CurrentColors());
}

TPvQjThemeInfoRec TPvJObjThemeManager::ThemeInfo() const
{
    TPvQjThemeInfoRec info;
    GetThemeInfo(info);
    return info;
}

void TPvJObjThemeManager::GetThemeNames(QStringList* Strings)
{
    if (!Strings)
        return;
    // The rescan can change the list, so indexes from an earlier call may no longer fit.
    RefreshThemes();
    Strings->clear();
    const pv::TStringList themes = m_skinManager->GetThemes();
    for (int i = 0; i < themes.Count(); ++i)
        Strings->append(themes.Names(i));
}

void TPvJObjThemeManager::SaveThemeByIndex(int Index)
{
    const pv::TStringList themes = m_skinManager->GetThemes();
    // An index out of range is ignored here, whereas ApplyTheme falls back to the first theme.
    if (Index >= 0 && Index < themes.Count())
        SaveThemeId(themes.ValueFromIndex(Index));
}

void TPvJObjThemeManager::SaveThemeId(const QString& Id)
{
    if (m_themeIni)
        m_themeIni->WriteString(kSection, kThemeId, Id);
}

void TPvJObjThemeManager::RegisterClient(TPvQjThemeClient* Client)
{
    // A client listed twice would get each theme twice.
    if (Client && !m_clients.contains(Client))
        m_clients.append(Client);
}

void TPvJObjThemeManager::UnregisterClient(TPvQjThemeClient* Client)
{
    m_clients.removeAll(Client);
}

void TPvJObjThemeManager::Broadcast(const TPvQjThemeInfoRec& ThemeInfo)
{
    pv::HourglassCursor wait;
    // A client may go away while another handles the change: walk a copy and skip the gone.
    const QList<TPvQjThemeClient*> clients = m_clients;
    for (TPvQjThemeClient* client : clients) {
        // The contains test must come first: a destroyed client has removed itself from m_clients,
        // and its pointer in the copy may not be followed.
        if (m_clients.contains(client) && client->Enabled)
            client->Apply(ThemeInfo);
    }
}

TPvQjThemeClient::TPvQjThemeClient()
{
    // Creates the manager if there is none yet. Registering does not deliver the current theme;
    // that takes ApplyCurrentTheme or the next broadcast.
    GetThemeManager()->RegisterClient(this);
}

TPvQjThemeClient::~TPvQjThemeClient()
{
    // Tests the bare pointer, because GetThemeManager would build a new manager for a client that
    // outlives the old one.
    if (instance())
        instance()->UnregisterClient(this);
}

void TPvQjThemeClient::Apply(const TPvQjThemeInfoRec& ThemeInfo)
{
    m_themeInfo = ThemeInfo;
    if (OnApplyTheme)
        OnApplyTheme(m_themeInfo);
}

void TPvQjThemeClient::ApplyCurrentTheme()
{
    // Goes straight to Apply, so it works even while Enabled is false.
    Apply(GetThemeManager()->ThemeInfo());
}

void TPvQjThemeClient::SelectTheme(int Index)
{
    TPvJObjThemeManager* manager = GetThemeManager();
    // Changes the skin manager's theme without a broadcast or a save; only this client is told.
    manager->SelectTheme(Index);
    Apply(manager->ThemeInfo());
}
