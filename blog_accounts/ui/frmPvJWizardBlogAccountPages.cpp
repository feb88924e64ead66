/*
 * Builds the sheets of the blog account wizard from Qt widgets and supplies the title, description
 * and button settings for a sheet number. PvJBuildBlogAccountPages starts from a wizard that
 * already holds its first sheet, fills that one and appends the others up to 31, storing the
 * widgets needed later in the wizard's own members. A sheet's number is its position in the
 * wizard, so the order of the blocks matters and blank sheets hold the numbers that have no
 * content. PvJBlogAccountPageInfo works apart from this, from a constant table; the two are tied
 * together only by the sheet numbers.
 */
#include "blog_accounts/ui/frmPvJWizardBlogAccountPages.h"

#include "blog_accounts/ui/framCustomBSP.h"
#include "blog_accounts/ui/framCustomBlogServer.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"
#include "core/ui/PvQjWizardPageBuilder.h"
#include "core/ui/PvSkinController.h"
#include "foundation/PvLinkOpener.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

namespace {

// Ties a sheet number to its heading texts. The number is stored rather than implied by the
// position in the table, so gaps are allowed: the entry for sheet 7 is the fifth one.
struct PageText {
    int page;
    const char* title;
    const char* description;
};

// Numbers 4, 5, 6, 22 and 23 have no entry. The texts are read as Latin-1, so a character outside
// that set would come out wrong. When a sheet is moved to another number, its entry here has to
// move with it.
const PageText kPageTexts[] = {
    {0, "Blog Account Setup", "Add, configure or remove blog account"},
    {1, "Requesting Service", "Connecting to server..."},
    {2, "Choose Blog Server", "Select the blog server that hosts your blogs"},
    {3, "Blog Account Properties", "Specify blog account details such as login credentials"},
    {7, "Blog Homepage", "The URL of your blog homepage where everyone visits"},
    {8, "Remote Publishing Interface", "Specify remote publishing interface information such as URL and port"},
    {9, "Existing Blog Accounts", "Choose an account for configuration"},
    {10, "Configure Blog Account", "View or change the settings of existing blog account"},
    {11, "Manual Setup", "Specify more details to set up your blog account"},
    {12, "Attention", "Special requirements for your blog account"},
    {13, "Assign Storage for File Upload", "Assign storage for blogs to store uploaded photos or other files"},
    {14, "Assign Storage for File Upload", "Click at the button to the right of each blog to assign storage for file upload"},
    {15, "Specify Blog Service", "Choose blog server or service provider manually"},
    {16, "Choose Blog Service Provider", "Select the blog service provider that hosts your blogs"},
    {17, "Post Preview", "Preview post based on templates from each post"},
    {18, "Back Up Posts", "Retrieve previously published posts for local backup"},
    {19, "Refresh Blog Account Information", "Retrieve the lastest blog account information"},
    {20, "Authorization Required", "Jotara needs your permission to manage your blog account"},
    {21, "Web Browser Launched", "Sign in to your account via web browser to complete authorization"},
    {24, "Web Jotara", "Manage your web jotara options"},
    {25, "Existing User Account", "Sign in Velmoor with your existing user account"},
    {26, "Velmoor User Account", "Sign in with your existing account or sign up a new one"},
    {27, "New User Account", "Sign up a new user account at Velmoor"},
    {28, "Configure Web Jotara", "Set up your personal web jotaras"},
    {29, "Sign Up Personal Web Jotara", "Create a new public or private web jotara"},
    {30, "Manage Existing Web Jotara", "Select the web jotaras that you want to share your entry"},
    {31, "New Blog Account", "Add or sign up a new blog account"},
};

// Extends the general page builder with the pieces that this wizard repeats: blank sheets, a mail
// button and labels that open a web address when clicked.
class Builder : public TPvQjWizardPageBuilder {
public:
    explicit Builder(TfrmPvJWizardBlogAccount& w) : TPvQjWizardPageBuilder(w), w(w) {}

    // Appends an empty sheet so that the sheets after it keep their numbers. With sheets 0 to 4 in
    // place, placeholder(5) gets index 5 and placeholder(6) gets index 6; without them the
    // homepage sheet would land on 5 instead of 7.
    void placeholder(int expected)
    {
        auto* p = new QWidget();
        p->setObjectName(QStringLiteral("cxtsUnused%1").arg(expected));
        const int index = w.AddPage(p);
        // Stops a debug build when a block was added, dropped or moved and the numbering has
        // shifted. In a release build the assertion is compiled out, which would leave both
        // variables unused, hence the two markers below.
        Q_ASSERT(index == expected);
        Q_UNUSED(index) Q_UNUSED(expected)
    }
    QPushButton* emailUs(QVBoxLayout* l, const char* name)
    {
        QPushButton* b = buttonRow(l, QStringLiteral("Email us..."), name);
        QObject::connect(b, &QPushButton::clicked, &w, [this] { w.EmailUs(); });
        return b;
    }
    // The empty address given to the filter stands for the supported-services page, so the label
    // needs no address of its own. The label is the filter's parent and deletes it, so nobody else
    // has to keep the pointer.
    QLabel* servicesLink(QVBoxLayout* l, const char* name)
    {
        auto* label = link(l, QStringLiteral("Click here to find out blog services and servers supported by Larkspan."), name);
        label->installEventFilter(new ClickOpens(label, {}));
        return label;
    }

