/*
 * Edits one hyperlink as a web address, file, bookmark or e-mail target. Prepare spreads a link
 * record over the controls, SelectKind switches the visible page, OkClicked refuses a page without
 * a usable target, and after OK WriteBack turns the controls back into the record. The link's HTML
 * attributes travel in m_attributes, so those without a control of their own survive the edit. The
 * rules that convert targets are free functions apart from the dialog, and process-wide hooks
 * connect it to a link library and to the picture dialogs.
 */
#include "editor_window/frmPvJDlgHyperlinkEditor.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "platform/widgets/CommandIcons.h"
#include "editor/frmPvJDlgPictureProperties.h"
#include "editor_window/frmPvJDlgHTMLPropertyEditor.h"
#include "editor_window/frmPvJDlgInsertBookmark.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// IsBareWebLink compares against these exactly, so an address box holding just one of them counts
// as empty.
const QStringList kBareSchemes{QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral("ftp://"),
                               QStringLiteral("gopher://"), QStringLiteral("mms://"), QStringLiteral("news://"),
                               QStringLiteral("wais://"), QStringLiteral("telnet://")};
// Shown in the disabled text box when the selection itself stays as the link's content; WriteBack
// goes by the disabled state, not by this text.
const QString kSelectionText = QStringLiteral("<<Selection in Document>>");
const QString kSubject = QStringLiteral("?subject=");
const QString kMailto = QStringLiteral("mailto:");

// One row per entry of the navigation list. Page is the index in cxpcLinkType and at the same time
// the LinkKind number; Image is the index of the shared header picture, with Icon as its
// replacement. OpenNew tells whether the check box for a new browser is offered.
struct KindPage {
    int Image;
    int Page;
    const char* Header;
    const char* Description;
    bool OpenNew;
    const char* Icon; // the navigation item's picture
};
// By navigation index: web, e-mail, bookmark, file.
const KindPage kKindPages[4] = {
    {19, 0, "Web", "Hyperlink or URL to web pages, images or other web resources", true, "applications-internet"},
    {21, 3, "Email", "Email address of your recipient", false, "mail-message-new"},
    {20, 2, "Bookmark", "Special locations anchored within current entry", true, "bookmark-new"},
    {22, 1, "File", "External file on my computer or internal network", false, "text-x-generic"},
};

// Created on first use, so the picker can be installed at any time during start-up. An empty
// function means that there is no link library.
PvJLinkLibraryPicker& linkLibraryPicker()
{
    static PvJLinkLibraryPicker picker;
    return picker;
}

} // namespace

// Install the picker before a dialog is built: the constructor reads it for the button's tooltip.
void PvJSetLinkLibraryPicker(PvJLinkLibraryPicker picker)
{
    linkLibraryPicker() = std::move(picker);
}

