/*
 * Shows the rows of a data cursor as message cards in a painted grid and turns mouse, wheel and
 * keys into cursor moves, selection changes and callbacks. SetDataSource resolves the field
 * indexes, builds a model over the cursor and gives it to the grid; when rows come, go or move,
 * rebuild resets the selection to the cursor's row. User input ends in selectOnly or toggle, which
 * move the cursor first and then report. Card makes a widget form of one card on demand, kept
 * until the data changes. BeginUpdate and EndUpdate hold rebuilds back and merge them into one.
 */
#include "notes/card_view/framNoteCardView.h"

#include "core/ui/HourglassCursor.h"
#include "foundation/PvLinkOpener.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "platform/widgets/CardView.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

namespace {

// One bit of the account's RetweetFlags, tested by ButtonSetOf: 64 and 65 have it, 63 does not.
constexpr std::uint8_t kRetweetOwnMessages = 64;
constexpr int kPictureWidth = 50; // the pictures' own size: no blur
// Card lines of the painted card (indexes into the grid's rows).
enum Line { LineButtons, LineSender, LineContent, LinePosted, LineVia };

// A hidden button still takes a place in its list, because the place is the index that
// buttonClicked receives.
struct ButtonDef {
    const char* Hint;
    bool Visible;
};

// The order of entries must match the event arrays in buttonClicked. In the Own set Retweet is 0,
// the hidden Reply 1 and the hidden Focus 2; dropping a hidden entry would shift the ones after
// it.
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

// Sender pictures fitted to the card, decoded once per sender for every view. A sender's rows may
// carry an older picture: a few pictures are kept per sender, so that none is decoded again.
class SenderPictures {
public:
    static SenderPictures& instance()
    {
        static SenderPictures pictures;
        return pictures;
    }
    // Pixmaps are dropped with the application, not after it.
    SenderPictures()
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [this] { m_cache.clear(); });
    }

    // Finds the picture by sender and by its exact bytes, decoding on a miss. Rows without a
    // sender id are decoded each time, since they would otherwise all share the key 0. Empty bytes
    // give a null pixmap.
    QPixmap get(qint64 senderId, bool keyed, const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return {};
        if (!keyed)
            return decode(bytes);
        std::vector<Entry>& entries = m_cache[senderId];
        for (const Entry& e : entries)
            if (e.bytes == bytes)
                return e.picture;
        // Checked on a miss only: with 4001 pictures held, the next new one empties the cache.
        // Clearing destroys the vector that entries refers to, so the call starts over instead of
        // going on with it.
        if (m_count > 4000) {
            m_cache.clear();
            m_count = 0;
            return get(senderId, keyed, bytes);
        }
        // A fifth picture of one sender pushes out the one added first. The total stays the same
        // then, because one leaves as one enters.
        if (entries.size() >= 4)
            entries.erase(entries.begin());
        else
            ++m_count;
        // Bytes that cannot be decoded are stored with a null pixmap, so they are not tried again
        // while the entry lasts.
        entries.push_back({bytes, decode(bytes)});
        ++m_decodes;
        return entries.back().picture;
    }
    int decodes() const { return m_decodes; }

private:
    // Fits the picture into a square of 50 pixels and keeps its proportions: 100 by 200 becomes 25
    // by 50, and 20 by 10 is enlarged to 50 by 25.
    static QPixmap decode(const QByteArray& bytes)
    {
        QPixmap picture;
        if (!picture.loadFromData(bytes))
            return {};
        return picture.scaled(kPictureWidth, kPictureWidth, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    struct Entry {
        QByteArray bytes;
        QPixmap picture;
    };
    std::unordered_map<qint64, std::vector<Entry>> m_cache;
    int m_count = 0;
    int m_decodes = 0;
};

} // namespace

// Field indexes of the bound table (-1 for a field it does not have).
struct TframNoteCardView::Fields {
    int PostId = -1, NoteId = -1, PostType = -1, Own = -1, SenderId = -1, Picture = -1, Sender = -1, Receiver = -1,
        Content = -1, Posted = -1, Via = -1, SenderURL = -1, ReceiverURL = -1, SourceURL = -1;

