#include "notes/card_view/framNoteCardView.h"

#include "core/ui/HourglassCursor.h"
#include "foundation/PvLinkOpener.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr std::uint8_t kRetweetOwnMessages = 64;
constexpr int kPictureWidth = 80;

struct ButtonDef {
    const char* Hint;
    bool Visible;
};

QList<ButtonDef> buttonsOf(TPvJCardButtonSet set)
{
    switch (set) {
    case TPvJCardButtonSet::Friend:
        return {{"Retweet", true}, {"Reply", true}, {"Direct Message", true}, {"Focus", true}};
    case TPvJCardButtonSet::Own:
        return {{"Retweet", true}, {"Reply", false}, {"Focus", false}};
    case TPvJCardButtonSet::OwnWithoutRetweet:
        return {{"Reply", false}, {"Focus", false}};
    case TPvJCardButtonSet::System:
        return {{"Refresh My Follower List", true}};
    case TPvJCardButtonSet::None:
        break;
    }
    return {};
}

QLabel* plainLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText); // texts from services are never rich
    return l;
}

} // namespace

struct TframNoteCardView::CardWidgets {
    QFrame* Frame = nullptr;
    QLabel* Picture = nullptr;
    QList<QToolButton*> Buttons;
    QLabel* Message = nullptr;
    QLabel* Sender = nullptr;
    QLabel* Content = nullptr;
    QWidget* Spacer = nullptr;
    QLabel* Posted = nullptr;
    QLabel* Via = nullptr;
    QString Text; // the whole content text
    QString SenderURL;
    QString ReceiverURL;
    QString SourceURL;
};

TframNoteCardView::TframNoteCardView(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("framNoteCardView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("cxgdbcvNotes"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_body = new QWidget(m_scroll);
    m_layout = new QVBoxLayout(m_body);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    m_empty = plainLabel(m_body, QStringLiteral("EmptyText"));
    m_empty->setText(QStringLiteral("No message"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_empty);
    m_layout->addStretch(1);
    m_scroll->setWidget(m_body);
    outer->addWidget(m_scroll);
    m_scroll->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->viewport()->setMouseTracking(true);
}

TframNoteCardView::~TframNoteCardView() = default;

void TframNoteCardView::SetDataSource(pv::DataCursor* dataSource)
{
    m_model.reset();
    m_cursor = dataSource;
    if (m_cursor) {
        m_model = std::make_unique<pv::DataTableModel>(*m_cursor);
        const auto changed = [this] { m_lock > 0 ? void(m_pending = true) : rebuild(); };
        connect(m_model.get(), &QAbstractItemModel::modelReset, this, changed);
        connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, changed);
        connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this, changed);
        connect(m_model.get(), &QAbstractItemModel::rowsMoved, this, changed);
        connect(m_model.get(), &QAbstractItemModel::dataChanged, this, changed);
    }
    rebuild();
}

void TframNoteCardView::SetEmptyText(const QString& text)
{
    m_empty->setText(text);
}

QString TframNoteCardView::EmptyText() const
{
    return m_empty->text();
}

void TframNoteCardView::SetCardStyle(int style)
{
    if (style != 0 && style != 1)
        return;
    m_style = style;
    for (auto& c : m_cards)
        applyStyle(*c);
}

