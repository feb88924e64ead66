/*
 * Checks how tag providers get from a process-wide source callback into the cursor of
 * TdmTagProvider, and from there into the option tables of a database. The source is static state
 * shared by the tests, so ProviderList installs it for one scope and empties it again when the
 * scope ends. The cursor tests work without a database. The other two sign in to a temporary one
 * and read the stored rows back with SQL, once with both provider sources set and once with
 * neither.
 */
#include "DbTestSupport.h"

#include "core/db/dmOptions.h"
#include "core/db/dmTagProvider.h"
#include "platform/data/DataCursor.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Installs a provider list for the scope of a test (none afterwards).
struct ProviderList {
    explicit ProviderList(TPvLkTagProviderArray list)
    {
        // The callback holds its own copy of the list, so it stays valid after the constructor's
        // argument is gone.
        TdmTagProvider::SetProviderSource([list](TPvLkTagProviderArray& out) { out = list; });
    }
    ~ProviderList() { TdmTagProvider::SetProviderSource({}); }
};

// The rows are deliberately out of name order. Sorted by name, the ids 30, 10, 20 become 30, 20,
// 10, which differs from both the input order and ascending ids.
TPvLkTagProviderArray threeProviders()
{
    return {{30, QStringLiteral("Alpha"), QStringLiteral("https://a.test/tag/%s"), QStringLiteral("Alpha tags")},
            {10, QStringLiteral("Zeta"), QStringLiteral("https://z.test/t/%s"), QStringLiteral("Zeta")},
            {20, QStringLiteral("Mid"), QStringLiteral("https://m.test/%s"), QString()}};
}

} // namespace

TEST(TagProvider, WithoutProvidersNothingIsLoaded)
{
    // A source left behind by another test would make the rest of this test meaningless, so stop
    // here.
    ASSERT_FALSE(TdmTagProvider::HasProviderSource());
    TdmTagProvider providers;
    EXPECT_TRUE(providers.cdsTagProviders().isEmpty());
    providers.ShowAllProviders();
    // The 5 must survive: with no providers the call adds nothing, and it does not clear the
    // caller's list either.
    TPvLkIntegerArray ids{5};
    providers.GetShownProviderIds(ids);
    EXPECT_EQ(ids, (TPvLkIntegerArray{5}));
}

TEST(TagProvider, ShownIdsComeInNameOrder)
{
    ProviderList list(threeProviders());
    TdmTagProvider providers;
    // A reference to the object's own cursor, so the position left by the calls on providers below
    // can be seen through it.
    pv::DataCursor& c = providers.cdsTagProviders();
    ASSERT_EQ(c.recordCount(), 3);
    EXPECT_EQ(c.asString(QStringLiteral("Name")), QStringLiteral("Alpha")); // first row by name
    EXPECT_EQ(c.asString(QStringLiteral("TagLink")), QStringLiteral("https://a.test/tag/%s"));
    EXPECT_EQ(c.asString(QStringLiteral("TagCaption")), QStringLiteral("Alpha tags"));

    TPvLkIntegerArray ids;
    providers.GetShownProviderIds(ids);
    EXPECT_TRUE(ids.isEmpty()); // loaded hidden

    EXPECT_TRUE(c.eof()); // the scan ends past the last row
    c.first();
    c.next(); // on "Mid": showing all keeps the current row
    providers.ShowAllProviders();
    EXPECT_EQ(c.asString(QStringLiteral("Name")), QStringLiteral("Mid"));
    ids = {1};
    providers.GetShownProviderIds(ids); // appends
    EXPECT_EQ(ids, (TPvLkIntegerArray{1, 30, 20, 10}));

    providers.SetAllShown(false);
    ids.clear();
    providers.GetShownProviderIds(ids);
    EXPECT_TRUE(ids.isEmpty());
}

TEST(TagProvider, DefaultOptionsStoreEveryProviderAndThePingChoice)
{
    // A new database at the version that installs the defaults.
    ProviderList list(threeProviders());
    TdmOptions::SetPingProviderIdsSource([](TPvLkIntegerArray& ids) { ids << 4 << 2; });
    // A destructor does the reset, so it also happens when an ASSERT leaves the test early.
    struct Reset {
        ~Reset() { TdmOptions::SetPingProviderIdsSource({}); }
    } reset;

    TempDatabase file(18);
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    // The template may have been built without the lists; install them again on this copy.
    db->Execute(QStringLiteral("delete from PV_QZJ_TAG_PROVIDER_OPTION"));
    db->Execute(QStringLiteral("delete from PV_QZJ_PING_PROVIDER_OPTION"));
    // Two codes are removed and a third is changed, which tells filling gaps apart from
    // overwriting: FONTSIZE must still be 77 at the end.
    db->Execute(QStringLiteral("delete from PV_QZJ_OPTIONS where PQZJO_CODE in ('USEHTTP', 'NOTE_MERGE')"));
    db->Execute(QStringLiteral("update PV_QZJ_OPTIONS set PQZJO_VALUE = 77 where PQZJO_CODE = 'FONTSIZE'"));
    db->Commit();
    TdmOptions::InstallDefaultOptions(*db);

    const QString c = db->connectionName();
    // Ordering by the row id shows the order of insertion, which is the providers' name order.
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJTPO_PROVIDER_ID from PV_QZJ_TAG_PROVIDER_OPTION order by PQZJTPO_ID")),
              (QStringList{QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("10")}));
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJPPO_PROVIDER_ID from PV_QZJ_PING_PROVIDER_OPTION order by PQZJPPO_ID")),
              (QStringList{QStringLiteral("4"), QStringLiteral("2")}));
    // Missing codes come back, present ones keep their value, none is doubled.
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJO_CODE || '=' || PQZJO_VALUE from PV_QZJ_OPTIONS "
                                          "where PQZJO_CODE in ('USEHTTP', 'NOTE_MERGE', 'FONTSIZE') order by 1")),
              (QStringList{QStringLiteral("FONTSIZE=77"), QStringLiteral("NOTE_MERGE=1"), QStringLiteral("USEHTTP=0")}));
    // A code stored twice would make the total larger than the distinct count, for example 41 - 40
    // = 1.
    EXPECT_EQ(queryRows(c, QStringLiteral("select count(*) - count(distinct PQZJO_CODE) from PV_QZJ_OPTIONS")),
              QStringList{QStringLiteral("0")});
    db->CloseDatabase();
}

TEST(TagProvider, NewDatabaseWithoutProviderListsStoresNone)
{
    // Sets no source itself, so it relies on the other tests having cleared theirs.
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    EXPECT_EQ(queryRows(db->connectionName(), QStringLiteral("select count(*) from PV_QZJ_TAG_PROVIDER_OPTION")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(queryRows(db->connectionName(), QStringLiteral("select count(*) from PV_QZJ_PING_PROVIDER_OPTION")),
              QStringList{QStringLiteral("0")});
    db->CloseDatabase();
}