namespace PvJHyperlinkRules {

// The inverse of the Page column in kKindPages: kind 3 gives row 1, whose page is 3 again. Kind 4,
// a link to the original picture, falls under default and lands on the web row, where its radio
// button is.
int NavigationIndexOf(int LinkKind)
{
    switch (LinkKind) {
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// An index outside the table gives the web page, 0.
int PageOfNavigationIndex(int Index)
{
    return Index >= 0 && Index < 4 ? kKindPages[Index].Page : 0;
}

QString ClipboardCandidate(const QString& Clipboard)
{
    QString text = Clipboard.trimmed();
    const qsizetype lineEnd = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineEnd >= 0)
        text.truncate(lineEnd);
    return text.contains(QLatin1String("://")) ? text : QString();
}

bool IsBareWebLink(const QString& Url)
{
    const QString url = Url.trimmed();
    return url.isEmpty() || kBareSchemes.contains(url);
}

// Splits "mailto:box?subject=Hi%20all" into "box" and "Hi all". Without "?subject=" the whole
// target becomes the recipient, any "mailto:" included, and BuildEmailTarget copes with that
// prefix later.
void SplitEmailTarget(const QString& Target, QString& Recipient, QString& Subject)
{
    const qsizetype at = Target.indexOf(kSubject);
    if (at < 0) {
        Recipient = Target;
        Subject.clear();
        return;
    }
    Recipient = Target.left(at);
    if (Recipient.startsWith(kMailto))
        Recipient.remove(0, kMailto.size());
    // The rest is one subject: links written before the subject was encoded hold a bare "&".
    Subject = QUrl::fromPercentEncoding(Target.mid(at + kSubject.size()).toUtf8());
}

// Encoding the subject keeps characters such as "&" from ending it: "box" and "A & B" give
// "mailto:box?subject=A%20%26%20B". The prefix is added only if the recipient lacks it in any
// letter case. An empty subject still leaves "?subject=" at the end, which SplitEmailTarget reads
// back as empty.
QString BuildEmailTarget(const QString& Recipient, const QString& Subject)
{
    const QString target = Recipient + kSubject + QString::fromLatin1(QUrl::toPercentEncoding(Subject));
    return Recipient.left(kMailto.size()).compare(kMailto, Qt::CaseInsensitive) == 0 ? target : kMailto + target;
}

// Accepts a file: URL or a path and returns a local path only if a regular file exists there;
// folders, missing files and non-local URLs give an empty string. A relative path is made absolute
// against the current directory.
QString LocalPathOf(const QString& Value)
{
    const QString value = Value.trimmed();
    if (value.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(value);
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
    }
    return !value.isEmpty() && QFileInfo(value).isFile() ? QFileInfo(value).absoluteFilePath() : QString();
}

QString FileTarget(const QString& Value)
{
    const QString path = LocalPathOf(Value);
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// "top" becomes "#top" and "#top" stays as it is. An empty name would give a lone "#", which
// OkClicked prevents by refusing a blank box.
QString BookmarkTarget(const QString& Name)
{
    return Name.startsWith(QLatin1Char('#')) ? Name : QLatin1Char('#') + Name;
}

} // namespace PvJHyperlinkRules

using namespace PvJHyperlinkRules;

// Builds the controls once; the values come later from Prepare. The pages must be added in the
// order web, file, bookmark, e-mail, because their positions 0 to 3 are used as the Page numbers
// in kKindPages and are stored by WriteBack as the LinkKind.
TfrmPvJDlgHyperlinkEditor::TfrmPvJDlgHyperlinkEditor(QWidget* parent) : TfrmPvQjDialog(parent)
{
    auto* root = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    imgHeader = new QLabel(this);
    imgHeader->setFixedSize(32, 32);
    SetHeaderPicture(176, "insert-link");
    auto* headerText = new QVBoxLayout();
    lblHyperlinkHeader = new QLabel(tr("Hyperlink Settings"), this);
    SetBoldFont(lblHyperlinkHeader);
    lblHyperlinkDescription = new QLabel(tr("Please fill in details for hyperlink"), this);
    headerText->addWidget(lblHyperlinkHeader);
    headerText->addWidget(lblHyperlinkDescription);
    header->addWidget(imgHeader);
    header->addLayout(headerText, 1);
    root->addLayout(header);

    auto* body = new QHBoxLayout();
    auto* navigation = new QVBoxLayout();
    auto* group = new QLabel(tr("Link"), this);
    SetBoldFont(group);
    navigation->addWidget(group);
    dxnbLinkType = new QListWidget(this);
    dxnbLinkType->setObjectName(QStringLiteral("dxnbLinkType"));
    dxnbLinkType->setFont(font());
    dxnbLinkType->setIconSize(QSize(24, 24));
    for (const KindPage& kind : kKindPages)
        dxnbLinkType->addItem(new QListWidgetItem(pv::CommandIcon(QString::fromLatin1(kind.Icon)), tr(kind.Header)));
    dxnbLinkType->setFixedWidth(120);
    navigation->addWidget(dxnbLinkType, 1);
    body->addLayout(navigation);
    cxpcLinkType = new QStackedWidget(this);
    cxpcLinkType->setObjectName(QStringLiteral("cxpcLinkType"));
    body->addWidget(cxpcLinkType, 1);
    root->addLayout(body);

    auto* web = new QWidget(cxpcLinkType);
    auto* webLayout = new QVBoxLayout(web);
    rbLinkOriginal = new QRadioButton(tr("Link to original picture"), web);
    rbLinkToURL = new QRadioButton(tr("Link to URL:"), web);
    webLayout->addWidget(rbLinkOriginal);
    webLayout->addWidget(rbLinkToURL);
    auto* urlRow = new QHBoxLayout();
    lblURL = new QLabel(tr("URL:"), web);
    cxtedURL = new QLineEdit(web);
    cxtedURL->setObjectName(QStringLiteral("cxtedURL"));
    urlRow->addWidget(lblURL);
    urlRow->addWidget(cxtedURL, 1);
    webLayout->addLayout(urlRow);
    btnLinkArchive = new QPushButton(tr("Hyperlinks..."), web);
    if (!linkLibraryPicker())
        btnLinkArchive->setToolTip(tr("The link library comes with blog publishing."));
    webLayout->addWidget(btnLinkArchive, 0, Qt::AlignLeft);
    webLayout->addStretch(1);
    cxpcLinkType->addWidget(web);

    // Adds the next page of the stack, with one labelled box. The box and, if asked for, its
    // button are handed back through the members passed in; a null button leaves the box alone in
    // its row. The returned form lets the e-mail page add its subject.
    auto addBoxPage = [this](const QString& label, QLineEdit*& box, QToolButton** button) {
        auto* page = new QWidget(cxpcLinkType);
        auto* form = new QFormLayout(page);
        box = new QLineEdit(page);
        if (button) {
            auto* row = new QHBoxLayout();
            *button = new QToolButton(page);
            (*button)->setText(QStringLiteral("..."));
            (*button)->setToolButtonStyle(Qt::ToolButtonIconOnly);
            row->addWidget(box, 1);
            row->addWidget(*button);
            form->addRow(label, row);
        } else {
            form->addRow(label, box);
        }
        cxpcLinkType->addWidget(page);
        return form;
    };
    addBoxPage(tr("File:"), cxbedLocalFile, &btnBrowseFile);
    cxbedLocalFile->setObjectName(QStringLiteral("cxbedLocalFile"));
    btnBrowseFile->setIcon(pv::CommandIcon(QStringLiteral("document-open")));
    btnBrowseFile->setToolTip(tr("Browse"));
    addBoxPage(tr("Bookmark:"), cxbedBookmark, &btnListBookmarks);
    btnListBookmarks->setIcon(pv::CommandIcon(QStringLiteral("user-bookmarks")));
    btnListBookmarks->setToolTip(tr("Bookmark List"));
    cxbedBookmark->setObjectName(QStringLiteral("cxbedBookmark"));
    QFormLayout* email = addBoxPage(tr("Recipient:"), cxedEmailAddress, nullptr);
    cxedEmailAddress->setObjectName(QStringLiteral("cxedEmailAddress"));
    cxtedSubject = new QLineEdit(cxedEmailAddress->parentWidget());
    cxtedSubject->setObjectName(QStringLiteral("cxtedSubject"));
    email->addRow(tr("Subject:"), cxtedSubject);
    // An empty page at index 4; no row of kKindPages leads to it.
    cxpcLinkType->addWidget(new QWidget(cxpcLinkType));

    // The mount points stand for the drive roots as completions of the file box.
    QStringList roots;
    // Volumes that are not ready are left out, so only roots that can be opened are offered.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            roots << volume.rootPath();
    cxbedLocalFile->setCompleter(new QCompleter(roots, cxbedLocalFile));

    auto* form = new QFormLayout();
    cxedDisplayText = new QLineEdit(this);
    cxedDisplayText->setObjectName(QStringLiteral("cxedDisplayText"));
    form->addRow(tr("Text to display:"), cxedDisplayText);
    csedAlternateText = new QLineEdit(this);
    csedAlternateText->setObjectName(QStringLiteral("csedAlternateText"));
    form->addRow(tr("Hint:"), csedAlternateText);
    root->addLayout(form);
    cxchkOpenNew = new QCheckBox(tr("&Open link in new browser"), this);
    root->addWidget(cxchkOpenNew);
    auto* row = new QHBoxLayout();
    btnHTMLPropertyEditor = new QPushButton(tr("&HTML  Property..."), this);
    btnRemoveHyperlink = new QPushButton(tr("&Remove Hyperlink"), this);
    row->addWidget(btnHTMLPropertyEditor);
    row->addWidget(btnRemoveHyperlink);
    row->addStretch(1);
    root->addLayout(row);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    // Drops any connection from acOk to this dialog, so that nothing closes it before OkClicked
    // has checked the page.
    disconnect(acOk, nullptr, this, nullptr);
    connect(acOk, &QAction::triggered, this, [this] { OkClicked(); });
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    // Removal also ends with mrOk, so Execute still runs WriteBack; callers have to look at
    // LinkRemoved to tell it from an ordinary OK.
    connect(btnRemoveHyperlink, &QPushButton::clicked, this, [this] {
        LinkRemoved = true;
        SetModalResult(mrOk);
    });
    connect(btnHTMLPropertyEditor, &QPushButton::clicked, this, [this] { HTMLPropertyClicked(); });
    connect(btnBrowseFile, &QToolButton::clicked, this, [this] { BrowseFileClicked(); });
    connect(btnListBookmarks, &QToolButton::clicked, this, [this] { ListBookmarksClicked(); });
    connect(btnLinkArchive, &QPushButton::clicked, this, [this] { LinkArchiveClicked(); });
    // The address box and the library button follow this radio button, since neither applies to a
    // link to the original picture.
    connect(rbLinkToURL, &QRadioButton::toggled, this, [this](bool on) {
        cxtedURL->setEnabled(on);
        EnableLinkArchive(on);
    });
    connect(dxnbLinkType, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { SelectKind(dxnbLinkType->row(item)); });
    connect(cxedEmailAddress, &QLineEdit::editingFinished, this, [this] {
        // A pasted "mailto:" link with a subject fills both boxes; a bare recipient keeps the subject.
        const QString text = cxedEmailAddress->text().trimmed();
        if (!text.contains(kSubject))
            return;
        QString recipient, subject;
        SplitEmailTarget(text, recipient, subject);
        cxedEmailAddress->setText(recipient);
        cxtedSubject->setText(subject);
    });
    EnableLinkArchive(true);
    InitThemeClient();
    SelectKind(0);
}

// The shared 32 x 32 picture, or the theme's picture of the kind while the shared list lacks it.
void TfrmPvJDlgHyperlinkEditor::SetHeaderPicture(int image, const char* icon)
{
    // dmImages may be null, so it is tested before its list is touched.
    if (dmImages && dmImages->cximgl32x32.isValidIndex(image))
        dmImages->AssignImage32(image, imgHeader);
    else
        imgHeader->setPixmap(pv::CommandIcon(QString::fromLatin1(icon)).pixmap(32, 32));
}

// Without a link library the button stays in sight, disabled, its tooltip telling why.
void TfrmPvJDlgHyperlinkEditor::EnableLinkArchive(bool on)
{
    btnLinkArchive->setEnabled(on && static_cast<bool>(linkLibraryPicker()));
}

// An index outside 0 to 3 selects the web kind. Boxes on the other pages keep their contents, so
// switching kinds back and forth loses nothing.
void TfrmPvJDlgHyperlinkEditor::SelectKind(int Index)
{
    if (Index < 0 || Index > 3)
        Index = 0;
    const KindPage& kind = kKindPages[Index];
    // Marks the chosen row with 1 and the others with 0 in the items' user data.
    for (int i = 0; i < dxnbLinkType->count(); ++i)
        dxnbLinkType->item(i)->setData(Qt::UserRole, i == Index ? 1 : 0);
    {
        // With its signals blocked the list reports no row change when the kind is set by code.
        const QSignalBlocker block(dxnbLinkType);
        dxnbLinkType->setCurrentRow(Index);
    }
    SetHeaderPicture(kind.Image, kind.Icon);
    cxpcLinkType->setCurrentIndex(kind.Page);
    lblHyperlinkHeader->setText(tr(kind.Header));
    lblHyperlinkDescription->setText(tr(kind.Description));
    cxchkOpenNew->setVisible(kind.OpenNew);
}

// Fills the controls from the link and has to run before WriteBack, which builds on the attributes
// stored here. SelectionKind 3 is a picture, which alone gets the radio buttons; otherwise a plain
// "URL:" label takes their place.
void TfrmPvJDlgHyperlinkEditor::Prepare(const TPvQjHyperlinkInfoRec& Link)
{
    LinkRemoved = false;
    m_attributes.Properties = Link.Properties;
    const bool picture = Link.SelectionKind == 3;
    rbLinkOriginal->setVisible(picture);
    rbLinkToURL->setVisible(picture);
    lblURL->setVisible(!picture);
    switch (Link.SelectionKind) {
    case 1: {
        // A selection that is already linked or spans several lines cannot be retyped in a
        // one-line box, so it gets the fixed text and a disabled box. A plain "abc" stays
        // editable.
        const bool whole = Link.Linked || Link.Text.contains(QLatin1Char('\r')) || Link.Text.contains(QLatin1Char('\n'));
        cxedDisplayText->setText(whole ? kSelectionText : Link.Text);
        cxedDisplayText->setEnabled(!whole);
        break;
    }
    case 3:
        cxedDisplayText->setText(kSelectionText);
        cxedDisplayText->setEnabled(false);
        break;
    case 0:
    case 2:
        cxedDisplayText->setText(Link.Text);
        cxedDisplayText->setEnabled(true);
        break;
    default:
        break;
    }
    csedAlternateText->setText(m_attributes.GetValue(QStringLiteral("title")));
    // Any non-empty target attribute counts as opening in a new browser; ApplyOpenNew later keeps
    // its exact value.
    cxchkOpenNew->setChecked(!m_attributes.GetValue(QStringLiteral("target")).isEmpty());
    const QString href = m_attributes.GetValue(QStringLiteral("href"));
    const QString candidate = ClipboardCandidate(QApplication::clipboard()->text());
    int kind = Link.LinkKind;
    // The picture already links to its original: the address box is prepared with the clipboard's
    // address but stays disabled until the user picks the URL button.
    if (picture && kind == 4) {
        cxtedURL->setText(candidate);
        rbLinkOriginal->setChecked(true);
        cxtedURL->setEnabled(false);
        EnableLinkArchive(false);
    } else {
        // Kind 4 has a meaning for pictures only, so anywhere else it falls back to web.
        if (kind == 4 || kind > 3)
            kind = 0;
        // An existing href decides the kind by itself and overrides what the record says.
        if (!href.isEmpty())
            kind = TPvQjHTMLProperties::GetLinkKind(href);
        // A new web link starts with the address on the clipboard.
        cxtedURL->setText(href.isEmpty() ? candidate : QString());
        rbLinkToURL->setChecked(true);
        // Set directly as well, because the radio button emits toggled only when its state really
        // changes.
        cxtedURL->setEnabled(true);
        EnableLinkArchive(true);
        switch (kind) {
        case 0:
            if (!href.isEmpty())
                cxtedURL->setText(href);
            break;
        case 1:
            cxbedLocalFile->setText(href);
            break;
        case 2:
            cxbedBookmark->setText(href);
            break;
        case 3: {
            QString recipient, subject;
            SplitEmailTarget(href, recipient, subject);
            cxedEmailAddress->setText(recipient);
            cxtedSubject->setText(subject);
            break;
        }
        default:
            break;
        }
    }
    SelectKind(NavigationIndexOf(kind));
    // A link to the original picture counts as existing although its href may be empty, so it too
    // can be removed.
    const bool editing = !href.isEmpty() || (picture && Link.LinkKind == 4);
    setWindowTitle(editing ? tr("Edit Hyperlink") : tr("Insert Hyperlink"));
    btnRemoveHyperlink->setEnabled(editing);
}

// Link is written only on mrOk; after a cancel it is unchanged.
int TfrmPvJDlgHyperlinkEditor::Execute(TPvQjHyperlinkInfoRec& Link)
{
    Prepare(Link);
    const int result = ShowModal();
    if (result == mrOk)
        WriteBack(Link);
    return result;
}

// Puts the focus on the field that matters for the page Prepare has chosen. On the web page that
// is the original-picture button if it is selected, otherwise the address box if it is enabled.
void TfrmPvJDlgHyperlinkEditor::showEvent(QShowEvent* e)
{
    TfrmPvQjDialog::showEvent(e);
    if (!rbLinkOriginal->isHidden() && rbLinkOriginal->isChecked() && cxpcLinkType->currentIndex() == 0)
        rbLinkOriginal->setFocus();
    else if (cxpcLinkType->currentIndex() == 0 && cxtedURL->isEnabled())
        cxtedURL->setFocus();
    else if (cxpcLinkType->currentIndex() == 1)
        cxbedLocalFile->setFocus();
    else if (cxpcLinkType->currentIndex() == 2)
        cxbedBookmark->setFocus();
    else if (cxpcLinkType->currentIndex() == 3)
        cxedEmailAddress->setFocus();
}

// Uses isHidden() because it reflects only the hiding done in Prepare; isVisible() would also be
// false while the dialog or the page is off screen.
bool TfrmPvJDlgHyperlinkEditor::LinkToOriginal() const
{
    return !rbLinkOriginal->isHidden() && rbLinkOriginal->isChecked();
}

// Checks only the current page. The first unusable box gets a message and the focus, and the
// dialog stays open; a link to the original picture needs no address and passes.
void TfrmPvJDlgHyperlinkEditor::OkClicked()
{
    QString message;
    QLineEdit* box = nullptr;
    switch (cxpcLinkType->currentIndex()) {
    case 0:
        if (!LinkToOriginal() && IsBareWebLink(cxtedURL->text())) {
            message = tr("Please specify a valid hyperlink.");
            box = cxtedURL;
        }
        break;
    case 1:
        if (LocalPathOf(cxbedLocalFile->text()).isEmpty()) {
            message = tr("Please specify a valid file path.");
            box = cxbedLocalFile;
        }
        break;
    case 2:
        if (cxbedBookmark->text().trimmed().isEmpty()) {
            message = tr("Please specify a valid bookmark.");
            box = cxbedBookmark;
        }
        break;
    case 3: {
        const QString recipient = cxedEmailAddress->text().trimmed();
        if (recipient.isEmpty() || recipient == QLatin1String("mailto://")) {
            message = tr("Please specify a valid email address.");
            box = cxedEmailAddress;
        }
        break;
    }
    default:
        break;
    }
    if (box) {
        ShowInfoMessage(message, this);
        box->setFocus();
        return;
    }
    SetModalResult(mrOk);
}

// A target that is already set, for example a frame name, is kept when the box is checked; only an
// empty one becomes "_blank". Unchecking clears it.
void TfrmPvJDlgHyperlinkEditor::ApplyOpenNew()
{
    const QString target = QStringLiteral("target");
    if (cxchkOpenNew->isChecked()) {
        if (m_attributes.GetValue(target).isEmpty())
            m_attributes.SetValue(target, QStringLiteral("_blank"));
    } else {
        m_attributes.SetValue(target, QString());
    }
}

// Builds the href for the current page from the trimmed boxes. A link to the original picture has
// no address of its own and gives an empty string, as does any page beyond the four kinds.
QString TfrmPvJDlgHyperlinkEditor::CurrentTarget() const
{
    switch (cxpcLinkType->currentIndex()) {
    case 0:
        return LinkToOriginal() ? QString() : cxtedURL->text().trimmed();
    case 1:
        return FileTarget(cxbedLocalFile->text());
    case 2:
        return BookmarkTarget(cxbedBookmark->text().trimmed());
    case 3:
        return BuildEmailTarget(cxedEmailAddress->text().trimmed(), cxtedSubject->text());
    default:
        return QString();
    }
}

void TfrmPvJDlgHyperlinkEditor::WriteBack(TPvQjHyperlinkInfoRec& Link)
{
    const int page = cxpcLinkType->currentIndex();
    // The page number is the LinkKind, except that the web page with the original picture chosen
    // gives 4.
    Link.LinkKind = page == 0 && LinkToOriginal() ? 4 : static_cast<std::uint8_t>(page);
    const QString target = CurrentTarget();
    Link.Target = target;
    m_attributes.SetValue(QStringLiteral("href"), target);
    // An enabled but blank box falls back to the target, so the link still has something to show.
    // A disabled box means the selection stays as it is, which is told by an empty Text.
    if (cxedDisplayText->isEnabled())
        Link.Text = cxedDisplayText->text().trimmed().isEmpty() ? target : cxedDisplayText->text();
    else
        Link.Text.clear();
    m_attributes.SetValue(QStringLiteral("title"), csedAlternateText->text());
    // The e-mail and file kinds hide the check box, so a target left from another kind is removed
    // whatever the box says.
    if (cxchkOpenNew->isHidden())
        m_attributes.SetValue(QStringLiteral("target"), QString());
    else
        ApplyOpenNew();
    // Emptied first, so that the edited attributes replace the old ones instead of being added
    // behind them.
    Link.Properties.clear();
    m_attributes.AppendNonEmpty(Link.Properties);
}

// The check box is applied before the attribute dialog opens and read again afterwards, since
// target can be changed in both places. Mode 0 is the a tag. After a cancel the list comes back as
// it went in.
void TfrmPvJDlgHyperlinkEditor::HTMLPropertyClicked()
{
    ApplyOpenNew();
    TPvQjHTMLPropertiesArray attributes;
    m_attributes.AppendNonEmpty(attributes);
    auto* editor = new TfrmPvJDlgHTMLPropertyEditor(this);
    editor->Execute(0, attributes);
    m_attributes.Properties = attributes;
    cxchkOpenNew->setChecked(!m_attributes.GetValue(QStringLiteral("target")).isEmpty());
}

// AskFileName, when set, replaces the file dialog. An empty answer leaves the box alone; a chosen
// file is entered as an encoded file: URL, which LocalPathOf can read again on OK.
void TfrmPvJDlgHyperlinkEditor::BrowseFileClicked()
{
    const QString chosen = AskFileName ? AskFileName()
                                       : QFileDialog::getOpenFileName(this, tr("File:"), QString(), tr("All Files (*)"),
                                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (!chosen.isEmpty())
        cxbedLocalFile->setText(FileTarget(chosen));
}

// Without a provider the list is shown empty; the box changes only if the list is closed with OK.
void TfrmPvJDlgHyperlinkEditor::ListBookmarksClicked()
{
    QStringList names;
    if (BookmarkProvider)
        BookmarkProvider(names);
    TfrmPvJDlgListBookmark list(this);
    if (list.Execute(names) == mrOk)
        cxbedBookmark->setText(list.ChosenName);
}

// A picker that returns false changes nothing. The title is used only when the display text is
// blank, so typed text is never overwritten; the focus then goes to the display text, or to the
// address if that box is disabled.
void TfrmPvJDlgHyperlinkEditor::LinkArchiveClicked()
{
    QString address, title;
    if (!linkLibraryPicker() || !linkLibraryPicker()(this, address, title))
        return;
    cxtedURL->setText(address);
    if (cxedDisplayText->text().trimmed().isEmpty())
        cxedDisplayText->setText(title);
    QLineEdit* focus = cxedDisplayText->isEnabled() ? cxedDisplayText : cxtedURL;
    focus->setFocus();
    focus->selectAll();
}

// Gives the picture properties code two functions that open these dialogs. The removed flag is
// read after Execute, which resets it in Prepare, and has to be checked together with the result
// because removal also returns mrOk.
void PvJRegisterPictureLinkDialogs()
{
    PvJSetPictureLinkDialogs(
        [](QWidget* owner, TPvQjHyperlinkInfoRec& link, bool& removed) {
            auto* dialog = new TfrmPvJDlgHyperlinkEditor(owner);
            const int result = dialog->Execute(link);
            removed = dialog->LinkRemoved;
            return result;
        },
        [](QWidget* owner, std::uint8_t mode, TPvQjHTMLPropertiesArray& attributes) {
            auto* dialog = new TfrmPvJDlgHTMLPropertyEditor(owner);
            return dialog->Execute(mode, attributes);
        });
}
