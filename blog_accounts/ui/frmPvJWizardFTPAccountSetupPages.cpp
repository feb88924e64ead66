// The web album account wizard's pages: their controls, texts and buttons, the three grids
// (accounts, services, albums) and the online-storage tree.
#include "blog_accounts/ui/frmPvJWizardFTPAccountSetup.h"

#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "core/dmImages.h"
#include "core/ui/PvQjWizardPageBuilder.h"
#include "core/ui/PvSkinController.h"
#include "foundation/PvLinkOpener.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/framOnlineAlbum.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"

#include <QBoxLayout>
#include <QColor>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeView>

// Named: the unity build puts this file beside the blog account wizard's pages.
namespace webalbumpages {

using W = TfrmPvJWizardFTPAccountSetup;

// One row per page. PageInfo compares page with the page it is asked for and converts both strings
// with fromLatin1, so the texts must stay within Latin-1.
struct AlbumPageText {
    int page;
    const char* title;
    const char* description;
};

// The rows need no particular order because PageInfo scans the whole table. A page without a row
// gets an empty title and description, and if a page had two rows the later one would win, since
// the scan does not stop at a match.
const AlbumPageText kAlbumPageTexts[] = {
    {W::pgMain, "Web Album Account Setup", "Configure web album for photos to be published and shared online"},
    {W::pgSelectPhotoSharingSetup, "Web Album Account Setup", "Add, configure or remove web album account"},
    {W::pgSelectPhotoShareAccount, "Existing Web Album Accounts", "Choose an account for configuration"},
    {W::pgPhotoServiceInfo, "Web Album Account Properties", "Specify web album account details such as login credentials"},
    {W::pgPhotoServiceType, "Supported Service Provider", "Select a web album service provider"},
    {W::pgAuthorization, "Authorization Required", "Jotara needs your permission to manage your web album account"},
    {W::pgCompleteAuthorize, "Web Browser Launched", "Sign in to your account via web browser to complete authorization"},
    {W::pgProcessing, "Requesting Service", "Connecting to server..."},
    {W::pgPhotoAlbumList, "Web Album List", "This is the list of web album"},
    {W::pgPhotoServiceConfigureType, "Configure Web Album Account", "View or change the settings of existing web album account"},
    {W::pgOnlineStorageOption, "Online Storage As Web Album", "Select online storage that you want to serve as web album"},
    {W::pgVerifySuccess, "Update Successful", "Your web album account info has been successfully updated"},
    {W::pgBackupPhotoSkipOrNext, "Back Up Photos", "Retrieve previously shared photos for local backup"},
};

// Caption kinds of the base wizard: Next 1 "&Next", 2 "&Finish"; Cancel 1 "&Close", 2 "&Cancel", 3 "&Skip".
TPvQjBackButtonPropertiesRec pageButton(bool enabled, std::uint8_t kind)
{
    return PvQjWizardButton(enabled, kind);
}

// Turns a service id into its 16x16 icon. A service without an image, a missing dmImages or an
// index outside the list gives an empty icon, so the cell stays blank.
QIcon serviceIcon(int serviceId)
{
    const int image = TdmImageUploadMethod::GetServiceImageIndex(serviceId);
    // The order of the tests matters: dmImages must be known to exist before its image list is
    // asked about the index.
    if (image < 0 || !dmImages || !dmImages->cximgl16x16.isValidIndex(image))
        return {};
    return QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(image)));
}

// A grid over a cursor: a service icon column (the cell holds the service id), link columns (blue
// when they lead to a web address) and a delete-button column.
class GridModel : public pv::DataTableModel {
public:
    // fields and headers run in parallel: the field at position 2 fills column 2 under the header
    // at position 2. IconColumn, DeleteColumn and the keys of Links count in the same positions.
    GridModel(pv::DataCursor& cursor, const QStringList& fields, QStringList headers, QObject* parent)
        : pv::DataTableModel(cursor, fields, parent), m_headers(std::move(headers))
    {
    }
    // -1 matches no column of a valid index, so a grid that leaves this or DeleteColumn unset has
    // no such column.
    int IconColumn = -1;
    int DeleteColumn = -1;
    // Link column -> the field that holds its address.
    QHash<int, QString> Links;

