/*
 * Builds and paints a one-line web search field: an engine button with its arrow, a text box and a
 * search button. Enter in the box or a click on the search button hands the text and the current
 * engine's record to OnSearch, while both engine buttons ask the owner through OnEngineMenu to
 * show a menu. SetSearchEngine changes the engine, refreshes its icon and reports the change.
 * Pictures come from one function shared by the fields, and the search button asks for its picture
 * only during construction.
 */
#include "editor_window/framWebSearchTextBox.h"

#include "platform/widgets/CommandIcons.h"

#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

namespace {

// A function-local static is created on first use, so a source can be installed at any point of
// start-up.
std::function<QPixmap(int)>& imageSource()
{
    static std::function<QPixmap(int)> source;
    return source;
}

// Gives a null pixmap while no source is installed; callers test for that and fall back to another
// icon or to text.
QPixmap picture(int index)
{
    return imageSource() ? imageSource()(index) : QPixmap();
}

// The search image: a gradient button that takes the hover colour while the mouse is over it.
class SearchButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QColor start{0xF4, 0xF4, 0xF4}, end{0xDC, 0xDC, 0xDC}, hover{0xC8, 0xDC, 0xF0}, border{0xA0, 0xA0, 0xA0};

protected:
    // The hover state is kept in the dynamic property "hot", which paintEvent reads; update() asks
    // for the repaint that shows it.
    void enterEvent(QEnterEvent* e) override
    {
        QToolButton::enterEvent(e);
        setProperty("hot", true);
        update();
    }
    void leaveEvent(QEvent* e) override
    {
        QToolButton::leaveEvent(e);
        setProperty("hot", false);
        update();
    }
    // Draws the whole button without calling the base class, so the style adds nothing of its own,
    // such as a pressed look. Halving the spare room centres the icon: a button 30 wide with an
    // icon 16 wide puts it at x = 7.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (property("hot").toBool()) {
            p.fillRect(rect(), hover);
        } else {
            QLinearGradient g(0, 0, 0, height());
            g.setColorAt(0, start);
            g.setColorAt(1, end);
            p.fillRect(rect(), g);
        }
        p.setPen(border);
        p.drawLine(0, 0, 0, height());
        if (!icon().isNull()) {
            const QSize s = iconSize();
            icon().paint(&p, QRect((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()));
        } else {
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(rect(), Qt::AlignCenter, text());
        }
    }
};

} // namespace

// Fields that already exist are not refreshed: the engine icon picks up a new source at the next
// engine change, the search button not at all.
void TframWebSearchTextBox::SetImageSource(std::function<QPixmap(int index)> source)
{
    imageSource() = std::move(source);
}

TframWebSearchTextBox::TframWebSearchTextBox(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framWebSearchTextBox"));
    auto* row = new QHBoxLayout(this);
    // The one-pixel margin keeps the children off the border that paintEvent draws.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    btnEngine = new QToolButton(this);
    btnEngine->setObjectName(QStringLiteral("btnEngine"));
    btnEngine->setAutoRaise(true);
    btnArrow = new QToolButton(this);
    btnArrow->setObjectName(QStringLiteral("btnArrow"));
    btnArrow->setAutoRaise(true);
    btnArrow->setArrowType(Qt::DownArrow);
    btnArrow->setFixedWidth(12);
    cxteText = new QLineEdit(this);
    cxteText->setObjectName(QStringLiteral("cxteText"));
    cxteText->setFrame(false);
    QFont f = font();
    f.setPointSize(10);
    cxteText->setFont(f);
    cxteText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cxteText->setPlaceholderText(tr("Web Search"));
    auto* search = new SearchButton(this);
    // ApplyColors casts btnSearch back to SearchButton, so a button of another type must not be
    // stored here.
    btnSearch = search;
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setCursor(Qt::PointingHandCursor);
    const QPixmap searchPicture = picture(kPvJSearchImageIndex);
    // Without the shared pictures the button takes the icon theme's search picture.
    const QIcon searchIcon = searchPicture.isNull() ? pv::CommandIcon(QStringLiteral("edit-find")) : QIcon(searchPicture);
    btnSearch->setToolTip(tr("Search"));
    if (searchIcon.isNull())
        btnSearch->setText(tr("Go"));
    else
        btnSearch->setIcon(searchIcon);
    auto separator = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFixedWidth(1);
        m_separators.append(line);
        return line;
    };
    row->addWidget(btnEngine);
    row->addWidget(btnArrow);
    row->addWidget(separator());
    row->addWidget(cxteText, 1);
    row->addWidget(btnSearch);
    updateEngineIcon();

    connect(cxteText, &QLineEdit::returnPressed, this, &TframWebSearchTextBox::search);
    connect(btnSearch, &QToolButton::clicked, this, &TframWebSearchTextBox::search);
    connect(btnEngine, &QToolButton::clicked, this, &TframWebSearchTextBox::engineMenu);
    connect(btnArrow, &QToolButton::clicked, this, &TframWebSearchTextBox::engineMenu);
}

void TframWebSearchTextBox::updateEngineIcon()
{
    const TPvJSearchEngineInfoRec& info = GetSearchEngineInfo();
    const QPixmap pic = picture(info.ImageIndex);
    btnEngine->setIcon(pic);
    btnEngine->setText(pic.isNull() ? info.Name.left(1) : QString());
    btnEngine->setToolTip(info.Name);
}

// Engines other than 0 and 1 are ignored. The new value is stored before the callback runs, so the
// owner already reads the new engine from inside it.
void TframWebSearchTextBox::SetSearchEngine(std::int16_t engine)
{
    if (engine == m_engine || (engine != 0 && engine != 1))
        return;
    m_engine = engine;
    updateEngineIcon();
    if (OnSearchEngineChange)
        OnSearchEngineChange(engine);
}

QString TframWebSearchTextBox::Text() const
{
    return cxteText->text();
}

void TframWebSearchTextBox::SetText(const QString& text)
{
    cxteText->setText(text);
}

// The text goes out as typed, neither trimmed nor checked for being empty; that is left to the
// owner.
void TframWebSearchTextBox::search()
{
    if (OnSearch)
        OnSearch(cxteText->text(), GetSearchEngineInfo());
}

// Both buttons open the menu at the same place, below btnEngine: with a button 20 high the point
// lies 22 below its top.
void TframWebSearchTextBox::engineMenu()
{
    if (!OnEngineMenu)
        return;
    const QPoint p = btnEngine->mapToGlobal(QPoint(0, btnEngine->height() + 2));
    OnEngineMenu(p.x(), p.y());
}

void TframWebSearchTextBox::ApplyColors(const QColor& gradientStart, const QColor& gradientEnd, const QColor& hover,
                                        const QColor& border)
{
    auto* b = static_cast<SearchButton*>(btnSearch);
    b->start = gradientStart;
    b->end = gradientEnd;
    b->hover = hover;
    b->border = border;
    b->update();
    m_border = border;
    update();
    // The separators are plain frames, which draw their line in the palette's WindowText colour.
    for (QFrame* line : std::as_const(m_separators)) {
        QPalette lp = line->palette();
        lp.setColor(QPalette::WindowText, border);
        line->setPalette(lp);
    }
}

void TframWebSearchTextBox::paintEvent(QPaintEvent* e)
{
    pv::Frame::paintEvent(e);
    QPainter p(this);
    p.fillRect(rect(), cxteText->palette().color(QPalette::Base));
    p.setPen(m_border);
    // With a one-pixel pen drawRect covers one pixel more than the given size, so a field 100 wide
    // needs a rectangle 99 wide to keep its right edge visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
