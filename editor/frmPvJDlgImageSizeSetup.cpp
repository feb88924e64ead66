/*
 * Edits the pixel limits of the small, medium and large picture sizes and the size meant for newly
 * inserted pictures. The constructor builds the controls and fills them from the options at once,
 * so Execute merely runs the dialog and stores the values on OK. Loading and saving both walk six
 * boxes in one fixed order, which SizeOptionOf maps to option codes. The limits are held between 1
 * and 6000 in the boxes, on loading and on saving.
 */
#include "editor/frmPvJDlgImageSizeSetup.h"

#include "core/db/dmOptions.h"
#include "core/ui/PvWidgets.h"
#include "editor/PvQjArticleTaskPictureItem.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One edge limit: the code it is stored under and the default handed along when it is read.
struct SizeOption {
    QString code;
    int defaultValue;
};

// The six boxes: widths, then heights, small to large.
SizeOption SizeOptionOf(int box)
{
    // Box 4 takes preset 4 % 3 = 1 and, being 3 or more, its height: the medium height. The edits
    // arrays in LoadOptions and SaveOptions must keep this order, or values land under the wrong
    // codes.
    const TPvQjPresetSizeOption& o = PvQjPresetSizeOptions[box % 3];
    return box < 3 ? SizeOption{QString::fromLatin1(o.WidthCode), o.WidthDefault}
                   : SizeOption{QString::fromLatin1(o.HeightCode), o.HeightDefault};
}

constexpr int kMinEdge = 1;
constexpr int kMaxEdge = 6000;

// Four digits may be typed; a larger value becomes 6000 at once, a smaller one 1 when the box is left.
QSpinBox* sizeEdit(QWidget* parent, const QString& name)
{
    auto* e = new QSpinBox(parent);
    e->setObjectName(name);
    // The range is wider than 1 to 6000 so that the handlers below get to see the number: 7500 is
    // accepted as typed and then turned into 6000.
    e->setRange(0, 9999);
    QObject::connect(e, &QSpinBox::valueChanged, e, [e](int v) {
        if (v > kMaxEdge)
            e->setValue(kMaxEdge);
    });
    QObject::connect(e, &QSpinBox::editingFinished, e, [e] {
        if (e->value() < kMinEdge)
            e->setValue(kMinEdge);
    });
    return e;
}

} // namespace

int PvJPictureOption(TdmOptions* options, const QString& code, int defaultValue)
{
    // Stays at the default when there is no options module.
    int value = defaultValue;
    if (options)
        options->GetIntOption(code, value, defaultValue);
    return value;
}

TfrmPvJDlgImageSizeSetup::TfrmPvJDlgImageSizeSetup(QWidget* parent, TdmOptions* options)
    : TfrmPvQjDialog(parent), m_options(options ? options : dmOptions)
{
    setWindowTitle(tr("Picture Preset Sizes"));
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Customize Picture Preset Sizes"), this);
    SetBoldFont(title);
    root->addWidget(title);
    root->addWidget(new QLabel(tr("Specify the maximum length for each instance of picture preset sizes"), this));

    auto* sizes = new QHBoxLayout();
    const auto group = [&](const QString& caption, const char* edge, QSpinBox*& small, QSpinBox*& medium, QSpinBox*& large) {
        auto* box = new QGroupBox(caption, this);
        auto* form = new QFormLayout(box);
        // Pointers to the dialog's members, so the loop can create the boxes and store them in one
        // go; the object names come out as cxsedSmallWidth and so on.
        QSpinBox** edits[3] = {&small, &medium, &large};
        const char* kinds[3] = {"Small", "Medium", "Large"};
        for (int i = 0; i < 3; ++i) {
            *edits[i] = sizeEdit(box, QStringLiteral("cxsed%1%2").arg(QLatin1String(kinds[i]), QLatin1String(edge)));
            form->addRow(tr(kinds[i]) + QLatin1Char(':'), *edits[i]);
        }
        sizes->addWidget(box);
    };
    group(tr("Landscape (Max Width in Pixels)"), "Width", cxsedSmallWidth, cxsedMediumWidth, cxsedLargeWidth);
    group(tr("Portrait (Max Height in Pixels)"), "Height", cxsedSmallHeight, cxsedMediumHeight, cxsedLargeHeight);
    root->addLayout(sizes);

    auto* insert = new QGroupBox(tr("Insert New Picture Options"), this);
    auto* il = new QVBoxLayout(insert);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(tr("Default size:"), insert));
    cxcbDefaultSize = new QComboBox(insert);
    cxcbDefaultSize->setObjectName(QStringLiteral("cxcbDefaultSize"));
    cxcbDefaultSize->addItems({tr("Small"), tr("Medium"), tr("Large"), tr("Original")});
    row->addWidget(cxcbDefaultSize, 1);
    il->addLayout(row);
    rbAlways = new QRadioButton(tr("Always set new picture to this size"), insert);
    rbOnlyLonger =
        new QRadioButton(tr("Set to this size only if the new picture edge is longer than the specified length"), insert);
    il->addWidget(rbAlways);
    il->addWidget(rbOnlyLonger);
    root->addWidget(insert);

    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    connect(cxcbDefaultSize, &QComboBox::currentIndexChanged, this, [this] { DefaultSizeChanged(); });
    LoadOptions();
    InitThemeClient();
}

