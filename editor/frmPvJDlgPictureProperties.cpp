/*
 * Edits one picture's size, position, link and attributes on a working copy and hands the result
 * back through the picture item on OK. EditPicture wraps a picture record in such an item; Execute
 * copies it into m_info and two property lists, fills the controls, connects the edit handlers and
 * runs the dialog, and WriteBack collects everything again. Pixel boxes, percent boxes and the
 * quick size list describe one size and update one another; m_inSizeHandler keeps those updates
 * from feeding back. m_sizeEnabled tells whether the size may be changed at all. The link and
 * attribute dialogs are callbacks registered from outside.
 */
#include "editor/frmPvJDlgPictureProperties.h"

#include "core/db/dmOptions.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "editor/frmPvJDlgImageSizeSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kMaxEdge = 6000;

// Made on the first call, so registration does not depend on the order in which static objects are
// built. Empty until PvJSetPictureLinkDialogs fills it, which LinksClicked tests before use.
TPvJHyperlinkDialogRunner& hyperlinkRunner()
{
    static TPvJHyperlinkDialogRunner runner;
    return runner;
}

TPvJHTMLPropertyDialogRunner& propertyRunner()
{
    static TPvJHTMLPropertyDialogRunner runner;
    return runner;
}

QSpinBox* spinEdit(QWidget* parent, const char* name, int maximum)
{
    auto* e = new QSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setRange(0, maximum);
    e->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return e;
}

} // namespace

// Replaces both runners together, so register them in one call. An empty function switches its
// feature off: loading a picture disables the buttons, and the click handlers return at once.
void PvJSetPictureLinkDialogs(TPvJHyperlinkDialogRunner hyperlink, TPvJHTMLPropertyDialogRunner properties)
{
    hyperlinkRunner() = std::move(hyperlink);
    propertyRunner() = std::move(properties);
}

// The align attribute values in the order of the entries in cxcbPicAlignment, so one index serves
// for both; keep the two lists in step. Entry 0 stands for no alignment and is written back as
// empty text.
const QStringList& TfrmPvJDlgPictureProperties::AlignmentValues()
{
    static const QStringList values{QStringLiteral("default"),  QStringLiteral("left"),     QStringLiteral("right"),
                                    QStringLiteral("texttop"),  QStringLiteral("absmiddle"), QStringLiteral("baseline"),
                                    QStringLiteral("absbottom"), QStringLiteral("bottom"),  QStringLiteral("middle"),
                                    QStringLiteral("top")};
    return values;
}