    // The names are resolved once per binding, so that painting does not search by name. A table
    // with other columns needs a new SetDataSource call.
    explicit Fields(const pv::DataTable& t)
    {
        const auto f = [&t](const char* name) { return t.fieldIndex(QString::fromLatin1(name)); };
        PostId = f("PQZJMBP_ID");
        NoteId = f("PQZJMBP_PQZJN_ID");
        PostType = f("PQZJMBP_POST_TYPE");
        Own = f("PQZJN_OWN_NOTE");
        SenderId = f("PQZJMBP_SENDER_ID");
        Picture = f("SenderUserPicture");
        Sender = f("SenderDisplay");
        Receiver = f("ReceiverDisplay");
        Content = f("DisplayMessageContent");
        Posted = f("PQZJMBP_POST_TIME");
        Via = f("PQZJMBS_NAME");
        SenderURL = f("SenderURL");
        ReceiverURL = f("ReceiverURL");
        SourceURL = f("SourceURLString");
    }
};

// The painted grid: the view's own selection, moves by wheel and keys, links and buttons.
class TframNoteCardView::PaintedGrid : public pv::CardView {
public:
    explicit PaintedGrid(TframNoteCardView* owner) : pv::CardView(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("cxgdbcvNotes"));
        // Selection is the view's own (kept in selection order); the model only paints it.
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::StrongFocus);
        setCardLayout(2);
        setCaptionWidth(0);
        setCardIndent(4);
        setPictureWidth(kPictureWidth);
        setUniformCards(true);
        setSelectionFill(true);
    }

protected:
    // A press on a button goes to the base class, which needs it to act on release. Other presses
    // are handled here without the base class: focus is taken, the line is remembered for a link
    // click, and the owner selects.
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint p = event->position().toPoint();
        int row = -1;
        if (event->button() == Qt::LeftButton && buttonAt(p, &row) >= 0) {
            pv::CardView::mousePressEvent(event); // the button acts on release
            return;
        }
        setFocus(Qt::MouseFocusReason);
        // buttonAt may have filled in the row while finding no button, so it is reset before
        // lineAt is asked.
        row = -1;
        m_pressLine = lineAt(p, &row);
        m_pressRow = row;
        m_owner->gridPressed(row, event->button(), event->modifiers());
        event->accept();
    }

    // A link opens only if press and release fall on the same line of the same card, so dragging
    // away cancels it. The base class still gets the release for its buttons.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPoint p = event->position().toPoint();
        if (event->button() == Qt::LeftButton && m_pressLine >= 0) {
            int row = -1;
            const int line = lineAt(p, &row);
            if (line == m_pressLine && row == m_pressRow)
                m_owner->gridLinkClicked(row, line);
        }
        // Cleared after each release: a button press does not set these, and an old value could
        // make its release count as a link click.
        m_pressLine = m_pressRow = -1;
        pv::CardView::mouseReleaseEvent(event);
    }

    // buttonAt reports the row under the pointer even when it finds no button there, and that row
    // is the card to open. Double clicks on a button are dropped.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        int row = -1;
        if (buttonAt(event->position().toPoint(), &row) >= 0)
            return;
        if (event->button() == Qt::LeftButton && row >= 0)
            m_owner->gridDoubleClicked(row);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint p = event->position().toPoint();
        int row = -1;
        const int line = lineAt(p, &row);
        viewport()->setCursor(row >= 0 && m_owner->isActiveLink(row, line) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The callback takes y before x.
        if (m_owner->OnGridMouseMove)
            m_owner->OnGridMouseMove(m_owner, event->modifiers(), p.y(), p.x());
        event->accept();
    }

    // One event moves one card, whatever its angle: deltas of -120 and -30 both call
    // GoToRecord(2).
    void wheelEvent(QWheelEvent* event) override
    {
        // The grid never scrolls by itself: the wheel moves the selected card.
        if (event->angleDelta().y() < 0)
            m_owner->GoToRecord(2);
        else if (event->angleDelta().y() > 0)
            m_owner->GoToRecord(1);
        event->accept();
    }

    // The owner's callback sees the key first and cannot stop the move. Keys without a case are
    // ignored, so that Qt offers them to the parent widget.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_owner->OnGridKeyDown)
            m_owner->OnGridKeyDown(m_owner, event->key(), event->modifiers());
        switch (event->key()) {
        case Qt::Key_Up:
            m_owner->GoToRecord(1);
            break;
        case Qt::Key_Down:
            m_owner->GoToRecord(2);
            break;
        case Qt::Key_Home:
            m_owner->GoToRecord(0);
            break;
        case Qt::Key_End:
            m_owner->GoToRecord(3);
            break;
        case Qt::Key_PageUp:
            m_owner->pageMove(-1);
            break;
        case Qt::Key_PageDown:
            m_owner->pageMove(1);
            break;
        default:
            event->ignore();
            return;
        }
        event->accept();
    }

    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (m_owner->OnGridKeyUp)
            m_owner->OnGridKeyUp(m_owner, event->key(), event->modifiers());
        event->ignore();
    }

    // With no model or no rows the owner's empty text is drawn instead of cards.
    void paintEvent(QPaintEvent* event) override
    {
        if (model() && model()->rowCount() > 0) {
            pv::CardView::paintEvent(event);
            return;
        }
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect(), Qt::AlignCenter, m_owner->m_emptyText);
    }