    // Finds the row through its row id in the cursor's table and not through the cursor's current
    // row, so the mouse can hover over other rows without moving the cursor. A column that is no
    // link gives an empty string. The address field need not be the one the cell shows, but it
    // must exist in the table, or the lookup throws.
    QString address(const QModelIndex& index) const
    {
        const auto it = Links.constFind(index.column());
        if (it == Links.constEnd())
            return {};
        const pv::DataTable& table = cursor().table();
        return table.value(rowId(index.row()), table.fieldIndexOrThrow(it.value())).toString().trimmed();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the horizontal captions come from the list. A column beyond its end gets an empty
        // caption and not an out-of-range access.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section < m_headers.size() ? m_headers.at(section) : QString();
        return pv::DataTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Without the editable flag the cells stay read-only, whatever edit triggers a view has.
        // Enabled and selectable are needed for the row to become current.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (index.column() == IconColumn) {
            // The service id is the cell's display value, so it is fetched with DisplayRole even
            // though the view asked for the decoration.
            if (role == Qt::DecorationRole)
                return serviceIcon(int(pv::DataTableModel::data(index, Qt::DisplayRole).toInt()));
            // The empty text keeps the raw service id from being painted beside the icon. The
            // remaining roles get no value in this column.
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        }
        // The field behind this column is not shown: each row gets the same cross, centred, with a
        // tooltip. The field only gives the column a place in the model.
        if (index.column() == DeleteColumn) {
            if (role == Qt::DisplayRole)
                return QStringLiteral("\u2716");
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
            if (role == Qt::ToolTipRole)
                return QStringLiteral("Remove");
            return {};
        }
        // A link that leads somewhere is blue; one without an address is greyed.
        if (role == Qt::ForegroundRole && Links.contains(index.column()))
            return pv::isWebAddress(address(index)) ? QColor(0, 0, 255) : QColor(0x99, 0x99, 0x99);
        return pv::DataTableModel::data(index, role);
    }

private:
    QStringList m_headers;
};

// The grid's mouse: the hand over a link that leads somewhere, a left press on it opens it, on a
// delete button runs onDelete after the click; a double click elsewhere runs onDouble.
class GridMouse : public QObject {
public:
    // The grid becomes the parent, so Qt deletes the filter together with it. That is why
    // BuildPages can create one with new and keep no pointer.
    GridMouse(QTableView* grid, GridModel* model, std::function<void()> onDouble, std::function<void()> onDelete = {})
        : QObject(grid), m_grid(grid), m_model(model), m_onDouble(std::move(onDouble)), m_onDelete(std::move(onDelete))
    {
        // Without tracking, Qt sends move events only while a button is held, and the hand would
        // not appear on a plain hover.
        grid->setMouseTracking(true);
        // An item view receives its mouse events on the viewport, so a filter on the grid itself
        // would miss them.
        grid->viewport()->installEventFilter(this);
    }

protected:
    // Returning true keeps an event from the table. Leaving the switch with break hands it on, so
    // the table still does its usual selecting for presses that are neither on a link nor on a
    // delete button.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_grid->viewport())
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::MouseMove: {
            // The event position is in viewport coordinates, which is what indexAt expects. Below
            // the last row the index is invalid and the arrow is shown.
            const QModelIndex index = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            const bool link = index.isValid() && pv::isWebAddress(m_model->address(index));
            m_grid->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
            break;
        }
        case QEvent::Leave:
            m_grid->viewport()->setCursor(Qt::ArrowCursor);
            break;
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_grid->indexAt(e->position().toPoint());
            if (e->button() != Qt::LeftButton || !index.isValid())
                break;
            // Presses on links and delete buttons are swallowed below, so the table would not
            // select the row itself. Making it current here also moves the cursor through
            // followCursor, so the cursor is on the clicked row before onDelete runs.
            m_grid->setCurrentIndex(index);
            if (m_model->Links.contains(index.column())) {
                // OpenLink drops an address that is not a web address, so a press on a greyed link
                // only selects the row. The press counts as handled either way.
                W::OpenLink(m_model->address(index));
                return true;
            }
            // Both conditions guard the delete action: the accounts grid keeps this column hidden
            // outside remove mode, and the other grids pass no onDelete. If either fails, the
            // press goes on to the table as a normal one.
            if (index.column() == m_model->DeleteColumn && !m_grid->isColumnHidden(index.column()) && m_onDelete) {
                // After the click has been handled: the question box must not run inside it.
                QPointer<QObject> self(this);
                // The queued call carries its own copy of the callback, and the guarded pointer
                // skips it if the filter has gone with its grid in the meantime.
                QMetaObject::invokeMethod(this, [self, fn = m_onDelete] { if (self) fn(); }, Qt::QueuedConnection);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick: {
            const QModelIndex index = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // The first press of a double click has already opened the link or queued the removal.
            // Swallowing the second one keeps it from also running onDouble, which on the accounts
            // and services grids would move on to the next page. A double click outside the rows
            // is dropped here too.
            if (!index.isValid() || m_model->Links.contains(index.column()) || index.column() == m_model->DeleteColumn)
                return true;
            if (m_onDouble)
                m_onDouble();
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Neither pointer is owned. BuildPages makes the grid the parent of both the model and this
    // filter, so they live and go together.
    QTableView* m_grid;
    GridModel* m_model;
    std::function<void()> m_onDouble;
    std::function<void()> m_onDelete;
};

// Sets what the three grids share: read-only, one whole row selected at a time, no grid lines and
// no row numbers. Column widths are left to the caller, because the header has no sections until a
// model is attached.
QTableView* newGrid(QWidget* parent, const char* name)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(false);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setHighlightSections(false);
    return grid;
}

// The grid's current row follows its cursor and the cursor the grid.
void followCursor(QTableView* grid, GridModel* model)
{
    // Must run after setModel, since that call creates the selection model connected here. A later
    // setModel would bring a new selection model that has no such link. This covers the way from
    // grid to cursor; showCursorRow does the other way when a page is shown.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid, [model](const QModelIndex& current) {
        // The current index turns invalid when the grid loses its rows, for example on a model
        // reset. The cursor is then left where it is.
        if (current.isValid())
            model->cursor().gotoRow(model->rowId(current.row()));
    });
}

