/*
 * Keeps in-memory tables of upload targets and offers them to views through cursors. The complete
 * tree is filled from the online-album store, while the web album tree, the upload method list and
 * the blog media list are filled by SQL. The loaders read their source first and empty a table
 * only once the read has succeeded, so a failed read leaves the old rows in place. Controllers
 * share the complete tree's table but have their own cursors; a rebuild silences them, refills the
 * table, enables them again and then fires their change callbacks. Blog targets depend on the
 * article module's feature bits, so that module must exist before the trees are loaded.
 */
#include "photos/dmImageUploadMethod.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmMyArticle.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/dmPhotoAlbum.h"
#include "platform/data/DataCursor.h"

#include <QHash>
#include <QSet>
#include <exception>

TdmImageUploadMethod* dmImageUploadMethod = nullptr;

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;
namespace T = PvPhotoAlbumType;

// Compared exactly, case included, by applyDefaultName; a stored name that differs in one
// character is shown as an ordinary album.
const QString kDefaultAlbumMarker = QStringLiteral("PV_LK_DEFAULT_ALBUM");
const QString kDefaultAlbumName = QStringLiteral(":: Default ::");
const QString kRootName = QStringLiteral("Jotara");
const QString kTaskListName = QStringLiteral("Task List");

constexpr int kRootImage = 20;
constexpr int kTaskListImage = 78;
constexpr int kOtherServiceImage = 86;
constexpr int kWebAlbumImage = 93;
constexpr int kWebGroupImage = 156;
constexpr int kFTPAccountImage = 85;
constexpr int kFTPFolderImage = 92;
constexpr int kBlogAccountImage = 149;
constexpr int kBlogListImage = 151;
// The article library's blog-list feature bit for blogs that take media.
constexpr int kNewMediaFeature = 1;

// The order here is a contract: rows are appended as positional lists, and CompleteField indexes
// the same positions. A field added or moved here must be changed in the enum and in
// LoadOnlineAlbumTree too.
std::vector<DataField> completeTreeFields()
{
    return {DataField(QStringLiteral("Id"), FieldType::Integer),
            DataField(QStringLiteral("Pid"), FieldType::Integer),
            DataField(QStringLiteral("Name"), FieldType::WideString, 254),
            DataField(QStringLiteral("Permalink"), FieldType::WideMemo),
            DataField(QStringLiteral("AlbumType"), FieldType::Integer),
            DataField(QStringLiteral("ConfigAsWebAlbum"), FieldType::Boolean),
            DataField(QStringLiteral("Selection"), FieldType::Boolean),
            DataField(QStringLiteral("ServerAlbumId"), FieldType::WideString, 254),
            DataField(QStringLiteral("ImageIndex"), FieldType::Integer),
            DataField(QStringLiteral("HostId"), FieldType::Integer)};
}

// Also positional, but in a different order from the complete tree: here Name follows ImageIndex
// and the kind is called MethodType. Rows for one table can't be reused for the other.
std::vector<DataField> webAlbumTreeFields()
{
    return {DataField(QStringLiteral("ID"), FieldType::Integer),
            DataField(QStringLiteral("PID"), FieldType::Integer),
            DataField(QStringLiteral("ServerId"), FieldType::WideString, 254),
            DataField(QStringLiteral("MethodType"), FieldType::Integer),
            DataField(QStringLiteral("ImageIndex"), FieldType::Integer),
            DataField(QStringLiteral("Name"), FieldType::WideString, 254),
            DataField(QStringLiteral("Permalink"), FieldType::WideMemo),
            DataField(QStringLiteral("NodeVisible"), FieldType::WideString, 1),
            DataField(QStringLiteral("Selected"), FieldType::WideString, 1)};
}

// Field places of the complete tree.
enum CompleteField { cId, cPid, cName, cPermalink, cAlbumType, cConfig, cSelection, cServerAlbumId, cImageIndex, cHostId };
// Field places of the web album tree.
enum WebField { wId, wPid, wServerId, wMethodType, wImageIndex, wName, wPermalink, wNodeVisible, wSelected };

// Text of a column read from the database: blobs come as bytes.
QString dbText(const QVariant& v)
{
    // Null turns into an empty string here; callers that must tell null from blank text use
    // dbTextOrNull.
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray()).trimmed();
    return v.toString().trimmed();
}

DataValue dbTextOrNull(const QVariant& v)
{
    // A column holding just blanks becomes an empty string after trimming, not null, so null still
    // means that the database had no value.
    return v.isNull() ? DataValue() : DataValue(dbText(v));
}

bool isAccountType(int type)
{
    return type == T::PhotoAccount || type == T::FTPAccount || type == T::BlogAccount;
}

// Rows with the web album mark and the tick.
bool kindHasMarks(int type)
{
    switch (type) {
    case T::DefaultWebAlbum:
    case T::WebAlbum:
    case T::WebGroup:
    case T::DefaultFTPFolder:
    case T::FTPFolder:
    case T::BlogList: return true;
    default: return false;
    }
}

