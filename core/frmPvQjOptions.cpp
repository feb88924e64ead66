/*
 * Runs the options dialog: a tree on the left picks one of the pages on the right, and an integer
 * id ties node, page and frame together. BuildOptionTree creates the pages and nodes, then fills
 * the pages with two fixed frames and with those that the PvJOptionPages() definitions create.
 * PrepareOptionsPage loads the frames and focuses the wanted page; acOkExecute saves them and sets
 * mrOk only when no frame refused. The static functions at the end keep the list of enabled
 * plugins as one encrypted line in a file.
 */
#include "core/frmPvQjOptions.h"

#include "core/PvJOptionPages.h"
#include "core/PvJSystemUtils.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/db/dmOptions.h"
#include "core/dmImages.h"
#include "core/framDBOption.h"
#include "core/framGeneralOptions.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "platform/ColorsGui.h"
#include "platform/Exception.h"

#include <QAction>
#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSaveFile>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

namespace {

const QString kDefaultPluginListKey = QStringLiteral("7A3F1C9E5B2D4F6081A3C5E7092B4D6F");
constexpr int kIdRole = Qt::UserRole;

// One tree node. The id must match the one given to addPage, or the node has no page to show;
// image is an index into the 16x16 image list.
struct NodeRow {
    int id;
    int parentId; // -1: top level
    const char* title;
    int image;
};
// A parent must stand before its children, because BuildOptionTree looks it up among the nodes
// already made. Were the row of id 4 placed before that of id 2, Editor would become a top-level
// node.
const NodeRow kNodes[] = {
    {0, -1, QT_TRANSLATE_NOOP("TfrmPvQjOptions", "General"), 21},
    {1, -1, "Jotara", 65},
    {2, -1, QT_TRANSLATE_NOOP("TfrmPvQjOptions", "My Jotara"), 30},
    {4, 2, QT_TRANSLATE_NOOP("TfrmPvQjOptions", "Editor"), 0},
    {15, -1, QT_TRANSLATE_NOOP("TfrmPvQjOptions", "Calendar"), 35},
    {19, -1, QT_TRANSLATE_NOOP("TfrmPvQjOptions", "Plugin"), 84},
};

// Makes the frame cover the whole page and hands it back so that callers can store it. The page
// must not have a layout yet.
QWidget* fill(QWidget* page, QWidget* frame)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    return frame;
}

// Prefers the application's shared object. Otherwise it creates one in the caller's pointer, which
// must therefore outlive the use of the result.
TPvJSystemUtils* systemUtils(std::unique_ptr<TPvJSystemUtils>& own)
{
    if (PvAmbrel && PvAmbrel->SystemUtils())
        return PvAmbrel->SystemUtils();
    own = std::make_unique<TPvJSystemUtils>();
    return own.get();
}

} // namespace