// Selects the row the cursor stands on. It is not triggered by cursor moves, so a page that
// changes the cursor has to call it afterwards.
void showCursorRow(QTableView* grid)
{
    // The cast also gives null when the grid has no model at all, as with the accounts and albums
    // grids when dmPhotoAlbum is missing.
    auto* model = dynamic_cast<GridModel*>(grid->model());
    if (!model || model->cursor().isEmpty()) {
        grid->clearSelection();
        return;
    }
    const int row = model->rowOf(model->cursor().currentRow());
    // Any visible column would do, since selection covers the whole row. Column 1 exists in all
    // three grids and is not hidden in any of them. Setting it fires currentRowChanged, which
    // sends the cursor to the row it is already on.
    if (row >= 0)
        grid->setCurrentIndex(model->index(row, 1));
}

class AlbumPageBuilder : public TPvQjWizardPageBuilder {
public:
    explicit AlbumPageBuilder(W& w) : TPvQjWizardPageBuilder(w), w(w) {}

    // Page texts are plain: an account name in them must not turn into markup.
    QLabel* text(QVBoxLayout* l, const QString& s, const char* name)
    {
        // The qualified name is required: an unqualified call would find this method again and
        // recurse without end.
        QLabel* label = TPvQjWizardPageBuilder::text(l, s, name);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    // Adds a bold caption with a sunken line below it and returns the caption only. The line stays
    // in the layout and is owned by the page widget.
    QLabel* heading(QVBoxLayout* l, const QString& s)
    {
        auto* label = new QLabel(s, pageWidget(l));
        label->setTextFormat(Qt::PlainText);
        w.SetBoldFont(label);
        l->addWidget(label);
        auto* bevel = new QFrame(pageWidget(l));
        bevel->setFrameShape(QFrame::HLine);
        bevel->setFrameShadow(QFrame::Sunken);
        l->addWidget(bevel);
        return label;
    }

    W& w;
};

} // namespace webalbumpages

using namespace webalbumpages;

// Common exit for the grids' links. Anything that is not a web address is ignored without a
// message, and an installed OpenURL hook takes precedence over opening the link outside the
// program.
void TfrmPvJWizardFTPAccountSetup::OpenLink(const QString& address)
{
    const QString link = address.trimmed();
    if (!pv::isWebAddress(link))
        return;
    if (PhotoHooks().OpenURL)
        PhotoHooks().OpenURL(link);
    else
        pv::openOutsideLink(link);
}

// Builds a page's header and buttons in three steps: texts from the table, common button defaults,
// then the exceptions for the page. The result depends on Mode, RemoveMode and NewAccount, so
// these must be set before the call.
TPvQjPageInfoRec TfrmPvJWizardFTPAccountSetup::PageInfo(int page) const
{
    TPvQjPageInfoRec info;
    info.PageIndex = page;
    for (const AlbumPageText& t : kAlbumPageTexts)
        if (t.page == page) {
            info.Title = QString::fromLatin1(t.title);
            info.Description = QString::fromLatin1(t.description);
        }
    // The defaults are an enabled Back, "&Next" and "&Cancel". A case below needs to state only
    // what differs, and a page without a case keeps all three.
    info.BackButton = pageButton(true, 1);
    info.NextButton = pageButton(true, 1);
    info.CancelButton = pageButton(true, 2);
    switch (page) {
    case pgMain:
        info.BackButton.Enabled = false;
        info.CancelButton = pageButton(true, 1);
        break;
    case pgSelectPhotoSharingSetup:
        // Back leads to the start page when the wizard came from there.
        info.BackButton.Enabled = Mode != 1;
        break;
    case pgSelectPhotoShareAccount:
        // Removing happens through the delete buttons in the grid, so there is no next step: Next
        // is off and Cancel reads "&Close". The texts from the table are replaced because the page
        // is shared with choosing an account to configure.
        if (RemoveMode) {
            info.Title = QStringLiteral("Remove Web Album Account");
            info.Description = QStringLiteral("Only local accounts will be removed");
            info.NextButton.Enabled = false;
            info.CancelButton = pageButton(true, 1);
        }
        break;
    case pgPhotoServiceType:
        info.BackButton.Enabled = Mode != 0;
        break;
    case pgProcessing:
        info.BackButton.Enabled = false;
        info.NextButton.Enabled = false;
        break;
    case pgPhotoAlbumList:
        info.NextButton = pageButton(true, 2);
        // With Back and Cancel both off, "&Finish" is the only way on from the list.
        // ShowAlbumListPage hides the Refresh button under the same condition, so the two must
        // change together.
        if (Mode == 3 || NewAccount) {
            info.BackButton.Enabled = false;
            info.CancelButton = pageButton(false, 1);
        }
        break;
    case pgPhotoServiceConfigureType:
        info.BackButton.Enabled = Mode != 2;
        break;
    case pgOnlineStorageOption:
        info.NextButton = pageButton(true, 2);
        break;
    case pgVerifySuccess:
        info.BackButton.Enabled = false;
        info.NextButton.Enabled = false;
        info.CancelButton = pageButton(true, 1);
        break;
    case pgBackupPhotoSkipOrNext:
        // The account is saved: there is no way back.
        info.BackButton.Enabled = false;
        // Kind 3 turns Cancel into "&Skip", while Next keeps its default, so the user can either
        // start the backup or pass over it.
        info.CancelButton = pageButton(true, 3);
        break;
    default:
        break;
    }
    return info;
}

