// The view-controller framework: events, the view list's ownership rules and frame placement.
#include "core/ui/PvQjViewController.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Counts its own destruction and how often its value was asked.
struct CountingView : TPvQjCustomViewController {
    // Counter owned by the test; it must outlive the view, whose destructor adds to it.
    int* destroyed;
    int asked = 0;
    explicit CountingView(int* d) : destroyed(d) {}
    ~CountingView() override { ++*destroyed; }
    int GetSelectedValue() override
    {
        ++asked;
        return 42;
    }
};

} // namespace

TEST(ViewController, EventsFireOnlyWhenAssigned)
{
    int destroyed = 0;
    CountingView view(&destroyed);
    view.DoSelectionChanged();
    view.DoBeginUpdate();
    view.DoEndUpdate();
    // DoSelectionChanged() asks for the value only when a handler will receive it.
    EXPECT_EQ(view.asked, 0);
    QList<int> values;
    int updates = 0;
    view.OnSelectionChanged = [&](int v) { values << v; };
    view.OnBeginUpdate = [&] { ++updates; };
    // Adding 10 here and 1 above makes a total of 11 mean one call of each.
    view.OnEndUpdate = [&] { updates += 10; };
    view.DoSelectionChanged();
    view.DoBeginUpdate();
    view.DoEndUpdate();
    EXPECT_EQ(values, QList<int>{42});
    EXPECT_EQ(updates, 11);
    EXPECT_FALSE(view.Active);
}

// Adding gives the new index, and removing gives the index the view had, or -1 when it was not
// listed. Removing frees the view in both cases, so a pointer passed to RemoveController() must
// not be used again.
TEST(ViewController, ListFreesOnlyThroughRemove)
{
    int destroyed = 0;
    auto* kept = new CountingView(&destroyed);
    {
        TPvQjViewListController list;
        EXPECT_EQ(list.AddController(kept), 0);
        EXPECT_EQ(list.AddController(new CountingView(&destroyed)), 1);
        EXPECT_EQ(list.RemoveController(list.Item(1)), 1);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(list.RemoveController(new CountingView(&destroyed)), -1); // freed all the same
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(list.RemoveController(nullptr), -1);
        EXPECT_EQ(list.Count(), 1);
    }
    EXPECT_EQ(destroyed, 2); // the list's end frees nothing
    // Still in the list when that ended, so the test frees it itself.
    delete kept;
}

TEST(ViewController, FrameControlPlacesItsFrame)
{
    TPvQjFrameControl empty;
    QWidget group;
    empty.SetParentControl(&group); // nothing to place
    empty.SetAlign(5);
    EXPECT_EQ(empty.GetWidth(), 0);

    // Declared after group and so destroyed before it; group, as the label's parent widget,
    // deletes the label if it still exists.
    TPvQjFrameControl control;
    auto* frame = new QLabel(QStringLiteral("navigation"));
    control.Frame = frame;
    control.SetParentControl(&group);
    control.SetAlign(5);
    EXPECT_EQ(frame->parentWidget(), &group);
    group.resize(200, 300);
    group.show();
    control.SetWidth(120);
    EXPECT_EQ(control.GetWidth(), 120);
}
