// The photo tag tree over the real photo store: built-in sets, "My Tags" coming and going, ids,
// letter case, refusals, the name and type filters and the pickers' own copies.
#include "PhotosFixture.h"

#include "platform/data/DataCursor.h"

using photostest::PhotosModule;

namespace {

// Most tests write names into the store first and then call RefreshTags, because storeTags goes
// past the tag module and the tree's rows are filled by the refresh. Tests that call AddTag or
// DeleteTag on the module check both ends: rows() for what a view shows and storedTags() for what
// was really saved.
class PhotoTagData : public PhotosModule {
protected:
    IPvQjDBTaskPhoto* store() { return album->PhotoStore.get(); }

    // A refused name fails the test but leaves only this helper, since ASSERT_TRUE returns from
    // the function it stands in. That is also why the helper has to return void.
    void storeTags(std::initializer_list<const char*> names)
    {
        TPvQjExecResultRec r;
        for (const char* name : names)
            ASSERT_TRUE(store()->AddTag(QString::fromUtf8(name), r)) << name << " " << r.Message.toStdString();
    }
    // Sorted without regard to case, so that expectations don't depend on the order in which the
    // store hands out its tags.
    QStringList storedTags()
    {
        TPvQjExecResultRec r;
        QStringList out;
        for (const TPvLkTagInfoRec& t : store()->GetTags(r))
            out << t.Name;
        out.sort(Qt::CaseInsensitive);
        return out;
    }
    // "name:type" of the rows a cursor shows, in its order.
    static QStringList rows(pv::DataCursor& c)
    {
        QStringList out;
        // The walk below moves the cursor, so the current row is noted by its id and returned to
        // afterwards; otherwise listing the rows would shift the focus that the tests check. An
        // empty cursor has no row to note, hence kNoRow.
        const pv::RowId at = c.isEmpty() ? pv::kNoRow : c.currentRow();
        for (c.first(); !c.eof(); c.next())
            out << QStringLiteral("%1:%2").arg(c.asString(QStringLiteral("TagName"))).arg(c.asInteger(QStringLiteral("TagType")));
        if (at != pv::kNoRow)
            c.gotoRow(at);
        return out;
    }
    // Cuts each "name:type" at its first colon, so "Beach:15" gives "Beach". A test tag with a
    // colon in its own name would come back shortened.
    static QStringList names(pv::DataCursor& c)
    {
        QStringList out;
        for (const QString& row : rows(c))
            out << row.section(QLatin1Char(':'), 0, 0);
        return out;
    }
    int idOf(const QString& name) { return tags->FindUserTagId(name); }
};

// What the tree holds with no user tags, in the order a view shows it. The comparisons are
// ordered, so a test expecting more rows appends them: kBuiltIns plus "My Tags:14" and then the
// user tags with type 15.
const QStringList kBuiltIns{QStringLiteral("Jotara:0"), QStringLiteral("All Photos:5"), QStringLiteral("Shared:8"), QStringLiteral("Private:11")};

TEST_F(PhotoTagData, MyTagsExistsExactlyWhileAUserTagDoes)
{
    tags->RefreshTags();
    auto* view = tags->NewController(true);
    EXPECT_EQ(rows(view->DataSource()), kBuiltIns);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    int id = 0;
    // The blanks around the name are dropped before it is stored: "  Beach " is expected as
    // "Beach" in both the rows and the store, and the delete further down uses that trimmed name.
    // The first user tag brings two rows, its parent "My Tags" and itself.
    tags->AddTag(QStringLiteral("  Beach "), PvPhotoTagType::UserTag, id, false);
    EXPECT_GT(id, 0);
    EXPECT_EQ(rows(view->DataSource()), (kBuiltIns + QStringList{QStringLiteral("My Tags:14"), QStringLiteral("Beach:15")}));
    EXPECT_EQ(storedTags(), QStringList{QStringLiteral("Beach")});
    EXPECT_TRUE(tags->HasTag(id));

    tags->DeleteTag(PvPhotoTagType::UserTag, QStringLiteral("Beach"));
    EXPECT_EQ(rows(view->DataSource()), kBuiltIns);
    EXPECT_TRUE(storedTags().isEmpty());
    EXPECT_FALSE(tags->HasTag(id));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(PhotoTagData, IdsContinueAcrossRefreshes)
{
    storeTags({"Beach", "Sunset", "Family"});
    tags->RefreshTags();
    tags->RefreshTags();
    QList<int> ids{idOf(QStringLiteral("Beach")), idOf(QStringLiteral("Family")), idOf(QStringLiteral("Sunset"))};
    // Only the set of ids matters, not which name got which, so they are sorted before being
    // compared.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{4, 5, 6}));
    // Each refresh starts over: one row per tag, one "My Tags".
    EXPECT_EQ(tags->cdsPhotoTagTable->rowCount(), 4 + 1 + 3);
}

TEST_F(PhotoTagData, OneSpellingPerNameIgnoringCase)
{
    tags->RefreshTags();
    int first = 0;
    tags->AddTag(QStringLiteral("Sunset"), PvPhotoTagType::UserTag, first, false);
    ASSERT_GT(first, 0);
    // Each spelling differs from "Sunset" only in case or outer blanks and must give back the
    // first id instead of making a new tag.
    for (const char* spelling : {"SUNSET", "sunset", " sUnSeT "}) {
        // Starts at 0 on each pass, so a call that leaves the id untouched fails the comparison
        // with first, which is above 0.
        int again = 0;
        tags->AddTag(QString::fromUtf8(spelling), PvPhotoTagType::UserTag, again, false);
        EXPECT_EQ(again, first) << spelling;
    }
    // The store was not asked again: it would have refused with a message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedTags(), QStringList{QStringLiteral("Sunset")});
    // Four built-in rows plus "My Tags" and the single "Sunset": six rows, where a second spelling
    // let in would make seven.
    EXPECT_EQ(tags->cdsPhotoTagTable->rowCount(), 4 + 2);
}

TEST_F(PhotoTagData, RefusedNamesChangeNothing)
{
    tags->RefreshTags();
    auto* view = tags->NewController(true);
    struct Case {
        QString name;
        int type;
        bool added;
        bool reason; // the store's reason is shown
    };
    // The first two names sit on either side of the length limit: 50 characters pass and 51 are
    // refused by the store with its reason. A blank name and a type other than UserTag are turned
    // away without any message.
    const Case cases[] = {
        {QString(50, QLatin1Char('a')), PvPhotoTagType::UserTag, true, false},
        {QString(51, QLatin1Char('b')), PvPhotoTagType::UserTag, false, true},
        {QStringLiteral("   "), PvPhotoTagType::UserTag, false, false},
        {QStringLiteral("Sets"), PvPhotoTagType::AllPhotos, false, false}, // only user tags are added
    };
    for (const Case& c : cases) {
        messages.clear();
        // Taken anew for each case because the first one succeeds and adds two rows, "My Tags" and
        // the tag, which the later refusals must leave in place.
        const QStringList before = rows(view->DataSource());
        // Begins at -1, a value that is neither success nor refusal. A refused add therefore has
        // to write 0 itself; leaving the variable alone would fail the second check below.
        int id = -1;
        tags->AddTag(c.name, c.type, id, false);
        EXPECT_EQ(id > 0, c.added) << c.name.toStdString();
        EXPECT_EQ(id == 0, !c.added) << c.name.toStdString();
        EXPECT_EQ(messages.size(), c.reason ? 1 : 0) << c.name.toStdString();
        if (!c.added)
            EXPECT_EQ(rows(view->DataSource()), before) << c.name.toStdString();
    }
    EXPECT_EQ(storedTags(), QStringList{QString(50, QLatin1Char('a'))});

    // Deleting a tag the store does not have shows its reason and keeps the rows.
    messages.clear();
    const QStringList before = rows(view->DataSource());
    tags->DeleteTag(PvPhotoTagType::UserTag, QStringLiteral("Nowhere"));
    EXPECT_EQ(rows(view->DataSource()), before);
}

TEST_F(PhotoTagData, BuiltInNodesNeverGoEvenWhenAUserTagSharesTheirName)
{
    storeTags({"All Photos", "Shared"});
    tags->RefreshTags();
    // The type decides what a delete aims at, not the name. Both calls name a built-in type
    // together with a text that a user tag also bears, and neither the built-in node nor the user
    // tag of that name may go.
    tags->DeleteTag(PvPhotoTagType::AllPhotos, QStringLiteral("All Photos"));
    tags->DeleteTag(PvPhotoTagType::Shared, QStringLiteral("Shared"));
    auto* view = tags->NewController(true);
    EXPECT_EQ(rows(view->DataSource()), (kBuiltIns + QStringList{QStringLiteral("My Tags:14"), QStringLiteral("All Photos:15"),
                                                                 QStringLiteral("Shared:15")}));
    EXPECT_EQ(storedTags().size(), 2);
}

TEST_F(PhotoTagData, NameFilterMatchesPartsIgnoringCaseAndNeverParsesTheText)
{
    storeTags({"Sunset", "sunny", "Beach", "O'Brien", "50% off"});
    tags->RefreshTags();
    auto* view = tags->NewController(true);
    // Leaves just the user tags in view, so built-in names can't mix with the filter's matches.
    // "Shared" and "Private", for example, never need to be listed in the cases.
    view->ShowAllTags(false);
    struct Case {
        const char* text;
        QStringList shown;
    };
    // The last three texts would behave differently if the filter were built as an expression: "%"
    // and "*" could act as wildcards, and the quoted text could turn into a condition true for all
    // five tags. Taken literally, "%" finds just "50% off" and the other two find nothing. Empty
    // text lifts the filter.
    const Case cases[] = {
        {"sun", {QStringLiteral("sunny"), QStringLiteral("Sunset")}},
        {"SUN", {QStringLiteral("sunny"), QStringLiteral("Sunset")}},
        {"", {QStringLiteral("50% off"), QStringLiteral("Beach"), QStringLiteral("O'Brien"), QStringLiteral("sunny"), QStringLiteral("Sunset")}},
        {"o'b", {QStringLiteral("O'Brien")}},
        {"%", {QStringLiteral("50% off")}},
        {"' or TagType = 15 or '", {}},
        {"*", {}},
    };
    for (const Case& c : cases) {
        view->SetNameFilter(QString::fromUtf8(c.text));
        QStringList shown = names(view->DataSource());
        // The order of rows is not under test here, so the names are sorted the way the expected
        // lists are written.
        shown.sort(Qt::CaseInsensitive);
        EXPECT_EQ(shown, c.shown) << c.text;
    }
}

TEST_F(PhotoTagData, TypeMasksAndUserTagsOnly)
{
    storeTags({"Beach"});
    tags->RefreshTags();
    auto* view = tags->NewController(true);
    struct Case {
        std::uint16_t mask;
        QStringList shown;
    };
    // The order of the cases matters: the zero mask is expected to show what the case before it
    // left, so it must follow kRootAndSets. The first mask hides "Jotara" and "Beach" but keeps
    // their neighbours, "My Tags" included.
    const Case cases[] = {
        {PvPhotoTagType::kRootAndUserTags, {QStringLiteral("All Photos"), QStringLiteral("Shared"), QStringLiteral("Private"), QStringLiteral("My Tags")}},
        {PvPhotoTagType::kRootAndSets, {QStringLiteral("Beach")}},
        {0, {QStringLiteral("Beach")}}, // a zero mask keeps the filter
    };
    for (const Case& c : cases) {
        view->ExcludeTagTypes(c.mask);
        EXPECT_EQ(names(view->DataSource()), c.shown) << c.mask;
    }
    view->ShowAllTags(true);
    // ShowAllTags(true) also lifts the mask set above: four built-in nodes, "My Tags" and "Beach"
    // make six.
    EXPECT_EQ(names(view->DataSource()).size(), 6);
    view->ShowAllTags(false);
    EXPECT_EQ(names(view->DataSource()), QStringList{QStringLiteral("Beach")});
}

TEST_F(PhotoTagData, PickersKeepTheirOwnTicksThroughAddsDeletesAndRefreshes)
{
    storeTags({"Beach", "Sunset"});
    tags->RefreshTags();
    // The argument chooses between the shared rows (true) and a copy of the picker's own (false).
    // Two copies are needed to show that ticks stay apart while adds, deletes and refreshes reach
    // both.
    auto* shared = tags->NewController(true);
    auto* picker = tags->NewController(false);
    auto* other = tags->NewController(false);

    // Ticks of one picker touch nobody else; SetSelectedTags compares names exactly.
    picker->SetSelectedTags({{QStringLiteral("Beach"), 15}, {QStringLiteral("sunset"), 15}});
    TPvLkTagInfoArray ticked;
    picker->GetSelectedTags(ticked);
    // "sunset" finds no match for the stored "Sunset", so of the two names asked for only "Beach"
    // is ticked.
    ASSERT_EQ(ticked.size(), 1);
    EXPECT_EQ(ticked[0].Name, QStringLiteral("Beach"));
    for (auto* c : {shared, other}) {
        TPvLkTagInfoArray none;
        c->GetSelectedTags(none);
        EXPECT_TRUE(none.isEmpty());
    }

    // A tag added through one picker reaches every copy, ticked only where asked, and focused.
    const int id = picker->AddUserTag(QStringLiteral(" Mountains "), true);
    ASSERT_GT(id, 0);
    EXPECT_EQ(picker->GetFocusedTagName(), QStringLiteral("Mountains"));
    EXPECT_TRUE(picker->GetFocusedSelection());
    // The id returned by one picker finds the same tag in another picker's copy, so ids hold
    // across copies.
    EXPECT_TRUE(other->FocusTag(id));
    EXPECT_FALSE(other->GetFocusedSelection());
    // Focusing by name ignores case, unlike SetSelectedTags above.
    EXPECT_TRUE(shared->FocusTagByType(PvPhotoTagType::UserTag, QStringLiteral("MOUNTAINS")));

    // A refresh gives copies the store's rows once, with their ticks kept.
    tags->RefreshTags();
    // Equal lists show that the refresh neither doubled the copy's rows nor dropped any, with
    // "Mountains" coming back from the store like the rest.
    EXPECT_EQ(rows(picker->DataSource()), rows(shared->DataSource()));
    ticked.clear();
    picker->GetSelectedTags(ticked);
    QStringList tickedNames;
    for (const auto& t : ticked)
        tickedNames << t.Name;
    tickedNames.sort();
    EXPECT_EQ(tickedNames, (QStringList{QStringLiteral("Beach"), QStringLiteral("Mountains")}));

    // A delete reaches the copies; the last user tag takes "My Tags" along everywhere.
    for (const char* name : {"Beach", "Sunset", "Mountains"})
        tags->DeleteTag(PvPhotoTagType::UserTag, QString::fromUtf8(name));
    for (auto* c : {shared, picker, other})
        EXPECT_EQ(rows(c->DataSource()), kBuiltIns);
    tags->RemoveController(picker);
    tags->RemoveController(other);
}

TEST_F(PhotoTagData, FocusSurvivesUpdatesAndTogglingTicksOnlyUserTags)
{
    storeTags({"Beach"});
    tags->RefreshTags();
    auto* view = tags->NewController(false);
    // A built-in node is found by its type alone, so the name may stay empty.
    ASSERT_TRUE(view->FocusTagByType(PvPhotoTagType::Shared, QString()));
    int id = 0;
    tags->AddTag(QStringLiteral("Zoo"), PvPhotoTagType::UserTag, id, false);
    EXPECT_EQ(view->GetFocusedTagName(), QStringLiteral("Shared")); // the module's add keeps the view's focus
    view->ToggleFocusedSelection();
    EXPECT_FALSE(view->GetFocusedSelection());

    ASSERT_TRUE(view->FocusTag(id));
    // The tag was added without a tick, so one toggle ticks it. The same call on "Shared" above
    // had no effect.
    view->ToggleFocusedSelection();
    EXPECT_TRUE(view->GetFocusedSelection());
    // The focused tag goes: the first row takes the focus.
    tags->DeleteTag(PvPhotoTagType::UserTag, QStringLiteral("Zoo"));
    EXPECT_EQ(view->GetFocusedTagName(), QStringLiteral("Jotara"));
}

} // namespace