void TframNoteCardView::applyStyle(CardWidgets& card) const
{
    const int lines = m_style == 0 ? 1 : 3;
    const bool extraRows = m_style != 1;
    card.Spacer->setVisible(extraRows);
    card.Via->setVisible(extraRows);
    // Cut to the lines the style gives, ending with an ellipsis.
    const QFontMetrics fm(card.Content->font());
    const int width = std::max(100, m_scroll->viewport()->width() - kPictureWidth - 24);
    QString shown;
    const QStringList paragraphs = card.Text.split(QLatin1Char('\n'));
    int used = 0;
    for (int i = 0; i < paragraphs.size() && used < lines; ++i) {
        const QString p = paragraphs[i];
        const int need = std::max(1, (fm.horizontalAdvance(p) + width - 1) / width);
        const bool last = used + need >= lines || i == paragraphs.size() - 1;
        if (!shown.isEmpty())
            shown += QLatin1Char('\n');
        if (used + need > lines || (last && i < paragraphs.size() - 1))
            shown += fm.elidedText(p, Qt::ElideRight, width * (lines - used) - fm.horizontalAdvance(QLatin1Char('x')));
        else
            shown += p;
        used += need;
    }
    card.Content->setText(shown);
    card.Content->setMaximumHeight(lines * fm.lineSpacing() + 4);
}

void TframNoteCardView::BeginUpdate()
{
    ++m_lock;
}

void TframNoteCardView::EndUpdate()
{
    if (m_lock > 0 && --m_lock == 0 && m_pending) {
        m_pending = false;
        rebuild();
    }
}

QWidget* TframNoteCardView::Card(int index) const
{
    return index >= 0 && index < int(m_cards.size()) ? m_cards[size_t(index)]->Frame : nullptr;
}

TPvJCardButtonSet TframNoteCardView::ButtonSetOf(int postType, bool ownMessage, std::uint8_t retweetFlags)
{
    const auto own = (retweetFlags & kRetweetOwnMessages) ? TPvJCardButtonSet::Own : TPvJCardButtonSet::OwnWithoutRetweet;
    switch (postType) {
    case 2:
        return own;
    case 3:
    case 4:
    case 9:
        return ownMessage ? own : TPvJCardButtonSet::Friend;
    case 6:
    case 7:
    case 10:
        return TPvJCardButtonSet::Friend;
    case 8:
        return TPvJCardButtonSet::System;
    default:
        return TPvJCardButtonSet::None;
    }
}

int TframNoteCardView::valueAt(int position, const QString& field) const
{
    return int(m_cursor->valueAt(position, m_cursor->fieldIndex(field)).toInt());
}

int TframNoteCardView::postIdAt(int position) const
{
    return m_cursor && position >= 0 && position < m_cursor->recordCount() ? valueAt(position, QStringLiteral("PQZJMBP_ID")) : 0;
}

void TframNoteCardView::rebuild()
{
    for (auto& c : m_cards)
        delete c->Frame;
    m_cards.clear();
    m_selected.clear();
    m_position = 0;
    const int rows = m_cursor ? m_cursor->recordCount() : 0;
    m_empty->setVisible(rows == 0);
    for (int i = 0; i < rows; ++i)
        buildCard(i);
    if (m_cursor && !m_cursor->isEmpty())
        m_selected.push_back(m_cursor->position());
    showSelection();
}