int blogFeatures(int id)
{
    // Without the article module the answer is 0, which has no feature bit set, so both trees then
    // leave out blog accounts and their lists.
    return dmMyArticle ? dmMyArticle->MasterController().GetBlogListFeatures(id) : 0;
}

int blogAccountImage(int id)
{
    // A missing article module and a negative icon index both end in the general blog account
    // image.
    const int image = dmMyArticle ? dmMyArticle->GetBlogListIconIndex(id) : -1;
    return image >= 0 ? image : kBlogAccountImage;
}

// The image of a node as its kind gives it.
int nodeImageOf(int type, int id, int hostId)
{
    switch (type) {
    case T::Root: return kRootImage;
    case T::TaskList: return kTaskListImage;
    case T::PhotoAccount: {
        // Host 1 gives image 140. A host without an image of its own gives -1 and falls back to
        // 86; this is also what photo accounts in the web album tree get, since BuildWebAlbumTree
        // passes host 0.
        const int image = TdmImageUploadMethod::GetServiceImageIndex(hostId);
        return image >= 0 ? image : kOtherServiceImage;
    }
    case T::DefaultWebAlbum:
    case T::WebAlbum: return kWebAlbumImage;
    case T::WebGroup: return kWebGroupImage;
    case T::FTPAccount: return kFTPAccountImage;
    case T::DefaultFTPFolder:
    case T::FTPFolder: return kFTPFolderImage;
    case T::BlogAccount: return blogAccountImage(id);
    case T::BlogList: return kBlogListImage;
    default: return -1;
    }
}

// A web album or FTP folder named with the default marker is the account's default one.
void applyDefaultName(int& type, QString& name)
{
    // Kind and name change together or not at all. A blog list or account that happens to carry
    // the marker keeps both its kind and its name.
    if (name != kDefaultAlbumMarker)
        return;
    if (type == T::WebAlbum)
        type = T::DefaultWebAlbum;
    else if (type == T::FTPFolder)
        type = T::DefaultFTPFolder;
    else
        return;
    name = kDefaultAlbumName;
}

// The account kind an album, folder or blog list hangs under.
int parentTypeOf(int type)
{
    // Default kinds map to the same account kind as ordinary ones, so the result is the same
    // before and after applyDefaultName. Kinds without an account give 0, and a key built from 0
    // matches no account.
    switch (type) {
    case T::DefaultWebAlbum:
    case T::WebAlbum:
    case T::WebGroup: return T::PhotoAccount;
    case T::DefaultFTPFolder:
    case T::FTPFolder: return T::FTPAccount;
    case T::BlogList: return T::BlogAccount;
    default: return 0;
    }
}

qint64 nodeKey(int type, int id)
{
    // Accounts of different kinds come from different tables and may share an id, so the kind
    // fills the upper 32 bits. Kind 3 with id 5 gives 3 * 4294967296 + 5 = 12884901893. The cast
    // to quint32 keeps a negative id from spreading its sign bits over the kind.
    return (qint64(type) << 32) | quint32(id);
}

void setTreeValue(pv::DataCursor& c, pv::RowId row, const QString& field, const DataValue& value)
{
    // A row the cursor can't reach is left out without a message, so no edit starts on whatever
    // row was current before.
    if (!c.gotoRow(row))
        return;
    c.edit();
    c.setValue(field, value);
    c.post();
}

} // namespace

// ---- the per-view controller

TPvLkOnlineAlbumDataController::TPvLkOnlineAlbumDataController(const std::shared_ptr<pv::DataTable>& tree)
    : m_rows(std::make_unique<pv::DataCursor>(tree)), m_accounts(std::make_unique<pv::DataCursor>(tree))
{
    m_rows->setIndexFieldNames(QStringLiteral("AlbumType;Name"));
    m_accounts->setIndexFieldNames(QStringLiteral("AlbumType;Name"));
    // An account whose ConfigAsWebAlbum is False is hidden. Null passes because
    // LoadOnlineAlbumTree sets an account to null as soon as one of its children is configured: an
    // FTP account with one folder in use shows, one with none does not.
    m_accounts->setFilter(QStringLiteral("AlbumType in (3, 7, 10) and ((ConfigAsWebAlbum is Null) or (ConfigAsWebAlbum = True))"));
    m_accounts->setFiltered(true);
}

TPvLkOnlineAlbumDataController::~TPvLkOnlineAlbumDataController() = default;

void TPvLkOnlineAlbumDataController::DisableControls()
{
    // Covers the view's rows; the cursor over the configured accounts goes on notifying.
    m_rows->disableControls();
}

void TPvLkOnlineAlbumDataController::EnableControls()
{
    m_rows->enableControls();
}

bool TPvLkOnlineAlbumDataController::Locate(int id)
{
    return m_rows->locate(QStringLiteral("Id"), DataValue(id));
}

