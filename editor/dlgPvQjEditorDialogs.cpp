/*
 * Runs small modal forms over values the caller passes by reference. Each function seeds its
 * widgets from those values, executes the dialog and writes back only when it is accepted, so
 * Cancel leaves the caller's object untouched. All but the symbol picker go through RunForm, which
 * takes one callback to build the rows and another to read them. The widget pointers are locals of
 * the calling function captured by reference, because the second callback reads what the first
 * created.
 */
#include "editor/dlgPvQjEditorDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBlockFormat>

namespace {

// A dialog with a form and OK/Cancel; fill adds the rows, read takes their values on OK while they still exist.
template <class Fill, class Read>
bool RunForm(QWidget* parent, const QString& caption, Fill fill, Read read)
{
    QDialog dlg(parent);
    dlg.setWindowTitle(caption);
    auto* form = new QFormLayout(&dlg);
    fill(dlg, *form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Added after fill has run, so the buttons end up below the caller's rows.
    form->addRow(buttons);
    // Escape and the window's close button also end in Rejected, so read runs for OK alone.
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok)
        read();
    return ok;
}

} // namespace

bool PvQjRunFontDialog(QWidget* parent, QFont& font)
{
    QFontComboBox* family = nullptr;
    QSpinBox* size = nullptr;
    const bool ok = RunForm(parent, QStringLiteral("Font"), [&](QDialog& dlg, QFormLayout& form) {
        family = new QFontComboBox(&dlg);
        family->setCurrentFont(font);
        size = new QSpinBox(&dlg);
        size->setRange(1, 101);
        // pointSize() is -1 for a font sized in pixels; the box then starts at 10, and OK turns
        // the font into a 10 point one.
        size->setValue(font.pointSize() > 0 ? font.pointSize() : 10);
        form.addRow(QStringLiteral("Font:"), family);
        form.addRow(QStringLiteral("Size:"), size);
    }, [&] {
        // Replaces the whole family list by the one chosen, so earlier fallback families go;
        // weight, italic and the other attributes stay.
        font.setFamilies({family->currentFont().family()});
        font.setPointSize(size->value());
    });
    return ok;
}

bool PvQjRunSymbolDialog(QWidget* parent, QString& symbol)
{
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Symbol"));
    auto* grid = new QGridLayout(&dlg);
    // Each symbol is a single UTF-16 unit, which mid(i, 1) relies on; a character beyond U+FFFF
    // would be cut in half.
    const QString symbols = QStringLiteral("©®™§¶†‡•·…–—‰′″€£¥¢°±×÷≈≠≤≥∞µαβγδπΩ←↑→↓↔♠♣♥♦★☆✓");
    for (int i = 0; i < symbols.size(); ++i) {
        auto* b = new QPushButton(symbols.mid(i, 1), &dlg);
        b->setFixedSize(28, 28);
        // i is copied because the loop changes it; the references hold because exec() returns
        // before these locals go.
        QObject::connect(b, &QPushButton::clicked, &dlg, [&, i] {
            symbol = symbols.mid(i, 1);
            dlg.accept();
        });
        // Twelve to a row: index 14 lands in row 1, column 2.
        grid->addWidget(b, i / 12, i % 12);
    }
    return dlg.exec() == QDialog::Accepted;
}