void TframNoteCardView::buildCard(int position)
{
    pv::DataCursor& c = *m_cursor;
    const auto text = [&](const char* field) {
        const int f = c.table().fieldIndex(QString::fromLatin1(field));
        return f < 0 ? QString() : c.valueAt(position, f).toString();
    };
    auto card = std::make_unique<CardWidgets>();
    card->Frame = new QFrame(m_body);
    card->Frame->setObjectName(QStringLiteral("Card"));
    card->Frame->setFrameShape(QFrame::StyledPanel);
    card->Frame->setAutoFillBackground(true);
    card->Frame->installEventFilter(this);
    auto* grid = new QGridLayout(card->Frame);
    grid->setContentsMargins(4, 4, 4, 4);

    card->Picture = plainLabel(card->Frame, QStringLiteral("Picture"));
    card->Picture->setFixedWidth(kPictureWidth);
    QPixmap picture;
    if (picture.loadFromData(c.valueAt(position, c.fieldIndex(QStringLiteral("SenderUserPicture"))).toBytes()))
        card->Picture->setPixmap(picture.scaledToWidth(kPictureWidth, Qt::SmoothTransformation));
    grid->addWidget(card->Picture, 0, 0, 7, 1, Qt::AlignTop);

    auto* buttonRow = new QHBoxLayout;
    const int postType = valueAt(position, QStringLiteral("PQZJMBP_POST_TYPE"));
    const bool own = c.valueAt(position, c.fieldIndex(QStringLiteral("PQZJN_OWN_NOTE"))).toBool();
    const QList<ButtonDef> defs = buttonsOf(ButtonSetOf(postType, own, m_account.RetweetFlags));
    for (int i = 0; i < defs.size(); ++i) {
        auto* b = new QToolButton(card->Frame);
        b->setObjectName(QString::fromLatin1(defs[i].Hint));
        b->setText(QString::fromLatin1(defs[i].Hint));
        b->setToolTip(QString::fromLatin1(defs[i].Hint));
        b->setVisible(defs[i].Visible);
        connect(b, &QToolButton::clicked, this, [this, b, i] { buttonClicked(cardOf(b), i); });
        buttonRow->addWidget(b);
        card->Buttons << b;
    }
    buttonRow->addStretch(1);
    grid->addLayout(buttonRow, 0, 1);

    card->Message = plainLabel(card->Frame, QStringLiteral("Message"));
    card->Message->setText(text("ReceiverDisplay"));
    card->Message->setVisible(false);
    card->Sender = plainLabel(card->Frame, QStringLiteral("Sender"));
    card->Sender->setText(text("SenderDisplay"));
    card->Content = plainLabel(card->Frame, QStringLiteral("Content"));
    card->Content->setWordWrap(true);
    card->Text = text("DisplayMessageContent");
    card->Spacer = new QWidget(card->Frame);
    card->Spacer->setFixedHeight(4);
    card->Posted = plainLabel(card->Frame, QStringLiteral("PostedTime"));
    const pv::DataValue posted = c.valueAt(position, c.fieldIndex(QStringLiteral("PQZJMBP_POST_TIME")));
    if (!posted.isNull())
        card->Posted->setText(QLocale().toString(pv::toQDateTime(posted.toFloat()), QLocale::ShortFormat));
    card->Posted->setAlignment(Qt::AlignRight);
    card->Via = plainLabel(card->Frame, QStringLiteral("Via"));
    card->Via->setText(text("PQZJMBS_NAME"));
    card->Via->setAlignment(Qt::AlignRight);
    card->SenderURL = text("SenderURL");
    card->ReceiverURL = text("ReceiverURL");
    card->SourceURL = text("SourceURLString");
    // A link shows the hand over a text that is there (the via row when it has an address).
    for (QLabel* link : {card->Message, card->Sender, card->Via}) {
        const bool active = link == card->Via ? !card->SourceURL.isEmpty() : !link->text().isEmpty();
        if (active)
            link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    grid->addWidget(card->Message, 1, 1);
    grid->addWidget(card->Sender, 2, 1);
    grid->addWidget(card->Content, 3, 1);
    grid->addWidget(card->Spacer, 4, 1);
    grid->addWidget(card->Posted, 5, 1);
    grid->addWidget(card->Via, 6, 1);
    applyStyle(*card);
    m_layout->insertWidget(m_layout->count() - 1, card->Frame);
    m_cards.push_back(std::move(card));
}

int TframNoteCardView::isFrame(QObject* object) const
{
    for (size_t i = 0; i < m_cards.size(); ++i)
        if (m_cards[i]->Frame == object)
            return int(i);
    return -1;
}

int TframNoteCardView::cardOf(QObject* object) const
{
    for (QObject* o = object; o; o = o->parent())
        for (size_t i = 0; i < m_cards.size(); ++i)
            if (m_cards[i]->Frame == o)
                return int(i);
    return -1;
}

void TframNoteCardView::showSelection()
{
    for (size_t i = 0; i < m_cards.size(); ++i) {
        const bool selected = std::find(m_selected.begin(), m_selected.end(), int(i)) != m_selected.end();
        QFrame* f = m_cards[i]->Frame;
        f->setProperty("selected", selected);
        f->setBackgroundRole(selected ? QPalette::Highlight : QPalette::Base);
        f->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::Text);
    }
}