TfrmPvJDlgPictureProperties::TfrmPvJDlgPictureProperties(QWidget* parent, TdmOptions* options)
    : TfrmPvQjDialog(parent), m_options(options ? options : dmOptions)
{
    setWindowTitle(tr("Properties"));
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Photo Settings"), this);
    SetBoldFont(title);
    root->addWidget(title);
    root->addWidget(new QLabel(tr("Customize your photo's settings"), this));
    cxpcMain = new QTabWidget(this);
    root->addWidget(cxpcMain, 1);

    // Size
    auto* size = new QWidget(cxpcMain);
    auto* sl = new QVBoxLayout(size);
    auto* quick = new QGroupBox(tr("Quick Size"), size);
    auto* ql = new QHBoxLayout(quick);
    cxcbQuickSize = new QComboBox(quick);
    cxcbQuickSize->setObjectName(QStringLiteral("cxcbQuickSize"));
    // QuickSizeChosen uses the entry's index to pick from m_presets, so the order here has to
    // follow the presets.
    cxcbQuickSize->addItems({tr("Small"), tr("Medium"), tr("Large"), tr("Original")});
    btnCustomize = new QPushButton(tr("&Customize..."), quick);
    ql->addWidget(cxcbQuickSize, 1);
    ql->addWidget(btnCustomize);
    sl->addWidget(quick);
    auto* scales = new QHBoxLayout();
    auto* pixels = new QGroupBox(tr("Scale By (Pixel)"), size);
    auto* pl = new QFormLayout(pixels);
    cxsedHeight = spinEdit(pixels, "cxsedHeight", kMaxEdge);
    cxsedWidth = spinEdit(pixels, "cxsedWidth", kMaxEdge);
    pl->addRow(tr("Height:"), cxsedHeight);
    pl->addRow(tr("Width:"), cxsedWidth);
    auto* percents = new QGroupBox(tr("Scale By (Percent)"), size);
    auto* cl = new QFormLayout(percents);
    cxtedHeightPercent = new QLineEdit(percents);
    cxtedHeightPercent->setObjectName(QStringLiteral("cxtedHeightPercent"));
    cxtedWidthPercent = new QLineEdit(percents);
    cxtedWidthPercent->setObjectName(QStringLiteral("cxtedWidthPercent"));
    cl->addRow(tr("Height:"), cxtedHeightPercent);
    cl->addRow(tr("Width:"), cxtedWidthPercent);
    scales->addWidget(pixels);
    scales->addWidget(percents);
    sl->addLayout(scales);
    auto* scaleOptions = new QGroupBox(tr("Scale Options"), size);
    auto* ol = new QVBoxLayout(scaleOptions);
    cxchkLockRatio = new QCheckBox(tr("Lock &aspect ratio"), scaleOptions);
    cxchkOriginalSize = new QCheckBox(tr("&Relative to original picture size"), scaleOptions);
    ol->addWidget(cxchkLockRatio);
    ol->addWidget(cxchkOriginalSize);
    sl->addWidget(scaleOptions);
    lblTooLarge = new QLabel(size);
    lblTooLarge->setObjectName(QStringLiteral("lblTooLarge"));
    lblTooLarge->setWordWrap(true);
    lblTooLarge->hide();
    sl->addWidget(lblTooLarge);
    sl->addStretch(1);
    cxpcMain->addTab(size, tr("Size"));

    // Position
    auto* position = new QWidget(cxpcMain);
    auto* pf = new QFormLayout(position);
    cxcbPicAlignment = new QComboBox(position);
    cxcbPicAlignment->setObjectName(QStringLiteral("cxcbPicAlignment"));
    cxcbPicAlignment->addItems({tr("Default"), tr("Left"), tr("Right"), tr("TextTop"), tr("AbsMiddle"), tr("Baseline"),
                                tr("AbsBottom"), tr("Bottom"), tr("Middle"), tr("Top")});
    cxsedHorzMargin = spinEdit(position, "cxsedHorzMargin", 100);
    cxsedVertMargin = spinEdit(position, "cxsedVertMargin", 100);
    cxsedBorder = spinEdit(position, "cxsedBorder", 100);
    pf->addRow(tr("&Alignment:"), cxcbPicAlignment);
    pf->addRow(tr("&Horizontal:"), cxsedHorzMargin);
    pf->addRow(tr("&Vertical:"), cxsedVertMargin);
    pf->addRow(tr("&Border Thickness:"), cxsedBorder);
    cxpcMain->addTab(position, tr("Position"));

    // Hyperlink
    auto* link = new QWidget(cxpcMain);
    auto* ll = new QVBoxLayout(link);
    rbLinkOriginal = new QRadioButton(tr("Link to original picture"), link);
    rbLinkToURL = new QRadioButton(tr("Link to URL:"), link);
    auto* urlRow = new QHBoxLayout();
    cxtedURL = new QLineEdit(link);
    cxtedURL->setObjectName(QStringLiteral("cxtedURL"));
    btnLinks = new QPushButton(tr("Links..."), link);
    urlRow->addSpacing(16);
    urlRow->addWidget(cxtedURL, 1);
    urlRow->addWidget(btnLinks);
    rbNoLink = new QRadioButton(tr("No link"), link);
    cxchkOpenNew = new QCheckBox(tr("&Open link in new browser"), link);
    btnConfigureLink = new QPushButton(tr("&Configure..."), link);
    ll->addWidget(rbLinkOriginal);
    ll->addWidget(rbLinkToURL);
    ll->addLayout(urlRow);
    ll->addWidget(rbNoLink);
    ll->addWidget(cxchkOpenNew);
    ll->addWidget(btnConfigureLink, 0, Qt::AlignLeft);
    ll->addStretch(1);
    cxpcMain->addTab(link, tr("Hyperlink"));

    // Others
    auto* others = new QWidget(cxpcMain);
    auto* of = new QFormLayout(others);
    edImageHint = new QLineEdit(others);
    edImageHint->setObjectName(QStringLiteral("edImageHint"));
    edAltText = new QLineEdit(others);
    edAltText->setObjectName(QStringLiteral("edAltText"));
    btnConfigureImage = new QPushButton(tr("&Configure..."), others);
    of->addRow(tr("Hint:"), edImageHint);
    of->addRow(tr("Alternate Text:"), edAltText);
    of->addRow(QString(), btnConfigureImage);
    cxpcMain->addTab(others, tr("Others"));

    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    // Drops the connections from OK to this dialog made so far, so that OkClicked can check the
    // URL before the dialog closes.
    disconnect(acOk, nullptr, this, nullptr);
    connect(acOk, &QAction::triggered, this, [this] { OkClicked(); });
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });

    connect(btnCustomize, &QPushButton::clicked, this, [this] { CustomizeClicked(); });
    connect(btnLinks, &QPushButton::clicked, this, [this] { LinksClicked(); });
    connect(btnConfigureLink, &QPushButton::clicked, this, [this] { ConfigureLinkClicked(); });
    connect(btnConfigureImage, &QPushButton::clicked, this, [this] { ConfigureImageClicked(); });
    btnLinks->setEnabled(false);
    InitThemeClient();
}