private:
    TframNoteCardView* m_owner;
    int m_pressLine = -1;
    int m_pressRow = -1;
};

// The widget form of one card. Text keeps the whole content because the Content label holds a
// shortened copy, which applyStyle must be able to cut again for another style or width.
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

    // Later: a card's own button may be what changed the data.
    ~CardWidgets()
    {
        // Hidden at once, since deleteLater leaves the frame in place until control returns to the
        // event loop.
        Frame->hide();
        Frame->deleteLater();
    }
};

TframNoteCardView::TframNoteCardView(QWidget* owner) : QFrame(owner), m_emptyText(QStringLiteral("No message"))
{
    setObjectName(QStringLiteral("framNoteCardView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_grid = new PaintedGrid(this);
    outer->addWidget(m_grid);
    // Without tracking, move events would come only while a button is held, and the hand over
    // links would not appear.
    m_grid->viewport()->setMouseTracking(true);
    // The grid asks for the buttons of a row when it needs them, so the answer follows the current
    // account and data. Before a source is bound the line is empty.
    m_grid->ButtonsOf = [this](int row) {
        pv::CardButtonLine line;
        if (!m_cursor || !m_fields)
            return line;
        const QList<ButtonDef> defs = buttonsOf(ButtonSetOf(valueAt(row, m_fields->PostType),
                                                            m_fields->Own >= 0 && m_model->cursor().table().value(m_model->rowId(row), m_fields->Own).toBool(),
                                                            m_account.RetweetFlags));
        // The id is the place in the full list, hidden entries included, which is the index
        // buttonClicked expects.
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].Visible)
                line.buttons.append({i, QString::fromLatin1(defs[i].Hint), QString::fromLatin1(defs[i].Hint)});
        return line;
    };
    m_grid->PictureOf = [this](int row) -> QPixmap {
        if (!m_fields || m_fields->Picture < 0)
            return {};
        const pv::DataTable& t = m_cursor->table();
        const pv::RowId id = m_model->rowId(row);
        // A row whose sender id is null is passed as not keyed, so that it does not land in the
        // cache under 0.
        const bool keyed = m_fields->SenderId >= 0 && !t.value(id, m_fields->SenderId).isNull();
        return SenderPictures::instance().get(keyed ? t.value(id, m_fields->SenderId).toInt() : 0, keyed, t.value(id, m_fields->Picture).toBytes());
    };
    connect(m_grid, &pv::CardView::buttonClicked, this, [this](int row, int button) { buttonClicked(row, button); });
    connect(m_grid, &pv::CardView::cardContextMenu, this, [this](int, const QPoint&) {
        if (OnContextMenu)
            OnContextMenu(this, Qt::RightButton);
    });
    SetCardStyle(0);
}

TframNoteCardView::~TframNoteCardView()
{
    // The grid is a child widget and is destroyed after the members of this class, so it has to
    // let go of the model before the model goes. Card frames are released while the view is still
    // whole.
    m_cards.clear();
    m_grid->setModel(nullptr);
}

pv::CardView* TframNoteCardView::Grid() const
{
    return m_grid;
}