TfrmPvQjOptions::TfrmPvQjOptions(QWidget* parent, const QString& loginFile)
    : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvQjOptions"));
    setWindowTitle(tr("Options"));
    setMinimumHeight(468);
    resize(640, 468);

    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    lmdpnfOptionTreeHeader = new pv::Panel(this);
    lmdpnfOptionTreeHeader->setObjectName(QStringLiteral("lmdpnfOptionTreeHeader"));
    lblOptionTreeHeader = new QLabel(tr("Options"), lmdpnfOptionTreeHeader);
    (new QHBoxLayout(lmdpnfOptionTreeHeader))->addWidget(lblOptionTreeHeader);
    cxtlOptions = new QTreeWidget(this);
    cxtlOptions->setObjectName(QStringLiteral("cxtlOptions"));
    cxtlOptions->setColumnCount(2);
    cxtlOptions->setHeaderHidden(true);
    cxtlOptions->setRootIsDecorated(false);
    cxtlOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxtlOptions->setFixedWidth(170);
    left->addWidget(lmdpnfOptionTreeHeader);
    left->addWidget(cxtlOptions, 1);

    auto* right = new QVBoxLayout();
    lmdpnfOptionMain = new pv::Panel(this);
    lmdpnfOptionMain->setObjectName(QStringLiteral("lmdpnfOptionMain"));
    lblOptionMain = new QLabel(tr("Database"), lmdpnfOptionMain);
    (new QHBoxLayout(lmdpnfOptionMain))->addWidget(lblOptionMain);
    cxpcOptions = new QTabWidget(this);
    cxpcOptions->setObjectName(QStringLiteral("cxpcOptions"));
    cxpcOptions->setDocumentMode(true);
    right->addWidget(lmdpnfOptionMain);
    right->addWidget(cxpcOptions, 1);
    body->addLayout(left);
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    AddOkCancelRow(root, btnOK, btnCancel);

    // Drops the connections acOk already has to this dialog, so that OK reaches acOkExecute alone,
    // which decides whether the dialog may close.
    acOk->disconnect(this);
    connect(acOk, &QAction::triggered, this, &TfrmPvQjOptions::acOkExecute);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });

    // Has to run before the options are read below, since it creates cxSpinEdit1. The focus signal
    // is connected after it, so building the tree does not switch pages.
    BuildOptionTree(loginFile);
    connect(cxtlOptions, &QTreeWidget::currentItemChanged, this, &TfrmPvQjOptions::cxtlOptionsFocusedNodeChanged);
    if (dmOptions) {
        dmOptions->ReloadOptions();
        int numPost = 10;
        dmOptions->GetIntOption(QStringLiteral("NUMPOST"), numPost, 10);
        cxSpinEdit1->setValue(numPost);
    }
    // The tree is the only selector the user sees; the tab captions are just object names.
    cxpcOptions->tabBar()->hide();
    SetBoldFont(lblOptionMain);
    SetBoldFont(lblOptionTreeHeader);
    for (QLabel* header : {lblOptionMain, lblOptionTreeHeader}) {
        QFont f = header->font();
        f.setPointSize(10);
        header->setFont(f);
    }
    InitThemeClient();
}

TfrmPvQjOptions::~TfrmPvQjOptions() = default;

// Registers the page under its id for pageOf; -1 marks a page that cannot be looked up.
QWidget* TfrmPvQjOptions::addPage(const char* name, int id)
{
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(name));
    page->setAutoFillBackground(true);
    cxpcOptions->addTab(page, page->objectName());
    m_pages.append({id, page});
    return page;
}

QWidget* TfrmPvQjOptions::pageOf(int id) const
{
    for (const auto& [pageId, page] : m_pages) {
        // Several pages share the id -1. Without the second condition a request for -1, which
        // FocusedNodeId gives when nothing is focused, would return the first of them.
        if (pageId == id && id >= 0)
            return page;
    }
    return nullptr;
}