int TfrmPvJDlgPictureProperties::ShowPictureSize(IPvQjArticleTaskPictureItem* Item)
{
    // The focus call is queued because Execute does not return until the dialog closes: it runs
    // once the event loop turns, after loading has decided which controls are enabled. The
    // QPointer covers the box being destroyed before that.
    QPointer<QWidget> focus = cxcbQuickSize;
    QMetaObject::invokeMethod(
        this, [focus] { if (focus && focus->isEnabled()) focus->setFocus(); }, Qt::QueuedConnection);
    return Execute(Item);
}

int TfrmPvJDlgPictureProperties::ShowPictureProperties(IPvQjArticleTaskPictureItem* Item)
{
    QPointer<QWidget> focus = cxsedHeight;
    QMetaObject::invokeMethod(
        this, [focus] { if (focus && focus->isEnabled()) focus->setFocus(); }, Qt::QueuedConnection);
    return Execute(Item);
}

int TfrmPvJDlgPictureProperties::Execute(IPvQjArticleTaskPictureItem* Item)
{
    if (!Item)
        return mrCancel;
    m_item = Item;
    Item->GetPicture(m_picture);
    // Needed before loading, because LoadPictureSettings may start from the first preset.
    Item->GetPresetSizes(m_presets);
    // This signal fires for the user's choice only, so MatchQuickSize can move the selection
    // without triggering a resize.
    connect(cxcbQuickSize, &QComboBox::activated, this, [this](int index) { QuickSizeChosen(index); });
    m_info = m_picture.Info;
    m_info.Link.SelectionKind = 3;
    m_imgProperties.Properties = m_info.Properties;
    // Kept aside so that WriteBack can restore it, whatever the attribute dialog does to the list.
    m_src = m_imgProperties.GetValue(QStringLiteral("src"));
    m_linkProperties.Properties = m_info.Link.Properties;
    LoadPictureSettings();
    MatchQuickSize();
    if (m_presets.isEmpty()) {
        cxcbQuickSize->setCurrentIndex(0);
        cxcbQuickSize->setEnabled(false);
    }
    // Connected after loading, so filling the boxes is not taken for an edit. valueChanged also
    // fires for setValue, hence m_inSizeHandler; textEdited fires for typing and not for setText.
    connect(cxsedHeight, &QSpinBox::valueChanged, this, [this] { HeightEdited(); });
    connect(cxsedWidth, &QSpinBox::valueChanged, this, [this] { WidthEdited(); });
    connect(cxtedHeightPercent, &QLineEdit::textEdited, this, [this] { HeightPercentEdited(); });
    connect(cxtedWidthPercent, &QLineEdit::textEdited, this, [this] { WidthPercentEdited(); });
    for (QRadioButton* rb : {rbLinkOriginal, rbLinkToURL, rbNoLink})
        connect(rb, &QRadioButton::toggled, this, [this] { LinkChoiceChanged(); });
    const int result = ShowModal();
    if (result == mrOk)
        WriteBack();
    return result;
}

