/*
 * Shows seven text counts in two groups of labels. The counts are stored first, and ShowCounts
 * writes them into the labels just before the dialog runs, either modally or through a runner that
 * stands in for the user.
 */
#include "editor/frmPvQjDlgWordCount.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// One runner shared by all dialogs of this class; while it is empty, ShowCounts runs the dialog
// modally.
TfrmPvQjDlgWordCount::Runner& runner()
{
    static TfrmPvQjDlgWordCount::Runner r;
    return r;
}
} // namespace

void TfrmPvQjDlgWordCount::SetRunner(Runner r) { runner() = std::move(r); }

TfrmPvQjDlgWordCount::TfrmPvQjDlgWordCount(QWidget* owner) : QDialog(owner)
{
    // Zero is a real count, so -1 marks those not set yet.
    m_counts.fill(-1);
    setWindowTitle(QStringLiteral("Word Count"));
    auto* layout = new QVBoxLayout(this);
    static const char* captions[] = {"Words:", "Non-Asian words:", "Asian characters / words:", "Characters (no spaces):",
                                     "Characters (with spaces):", "Paragraphs:", "Lines:"};
    auto* statistics = new QGroupBox(QStringLiteral("Statistics"), this);
    auto* content = new QGroupBox(QStringLiteral("Content"), this);
    auto* top = new QFormLayout(statistics);
    auto* bottom = new QFormLayout(content);
    // The index ties captions and labels to the order of Count, so the three must change together.
    // Indexes 0 to 4 go to Statistics, 5 and 6 to Content.
    for (int i = 0; i < 7; ++i) {
        m_labels[i] = new QLabel(QStringLiteral("N/A"), this);
        (i < 5 ? top : bottom)->addRow(QString::fromLatin1(captions[i]), m_labels[i]);
    }
    layout->addWidget(statistics);
    layout->addWidget(content);
    auto* buttons = new QDialogButtonBox(this);
    // "&Close" ends the dialog with result 1; Enter presses it, Escape closes too.
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString TfrmPvQjDlgWordCount::CountText(Count which) const { return m_labels[which]->text(); }

void TfrmPvQjDlgWordCount::ShowCounts()
{
    // A count of -1 leaves its label alone, so one never set still reads "N/A", while 0 is written
    // as a number.
    for (int i = 0; i < 7; ++i)
        if (m_counts[i] != -1)
            m_labels[i]->setText(QString::number(m_counts[i]));
    if (runner())
        runner()(*this);
    else
        exec();
}
