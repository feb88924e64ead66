// The status panel offscreen, its five panes bound to plain message tables: layouts per filter mode,
// pane states, footers, hints, events by clicks, keys and wheel, and the selection that a delete
// would take (visible panes only).
#include "article_library/PvJGradientPanel.h"
#include "article_library/framSpecialHint.h"
#include "microblog_ui/frmMicroblogStatusPanel.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/CardView.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

constexpr int kRows = 6;

// Post ids are kind * 100 + n, note ids kind * 1000 + n; odd rows of kinds 2 and 5 are own notes.
std::shared_ptr<pv::DataTable> messageTable(int kind)
{
    auto table = pv::DataTable::create({DataField(QStringLiteral("PQZJMBP_ID"), FieldType::Integer),
                                        DataField(QStringLiteral("PQZJMBP_PQZJN_ID"), FieldType::Integer),
                                        DataField(QStringLiteral("PQZJMBP_POST_TYPE"), FieldType::Integer),
                                        DataField(QStringLiteral("PQZJN_OWN_NOTE"), FieldType::Boolean),
                                        DataField(QStringLiteral("PQZJMBP_SENDER_ID"), FieldType::Integer),
                                        DataField(QStringLiteral("SenderUserPicture"), FieldType::Blob),
                                        DataField(QStringLiteral("SenderDisplay"), FieldType::WideString, 100),
                                        DataField(QStringLiteral("DisplayMessageContent"), FieldType::WideMemo),
                                        DataField(QStringLiteral("PQZJMBP_POST_TIME"), FieldType::DateTime),
                                        DataField(QStringLiteral("PQZJMBS_NAME"), FieldType::WideString, 250),
                                        DataField(QStringLiteral("SenderURL"), FieldType::WideString, 255),
                                        DataField(QStringLiteral("SourceURLString"), FieldType::WideString, 255)});
    for (int n = 1; n <= kRows; ++n) {
        const bool own = (kind == 2 || kind == 5) && n % 2 == 1;
        table->appendRow({DataValue(kind * 100 + n), DataValue(kind * 1000 + n), DataValue(own ? 3 : 6), DataValue(own), DataValue(n),
                          DataValue(), DataValue(QStringLiteral("sender %1").arg(n)), DataValue(QStringLiteral("message %1 of %2").arg(n).arg(kind)),
                          DataValue(46000.0 + n), DataValue(QStringLiteral("web")), DataValue(), DataValue()});
    }
    return table;
}

struct Load {
    int kind;
    bool reload;
    bool fromLayout;
    bool operator==(const Load&) const = default;
};

class StatusPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int kind = 1; kind <= 5; ++kind) {
            tables[size_t(kind - 1)] = messageTable(kind);
            cursors[size_t(kind - 1)] = std::make_unique<pv::DataCursor>(tables[size_t(kind - 1)]);
        }
        panel = std::make_unique<TfrmMicroblogStatusPanel>();
        for (int kind = 1; kind <= 5; ++kind)
            panel->SetDataSource(kind, cursors[size_t(kind - 1)].get());
        panel->resize(1400, 700);
        panel->show();
        panel->OnLoadMessages = [this](TfrmMicroblogStatusPanel*, int kind, bool reload, bool fromLayout) {
            loads.push_back({kind, reload, fromLayout});
            events << QStringLiteral("load %1").arg(kind);
        };
        panel->OnNewMessagesRead = [this](TfrmMicroblogStatusPanel*, int kind, int count, bool goToTop) {
            events << QStringLiteral("read %1 %2 %3").arg(kind).arg(count).arg(goToTop);
        };
        panel->OnSelectionChanged = [this](TfrmMicroblogStatusPanel*, int kind, int postId, int position) {
            selections << QStringLiteral("%1:%2@%3").arg(kind).arg(postId).arg(position);
        };
    }

    // Multi-pane with the counts of every pane set, so that showing loads nothing.
    void showFourPanes(int mode = 0, int kind = 1)
    {
        for (int k = 1; k <= 5; ++k)
            panel->SetMessageCounts(k, kRows, kRows);
        panel->SetFilterMode(mode);
        panel->SetLayout(false, kind, 2);
        settle();
        loads.clear();
        events.clear();
        selections.clear();
    }

    static void settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    pv::CardView* grid(int kind) const { return panel->CardView(kind)->Grid(); }

    // A point on the picture of a card: selects without touching a button or a link.
    QPoint cardPoint(int kind, int row) const
    {
        const QRect r = grid(kind)->cardRect(row);
        EXPECT_FALSE(r.isEmpty()) << kind << " row " << row;
        return r.topLeft() + QPoint(10, 10);
    }

    void wheel(int kind, int delta)
    {
        QWidget* vp = grid(kind)->viewport();
        const QPointF at(vp->width() / 2.0, 20);
        QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    }

    std::array<std::shared_ptr<pv::DataTable>, 5> tables;
    std::array<std::unique_ptr<pv::DataCursor>, 5> cursors;
    std::unique_ptr<TfrmMicroblogStatusPanel> panel;
    std::vector<Load> loads;
    QStringList events;
    QStringList selections;
};