// Creates the controls that the Show methods use, so it must run before any of them.
// cdsPhotoServiceProvider must already exist because the services grid binds to it unchecked,
// whereas the parts that need dmPhotoAlbum or dmImageUploadMethod are left out when those are
// missing.
void TfrmPvJWizardFTPAccountSetup::BuildPages()
{
    AlbumPageBuilder b(*this);
    // 0: the wizard's first sheet
    {
        auto* l = new QVBoxLayout(cxtsMain);
        l->setContentsMargins(24, 16, 24, 8);
        pv::setWidgetTag(cxtsMain, 1);
        QVBoxLayout* page = l;
        // This sheet already exists as cxtsMain and is not made by the page builder, so it gets
        // its own small helper. The two radio buttons exclude each other because they share
        // cxtsMain as parent.
        auto choice = [&](const QString& caption, const char* name) {
            auto* rb = new QRadioButton(caption, cxtsMain);
            rb->setObjectName(QString::fromLatin1(name));
            SetBoldFont(rb);
            NextOnDoubleClick(rb);
            page->addWidget(rb);
            page->addSpacing(6);
            return rb;
        };
        rbPhotoSharingService = choice(QStringLiteral("Photo Sharing Service"), "rbPhotoSharingService");
        rbOnlineStorageAsWebAlbum = choice(QStringLiteral("Online Storage As Web Album"), "rbOnlineStorageAsWebAlbum");
        rbPhotoSharingService->setChecked(true);
        l->addStretch(1);
    }
    // 8: add, configure or remove
    {
        auto* l = b.page("cxtsSelectPhotoSharingSetup", pgSelectPhotoSharingSetup);
        rbAddAccount = b.choice(l, QStringLiteral("Add a new web album account"), "rbAddAccount",
                                QStringLiteral("Add a new web album account to Jotara. You may need to authorize Jotara in order to "
                                               "publish or manage your photos via Jotara."));
        rbConfigureAccount = b.choice(l, QStringLiteral("Configure an existing web album account"), "rbConfigureAccount",
                                      QStringLiteral("View or change the settings of existing web album accounts. "));
        rbRemoveAccount = b.choice(l, QStringLiteral("Remove an existing web album account"), "rbRemoveAccount",
                                   QStringLiteral("Remove an existing web album account from Jotara. When the account is removed, it "
                                                  "will not affect your online web album account."));
        rbAddAccount->setChecked(true);
        l->addStretch(1);
    }
    // 10: the accounts of the photo data
    {
        auto* l = b.page("cxtsSelectPhotoShareAccount", pgSelectPhotoShareAccount);
        grdAccounts = newGrid(b.pageWidget(l), "grdAccounts");
        l->addWidget(grdAccounts, 1);
        // Without the photo data the grid stays on the page but has no model and no mouse
        // handling.
        if (dmPhotoAlbum) {
            // HomepageString is both the shown text and the link target of column 2. PQZJWPA_ID
            // only backs the delete column, where the model paints a cross in place of the value.
            auto* model = new GridModel(*dmPhotoAlbum->cdsPhotoServiceAcc,
                                        {QStringLiteral("PQZJWPA_HOST_ID"), QStringLiteral("PQZJWPA_NAME"), QStringLiteral("HomepageString"),
                                         QStringLiteral("PQZJWPA_ID")},
                                        {QString(), QStringLiteral("Name"), QStringLiteral("Homepage"), QString()}, grdAccounts);
            model->IconColumn = 0;
            model->DeleteColumn = 3;
            model->Links.insert(2, QStringLiteral("HomepageString"));
            // The model has to be attached before the header calls below, as they address sections
            // that exist only then.
            grdAccounts->setModel(model);
            grdAccounts->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
            grdAccounts->setColumnWidth(0, 24);
            grdAccounts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
            grdAccounts->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
            grdAccounts->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
            grdAccounts->setColumnWidth(3, 32);
            // Hidden until ShowAccountsPage asks for remove mode. That method uses the literal
            // column 3 as well, so it must match DeleteColumn if the columns are rearranged.
            grdAccounts->setColumnHidden(3, true);
            followCursor(grdAccounts, model);
            new GridMouse(
                grdAccounts, model,
                [this] {
                    // A double click stands for pressing Next, so it must do nothing while Next is
                    // disabled.
                    if (acNext->isEnabled())
                        NextPage();
                },
                [this] { RemoveFocusedAccount(); });
        }
    }
    // 11: the account's properties
    {
        auto* l = b.page("cxtsPhotoServiceInfo", pgPhotoServiceInfo);
        b.heading(l, QStringLiteral("Web Album Account Name"));
        b.text(l,
               QStringLiteral("Type in the name by which you would like to refer to this web album account. For example: \"My Photos\" "
                              "or \"Online Photos\"."),
               "lblAccountNameHint");
        auto* nameRow = new QFormLayout();
        edtAccountName = new QLineEdit(b.pageWidget(l));
        edtAccountName->setObjectName(QStringLiteral("edtAccountName"));
        edtAccountName->setMaxLength(50);
        nameRow->addRow(QStringLiteral("Name:"), edtAccountName);
        l->addLayout(nameRow);
        l->addSpacing(8);
        // The heading, line, user name and password share this panel so that ShowAccountInfoPage
        // can hide or show them in one call.
        pnlCredentials = new QWidget(b.pageWidget(l));
        pnlCredentials->setObjectName(QStringLiteral("pnlCredentials"));
        auto* cl = new QVBoxLayout(pnlCredentials);
        cl->setContentsMargins(0, 0, 0, 0);
        // Built by hand and not with the builder's heading method, because that one parents its
        // widgets to the page, and they have to belong to the panel's own layout.
        auto* heading = new QLabel(QStringLiteral("Username & Password"), pnlCredentials);
        heading->setObjectName(QStringLiteral("lblCredentials"));
        heading->setTextFormat(Qt::PlainText);
        SetBoldFont(heading);
        cl->addWidget(heading);
        auto* bevel = new QFrame(pnlCredentials);
        bevel->setFrameShape(QFrame::HLine);
        bevel->setFrameShadow(QFrame::Sunken);
        cl->addWidget(bevel);
        auto* cf = new QFormLayout();
        edtUserName = new QLineEdit(pnlCredentials);
        edtUserName->setObjectName(QStringLiteral("edtUserName"));
        edtUserName->setMaxLength(30);
        cf->addRow(QStringLiteral("Username:"), edtUserName);
        edtPassword = new QLineEdit(pnlCredentials);
        edtPassword->setObjectName(QStringLiteral("edtPassword"));
        edtPassword->setMaxLength(50);
        edtPassword->setEchoMode(QLineEdit::Password);
        cf->addRow(QStringLiteral("Password:"), edtPassword);
        cl->addLayout(cf);
        l->addWidget(pnlCredentials);
        l->addStretch(1);
        lblPrivacy = b.text(l,
                            QStringLiteral("Privacy Policy: Your account password is encrypted and stored in the local database, please rest "
                                           "assured that Jotara will not store your account password on the server without your "
                                           "permission."),
                            "lblPrivacy");
        QPalette grey = lblPrivacy->palette();
        grey.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55)); // 5592405
        lblPrivacy->setPalette(grey);
        auto* row = new QHBoxLayout();
        btnProxy = new QPushButton(QStringLiteral("&Proxy Settings..."), b.pageWidget(l));
        btnProxy->setObjectName(QStringLiteral("btnProxy"));
        row->addWidget(btnProxy);
        row->addStretch(1);
        l->addLayout(row);
    }
    // 12: the services
    {
        auto* l = b.page("cxtsPhotoServiceType", pgPhotoServiceType);
        grdServices = newGrid(b.pageWidget(l), "grdServices");
        l->addWidget(grdServices, 1);
        // This cursor belongs to the wizard and not to the photo data, so the grid works without
        // dmPhotoAlbum. FillServices supplies its rows.
        auto* model = new GridModel(*cdsPhotoServiceProvider,
                                    {QStringLiteral("ProviderId"), QStringLiteral("ProviderName"), QStringLiteral("ProviderURL"),
                                     QStringLiteral("Register")},
                                    {QString(), QStringLiteral("Name"), QStringLiteral("Homepage"), QStringLiteral("Sign Up")}, grdServices);
        model->IconColumn = 0;
        model->Links.insert(2, QStringLiteral("ProviderURL"));
        // Here the shown field and the address field differ: the cell shows "Sign Up" from the
        // Register field, while colour and click use ProviderRegisterURL. A service without a
        // sign-up address therefore shows the same words in grey.
        model->Links.insert(3, QStringLiteral("ProviderRegisterURL"));
        grdServices->setModel(model);
        grdServices->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
        grdServices->setColumnWidth(0, 24);
        grdServices->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        grdServices->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
        grdServices->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
        followCursor(grdServices, model);
        // No delete callback is passed and DeleteColumn stays -1, so this grid handles only links
        // and the double click.
        new GridMouse(grdServices, model, [this] {
            if (acNext->isEnabled())
                NextPage();
        });
    }
    // 13: authorisation
    {
        auto* l = b.page("cxtsAuthorization", pgAuthorization);
        // Created directly because the builder's text method forces plain text, while
        // ShowAuthorizationPage fills this label with markup.
        lblAuthorization = new QLabel(b.pageWidget(l));
        lblAuthorization->setObjectName(QStringLiteral("lblAuthorization"));
        lblAuthorization->setWordWrap(true);
        lblAuthorization->setTextFormat(Qt::RichText);
        l->addWidget(lblAuthorization);
        l->addStretch(1);
    }
    // 14: the browser was opened
    {
        auto* l = b.page("cxtsCompleteAuthorize", pgCompleteAuthorize);
        lblCompleteAuthorize = b.text(l,
                                      QStringLiteral("After completing the authorization, Jotara will be able to start retrieving your account "
                                                     "information in the next step."),
                                      "lblCompleteAuthorize");
        l->addStretch(1);
    }
    // 15: processing
    {
        auto* l = b.page("cxtsProcessing", pgProcessing);
        l->addStretch(1);
        imgProgress = new QLabel(b.pageWidget(l));
        imgProgress->setObjectName(QStringLiteral("imgProgress"));
        imgProgress->setAlignment(Qt::AlignCenter);
        imgProgress->setMinimumHeight(40);
        // QLabel does not take ownership of a movie, so the wizard is made its parent.
        aniProgress = new QMovie(this);
        imgProgress->setMovie(aniProgress);
        l->addWidget(imgProgress);
        pbProgress = new QProgressBar(b.pageWidget(l));
        pbProgress->setObjectName(QStringLiteral("pbProgress"));
        pbProgress->setTextVisible(false);
        // Starts hidden, leaving the animation and the status text as the visible signs of work.
        // ShowAlbumListPage hides the bar again when the list is shown.
        pbProgress->setVisible(false);
        l->addWidget(pbProgress);
        lblStatus = b.text(l, QStringLiteral("Connecting to server..."), "lblStatus");
        lblStatus->setAlignment(Qt::AlignCenter);
        l->addStretch(2);
    }
    // 16: the account's web albums
    {
        auto* l = b.page("cxtsPhotoAlbumList", pgPhotoAlbumList);
        grdAlbums = newGrid(b.pageWidget(l), "grdAlbums");
        l->addWidget(grdAlbums, 1);
        if (dmPhotoAlbum) {
            auto* model = new GridModel(*dmPhotoAlbum->cdsWebAlbum, {QStringLiteral("PQZJWPAB_NAME"), QStringLiteral("PermalinkString")},
                                        {QStringLiteral("Album"), QStringLiteral("URL")}, grdAlbums);
            model->Links.insert(1, QStringLiteral("PermalinkString"));
            grdAlbums->setModel(model);
            grdAlbums->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
            grdAlbums->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
            followCursor(grdAlbums, model);
            // Reached by a double click on the album name; on the URL column the press has already
            // opened the link. The first press made the row current, so the cursor supplies the
            // right address. OpenLink is static, so the lambda needs only the model.
            new GridMouse(grdAlbums, model, [model] { OpenLink(model->cursor().asString(QStringLiteral("PermalinkString"))); });
        }
        btnRefresh = b.buttonRow(l, QStringLiteral("&Refresh"), "btnRefresh");
        connect(btnRefresh, &QPushButton::clicked, this, [this] {
            // Set before the request so that the flag is already in place while RequestAlbumList
            // runs.
            Refreshing = true;
            RequestAlbumList();
        });
    }
    // 20: configure the account
    {
        auto* l = b.page("cxtsPhotoServiceConfigureType", pgPhotoServiceConfigureType);
        rbConfigureProperties = b.choice(l, QStringLiteral("Configure web album account properties"), "rbConfigureProperties",
                                         QStringLiteral("View or change web album account name and login credentials."));
        rbRefreshAccount = b.choice(l, QStringLiteral("Refresh web album account information"), "rbRefreshAccount",
                                    QStringLiteral("Retrieve the latest web album account information, such as photo album lists, groups "
                                                   "and tags."));
        rbConfigureProperties->setChecked(true);
        l->addStretch(1);
    }
    // 22: online storage as web album
    {
        auto* l = b.page("cxtsOnlineStorageOption", pgOnlineStorageOption);
        // Without the upload data the frame is not created and a stretch takes its room. Code that
        // uses framOnlineAlbum therefore has to test it first.
        if (dmImageUploadMethod) {
            framOnlineAlbum = new TframOnlineAlbum(b.pageWidget(l), 2);
            framOnlineAlbum->SetShowBorder(true);
            framOnlineAlbum->SetShowHeaders(true);
            framOnlineAlbum->SetShowWebAlbumMark(true);
            framOnlineAlbum->SetFilterKind(7);
            l->addWidget(framOnlineAlbum, 1);
        } else {
            l->addStretch(1);
        }
        btnNewOnlineStorage = b.buttonRow(l, QStringLiteral("New &Online Storage Account..."), "btnNewOnlineStorage");
        // Read once while the pages are built, to set the button and its tooltip. The click
        // handler tests the hook again before calling it.
        const bool available = bool(OnlineStorageRunners().RunOnlineStorageSetup);
        btnNewOnlineStorage->setEnabled(available);
        if (!available)
            btnNewOnlineStorage->setToolTip(kAccountWizardReason);
        connect(btnNewOnlineStorage, &QPushButton::clicked, this, [this] {
            if (!OnlineStorageRunners().RunOnlineStorageSetup)
                return;
            // The setup runs while this handler is still active, and the wizard may be destroyed
            // before it returns. The guarded pointer must be tested before any member is touched.
            QPointer<TfrmPvJWizardFTPAccountSetup> self(this);
            OnlineStorageRunners().RunOnlineStorageSetup(this);
            if (self && framOnlineAlbum)
                framOnlineAlbum->ExpandAll();
        });
    }
    // 23: updated
    {
        auto* l = b.page("cxtsVerifySuccess", pgVerifySuccess);
        b.text(l, QStringLiteral("Your web album account settings have been verified and updated successfully."), "lblVerifySuccess");
        l->addStretch(1);
    }
    // 24: back up photos shared before
    {
        auto* l = b.page("cxtsBackupPhotoSkipOrNext", pgBackupPhotoSkipOrNext);
        b.text(l,
               QStringLiteral("In order to preserve your previously shared photos, it is highly recommended that you allow Jotara to "
                              "retrieve the photos and store in your database. Nevertheless, you may skip this step and perform the back "
                              "up later."),
               "lblBackupPhotos");
        l->addStretch(1);
    }
}

