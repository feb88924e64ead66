/*
 * Builds a wizard's progress page and a spin box that takes only the digits 0 to 9. While the user
 * types, validate grades the text; when editing ends on an unfinished number, Qt calls fixup to
 * clamp it into range.
 */
#include "microblog_ui/PvJMicroBlogWizardPages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// The page has no parent, so the caller must take ownership; the three outputs belong to it and
// die with it.
QWidget* PvJNewMicroBlogProgressPage(QProgressBar*& busy, QLabel*& status, QVBoxLayout*& layout)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("cxtsProgress"));
    layout = new QVBoxLayout(page);
    layout->addStretch(1);
    busy = new QProgressBar(page);
    busy->setObjectName(QStringLiteral("aniProgress"));
    busy->setTextVisible(false);
    // A range of 0 to 0 would start Qt's busy animation.
    busy->setRange(0, 1);
    busy->setMaximumHeight(8);
    status = new QLabel(QCoreApplication::translate("TfrmPvQjWizard", "Initializing..."), page);
    status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(busy);
    layout->addWidget(status);
    return page;
}

namespace {

bool allDigits(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits past any int's range count as the largest value.
qint64 numberOf(const QString& digits)
{
    bool ok = false;
    // Beyond 15 digits ok stays false, so the -1 is never returned.
    const qint64 v = digits.size() > 15 ? -1 : digits.toLongLong(&ok);
    return ok ? v : std::numeric_limits<qint64>::max();
}

} // namespace

TPvJDigitsSpinEdit::TPvJDigitsSpinEdit(QWidget* parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State TPvJDigitsSpinEdit::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos)
    if (text.isEmpty())
        return QValidator::Intermediate;
    if (!allDigits(text))
        return QValidator::Invalid;
    const qint64 v = numberOf(text);
    // With a range of 10 to 99, 5 must stay Intermediate so that 50 can be typed; 500 does too,
    // and fixup makes it 99.
    return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TPvJDigitsSpinEdit::fixup(QString& text) const
{
    if (!text.isEmpty() && allDigits(text))
        text = QString::number(std::clamp<qint64>(numberOf(text), minimum(), maximum()));
}