void TfrmPvQjOptions::BuildOptionTree(const QString& loginFile)
{
    cxtsGeneral = addPage("cxtsGeneral", 0);
    cxtsDatabase = addPage("cxtsDatabase", 1);
    cxtsArticle = addPage("cxtsArticle", 2);
    cxtsArticleEditor = addPage("cxtsArticleEditor", 4);
    cxtsCalendar = addPage("cxtsCalendar", 15);
    cxtsPlugin = addPage("cxtsPlugin", 19);
    // Pages that answer an id but have no node, and pages without an id.
    static const std::pair<const char*, int> further[] = {
        {"cxtsWebJotaraOptions", 5}, {"cxtsPostOptions", 6},   {"cxtsFileUpload", 8},
        {"cxtsTagOptions", 9},       {"cxtsPingOptions", 10},  {"cxtsBlogAlert", 11},
        {"cxtsMicroBlog", 12},       {"cxtsMicroblogMessageAlert", 13}, {"cxtsSpellCheck", 14},
        {"cxtsFeedReader", 17},      {"cxtsPDFOptions", 18},   {"cxtsThread", -1},
        {"cxtsWeblog", -1},          {"cxtsFTPOptions", -1}};
    for (const auto& [name, id] : further) {
        QWidget* page = addPage(name, id);
        // This page has no id for pageOf to find, so its pointer is kept here for the group box
        // added below.
        if (qstrcmp(name, "cxtsWeblog") == 0)
            cxtsWeblog = page;
    }
    auto* recent = new QGroupBox(tr("Get Recent Post"), cxtsWeblog);
    auto* recentRow = new QHBoxLayout(recent);
    recentRow->addWidget(new QLabel(tr("Number of Post:"), recent));
    cxSpinEdit1 = new QSpinBox(recent);
    cxSpinEdit1->setRange(0, 9999);
    recentRow->addWidget(cxSpinEdit1);
    (new QVBoxLayout(cxtsWeblog))->addWidget(recent);

    QMap<int, QTreeWidgetItem*> items;
    for (const NodeRow& row : kNodes) {
        // The map yields null for -1, which makes the item a top-level one; parent id 2 yields the
        // My Jotara item.
        QTreeWidgetItem* parentItem = items.value(row.parentId);
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(cxtlOptions);
        item->setText(0, QString::number(row.id));
        item->setData(0, kIdRole, row.id);
        // The title of id 1 is not marked for translation and is shown as written.
        item->setText(1, row.id == 1 ? QString::fromLatin1(row.title) : tr(row.title));
        if (dmImages) {
            const QImage image = dmImages->cximgl16x16.image(row.image);
            if (!image.isNull())
                item->setIcon(1, QIcon(QPixmap::fromImage(image)));
        }
        items.insert(row.id, item);
    }

    // The cast back is valid because fill returns the very frame it was given.
    framGeneralOptions = static_cast<TframGeneralOptions*>(fill(cxtsGeneral, new TframGeneralOptions(cxtsGeneral)));
    framGeneralOptions->ThemePreviewCallback = [this](int index) { PreviewTheme(index); };
    framDBOption = static_cast<TframDBOption*>(fill(cxtsDatabase, new TframDBOption(cxtsDatabase, loginFile)));
    for (const TPvJOptionPageDef& def : PvJOptionPages()) {
        // A definition without a matching page or without a Create function is passed over. Only
        // frames really created enter m_frames, whose order is also the order of loading and
        // saving.
        QWidget* page = pageOf(def.PageId);
        if (!page || !def.Create)
            continue;
        QWidget* frame = def.Create(*this, page);
        if (frame)
            m_frames.append({def.PageId, fill(page, frame)});
    }
    cxtlOptions->expandAll();
}

int TfrmPvQjOptions::ShowOptionsPage(int PageId, int PageFlag)
{
    PrepareOptionsPage(PageId, PageFlag);
    return ShowModal();
}

// Readies the dialog without showing it; ShowOptionsPage adds the modal run. Each call loads the
// frames anew, so edits not yet saved give way to the stored values.
void TfrmPvQjOptions::PrepareOptionsPage(int pageId, int pageFlag)
{
    // The members keep only the low eight bits, so -1 is stored as 255; the lookups below use the
    // full argument.
    PageId = std::uint8_t(pageId);
    PageFlag = std::uint8_t(pageFlag);
    cxtlOptions->setColumnHidden(0, true);
    cxpcOptions->setCurrentWidget(cxtsCalendar);
    cxpcOptions->tabBar()->hide();
    LoadAllPages();
    {
        // Selecting the first node silently gives an unknown id a defined fallback, the General
        // node.
        const QSignalBlocker block(cxtlOptions);
        cxtlOptions->setCurrentItem(cxtlOptions->topLevelItem(0));
    }
    FocusNodeById(pageId);
    // The direct call is needed when the focus does not move. For page 0 the first node is already
    // current, no signal comes, and the Calendar page set above would stay in front.
    cxtlOptionsFocusedNodeChanged();
    // A page asked for by id that has no node of its own (the picture upload page) is shown as it is.
    QWidget* page = pageOf(pageId);
    // Id 8, for example, has a page but no node: the focus stays on 0, so its page is brought up
    // here, with the frame's window title as heading. This happens only if a definition created a
    // frame for it.
    if (FocusedNodeId() != pageId && page && PageFrame(pageId)) {
        cxpcOptions->setCurrentWidget(page);
        lblOptionMain->setText(PageFrame(pageId)->windowTitle());
    }
}