// Refills the services from scratch, so it can be called repeatedly without doubling rows. Without
// a task manager the table ends up empty.
void TfrmPvJWizardFTPAccountSetup::FillServices()
{
    pv::DataTable& table = *PhotoServiceProviderTable;
    table.beginUpdate();
    table.emptyTable();
    if (dmQeTaskManager)
        for (const TPvLkQeTaskPhotoServiceProviderRec& s : dmQeTaskManager->ListPhotoServices())
            table.appendRow({pv::DataValue(s.ServiceId), pv::DataValue(s.Name), pv::DataValue(s.HomePage), pv::DataValue(s.SignUpPage),
                             pv::DataValue(s.AuthKind), pv::DataValue(QStringLiteral("Sign Up"))});
    table.endUpdate();
    // The old rows are gone, so the cursor is placed anew. With at least one service,
    // FocusedService then has a row to report.
    cdsPhotoServiceProvider->first();
}

// Returns false and leaves both outputs untouched when the list is empty or no row is current, so
// callers must check the result before using them. The method is narrowed to eight bits, so stored
// values have to lie between 0 and 255.
bool TfrmPvJWizardFTPAccountSetup::FocusedService(std::int32_t& serviceId, std::uint8_t& authMethod) const
{
    const pv::DataCursor& c = *cdsPhotoServiceProvider;
    if (c.isEmpty() || c.currentRow() == pv::kNoRow)
        return false;
    serviceId = std::int32_t(c.asInteger(QStringLiteral("ProviderId")));
    authMethod = std::uint8_t(c.asInteger(QStringLiteral("AuthMethod")));
    return true;
}