void TframNoteCardView::reportSelection()
{
    showSelection();
    if (m_selected.empty()) {
        m_position = 0;
        if (OnSelectionChanged)
            OnSelectionChanged(this, 0, 0);
    } else if (m_selected.size() == 1) {
        m_position = m_selected.front() + 1;
        if (OnSelectionChanged)
            OnSelectionChanged(this, postIdAt(m_selected.front()), m_position);
    }
}

void TframNoteCardView::selectOnly(int position)
{
    if (!m_cursor || position < 0 || position >= m_cursor->recordCount())
        return;
    m_cursor->setPosition(position);
    m_selected = {position};
    reportSelection();
}

void TframNoteCardView::toggle(int position)
{
    if (!m_cursor || position < 0 || position >= m_cursor->recordCount())
        return;
    m_cursor->setPosition(position);
    const auto it = std::find(m_selected.begin(), m_selected.end(), position);
    if (it != m_selected.end())
        m_selected.erase(it);
    else
        m_selected.push_back(position);
    reportSelection();
}

void TframNoteCardView::ClearSelection()
{
    BeginUpdate();
    m_selected.clear();
    m_position = 0;
    showSelection();
    EndUpdate();
}

void TframNoteCardView::GoToRecord(int direction)
{
    if (!m_cursor)
        return;
    pv::HourglassCursor hourglass;
    BeginUpdate();
    struct Unlock {
        TframNoteCardView* v;
        ~Unlock() { v->EndUpdate(); }
    } unlock{this};
    pv::DataCursor& c = *m_cursor;
    const int count = c.recordCount();
    if (count == 0)
        return;
    switch (direction) {
    case 0:
        selectOnly(0);
        break;
    case 1:
        selectOnly(std::max(0, c.position() - 1));
        break;
    case 2:
        selectOnly(std::min(count - 1, c.position() + 1));
        if (c.position() + 1 == count && OnLoadMore)
            OnLoadMore(this, postIdAt(c.position()));
        break;
    case 3:
        selectOnly(count - 1);
        if (OnLoadMore)
            OnLoadMore(this, postIdAt(c.position()));
        break;
    case 4:
        selectOnly(c.position());
        break;
    default:
        return;
    }
    if (QWidget* card = Card(c.position()))
        m_scroll->ensureWidgetVisible(card);
}

void TframNoteCardView::GoToTop()
{
    if (!m_cursor || m_cursor->isEmpty())
        return;
    m_selected.clear();
    selectOnly(0);
    m_scroll->ensureWidgetVisible(Card(0));
}

void TframNoteCardView::FocusGrid()
{
    m_scroll->setFocus();
}

bool TframNoteCardView::HasSelection() const
{
    return !m_selected.empty();
}

bool TframNoteCardView::HasMoreMessages() const
{
    return m_loaded < m_total;
}

int TframNoteCardView::GetFocusedRecordNo() const
{
    return m_cursor && !m_cursor->isEmpty() ? m_cursor->position() + 1 : 0;
}

int TframNoteCardView::GetFocusedNoteId() const
{
    return m_cursor && !m_cursor->isEmpty() ? int(m_cursor->asInteger(QStringLiteral("PQZJMBP_PQZJN_ID"))) : 0;
}

bool TframNoteCardView::IsFocusedOwnMessage() const
{
    return m_cursor && !m_cursor->isEmpty() && m_cursor->asBoolean(QStringLiteral("PQZJN_OWN_NOTE"));
}

void TframNoteCardView::GetSelectedNoteIds(TPvQjIntArray& ids) const
{
    for (int p : m_selected)
        ids.append(valueAt(p, QStringLiteral("PQZJMBP_PQZJN_ID")));
}