unsigned kinds(std::initializer_list<int> list)
{
    unsigned set = 0;
    for (int k : list)
        set |= 1u << k;
    return set;
}

TEST_F(StatusPanel, PanesFollowTheFilterModeAndTheTimelineOnlyShowsAlone)
{
    // Created in single-pane mode with nothing active: the timeline is the default kind.
    EXPECT_TRUE(panel->SinglePane());
    EXPECT_EQ(panel->ActiveKind(), 0);
    EXPECT_EQ(panel->GetActiveListKind(), 5);
    const char* headers[] = {"Updates", "Conversation", "Private Message", "My Message", "Timeline"};
    const char* views[] = {"framAllFriendsNotes", "framReplyNotes", "framPrivateNotes", "framMyNotes", "framTimeline"};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(panel->HeaderText(k), QStringLiteral("        ") + QString::fromLatin1(headers[k - 1]));
        EXPECT_EQ(panel->CardView(k)->objectName(), QString::fromLatin1(views[k - 1]));
        EXPECT_EQ(panel->CardView(k)->EmptyText(), QStringLiteral("No message"));
        EXPECT_EQ(panel->GoToTopButton(k)->toolTip(), QStringLiteral("Go to Top"));
    }

    struct Case {
        bool single;
        int mode;
        int kind;
        unsigned visible;
        int active;
    };
    const Case cases[] = {
        {false, 0, 1, kinds({1, 2, 3, 4}), 1},
        {false, 1, 1, kinds({2, 3, 4}), 2}, // "Updates" is hidden: the first visible kind is taken
        {false, 2, 4, kinds({1, 2, 3}), 1}, // "My Message" is hidden
        {false, 0, 5, kinds({1, 2, 3, 4}), 1},
        {false, 2, 0, kinds({1, 2, 3}), 1},
        {true, 0, 5, kinds({5}), 5},
        {true, 2, 4, kinds({4}), 4},
        {true, 1, 1, kinds({1}), 1},
    };
    for (const Case& c : cases) {
        for (int k = 1; k <= 5; ++k)
            panel->SetMessageCounts(k, 1, 1);
        panel->SetFilterMode(c.mode);
        panel->SetLayout(c.single, c.kind, 2);
        settle();
        const std::string what = (c.single ? "single " : "multi ") + std::to_string(c.mode) + " kind " + std::to_string(c.kind);
        EXPECT_EQ(panel->VisiblePanes(), c.visible) << what;
        EXPECT_EQ(panel->ActiveKind(), c.active) << what;
        EXPECT_EQ(panel->SinglePane(), c.single) << what;
        int previousRight = -1;
        for (int k = 1; k <= 5; ++k) {
            const bool shown = c.visible & (1u << k);
            EXPECT_EQ(panel->Pane(k)->isVisible(), shown) << what << " pane " << k;
            if (!shown)
                continue;
            if (c.single) {
                EXPECT_EQ(panel->Pane(k)->width(), panel->width()) << what;
            } else {
                // Side by side at 280 each, in kind order from the left edge.
                EXPECT_EQ(panel->Pane(k)->width(), TfrmMicroblogStatusPanel::kPaneWidth) << what;
                EXPECT_EQ(panel->Pane(k)->x(), previousRight < 0 ? 0 : previousRight) << what;
                previousRight = panel->Pane(k)->x() + panel->Pane(k)->width();
            }
        }
    }
    EXPECT_TRUE(loads.empty()); // every count was set

    // The notes' names: card mode shows the panes of the filter mode, browser mode one.
    panel->SetFilterKind(1);
    panel->SetViewMode(0, 3, 0);
    EXPECT_EQ(panel->VisiblePanes(), kinds({2, 3, 4}));
    EXPECT_EQ(panel->ActiveKind(), 3);
    panel->SetViewMode(1, 5, 0);
    EXPECT_EQ(panel->VisiblePanes(), kinds({5}));
}