    // A click on the label opens its address (empty: the supported-services page); web addresses only.
    class ClickOpens : public QObject {
    public:
        // The parent is normally the watched label itself, which ties the filter's life to it.
        // Making the object does not start the watching: the caller still has to pass it to
        // installEventFilter.
        ClickOpens(QObject* parent, const QString& address) : QObject(parent), m_address(address) {}

    protected:
        // Acts on the release of a mouse button, whichever button it is, and passes other events
        // on to the default handling, so painting, hovering and the press itself work as usual.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonRelease) {
                // The fallback is looked up at the click and not when the label is built, so the
                // address is the one current at that moment.
                const QString address = m_address.isEmpty() ? PvJSupportedServicesAddress() : m_address;
                // The check covers both the stored address and the fallback. An address that fails
                // it opens nothing, and the click is still used up.
                if (pv::isWebAddress(address))
                    pv::openOutsideLink(address);
                // Returning true keeps the release from reaching the label, so the label's own
                // link handling does not run on the same click as well.
                return true;
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        QString m_address;
    };

    TfrmPvJWizardBlogAccount& w;
};

} // namespace

// Accepts any number. One that is not in the table, such as 4 or 22, still gives a usable record
// with its number and buttons set, while title and description keep their default values.
TPvQjPageInfoRec PvJBlogAccountPageInfo(int page)
{
    TPvQjPageInfoRec info;
    info.PageIndex = page;
    // Compares the number with each entry and does not stop at a match. The numbers in the table
    // are distinct, so at most one entry applies: 21 gives "Web Browser Launched". If a number
    // were entered twice, the later entry would win.
    for (const PageText& t : kPageTexts)
        if (t.page == page) {
            info.Title = QString::fromLatin1(t.title);
            info.Description = QString::fromLatin1(t.description);
        }
    // The button settings do not depend on the sheet, so each record starts from the same three,
    // whether or not a text was found.
    info.BackButton = {true, 1, {}, true};
    info.NextButton = {true, 1, {}, true};
    info.CancelButton = {true, 2, {}, true};
    return info;
}

