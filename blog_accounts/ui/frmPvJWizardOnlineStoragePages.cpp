// The pages of the online storage wizard: their controls, laid out once when the wizard is made.
#include "blog_accounts/ui/frmPvJWizardOnlineStorage.h"

#include "core/ui/PvQjWizardPageBuilder.h"
#include "core/ui/PvSkinController.h"
#include "publishing/framSelectBlogListTree.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

namespace OnlineStoragePages {

// Builds the widgets of the ten wizard pages and stores each control that other code needs in a
// public pointer member of the wizard. Those pointers start as null, so buildPages must run before
// anything reads them. The builder wraps the wizard and adds a folder tree to the helpers it
// inherits; buildPages takes a page's layout and fills it from top to bottom. Widgets get a Qt
// parent as they are made or added, so no code here deletes them. Signals, models and account data
// are not set up here.
class StoragePageBuilder : public TPvQjWizardPageBuilder {
public:
    explicit StoragePageBuilder(TfrmPvJWizardOnlineStorage& w) : TPvQjWizardPageBuilder(w), w(w) {}

    // Makes the single-selection, read-only tree used by both the browse page and the result page.
    // It has no model yet, so it stays empty until one is set. Its stretch of 1 gives it the spare
    // height, which is why neither page adds a stretch for it.
    QTreeView* folderTree(QVBoxLayout* l, const char* name)
    {
        auto* t = new QTreeView(pageWidget(l));
        t->setObjectName(QString::fromLatin1(name));
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        // Qt then measures one row and uses that height for the others, so a model must not supply
        // rows of differing heights.
        t->setUniformRowHeights(true);
        // A double click on the browse page enters the folder; Qt's default would also expand or
        // collapse the node.
        t->setExpandsOnDoubleClick(false);
        l->addWidget(t, 1);
        return t;
    }

    TfrmPvJWizardOnlineStorage& w;
};

} // namespace OnlineStoragePages

using namespace OnlineStoragePages;

