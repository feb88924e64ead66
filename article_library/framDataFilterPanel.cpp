#include "article_library/framDataFilterPanel.h"

#include "article_library/framSpecialHint.h"
#include "core/ui/PvQjThemeInfo.h"
#include "platform/ColorsGui.h"

#include <QComboBox>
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
    m_filterRow->setObjectName(QStringLiteral("pnlFilter"));
    m_filterRow->setFixedHeight(kFilterRowHeight);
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
    SpecialHint = new TframSpecialHint(this);
    SpecialHint->setObjectName(QStringLiteral("SpecialHint"));
    SpecialHint->SetClickable(true);
    SpecialHint->hide();
    // A click on the hint the owner leaves unhandled shows all entries again.
    SpecialHint->OnClick = [this](QObject*) {
        bool handled = false;
        if (OnHintClick)
            OnHintClick(handled);
        if (!handled)
            SetFilterIndex(kAll);
    };
    root->addWidget(SpecialHint);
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
    SpecialHint->SetHintText(Text);
    SpecialHint->setVisible(!Text.trimmed().isEmpty());
    layoutPanel();
}

QString TframDataFilterPanel::HintText() const
{
    return SpecialHint->GetHintText();
}

bool TframDataFilterPanel::HintVisible() const
{
    return !SpecialHint->isHidden();
}

void TframDataFilterPanel::SetWarningStyle(bool Value)
{
    SpecialHint->SetHintStyle(Value ? 2 : 1);
}

void TframDataFilterPanel::ApplyThemeColors(const TPvQjThemeInfoRec& Theme)
{
    QPalette p = m_filterRow->palette();
    p.setColor(QPalette::Window, pv::toQColor(Theme.ThemeGradientStart));
    m_filterRow->setAutoFillBackground(true);
    m_filterRow->setPalette(p);
    QPalette text = m_filterLabel->palette();
    text.setColor(QPalette::WindowText, pv::toQColor(Theme.FontColor));
    m_filterLabel->setPalette(text);
    SpecialHint->ApplyThemeColors(Theme);
}

void TframDataFilterPanel::layoutPanel()
{
    // Filter row and strip, or either alone; two pixels of lines below.
    const bool row = !m_filterRow->isHidden();
    const bool hint = !SpecialHint->isHidden();
    setFixedHeight((row ? kFilterRowHeight : 0) + (hint ? TframSpecialHint::kHeight : 0) + 2);
    setVisible(row || hint);
}
