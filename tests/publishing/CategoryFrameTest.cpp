// The entry's own categories: blank names are asked for, names are listed once, stored ids are kept,
// and removing asks first.
#include "core/ui/PvJLibDlg.h"
#include "publishing/framArticleCategory.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CategoryFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer;
        });
        frame.OnChange = [this] { ++changes; };
    }
    void TearDown() override { pv::setMessageService(previous); }
    QStringList names() const
    {
        QStringList out;
        for (const TPvJArticleCategoryRec& c : frame.GetCategories())
            out << QStringLiteral("%1:%2").arg(c.Id).arg(c.Name);
        return out;
    }

    TframArticleCategory frame;
    pv::MessageService previous;
    QStringList messages;
    int answer = kMrYes;
    int changes = 0;
};

TEST_F(CategoryFrame, AddsTrimmedNamesOnceAndAsksForABlankOne)
{
    frame.SetCategories({{12, QStringLiteral("Travel")}});
    EXPECT_EQ(changes, 0);
    const struct {
        const char* typed;
        int messages;
        bool added;
    } cases[] = {
        {"  ", 1, false},
        {" Food ", 0, true},
        {"travel", 0, false},
        {"FOOD", 0, false},
        {"Rain", 0, true},
    };
    for (const auto& c : cases) {
        messages.clear();
        const int before = changes;
        frame.edCategoryEntry->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(frame.edCategoryEntry, Qt::Key_Return);
        EXPECT_EQ(messages.size(), c.messages) << c.typed;
        EXPECT_EQ(changes - before, c.added ? 1 : 0) << c.typed;
        // Taken or listed already, the box is emptied; a blank one stays for the name.
        EXPECT_EQ(frame.edCategoryEntry->text().isEmpty(), c.messages == 0) << c.typed;
    }
    EXPECT_EQ(messages, QStringList{});
    EXPECT_EQ(names(), (QStringList{"12:Travel", "0:Food", "0:Rain"}));
}

TEST_F(CategoryFrame, RemovingAsksFirst)
{
    frame.SetCategories({{3, QStringLiteral("Work")}, {4, QStringLiteral("Home")}});
    frame.lvCategories->setCurrentRow(0);
    answer = kMrNo;
    QTest::keyClick(frame.lvCategories, Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Are you sure you want to remove \"Work\" ?"));
    EXPECT_EQ(names(), (QStringList{"3:Work", "4:Home"}));
    answer = kMrYes;
    QTest::keyClick(frame.lvCategories, Qt::Key_Delete);
    EXPECT_EQ(names(), QStringList{"4:Home"});
    EXPECT_EQ(changes, 1);
}

} // namespace
