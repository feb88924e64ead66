// The hint strip, the card panel, the view-page control and the two questions of the main window
// and of photo uploads, offscreen: clicks and mouse-overs are sent to the widgets, colours read
// from rendered images, the dialogs answered by the test.
#include "article_library/PvJGradientPanel.h"
#include "article_library/dmArticleStatusView.h"
#include "article_library/framArticleStatus.h"
#include "article_library/framCardPanel.h"
#include "article_library/framDataFilterPanel.h"
#include "article_library/framSpecialHint.h"
#include "article_library/framViewPageControl.h"
#include "article_library/frmPvJDlgCloseMainFormQuery.h"
#include "article_library/frmPvJDlgTargetNotAssigned.h"
#include "core/dmImages.h"
#include "platform/ColorsGui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Colours far apart, so that a rendered pixel tells which one was used.
TPvQjThemeInfoRec testTheme()
{
    // Fields not set here keep the defaults of the record. A new colour should stay further from
    // the others than the tolerances used below, or a check could pass on the wrong one.
    TPvQjThemeInfoRec t;
    t.ThemeGradientStart = pv::RGBColor(20, 120, 20);
    t.ThemeGradientEnd = pv::RGBColor(120, 220, 120);
    t.ThemeBorder = pv::RGBColor(250, 0, 250);
    t.FontColor = pv::RGBColor(230, 0, 0);
    t.SelectionBackground = pv::RGBColor(0, 0, 140);
    t.LightBackground = pv::RGBColor(255, 250, 200);
    t.GroupPanelFontColor = pv::RGBColor(0, 0, 255);
    return t;
}

QColor qc(pv::TColor c)
{
    return pv::toQColor(c);
}

// Compares channel by channel, the limit included: with the default of 12, a red of 20 matches 32
// but not 33. Tolerance 0 asks for the exact colour, which suits flat areas; gradients and text
// need some slack.
bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

::testing::AssertionResult pixelIs(const QImage& image, QPoint at, const QColor& expected, int tolerance = 12)
{
    const QColor got = image.pixelColor(at);
    if (near(got, expected, tolerance))
        return ::testing::AssertionSuccess();
    // The message names the point and both colours, because a bare true or false would not tell
    // which neighbouring area was painted there instead.
    return ::testing::AssertionFailure() << "pixel (" << at.x() << "," << at.y() << ") is " << got.name().toStdString()
                                         << ", expected " << expected.name().toStdString();
}

// Whether some pixel of the area has the colour (text strokes keep their colour at their core).
bool containsColor(const QImage& image, const QRect& area, const QColor& color)
{
    // Clipping to the image keeps pixelColor within its valid range. QRect's right and bottom are
    // the last pixels inside, hence the <= in both loops; an empty intersection runs no iteration
    // and gives false.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (near(image.pixelColor(x, y), color, 40))
                return true;
    return false;
}

