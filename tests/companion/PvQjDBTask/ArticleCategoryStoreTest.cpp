// The user's own categories in the article store: the order of adding, trimmed names, a known name
// (letter case aside) giving its id, refused names, deletes of unknown ids, and entries losing a
// deleted category.
#include "core/db/DbTestSupport.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Gives each test a database file of its own, signed in and without categories. add and listed go
// through the same store object, so what one writes the other reads back.
class ArticleCategoryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the seeded categories each test names its own.
        ASSERT_EQ(executeOnFile(file.path(), QStringLiteral("delete from PV_QZJ_ARTICLE_CATEGORY_VIEW")), QString());
        // The order matters: the seeded categories are deleted directly in the file before the
        // task opens it, and the article store is taken from the task only after a successful
        // sign-in.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        pvtest::addUnfiledCollection(file.path());
        store = task->Article();
    }
    // Returns the category's id, new or already known, or 0 when the name is refused, in which
    // case r holds the reason.
    std::int32_t add(const QString& name, TPvQjExecResultRec& r)
    {
        TPvLkArticleViewCategoryRec c;
        c.Name = name;
        return store->AddCategory(c, r);
    }
    // Gives each category as "id:name", for example "3:Food", in the order the store returns them,
    // so one comparison checks ids, names and order together.
    QStringList listed()
    {
        TPvLkArticleViewCategoryArray all;
        TPvQjExecResultRec r;
        store->GetCategories(all, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        QStringList out;
        for (const TPvLkArticleViewCategoryRec& c : all)
            out << QStringLiteral("%1:%2").arg(c.Id).arg(c.Name);
        return out;
    }

    // Members are destroyed in reverse order, so the store and the task are released before the
    // temporary database. Keep the file declared first.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskArticle> store;
};

TEST_F(ArticleCategoryStore, AddsInOrderAndGivesTheKnownIdForAKnownName)
{
    // The rows run in order against one store, and a row with a known name relies on an earlier
    // one having added it. Names are compared after trimming and without regard to case, also
    // beyond ASCII, as Ärger shows. The longest name allowed has 254 characters; 255 are refused.
    const struct {
        QString typed;
        const char* failure; // start of the message; null when stored or known
        QString known;       // the name whose id comes back, empty for a new one
    } cases[] = {
        {QStringLiteral("  Travel  "), nullptr, {}},
        {QStringLiteral("Food"), nullptr, {}},
        {QStringLiteral("travel"), nullptr, QStringLiteral("Travel")},
        {QStringLiteral("FOOD "), nullptr, QStringLiteral("Food")},
        {QStringLiteral("Ärger"), nullptr, {}},
        {QStringLiteral("ärger"), nullptr, QStringLiteral("Ärger")},
        {QStringLiteral("   "), "A category needs a name.", {}},
        {QString(255, QChar('x')), "The category \"xxxx", {}},
        {QString(254, QChar('y')), nullptr, {}},
        {QStringLiteral("Robert'); drop table PV_QZJ_ARTICLE;--"), nullptr, {}},
    };
    // Keeps the ids under the trimmed name, which is the form the store lists.
    QHash<QString, std::int32_t> ids;
    for (const auto& c : cases) {
        TPvQjExecResultRec r;
        const std::int32_t id = add(c.typed, r);
        if (c.failure) {
            EXPECT_TRUE(r.Failed) << c.typed.left(20).toStdString();
            EXPECT_TRUE(r.Message.startsWith(QString::fromUtf8(c.failure))) << r.Message.toStdString();
            EXPECT_EQ(id, 0);
            continue;
        }
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        ASSERT_GT(id, 0);
        if (!c.known.isEmpty())
            EXPECT_EQ(id, ids.value(c.known)) << c.typed.toStdString();
        else
            ids.insert(c.typed.trimmed(), id);
    }
    const QString longName(254, QChar('y'));
    // Five of the ten rows are listed: the three known names and the two refused ones add nothing.
    // The name that looks like SQL comes back letter for letter, and the list itself can still be
    // read after it.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("%1:Travel").arg(ids["Travel"]), QStringLiteral("%1:Food").arg(ids["Food"]),
                                     QStringLiteral("%1:Ärger").arg(ids[QStringLiteral("Ärger")]),
                                     QStringLiteral("%1:%2").arg(ids[longName]).arg(longName),
                                     QStringLiteral("%1:Robert'); drop table PV_QZJ_ARTICLE;--")
                                         .arg(ids[QStringLiteral("Robert'); drop table PV_QZJ_ARTICLE;--")])}));
}

TEST_F(ArticleCategoryStore, DeletingTakesTheCategoryOffItsEntriesAndRefusesUnknownIds)
{
    TPvQjExecResultRec r;
    TPvQjDBEntryRec e;
    e.CollectionId = -2;
    e.ArticleType = 1;
    e.EntryDate = 45000;
    e.Title = QStringLiteral("Filed");
    // Saving the entry also creates the categories it names, which is why one is left in the list
    // after Travel is deleted below.
    e.Categories = {QStringLiteral("Travel"), QStringLiteral("Food")};
    store->SaveEntry(e, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Adding a name that is already there is used as a lookup here, since it returns the id of the
    // existing category.
    const std::int32_t travel = add(QStringLiteral("Travel"), r);
    ASSERT_GT(travel, 0);

    EXPECT_TRUE(store->DeleteCategory(travel, r));
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    TPvQjDBEntryRec back;
    // The id was put into e by SaveEntry. The entry is loaded into a fresh record, so the
    // categories checked come from the database and not from the fields set above.
    ASSERT_TRUE(store->LoadEntry(e.Id, back, r));
    EXPECT_EQ(back.Categories, QStringList{"Food"});
    EXPECT_EQ(listed().size(), 1);

    // The id was valid a moment ago and is now unknown. r still holds the success of the calls
    // before, so the failure and its message must come from this one.
    EXPECT_FALSE(store->DeleteCategory(travel, r));
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.Message, QStringLiteral("The category %1 does not exist.").arg(travel));
    EXPECT_EQ(listed().size(), 1);
}

} // namespace