// Binds another cursor, or none when given null. The grid lets go of the old model before it is
// destroyed, and the connections to that model end with it. Fields come before the model, as the
// grid's callbacks read them as soon as it has rows.
void TframNoteCardView::SetDataSource(pv::DataCursor* dataSource)
{
    m_grid->setModel(nullptr);
    m_model.reset();
    m_fields.reset();
    m_cursor = dataSource;
    if (m_cursor) {
        m_fields = std::make_unique<Fields>(m_cursor->table());
        m_model = std::make_unique<pv::DataTableModel>(*m_cursor);
        m_grid->setModel(m_model.get());
        // During an update lock a change is only noted; EndUpdate then rebuilds once for however
        // many came.
        const auto changed = [this] { m_lock > 0 ? void(m_pending = true) : rebuild(); };
        connect(m_model.get(), &QAbstractItemModel::modelReset, this, changed);
        connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, changed);
        connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this, changed);
        connect(m_model.get(), &QAbstractItemModel::rowsMoved, this, changed);
        // A value change keeps the selection: only the widget forms are stale.
        connect(m_model.get(), &QAbstractItemModel::dataChanged, this, [this] { dropCardWidgets(); });
    }
    // The rows carry column indexes of the bound table, so they are set anew for each source.
    setGridRows();
    rebuild();
}

void TframNoteCardView::SetEmptyText(const QString& text)
{
    m_emptyText = text;
    m_grid->viewport()->update();
}

QString TframNoteCardView::EmptyText() const
{
    return m_emptyText;
}

// Values other than 0 and 1 are ignored and the former style stays. Widget cards already made are
// cut again, while the painted ones follow the new rows.
void TframNoteCardView::SetCardStyle(int style)
{
    if (style != 0 && style != 1)
        return;
    m_style = style;
    setGridRows();
    for (auto& c : m_cards)
        applyStyle(*c.second);
}

// The order of the rows must match the Line values, because a hit is compared with LineSender and
// LineVia by number. Style 1 has no via row, and isActiveLink tests the style for that reason.
void TframNoteCardView::setGridRows()
{
    // 0: content one line, posting time and application; 1: content three lines and the time.
    const auto column = [this](int Fields::*field) { return m_fields ? (*m_fields).*field : -1; };
    QList<pv::CardRow> rows;
    pv::CardRow buttons;
    buttons.kind = pv::CardRow::Buttons;
    rows << buttons;
    pv::CardRow sender;
    sender.column = column(&Fields::Sender);
    sender.link = true;
    rows << sender;
    pv::CardRow content;
    content.column = column(&Fields::Content);
    content.kind = pv::CardRow::Memo;
    content.maxLines = m_style == 1 ? 3 : 1;
    content.fixedLines = true;
    rows << content;
    pv::CardRow posted;
    posted.column = column(&Fields::Posted);
    posted.align = Qt::AlignRight;
    rows << posted;
    if (m_style != 1) {
        pv::CardRow via;
        via.column = column(&Fields::Via);
        via.align = Qt::AlignRight;
        via.link = true;
        rows << via;
    }
    m_grid->setRows(rows);
}

// Fits the whole text of a widget card into the lines of the style, paragraph by paragraph, and
// shows or hides the extra rows.
void TframNoteCardView::applyStyle(CardWidgets& card) const
{
    const int lines = m_style == 0 ? 1 : 3;
    const bool extraRows = m_style != 1;
    card.Spacer->setVisible(extraRows);
    card.Via->setVisible(extraRows);
    // Cut to the lines the style gives, ending with an ellipsis.
    const QFontMetrics fm(card.Content->font());
    // Room left beside the picture: a viewport of 400 gives 400 - 50 - 24 = 326. The floor of 100
    // keeps the division below meaningful while the view has no real size yet.
    const int width = std::max(100, m_grid->viewport()->width() - kPictureWidth - 24);
    QString shown;
    const QStringList paragraphs = card.Text.split(QLatin1Char('\n'));
    int used = 0;
    for (int i = 0; i < paragraphs.size() && used < lines; ++i) {
        const QString p = paragraphs[i];
        // Lines the paragraph needs, rounded up: 700 pixels at a width of 326 give (700 + 325) /
        // 326 = 3. An empty paragraph still takes one line.
        const int need = std::max(1, (fm.horizontalAdvance(p) + width - 1) / width);
        const bool last = used + need >= lines || i == paragraphs.size() - 1;
        if (!shown.isEmpty())
            shown += QLatin1Char('\n');
        // Shortened when the paragraph needs more lines than are left, or when it fills the last
        // line while others follow. With 3 lines, 2 used and 2 needed, it gets the width of one
        // line less an x.
        if (used + need > lines || (last && i < paragraphs.size() - 1))
            shown += fm.elidedText(p, Qt::ElideRight, width * (lines - used) - fm.horizontalAdvance(QLatin1Char('x')));
        else
            shown += p;
        used += need;
    }
    card.Content->setText(shown);
    card.Content->setMaximumHeight(lines * fm.lineSpacing() + 4);
}