QImage render(QWidget& w)
{
    // Pending layout and paint requests are handled first, so the picture shows the state after
    // the latest change. The conversion to RGB32 gives each image the same opaque format before
    // its pixels are compared.
    QApplication::processEvents();
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Delivers press and release straight to the given widget, without the window system choosing the
// target. The handlers have therefore run by the time this returns, and a child can be clicked
// separately from its parent. The default point lies just inside the top left corner.
void click(QWidget* w, QPoint at = {2, 2})
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Only the named widget is told. Nothing sends the matching leave to the widget that was entered
// before, so a test must call leave itself where the pointer is meant to have gone.
void enter(QWidget* w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// The middle of the hint strip's filled panel, left of the text.
constexpr QPoint kHintPanelPoint{2, 10};

} // namespace

TEST(CommonFrames, HintStripClicksOnlyWhenClickable)
{
    // The panel, the picture and the label are clicked in turn, since each covers part of the
    // strip and has to behave like the strip itself.
    TframSpecialHint hint;
    hint.resize(300, TframSpecialHint::kHeight);
    hint.SetHintText(QStringLiteral("3 entries"));
    hint.show();
    EXPECT_EQ(hint.GetHintText(), QStringLiteral("3 entries"));
    for (QWidget* w : {static_cast<QWidget*>(hint.pnlHint), static_cast<QWidget*>(hint.imgHint), static_cast<QWidget*>(hint.lblHint)}) {
        // The previous pass left the strip clickable, so each pass begins by switching that off.
        hint.SetClickable(false);
        click(w); // no handler yet: skipped
        QList<QObject*> senders;
        hint.OnClick = [&](QObject* sender) { senders << sender; };
        click(w);
        EXPECT_TRUE(senders.isEmpty()) << w->objectName().toStdString();
        EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
        hint.SetClickable(true);
        click(w);
        ASSERT_EQ(senders.size(), 1) << w->objectName().toStdString();
        // The handler receives the strip as sender and not the child that was hit, so an owner
        // need not know how the strip is built.
        EXPECT_EQ(senders[0], &hint);
        EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
        // The handler refers to the list of this pass, which ends with the pass, so it is removed
        // first. The click after it checks that a clickable strip without a handler is harmless.
        hint.OnClick = nullptr;
        click(w);
    }
}

TEST(CommonFrames, HintStripStylesHoverAndThemeColours)
{
    TframSpecialHint hint;
    hint.resize(300, TframSpecialHint::kHeight);
    hint.show();
    // clInfoBk stands for a system colour and not a fixed value, so it is resolved with the
    // palette of the strip itself.
    const QColor infoBack = pv::toQColor(pv::clInfoBk, hint.palette());
    // The background that style 2 brings along, and below it the one it shows while the mouse is
    // over the strip.
    const QColor warning(255, 234, 169);
    const QColor warningHover(255, 255, 225);
    struct Step {
        const char* what;
        std::function<void()> act;
        QColor panel;
    };
    // The steps build on each other: each starts from the style, colours and mouse state the one
    // before left behind, so they can't be reordered or run singly. For example, SetHintStyle(0)
    // turns on again the hover that the step before it switched off, and the later own hover
    // colour shows only because hover is still on.
    const QList<Step> steps = {
        {"style 1: info background", [] {}, infoBack},
        {"style 1 has no hover", [&] { enter(hint.pnlHint); }, infoBack},
        {"style 2 turns hover on", [&] { leave(hint.pnlHint); hint.SetHintStyle(2); }, warning},
        {"mouse over", [&] { enter(hint.pnlHint); }, warningHover},
        {"moving onto the label stays lit", [&] { enter(hint.lblHint); leave(hint.imgHint); }, warningHover},
        {"mouse gone", [&] { leave(hint.pnlHint); }, warning},
        {"hover off while lit restores at once", [&] { enter(hint.pnlHint); hint.SetHoverEnabled(false); }, warning},
        {"0 applies the current style again", [&] { leave(hint.pnlHint); hint.SetHintStyle(0); enter(hint.pnlHint); }, warningHover},
        {"unknown style changes nothing", [&] { hint.SetHintStyle(7); }, warningHover},
        {"own colours", [&] { leave(hint.pnlHint); hint.SetBackgroundColor(pv::RGBColor(10, 20, 30)); }, QColor(10, 20, 30)},
        {"own hover colour", [&] { hint.SetHoverBackgroundColor(pv::RGBColor(90, 0, 0)); enter(hint.pnlHint); }, QColor(90, 0, 0)},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_TRUE(pixelIs(render(hint), kHintPanelPoint, s.panel)) << s.what;
    }
    // Neither SetHintStyle(0) nor the unknown 7 was stored: the strip still reports 2, the last
    // style that was really chosen.
    EXPECT_EQ(hint.HintStyle(), 2);
    EXPECT_EQ(hint.lblHint->font().pointSizeF(), 10.0);

    const TPvQjThemeInfoRec theme = testTheme();
    hint.ApplyThemeColors(theme);
    const QImage image = render(hint);
    // Both points lie below the filled panel: the last row of the strip is the border line, and
    // the row at kPanelHeight belongs to the frame between the panel and that line. Flat colours
    // are compared exactly.
    EXPECT_TRUE(pixelIs(image, {50, TframSpecialHint::kHeight - 1}, qc(theme.ThemeBorder), 0)) << "bottom line";
    EXPECT_TRUE(pixelIs(image, {50, TframSpecialHint::kPanelHeight}, qc(theme.LightBackground), 0)) << "frame below the panel";
}

TEST(CommonFrames, HintStripTextTakesTheTextColours)
{
    TframSpecialHint hint;
    // Large bold letters have strokes several pixels wide, so some pixels carry the pure text
    // colour and not just a blend with the background.
    QFont big = hint.font();
    big.setPointSize(20);
    big.setBold(true);
    hint.setFont(big);
    hint.SetHintStyle(1);
    hint.resize(300, TframSpecialHint::kHeight);
    hint.SetHintText(QStringLiteral("IIIIHH"));
    hint.SetTextColor(pv::RGBColor(200, 0, 0));
    hint.SetHoverTextColor(pv::RGBColor(0, 0, 200));
    hint.SetHoverEnabled(true);
    hint.show();
    // The search is limited to the part of the label that lies over the filled panel.
    const QRect text = hint.lblHint->geometry().intersected(QRect(0, 0, 300, TframSpecialHint::kPanelHeight));
    QApplication::processEvents();
    leave(hint.pnlHint); // the offscreen pointer may rest on the strip when it shows
    EXPECT_TRUE(containsColor(render(hint), text, QColor(200, 0, 0)));
    enter(hint.pnlHint);
    const QImage lit = render(hint);
    EXPECT_TRUE(containsColor(lit, text, QColor(0, 0, 200)));
    // The text must have changed colour as a whole. Red and blue differ by 200 in two channels,
    // far beyond the tolerance of 40 in containsColor, so one can't be taken for the other.
    EXPECT_FALSE(containsColor(lit, text, QColor(200, 0, 0)));
}

TEST(CommonFrames, CardPanelCountsItemsInTheFooter)
{
    struct Case {
        int shown, total;
        bool alwaysVisible;
        const char* footer;
        bool button;
        bool hand;
    };
    // The footer reads "shown (total)" and offers more only when the total is larger: 5 of 8 gives
    // "5 (8) Show More", the button and the hand cursor, while 5 of 5 gives only the numbers. A
    // total of 0 or below leaves the footer empty. The always-visible flag brings out the button
    // at 5 of 5 but neither the caption nor the hand.
    const QList<Case> cases = {
        {5, 5, false, "5 (5)", false, false},
        {5, 8, false, "5 (8) Show More", true, true},
        {0, 0, false, "", false, false},
        {3, -2, false, "", false, false},
        {5, 5, true, "5 (5)", true, false},
        {2, 9, true, "2 (9) Show More", true, true},
    };
    for (const Case& c : cases) {
        TframCardPanel card;
        card.resize(240, 200);
        card.show();
        card.SetItemCount(7, 9); // shows the button first
        // The flag is set before the counts because SetItemCount is what decides about the button;
        // clearing the flag alone would leave the button of 7 of 9 showing.
        card.SetMoreActionAlwaysVisible(c.alwaysVisible);
        card.SetItemCount(c.shown, c.total);
        const std::string what = std::to_string(c.shown) + "/" + std::to_string(c.total);
        EXPECT_EQ(card.lblFooter->text(), QString::fromLatin1(c.footer)) << what;
        EXPECT_EQ(card.btnMoreAction->isVisible(), c.button) << what;
        EXPECT_EQ(card.lblFooter->cursor().shape(), c.hand ? Qt::PointingHandCursor : Qt::ArrowCursor) << what;
    }
    // Clearing "always visible" hides nothing by itself.
    TframCardPanel card;
    card.show();
    card.SetMoreActionAlwaysVisible(true);
    card.SetItemCount(1, 1);
    card.SetMoreActionAlwaysVisible(false);
    EXPECT_TRUE(card.btnMoreAction->isVisible());
    // Giving the same counts again is enough: the button is decided anew, this time without the
    // flag, and 1 of 1 leaves nothing more to show.
    card.SetItemCount(1, 1);
    EXPECT_FALSE(card.btnMoreAction->isVisible());
}

TEST(CommonFrames, CardPanelRoutesClicksToItsEvents)
{
    TframCardPanel card;
    card.resize(240, 200);
    card.show();
    QStringList seen;
    // A wrong sender is recorded with a question mark, so it fails the comparison of the lists and
    // can be told from a missing event.
    card.OnClick = [&](QObject* s) { seen << (s == &card ? "click" : "click?"); };
    card.OnHintClick = [&](QObject* s) { seen << (s == &card ? "hint" : "hint?"); };
    QPoint morePoint;
    card.OnMoreAction = [&](QObject*, int x, int y) { seen << "more"; morePoint = {x, y}; };
    // Kept apart from the card because the cases below assign it to OnShowMore or leave that event
    // empty.
    const auto showMore = [&](QObject*) { seen << "show more"; };

    struct Case {
        const char* what;
        int shown, total;
        bool showMoreAssigned;
        std::function<QWidget*()> target;
        const char* expected;
    };
    // A click on the footer means "show more" only when items are left and a handler is assigned;
    // in the other cases it counts as a click on the card. The header and its caption count as the
    // card whatever the numbers are.
    const QList<Case> cases = {
        {"header", 5, 8, true, [&] { return static_cast<QWidget*>(card.pnlHeader); }, "click"},
        {"header caption", 5, 8, true, [&] { return static_cast<QWidget*>(card.lblHeader); }, "click"},
        {"footer offering more", 5, 8, true, [&] { return static_cast<QWidget*>(card.lblFooter); }, "show more"},
        {"footer offering more, no show-more handler", 5, 8, false, [&] { return static_cast<QWidget*>(card.pnlFooter); }, "click"},
        {"footer with everything shown", 8, 8, true, [&] { return static_cast<QWidget*>(card.pnlFooter); }, "click"},
    };
    for (const Case& c : cases) {
        seen.clear();
        card.SetItemCount(c.shown, c.total);
        card.OnShowMore = c.showMoreAssigned ? std::function<void(QObject*)>(showMore) : nullptr;
        click(c.target());
        // Comparing the whole list also shows that a click raises exactly one event, so a click on
        // a caption isn't reported a second time by the panel behind it.
        EXPECT_EQ(seen, QStringList{QString::fromLatin1(c.expected)}) << c.what;
    }

    seen.clear();
    card.SetItemCount(1, 4);
    card.btnMoreAction->click();
    EXPECT_EQ(seen, QStringList{"more"});
    // The handler gets the lower left corner of the button in screen coordinates, the place where
    // a menu would open below it.
    EXPECT_EQ(morePoint, card.btnMoreAction->mapToGlobal(QPoint(0, card.btnMoreAction->height())));

    // The hint strip is hidden until it has a text, and clickable.
    EXPECT_FALSE(card.SpecialHint->isVisible());
    card.SetSpecialHintText(QStringLiteral("2 new"));
    EXPECT_TRUE(card.SpecialHint->isVisible());
    // The strip lives inside the background panel, between header and footer, and not directly on
    // the card.
    EXPECT_EQ(card.SpecialHint->parentWidget(), card.GetBackgroundPanel());
    seen.clear();
    // The card has made its strip clickable and passes the click on with itself as sender; the
    // test never calls SetClickable.
    click(card.SpecialHint->lblHint);
    EXPECT_EQ(seen, QStringList{"hint"});
    card.SetSpecialHintText(QString());
    EXPECT_FALSE(card.SpecialHint->isVisible());
    card.SetSpecialHintText(QStringLiteral("again"));
    card.HideSpecialHint();
    EXPECT_FALSE(card.SpecialHint->isVisible());

    // Unassigned events are skipped.
    card.OnClick = nullptr;
    card.OnShowMore = nullptr;
    card.OnMoreAction = nullptr;
    // The counts are still 1 of 4, so the footer click tries the show-more event first and then
    // the card's click, and both are empty.
    click(card.pnlHeader);
    click(card.pnlFooter);
    card.btnMoreAction->click();
}

TEST(CommonFrames, CardPanelPaintsTheThemeColours)
{
    const TPvQjThemeInfoRec theme = testTheme();
    TframCardPanel card;
    QFont big = card.font();
    big.setPointSize(18);
    big.setBold(true);
    card.lblHeader->setFont(big);
    card.lblFooter->setFont(big);
    card.resize(260, 220);
    card.SetHeaderText(QStringLiteral("IIIHH"));
    // With 2 of 6 the footer offers more, which the hover checks further down depend on.
    card.SetItemCount(2, 6);
    card.ApplyThemeInfo(theme);
    card.show();

    // The points are taken well to the right of the captions, so that a text stroke isn't read in
    // place of the gradient.
    const auto headerAt = [&](const QImage& image, int dy) { return QPoint(card.pnlHeader->x() + 200, card.pnlHeader->y() + dy); };
    const auto footerAt = [&](int dy) { return QPoint(card.pnlFooter->x() + 160, card.pnlFooter->y() + dy); };
    // The last row inside each panel, where the gradient has reached its end colour; one row
    // further would already be outside.
    const int headerBottom = card.pnlHeader->height() - 1;
    const int footerBottom = card.pnlFooter->height() - 1;
    QImage image = render(card);
    EXPECT_TRUE(pixelIs(image, {0, 0}, qc(theme.ThemeBorder), 0)) << "border";
    EXPECT_TRUE(pixelIs(image, {card.width() - 1, card.height() / 2}, qc(theme.ThemeBorder), 0)) << "border";
    EXPECT_TRUE(pixelIs(image, headerAt(image, 0), qc(theme.ThemeGradientStart))) << "header top";
    EXPECT_TRUE(pixelIs(image, headerAt(image, headerBottom), qc(theme.ThemeGradientEnd))) << "header bottom";
    EXPECT_TRUE(pixelIs(image, {100, card.lnHeader->y()}, qc(theme.ThemeBorder), 0)) << "header line";
    EXPECT_TRUE(pixelIs(image, {100, card.lnFooter->y()}, qc(theme.ThemeBorder), 0)) << "footer line";
    EXPECT_TRUE(pixelIs(image, {100, card.pnlBackground->y() + 40}, qc(theme.LightBackground), 0)) << "content";
    EXPECT_TRUE(pixelIs(image, footerAt(0), qc(theme.ThemeGradientStart))) << "footer top";
    // The geometry of the label is relative to the header panel, so it is moved by the panel's
    // position to match the picture of the whole card.
    EXPECT_TRUE(containsColor(image, card.lblHeader->geometry().translated(card.pnlHeader->pos()), qc(theme.GroupPanelFontColor)));

    card.SetSelected(true);
    image = render(card);
    // Selection replaces the theme's gradient with one from white to SelectionBackground and the
    // caption colour with FontColor. The bottom check allows 16 per channel, because the last row
    // of a gradient need not hit the end colour exactly.
    EXPECT_TRUE(pixelIs(image, headerAt(image, 0), Qt::white)) << "selected header top";
    EXPECT_TRUE(pixelIs(image, headerAt(image, headerBottom), qc(theme.SelectionBackground), 16)) << "selected header bottom";
    EXPECT_TRUE(containsColor(image, card.lblHeader->geometry().translated(card.pnlHeader->pos()), qc(theme.FontColor)));
    // A new theme keeps the selected look.
    card.ApplyThemeInfo(theme);
    EXPECT_TRUE(pixelIs(render(card), headerAt(image, 0), Qt::white)) << "selected after a theme change";

    // The footer lights up under the mouse only while it offers more items.
    enter(card.pnlFooter);
    image = render(card);
    // The lit footer runs the other way round from the selected header: SelectionBackground at the
    // top, white at the bottom.
    EXPECT_TRUE(pixelIs(image, footerAt(0), qc(theme.SelectionBackground), 16)) << "lit footer top";
    EXPECT_TRUE(pixelIs(image, footerAt(footerBottom), Qt::white)) << "lit footer bottom";
    // The mouse is still over the footer here. Reaching 6 of 6 must take the light away by itself,
    // without a leave event.
    card.SetItemCount(6, 6);
    EXPECT_TRUE(pixelIs(render(card), footerAt(0), qc(theme.ThemeGradientStart))) << "nothing more to show";
    // Offers more again before the mouse leaves, so that the normal look afterwards can only come
    // from the leave and not from the counts.
    card.SetItemCount(2, 6);
    leave(card.pnlFooter);
    EXPECT_TRUE(pixelIs(render(card), footerAt(0), qc(theme.ThemeGradientStart))) << "mouse gone";
}

TEST(CommonFrames, ViewPageControlSwitchesPages)
{
    TframViewPageControl control;
    control.resize(300, 200);
    control.show();
    QList<QPair<int, int>> events;
    control.OnViewChanged = [&](int id, int previous) { events.append({id, previous}); };

    QWidget* tags = nullptr;
    QWidget* calendar = nullptr;
    QWidget* month = nullptr;
    // Starts as a made-up non-null address that is never dereferenced, so the later null check
    // proves that AddViewItem wrote to it.
    QWidget* missing = reinterpret_cast<QWidget*>(1);
    // The third argument picks the page: -1 adds a new one, another number refers to an existing
    // one, and the number of the page is returned. "Month" therefore shares page 1 with
    // "Calendar". Page 9 doesn't exist, so "Status" gets the number back but a null page, and the
    // tab count stays at 2.
    EXPECT_EQ(control.AddViewItem(1, QStringLiteral("Tags"), -1, 0, &tags), 0);
    EXPECT_EQ(control.AddViewItem(3, QStringLiteral("Calendar"), -1, 1, &calendar), 1);
    EXPECT_EQ(control.AddViewItem(4, QStringLiteral("Month"), 1, 1, &month), 1); // shares the calendar's page
    EXPECT_EQ(control.AddViewItem(2, QStringLiteral("Status"), 9, 0, &missing), 9);
    ASSERT_TRUE(tags && calendar);
    EXPECT_EQ(month, calendar);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(control.cxpcViewPage->count(), 2);
    EXPECT_EQ(control.cxpcViewPage->tabText(1), QStringLiteral("Calendar"));
    EXPECT_EQ(tags->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(events.isEmpty()) << "adding raises nothing";
    // The first item added becomes the selected view without a call to SelectView.
    EXPECT_EQ(control.GetViewId(), 1);
    EXPECT_EQ(control.ViewItems().size(), 4);

    struct Step {
        const char* what;
        std::function<void()> act;
        int viewId;
        QWidget* page;
        QList<QPair<int, int>> events;
    };
    // The steps run in sequence on one control. Choosing in the combo box raises the event with
    // the new and the previous id; SelectView changes the view silently but still updates the
    // previous id. So after SelectView(3), picking entry 0 reports {1, 3} and not the id of an
    // earlier event.
    const QList<Step> steps = {
        {"user picks Month", [&] { control.cximgcbViewItem->setCurrentIndex(2); }, 4, calendar, {{4, 1}}},
        {"user picks Calendar", [&] { control.cximgcbViewItem->setCurrentIndex(1); }, 3, calendar, {{3, 4}}},
        {"unknown id selects the first", [&] { control.SelectView(99); }, 1, tags, {}},
        {"selected by id", [&] { control.SelectView(4); }, 4, calendar, {}},
        {"id below 0 selects the first", [&] { control.SelectView(-4); }, 1, tags, {}},
        {"previous is the id selected last", [&] { control.SelectView(3); control.cximgcbViewItem->setCurrentIndex(0); }, 1, tags, {{1, 3}}},
        {"a view without page keeps the shown page", [&] { control.cximgcbViewItem->setCurrentIndex(3); }, 2, tags, {{2, 1}}},
    };
    for (const Step& s : steps) {
        // Cleared before each step, so an empty expectation really means that the step raised
        // nothing.
        events.clear();
        s.act();
        EXPECT_EQ(control.GetViewId(), s.viewId) << s.what;
        EXPECT_EQ(control.cxpcViewPage->currentWidget(), s.page) << s.what;
        EXPECT_EQ(events, s.events) << s.what;
    }

    // Pictures come from the list given, also for items added before it.
    pv::ImageList images;
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The list holds a single picture, so index 0 exists and index 1, which "Calendar" asks for,
    // doesn't.
    images.add(red);
    control.SetImages(&images);
    EXPECT_FALSE(control.cximgcbViewItem->itemIcon(0).isNull());
    EXPECT_TRUE(control.cximgcbViewItem->itemIcon(1).isNull()) << "index 1 is not in the list";
    // The list was declared after the control and is therefore destroyed before it, so it is taken
    // away from the control first.
    control.SetImages(nullptr);

    const TPvQjThemeInfoRec theme = testTheme();
    control.ApplyThemeColors(theme);
    const QImage image = render(control);
    // Near the right edge, where only the background of the top panel is expected and not the
    // combo box.
    const int x = control.width() - 5;
    EXPECT_TRUE(pixelIs(image, {x, 0}, qc(theme.ThemeGradientStart))) << "top panel top";
    EXPECT_TRUE(pixelIs(image, {x, control.pnlTop->height() - 1}, qc(theme.ThemeGradientEnd))) << "top panel bottom";
    EXPECT_TRUE(pixelIs(image, {x, control.lnTop->y()}, qc(theme.ThemeBorder), 0)) << "line";

    // A control without items has nothing to fall back on, so selecting leaves it at -1 and not at
    // the first view.
    TframViewPageControl empty;
    empty.SelectView(1);
    EXPECT_EQ(empty.GetViewId(), -1);
}

TEST(CommonFrames, CloseQuestionAnswers)
{
    // The dialog shows this name in its title and in the caption of the exit choice, both checked
    // at the end. It is a setting of the whole process, not of one dialog.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Parvane Jotara"));
    enum Press { Ok, CancelButton, Escape };
    struct Case {
        const char* what;
        int action;
        bool preselectedMinimize;
        std::function<void(TfrmPvJDlgCloseMainFormQuery&)> choose;
        Press press;
        bool result;
        int actionAfter;
        bool dontAskAfter;
    };
    const auto none = [](TfrmPvJDlgCloseMainFormQuery&) {};
    // Action 1 is minimise and 2 is exit; 0 and the unknown 7 both preselect minimise and come
    // back as 1 after OK. Cancel and Escape return false and leave both variables as they were,
    // even when the user has already changed the choice or ticked the box.
    const QList<Case> cases = {
        {"ask: minimise preselected", 0, true, none, Ok, true, 1, false},
        {"stored exit preselected, don't ask", 2, false, [](auto& d) { d.chkDontAsk->setChecked(true); }, Ok, true, 2, true},
        {"minimise changed to exit", 1, true, [](auto& d) { d.rbExit->setChecked(true); }, Ok, true, 2, false},
        {"unknown action keeps minimise", 7, true, none, Ok, true, 1, false},
        {"cancel leaves both", 1, true, [](auto& d) { d.rbExit->setChecked(true); d.chkDontAsk->setChecked(true); }, CancelButton, false, 1, false},
        {"escape cancels", 2, false, [](auto& d) { d.chkDontAsk->setChecked(true); }, Escape, false, 2, false},
    };
    for (const Case& c : cases) {
        TfrmPvJDlgCloseMainFormQuery dlg;
        bool preselected = false;
        // Queued before Execute, which blocks until the dialog is closed. Passing the dialog as
        // context drops the call if the dialog is destroyed before the timer fires.
        QTimer::singleShot(0, &dlg, [&] {
            // Read before the case changes anything, so it holds what the dialog preselected from
            // the action it was given.
            preselected = dlg.rbMinimize->isChecked() && !dlg.rbExit->isChecked();
            c.choose(dlg);
            switch (c.press) {
            case Ok: dlg.findChild<QPushButton*>(QStringLiteral("btnOK"))->click(); break;
            case CancelButton: dlg.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); break;
            case Escape: {
                // Sent to the dialog itself and not to a button, the way a key reaches it when no
                // child has used it.
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&dlg, &key);
                break;
            }
            }
        });
        // Both variables go in and come out by reference, so they are copies for this case and the
        // table stays unchanged.
        int action = c.action;
        bool dontAsk = false;
        EXPECT_EQ(dlg.Execute(action, dontAsk), c.result) << c.what;
        EXPECT_EQ(preselected, c.preselectedMinimize) << c.what;
        EXPECT_EQ(action, c.actionAfter) << c.what;
        EXPECT_EQ(dontAsk, c.dontAskAfter) << c.what;
    }

    TfrmPvJDlgCloseMainFormQuery dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Parvane Jotara"));
    EXPECT_EQ(dlg.rbExit->text(), QStringLiteral("Exit Parvane Jotara"));
    // Enter presses the default button of a dialog, so confirming without thought cancels instead
    // of closing the program.
    EXPECT_TRUE(dlg.findChild<QPushButton*>(QStringLiteral("btnCancel"))->isDefault());
    EXPECT_FALSE(dlg.findChild<QPushButton*>(QStringLiteral("btnOK"))->isDefault());
    const TPvQjThemeInfoRec theme = testTheme();
    dlg.ApplyTheme(theme);
    dlg.show();
    EXPECT_TRUE(pixelIs(render(*dlg.pnlBackground), {3, 3}, qc(theme.LightBackground), 0));
    dlg.hide();
}