// ---------------------------------------------------------------- showing pages

void TfrmPvJWizardFTPAccountSetup::ShowStartPage()
{
    ShowPage(PageInfo(pgMain));
}

void TfrmPvJWizardFTPAccountSetup::ShowSharingSetupPage()
{
    // Configure and remove need an account to act on.
    const bool hasAccounts = dmPhotoAlbum && !dmPhotoAlbum->cdsPhotoServiceAcc->isEmpty();
    // Each description is greyed together with its button. Going through both states on each visit
    // lets the choices come back once an account has been added.
    for (QRadioButton* rb : {rbConfigureAccount, rbRemoveAccount}) {
        rb->setEnabled(hasAccounts);
        // The description label is found by name: rbRemoveAccount leads to rbRemoveAccountDesc.
        // Renaming a button changes the name searched for, and if no label is found its text
        // simply keeps its state.
        if (auto* desc = findChild<QLabel*>(rb->objectName() + QStringLiteral("Desc")))
            desc->setEnabled(hasAccounts);
    }
    // Configure or Remove may still be checked from an earlier visit, for example after the last
    // account was removed. Moving the check to Add keeps a disabled choice from staying selected.
    if (!hasAccounts)
        rbAddAccount->setChecked(true);
    ShowPage(PageInfo(pgSelectPhotoSharingSetup));
}

