#include "publishing/framVisitorComment.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {

void SetChoice(QCheckBox* box, std::uint8_t value)
{
    box->setCheckState(value == 255 ? Qt::PartiallyChecked : value ? Qt::Checked : Qt::Unchecked);
}

std::uint8_t ChoiceOf(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::PartiallyChecked: return 255;
    case Qt::Checked: return 1;
    default: return 0;
    }
}

} // namespace

TframVisitorComment::TframVisitorComment(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framVisitorComment"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    for (auto [box, name, caption] : {std::tuple{&cbVisitorComment, "cbVisitorComment", "Visitor Comment"},
                                      std::tuple{&cbTrackBackPing, "cbTrackBackPing", "TrackBack Ping"}}) {
        *box = new QCheckBox(QString::fromLatin1(caption), this);
        (*box)->setObjectName(QString::fromLatin1(name));
        (*box)->setTristate(true);
        layout->addWidget(*box);
        connect(*box, &QCheckBox::stateChanged, this, [this] {
            if (!m_setting && OnChange)
                OnChange();
        });
    }
    layout->addStretch(1);
}

void TframVisitorComment::SetVisitorComment(std::uint8_t value)
{
    m_setting = true;
    SetChoice(cbVisitorComment, value);
    m_setting = false;
}

std::uint8_t TframVisitorComment::GetVisitorComment() const
{
    return ChoiceOf(cbVisitorComment);
}

void TframVisitorComment::SetTrackBackPing(std::uint8_t value)
{
    m_setting = true;
    SetChoice(cbTrackBackPing, value);
    m_setting = false;
}

std::uint8_t TframVisitorComment::GetTrackBackPing() const
{
    return ChoiceOf(cbTrackBackPing);
}