void TPvLkOnlineAlbumDataController::SelectRoot()
{
    // -1 is the id LoadOnlineAlbumTree gives the fixed root row.
    Locate(-1);
}

int TPvLkOnlineAlbumDataController::SelectFirstAccount()
{
    if (m_accounts->isEmpty())
        return 0;
    // The first account is taken in the order of kind, then name. The account cursor and the
    // view's cursor have separate positions, so the id has to be carried over with Locate.
    m_accounts->first();
    const int id = int(m_accounts->asInteger(QStringLiteral("Id")));
    Locate(id);
    return id;
}

int TPvLkOnlineAlbumDataController::AccountCount() const
{
    return m_accounts->recordCount();
}

void TPvLkOnlineAlbumDataController::SaveWebAlbumChoice()
{
    // An earlier saved choice is replaced, not added to.
    m_choice.clear();
    const pv::DataTable& table = m_rows->table();
    // Walks the table itself and not the view, so marked rows that the view's own filter hides are
    // saved as well.
    for (const pv::RowId row : table.rowIds()) {
        const pv::DataRecord r = table.record(row);
        // The null test comes first because null means partly configured on an account, not
        // switched on.
        if (!r.isNull(QStringLiteral("ConfigAsWebAlbum")) && r.asBoolean(QStringLiteral("ConfigAsWebAlbum")))
            m_choice.append({int(r.asInteger(QStringLiteral("Id"))), int(r.asInteger(QStringLiteral("AlbumType")))});
    }
}

void TPvLkOnlineAlbumDataController::RestoreWebAlbumChoice()
{
    const pv::RowId focused = m_rows->currentRow();
    // A separate cursor without a filter reaches rows hidden in the view and leaves the view's own
    // position alone while values are written.
    pv::DataCursor c(m_rows->sharedTable());
    m_rows->disableControls();
    for (const pv::RowId row : c.viewRows()) {
        const pv::DataRecord r = c.table().record(row);
        const int type = int(r.asInteger(QStringLiteral("AlbumType")));
        // Accounts are passed over, so their null or False from the last load stays and is not
        // recomputed from the restored marks.
        if (!kindHasMarks(type) && type != 12)
            continue;
        // Kind and id are compared together, because an album and a folder may share an id. Rows
        // missing from the saved choice are written as False, so marks set since the save are
        // undone; saved pairs whose row is gone have no effect.
        const bool on = m_choice.contains({int(r.asInteger(QStringLiteral("Id"))), type});
        setTreeValue(c, row, QStringLiteral("ConfigAsWebAlbum"), DataValue(on));
    }
    m_rows->enableControls();
    // Falls back to the first row when nothing was focused or the view no longer shows the focused
    // row.
    if (focused == pv::kNoRow || !m_rows->gotoRow(focused))
        m_rows->first();
}

// ---- the module

TdmImageUploadMethod::TdmImageUploadMethod()
{
    // Tables are created once and afterwards emptied and refilled, never replaced, because the
    // cursors here and in the controllers are bound to these very objects.
    OnlineAlbumCompleteTreeTable = pv::DataTable::create(completeTreeFields());
    cdsOnlineAlbumCompleteTree = std::make_unique<pv::DataCursor>(OnlineAlbumCompleteTreeTable);
    cdsOnlineAlbumCompleteTree->setIndexFieldNames(QStringLiteral("AlbumType;Name"));
    cdsOnlineAlbumUpdate = std::make_unique<pv::DataCursor>(OnlineAlbumCompleteTreeTable);
    cdsConfiguredTargets = std::make_unique<pv::DataCursor>(OnlineAlbumCompleteTreeTable);
    // The id test drops the fixed rows -1 and -2 while letting through database ids and ids below
    // -10000. So -2 fails, 15 passes and -10001 passes, given that ConfigAsWebAlbum is null or
    // True.
    cdsConfiguredTargets->setFilter(
        QStringLiteral("(((Id < -10000) or (Id > 0)) and ((ConfigAsWebAlbum is Null) or (ConfigAsWebAlbum = True)))"));
    cdsConfiguredTargets->setFiltered(true);
    WebAlbumTreeTable = pv::DataTable::create(webAlbumTreeFields());
    cdsWebAlbumTree = std::make_unique<pv::DataCursor>(WebAlbumTreeTable);
    cdsWebAlbumTree->setIndexFieldNames(QStringLiteral("MethodType;Name"));
    cdsWebAlbumTree->setFilter(QStringLiteral("NodeVisible = 'Y'"));
    cdsWebAlbumTree->setFiltered(true);
    cdsWebAlbumTreeClone = std::make_unique<pv::DataCursor>(WebAlbumTreeTable);
    // Apart from hidden nodes this cursor leaves out the root and the task list, so
    // GetUploadMethodName finds no name for them.
    cdsWebAlbumTreeClone->setFilter(QStringLiteral("NodeVisible = 'Y' and ID > 0"));
    cdsWebAlbumTreeClone->setFiltered(true);
    UploadMethodTable = pv::DataTable::create({DataField(QStringLiteral("Id"), FieldType::Integer),
                                               DataField(QStringLiteral("MethodType"), FieldType::Integer),
                                               DataField(QStringLiteral("Name"), FieldType::WideString, 254)});
    cdsUploadMethod = std::make_unique<pv::DataCursor>(UploadMethodTable);
    cdsUIUploadMethod = std::make_unique<pv::DataCursor>(UploadMethodTable);
    NewMediaSupportTable = pv::DataTable::create({DataField(QStringLiteral("Id"), FieldType::Integer),
                                                  DataField(QStringLiteral("PID"), FieldType::Integer),
                                                  DataField(QStringLiteral("Name"), FieldType::WideString, 254),
                                                  DataField(QStringLiteral("NodeType"), FieldType::Integer),
                                                  DataField(QStringLiteral("ShowIt"), FieldType::WideString, 1)});
    cdsNewMediaSupport = std::make_unique<pv::DataCursor>(NewMediaSupportTable);
}