void TfrmPvJDlgImageSizeSetup::LoadOptions()
{
    QSpinBox* edits[6] = {cxsedSmallWidth, cxsedMediumWidth, cxsedLargeWidth,
                          cxsedSmallHeight, cxsedMediumHeight, cxsedLargeHeight};
    for (int i = 0; i < 6; ++i) {
        const SizeOption o = SizeOptionOf(i);
        // An option stored out of range is pulled in: 0 shows as 1, 8000 as 6000.
        edits[i]->setValue(std::clamp(PvJPictureOption(m_options, o.code, o.defaultValue), kMinEdge, kMaxEdge));
    }
    cxcbDefaultSize->setCurrentIndex(std::clamp(PvJPictureOption(m_options, QStringLiteral("DefInsertPicSize"), 0), 0, 3));
    // A stored 0 means always; other numbers, and the default of 1, select the only-if-longer
    // choice.
    const bool always = PvJPictureOption(m_options, QStringLiteral("DefInsertCondition"), 1) == 0;
    rbAlways->setChecked(always);
    rbOnlyLonger->setChecked(!always);
    // Called directly because Qt sends no index signal when the stored index is the one already
    // shown, such as 0 on a fresh list.
    DefaultSizeChanged();
}

void TfrmPvJDlgImageSizeSetup::DefaultSizeChanged()
{
    // Index 3 is Original, which has no length to compare with, so the condition is greyed out;
    // its choice is kept and still saved.
    const bool original = cxcbDefaultSize->currentIndex() == 3;
    rbAlways->setEnabled(!original);
    rbOnlyLonger->setEnabled(!original);
}

void TfrmPvJDlgImageSizeSetup::SaveOptions()
{
    if (!m_options)
        return;
    QSpinBox* edits[6] = {cxsedSmallWidth, cxsedMediumWidth, cxsedLargeWidth,
                          cxsedSmallHeight, cxsedMediumHeight, cxsedLargeHeight};
    for (int i = 0; i < 6; ++i) {
        // Takes over text still being typed. The clamp also covers a box left at 0, which is
        // stored as 1.
        edits[i]->interpretText();
        m_options->SetIntOption(SizeOptionOf(i).code, std::clamp(edits[i]->value(), kMinEdge, kMaxEdge));
    }
    m_options->SetIntOption(QStringLiteral("DefInsertPicSize"), cxcbDefaultSize->currentIndex());
    m_options->SetIntOption(QStringLiteral("DefInsertCondition"), rbAlways->isChecked() ? 0 : 1);
}

int TfrmPvJDlgImageSizeSetup::Execute()
{
    const int result = ShowModal();
    if (result == mrOk)
        SaveOptions();
    return result;
}
