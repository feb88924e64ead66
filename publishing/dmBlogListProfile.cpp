/*
 * Keeps the blog-list profiles in one in-memory table and shows it to each view through a
 * controller holding its own clone cursor. LoadData refills the table from the store. SaveProfile
 * and DeleteProfile ask the store first and touch the table only when it agrees, then notify tells
 * the controllers. Rows are written through a separate process cursor, so looking for a row does
 * not move the views. The static functions work on a database passed to them and throw on failure,
 * while the members report failure in a result or as an empty list.
 */
#include "publishing/dmBlogListProfile.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "platform/data/DataCursor.h"
#include "publishing/frmPvJWizardBlogProfile.h"

#include <algorithm>

// The constructor does not set this pointer, so whoever creates the module has to assign it; the
// destructor clears it.
TdmBlogListProfile* dmBlogListProfile = nullptr;

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

namespace {
// Throws when the task library is absent, for the static functions; the member store() returns an
// empty pointer in the same case.
pv::IntfPtr<IPvQjDBTaskBlogList> blogListStore(TdmQessikDB& db)
{
    if (!db.DBTask())
        throw pv::fb::EDatabaseError(QStringLiteral("PvQjDBTask cannot be loaded."));
    return db.DBTask()->BlogList();
}

// Turns a refused store call into an exception that keeps the store's message and code.
void check(const TPvQjExecResultRec& r)
{
    if (r.Failed)
        throw pv::fb::EDatabaseError(r.Message, r.Code);
}

// These are the table's only columns. A group's blog lists are not among them and are read from
// the store when asked for.
const QString kId = QStringLiteral("ProfileId");
const QString kName = QStringLiteral("ProfileName");
const QString kType = QStringLiteral("ProfileType");
} // namespace

// --- controller ------------------------------------------------------------------------------

TPvJBlogListProfileDataController::TPvJBlogListProfileDataController(const pv::DataCursor& source)
    : m_cursor(std::make_unique<pv::DataCursor>(source, true, false))
{
    // Type comes first, so "All Blogs" with type 0 stands ahead of the user groups with type 2,
    // whatever their names.
    m_cursor->setIndexFieldNames(QStringLiteral("ProfileType;ProfileName"));
}

TPvJBlogListProfileDataController::~TPvJBlogListProfileDataController() = default;

int TPvJBlogListProfileDataController::GetCount() const
{
    return m_cursor->recordCount();
}

void TPvJBlogListProfileDataController::GetCurrentProfile(TPvJBlogListProfileRec& profile) const
{
    if (m_cursor->isEmpty())
        return;
    profile.ProfileId = m_cursor->asInteger(kId);
    profile.ProfileName = m_cursor->asString(kName);
    profile.ProfileType = std::int16_t(m_cursor->asInteger(kType));
    // Clearing first keeps a reused record from carrying the last profile's blog lists. Only a
    // type 2 row fills them again, with a store call each time and through the global module
    // pointer.
    profile.Ids.clear();
    if (profile.ProfileType == TdmBlogListProfile::kUserGroupKind && dmBlogListProfile)
        profile.Ids = dmBlogListProfile->GetProfileBlogLists(profile.ProfileId);
}

std::int64_t TPvJBlogListProfileDataController::GetCurrentProfileId() const
{
    // 0 means there is no current row; it cannot be mistaken for "All Blogs", whose id is -1.
    return m_cursor->isEmpty() ? 0 : m_cursor->asInteger(kId);
}

QString TPvJBlogListProfileDataController::GetCurrentProfileName() const
{
    return m_cursor->isEmpty() ? QString() : m_cursor->asString(kName);
}

bool TPvJBlogListProfileDataController::FindProfileByName(const QString& name, std::int64_t& profileId) const
{
    // When no row has the name, profileId keeps the value the caller gave it.
    const DataValue id = m_cursor->lookup(kName, {DataValue(name)}, kId);
    if (id.isNull())
        return false;
    profileId = id.toInt();
    return true;
}

bool TPvJBlogListProfileDataController::LocateProfile(std::int64_t profileId)
{
    return m_cursor->locate(kId, DataValue(qint64(profileId)));
}

void TPvJBlogListProfileDataController::SetMode(std::uint8_t mode)
{
    m_mode = mode;
    // Mode 0 filters on "ProfileType = 2", which hides "All Blogs" too. Other modes only switch
    // the filter off.
    if (mode == 0) {
        m_cursor->setFilter(QStringLiteral("ProfileType = %1").arg(TdmBlogListProfile::kUserGroupKind));
        m_cursor->setFiltered(true);
    } else {
        m_cursor->setFiltered(false);
    }
}

// --- module ----------------------------------------------------------------------------------