// Calls may be nested; each needs its own EndUpdate.
void TframNoteCardView::BeginUpdate()
{
    ++m_lock;
}

// Only the outermost call rebuilds, and only if something changed meanwhile. A call without a
// matching BeginUpdate does nothing.
void TframNoteCardView::EndUpdate()
{
    if (m_lock > 0 && --m_lock == 0 && m_pending) {
        m_pending = false;
        rebuild();
    }
}

int TframNoteCardView::CardCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

// Returns the widget form of a card, building it on first request. The frame starts hidden and
// belongs to this view; it lasts until the data changes or the cards are rebuilt, so the pointer
// must not be kept. An index out of range gives null.
QWidget* TframNoteCardView::Card(int index) const
{
    if (index < 0 || index >= CardCount())
        return nullptr;
    for (const auto& [position, card] : m_cards)
        if (position == index)
            return card->Frame;
    m_cards.emplace_back(index, std::unique_ptr<CardWidgets>(buildCard(index)));
    return m_cards.back().second->Frame;
}

void TframNoteCardView::dropCardWidgets() const
{
    m_cards.clear();
}

int TframNoteCardView::PictureDecodeCount()
{
    return SenderPictures::instance().decodes();
}

// Chooses the buttons from the post type, and for types 3, 4 and 9 also from the ownership. Type 3
// gives Friend for someone else's message; for an own one it gives Own with flags 64 and
// OwnWithoutRetweet with flags 0. Type 2 counts as own without asking.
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

// A field the table lacks, a position out of range and an unbound view all give an empty text, so
// callers need no checks of their own.
QString TframNoteCardView::textAt(int position, int field) const
{
    if (!m_model || field < 0 || position < 0 || position >= m_model->rowCount())
        return {};
    return m_cursor->table().value(m_model->rowId(position), field).toString();
}

// The same cases as in textAt give 0 here, which is why 0 also serves as the answer for no post or
// no note.
int TframNoteCardView::valueAt(int position, int field) const
{
    if (!m_model || field < 0 || position < 0 || position >= m_model->rowCount())
        return 0;
    return int(m_cursor->table().value(m_model->rowId(position), field).toInt());
}

int TframNoteCardView::postIdAt(int position) const
{
    return m_fields ? valueAt(position, m_fields->PostId) : 0;
}

// Positions no longer mean the same rows after a change, so the widget cards and the selection,
// both kept by position, are dropped. The cursor's row becomes the selection. OnSelectionChanged
// is not called.
void TframNoteCardView::rebuild()
{
    dropCardWidgets();
    m_selected.clear();
    m_position = 0;
    if (m_cursor && !m_cursor->isEmpty())
        m_selected.push_back(m_cursor->position());
    showSelection();
    m_grid->viewport()->update();
}