void TfrmPvJWizardFTPAccountSetup::ShowAccountsPage(bool removeMode)
{
    // Must be set before PageInfo is called, since that reads it to choose the texts and buttons.
    RemoveMode = removeMode;
    grdAccounts->setColumnHidden(3, !removeMode);
    TPvQjPageInfoRec info = PageInfo(pgSelectPhotoShareAccount);
    info.FocusControl = grdAccounts;
    ShowPage(info);
    // Goes to the first account only when no row is current, so an account picked earlier stays
    // selected on return to the page.
    if (dmPhotoAlbum && dmPhotoAlbum->cdsPhotoServiceAcc->currentRow() == pv::kNoRow)
        dmPhotoAlbum->cdsPhotoServiceAcc->first();
    showCursorRow(grdAccounts);
}

void TfrmPvJWizardFTPAccountSetup::ShowServicePage()
{
    TPvQjPageInfoRec info = PageInfo(pgPhotoServiceType);
    info.FocusControl = grdServices;
    ShowPage(info);
    showCursorRow(grdServices);
}

void TfrmPvJWizardFTPAccountSetup::ShowAccountInfoPage(QWidget* focus)
{
    // The user name and password are asked for the methods that sign in with them; the user name
    // of a stored account stays.
    const bool credentials = SignInMethod == smVerified || SignInMethod == smToken;
    // Hiding the panel leaves only the account name to fill in, for the sign-in methods that do
    // not use a password here.
    pnlCredentials->setVisible(credentials);
    // An AccountId of 0 stands for an account not stored yet, whose user name can still be typed.
    // Read-only still allows the text to be selected and copied.
    edtUserName->setReadOnly(AccountId != 0);
    TPvQjPageInfoRec info = PageInfo(pgPhotoServiceInfo);
    // A caller can direct the user to a particular field; null falls back to the account name.
    info.FocusControl = focus ? focus : edtAccountName;
    ShowPage(info);
    if (!isVisible())
        return;
    // The focus control may be something other than a line edit. The cast then gives null and
    // nothing is selected.
    if (auto* edit = qobject_cast<QLineEdit*>(info.FocusControl))
        edit->selectAll();
}