TEST_F(StatusPanel, PaneStatesLoadWhatIsMissingAndShowProgress)
{
    panel->SetMessageCounts(2, 3, 10);
    panel->SetFilterMode(0);
    panel->SetLayout(false, 1, 2);
    EXPECT_EQ(loads, (std::vector<Load>{{1, false, true}, {3, false, true}, {4, false, true}}));
    EXPECT_FALSE(panel->ProgressPanel()->isVisible());

    loads.clear();
    panel->SetLayout(false, 2, 3);
    EXPECT_EQ(loads, (std::vector<Load>{{1, true, true}, {2, true, true}, {3, true, true}, {4, true, true}}));

    // In progress: the progress panel covers the panes, nothing loads, the footers wait.
    loads.clear();
    panel->SetLayout(false, 2, 4);
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(panel->ProgressPanel()->isVisible());
    EXPECT_EQ(panel->ProgressPanel()->geometry(), panel->rect());
    EXPECT_FALSE(panel->CardView(2)->isVisible());
    EXPECT_FALSE(panel->Footer(2)->isEnabled());
    panel->SetLayout(false, 2, 0);
    EXPECT_FALSE(panel->ProgressPanel()->isVisible());
    EXPECT_TRUE(panel->CardView(2)->isVisible());
    EXPECT_TRUE(panel->Footer(2)->isEnabled());

    // Single pane with state 1 only shows it: no load, no activation.
    loads.clear();
    const int active = panel->ActiveKind();
    panel->SetLayout(true, 5, 1);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(panel->ActiveKind(), active);
    panel->SetLayout(true, 5, 2);
    EXPECT_EQ(loads, (std::vector<Load>{{5, false, true}}));
    EXPECT_EQ(panel->ActiveKind(), 5);

    // No handler: nothing is raised, not even the read of the new messages.
    panel->OnLoadMessages = nullptr;
    panel->ShowNewMessageHint(5, 2);
    events.clear();
    panel->SetLayout(true, 5, 3);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(StatusPanel, FootersCountAndOfferMoreOnlyWhileThereIsMore)
{
    showFourPanes();
    struct Case {
        int loaded;
        int total;
        int select; // 0 none, else the card to select (1-based)
        const char* text;
        bool hand;
    };
    const Case cases[] = {
        {0, 0, 0, "", false},
        {6, 0, 2, "", false},
        {6, 20, 0, "6 (20) Show More", true},
        {6, 20, 3, "3/6 (20) Show More", true},
        {6, 6, 0, "6 (6)", false},
        {6, 6, 6, "6/6 (6)", false},
    };
    for (const Case& c : cases) {
        panel->ClearSelection(3);
        panel->SetMessageCounts(3, c.loaded, c.total);
        if (c.select > 0)
            QTest::mouseClick(grid(3)->viewport(), Qt::LeftButton, {}, cardPoint(3, c.select - 1));
        EXPECT_EQ(panel->FooterText(3), QString::fromLatin1(c.text)) << c.loaded << "/" << c.total << " at " << c.select;
        EXPECT_EQ(panel->Footer(3)->cursor().shape() == Qt::PointingHandCursor, c.hand) << c.text;
    }

    // A click on the footer loads more only while "Show More" applies; new messages are read first.
    panel->SetMessageCounts(3, 6, 6);
    auto* label = panel->Footer(3)->findChild<QLabel*>();
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(loads.empty());
    panel->SetMessageCounts(3, 6, 20);
    panel->ShowNewMessageHint(3, 4);
    events.clear();
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(events, (QStringList{QStringLiteral("read 3 4 0"), QStringLiteral("load 3")}));
    EXPECT_EQ(loads, (std::vector<Load>{{3, false, false}}));

    // Hover colours under the mouse, normal ones again when it leaves.
    TPvQjThemeInfoRec theme;
    theme.ThemeGradientStart = pv::RGBColor(10, 20, 30);
    theme.ThemeGradientEnd = pv::RGBColor(40, 50, 60);
    theme.SelectionBackground = pv::RGBColor(200, 100, 0);
    theme.ThemeBorder = pv::RGBColor(1, 2, 3);
    panel->ApplyTheme(theme);
    auto* footer = static_cast<TPvJGradientPanel*>(panel->Footer(3));
    EXPECT_EQ(footer->StartColor(), QColor(10, 20, 30));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(footer, &enter);
    EXPECT_EQ(footer->StartColor(), QColor(200, 100, 0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(footer, &leave);
    EXPECT_EQ(footer->StartColor(), QColor(10, 20, 30));
}

TEST_F(StatusPanel, HintsShowNewMessagesAndAClickReadsThem)
{
    showFourPanes();
    panel->ShowNewMessageHint(3, 5);
    EXPECT_TRUE(panel->Hint(3)->isVisible());
    EXPECT_EQ(panel->Hint(3)->GetHintText(), QStringLiteral("Click to read 5 new message(s)."));
    QTest::mouseClick(panel->Hint(3)->lblHint, Qt::LeftButton);
    EXPECT_EQ(events, QStringList{QStringLiteral("read 3 5 1")});
    panel->ShowNewMessageHint(3, 0);
    EXPECT_FALSE(panel->Hint(3)->isVisible());
    EXPECT_EQ(panel->Hint(3)->Count, 0);
    EXPECT_FALSE(panel->Hint(1)->isVisible());
}

TEST_F(StatusPanel, ClicksKeysAndWheelReachTheOwner)
{
    showFourPanes();
    QStringList raised;
    panel->OnActivePaneChanged = [&](TfrmMicroblogStatusPanel*, QWidget* focusPanel, int width, int kind, bool single) {
        raised << QStringLiteral("active %1 %2 %3 %4").arg(kind).arg(width).arg(single).arg(focusPanel == panel->Pane(kind));
    };
    panel->OnPaneMouseDown = [&](TfrmMicroblogStatusPanel*) { raised << QStringLiteral("down"); };
    panel->OnMessageKeyDown = [&](TfrmMicroblogStatusPanel*, int kind, int key, Qt::KeyboardModifiers) {
        raised << QStringLiteral("key %1 %2").arg(kind).arg(key == Qt::Key_Down ? QStringLiteral("down") : QString::number(key));
    };
    panel->OnMessageOpen = [&](TfrmMicroblogStatusPanel*, int kind, int postId) { raised << QStringLiteral("open %1 %2").arg(kind).arg(postId); };
    panel->OnContextMenu = [&](TfrmMicroblogStatusPanel*, int kind, bool selected) { raised << QStringLiteral("menu %1 %2").arg(kind).arg(selected); };
    panel->OnReply = [&](TfrmMicroblogStatusPanel*, int kind, int postId) { raised << QStringLiteral("reply %1 %2").arg(kind).arg(postId); };
    panel->OnMoreAction = [&](TfrmMicroblogStatusPanel*, int kind, QPoint, bool more) { raised << QStringLiteral("more %1 %2").arg(kind).arg(more); };

    // A press in another pane makes it active first, clearing the previous pane's selection.
    panel->CardView(1)->GoToRecord(0);
    ASSERT_TRUE(panel->CardView(1)->HasSelection());
    selections.clear();
    QTest::mouseClick(grid(2)->viewport(), Qt::LeftButton, {}, cardPoint(2, 1));
    EXPECT_EQ(raised, (QStringList{QStringLiteral("active 2 280 0 1"), QStringLiteral("down")}));
    EXPECT_EQ(selections, (QStringList{QStringLiteral("2:202@2"), QStringLiteral("2:202@2")}));
    EXPECT_FALSE(panel->CardView(1)->HasSelection());
    EXPECT_EQ(panel->ActiveKind(), 2);
    EXPECT_EQ(panel->GetActiveFirstSelectedPostId(), 202);
    EXPECT_EQ(panel->FooterText(2), QStringLiteral("2/6 (6)"));

    // Wheel and keys move the selected card; the key goes to the owner first.
    raised.clear();
    selections.clear();
    wheel(2, -120);
    EXPECT_EQ(selections.last(), QStringLiteral("2:203@3"));
    wheel(2, 120);
    EXPECT_EQ(selections.last(), QStringLiteral("2:202@2"));
    QTest::keyClick(grid(2), Qt::Key_Down);
    EXPECT_EQ(raised, QStringList{QStringLiteral("key 2 down")});
    EXPECT_EQ(selections.last(), QStringLiteral("2:203@3"));
    EXPECT_EQ(panel->GetActiveFocusedRecordNo(), 3);

    // The end of the list asks for more; so does End.
    loads.clear();
    QTest::keyClick(grid(2), Qt::Key_End);
    EXPECT_EQ(loads, (std::vector<Load>{{2, false, false}}));
    EXPECT_EQ(selections.last(), QStringLiteral("2:206@6"));
    settle();

    // Ctrl-click the only selected card: none is selected and the owner hears zeros.
    QTest::mouseClick(grid(2)->viewport(), Qt::LeftButton, Qt::ControlModifier, cardPoint(2, 5));
    EXPECT_EQ(selections.last(), QStringLiteral("2:0@0"));
    EXPECT_FALSE(panel->HasActiveSelection());
    EXPECT_EQ(panel->GetActiveFirstSelectedPostId(), 0);

    raised.clear();
    QTest::mouseClick(grid(2)->viewport(), Qt::RightButton, {}, cardPoint(2, 5));
    QTest::mouseDClick(grid(2)->viewport(), Qt::LeftButton, {}, cardPoint(2, 4));
    QTest::mouseClick(grid(2)->viewport(), Qt::RightButton, {}, cardPoint(2, 4));
    // (the test double click sends no press of its own)
    EXPECT_EQ(raised, (QStringList{QStringLiteral("down"), QStringLiteral("menu 2 0"), QStringLiteral("open 2 205"), QStringLiteral("down"),
                                   QStringLiteral("menu 2 1")}));

    // A double click on the later of two selected cards opens that card.
    raised.clear();
    QTest::mouseClick(grid(2)->viewport(), Qt::LeftButton, Qt::ControlModifier, cardPoint(2, 2));
    ASSERT_EQ(panel->GetActiveFirstSelectedPostId(), 205);
    QTest::mouseDClick(grid(2)->viewport(), Qt::LeftButton, {}, cardPoint(2, 2));
    EXPECT_EQ(raised.last(), QStringLiteral("open 2 203"));

    // A painted card button carries its card's post id.
    raised.clear();
    panel->GoToTop();
    settle();
    const QRect reply = grid(2)->buttonRect(1, 1); // a friend's card: Retweet, Reply, ...
    ASSERT_FALSE(reply.isEmpty());
    QTest::mouseClick(grid(2)->viewport(), Qt::LeftButton, {}, reply.center());
    EXPECT_EQ(raised, QStringList{QStringLiteral("reply 2 202")});

    // Go to Top in another pane's footer acts on that pane; more actions report whether more is left.
    raised.clear();
    panel->CardView(3)->GoToRecord(3);
    panel->GoToTopButton(3)->click();
    EXPECT_EQ(panel->ActiveKind(), 3);
    EXPECT_EQ(panel->GetActiveFocusedRecordNo(), 1);
    EXPECT_EQ(panel->GetActiveFirstSelectedPostId(), 301);
    panel->SetMessageCounts(3, 6, 9);
    panel->MoreActionButton(3)->click();
    EXPECT_EQ(raised.last(), QStringLiteral("more 3 1"));
}

TEST_F(StatusPanel, SelectionsComeFromVisiblePanesOnly)
{
    // Every bound pane selects its current card: four panes, four notes.
    showFourPanes(0, 1);
    TPvQjIntArray notes;
    panel->GetSelectedNoteIds(notes);
    EXPECT_EQ(notes, (TPvQjIntArray{1001, 2001, 3001, 4001}));

    // Two cards of "My Message" (the press makes it active and clears "Updates"); the owner moves
    // the updates cursor, which selects there again.
    QTest::mouseClick(grid(4)->viewport(), Qt::LeftButton, {}, cardPoint(4, 0));
    QTest::mouseClick(grid(4)->viewport(), Qt::LeftButton, Qt::ControlModifier, cardPoint(4, 2));
    panel->CardView(1)->GoToRecord(2);
    notes.clear();
    panel->GetSelectedNoteIds(notes);
    EXPECT_EQ(notes, (TPvQjIntArray{1002, 2001, 3001, 4001, 4003}));
    TPvJSelectedStatusInfoArray statuses;
    panel->GetSelectedStatuses(statuses);
    EXPECT_EQ(statuses, (TPvJSelectedStatusInfoArray{{102, 1}, {201, 2}, {301, 3}, {401, 4}, {403, 4}}));

    // Filter mode 1 hides "Updates": its selected card no longer counts (a delete would take it
    // out of view).
    panel->SetFilterMode(1);
    panel->SetLayout(false, 4, 0);
    ASSERT_FALSE(panel->IsPaneVisible(1));
    ASSERT_TRUE(panel->CardView(1)->HasSelection());
    notes.clear();
    panel->GetSelectedNoteIds(notes);
    EXPECT_EQ(notes, (TPvQjIntArray{2001, 3001, 4001, 4003}));
    statuses.clear();
    panel->GetSelectedStatuses(statuses);
    EXPECT_EQ(statuses, (TPvJSelectedStatusInfoArray{{201, 2}, {301, 3}, {401, 4}, {403, 4}}));

    // The browser's single pane: only its own selection.
    panel->SetLayout(true, 5, 0);
    notes.clear();
    panel->GetSelectedNoteIds(notes);
    EXPECT_EQ(notes, TPvQjIntArray{5001});
}

TEST_F(StatusPanel, ThemeColoursTheBackgroundLinesAndBars)
{
    TPvQjThemeInfoRec theme;
    theme.LightBackground = pv::RGBColor(250, 240, 230);
    theme.ThemeBorder = pv::RGBColor(90, 80, 70);
    theme.ThemeGradientStart = pv::RGBColor(200, 210, 220);
    theme.ThemeGradientEnd = pv::RGBColor(100, 110, 120);
    panel->ApplyTheme(theme);
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(250, 240, 230));
    EXPECT_EQ(panel->ProgressPanel()->palette().color(QPalette::Window), QColor(250, 240, 230));
    for (int k = 1; k <= 5; ++k) {
        QWidget* pane = panel->Pane(k);
        auto* header = pane->findChild<TPvJGradientPanel*>(QStringLiteral("pnlHeader%1").arg(k));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->StartColor(), QColor(200, 210, 220));
        EXPECT_EQ(header->EndColor(), QColor(100, 110, 120));
        EXPECT_EQ(static_cast<TPvJGradientPanel*>(panel->Footer(k))->EndColor(), QColor(100, 110, 120));
        // The one-pixel lines above the content and the footer.
        int lines = 0;
        for (auto* line : pane->findChildren<TPvJGradientPanel*>(Qt::FindDirectChildrenOnly))
            if (line->maximumHeight() == 1) {
                EXPECT_EQ(line->StartColor(), QColor(90, 80, 70));
                ++lines;
            }
        EXPECT_EQ(lines, 2);
    }
}

TEST_F(StatusPanel, ActiveKindAnswersFollowItsRules)
{
    showFourPanes(0, 1);
    struct Case {
        int kind;
        int row; // selected card (0-based)
        bool own;
    };
    // Kind 4 is always own, kind 1 never; 2 and 5 ask the focused card (odd rows are own there).
    const Case cases[] = {{1, 0, false}, {4, 1, true}, {2, 0, true}, {2, 1, false}, {5, 2, true}, {5, 1, false}};
    for (const Case& c : cases) {
        if (c.kind == 5)
            panel->SetLayout(true, 5, 2);
        panel->SetActiveKind(c.kind);
        panel->GoToMessage(0);
        for (int i = 0; i < c.row; ++i)
            panel->GoToMessage(2);
        EXPECT_EQ(panel->GetActiveListKind(), c.kind);
        EXPECT_EQ(panel->IsActiveFocusedOwnMessage(), c.own) << c.kind << " row " << c.row;
        EXPECT_EQ(panel->IsFocusedOwnMessage(), c.own);
        EXPECT_EQ(panel->GetActiveFocusedRecordNo(), c.row + 1);
        EXPECT_TRUE(panel->HasSelection());
    }
    panel->SetMessageCounts(5, 4, 9);
    EXPECT_EQ(panel->GetLoadedCount(), 4);
    // Reset counts are loaded again the next time the pane is shown.
    panel->ResetMessageCounts();
    EXPECT_FALSE(panel->CardView(5)->CountsSet());
    loads.clear();
    panel->SetLayout(true, 5, 2);
    EXPECT_EQ(loads, (std::vector<Load>{{5, false, true}}));
}

} // namespace