TEST(CommonFrames, TargetNotAssignedChoices)
{
    struct Case {
        const char* what;
        std::function<void(TfrmPvJDlgTargetNotAssigned&)> press;
        int choice;
    };
    // The generic lambdas take the dialog as a deduced type, which is why findChild needs the word
    // "template" in front of it there. Escape has to give the same answer as the cancel button.
    const QList<Case> cases = {
        {"assign", [](auto& d) { d.btnAssign->click(); }, TfrmPvJDlgTargetNotAssigned::Assign},
        {"custom", [](auto& d) { d.btnCustom->click(); }, TfrmPvJDlgTargetNotAssigned::Custom},
        {"cancel", [](auto& d) { d.template findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); },
         TfrmPvJDlgTargetNotAssigned::Cancel},
        {"escape", [](auto& d) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&d, &key);
         },
         TfrmPvJDlgTargetNotAssigned::Cancel},
    };
    for (const Case& c : cases) {
        TfrmPvJDlgTargetNotAssigned dlg;
        QTimer::singleShot(0, &dlg, [&] { c.press(dlg); });
        EXPECT_EQ(dlg.Execute(), c.choice) << c.what;
    }
    TfrmPvJDlgTargetNotAssigned dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Target Not Assigned"));
    // Enter chooses "custom" here, unlike the close question, where it cancels.
    EXPECT_TRUE(dlg.btnCustom->isDefault());
    // Execute returns a plain int, so the numbers themselves are fixed here; callers that compare
    // or store them would notice a reordering.
    EXPECT_EQ(TfrmPvJDlgTargetNotAssigned::Assign, 0);
    EXPECT_EQ(TfrmPvJDlgTargetNotAssigned::Custom, 1);
    EXPECT_EQ(TfrmPvJDlgTargetNotAssigned::Cancel, 2);
}