// Needs a bound table and a valid position, which Card checks beforehand. The caller takes over
// the returned object.
TframNoteCardView::CardWidgets* TframNoteCardView::buildCard(int position) const
{
    const Fields& f = *m_fields;
    auto* self = const_cast<TframNoteCardView*>(this);
    auto card = std::make_unique<CardWidgets>();
    card->Frame = new QFrame(self);
    card->Frame->hide();
    card->Frame->setObjectName(QStringLiteral("Card"));
    card->Frame->setFrameShape(QFrame::StyledPanel);
    card->Frame->setAutoFillBackground(true);
    // The filter brings clicks and the wheel over the frame to eventFilter, which handles them as
    // the painted grid does.
    card->Frame->installEventFilter(self);
    auto* grid = new QGridLayout(card->Frame);
    grid->setContentsMargins(4, 4, 4, 4);

    card->Picture = plainLabel(card->Frame, QStringLiteral("Picture"));
    card->Picture->setFixedWidth(kPictureWidth);
    if (m_grid->PictureOf)
        card->Picture->setPixmap(m_grid->PictureOf(position));
    // The picture spans the seven rows that stand beside it in the second column.
    grid->addWidget(card->Picture, 0, 0, 7, 1, Qt::AlignTop);

    auto* buttonRow = new QHBoxLayout;
    const bool own = f.Own >= 0 && m_cursor->table().value(m_model->rowId(position), f.Own).toBool();
    const QList<ButtonDef> defs = buttonsOf(ButtonSetOf(valueAt(position, f.PostType), own, m_account.RetweetFlags));
    // Hidden buttons are made too, so that i stays the index buttonClicked expects.
    for (int i = 0; i < defs.size(); ++i) {
        auto* b = new QToolButton(card->Frame);
        b->setObjectName(QString::fromLatin1(defs[i].Hint));
        b->setText(QString::fromLatin1(defs[i].Hint));
        b->setToolTip(QString::fromLatin1(defs[i].Hint));
        b->setVisible(defs[i].Visible);
        // The card is looked up from the button when it is clicked, so the position comes from the
        // cards held at that moment.
        connect(b, &QToolButton::clicked, self, [self, b, i] { self->buttonClicked(self->cardOf(b), i); });
        buttonRow->addWidget(b);
        card->Buttons << b;
    }
    buttonRow->addStretch(1);
    grid->addLayout(buttonRow, 0, 1);

    card->Message = plainLabel(card->Frame, QStringLiteral("Message"));
    card->Message->setText(textAt(position, f.Receiver));
    card->Message->setVisible(false);
    card->Sender = plainLabel(card->Frame, QStringLiteral("Sender"));
    card->Sender->setText(textAt(position, f.Sender));
    card->Content = plainLabel(card->Frame, QStringLiteral("Content"));
    card->Content->setWordWrap(true);
    card->Text = textAt(position, f.Content);
    card->Spacer = new QWidget(card->Frame);
    card->Spacer->setFixedHeight(4);
    card->Posted = plainLabel(card->Frame, QStringLiteral("PostedTime"));
    if (f.Posted >= 0) {
        const pv::DataValue posted = m_cursor->table().value(m_model->rowId(position), f.Posted);
        // A null posting time leaves the label empty instead of showing a converted zero.
        if (!posted.isNull())
            card->Posted->setText(QLocale().toString(pv::toQDateTime(posted.toFloat()), QLocale::ShortFormat));
    }
    card->Posted->setAlignment(Qt::AlignRight);
    card->Via = plainLabel(card->Frame, QStringLiteral("Via"));
    card->Via->setText(textAt(position, f.Via));
    card->Via->setAlignment(Qt::AlignRight);
    card->SenderURL = textAt(position, f.SenderURL);
    card->ReceiverURL = textAt(position, f.ReceiverURL);
    card->SourceURL = textAt(position, f.SourceURL);
    // A link shows the hand over a text that is there (the via row when it has an address).
    for (QLabel* link : {card->Message, card->Sender, card->Via}) {
        const bool active = link == card->Via ? !card->SourceURL.isEmpty() : !link->text().isEmpty();
        if (active)
            link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(self);
    }
    grid->addWidget(card->Message, 1, 1);
    grid->addWidget(card->Sender, 2, 1);
    grid->addWidget(card->Content, 3, 1);
    grid->addWidget(card->Spacer, 4, 1);
    grid->addWidget(card->Posted, 5, 1);
    grid->addWidget(card->Via, 6, 1);
    // Comes last because it measures Text and sets the labels made above.
    applyStyle(*card);
    return card.release();
}

// Returns the position, not a yes or no. Test it with >= 0, as 0 is the first card and -1 means
// that the object is no card's frame.
int TframNoteCardView::isFrame(QObject* object) const
{
    for (const auto& [position, card] : m_cards)
        if (card->Frame == object)
            return position;
    return -1;
}

// Climbs the parents from a label or button until it meets a card's frame; -1 when there is none.
int TframNoteCardView::cardOf(QObject* object) const
{
    for (QObject* o = object; o; o = o->parent())
        if (const int position = isFrame(o); position >= 0)
            return position;
    return -1;
}

// Copies m_selected into the grid's selection model and the widget cards; nothing is read back
// from there. NoUpdate lets the current index follow the cursor without altering the selection
// just set.
void TframNoteCardView::showSelection()
{
    QItemSelectionModel* model = m_grid->selectionModel();
    if (!model || !m_model)
        return;
    QItemSelection selection;
    for (int p : m_selected) {
        const QModelIndex index = m_model->index(p, 0);
        selection.select(index, index);
    }
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (m_cursor && !m_cursor->isEmpty())
        model->setCurrentIndex(m_model->index(m_cursor->position(), 0), QItemSelectionModel::NoUpdate);
    for (const auto& [position, card] : m_cards) {
        const bool selected = std::find(m_selected.begin(), m_selected.end(), position) != m_selected.end();
        card->Frame->setProperty("selected", selected);
        card->Frame->setBackgroundRole(selected ? QPalette::Highlight : QPalette::Base);
        card->Frame->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::Text);
    }
}