TdmImageUploadMethod::~TdmImageUploadMethod() = default;

pv::IntfPtr<IPvQjDBTaskOnlineAlbums> TdmImageUploadMethod::store() const
{
    // A store set from outside wins over the session's. The session's is asked for again on each
    // call, so a later sign-in is picked up; callers must expect an empty pointer before that.
    if (Store)
        return Store;
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return {};
    return PvQjOnlineAlbumsOf(pv::IntfPtr<IPvQjDBTask>(dmQessikDB->DBTask()));
}

void TdmImageUploadMethod::Refresh()
{
    // The three loaders do not read each other's tables, and each returns early by itself when its
    // source is not available.
    BuildWebAlbumTree();
    LoadUploadMethods();
    LoadOnlineAlbumTree();
}

void TdmImageUploadMethod::RefreshTrees()
{
    LoadOnlineAlbumTree();
    BuildWebAlbumTree();
}

void TdmImageUploadMethod::LoadOnlineAlbumTree()
{
    // Views are silenced before the table is touched, so that none redraws from a half-filled
    // tree.
    for (const auto& c : m_controllers)
        c->DisableControls();
    // The views come back whatever the store answered.
    struct Reenable {
        TdmImageUploadMethod& m;
        ~Reenable()
        {
            // Two loops on purpose: every view is live again before the first callback runs, so a
            // callback may look at other controllers. Callbacks must not add or remove
            // controllers, since that would change the vector being walked. They also fire when
            // the load gave up early and the rows are unchanged.
            for (const auto& c : m.m_controllers)
                c->EnableControls();
            for (const auto& c : m.m_controllers)
                if (c->OnChanged)
                    c->OnChanged();
        }
    } reenable{*this};

    const pv::IntfPtr<IPvQjDBTaskOnlineAlbums> albums = store();
    if (!albums)
        return;
    TPvQjExecResultRec result;
    const TPvLkOnlineAlbumDataArray rows = albums->GetOnlineAlbums(result);
    if (result.Failed)
        return;

    // From here on the old rows are lost, which is why the store and its result are checked above.
    pv::DataTable& table = *OnlineAlbumCompleteTreeTable;
    table.beginUpdate();
    table.emptyTable();
    // The store's rows hang below these two fixed nodes. The root has id -1 and parent 0, the task
    // list has id -2 and parent -1.
    table.appendRow({-1, 0, kRootName, DataValue(), T::Root, DataValue(), DataValue(), DataValue(), kRootImage, 0});
    table.appendRow({-2, -1, kTaskListName, DataValue(), T::TaskList, DataValue(), DataValue(), DataValue(), kTaskListImage, 0});
    // Remembers the row of each account read so far, so that a configured child can reach its
    // parent without a search.
    QHash<qint64, pv::RowId> accounts;
    for (const TPvLkOnlineAlbumDataRec& r : rows) {
        int type = r.AlbumType;
        // The feature is a bit, so other bits do not matter: 5 & 1 is 1 and keeps the account, 4 &
        // 1 is 0 and drops it. A blog list is judged by its parent's features, so it goes together
        // with its account.
        if (type == T::BlogAccount && !(blogFeatures(r.Id) & kNewMediaFeature))
            continue;
        if (type == T::BlogList && !(blogFeatures(r.Pid) & kNewMediaFeature))
            continue;
        QString name = r.Name;
        applyDefaultName(type, name);
        DataValue config;
        if (isAccountType(type)) {
            // The store's own Configured flag is not used for accounts; their state follows from
            // their children alone.
            config = DataValue(false);
        } else if (r.Configured) {
            config = DataValue(true);
            // An account with a configured child is neither on nor off.
            const auto parent = accounts.constFind(nodeKey(parentTypeOf(type), r.Pid));
            // Only accounts already read are found, so the store has to deliver an account before
            // its children. With the order reversed the account would stay False and be missing
            // from the configured accounts.
            if (parent != accounts.constEnd()) {
                // updateRow takes a full set of values, so the present ones are copied and just
                // the mark is changed.
                std::vector<DataValue> values(table.rowValues(*parent), table.rowValues(*parent) + table.fieldCount());
                values[cConfig] = DataValue();
                table.updateRow(*parent, std::move(values));
            }
        } else {
            config = DataValue(false);
        }
        // Null in Selection means that the node has no tick at all, while False is a tick that is
        // off.
        const bool plainNode = type == T::Root || type == T::TaskList || isAccountType(type);
        const pv::RowId row = table.appendRow({r.Id, r.Pid, name, r.Permalink, type, config, plainNode ? DataValue() : DataValue(false),
                                               r.ServerAlbumId, nodeImageOf(type, r.Id, r.HostId), r.HostId});
        if (isAccountType(type))
            accounts.insert(nodeKey(type, r.Id), row);
    }
    table.endUpdate();
}