// The blocks follow the Page enum from 0 to 9. Pages 1 to 9 are requested with their enum value,
// so a new page needs a value there as well as a block here.
void TfrmPvJWizardOnlineStorage::buildPages()
{
    StoragePageBuilder b(*this);
    // 0 main
    {
        // The main page's widget already exists at this point, so it gets its layout and margins
        // directly instead of through b.page.
        auto* l = new QVBoxLayout(cxtsMain);
        l->setContentsMargins(24, 16, 24, 8);
        pv::setWidgetTag(cxtsMain, 1);
        rbFileServerStorage = b.choice(l, QStringLiteral("File Server Storage (FTP Account)"), "rbFileServerStorage",
                                       QStringLiteral("Store uploaded pictures, video, music and other files on your own FTP server."));
        rbBlogServerStorage = b.choice(l, QStringLiteral("Blog Server Storage"), "rbBlogServerStorage",
                                       QStringLiteral("Find out which of your blog accounts can store uploaded files on the blog server."));
        rbFileServerStorage->setChecked(true);
        l->addStretch(1);
    }
    // 1 progress
    {
        auto* l = b.page("cxtsProgress", pgProgress);
        l->addStretch(1);
        imgProgress = new QLabel(StoragePageBuilder::pageWidget(l));
        imgProgress->setObjectName(QStringLiteral("imgProgress"));
        imgProgress->setAlignment(Qt::AlignCenter);
        // The movie has no file yet and gives the label no size, so the minimum height keeps room
        // for the animation.
        imgProgress->setMinimumHeight(40);
        // setMovie does not take ownership, so the wizard is made the parent. The movie is neither
        // loaded nor started here.
        aniProgress = new QMovie(this);
        imgProgress->setMovie(aniProgress);
        l->addWidget(imgProgress);
        lblStatus = b.text(l, QStringLiteral("Connecting to server..."), "lblStatus");
        lblStatus->setAlignment(Qt::AlignCenter);
        // With 1 part above and 2 below, 300 spare pixels split into 100 and 200, so the picture
        // and status sit above the middle.
        l->addStretch(2);
    }
    // 2 FTP set-up type
    {
        auto* l = b.page("cxtsFTPSetupType", pgFTPSetupType);
        rbAddFTPAccount = b.choice(l, QStringLiteral("Add a new FTP account"), "rbAddFTPAccount",
                                   QStringLiteral("Set up an FTP server and a folder on it as storage for uploaded files."));
        // The last argument hands back the description label, so the text can be reached along
        // with its button. The remove choice does the same; the add choice keeps only its button.
        rbConfigureFTPAccount = b.choice(l, QStringLiteral("Configure an existing FTP account"), "rbConfigureFTPAccount",
                                         QStringLiteral("Change the server, login, storage folder or web URL of an FTP account."),
                                         &lblConfigureFTPAccountDesc);
        rbRemoveFTPAccount = b.choice(l, QStringLiteral("Remove an existing FTP account"), "rbRemoveFTPAccount",
                                      QStringLiteral("Remove an FTP account from Jotara. The files on the server are not touched."),
                                      &lblRemoveFTPAccountDesc);
        rbAddFTPAccount->setChecked(true);
        l->addStretch(1);
    }
    // 3 FTP server
    {
        auto* l = b.page("cxtsFTPServerInfo", pgFTPServerInfo);
        auto* f = b.form(l);
        edtHostName = b.edit(f, QStringLiteral("FTP Server Host Name:"), "edtHostName", 255);
        // Only a hint: the box's text stays empty until something is entered.
        edtHostName->setPlaceholderText(QStringLiteral("ftp://"));
        sePort = new QSpinBox(f->parentWidget());
        sePort->setObjectName(QStringLiteral("sePort"));
        // A spin box defaults to 0 to 99 and clamps what it is given, so without this range a
        // stored port of 2121 would turn into 99. With it, 0 becomes 1.
        sePort->setRange(1, 65535);
        // 21 is the standard FTP control port.
        sePort->setValue(21);
        f->addRow(QStringLiteral("Port:"), sePort);
        chkPassive = new QCheckBox(QStringLiteral("Establish FTP connection in passive mode"), StoragePageBuilder::pageWidget(l));
        chkPassive->setObjectName(QStringLiteral("chkPassive"));
        // In passive mode the client opens the data connections too, which usually works behind a
        // firewall or address translation.
        chkPassive->setChecked(true);
        l->addWidget(chkPassive);
        l->addStretch(1);
    }
    // 4 FTP account
    {
        auto* l = b.page("cxtsFTPAccountInfo", pgFTPAccountInfo);
        auto* f = b.form(l);
        edtAccountName = b.edit(f, QStringLiteral("FTP Account Name:"), "edtAccountName", 255);
        edtUserName = b.edit(f, QStringLiteral("Username:"), "edtUserName", 255);
        edtPassword = b.edit(f, QStringLiteral("Password:"), "edtPassword", 255);
        // Masks only the display; text() still returns the password as typed.
        edtPassword->setEchoMode(QLineEdit::Password);
        l->addStretch(1);
        btnProxy = new QToolButton(StoragePageBuilder::pageWidget(l));
        btnProxy->setObjectName(QStringLiteral("btnProxy"));
        btnProxy->setText(QStringLiteral("&Proxy Settings..."));
        btnProxy->setAutoRaise(true);
        // Made without a parent; addLayout below gives it to the page's layout. Its leading
        // stretch pushes the button to the right edge.
        auto* row = new QHBoxLayout();
        row->addStretch(1);
        row->addWidget(btnProxy);
        l->addLayout(row);
    }
    // 5 FTP accounts
    {
        auto* l = b.page("cxtsFTPAccounts", pgFTPAccounts);
        grdFTPAccounts = new QTableView(StoragePageBuilder::pageWidget(l));
        grdFTPAccounts->setObjectName(QStringLiteral("grdFTPAccounts"));
        grdFTPAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Together with single selection, a click on any cell selects one whole account row.
        grdFTPAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
        grdFTPAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
        grdFTPAccounts->setShowGrid(false);
        grdFTPAccounts->verticalHeader()->hide();
        // Without tracking, the view gets mouse moves only while a button is held, so hovering
        // over a row would go unnoticed.
        grdFTPAccounts->setMouseTracking(true);
        l->addWidget(grdFTPAccounts, 1);
    }
    // 6 folders
    {
        auto* l = b.page("cxtsFTPBrowseDir", pgFTPBrowseDir);
        edtCurrentFolder = new QLineEdit(StoragePageBuilder::pageWidget(l));
        edtCurrentFolder->setObjectName(QStringLiteral("edtCurrentFolder"));
        // The path can still be selected and copied, and setText still works; only typing is
        // blocked.
        edtCurrentFolder->setReadOnly(true);
        l->addWidget(edtCurrentFolder);
        tlFolders = b.folderTree(l, "tlFolders");
        btnGoUp = b.buttonRow(l, QStringLiteral("Go Up"), "btnGoUp");
    }
    // 7 web address
    {
        auto* l = b.page("cxtsFTPAdvancedInfo", pgFTPAdvancedInfo);
        auto* f = b.form(l);
        edtFTPPath = b.edit(f, QStringLiteral("FTP Path:"), "edtFTPPath", 1024);
        // Only the web address below is typed on this page; the path is displayed.
        edtFTPPath->setReadOnly(true);
        edtWebURL = b.edit(f, QStringLiteral("Web URL:"), "edtWebURL", 1024);
        btnVerifyWebURL = b.buttonRow(l, QStringLiteral("&Verify Web URL"), "btnVerifyWebURL");
        l->addStretch(1);
    }
    // 8 result
    {
        auto* l = b.page("cxtsFTPResult", pgFTPResult);
        tlResultFolders = b.folderTree(l, "tlResultFolders");
    }
    // 9 blog server storage
    {
        auto* l = b.page("cxtsBlogServerList", pgBlogServerList);
        framBlogTree = new TframSelectBlogListTree(StoragePageBuilder::pageWidget(l));
        framBlogTree->setObjectName(QStringLiteral("framBlogTree"));
        l->addWidget(framBlogTree, 1);
        // The hint and its button share one panel, so both can be shown or hidden in a single
        // call, and a hidden panel takes no space in the layout.
        pnlNoBlogAccount = new QWidget(StoragePageBuilder::pageWidget(l));
        pnlNoBlogAccount->setObjectName(QStringLiteral("pnlNoBlogAccount"));
        auto* p = new QHBoxLayout(pnlNoBlogAccount);
        // Removes the inner layout's default margins so the hint lines up with the tree above and
        // the check box below.
        p->setContentsMargins(0, 0, 0, 0);
        auto* hint = new QLabel(QStringLiteral("You have not yet set up your blog account."), pnlNoBlogAccount);
        hint->setObjectName(QStringLiteral("lblNoBlogAccount"));
        p->addWidget(hint, 1);
        btnSetup = new QPushButton(QStringLiteral("Setup"), pnlNoBlogAccount);
        btnSetup->setObjectName(QStringLiteral("btnSetup"));
        p->addWidget(btnSetup);
        l->addWidget(pnlNoBlogAccount);
        chkShowAllBlogs = new QCheckBox(QStringLiteral("Show blog accounts that do not support blog server storage "), StoragePageBuilder::pageWidget(l));
        chkShowAllBlogs->setObjectName(QStringLiteral("chkShowAllBlogs"));
        chkShowAllBlogs->setChecked(true);
        l->addWidget(chkShowAllBlogs);
    }
}
