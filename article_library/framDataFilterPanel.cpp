#include "article_library/framDataFilterPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const char* const kItems[] = {"Today", "Yesterday", "Last 7 Days", "This Month", "Last Month", "This Year", "Last Year", "All"};
constexpr int kAll = 7;

} // namespace

TframDataFilterPanel::TframDataFilterPanel(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framDataFilterPanel"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_filterRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_filterRow);
    m_filterLabel = new QLabel(tr("Filter:"), m_filterRow);
    cxcbLayout = new QComboBox(m_filterRow);
    cxcbLayout->setObjectName(QStringLiteral("cxcbLayout"));
    for (const char* item : kItems)
        cxcbLayout->addItem(tr(item));
    cxcbLayout->setCurrentIndex(kAll);
    row->addStretch(1);
    row->addWidget(m_filterLabel);
    row->addWidget(cxcbLayout);
    root->addWidget(m_filterRow);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("SpecialHint"));
    m_hint->hide();
    m_hint->installEventFilter(this);
    root->addWidget(m_hint);
    connect(cxcbLayout, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (OnFilterChange)
            OnFilterChange(index);
        layoutPanel();
    });
    layoutPanel();
}

int TframDataFilterPanel::GetFilterIndex() const
{
    return cxcbLayout->currentIndex();
}

void TframDataFilterPanel::SetFilterIndex(int Index)
{
    cxcbLayout->setCurrentIndex(Index);
}

bool TframDataFilterPanel::IsDateInFilter(int Index, const QDate& Date, const QDate& Today)
{
    if (Index == kAll)
        return true;
    if (!Date.isValid() || !Today.isValid())
        return false;
    const qint64 days = Date.daysTo(Today);
    const int months = (Today.year() * 12 + Today.month()) - (Date.year() * 12 + Date.month());
    const int years = Today.year() - Date.year();
    switch (Index) {
    case 0: return days == 0;
    case 1: return days == 1;
    case 2: return days >= 0 && days < 7;
    case 3: return months == 0;
    case 4: return months == 1;
    case 5: return years == 0;
    case 6: return years == 1;
    default: return false;
    }
}

void TframDataFilterPanel::SetFilterVisible(bool Value)
{
    m_filterRow->setVisible(Value);
    layoutPanel();
}

void TframDataFilterPanel::SetFilterLabel(const QString& Text)
{
    m_filterLabel->setText(Text);
}

void TframDataFilterPanel::SetHintText(const QString& Text)
{
    m_hint->setText(Text);
    m_hint->setVisible(!Text.trimmed().isEmpty());
    layoutPanel();
}

QString TframDataFilterPanel::HintText() const
{
    return m_hint->text();
}

bool TframDataFilterPanel::HintVisible() const
{
    return !m_hint->isHidden();
}

bool TframDataFilterPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the hint the owner leaves unhandled shows all entries again.
    if (watched == m_hint && event->type() == QEvent::MouseButtonRelease) {
        bool handled = false;
        if (OnHintClick)
            OnHintClick(handled);
        if (!handled)
            SetFilterIndex(kAll);
        return true;
    }
    return pv::Frame::eventFilter(watched, event);
}

void TframDataFilterPanel::layoutPanel()
{
    setVisible(!m_filterRow->isHidden() || !m_hint->isHidden());
}
