/*
 * Puts two captions into the inherited question dialog and runs it with a text whose ampersand
 * markers were resolved first; ThumbnailOnly then tells which option is checked.
 */
#include "photos/frmPvJDeleteWebPhotoConfirmation.h"

#include <QLabel>
#include <QRadioButton>

namespace {

// A caption as it is shown: "&&" gives "&", a single "&" only marks the next letter.
QString shownCaption(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // The index moves past the second ampersand, so a pair is used up as one: "&&&Yes"
            // gives "&Yes", and a lone one at the end is dropped.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                shown += text.at(++i);
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

} // namespace

TfrmPvJDeleteWebPhotoConfirmation::TfrmPvJDeleteWebPhotoConfirmation(QWidget* parent)
    : TfrmPvJPhotoDeleteQuestion(parent, tr("Delete Web Photo"), tr("Delete photo thumbnail only"),
                                 tr("Delete web photo && associated photo thumbnail"), true)
{
    setObjectName(QStringLiteral("frmPvJDeleteWebPhotoConfirmation"));
}

int TfrmPvJDeleteWebPhotoConfirmation::Execute(const QString& text)
{
    return Run(shownCaption(text));
}

bool TfrmPvJDeleteWebPhotoConfirmation::ThumbnailOnly() const
{
    return rbOption1->isChecked();
}