TdmBlogListProfile::TdmBlogListProfile()
    : m_table(pv::DataTable::create({DataField(kId, FieldType::LargeInt), DataField(kName, FieldType::WideString),
                                     DataField(kType, FieldType::Integer)}))
    , cdsBlogListProfile(std::make_unique<pv::DataCursor>(m_table))
    , cdsBlogListProfileProcess(std::make_unique<pv::DataCursor>(*cdsBlogListProfile, true, false))
{
}

TdmBlogListProfile::~TdmBlogListProfile()
{
    // The controllers go first, while the cursor they were cloned from still exists.
    m_controllers.clear();
    // Another instance may be the registered one, and its pointer must survive this destructor.
    if (dmBlogListProfile == this)
        dmBlogListProfile = nullptr;
}

pv::IntfPtr<IPvQjDBTaskBlogList> TdmBlogListProfile::store()
{
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return {};
    return dmQessikDB->DBTask()->BlogList();
}

void TdmBlogListProfile::disableControllers()
{
    // Each call needs a matching enableControllers over the same set of controllers, so none may
    // be added or freed in between.
    for (const auto& c : m_controllers)
        c->Cursor().disableControls();
}

void TdmBlogListProfile::enableControllers()
{
    for (const auto& c : m_controllers)
        c->Cursor().enableControls();
}

void TdmBlogListProfile::notify(int kind, std::int64_t profileId)
{
    // A handler may free its own controller: call over a copy of the live ones.
    std::vector<TPvJBlogListProfileDataController*> now;
    for (const auto& c : m_controllers)
        now.push_back(c.get());
    for (TPvJBlogListProfileDataController* c : now) {
        // The saved pointer is only compared with the live ones before use. If A's handler frees
        // B, B is no longer found and is skipped. A controller created by a handler does not hear
        // this notice.
        const bool alive = std::any_of(m_controllers.begin(), m_controllers.end(), [c](const auto& p) { return p.get() == c; });
        if (alive && c->OnChange)
            c->OnChange(kind, profileId);
    }
}

void TdmBlogListProfile::putRow(const TPvJBlogListProfileRec& profile)
{
    pv::DataCursor& c = *cdsBlogListProfileProcess;
    // The id decides between update and insert. An existing row only gets a new name; its type is
    // written once, on insert.
    if (c.locate(kId, DataValue(qint64(profile.ProfileId)))) {
        c.edit();
    } else {
        c.append();
        c.setValue(kId, DataValue(qint64(profile.ProfileId)));
        c.setValue(kType, DataValue(qint64(profile.ProfileType)));
    }
    c.setValue(kName, DataValue(profile.ProfileName));
    c.post();
}

void TdmBlogListProfile::LoadData()
{
    ++LoadCount;
    const pv::HourglassCursor wait;
    disableControllers();
    // Enables the controllers again on leaving the block, also when the store call throws.
    struct Enable {
        TdmBlogListProfile* m;
        ~Enable() { m->enableControllers(); }
    };
    {
        Enable enable{this};
        // The table is emptied before the store is asked, so without an open database it stays
        // empty, without "All Blogs" as well.
        m_table->emptyTable();
        if (pv::IntfPtr<IPvQjDBTaskBlogList> s = store()) {
            TPvQjExecResultRec r;
            TPvJBlogListProfileArray profiles = s->GetProfiles(r);
            // A failed read still leaves "All Blogs", which is appended next.
            if (r.Failed)
                profiles.clear();
            profiles.append({kAllBlogsProfileId, QStringLiteral("All Blogs"), 0, {}});
            for (const TPvJBlogListProfileRec& p : profiles)
                if (p.ProfileId >= -10000)
                    putRow(p);
        }
    }
    // Sent after the block has enabled the controls. The cursors go to their first rows
    // afterwards, so a row located by a handler does not stay current.
    notify(0, 0);
    cdsBlogListProfile->first();
    for (const auto& c : m_controllers)
        c->Cursor().first();
}

bool TdmBlogListProfile::SaveProfile(TPvJBlogListProfileRec& profile, TPvQjExecResultRec* result)
{
    TPvQjExecResultRec r;
    const pv::IntfPtr<IPvQjDBTaskBlogList> s = store();
    // The store may write a new id into the record. The old one is put back on failure and also
    // tells an added group from a changed one.
    const std::int64_t before = profile.ProfileId;
    if (!s) {
        r.Failed = true;
        r.Message = QStringLiteral("The database is not open.");
    } else {
        s->SaveProfile(profile, r);
    }
    if (result)
        *result = r;
    if (r.Failed) {
        profile.ProfileId = before;
        return false;
    }
    disableControllers();
    putRow(profile);
    enableControllers();
    // An id of 0 before the save gives kind 1 with the id the store assigned; an id such as 12
    // gives kind 2.
    notify(before == 0 ? 1 : 2, profile.ProfileId);
    return true;
}

