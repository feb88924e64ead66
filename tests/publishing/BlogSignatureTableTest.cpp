// The signature table: which entries are offered, ids to table places, the home-page address every
// signature carries, and the saved choice in section "General" of the application options file.
#include "common/TestSupport.h"
#include "core/PvQjFileDataUtils.h"
#include "publishing/PvJBlogSignature.h"

#include <gtest/gtest.h>

namespace {

// Each test has its own options file in a temporary folder, which does not exist until something
// is written. Tables are built from the path, so a second table on the same path shows what was
// really saved.
class BlogSignatureTable : public ::testing::Test {
protected:
    QString options() const { return folder.file(QStringLiteral("AppOption.ini")); }
    void setHomePage(const QString& address)
    {
        TPvQjFileDataUtilsAppOptions(options()).WriteString(QStringLiteral("Services"), QStringLiteral("HomePageAddress"), address);
    }

    pvtest::TempFolder folder;
};

TEST_F(BlogSignatureTable, IdsFindTheirPlaceInTheFixedOrder)
{
    const TPvJBlogSignature table(options());
    struct Case {
        int id;
        int index;
    };
    // Ids are not places: 10 stands first, so 1 to 9 keep their own number as place and 11 to 37
    // sit one lower, as 11 at 10 and 37 at 36. Ids outside the table, 0 included, give -1.
    const Case cases[] = {{-1, -1}, {1, 1}, {10, 0}, {2, 2}, {9, 9}, {11, 10}, {37, 36}, {0, -1}, {38, -1}, {-5, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(table.IndexOfId(c.id), c.index) << c.id;
    // Going from place to id and back must end at the same place, which also proves that no id
    // occurs twice.
    for (int i = 0; i < TPvJBlogSignature::kCount; ++i)
        EXPECT_EQ(table.IndexOfId(table.GetSignature(i).Id), i) << i;
}

TEST_F(BlogSignatureTable, OnlyEntriesWithATextAreOfferedAndEachCarriesTheHomePage)
{
    struct Case {
        const char* name;
        const char* stored; // nullptr: not set
        const char* address;
    };
    // The order of the cases matters: the first needs a file without an address, and what the
    // second writes stays there.
    const Case cases[] = {
        {"not configured", nullptr, ""},
        {"configured, blanks dropped", "  https://jotara.example/  ", "https://jotara.example/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            setHomePage(QString::fromLatin1(c.stored));
        const TPvJBlogSignature table(options());
        TPvJBlogSignatureArray list;
        // One blank record is already in the list, so the two offered entries land at 1 and 2 and
        // the size is 3.
        list.append(TPvJBlogSignatureRec{}); // the list is appended to
        table.ListSignatures(list);
        ASSERT_EQ(list.size(), 3);
        const QString address = QString::fromLatin1(c.address);
        EXPECT_EQ(list[1].Id, 10);
        EXPECT_EQ(list[1].Text1, QStringLiteral("[Random 2]"));
        EXPECT_EQ(list[1].Size, 2);
        EXPECT_EQ(list[1].Text3, address);
        EXPECT_EQ(list[2].Id, 1);
        EXPECT_EQ(list[2].Text1, QStringLiteral("[Random]"));
        EXPECT_EQ(list[2].Size, 1);
        EXPECT_EQ(list[2].Text3, address);

        // Place 5 has no text, so it is not offered, yet it can be fetched and carries the
        // address. A place outside the table gives a blank record with id 0 and not even the
        // address.
        const TPvJBlogSignatureRec silent = table.GetSignature(5);
        EXPECT_EQ(silent.Id, 5);
        EXPECT_TRUE(silent.Text1.isEmpty());
        EXPECT_EQ(silent.Size, 1);
        EXPECT_EQ(silent.Text3, address);
        for (int outside : {-1, TPvJBlogSignature::kCount}) {
            const TPvJBlogSignatureRec none = table.GetSignature(outside);
            EXPECT_EQ(none.Id, 0);
            EXPECT_TRUE(none.Text3.isEmpty());
        }
    }
}

TEST_F(BlogSignatureTable, TheChoiceIsSavedUnderGeneralAndReadBack)
{
    TPvJBlogSignature table(options());
    EXPECT_EQ(table.GetSavedSignatureId(), -1);
    EXPECT_EQ(table.GetSavedIconSize(), 0);
    struct Case {
        int index;
        int iconSize;
        int savedId;
        int savedSize;
    };
    // The index is saved as an id: place 0 becomes 10 and place 12 becomes 13, while -1 and 40 are
    // outside and save -1. Icon sizes keep their low seven bits, so 130 becomes 2 and -1 becomes
    // 127.
    const Case cases[] = {{1, 3, 1, 3}, {0, 130, 10, 2}, {-1, 127, -1, 127}, {40, 0, -1, 0}, {12, -1, 13, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        table.SaveSignatureChoice(c.index);
        table.SaveIconSize(c.iconSize);
        const TPvJBlogSignature again(options());
        EXPECT_EQ(again.GetSavedSignatureId(), c.savedId);
        EXPECT_EQ(again.GetSavedIconSize(), c.savedSize);
        EXPECT_EQ(again.IndexOfId(again.GetSavedSignatureId()), c.savedId == -1 ? -1 : c.index);
        const TPvQjFileDataUtilsAppOptions file(options());
        // The fallback of 99 is none of the expected values, so a key that was never written
        // cannot pass.
        EXPECT_EQ(file.ReadInteger(QStringLiteral("General"), QStringLiteral("BlogSignatureId"), 99), c.savedId);
        EXPECT_EQ(file.ReadInteger(QStringLiteral("General"), QStringLiteral("BlogSignatureIconSize"), 99), c.savedSize);
    }
    // a size stored by hand beyond the mask is read masked
    TPvQjFileDataUtilsAppOptions(options()).WriteInteger(QStringLiteral("General"), QStringLiteral("BlogSignatureIconSize"), 129);
    // 129 without its eighth bit is 1. The table was built before this write, so the value is read
    // from the file at the call.
    EXPECT_EQ(table.GetSavedIconSize(), 1);
}

} // namespace