int TfrmPvJDlgPictureProperties::EditPicture(QWidget* owner, IPvQjDBTask* dbTask, std::uint8_t mode, std::uint8_t& action,
                                             TPvQjPictureInfoRec& info, TdmOptions* options)
{
    // The dialog works on a temporary item holding a copy, so info and action stay untouched
    // unless the user confirms. Mode 0 starts in the height box, other modes in the quick size
    // list.
    TPvQjArticlePictureRec picture;
    picture.Info = info;
    auto item = pv::makeIntf<TPvQjArticleTaskPictureItem>(picture, dbTask);
    auto* dialog = new TfrmPvJDlgPictureProperties(owner, options);
    const int result = mode == 0 ? dialog->ShowPictureProperties(item.get()) : dialog->ShowPictureSize(item.get());
    if (result == mrOk) {
        item->GetPicture(picture);
        info = picture.Info;
        action = 1;
    }
    return result;
}

// Gives the size that counts as 100 percent. For a picture 3000 wide that opened at 600, a width
// of 300 is 10 percent with the original-size box checked and 50 percent without it.
int TfrmPvJDlgPictureProperties::PercentBase(bool height) const
{
    const int original = height ? m_info.OriginalHeight : m_info.OriginalWidth;
    const int initial = height ? m_initialHeight : m_initialWidth;
    // A picture opened without this edge's size has nothing else to compare with.
    if (cxchkOriginalSize->isChecked() || initial == 0)
        return original;
    return initial;
}

QString TfrmPvJDlgPictureProperties::PercentText(int value, bool height) const
{
    const int base = PercentBase(height);
    // A base of 0 gives empty text instead of a division by zero. Otherwise 600 over a base of 800
    // gives 75.
    if (base == 0)
        return QString();
    return QString::number(PvRoundHalfEven(double(value) / base * 100));
}

void TfrmPvJDlgPictureProperties::SetSizeEdits(int height, int width)
{
    // The old flag is restored rather than cleared, so a caller that is itself inside a handler
    // stays protected.
    const bool was = m_inSizeHandler;
    m_inSizeHandler = true;
    cxsedHeight->setValue(height);
    cxsedWidth->setValue(width);
    m_inSizeHandler = was;
}