TEST(CommonFrames, FilterPanelHintStripLaysOutAndClicksThrough)
{
    TframDataFilterPanel panel;
    ASSERT_NE(panel.SpecialHint, nullptr);
    EXPECT_EQ(panel.SpecialHint->parentWidget(), &panel);
    // The height is the sum of the visible parts plus 2: the filter row if it is on, and the strip
    // if it has a text. A text of blanks counts as none for the layout, though HintText returns it
    // unchanged; with neither part left the panel hides itself.
    const struct {
        bool row;
        QString text;
        int height;
        bool hint;
        bool visible;
    } cases[] = {
        {true, {}, TframDataFilterPanel::kFilterRowHeight + 2, false, true},
        {true, QStringLiteral("3 entries hidden"), TframDataFilterPanel::kFilterRowHeight + TframSpecialHint::kHeight + 2, true, true},
        {false, QStringLiteral("3 entries hidden"), TframSpecialHint::kHeight + 2, true, true},
        {false, QStringLiteral("  "), 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.row ? " with row" : " without row"));
        panel.SetFilterVisible(c.row);
        panel.SetHintText(c.text);
        EXPECT_EQ(panel.height(), c.height);
        EXPECT_EQ(panel.HintVisible(), c.hint);
        // isHidden tells whether the panel itself was hidden. isVisible would be false throughout,
        // because the panel hasn't been shown by the test.
        EXPECT_EQ(!panel.isHidden(), c.visible);
        EXPECT_EQ(panel.HintText(), c.text);
    }
    panel.SetFilterVisible(true);
    panel.SetHintText(QStringLiteral("Filtered"));
    // The warning look is hint style 2 of the strip and the normal one style 1, so the panel only
    // switches between styles the strip already has.
    panel.SetWarningStyle(true);
    EXPECT_EQ(panel.SpecialHint->HintStyle(), 2);
    panel.SetWarningStyle(false);
    EXPECT_EQ(panel.SpecialHint->HintStyle(), 1);

    // A click on the strip the owner handles keeps the filter; one it leaves shows all again.
    bool handle = true;
    int clicks = 0;
    // The handler answers through its argument: true means the owner dealt with the click, false
    // leaves it to the panel.
    panel.OnHintClick = [&](bool& handled) {
        ++clicks;
        handled = handle;
    };
    panel.SetFilterIndex(2);
    click(panel.SpecialHint->lblHint);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(panel.GetFilterIndex(), 2);
    handle = false;
    click(panel.SpecialHint->lblHint);
    EXPECT_EQ(clicks, 2);
    // Left unhandled, the click moved the filter from 2 to 7, the entry that shows all.
    EXPECT_EQ(panel.GetFilterIndex(), 7);

    // Theme: the row's gradient and the line below it.
    panel.resize(400, panel.height());
    panel.ApplyThemeColors(testTheme());
    const QImage image = render(panel);
    // Measured one pixel inside the row with a wider tolerance, as the gradient has already moved
    // a little away from its start colour there. The border line takes the first pixel row below
    // the filter row.
    EXPECT_TRUE(pixelIs(image, {panel.width() / 2, 1}, qc(testTheme().ThemeGradientStart), 20));
    EXPECT_TRUE(pixelIs(image, {panel.width() / 2, TframDataFilterPanel::kFilterRowHeight - 1}, qc(testTheme().ThemeGradientEnd), 20));
    EXPECT_TRUE(pixelIs(image, {panel.width() / 2, TframDataFilterPanel::kFilterRowHeight}, qc(testTheme().ThemeBorder)));
}