// Reports none or exactly one selected card. Position 4 alone gives its post id and the number 5,
// counted from one. With two or more selected there is no callback, and m_position keeps its
// former value.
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

// The cursor moves before the report, so a listener that asks for the focused post gets the new
// card. Positions out of range change nothing.
void TframNoteCardView::selectOnly(int position)
{
    if (!m_cursor || position < 0 || position >= m_cursor->recordCount())
        return;
    m_cursor->setPosition(position);
    m_selected = {position};
    reportSelection();
}

// Adds or removes one card and keeps the others in the order they were chosen. The cursor goes to
// the card even when it is being deselected.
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

// The cursor keeps its place, so the focused post can still be asked for although HasSelection is
// false. Listeners are not told.
void TframNoteCardView::ClearSelection()
{
    BeginUpdate();
    m_selected.clear();
    m_position = 0;
    showSelection();
    EndUpdate();
}

// Directions are 0 first, 1 previous, 2 next, 3 last and 4 the current card again. The lock merges
// changes made by the callbacks into one rebuild at the end, and the guard releases it on each way
// out.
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
        // Reaching the last card asks for more: with 20 cards, moving from position 18 to 19 meets
        // 19 + 1 == 20. Pressing on at the end stays on 19 and asks again.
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
    // The position is read again because OnLoadMore may have moved the cursor.
    if (m_model && c.position() >= 0)
        m_grid->scrollTo(m_model->index(c.position(), 0));
}

// Moves by as many cards as fit, judged by the first one: a viewport of 600 with cards of 90 and a
// spacing of 10 gives 6. From position 8 of 12 a page down would be 14, is held to 11, and goes
// through GoToRecord(3) so that more are asked for. The step is at least 1.
void TframNoteCardView::pageMove(int direction)
{
    if (!m_cursor || m_cursor->isEmpty())
        return;
    const QRect first = m_grid->cardRect(0);
    const int step = std::max(1, m_grid->viewport()->height() / std::max(1, first.height() + m_grid->spacing()));
    const int target = std::clamp(m_cursor->position() + direction * step, 0, m_cursor->recordCount() - 1);
    if (target == m_cursor->recordCount() - 1 && direction > 0) {
        GoToRecord(3);
        return;
    }
    selectOnly(target);
    m_grid->scrollTo(m_model->index(target, 0));
}

void TframNoteCardView::GoToTop()
{
    if (!m_cursor || m_cursor->isEmpty())
        return;
    m_selected.clear();
    selectOnly(0);
    m_grid->scrollToTop();
}

void TframNoteCardView::FocusGrid()
{
    m_grid->setFocus();
}

bool TframNoteCardView::HasSelection() const
{
    return !m_selected.empty();
}

// Compares the figures last given to SetCounts; after ResetCounts both are 0 and the answer is
// false.
bool TframNoteCardView::HasMoreMessages() const
{
    return m_loaded < m_total;
}

// Counted from one, so that 0 can mean no record.
int TframNoteCardView::GetFocusedRecordNo() const
{
    return m_cursor && !m_cursor->isEmpty() ? m_cursor->position() + 1 : 0;
}

int TframNoteCardView::GetFocusedNoteId() const
{
    return m_cursor && !m_cursor->isEmpty() && m_fields ? valueAt(m_cursor->position(), m_fields->NoteId) : 0;
}

int TframNoteCardView::GetFocusedPostId() const
{
    return m_cursor && !m_cursor->isEmpty() ? postIdAt(m_cursor->position()) : 0;
}

bool TframNoteCardView::IsFocusedOwnMessage() const
{
    return m_cursor && !m_cursor->isEmpty() && m_fields && m_fields->Own >= 0 &&
           m_cursor->table().value(m_cursor->currentRow(), m_fields->Own).toBool();
}

// Appends one id per selected card in the order of selection, leaving what the caller's array
// already holds. Two posts of the same note give its id twice.
void TframNoteCardView::GetSelectedNoteIds(TPvQjIntArray& ids) const
{
    for (int p : m_selected)
        ids.append(m_fields ? valueAt(p, m_fields->NoteId) : 0);
}

void TframNoteCardView::GetSelectedPostIds(TPvQjIntArray& ids) const
{
    for (int p : m_selected)
        ids.append(postIdAt(p));
}