// Chooses the starting size in this order: the picture's own size if either edge is set; the first
// preset if an original edge is 400 or more; else the original at 100 percent. The chosen size
// becomes the initial size that PercentBase compares with. Unless both original edges are known no
// ratio can be formed, so size editing is off.
void TfrmPvJDlgPictureProperties::LoadPictureSettings()
{
    cxchkLockRatio->setChecked(PvJPictureOption(m_options, QStringLiteral("LockRatio"), 1) != 0);
    cxchkOriginalSize->setChecked(PvJPictureOption(m_options, QStringLiteral("RelateOrigin"), 1) != 0);
    m_sizeEnabled = m_info.OriginalHeight != 0 && m_info.OriginalWidth != 0;
    // The boxes stop at 6000 pixels: a picture shown larger would be shrunk and distorted on OK.
    if (m_sizeEnabled && (m_info.Height > kMaxEdge || m_info.Width > kMaxEdge)) {
        m_sizeEnabled = false;
        m_tooLarge = true;
        lblTooLarge->setText(tooLargeText());
        lblTooLarge->show();
        for (QSpinBox* e : {cxsedHeight, cxsedWidth}) {
            // Qt shows the special text at the minimum, which is 0 here, so the disabled box looks
            // blank instead of claiming a size of 0.
            e->setSpecialValueText(QStringLiteral(" "));
            e->setValue(0);
            e->setEnabled(false);
        }
        for (QWidget* w : std::initializer_list<QWidget*>{cxtedHeightPercent, cxtedWidthPercent, cxchkLockRatio,
                                                         cxchkOriginalSize, cxcbQuickSize, btnCustomize})
            w->setEnabled(false);
    } else if (m_sizeEnabled) {
        if (m_info.Height != 0 || m_info.Width != 0) {
            // One edge may still be 0 here; PercentBase then falls back to the original for that
            // edge.
            m_initialHeight = m_info.Height;
            m_initialWidth = m_info.Width;
            SetSizeEdits(m_info.Height, m_info.Width);
            cxtedHeightPercent->setText(PercentText(m_info.Height, true));
            cxtedWidthPercent->setText(PercentText(m_info.Width, false));
        } else if ((m_info.OriginalHeight >= 400 || m_info.OriginalWidth >= 400) && !m_presets.isEmpty()) {
            const auto& first = m_presets.first().Size;
            m_initialHeight = first.Height;
            m_initialWidth = first.Width;
            SetSizeEdits(first.Height, first.Width);
            cxtedHeightPercent->setText(QString::number(first.HeightPercent));
            cxtedWidthPercent->setText(QString::number(first.WidthPercent));
        } else {
            m_initialHeight = m_info.OriginalHeight;
            m_initialWidth = m_info.OriginalWidth;
            SetSizeEdits(m_info.OriginalHeight, m_info.OriginalWidth);
            cxtedHeightPercent->setText(QStringLiteral("100"));
            cxtedWidthPercent->setText(QStringLiteral("100"));
        }
    } else {
        for (QSpinBox* e : {cxsedHeight, cxsedWidth}) {
            e->setSpecialValueText(QStringLiteral(" "));
            e->setValue(0);
            e->setEnabled(false);
        }
        for (QLineEdit* e : {cxtedHeightPercent, cxtedWidthPercent, edImageHint, edAltText}) {
            e->clear();
            e->setEnabled(false);
        }
        // Unchecked for display only: WriteBack does not save these two options in this state, so
        // the stored preferences survive.
        for (QCheckBox* c : {cxchkLockRatio, cxchkOriginalSize}) {
            c->setChecked(false);
            c->setEnabled(false);
        }
    }
    // Kind 255 stands for no link and 4 for a link to the original picture; other kinds show their
    // href.
    if (m_info.Link.LinkKind == 255)
        rbNoLink->setChecked(true);
    else if (m_info.Link.LinkKind == 4)
        rbLinkOriginal->setChecked(true);
    else {
        rbLinkToURL->setChecked(true);
        cxtedURL->setText(m_linkProperties.GetValue(QStringLiteral("href")));
    }
    // Called by hand, since Execute connects the toggled signals later.
    LinkChoiceChanged();
    cxchkOpenNew->setChecked(!m_linkProperties.GetValue(QStringLiteral("target")).isEmpty());

    const QString align = m_imgProperties.GetValue(QStringLiteral("align"));
    // An absent or unknown align value falls back to entry 0. Case is ignored, so ABSMIDDLE
    // selects entry 4.
    int alignIndex = 0;
    for (int i = 0; i < AlignmentValues().size(); ++i)
        if (AlignmentValues().at(i).compare(align, Qt::CaseInsensitive) == 0) {
            alignIndex = i;
            break;
        }
    cxcbPicAlignment->setCurrentIndex(alignIndex);
    cxsedVertMargin->setValue(m_imgProperties.GetIntValue(QStringLiteral("vspace")));
    cxsedHorzMargin->setValue(m_imgProperties.GetIntValue(QStringLiteral("hspace")));
    cxsedBorder->setValue(m_imgProperties.GetIntValue(QStringLiteral("border")));
    // Hint and alternate text stay empty when the original size is unknown, matching their
    // disabled boxes. WriteBack uses the same test, so it leaves those attributes alone instead of
    // blanking them.
    if (m_sizeEnabled || m_tooLarge) {
        edImageHint->setText(m_imgProperties.GetValue(QStringLiteral("title")));
        edAltText->setText(m_imgProperties.GetValue(QStringLiteral("alt")));
    }
    btnConfigureLink->setEnabled(bool(propertyRunner()));
    btnConfigureImage->setEnabled(bool(propertyRunner()));
}

QString TfrmPvJDlgPictureProperties::tooLargeText()
{
    return tr("This picture is too large to resize here: its edges may be at most %1 pixels. Its size stays as it is.")
        .arg(kMaxEdge);
}

void TfrmPvJDlgPictureProperties::MatchQuickSize()
{
    // The first preset equal in both edges wins. With no match the list shows no selection, which
    // marks a custom size.
    for (int i = 0; i < m_presets.size(); ++i)
        if (m_presets.at(i).Size.Height == cxsedHeight->value() && m_presets.at(i).Size.Width == cxsedWidth->value()) {
            cxcbQuickSize->setCurrentIndex(i);
            return;
        }
    cxcbQuickSize->setCurrentIndex(-1);
}