namespace {

// A picture list whose picture i is one flat colour that names i.
struct NumberedImages {
    // Publishes its own list through the global dmImages for as long as it lives. Tests declare it
    // before the widgets that take pictures from it, so that it is also destroyed after them.
    NumberedImages()
    {
        for (int i = 0; i < 100; ++i) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(colorOf(i));
            // Pictures are added in rising order, so the position in the list equals the number
            // coded in the colour.
            images.cximgl16x16.add(image);
        }
        dmImages = &images;
    }
    ~NumberedImages() { dmImages = nullptr; }
    // Red alone already tells the numbers apart, as it grows by 2 with each. Picture 79, for
    // example, is (158, 97, 107). Numbers above 127 would leave the valid range of a colour
    // channel; the list stops at 99.
    static QColor colorOf(int i) { return QColor(i * 2, 255 - i * 2, (i * 37) % 256); }
    // The index whose colour the centre of the icon has, or -1.
    static int indexOf(const QIcon& icon)
    {
        if (icon.isNull())
            return -1;
        // The centre pixel is compared exactly, so an icon that was blended or tinted gives -1 and
        // not a neighbouring number.
        const QColor c = icon.pixmap(16, 16).toImage().pixelColor(8, 8);
        for (int i = 0; i < 100; ++i)
            if (c == colorOf(i))
                return i;
        return -1;
    }
    TdmImages images{pv::IntfPtr<IPvLkImageResIntf>{}};
};