// Changes nothing when no node carries the id, so the caller has to check FocusedNodeId if that
// matters.
void TfrmPvQjOptions::FocusNodeById(int Id)
{
    QTreeWidgetItemIterator it(cxtlOptions);
    for (; *it; ++it) {
        if ((*it)->data(0, kIdRole).toInt() == Id)
            cxtlOptions->setCurrentItem(*it);
    }
}

int TfrmPvQjOptions::FocusedNodeId() const
{
    const QTreeWidgetItem* item = cxtlOptions->currentItem();
    return item ? item->data(0, kIdRole).toInt() : -1;
}

void TfrmPvQjOptions::cxtlOptionsFocusedNodeChanged()
{
    const QTreeWidgetItem* item = cxtlOptions->currentItem();
    if (!item)
        return;
    // A node without a page leaves the current page in front, though the heading below still
    // follows the node.
    if (QWidget* page = pageOf(item->data(0, kIdRole).toInt()))
        cxpcOptions->setCurrentWidget(page);
    lblOptionMain->setText(item->text(1));
}

// Finds only the frames made from definitions; framGeneralOptions and framDBOption are members of
// their own and are not recorded in m_frames.
QWidget* TfrmPvQjOptions::PageFrame(int pageId) const
{
    for (const auto& [id, frame] : m_frames) {
        if (id == pageId)
            return frame;
    }
    return nullptr;
}

namespace {
// Returns the first match. The pointer leads into the list of definitions, so that list must stay
// alive and unchanged while the result is used.
const TPvJOptionPageDef* definitionOf(int pageId)
{
    for (const TPvJOptionPageDef& def : PvJOptionPages()) {
        if (def.PageId == pageId)
            return &def;
    }
    return nullptr;
}
} // namespace

// Loads the two fixed frames first, then each defined frame through its Load function; a
// definition without one is skipped.
void TfrmPvQjOptions::LoadAllPages()
{
    framDBOption->LoadOptions();
    framGeneralOptions->LoadGeneralOptions();
    for (const auto& [id, frame] : m_frames) {
        const TPvJOptionPageDef* def = definitionOf(id);
        if (def && def->Load)
            def->Load(frame);
    }
}

// Each way out sets the modal result: mrOk after all saves went through, mrNone to keep the dialog
// open after a refusal or an exception.
void TfrmPvQjOptions::acOkExecute()
{
    try {
        // The database page comes first because its check can stop everything: a code below
        // kPasswordAccepted shows its message, moves to node 1 and leaves the other pages unsaved.
        const std::uint8_t check = framDBOption->SaveOptions();
        if (check < kPasswordAccepted) {
            ShowInfoMessage(TframDBOption::CheckMessageOf(check), this);
            FocusNodeById(1);
            SetModalResult(mrNone);
            return;
        }
        framGeneralOptions->SaveGeneralOptions();
        // The checked pages all save (each says what it refused), then the rest only when none refused.
        for (const bool validating : {true, false}) {
            // Two passes over the same frames. If one of two validating frames refuses, the other
            // is still asked to save, so the user learns of all refusals in one go; the second
            // pass, for frames that do not validate, is then not reached. Saves made before a
            // refusal stay in place.
            bool saved = true;
            for (const auto& [id, frame] : m_frames) {
                const TPvJOptionPageDef* def = definitionOf(id);
                if (def && def->Validates == validating && def->Save && !def->Save(frame))
                    saved = false;
            }
            if (!saved) {
                SetModalResult(mrNone);
                return;
            }
        }
    } catch (const std::exception& e) {
        // pv::Exception carries its text as a QString; other exceptions offer only bytes, read
        // here in the local encoding.
        const auto* pe = dynamic_cast<const pv::Exception*>(&e);
        ShowErrorMessage(pe ? pe->message() : QString::fromLocal8Bit(e.what()), this);
        SetModalResult(mrNone);
        return;
    }
    SetModalResult(mrOk);
}