bool TdmBlogListProfile::DeleteProfile(std::int64_t profileId, TPvQjExecResultRec* result)
{
    TPvQjExecResultRec r;
    if (const pv::IntfPtr<IPvQjDBTaskBlogList> s = store()) {
        s->DeleteProfile(profileId, r);
    } else {
        r.Failed = true;
        r.Message = QStringLiteral("The database is not open.");
    }
    if (result)
        *result = r;
    if (r.Failed)
        return false;
    // The row may be missing from the table; kind 3 is sent either way once the store has deleted
    // the profile.
    if (cdsBlogListProfileProcess->locate(kId, DataValue(qint64(profileId))))
        cdsBlogListProfileProcess->deleteRecord();
    notify(3, profileId);
    return true;
}

void TdmBlogListProfile::SaveCommunityVisibility(const QList<std::int64_t>& blogListIds)
{
    if (!dmQessikDB)
        return;
    // Failures are not inspected: the views keep what they show.
    try {
        // The static overload sends the kind 2 notice itself, because it is given the program's
        // own database here.
        SaveCommunityVisibility(*dmQessikDB, blogListIds);
    } catch (const pv::fb::EDatabaseError&) {
    }
}

QList<std::int64_t> TdmBlogListProfile::GetProfileBlogLists(std::int64_t profileId) const
{
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return {};
    TPvQjExecResultRec r;
    QList<std::int64_t> ids = dmQessikDB->DBTask()->BlogList()->GetProfileBlogLists(profileId, r);
    // An empty list can mean no blog lists, no open database or a failed read; the static overload
    // throws for the last two.
    return r.Failed ? QList<std::int64_t>() : ids;
}

TPvJBlogListProfileDataController* TdmBlogListProfile::NewProfileDataController()
{
    // The module owns the controller and the caller gets a plain pointer, valid until
    // FreeProfileDataController or the module's end. Growth of the vector does not move the
    // controller itself.
    m_controllers.push_back(std::make_unique<TPvJBlogListProfileDataController>(*cdsBlogListProfile));
    TPvJBlogListProfileDataController* c = m_controllers.back().get();
    c->Cursor().first();
    return c;
}

void TdmBlogListProfile::FreeProfileDataController(TPvJBlogListProfileDataController* controller)
{
    // Forgetting the shared pointer makes WizardController create a new controller next time
    // instead of returning a freed one.
    if (controller == m_wizardController)
        m_wizardController = nullptr;
    const auto it = std::find_if(m_controllers.begin(), m_controllers.end(), [controller](const auto& p) { return p.get() == controller; });
    if (it != m_controllers.end())
        m_controllers.erase(it);
}

TPvJBlogListProfileDataController* TdmBlogListProfile::WizardController()
{
    if (!m_wizardController) {
        m_wizardController = NewProfileDataController();
        m_wizardController->SetMode(0);
    }
    return m_wizardController;
}

int TdmBlogListProfile::runWizard(QWidget* owner, int mode)
{
    TfrmPvJWizardBlogProfile wizard(owner, this);
    return wizard.Execute(mode);
}

int TdmBlogListProfile::RunProfileWizard(QWidget* owner)
{
    return runWizard(owner, 0);
}

int TdmBlogListProfile::RunProfileWizardNew(QWidget* owner)
{
    return runWizard(owner, 1);
}

// --- store calls of other modules ------------------------------------------------------------

void TdmBlogListProfile::SaveCommunityVisibility(TdmQessikDB& db, const QList<std::int64_t>& blogListIds)
{
    TPvQjExecResultRec r;
    blogListStore(db)->SaveProfile(kVisibilityProfileId, QStringLiteral("WebJotaraVisibility"), kVisibilityProfileKind, blogListIds, r);
    check(r);
    // Controllers are told only when db is the program's own database, since the views do not show
    // the lists of another one.
    if (dmBlogListProfile && &db == dmQessikDB)
        dmBlogListProfile->notify(2, kVisibilityProfileId);
}

QList<std::int64_t> TdmBlogListProfile::GetProfileBlogLists(TdmQessikDB& db, std::int64_t profileId)
{
    TPvQjExecResultRec r;
    QList<std::int64_t> ids = blogListStore(db)->GetProfileBlogLists(profileId, r);
    check(r);
    return ids;
}

void TdmBlogListProfile::UpgradeVersion6007(TdmQessikDB& db)
{
    TPvQjExecResultRec r;
    const QList<std::int64_t> ids = blogListStore(db)->GetBlogListIds(1, r);
    check(r);
    // With no blog lists of kind 1, no visibility profile is written at all.
    if (!ids.isEmpty())
        SaveCommunityVisibility(db, ids);
}

void TdmBlogListProfile::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(6007, [](TdmQessikDB& db, int) { UpgradeVersion6007(db); });
}