void TfrmPvJWizardFTPAccountSetup::ShowAuthorizationPage()
{
    // The label shows rich text, so the name is escaped before it is inserted: "A & B" goes in as
    // "A &amp; B" and appears as typed. The name comes from the edit field, which must be filled
    // before this page is shown.
    lblAuthorization->setText(
        QStringLiteral("Jotara needs your authorization in order to publish or manage photos in your web album account below: <br><br>"
                       "<b>%1</b><br><br>Authorizing Jotara is a very simple process which takes place in your web browser (which would "
                       "be launched automatically in the next step). You have to sign in to your account, and authorize Jotara the right "
                       "of accessing your account. When you're done, return to Jotara to complete the account setup.")
            .arg(edtAccountName->text().trimmed().toHtmlEscaped()));
    ShowPage(PageInfo(pgAuthorization));
}

void TfrmPvJWizardFTPAccountSetup::ShowAlbumListPage()
{
    // Ends the display of the processing page, from which the animation and the bar may still be
    // active.
    aniProgress->stop();
    pbProgress->setVisible(false);
    if (dmPhotoAlbum) {
        // The filters come before first(), so the cursor lands on an album of this account and not
        // on one of another. AccountId must be set by then.
        dmPhotoAlbum->FilterWebAlbumsByAccount(AccountId);
        dmPhotoAlbum->FilterWebGroupsByAccount(AccountId);
        dmPhotoAlbum->cdsWebAlbum->first();
    }
    // Same condition as in PageInfo for this page: when the list ends a setup, Finish is the only
    // action offered.
    btnRefresh->setVisible(!(Mode == 3 || NewAccount));
    TPvQjPageInfoRec info = PageInfo(pgPhotoAlbumList);
    info.FocusControl = grdAlbums;
    ShowPage(info);
    showCursorRow(grdAlbums);
}

void TfrmPvJWizardFTPAccountSetup::ShowConfigurePage()
{
    ShowPage(PageInfo(pgPhotoServiceConfigureType));
}

void TfrmPvJWizardFTPAccountSetup::ShowOnlineStoragePage()
{
    TPvQjPageInfoRec info = PageInfo(pgOnlineStorageOption);
    // The frame exists only if the upload data did when the pages were built. Otherwise the page
    // appears without a tree and with no focus control set here.
    if (framOnlineAlbum)
        info.FocusControl = framOnlineAlbum->Tree();
    ShowPage(info);
    if (framOnlineAlbum)
        framOnlineAlbum->ExpandAll();
}

void TfrmPvJWizardFTPAccountSetup::ShowBackupPage()
{
    // QMovie runs on its own timer and would keep going after the processing page has been left.
    aniProgress->stop();
    ShowPage(PageInfo(pgBackupPhotoSkipOrNext));
}