void TdmImageUploadMethod::BuildWebAlbumTree()
{
    if (!dmQessikDB || !dmQessikDB->isConnected())
        return;
    struct Node {
        int id, pid;
        DataValue serverId;
        int type;
        QString name;
        DataValue permalink;
        QString visible;
        DataValue selected;
    };
    // Rows are gathered here first because visibility depends on other rows; the table is filled
    // when kinds, names and visibility are final.
    std::vector<Node> nodes;
    try {
        // The parts of the union must agree in column number and type, hence the casts on the
        // nulls and constants. The fourth column is the node's kind as a literal and has to match
        // the PvPhotoAlbumType constants it is compared with below. Accounts get parent -1, which
        // places them under the root row.
        const QList<QVariantList> rows = dmQessikDB->Select(QStringLiteral(
            "select cast(PQZJWPA_ID as integer), cast(-1 as integer), cast(null as varchar(50)), cast(3 as smallint), "
            "cast(PQZJWPA_NAME as varchar(254)), PQZJWPA_HOMEPAGE, cast('Y' as char(1)), cast(null as char(1)) from PV_QZJ_WEB_PHOTO_ACC "
            "union all select cast(PQZJWPAB_ID as integer), cast(PQZJWPAB_PQZJWPA_ID as integer), cast(PQZJWPAB_ALBUM_ID as varchar(50)), "
            "cast(5 as smallint), cast(PQZJWPAB_NAME as varchar(254)), PQZJWPAB_PERMALINK, cast('Y' as char(1)), cast('N' as char(1)) "
            "from PV_QZJ_WEB_PHOTO_ALBUM "
            "union all select cast(PQZJF_ID as integer), cast(-1 as integer), cast(null as varchar(50)), cast(7 as smallint), "
            "cast(PQZJF_NAME as varchar(254)), cast(null as blob sub_type 1), cast('Y' as char(1)), cast(null as char(1)) from PV_QZJ_FTP "
            "union all select cast(PQZJFD_ID as integer), cast(PQZJFD_PQZJF_ID as integer), cast(null as varchar(50)), cast(9 as smallint), "
            "cast(PQZJFD_NAME as varchar(254)), cast(null as blob sub_type 1), cast(PQZJFD_AS_WEB_ALBUM as char(1)), cast('N' as char(1)) "
            "from PV_QZJ_FTP_DIR "
            "union all select cast(PQZJBA_ID as integer), cast(-1 as integer), cast(null as varchar(50)), cast(10 as smallint), "
            "cast(PQZJBA_NAME as varchar(254)), PQZJBA_BLOG_URL, cast('Y' as char(1)), cast(null as char(1)) from PV_QZJ_BLOG_ACCOUNT "
            "union all select cast(PQZJBL_ID as integer), cast(PQZJBL_PQZJBA_ID as integer), cast(null as varchar(50)), cast(11 as smallint), "
            "cast(PQZJBL_NAME as varchar(254)), PQZJBL_URL, cast(PQZJBL_AS_WEB_ALBUM as char(1)), cast('N' as char(1)) "
            "from PV_QZJ_BLOG_LIST, PV_QZJ_BLOG_ACCOUNT where PQZJBL_PQZJBA_ID = PQZJBA_ID"));
        nodes.reserve(size_t(rows.size()));
        // An empty or null visibility flag counts as N, so a folder or blog list that was never
        // switched on stays hidden.
        for (const QVariantList& r : rows)
            nodes.push_back({r[0].toInt(), r[1].toInt(), dbTextOrNull(r[2]), r[3].toInt(), dbText(r[4]), dbTextOrNull(r[5]),
                             dbText(r[6]).isEmpty() ? QStringLiteral("N") : dbText(r[6]), dbTextOrNull(r[7])});
    } catch (const std::exception&) {
        return; // the old tree stays
    }

    // Blog accounts whose blogs take no media go, with their blog lists.
    QSet<int> droppedBlogAccounts;
    // The accounts are collected in a pass of their own, so the removal below does not depend on
    // whether a list comes before or after its account.
    for (const Node& n : nodes)
        if (n.type == T::BlogAccount && !(blogFeatures(n.id) & kNewMediaFeature))
            droppedBlogAccounts.insert(n.id);
    std::erase_if(nodes, [&](const Node& n) {
        // The kind is tested along with the id, because an FTP or photo account may have the same
        // number as a dropped blog account.
        return (n.type == T::BlogAccount && droppedBlogAccounts.contains(n.id)) || (n.type == T::BlogList && droppedBlogAccounts.contains(n.pid));
    });
    // An FTP or blog account shows while one of its folders or blog lists does.
    QSet<qint64> visibleParents;
    for (Node& n : nodes) {
        // Runs before the kind is tested, which is why the condition below names the default FTP
        // folder as well as the ordinary one.
        applyDefaultName(n.type, n.name);
        if ((n.type == T::DefaultFTPFolder || n.type == T::FTPFolder || n.type == T::BlogList) && n.visible == QLatin1String("Y"))
            visibleParents.insert(nodeKey(parentTypeOf(n.type), n.pid));
    }
    // Needs the finished set from the loop above. An FTP account with folders N and Y becomes Y;
    // one with just N folders, or with none, becomes N. Photo accounts keep the Y from the query.
    for (Node& n : nodes)
        if (n.type == T::FTPAccount || n.type == T::BlogAccount)
            n.visible = visibleParents.contains(nodeKey(n.type, n.id)) ? QStringLiteral("Y") : QStringLiteral("N");

    // The focused id must be read before the table is emptied. After the refill the first row is
    // taken if that node is gone or is now hidden by the filter.
    const DataValue focused = cdsWebAlbumTree->isEmpty() ? DataValue() : cdsWebAlbumTree->value(QStringLiteral("ID"));
    pv::DataTable& table = *WebAlbumTreeTable;
    table.beginUpdate();
    table.emptyTable();
    // Host 0 is passed because the query reads no host, so photo accounts get the general service
    // image.
    for (const Node& n : nodes)
        table.appendRow({n.id, n.pid, n.serverId, n.type, nodeImageOf(n.type, n.id, 0), n.name, n.permalink, n.visible, n.selected});
    table.appendRow({-1, 0, DataValue(), T::Root, kRootImage, kRootName, DataValue(), QStringLiteral("Y"), DataValue()});
    table.appendRow({-2, -1, DataValue(), T::TaskList, kTaskListImage, kTaskListName, DataValue(), QStringLiteral("Y"), DataValue()});
    table.endUpdate();
    if (focused.isNull() || !cdsWebAlbumTree->locate(QStringLiteral("ID"), focused))
        cdsWebAlbumTree->first();
}