void TframNoteCardView::GetSelectedPostIds(TPvQjIntArray& ids) const
{
    for (int p : m_selected)
        ids.append(postIdAt(p));
}

void TframNoteCardView::SetActiveAccount(const TPvJActiveAccountInfoRec& account)
{
    m_account = account;
    rebuild();
}

void TframNoteCardView::SetCounts(int total, int loaded)
{
    m_total = total;
    m_loaded = loaded;
    m_countsSet = true;
}

void TframNoteCardView::ResetCounts()
{
    m_total = m_loaded = 0;
    m_countsSet = false;
}

void TframNoteCardView::buttonClicked(int position, int index)
{
    if (position < 0)
        return;
    m_cursor->setPosition(position);
    const int postId = postIdAt(position);
    const int postType = valueAt(position, QStringLiteral("PQZJMBP_POST_TYPE"));
    const bool own = m_cursor->asBoolean(QStringLiteral("PQZJN_OWN_NOTE"));
    using Event = std::function<void(TframNoteCardView*, int)>;
    const Event* event = nullptr;
    switch (ButtonSetOf(postType, own, m_account.RetweetFlags)) {
    case TPvJCardButtonSet::Friend: {
        const Event* events[] = {&OnRetweet, &OnReply, &OnDirectMessage, &OnFocus};
        event = index < 4 ? events[index] : nullptr;
        break;
    }
    case TPvJCardButtonSet::Own: {
        const Event* events[] = {&OnRetweet, &OnReply, &OnFocus};
        event = index < 3 ? events[index] : nullptr;
        break;
    }
    case TPvJCardButtonSet::OwnWithoutRetweet:
        event = index == 1 ? &OnFocus : nullptr;
        break;
    case TPvJCardButtonSet::System:
        event = index == 0 ? &OnSystemAction : nullptr;
        break;
    case TPvJCardButtonSet::None:
        break;
    }
    if (event && *event)
        (*event)(this, postId);
}

void TframNoteCardView::linkClicked(QLabel* label)
{
    const int position = cardOf(label);
    if (position < 0)
        return;
    const CardWidgets& card = *m_cards[size_t(position)];
    const QString address = label == card.Sender ? card.SenderURL : label == card.Message ? card.ReceiverURL : card.SourceURL;
    if (!address.isEmpty())
        pv::openOutsideLink(address);
}

bool TframNoteCardView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        if (watched == m_scroll->viewport() || cardOf(watched) >= 0) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->angleDelta().y() < 0)
                GoToRecord(2);
            else if (wheel->angleDelta().y() > 0)
                GoToRecord(1);
            return true; // the grid never scrolls by itself
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto& handler = event->type() == QEvent::KeyPress ? OnGridKeyDown : OnGridKeyUp;
        if (watched == m_scroll && handler)
            handler(this, key->key(), key->modifiers());
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Cards select; every press not taken by a card's button ends at the viewport.
        const int position = isFrame(watched);
        if (position >= 0 && mouse->button() == Qt::LeftButton) {
            if (mouse->modifiers() & Qt::ControlModifier)
                toggle(position);
            else
                selectOnly(position);
        } else if (watched == m_scroll->viewport() && OnGridMouseDown) {
            OnGridMouseDown(this, mouse->button());
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            if (watched == m_scroll->viewport() && OnContextMenu)
                OnContextMenu(this, mouse->button());
        } else if (mouse->button() == Qt::LeftButton) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && cardOf(label) >= 0)
                linkClicked(label);
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (const int position = isFrame(watched); position >= 0) {
            if (m_cursor && m_cursor->position() != position)
                selectOnly(position);
            if (OnOpenMessage)
                OnOpenMessage(this, GetFocusedNoteId());
        }
        break;
    case QEvent::MouseMove:
        if (OnGridMouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint p = m_scroll->viewport()->mapFromGlobal(mouse->globalPosition().toPoint());
            OnGridMouseMove(this, mouse->modifiers(), p.y(), p.x());
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