void TfrmPvJDlgPictureProperties::QuickSizeChosen(int index)
{
    // The list has four entries but there may be fewer presets, and CustomizeClicked passes -1
    // when no entry is selected.
    if (index < 0 || index >= m_presets.size())
        return;
    const auto& preset = m_presets.at(index).Size;
    // Refused as a whole, since the pixel boxes would cut an edge at 6000 and distort the picture.
    // MatchQuickSize then moves the list back to what the boxes hold.
    if (preset.Height > kMaxEdge || preset.Width > kMaxEdge) {
        ShowInfoMessage(tooLargeText(), this);
        MatchQuickSize();
        return;
    }
    // The preset gives both edges, so neither may be derived: with the ratio locked and no flag
    // set, setting the height would already move the width.
    const bool was = m_inSizeHandler;
    m_inSizeHandler = true;
    cxsedHeight->setValue(preset.Height);
    cxsedWidth->setValue(preset.Width);
    cxtedHeightPercent->setText(QString::number(preset.HeightPercent));
    cxtedWidthPercent->setText(QString::number(preset.WidthPercent));
    m_inSizeHandler = was;
}

void TfrmPvJDlgPictureProperties::HeightEdited() { SizeEdited(true); }
void TfrmPvJDlgPictureProperties::WidthEdited() { SizeEdited(false); }
void TfrmPvJDlgPictureProperties::HeightPercentEdited() { PercentEdited(true); }
void TfrmPvJDlgPictureProperties::WidthPercentEdited() { PercentEdited(false); }

// Lets SizeEdited and PercentEdited serve both directions: the edited edge comes first, then the
// other one, then their percent boxes in the same order. The callers unpack by position, so the
// order is fixed.
TfrmPvJDlgPictureProperties::EdgeControls TfrmPvJDlgPictureProperties::Edges(bool height) const
{
    if (height)
        return {cxsedHeight, cxsedWidth, cxtedHeightPercent, cxtedWidthPercent};
    return {cxsedWidth, cxsedHeight, cxtedWidthPercent, cxtedHeightPercent};
}

// The edited edge sets the other one through the ratio when it is locked; the derived edge never
// passes 6000 pixels.
void TfrmPvJDlgPictureProperties::SizeEdited(bool height)
{
    // Setting the boxes below calls this method again; the flag ends that inner call.
    // m_sizeEnabled guarantees original edges other than 0 for the divisions.
    if (m_inSizeHandler || !m_sizeEnabled)
        return;
    m_inSizeHandler = true;
    const auto [edited, other, editedPercent, otherPercent] = Edges(height);
    const int editedOriginal = height ? m_info.OriginalHeight : m_info.OriginalWidth;
    const int otherOriginal = height ? m_info.OriginalWidth : m_info.OriginalHeight;
    double r = double(edited->value()) / editedOriginal;
    if (cxchkLockRatio->isChecked()) {
        // The ratio comes from the original edges, not the shown ones, so repeated edits do not
        // pile up rounding errors.
        int derived = PvRoundHalfEven(r * otherOriginal);
        // With an original 1000 high and 4000 wide, a height of 2000 gives r = 2 and a width of
        // 8000. That is too much, so r drops to 1.5, the width becomes 6000 and the edited height
        // goes back to 1500.
        if (derived > kMaxEdge) {
            r = double(kMaxEdge) / otherOriginal;
            derived = kMaxEdge;
            edited->setValue(PvRoundHalfEven(r * editedOriginal));
        }
        other->setValue(derived);
        editedPercent->setText(PercentText(edited->value(), height));
        otherPercent->setText(PercentText(derived, !height));
    } else {
        editedPercent->setText(PercentText(edited->value(), height));
    }
    m_inSizeHandler = false;
    MatchQuickSize();
}