// OK writes all six properties, changed or not, so the format then carries each of them
// explicitly.
bool PvQjRunParagraphDialog(QWidget* parent, QTextBlockFormat& format)
{
    QComboBox* align = nullptr;
    QDoubleSpinBox *left = nullptr, *right = nullptr, *first = nullptr, *before = nullptr, *after = nullptr;
    const bool ok = RunForm(parent, QStringLiteral("Paragraph"), [&](QDialog& dlg, QFormLayout& form) {
        align = new QComboBox(&dlg);
        align->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"),
                         QStringLiteral("Justify")});
        const Qt::Alignment a = format.alignment();
        align->setCurrentIndex(a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : a & Qt::AlignJustify ? 3 : 0);
        const auto spin = [&](double v) {
            auto* s = new QDoubleSpinBox(&dlg);
            // The range comes before the value: with the default range of 0 to 99.99, an indent of
            // -20 would be clamped to 0.
            s->setRange(-1000, 1000);
            s->setValue(v);
            return s;
        };
        left = spin(format.leftMargin());
        right = spin(format.rightMargin());
        first = spin(format.textIndent());
        before = spin(format.topMargin());
        after = spin(format.bottomMargin());
        form.addRow(QStringLiteral("Alignment:"), align);
        form.addRow(QStringLiteral("Left indent:"), left);
        form.addRow(QStringLiteral("Right indent:"), right);
        form.addRow(QStringLiteral("First line:"), first);
        form.addRow(QStringLiteral("Space before:"), before);
        form.addRow(QStringLiteral("Space after:"), after);
    }, [&] {
        // Indexed by the combo box row, so its order must match the items and the indexes chosen
        // above: row 2, "Right", gives Qt::AlignRight.
        static const Qt::Alignment map[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        format.setAlignment(map[align->currentIndex()]);
        format.setLeftMargin(left->value());
        format.setRightMargin(right->value());
        format.setTextIndent(first->value());
        format.setTopMargin(before->value());
        format.setBottomMargin(after->value());
    });
    return ok;
}

bool PvQjRunParagraphBordersDialog(QWidget* parent, QTextBlockFormat& format)
{
    // Qt paragraphs have no borders of their own: the dialog offers the background and the rule below.
    QComboBox* rule = nullptr;
    const bool ok = RunForm(parent, QStringLiteral("Borders and Shading"), [&](QDialog& dlg, QFormLayout& form) {
        rule = new QComboBox(&dlg);
        rule->addItems({QStringLiteral("None"), QStringLiteral("Line below")});
        rule->setCurrentIndex(format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ? 1 : 0);
        form.addRow(QStringLiteral("Border:"), rule);
    }, [&] {
        // Presence of the property alone selects "Line below" on the next run, so "None" has to
        // clear it; a stored width of zero would still count as a line.
        if (rule->currentIndex() == 1)
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
        else
            format.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    });
    return ok;
}

bool PvQjRunListDialog(QWidget* parent, bool& numbered)
{
    QRadioButton* numbers = nullptr;
    const bool ok = RunForm(parent, QStringLiteral("Bullets and Numbering"), [&](QDialog& dlg, QFormLayout& form) {
        // Radio buttons with the same parent exclude each other, so reading the numbering button
        // alone settles the choice.
        auto* bullets = new QRadioButton(QStringLiteral("Bullets"), &dlg);
        numbers = new QRadioButton(QStringLiteral("Numbering"), &dlg);
        (numbered ? numbers : bullets)->setChecked(true);
        form.addRow(bullets);
        form.addRow(numbers);
    }, [&] { numbered = numbers->isChecked(); });
    return ok;
}

// The incoming numbers are only starting values and are clamped to the ranges: 0 rows shows as 1.
// After OK the table has at most 500 by 64, or 32,000, cells.
bool PvQjRunInsertTableDialog(QWidget* parent, int& rows, int& columns)
{
    QSpinBox *r = nullptr, *c = nullptr;
    const bool ok = RunForm(parent, QStringLiteral("Insert Table"), [&](QDialog& dlg, QFormLayout& form) {
        r = new QSpinBox(&dlg);
        r->setRange(1, 500);
        r->setValue(rows);
        c = new QSpinBox(&dlg);
        c->setRange(1, 64);
        c->setValue(columns);
        form.addRow(QStringLiteral("Rows:"), r);
        form.addRow(QStringLiteral("Columns:"), c);
    }, [&] {
        rows = r->value();
        columns = c->value();
    });
    return ok;
}