void TdmImageUploadMethod::LoadUploadMethods()
{
    if (!dmQessikDB || !dmQessikDB->isConnected())
        return;
    QList<QVariantList> rows;
    try {
        // The three question marks are filled in order, one for each part of the union, so the
        // parameter list must follow any reordering of the parts.
        rows = dmQessikDB->Select(
            QStringLiteral("select cast(PQZJWPAB_ID as Integer) as Id, cast(? as Smallint) as MethodType, cast(PQZJWPAB_NAME as varchar(254)) as Name "
                           "from PV_QZJ_WEB_PHOTO_ALBUM union all select cast(PQZJF_ID as Integer) as Id, cast(? as Smallint) as MethodType, "
                           "cast(PQZJF_NAME as varchar(254)) as Name from PV_QZJ_FTP union all select cast(PQZJBL_ID as Integer) as Id, "
                           "cast(? as Smallint) as MethodType, cast(PQZJBL_NAME as varchar(254)) as Name from PV_QZJ_BLOG_LIST, "
                           "PV_QZJ_BLOG_ACCOUNT where PQZJBL_PQZJBA_ID = PQZJBA_ID and PQZJBA_NEW_MEDIA = 'Y'"),
            {T::WebAlbum, T::FTPFolder, T::BlogList});
    } catch (const std::exception&) {
        return;
    }
    UploadMethodTable->beginUpdate();
    UploadMethodTable->emptyTable();
    for (const QVariantList& r : rows)
        UploadMethodTable->appendRow({r[0].toInt(), r[1].toInt(), dbText(r[2])});
    UploadMethodTable->endUpdate();
}