void TfrmPvJDlgPictureProperties::PercentEdited(bool height)
{
    if (m_inSizeHandler || !m_sizeEnabled)
        return;
    m_inSizeHandler = true;
    const auto [edited, other, editedPercent, otherPercent] = Edges(height);
    const int editedBase = PercentBase(height);
    const int otherBase = PercentBase(!height);
    bool ok = false;
    // Text that is not a whole number, an empty box included, counts as 100. With a base of 800,
    // typing 25 gives 200 pixels.
    int typed = editedPercent->text().trimmed().toInt(&ok);
    if (!ok)
        typed = 100;
    double r = typed / 100.0;
    if (cxchkLockRatio->isChecked()) {
        int derived = PvRoundHalfEven(r * otherBase);
        // For bases 1000 high and 4000 wide, 200 typed for the height gives a width of 8000. r
        // becomes 1.5, so the edges end at 1500 and 6000 and both percent boxes show 150.
        if (derived > kMaxEdge) {
            r = double(kMaxEdge) / otherBase;
            derived = kMaxEdge;
        }
        edited->setValue(std::min(kMaxEdge, PvRoundHalfEven(r * editedBase)));
        other->setValue(derived);
        editedPercent->setText(QString::number(PvRoundHalfEven(r * 100)));
        otherPercent->setText(QString::number(PvRoundHalfEven(r * 100)));
    } else {
        edited->setValue(std::min(kMaxEdge, PvRoundHalfEven(r * editedBase)));
        editedPercent->setText(QString::number(PvRoundHalfEven(r * 100)));
    }
    m_inSizeHandler = false;
    MatchQuickSize();
}

void TfrmPvJDlgPictureProperties::LinkChoiceChanged()
{
    const bool url = rbLinkToURL->isChecked();
    cxtedURL->setEnabled(url);
    btnLinks->setEnabled(url && bool(hyperlinkRunner()));
}

// Carries the checkbox into the link's target attribute. While the box is checked an existing
// target is kept, so a named frame is not replaced by _blank; unchecked, the target is emptied.
void TfrmPvJDlgPictureProperties::ApplyOpenNewToTarget()
{
    const QString target = QStringLiteral("target");
    if (cxchkOpenNew->isChecked()) {
        if (m_linkProperties.GetValue(target).isEmpty())
            m_linkProperties.SetValue(target, QStringLiteral("_blank"));
    } else {
        m_linkProperties.SetValue(target, QString());
    }
}

void TfrmPvJDlgPictureProperties::OkClicked()
{
    // A URL link without an address is refused and the dialog stays open, turned to the hyperlink
    // page at index 2. Spaces alone count as empty.
    if (rbLinkToURL->isChecked() && cxtedURL->text().trimmed().isEmpty()) {
        ShowInfoMessage(tr("Please enter a proper URL."), this);
        cxpcMain->setCurrentIndex(2);
        cxtedURL->setFocus();
        return;
    }
    SetModalResult(mrOk);
}

void TfrmPvJDlgPictureProperties::WriteBack()
{
    // Takes over text still being typed. A changed value runs SizeEdited, so with the ratio locked
    // the other edge follows before both are read.
    cxsedHeight->interpretText();
    cxsedWidth->interpretText();
    if (m_sizeEnabled) {
        m_info.Height = cxsedHeight->value();
        m_info.Width = cxsedWidth->value();
    }
    auto& link = m_info.Link;
    if (rbNoLink->isChecked()) {
        link.LinkKind = 255;
    } else if (rbLinkOriginal->isChecked()) {
        link.Target.clear();
        link.LinkKind = 4;
    } else {
        // The kind is worked out again from the address, since the user may have typed another
        // sort of link.
        link.Target = cxtedURL->text().trimmed();
        link.LinkKind = TPvQjHTMLProperties::GetLinkKind(link.Target);
    }
    if (link.LinkKind != 255) {
        m_linkProperties.SetValue(QStringLiteral("href"), link.Target);
        ApplyOpenNewToTarget();
    }
    const int align = cxcbPicAlignment->currentIndex();
    m_imgProperties.SetValue(QStringLiteral("align"), align > 0 ? AlignmentValues().at(align) : QString());
    // Overrides a src changed in the attribute dialog, so editing the properties cannot point the
    // picture at another source.
    m_imgProperties.SetValue(QStringLiteral("src"), m_src);
    // Without an original size the size edits were empty: the picture keeps its own size.
    if (m_sizeEnabled) {
        m_imgProperties.SetIntValue(QStringLiteral("height"), m_info.Height);
        m_imgProperties.SetIntValue(QStringLiteral("width"), m_info.Width);
    }
    m_imgProperties.SetIntValue(QStringLiteral("vspace"), cxsedVertMargin->value());
    m_imgProperties.SetIntValue(QStringLiteral("hspace"), cxsedHorzMargin->value());
    m_imgProperties.SetIntValue(QStringLiteral("border"), cxsedBorder->value());
    if (m_sizeEnabled || m_tooLarge) {
        m_imgProperties.SetValue(QStringLiteral("title"), edImageHint->text());
        m_imgProperties.SetValue(QStringLiteral("alt"), edAltText->text());
        // Reached when the checkboxes still hold the user's choices, not the unchecked state
        // forced on them for an unknown original size.
        if (m_options) {
            m_options->SetIntOption(QStringLiteral("LockRatio"), cxchkLockRatio->isChecked() ? 1 : 0);
            m_options->SetIntOption(QStringLiteral("RelateOrigin"), cxchkOriginalSize->isChecked() ? 1 : 0);
        }
    }
    // Both lists are rebuilt from the edited properties, so attributes removed meanwhile do not
    // linger. The item gets the record last, when it is complete.
    m_info.Properties.clear();
    m_imgProperties.AppendNonEmpty(m_info.Properties);
    link.Properties.clear();
    m_linkProperties.AppendNonEmpty(link.Properties);
    m_picture.Info = m_info;
    m_item->SetPicture(m_picture);
}