void TfrmPvQjOptions::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    // Painting is held back so that the restyling shows as one change; it must be switched on
    // again at the end, or the dialog stops drawing.
    setUpdatesEnabled(false);
    TfrmPvQjDialog::ApplyTheme(ThemeInfo);
    // Comes after the base class has applied the theme, so that the white page background wins
    // over it.
    for (int i = 0; i < cxpcOptions->count(); ++i) {
        QWidget* page = cxpcOptions->widget(i);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, Qt::white);
        page->setPalette(p);
    }
    const QColor start = pv::toQColor(ThemeInfo.GroupPanelGradientStart);
    const QColor end = pv::toQColor(ThemeInfo.GroupPanelGradientEnd);
    const QColor text = pv::toQColor(ThemeInfo.GroupPanelFontColor);
    const QColor border = pv::toQColor(ThemeInfo.GroupPanelBorderColor);
    for (pv::Panel* panel : {lmdpnfOptionTreeHeader, lmdpnfOptionMain}) {
        // Style sheets write the "::" of a namespace as "--", so the first rule matches pv::Panel
        // and the border does not spread to the label inside. The gradient runs from top (%1) to
        // bottom (%2).
        panel->setStyleSheet(QStringLiteral("pv--Panel { border: 1px solid %3; background: qlineargradient(x1:0, y1:0, "
                                            "x2:0, y2:1, stop:0 %1, stop:1 %2); } QLabel { color: %4; }")
                                 .arg(start.name(), end.name(), border.name(), text.name()));
    }
    setUpdatesEnabled(true);
}

// Stands in only when the list file does not exist; an existing file with an empty first line
// means that no plugin is enabled.
QStringList TfrmPvQjOptions::DefaultPluginEnabledList()
{
    return {QStringLiteral("PvPhotoPlugin.pvjp")};
}

// Reading and writing both take the key from here, so they agree as long as the setting is
// unchanged. An empty setting falls back to the default key.
QString TfrmPvQjOptions::PluginListKey()
{
    // A setting of the application options, like the key of remembered passwords.
    if (PvAmbrel && PvAmbrel->AppOptions()) {
        const QString key =
            PvAmbrel->AppOptions()->ReadString(QStringLiteral("Security"), QStringLiteral("PluginListKey"), kDefaultPluginListKey);
        if (!key.isEmpty())
            return key;
    }
    return kDefaultPluginListKey;
}

// Distinguishes a missing file, which gives the default list, from one that cannot be opened or
// has an empty first line, which gives an empty list.
void TfrmPvQjOptions::ReadPluginEnabledList(const QString& fileName, QStringList& list)
{
    list.clear();
    QFile file(fileName);
    if (!file.exists()) {
        list = DefaultPluginEnabledList();
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    // trimmed() does not remove a byte order mark, and one left in place would become part of the
    // text to decrypt.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Only the first line counts; trimming also takes off the carriage return of a Windows line
    // end.
    const QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.isEmpty())
        return;
    std::unique_ptr<TPvJSystemUtils> own;
    QString plain;
    systemUtils(own)->Decrypt(line, PluginListKey(), plain);
    // "a.pvjp||b.pvjp" gives two entries, as empty parts are dropped. A plugin name must not
    // contain the separator itself.
    list = plain.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// Writes the format that ReadPluginEnabledList expects: a UTF-8 mark, then the encrypted names
// joined by "|". The cipher text has to fit on one line, since the reader ignores whatever follows
// a line break.
void TfrmPvQjOptions::WritePluginEnabledList(const QString& fileName, const QStringList& list)
{
    std::unique_ptr<TPvJSystemUtils> own;
    QString cipher;
    systemUtils(own)->Encrypt(list.join(QLatin1Char('|')), PluginListKey(), cipher);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves the earlier list as it was.
    QSaveFile file(fileName);
    // A list that was not stored must not pass for saved.
    const auto failed = [&] {
        // The file is captured by reference, so the message holds the error current at the moment
        // of the throw.
        return pv::Exception(QStringLiteral("The plugin list cannot be saved to \"%1\": %2").arg(fileName, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    file.write("\xEF\xBB\xBF");
    file.write(cipher.toUtf8());
    // commit() also fails when an earlier write did, so the two writes above need no check of
    // their own.
    if (!file.commit())
        throw failed();
}