void TdmImageUploadMethod::LoadBlogMediaSupport()
{
    if (!dmQessikDB || !dmQessikDB->isConnected())
        return;
    QList<QVariantList> rows;
    try {
        // NodeType is 0 for accounts and 1 for blog lists, bound in that order. Lists are read
        // just for accounts that take new media, so an account that does not can arrive without
        // children.
        rows = dmQessikDB->Select(
            QStringLiteral("select cast(PQZJBA_ID as Integer) as Id, cast(0 as Integer) as PID, cast(PQZJBA_NAME as varchar(254)) as Name, "
                           "cast(? as Integer) as NodeType, cast(null as char(1)) as ShowIt from PV_QZJ_BLOG_ACCOUNT union all "
                           "select cast(PQZJBL_ID as Integer) as Id, cast(PQZJBL_PQZJBA_ID as Integer) as PID, cast(PQZJBL_NAME as varchar(254)) as Name, "
                           "cast(? as Integer) as NodeType, cast(PQZJBL_AS_WEB_ALBUM as char(1)) as ShowIt from PV_QZJ_BLOG_LIST, "
                           "PV_QZJ_BLOG_ACCOUNT where PQZJBL_PQZJBA_ID = PQZJBA_ID and PQZJBA_NEW_MEDIA = 'Y'"),
            {0, 1});
    } catch (const std::exception&) {
        return;
    }
    pv::DataTable& table = *NewMediaSupportTable;
    table.beginUpdate();
    table.emptyTable();
    QList<int> accounts;
    QSet<int> withChildren;
    for (const QVariantList& r : rows) {
        const int id = r[0].toInt();
        const int pid = r[1].toInt();
        table.appendRow({id, pid, dbText(r[2]), r[3].toInt(), dbTextOrNull(r[4])});
        // The account part of the query sets PID to the constant 0, which is what tells accounts
        // from lists here.
        if (pid == 0)
            accounts.append(id);
        else
            withChildren.insert(pid);
    }
    // An account without blog lists that take media gets one placeholder child.
    int placeholder = -100000;
    for (const int account : accounts)
        if (!withChildren.contains(account))
            table.appendRow({--placeholder, account, QStringLiteral("::Not Supported::"), 2, DataValue()});
    table.endUpdate();
}

void TdmImageUploadMethod::setWebAlbumNodeVisible(int blogListId, bool visible)
{
    // An unfiltered cursor is needed: the module's own cursors hide nodes with NodeVisible N, and
    // those are the ones to be switched on. A blog list that is not in the tree is ignored.
    pv::DataCursor c(WebAlbumTreeTable);
    if (!c.locate(QStringLiteral("ID;MethodType"), {DataValue(blogListId), DataValue(T::BlogList)}))
        return;
    // Read now, since the cursor moves to the account's row further down.
    const int account = int(c.asInteger(QStringLiteral("PID")));
    c.edit();
    c.setValue(QStringLiteral("NodeVisible"), visible ? QStringLiteral("Y") : QStringLiteral("N"));
    c.post();
    // Counted after the post above, so the new value takes part. If an account has list 8 on and
    // list 9 off, switching 8 off leaves none visible and hides the account; switching 9 on keeps
    // it shown. This is the rule BuildWebAlbumTree applies, without reading the database again.
    bool anyVisible = false;
    for (const pv::RowId row : c.viewRows()) {
        const pv::DataRecord r = c.table().record(row);
        if (r.asInteger(QStringLiteral("MethodType")) == T::BlogList && r.asInteger(QStringLiteral("PID")) == account
            && r.asString(QStringLiteral("NodeVisible")) == QLatin1String("Y"))
            anyVisible = true;
    }
    if (!c.locate(QStringLiteral("ID;MethodType"), {DataValue(account), DataValue(T::BlogAccount)}))
        return;
    c.edit();
    c.setValue(QStringLiteral("NodeVisible"), anyVisible ? QStringLiteral("Y") : QStringLiteral("N"));
    c.post();
}

void TdmImageUploadMethod::SaveBlogMediaSupport()
{
    IPvQjDBTask* task = dmQessikDB ? dmQessikDB->DBTask() : nullptr;
    if (task) {
        const pv::IntfPtr<IPvQjDBTaskBlogList> blogLists = task->BlogList();
        const pv::DataTable& table = *NewMediaSupportTable;
        for (const pv::RowId row : table.rowIds()) {
            const pv::DataRecord r = table.record(row);
            // Accounts and placeholders have no flag to store.
            if (r.asInteger(QStringLiteral("NodeType")) != 1)
                continue;
            const int id = int(r.asInteger(QStringLiteral("Id")));
            // Anything other than Y, null included, is stored as off.
            const bool flag = r.asString(QStringLiteral("ShowIt")) == QLatin1String("Y");
            TPvQjExecResultRec result;
            blogLists->SetUseAsWebAlbum(id, flag, result);
            // The tree follows only what the store accepted; a refused list keeps its present
            // visibility.
            if (!result.Failed)
                setWebAlbumNodeVisible(id, flag);
        }
    }
    // Also fires when there was no session to save to, so a listener must not take it as proof
    // that something was stored.
    if (OnSaved)
        OnSaved();
}

void TdmImageUploadMethod::GetUploadMethodName(int id, int type, QString& name)
{
    // The kind must be the one held in the tree: a default album is found as DefaultWebAlbum, not
    // as WebAlbum. Hidden nodes give an empty name, as the clone's filter leaves them out.
    const DataValue v = cdsWebAlbumTreeClone->lookup(QStringLiteral("ID;MethodType"), {DataValue(id), DataValue(type)}, QStringLiteral("Name"));
    name = v.isNull() ? QString() : v.toString();
}