void TframNoteCardView::SetActiveAccount(const TPvJActiveAccountInfoRec& account)
{
    m_account = account;
    // Widget cards have their buttons fixed when built, so they must be made again for the new
    // flags. This also puts the selection back to the cursor's row.
    rebuild();
    m_grid->doItemsLayout(); // the button line follows the account's retweet rule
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

// Turns a button's place in buttonsOf into the matching callback: index 2 is Direct Message in the
// Friend set but Focus in the Own set. An index beyond the set, or a callback that is not set,
// does nothing.
void TframNoteCardView::buttonClicked(int position, int index)
{
    if (position < 0 || !m_cursor || position >= m_cursor->recordCount())
        return;
    // Has to come before IsFocusedOwnMessage, which reads the cursor's row. The selection itself
    // is left alone.
    m_cursor->setPosition(position);
    const int postId = postIdAt(position);
    const int postType = valueAt(position, m_fields->PostType);
    const bool own = IsFocusedOwnMessage();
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
        // Index 0 is the hidden Reply, which has no callback in this set.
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

// The filter sits on the Message, Sender and Via labels only, so a label that is neither of the
// first two is Via and takes the source address. An empty address opens nothing.
void TframNoteCardView::linkClicked(QLabel* label)
{
    const int position = cardOf(label);
    if (position < 0)
        return;
    for (const auto& [p, card] : m_cards)
        if (p == position) {
            const QString address = label == card->Sender ? card->SenderURL : label == card->Message ? card->ReceiverURL : card->SourceURL;
            if (!address.isEmpty())
                pv::openOutsideLink(address);
            return;
        }
}

// A left press selects one card, with Ctrl it toggles the card. Other buttons, and presses beside
// the cards with position -1, leave the selection alone but are still reported.
void TframNoteCardView::gridPressed(int position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Cards select; every press not taken by a card's button is reported.
    if (position >= 0 && button == Qt::LeftButton) {
        if (modifiers & Qt::ControlModifier)
            toggle(position);
        else
            selectOnly(position);
    }
    if (OnGridMouseDown)
        OnGridMouseDown(this, button);
}

// Selecting is skipped when the cursor is already on the card, so a selection of several survives
// the opening. The note id is read from the cursor, which therefore has to be right first.
void TframNoteCardView::gridDoubleClicked(int position)
{
    if (m_cursor && m_cursor->position() != position)
        selectOnly(position);
    if (OnOpenMessage)
        OnOpenMessage(this, GetFocusedNoteId());
}

// The sender counts as a link by its name, the via line by its address. Under style 1 there is no
// via line to hit.
bool TframNoteCardView::isActiveLink(int position, int line) const
{
    if (!m_fields)
        return false;
    if (line == LineSender)
        return !textAt(position, m_fields->Sender).isEmpty();
    if (line == LineVia && m_style != 1)
        return !textAt(position, m_fields->SourceURL).isEmpty();
    return false;
}

void TframNoteCardView::gridLinkClicked(int position, int line)
{
    if (!m_fields || !isActiveLink(position, line))
        return;
    const QString address = textAt(position, line == LineSender ? m_fields->SenderURL : m_fields->SourceURL);
    // Still needed after isActiveLink, which accepts a sender on its name without looking at the
    // address.
    if (!address.isEmpty())
        pv::openOutsideLink(address);
}

// Receives events of the card frames and their three link labels. Apart from the wheel they are
// passed on, so the widgets still react as usual.
bool TframNoteCardView::eventFilter(QObject* watched, QEvent* event)
{
    // The widget forms of cards act as the painted ones.
    switch (event->type()) {
    case QEvent::Wheel:
        if (cardOf(watched) >= 0) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->angleDelta().y() < 0)
                GoToRecord(2);
            else if (wheel->angleDelta().y() > 0)
                GoToRecord(1);
            // Stops the event here. If a label passed it on to its frame, the filter would see it
            // a second time and move two cards.
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Tests for the frame alone: a press on a label goes on to its frame, and accepting both
        // would report it twice.
        if (const int position = isFrame(watched); position >= 0)
            gridPressed(position, mouse->button(), mouse->modifiers());
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            if (isFrame(watched) >= 0 && OnContextMenu)
                OnContextMenu(this, mouse->button());
        } else if (mouse->button() == Qt::LeftButton) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && cardOf(label) >= 0)
                linkClicked(label);
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (const int position = isFrame(watched); position >= 0)
            gridDoubleClicked(position);
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