// Asks the style where the drop-down part of the button lies instead of assuming a width, which
// differs between styles. The option is filled by hand because the button's own initStyleOption is
// protected; the menu features have to be set, or the style may reserve no arrow area.
QPoint arrowPoint(QToolButton* button)
{
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    return button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, button).center();
}

} // namespace

TEST(CommonFrames, FilterPanelCommentStatusButtons)
{
    // Declared before the panel, because the status glyphs are taken from the global picture list.
    NumberedImages pictures;
    TframDataFilterPanel panel;
    panel.resize(500, panel.height());
    panel.show();
    // Article views use no statuses: nothing of the status buttons shows.
    EXPECT_TRUE(panel.cxbtnPostCommentStatus->isHidden());
    const auto bit = PvJCommentStatusBit;
    // One allowed status shows the button alone, as there is nothing to step to. The arrows and
    // the split drop-down appear only with several, and an empty set hides everything again.
    const struct {
        const char* what;
        TPvJCommentStatusSet set;
        bool button;
        bool arrows;
        QString caption; // empty: not checked
    } cases[] = {
        {"empty", 0, false, false, {}},
        {"pending only", bit(2), true, false, QStringLiteral("Pending")},
        {"spam only", bit(3), true, false, QStringLiteral("Spam")},
        {"all three", TPvJCommentStatusSet(bit(1) | bit(2) | bit(3)), true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel.SetCommentStatusSet(c.set);
        EXPECT_EQ(!panel.cxbtnPostCommentStatus->isHidden(), c.button);
        EXPECT_EQ(!panel.btnPreviousStatus->isHidden(), c.arrows);
        EXPECT_EQ(!panel.btnNextStatus->isHidden(), c.arrows);
        EXPECT_EQ(panel.cxbtnPostCommentStatus->popupMode() == QToolButton::MenuButtonPopup, c.arrows);
        if (!c.caption.isEmpty())
            EXPECT_EQ(panel.cxbtnPostCommentStatus->text(), c.caption);
    }

    // Captions and glyphs of the three statuses; other values change nothing.
    const struct {
        int status;
        QString caption;
        int image;
    } looks[] = {{1, QStringLiteral("Approved"), 79}, {2, QStringLiteral("Pending"), 88}, {3, QStringLiteral("Spam"), 82}};
    for (const auto& l : looks) {
        panel.SetCommentStatus(l.status);
        EXPECT_EQ(panel.cxbtnPostCommentStatus->text(), l.caption);
        EXPECT_EQ(NumberedImages::indexOf(panel.cxbtnPostCommentStatus->icon()), l.image) << l.status;
    }
    // The 7 is ignored, so status 3 from the last pass of the loop above remains.
    panel.SetCommentStatus(7);
    EXPECT_EQ(panel.CommentStatus(), 3);
    EXPECT_EQ(panel.cxbtnPostCommentStatus->text(), QStringLiteral("Spam"));

    // The arrows step through the allowed statuses, wrapping, and tell the owner.
    panel.SetCommentStatusSet(TPvJCommentStatusSet(bit(1) | bit(3)));
    panel.SetCommentStatus(1);
    EXPECT_EQ(panel.btnNextStatus->toolTip(), QStringLiteral("Switch to \"Spam\""));
    QList<int> changes;
    // Assigned after the starting status was set, so that only the steps made with the arrows are
    // recorded.
    panel.OnStatusChange = [&](int s) { changes << s; };
    panel.btnNextStatus->click();
    EXPECT_EQ(panel.cxbtnPostCommentStatus->text(), QStringLiteral("Spam"));
    panel.btnNextStatus->click();
    panel.btnPreviousStatus->click();
    // With 1 and 3 allowed, next goes from 1 to 3, next wraps from 3 to 1, and previous wraps from
    // 1 back to 3. Status 2 is skipped each time.
    EXPECT_EQ(changes, (QList<int>{3, 1, 3}));
    EXPECT_EQ(panel.btnPreviousStatus->toolTip(), QStringLiteral("Switch to \"Approved\""));

    // The drop-down part asks the owner once until it is re-armed; the button's own menu never opens.
    QList<QPoint> drops;
    panel.OnStatusDropDown = [&](QPoint at, TPvJCommentStatusSet set) {
        drops << at;
        EXPECT_EQ(set, TPvJCommentStatusSet(bit(1) | bit(3)));
    };
    // The layout has to settle first, since both the corner and the arrow position are computed
    // from the button's geometry.
    QApplication::processEvents();
    QToolButton* button = panel.cxbtnPostCommentStatus;
    const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
    click(button, arrowPoint(button));
    // The second click comes without a reset in between and must not ask again, so the list below
    // holds a single point: the lower left corner of the button on screen.
    click(button, arrowPoint(button));
    EXPECT_EQ(drops, QList<QPoint>{corner});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Stands for the owner having closed its own menu; from here on the next click on the arrow
    // asks again.
    panel.ResetStatusDropDown();
    click(button, arrowPoint(button));
    EXPECT_EQ(drops.size(), 2);
    EXPECT_EQ(changes.size(), 3) << "the drop-down changes no status";
}

TEST(CommonFrames, CommentStatusStepsWrapOverTheAllowedSet)
{
    const auto bit = PvJCommentStatusBit;
    const TPvJCommentStatusSet all = bit(1) | bit(2) | bit(3);
    // Stepping skips statuses outside the set: from 1 with only 1 and 3 allowed, both directions
    // arrive at 3. From 0, which is no status, next gives the lowest and previous the highest. A
    // single allowed status leads back to itself, and an empty set returns the starting value
    // unchanged.
    const struct {
        TPvJCommentStatusSet set;
        int from, next, previous;
    } cases[] = {
        {all, 1, 2, 3}, {all, 3, 1, 2}, {all, 0, 1, 3}, {TPvJCommentStatusSet(bit(1) | bit(3)), 1, 3, 3},
        {bit(2), 2, 2, 2}, {0, 2, 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TframDataFilterPanel::NextCommentStatus(c.set, c.from), c.next) << int(c.set) << " from " << c.from;
        EXPECT_EQ(TframDataFilterPanel::PreviousCommentStatus(c.set, c.from), c.previous) << int(c.set) << " from " << c.from;
    }
}

TEST(CommonFrames, StatusTreeShowsThePictureOfEachKind)
{
    // Has to exist before the frame is bound, since the tree takes its icons from the global
    // picture list.
    NumberedImages pictures;
    TdmArticleStatusView data;
    // The frame reads its data through this global. The inner block destroys the frame before the
    // pointer is cleared and the data goes away.
    dmArticleStatusView = &data;
    {
        TframArticleStatus frame;
        frame.BindData();
        QAbstractItemModel* model = frame.Tree()->model();
        // Keeps one picture for each type; a later node of the same type overwrites the earlier
        // one.
        QMap<int, int> imageOfType;
        // The function calls itself through the reference it captures, which is why it is a
        // std::function with a name and not an auto lambda.
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex index = model->index(r, 0, parent);
                // The type of a node is kept in column 1 of its row, while the icon belongs to
                // column 0.
                const int type = model->index(r, 1, parent).data().toInt();
                imageOfType[type] = NumberedImages::indexOf(index.data(Qt::DecorationRole).value<QIcon>());
                walk(index);
            }
        };
        walk({});
        // The whole map is compared, so a kind that is missing from the tree or turns up
        // unexpectedly fails as well as a wrong picture. Type 2 isn't listed because no node of
        // the tree has it.
        const QMap<int, int> expected{{0, 52}, {1, 59}, {3, 33}, {4, 66}, {5, 65}, {6, 0}, {7, 39}};
        EXPECT_EQ(imageOfType, expected);
    }
    dmArticleStatusView = nullptr;
}