void TfrmPvJDlgPictureProperties::LinksClicked()
{
    if (!hyperlinkRunner())
        return;
    // The hyperlink dialog has to see the current checkbox and address, so both go into the
    // properties first.
    ApplyOpenNewToTarget();
    m_linkProperties.SetValue(QStringLiteral("href"), cxtedURL->text());
    // The callback edits a copy. Kinds 255 and 4 describe choices without a URL and are replaced
    // by 0 in it; m_info.Link keeps its own kind until WriteBack.
    TPvQjHyperlinkInfoRec link = m_info.Link;
    if (link.LinkKind == 255 || link.LinkKind == 4)
        link.LinkKind = 0;
    link.Properties = m_linkProperties.Properties;
    bool removed = false;
    if (hyperlinkRunner()(this, link, removed) != mrOk)
        return;
    m_linkProperties.Properties = link.Properties;
    // Tested first, so a removal wins over whatever kind the callback left in link.
    if (removed) {
        rbNoLink->setChecked(true);
        cxtedURL->clear();
    } else if (link.LinkKind == 4) {
        rbLinkOriginal->setChecked(true);
        cxtedURL->clear();
    } else {
        rbLinkToURL->setChecked(true);
        cxtedURL->setText(m_linkProperties.GetValue(QStringLiteral("href")));
    }
    cxchkOpenNew->setChecked(!m_linkProperties.GetValue(QStringLiteral("target")).isEmpty());
}

void TfrmPvJDlgPictureProperties::ConfigureLinkClicked()
{
    if (!propertyRunner())
        return;
    ApplyOpenNewToTarget();
    // Cancelling leaves the attributes as they were, because the callback gets a copy. It is
    // passed 0 for link attributes and, in ConfigureImageClicked, 1 for image attributes.
    TPvQjHTMLPropertiesArray attributes = m_linkProperties.Properties;
    if (propertyRunner()(this, 0, attributes) == mrOk)
        m_linkProperties.Properties = attributes;
    cxchkOpenNew->setChecked(!m_linkProperties.GetValue(QStringLiteral("target")).isEmpty());
}

void TfrmPvJDlgPictureProperties::ConfigureImageClicked()
{
    if (!propertyRunner())
        return;
    // The controls have the last word: WriteBack sets align, spacing and border from them after
    // this dialog.
    TPvQjHTMLPropertiesArray attributes = m_imgProperties.Properties;
    if (propertyRunner()(this, 1, attributes) == mrOk)
        m_imgProperties.Properties = attributes;
}

void TfrmPvJDlgPictureProperties::CustomizeClicked()
{
    auto* setup = new TfrmPvJDlgImageSizeSetup(this, m_options);
    if (setup->Execute() != mrOk)
        return;
    // Read again, because the setup dialog has stored its values by now. The selected preset is
    // then applied at its new size; a custom size, with index -1, stays as it is.
    m_item->GetPresetSizes(m_presets);
    QuickSizeChosen(cxcbQuickSize->currentIndex());
}