int TdmImageUploadMethod::GetServiceImageIndex(int serviceId)
{
    switch (serviceId) {
    case 1: return 140;
    case 2: return 141;
    case 3: return 139;
    case 4: return 138;
    default: return -1;
    }
}

bool TdmImageUploadMethod::HasConfiguredTargets() const
{
    // The cursor's filter does the work, so the answer follows the table without a separate flag
    // to maintain.
    return !cdsConfiguredTargets->isEmpty();
}

bool TdmImageUploadMethod::HasPhotoServiceAccount() const
{
    return cdsOnlineAlbumCompleteTree->find(QStringLiteral("AlbumType"), {DataValue(T::PhotoAccount)}) >= 0;
}

bool TdmImageUploadMethod::FindPhotoAccountNode(const QString& name, int& id)
{
    // Cleared first, so that a failed search does not leave the caller's old id standing.
    id = 0;
    pv::LocateOptions options;
    options.caseInsensitive = true;
    const int at = cdsOnlineAlbumCompleteTree->find(QStringLiteral("AlbumType;Name"), {DataValue(T::PhotoAccount), DataValue(name)}, options);
    if (at < 0)
        return false;
    // The find result is a position in the cursor's order, not an id, so the Id column is read at
    // that position.
    id = int(cdsOnlineAlbumCompleteTree->valueAt(at, cId).toInt());
    return true;
}

bool TdmImageUploadMethod::RemoveTarget(int id, const QString& name, int type)
{
    if (type == T::PhotoAccount) {
        // A photo account is really deleted, whereas the kinds below just lose their web album
        // mark.
        if (AskYesNo(QStringLiteral("Are you sure you want to remove \"%1\" ?").arg(name)) != kMrYes || !dmPhotoAlbum)
            return false;
        try {
            dmPhotoAlbum->DeletePhotoAccount(id);
        } catch (const std::exception& e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
            return false;
        }
        return true;
    }
    const bool account = type == T::FTPAccount || type == T::BlogAccount;
    // Photo albums, web groups and the fixed nodes are turned away before any question is asked.
    if (!account && type != T::DefaultFTPFolder && type != T::FTPFolder && type != T::BlogList)
        return false;
    if (AskYesNo(QStringLiteral("Are you sure that you want to stop using \"%1\" as web album?").arg(name)) != kMrYes)
        return false;
    const pv::IntfPtr<IPvQjDBTaskOnlineAlbums> albums = store();
    if (!albums)
        return true;
    // An account has no mark of its own to clear, so it is replaced by its configured children.
    // The parent kind is compared as well as Pid: with FTP account 4 and blog account 4 both
    // present, removing one must not touch the other's children.
    std::vector<std::pair<int, int>> targets;
    if (account) {
        const pv::DataTable& table = *OnlineAlbumCompleteTreeTable;
        for (const pv::RowId row : table.rowIds()) {
            const pv::DataRecord r = table.record(row);
            const int childType = int(r.asInteger(QStringLiteral("AlbumType")));
            if (r.asInteger(QStringLiteral("Pid")) == id && parentTypeOf(childType) == type && !r.isNull(QStringLiteral("ConfigAsWebAlbum"))
                && r.asBoolean(QStringLiteral("ConfigAsWebAlbum")))
                targets.emplace_back(int(r.asInteger(QStringLiteral("Id"))), childType);
        }
    } else {
        targets.emplace_back(id, type);
    }
    // The caller reloads the trees, which then show what was stored; a refusal is told.
    QString failure;
    for (const auto& [targetId, targetType] : targets) {
        TPvQjExecResultRec result;
        // A refusal does not end the loop, so the remaining targets are still switched off; the
        // first message is kept and shown once at the end.
        albums->SetUseAsWebAlbum(targetId, std::uint8_t(targetType), result, false);
        if (result.Failed && failure.isEmpty())
            failure = result.Message;
    }
    if (!failure.isEmpty())
        ShowErrorMessage(failure);
    return true;
}

TPvLkOnlineAlbumDataController* TdmImageUploadMethod::NewController()
{
    // The returned pointer stays valid when the vector grows, because growth moves the owning
    // pointers and not the controllers. A new controller sees the rows already loaded, since it
    // shares the table.
    m_controllers.push_back(std::make_unique<TPvLkOnlineAlbumDataController>(OnlineAlbumCompleteTreeTable));
    return m_controllers.back().get();
}

void TdmImageUploadMethod::RemoveController(TPvLkOnlineAlbumDataController* controller)
{
    // Destroys the controller, so the caller's pointer and any cursor reference taken from it end
    // here. A pointer that is not in the list changes nothing.
    std::erase_if(m_controllers, [&](const auto& c) { return c.get() == controller; });
}