// Needs a wizard whose first sheet, cxtsMain, exists already and has no layout yet. The blocks
// must stay in ascending order, because every new sheet takes the next free index. Each block has
// its own scope, so short names such as l and f can be used again without reaching into another
// sheet.
void PvJBuildBlogAccountPages(TfrmPvJWizardBlogAccount& w)
{
    Builder b(w);

    // 0 main (the wizard's first sheet).
    {
        // This sheet belongs to the wizard already, so the layout is put straight on it. Asking
        // the builder for a page here would append a second sheet and shift all later numbers by
        // one.
        auto* l = new QVBoxLayout(w.cxtsMain);
        l->setContentsMargins(24, 16, 24, 8);
        pv::setWidgetTag(w.cxtsMain, 1);
        w.rbAddAccount = b.choice(l, QStringLiteral("Add a new blog account"), "rbAddAccount",
                                  QStringLiteral("Add or sign up a new blog account. Once the blog is activated, you may back up your "
                                                 "blog posts to local database."));
        // The extra last argument hands over a label member of the wizard, so the description
        // under this choice can be reached later. The remove choice below does the same; the add
        // choice has no such member.
        w.rbConfigureAccount = b.choice(l, QStringLiteral("Configure an existing blog account"), "rbConfigureAccount",
                                        QStringLiteral("View or change the settings of existing blog accounts."),
                                        &w.lblConfigureAccountDesc);
        w.rbRemoveAccount = b.choice(l, QStringLiteral("Remove an existing blog account"), "rbRemoveAccount",
                                     QStringLiteral("Remove an existing blog account from Larkspan. When the account is removed, it will "
                                                    "not affect your online blog account."),
                                     &w.lblRemoveAccountDesc);
        // One choice is preselected, so the sheet has a valid answer even if the user goes on
        // without touching it. The other sheets made of choices follow the same rule.
        w.rbAddAccount->setChecked(true);
        l->addStretch(1);
    }
    // 1 progress
    {
        // The layout returned here stands for the sheet: pageWidget(l) gives the widget to use as
        // parent for controls made by hand. Qt then deletes those controls together with the
        // sheet.
        auto* l = b.page("cxtsProgress", TfrmPvJWizardBlogAccount::pgProgress);
        // This stretch of 1 above and the stretch of 2 at the end share the spare height one to
        // two. With 300 pixels to spare, 100 go above the animation and 200 below the status text.
        l->addStretch(1);
        w.imgProgress = new QLabel(b.pageWidget(l));
        w.imgProgress->setObjectName(QStringLiteral("imgProgress"));
        w.imgProgress->setAlignment(Qt::AlignCenter);
        w.imgProgress->setMinimumHeight(40);
        // A label does not take ownership of its movie, so the wizard is made the parent and
        // deletes it. The movie has no file yet and is not started here; until that happens the
        // label keeps its place empty, thanks to the minimum height.
        w.aniProgress = new QMovie(&w);
        w.imgProgress->setMovie(w.aniProgress);
        l->addWidget(w.imgProgress);
        w.pbProgress = new QProgressBar(b.pageWidget(l));
        w.pbProgress->setObjectName(QStringLiteral("pbProgress"));
        // The bar starts hidden and takes no room in the layout, so at first the sheet shows just
        // the animation and the status text.
        w.pbProgress->setVisible(false);
        w.pbProgress->setTextVisible(false);
        l->addWidget(w.pbProgress);
        w.lblStatus = b.text(l, QStringLiteral("Initializing..."), "lblStatus");
        w.lblStatus->setAlignment(Qt::AlignCenter);
        l->addStretch(2);
    }
    // 2 blog server
    {
        auto* l = b.page("cxtsBlogServer", TfrmPvJWizardBlogAccount::pgBlogServer);
        w.framBlogServer = new TframCustomBlogServer(b.pageWidget(l));
        // The stretch of 1 gives the frame all the spare height, so the button below it stays at
        // the bottom edge.
        l->addWidget(w.framBlogServer, 1);
        b.emailUs(l, "btnEmailUsServer");
    }
    // 3 account details
    {
        auto* l = b.page("cxtsAccountDetails", TfrmPvJWizardBlogAccount::pgAccountDetails);
        auto* f = b.form(l);
        w.edtAccountName = b.edit(f, QStringLiteral("Blog Account Name "), "edtAccountName", 50);
        // Heading, line and both input fields share this one panel, so the login part can be
        // hidden or disabled as a whole while the account name above stays as it is.
        w.pnlCredentials = new QWidget(b.pageWidget(l));
        w.pnlCredentials->setObjectName(QStringLiteral("pnlCredentials"));
        auto* cl = new QVBoxLayout(w.pnlCredentials);
        cl->setContentsMargins(0, 8, 0, 0);
        auto* heading = new QLabel(QStringLiteral("Username && Password"), w.pnlCredentials);
        heading->setTextFormat(Qt::PlainText);
        // This replaces the text given to the constructor. A label treats an ampersand as a
        // shortcut mark only when it has a buddy, and this one has none, so a single ampersand
        // shows as typed while a doubled one would show twice.
        heading->setText(QStringLiteral("Username & Password"));
        w.SetBoldFont(heading);
        cl->addWidget(heading);
        auto* bevel = new QFrame(w.pnlCredentials);
        bevel->setFrameShape(QFrame::HLine);
        bevel->setFrameShadow(QFrame::Sunken);
        cl->addWidget(bevel);
        // A separate form inside the panel. Rows added to the sheet's own form f would lie outside
        // pnlCredentials and would not follow when the panel is hidden.
        auto* cf = new QFormLayout();
        w.edtUserName = new QLineEdit(w.pnlCredentials);
        w.edtUserName->setObjectName(QStringLiteral("edtUserName"));
        // The limit also cuts text that is pasted or set by code, not just typed. A stored name
        // longer than 100 characters would therefore show shortened, and so would a password
        // longer than 50.
        w.edtUserName->setMaxLength(100);
        cf->addRow(QStringLiteral("Username:"), w.edtUserName);
        w.edtPassword = new QLineEdit(w.pnlCredentials);
        w.edtPassword->setObjectName(QStringLiteral("edtPassword"));
        w.edtPassword->setMaxLength(50);
        w.edtPassword->setEchoMode(QLineEdit::Password);
        cf->addRow(QStringLiteral("Password:"), w.edtPassword);
        cl->addLayout(cf);
        l->addWidget(w.pnlCredentials);
        auto* row = new QHBoxLayout();
        w.chkSaveDefault = new QCheckBox(QStringLiteral("Save as default username and password"), b.pageWidget(l));
        w.chkSaveDefault->setObjectName(QStringLiteral("chkSaveDefault"));
        row->addWidget(w.chkSaveDefault, 1);
        w.btnVerify = new QPushButton(QStringLiteral("&Verify"), b.pageWidget(l));
        w.btnVerify->setObjectName(QStringLiteral("btnVerify"));
        // Hidden at first. The check box has the stretch in this row, so it fills the whole width
        // now and keeps the button at the right edge once that is shown.
        w.btnVerify->setVisible(false);
        // The wizard is the context object of the connection, so Qt drops the connection when the
        // wizard is destroyed.
        QObject::connect(w.btnVerify, &QPushButton::clicked, &w, [&w] { w.VerifyCredentials(); });
        row->addWidget(w.btnVerify);
        l->addLayout(row);
        l->addStretch(1);
        // It comes after the stretch and therefore sits at the bottom of the sheet. Only its look
        // is set up here; no click handler is attached.
        w.btnProxy = new QToolButton(b.pageWidget(l));
        w.btnProxy->setObjectName(QStringLiteral("btnProxy"));
        w.btnProxy->setText(QStringLiteral("Proxy Setup..."));
        l->addWidget(w.btnProxy, 0, Qt::AlignLeft);
    }
    // 4 blog list
    {
        auto* l = b.page("cxtsBlogList", TfrmPvJWizardBlogAccount::pgBlogList);
        w.pnlBlogListTree = new QWidget(b.pageWidget(l));
        w.pnlBlogListTree->setObjectName(QStringLiteral("pnlBlogListTree"));
        // The height is fixed, so the action button stays at the same place however many rows the
        // list has. The panel carries an empty layout without margins, into which the tree can be
        // put edge to edge.
        w.pnlBlogListTree->setFixedHeight(220);
        auto* tl = new QVBoxLayout(w.pnlBlogListTree);
        tl->setContentsMargins(0, 0, 0, 0);
        l->addWidget(w.pnlBlogListTree);
        w.btnAction = new QToolButton(b.pageWidget(l));
        w.btnAction->setObjectName(QStringLiteral("btnAction"));
        w.btnAction->setText(QStringLiteral("&Action"));
        // With this mode a press opens the menu at once and the button has no click action of its
        // own. The menu is still empty here, and its entries have to be added to mnuAction.
        w.btnAction->setPopupMode(QToolButton::InstantPopup);
        w.mnuAction = new QMenu(w.btnAction);
        w.mnuAction->setObjectName(QStringLiteral("mnuAction"));
        w.btnAction->setMenu(w.mnuAction);
        l->addWidget(w.btnAction, 0, Qt::AlignLeft);
        l->addStretch(1);
    }
    // Numbers 5 and 6 have no content, but the next block must become sheet 7.
    b.placeholder(5);
    b.placeholder(6);
    // 7 homepage
    {
        auto* l = b.page("cxtsHomepage", TfrmPvJWizardBlogAccount::pgHomepage);
        auto* f = b.form(l);
        w.edtBlogUrl = b.edit(f, QStringLiteral("URL:"), "edtBlogUrl", 1024);
        auto* examples = b.text(l, QStringLiteral("Examples:"), "lblExamples");
        examples->setIndent(4);
        // Both labels get the same object name, so a search by name with findChild returns just
        // one of them; findChildren is needed to reach both.
        for (const char* example : {"http://yourname.blogexample.com", "https://www.example.org/blog"}) {
            auto* e = b.link(l, QString::fromLatin1(example), "lblExample");
            e->setIndent(20);
            // Plain text shows the address exactly as written and leaves no markup link to
            // activate. The click is handled by the filter installed next, which holds its own
            // copy of the address.
            e->setTextFormat(Qt::PlainText);
            e->installEventFilter(new Builder::ClickOpens(e, QString::fromLatin1(example)));
        }
        l->addSpacing(8);
        b.servicesLink(l, "lblSupportedServices");
        l->addStretch(1);
        auto* privacy = b.text(l,
                               QStringLiteral("Privacy Policy: Your account password is encrypted and stored in the local database, please "
                                              "rest assured that Jotara will not store your account password on the server without your "
                                              "permission."),
                               "lblPrivacy");
        // A changed palette has no effect until it is set again, so the copy is taken, altered and
        // put back. Only the text colour differs; the other colours still come from the label.
        QPalette p = privacy->palette();
        p.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
        privacy->setPalette(p);
    }
    // 8 remote publishing interface
    {
        auto* l = b.page("cxtsEndPoint", TfrmPvJWizardBlogAccount::pgEndPoint);
        auto* f = b.form(l);
        w.edtEndPoint = b.edit(f, QStringLiteral("URL:"), "edtEndPoint", 1024);
        w.sePort = new QSpinBox(f->parentWidget());
        w.sePort->setObjectName(QStringLiteral("sePort"));
        w.sePort->setRange(0, 99999999);
        // Starts at 80, the standard port of plain HTTP. Nothing here links the field to the
        // address above it, so typing an https address does not change the number.
        w.sePort->setValue(80);
        f->addRow(QStringLiteral("Port:"), w.sePort);
        w.lblEndPointHint = b.text(l, QStringLiteral("Remote publishing URL is the URL that allows Jotara to publish and manage your blogs."),
                                   "lblEndPointHint");
        l->addStretch(1);
    }
    // 9 accounts
    {
        auto* l = b.page("cxtsAccounts", TfrmPvJWizardBlogAccount::pgAccounts);
        // The view is created without a model and stays empty until one is set. Its stretch makes
        // it fill the whole sheet.
        w.grdAccounts = new QTableView(b.pageWidget(l));
        w.grdAccounts->setObjectName(QStringLiteral("grdAccounts"));
        l->addWidget(w.grdAccounts, 1);
    }
    // 10 configure
    {
        auto* l = b.page("cxtsConfigure", TfrmPvJWizardBlogAccount::pgConfigure);
        w.rbConfigureProperties = b.choice(l, QStringLiteral("Configure blog account properties"), "rbConfigureProperties",
                                           QStringLiteral("Change the account name, user name and password of the blog account."));
        w.rbAssignStorage = b.choice(l, QStringLiteral("Assign online storage"), "rbAssignStorage",
                                     QStringLiteral("Choose where the photos and files of each blog are uploaded."));
        w.rbRefreshAccount = b.choice(l, QStringLiteral("Refresh blog account information"), "rbRefreshAccount",
                                      QStringLiteral("Retrieve the latest blogs, templates or posts of the blog account."));
        w.rbConfigureProperties->setChecked(true);
        l->addStretch(1);
    }
    // 11 manual set-up
    {
        auto* l = b.page("cxtsManualSetup", TfrmPvJWizardBlogAccount::pgManualSetup);
        w.rbAutomatedTest = b.choice(l, QStringLiteral("Perform Automated Test"), "rbAutomatedTest",
                                     QStringLiteral("Jotara tests the remote publishing URL of your blog server to find out how to publish "
                                                    "to it."));
        // The description label of this choice is kept in the wizard, while the one of the
        // automated test is not.
        w.rbSpecifyService = b.choice(l, QStringLiteral("Specify Blog Service"), "rbSpecifyService",
                                      QStringLiteral("Choose the blog server or the blog service provider that hosts your blogs."),
                                      &w.lblSpecifyServiceDesc);
        w.rbAutomatedTest->setChecked(true);
        l->addStretch(1);
        b.emailUs(l, "btnEmailUsManual");
    }
    // 12 special requirements
    {
        auto* l = b.page("cxtsSpecialHint", TfrmPvJWizardBlogAccount::pgSpecialHint);
        // The host's hint may carry links; a clicked one opens when it is a web address.
        w.lblSpecialHint = b.link(l, QString(), "lblSpecialHint");
        // The label is empty at this point. Automatic format lets Qt decide from the later text
        // whether to show it plain or as markup, so both kinds of hint work.
        w.lblSpecialHint->setTextFormat(Qt::AutoText);
        // With this off, Qt does not open a link by itself but reports it through linkActivated,
        // which leaves room to check the address first.
        w.lblSpecialHint->setOpenExternalLinks(false);
        w.lblSpecialHint->setCursor(Qt::ArrowCursor);
        l->addStretch(1);
    }
    // 13 storage introduction
    {
        auto* l = b.page("cxtsStorageIntro", TfrmPvJWizardBlogAccount::pgStorageIntro);
        // The text mentions the Next and Skip buttons by their captions, as the preview and
        // back-up sheets do. If a caption changes, these three texts have to change too.
        b.text(l, QStringLiteral("Photos and other files in your posts are uploaded to an online storage before the post is published. "
                                 "In the next step you may assign a storage to each of your blogs.\r\n\r\n"
                                 "Click \"Next\" to assign storage now, or \"Skip\" to assign it later."),
               "lblStorageIntro");
        l->addStretch(1);
    }
    // 14 storage
    {
        auto* l = b.page("cxtsStorage", TfrmPvJWizardBlogAccount::pgStorage);
        auto* f = b.form(l);
        w.cbFileTypes = new QComboBox(f->parentWidget());
        w.cbFileTypes->setObjectName(QStringLiteral("cbFileTypes"));
        // The first item added to an empty combo box becomes the current one, so "Photo" is
        // selected without a further call.
        w.cbFileTypes->addItem(QStringLiteral("Photo"));
        f->addRow(QStringLiteral("File Types:"), w.cbFileTypes);
        // Unlike the blog list panel this one has no fixed height: the stretch lets it grow with
        // the sheet. Its layout is empty and has no margins, ready to take the tree.
        w.pnlStorageTree = new QWidget(b.pageWidget(l));
        w.pnlStorageTree->setObjectName(QStringLiteral("pnlStorageTree"));
        (new QVBoxLayout(w.pnlStorageTree))->setContentsMargins(0, 0, 0, 0);
        l->addWidget(w.pnlStorageTree, 1);
    }
    // 15 specify service
    {
        auto* l = b.page("cxtsSpecifyService", TfrmPvJWizardBlogAccount::pgSpecifyService);
        w.rbCommonServer = b.choice(l, QStringLiteral("Common Blog Server"), "rbCommonServer",
                                    QStringLiteral("Your blog runs on a blog server program installed on your own web site."));
        w.rbCustomDomain = b.choice(l, QStringLiteral("Custom Domain by Blog Service Provider"), "rbCustomDomain",
                                    QStringLiteral("Your blog is hosted by a blog service provider under your own domain."));
        w.rbCommonServer->setChecked(true);
        l->addStretch(1);
    }
    // 16 provider
    {
        auto* l = b.page("cxtsProvider", TfrmPvJWizardBlogAccount::pgProvider);
        w.framBSP = new TframCustomBSP(b.pageWidget(l));
        l->addWidget(w.framBSP, 1);
        b.emailUs(l, "btnEmailUsProvider");
    }
    // 17 preview
    {
        auto* l = b.page("cxtsPreview", TfrmPvJWizardBlogAccount::pgPreview);
        b.text(l, QStringLiteral("Jotara can download the template of each of your blogs, so that you may preview your posts as they "
                                 "will look on your blogs. A test draft is published to each blog for this and removed afterwards.\r\n\r\n"
                                 "Click \"Next\" to download the templates now, or \"Skip\" to do it later."),
               "lblPreview");
        l->addStretch(1);
    }
    // 18 back-up
    {
        auto* l = b.page("cxtsBackup", TfrmPvJWizardBlogAccount::pgBackup);
        b.text(l, QStringLiteral("Jotara can retrieve the posts you have published before and keep them in your local database.\r\n\r\n"
                                 "Click \"Next\" to back up your posts now, or \"Skip\" to do it later."),
               "lblBackup");
        auto* group = new QGroupBox(QStringLiteral("Options"), b.pageWidget(l));
        group->setObjectName(QStringLiteral("grpBackupOptions"));
        // The group is kept in the wizard as well as its check boxes, so all options can be hidden
        // or disabled in one step.
        w.grpBackupOptions = group;
        auto* gl = new QVBoxLayout(group);
        // Both boxes start unchecked, so pages and comments are left out unless the user asks for
        // them.
        w.chkBackupPages = new QCheckBox(QStringLiteral("Back up all pages (supports WordPress only)"), group);
        w.chkBackupPages->setObjectName(QStringLiteral("chkBackupPages"));
        gl->addWidget(w.chkBackupPages);
        w.chkBackupComments = new QCheckBox(QStringLiteral("Back up all comments (supports WordPress and Blogger only)"), group);
        w.chkBackupComments->setObjectName(QStringLiteral("chkBackupComments"));
        gl->addWidget(w.chkBackupComments);
        l->addWidget(group);
        l->addStretch(1);
    }
    // 19 refresh
    {
        auto* l = b.page("cxtsRefresh", TfrmPvJWizardBlogAccount::pgRefresh);
        w.rbRefreshBasic = b.choice(l, QStringLiteral("Basic account information"), "rbRefreshBasic",
                                    QStringLiteral("Retrieve the blogs, categories and tags of the blog account."));
        w.rbRefreshTemplate = b.choice(l, QStringLiteral("Blog template"), "rbRefreshTemplate",
                                       QStringLiteral("Download the latest template of the chosen blogs."));
        w.rbRefreshBackup = b.choice(l, QStringLiteral("Back up posts"), "rbRefreshBackup",
                                     QStringLiteral("Retrieve previously published posts of the chosen blogs for local backup."));
        w.rbRefreshBasic->setChecked(true);
        l->addStretch(1);
    }
    // 20 authorisation
    {
        auto* l = b.page("cxtsAuthorization", TfrmPvJWizardBlogAccount::pgAuthorization);
        w.lblAuthorization = b.text(l, QString(), "lblAuthorization");
        // Whatever is set here later is read as markup, even if it looks like plain text. A
        // literal ampersand or angle bracket, for instance in an account name, has to be escaped
        // or it may vanish from the display.
        w.lblAuthorization->setTextFormat(Qt::RichText);
        l->addStretch(1);
    }
    // 21 browser launched
    {
        auto* l = b.page("cxtsBrowserLaunched", TfrmPvJWizardBlogAccount::pgBrowserLaunched);
        b.text(l, QStringLiteral("After completing the authorization, Jotara will be able to start retrieving your blog account "
                                 "information in the next step. "),
               "lblBrowserLaunched");
        l->addStretch(1);
    }
    // Two more numbers without content, so that the web jotara sheet becomes 24.
    b.placeholder(22);
    b.placeholder(23);
    // 24 web jotara
    {
        auto* l = b.page("cxtsWebJotara", TfrmPvJWizardBlogAccount::pgWebJotara);
        w.rbConfigureCommunityUser = b.choice(l, QStringLiteral("Configure Velmoor user account"), "rbConfigureCommunityUser",
                                              QStringLiteral("Change your user account password"));
        w.rbConfigureWebJotara = b.choice(l, QStringLiteral("Configure web jotara"), "rbConfigureWebJotara",
                                          QStringLiteral("Sign up, manage or retrieve your personal web jotaras."));
        w.rbConfigureCommunityUser->setChecked(true);
        l->addStretch(1);
    }
    // 25 community sign-in
    {
        auto* l = b.page("cxtsSignIn", TfrmPvJWizardBlogAccount::pgSignIn);
        // Added before the form so that it appears above the fields: the layout shows its parts in
        // the order in which they were added.
        b.text(l, QStringLiteral("Please enter Velmoor account credentials to join our web jotara community."), "lblSignInDesc");
        auto* f = b.form(l);
        w.edtSNSUserName = b.edit(f, QStringLiteral("Username:"), "edtSNSUserName", 100);
        w.edtSNSPassword = b.edit(f, QStringLiteral("Password:"), "edtSNSPassword", 100, true);
        l->addStretch(1);
        // An empty row below the stretch, so it stays at the bottom edge. It has no visible
        // content until something is added to its layout; the sign-up sheet has a row of the same
        // kind.
        w.pnlSignInProxy = new QWidget(b.pageWidget(l));
        w.pnlSignInProxy->setObjectName(QStringLiteral("pnlSignInProxy"));
        (new QHBoxLayout(w.pnlSignInProxy))->setContentsMargins(0, 0, 0, 0);
        l->addWidget(w.pnlSignInProxy);
    }
    // 26 community user
    {
        auto* l = b.page("cxtsCommunityUser", TfrmPvJWizardBlogAccount::pgCommunityUser);
        w.rbCreateNewSNS = b.choice(l, QStringLiteral("I need to create a new Velmoor account"), "rbCreateNewSNS",
                                    QStringLiteral("If you don't have a Velmoor account yet, you may create a new one in the next step."));
        w.rbUseExistingSNS = b.choice(l, QStringLiteral("I want to use my existing Velmoor account"), "rbUseExistingSNS",
                                      QStringLiteral("If you have already signed up a Velmoor account, you may enter your Velmoor account "
                                                     "credentials in the next step."));
        w.rbCreateNewSNS->setChecked(true);
        l->addStretch(1);
    }
    // 27 sign-up
    {
        auto* l = b.page("cxtsSignUp", TfrmPvJWizardBlogAccount::pgSignUp);
        b.text(l, QStringLiteral("Enter your credentials to create a new Velmoor user account."), "lblSignUpDesc");
        auto* f = b.form(l);
        // Appends a hidden red message row to the form and returns its label, so that the wizard
        // can fill and show it. The row goes below whatever was added last, so the call must come
        // right after the field it belongs to; the field passed in plays no part in the placement.
        auto hinted = [&](QLineEdit* e, const char* name) {
            auto* hint = new QLabel(f->parentWidget());
            hint->setObjectName(QString::fromLatin1(name));
            hint->setWordWrap(true);
            hint->setVisible(false);
            QPalette p = hint->palette();
            p.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
            hint->setPalette(p);
            // An empty row title creates no title label, so the message lines up with the input
            // fields and not with their captions.
            f->addRow(QString(), hint);
            Q_UNUSED(e)
            return hint;
        };
        w.edtSignUpUserName = b.edit(f, QStringLiteral("Username:"), "edtSignUpUserName", 100);
        w.lblSignUpUserNameHint = hinted(w.edtSignUpUserName, "lblSignUpUserNameHint");
        w.edtSignUpPassword = b.edit(f, QStringLiteral("Password:"), "edtSignUpPassword", 100, true);
        w.edtSignUpConfirm = b.edit(f, QStringLiteral("Confirm Password:"), "edtSignUpConfirm", 100, true);
        w.edtSignUpEmail = b.edit(f, QStringLiteral("Email:"), "edtSignUpEmail", 100);
        w.lblSignUpEmailHint = hinted(w.edtSignUpEmail, "lblSignUpEmailHint");
        w.edtSignUpActualName = b.edit(f, QStringLiteral("Actual Name:"), "edtSignUpActualName", 100);
        b.text(l, QStringLiteral("All fields are required."), "lblSignUpRequired");
        // Lower case only, as the service keeps user names.
        QObject::connect(w.edtSignUpUserName, &QLineEdit::textEdited, w.edtSignUpUserName, [e = w.edtSignUpUserName](const QString& t) {
            if (t != t.toLower()) {
                // setText moves the cursor to the end, so the position is saved and restored.
                // Typing B between a and c gives "aBc" with the cursor at 2; the text becomes
                // "abc", the cursor jumps to 3 and is put back to 2. Without this, the next letter
                // would go to the wrong place.
                const int pos = e->cursorPosition();
                e->setText(t.toLower());
                e->setCursorPosition(pos);
            }
        });
        l->addStretch(1);
        w.pnlSignUpProxy = new QWidget(b.pageWidget(l));
        w.pnlSignUpProxy->setObjectName(QStringLiteral("pnlSignUpProxy"));
        (new QHBoxLayout(w.pnlSignUpProxy))->setContentsMargins(0, 0, 0, 0);
        l->addWidget(w.pnlSignUpProxy);
    }
    // 28 configure web jotara
    {
        auto* l = b.page("cxtsConfigureWebJotara", TfrmPvJWizardBlogAccount::pgConfigureWebJotara);
        w.rbSignUpWebJotara = b.choice(l, QStringLiteral("Sign up personal web jotara"), "rbSignUpWebJotara",
                                       QStringLiteral("Create a new public or private web jotara on Velmoor."));
        w.rbManageWebJotara = b.choice(l, QStringLiteral("Manage existing web jotara"), "rbManageWebJotara",
                                       QStringLiteral("Choose the web jotaras in which your entries are shared."));
        w.rbRetrieveWebJotara = b.choice(l, QStringLiteral("Retrieve web jotara settings"), "rbRetrieveWebJotara",
                                         QStringLiteral("Retrieve the latest settings of your web jotaras from Velmoor."));
        w.rbSignUpWebJotara->setChecked(true);
        l->addStretch(1);
    }
    // 29 new web jotara
    {
        auto* l = b.page("cxtsNewWebJotara", TfrmPvJWizardBlogAccount::pgNewWebJotara);
        b.text(l, QStringLiteral("Please choose a name and title for your personal web jotara."), "lblNewWebJotaraDesc");
        auto* f = b.form(l);
        auto* nameRow = new QWidget(f->parentWidget());
        auto* nl = new QHBoxLayout(nameRow);
        nl->setContentsMargins(0, 0, 0, 0);
        nl->addWidget(new QLabel(QStringLiteral("http://"), nameRow));
        w.edtWebJotaraName = new QLineEdit(nameRow);
        w.edtWebJotaraName->setObjectName(QStringLiteral("edtWebJotaraName"));
        w.edtWebJotaraName->setMaxLength(100);
        nl->addWidget(w.edtWebJotaraName, 1);
        const QString domain = PvJCommunityDomain();
        // The dot is added only when there is a domain; otherwise a lone dot would follow the
        // name. The domain is read once, while the sheet is built, so a later change does not
        // reach this label.
        w.lblWebJotaraDomain = new QLabel(domain.isEmpty() ? QString() : QStringLiteral(".") + domain, nameRow);
        w.lblWebJotaraDomain->setObjectName(QStringLiteral("lblWebJotaraDomain"));
        w.lblWebJotaraDomain->setTextFormat(Qt::PlainText);
        nl->addWidget(w.lblWebJotaraDomain);
        f->addRow(QStringLiteral("Web Jotara Name:"), nameRow);
        // Made by hand, so unlike the messages on the sign-up sheet it keeps the normal text
        // colour and does not wrap. The title hint further down is built the same way.
        w.lblWebJotaraNameHint = new QLabel(f->parentWidget());
        w.lblWebJotaraNameHint->setObjectName(QStringLiteral("lblWebJotaraNameHint"));
        w.lblWebJotaraNameHint->setVisible(false);
        f->addRow(QString(), w.lblWebJotaraNameHint);
        w.edtWebJotaraTitle = b.edit(f, QStringLiteral("Title Of Jotara:"), "edtWebJotaraTitle", 200);
        w.lblWebJotaraTitleHint = new QLabel(f->parentWidget());
        w.lblWebJotaraTitleHint->setObjectName(QStringLiteral("lblWebJotaraTitleHint"));
        w.lblWebJotaraTitleHint->setVisible(false);
        f->addRow(QString(), w.lblWebJotaraTitleHint);
        // Radio buttons with the same parent exclude one another. Their own container makes these
        // two a separate group and lets both fit into a single form row.
        auto* vis = new QWidget(f->parentWidget());
        auto* vl = new QVBoxLayout(vis);
        vl->setContentsMargins(0, 0, 0, 0);
        w.rbPublic = new QRadioButton(QStringLiteral("Public - Everyone can visit my web jotara"), vis);
        w.rbPublic->setObjectName(QStringLiteral("rbPublic"));
        w.rbPrivate = new QRadioButton(QStringLiteral("Private - Only my friends, family and I can visit my web jotara"), vis);
        w.rbPrivate->setObjectName(QStringLiteral("rbPrivate"));
        w.rbPublic->setChecked(true);
        vl->addWidget(w.rbPublic);
        vl->addWidget(w.rbPrivate);
        f->addRow(QStringLiteral("Visibility:"), vis);
        // The name becomes part of a host name, where case carries no meaning, so capitals are
        // turned into small letters as they are typed. The cursor is saved and restored because
        // setText would leave it at the end: an X typed at the front of "yz" leaves it at 1, not
        // 3.
        QObject::connect(w.edtWebJotaraName, &QLineEdit::textEdited, w.edtWebJotaraName, [e = w.edtWebJotaraName](const QString& t) {
            if (t != t.toLower()) {
                const int pos = e->cursorPosition();
                e->setText(t.toLower());
                e->setCursorPosition(pos);
            }
        });
        l->addStretch(1);
    }
    // 30 community blogs
    {
        auto* l = b.page("cxtsCommunityBlogs", TfrmPvJWizardBlogAccount::pgCommunityBlogs);
        // The panel takes the full sheet and holds an empty layout without margins, to which the
        // tree of web jotaras can be added.
        w.pnlCommunityTree = new QWidget(b.pageWidget(l));
        w.pnlCommunityTree->setObjectName(QStringLiteral("pnlCommunityTree"));
        (new QVBoxLayout(w.pnlCommunityTree))->setContentsMargins(0, 0, 0, 0);
        l->addWidget(w.pnlCommunityTree, 1);
    }
    // 31 new account
    {
        auto* l = b.page("cxtsNewAccount", TfrmPvJWizardBlogAccount::pgNewAccount);
        w.rbAddCurrentBlog = b.choice(l, QStringLiteral("Add my current blog"), "rbAddCurrentBlog",
                                      QStringLiteral("Add a blog you already have at a hosted blog service (such as a hosted WordPress or "
                                                     "Blogger blog) or on a blog server you installed yourself."));
        w.rbSignUpOstrel = b.choice(l, QStringLiteral("Sign up a FREE Ostrel blog"), "rbSignUpOstrel",
                                    QStringLiteral("If you don't have any blog to start with yet, you may sign up a free blog at Ostrel to "
                                                   "experience the true fun of blogging with Larkspan."));
        w.rbAddCurrentBlog->setChecked(true);
        l->addStretch(1);
        // The same link as on the homepage sheet, but with its own object name, so a search by
        // name through the whole wizard can tell the two apart.
        b.servicesLink(l, "lblSupportedServices31");
    }
}
