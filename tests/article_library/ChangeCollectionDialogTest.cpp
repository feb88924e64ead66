// The change-collection dialog over the collections of a real database, offscreen; the dialog is
// answered by the test once it shows. Dialogs are made with new, as the program makes them.
#include "ArticleFixture.h"

#include "article_library/frmPvJDlgChangeCollection.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

using namespace pvtest;

namespace {

// Finds a node by its caption anywhere in the tree: the search starts at the first top-level row
// and descends into children, and MatchFixedString compares whole captions without regard to case.
// With no match, value(0) yields an invalid index, so a misspelt name raises no error here and
// shows up only in the checks that follow.
QModelIndex collectionNode(QTreeView* tree, const QString& name)
{
    const auto* model = tree->model();
    return model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive | Qt::MatchFixedString).value(0);
}

// The names of the tree in display order, children indented by two spaces.
QStringList shownTree(QTreeView* tree, const QModelIndex& parent = {}, const QString& indent = {})
{
    QStringList names;
    const auto* model = tree->model();
    for (int i = 0; i < model->rowCount(parent); ++i) {
        const QModelIndex index = model->index(i, 0, parent);
        // A node is listed directly before its children, so the entry after a parent is its first
        // child. The test below relies on this order.
        names << indent + index.data().toString();
        names << shownTree(tree, index, indent + QStringLiteral("  "));
    }
    return names;
}

// Plays the whole sequence a real double click produces. The events go to the viewport because
// that is where an item view receives its mouse input. The releases carry NoButton, since that
// argument tells which buttons are still held after the event.
void doubleClickAt(QTreeView* tree, const QPoint& at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &e);
    }
}

class ChangeCollection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "Garden" hangs below -1, the id of "My Entries", and "Apple trees" below "Garden", which
        // gives a nested pair to look for. The rows must be in the database before LoadData reads
        // the collections.
        f.db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_PID, PQZJAG_TYPE) values (20, 'Garden', -1, 2)"));
        f.db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_PID, PQZJAG_TYPE) values (21, 'Apple trees', 20, 2)"));
        f.db->Commit();
        f.article->LoadData();
    }

    ArticleFixture f;
};

TEST_F(ChangeCollection, ShowsTheChooserAsATreeWithoutUnsavedAndDrafts)
{
    QWidget owner;
    QStringList shown;
    auto* dlg = new TfrmPvJDlgChangeCollection(&owner);
    // Execute blocks until the dialog is answered, so the answer has to be queued beforehand; the
    // zero timer fires once the event loop runs. The locals captured by reference outlive that
    // call.
    QTimer::singleShot(0, [&] {
        shown = shownTree(dlg->cxdbtlSelectFolder);
        EXPECT_TRUE(dlg->cxdbtlSelectFolder->isExpanded(collectionNode(dlg->cxdbtlSelectFolder, QStringLiteral("Garden"))));
        dlg->acCancel->trigger();
    });
    EXPECT_EQ(dlg->Execute(-2), mrCancel);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Change Collection"));
    EXPECT_EQ(dlg->lblPageMainTitle->text(), QStringLiteral("Select Article Collection"));
    EXPECT_TRUE(dlg->lblPageMainTitle->font().bold());
    // With an empty list the loop below would pass without having checked a single name.
    ASSERT_FALSE(shown.isEmpty());
    // No unsaved (type 3) or draft (type 5) collections; "Garden" holds its own child.
    for (const QString& name : shown) {
        EXPECT_NE(name.trimmed(), QStringLiteral("Unsaved Entries"));
        EXPECT_NE(name.trimmed(), QStringLiteral("My Drafts"));
    }
    // Two spaces mean one level below a top-level node, four mean a child of that. value() gives
    // an empty string past the end, so a missing child fails the comparison instead of reading
    // beyond the list.
    const int garden = shown.indexOf(QStringLiteral("  Garden"));
    ASSERT_GE(garden, 0) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.value(garden + 1), QStringLiteral("    Apple trees"));
    EXPECT_TRUE(shown.contains(QStringLiteral("My Entries")));
    // The owner may go first: the dialog it freed is gone with it, nothing freed twice.
}

TEST_F(ChangeCollection, AnswersAndTheFocusedCollection)
{
    struct Case {
        const char* what;
        std::int64_t openedWith;
        std::function<void(TfrmPvJDlgChangeCollection&)> act;
        int result;
        std::int64_t id;
        const char* name;
        int type;
    };
    const Case cases[] = {
        {"OK keeps the collection it was opened with", -5, [](auto& d) { d.acOk->trigger(); }, mrOk, -5, "Lyrics", 2},
        {"another node, then OK", -5,
         [](auto& d) {
             d.cxdbtlSelectFolder->setCurrentIndex(collectionNode(d.cxdbtlSelectFolder, QStringLiteral("Apple trees")));
             d.acOk->trigger();
         },
         mrOk, 21, "Apple trees", 2},
        {"a double click on a node acts as OK", 20,
         [](auto& d) {
             const QModelIndex node = collectionNode(d.cxdbtlSelectFolder, QStringLiteral("My Entries"));
             doubleClickAt(d.cxdbtlSelectFolder, d.cxdbtlSelectFolder->visualRect(node).center());
         },
         mrOk, -1, "My Entries", 0},
        {"a double click below the nodes does nothing; Cancel then", -2,
         [](auto& d) {
             // A point three pixels above the bottom of the viewport. The height of 600 given to
             // the dialog leaves room under the last node, and indexAt confirms that no node is
             // hit.
             const QPoint empty(5, d.cxdbtlSelectFolder->viewport()->height() - 3);
             ASSERT_FALSE(d.cxdbtlSelectFolder->indexAt(empty).isValid());
             doubleClickAt(d.cxdbtlSelectFolder, empty);
             EXPECT_TRUE(d.isVisible());
             d.acCancel->trigger();
         },
         mrCancel, -2, "Unclassified Jotaras", 1},
        {"closing the window cancels", -7, [](auto& d) { d.close(); }, mrCancel, -7, "Personal", 2},
    };
    for (const Case& c : cases) {
        // The QPointer turns null when the dialog is destroyed, which lets the test see both that
        // it outlives Execute and that it later frees itself.
        QPointer<TfrmPvJDlgChangeCollection> dlg = new TfrmPvJDlgChangeCollection;
        dlg->resize(360, 600);
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<TfrmPvJDlgChangeCollection*>(QApplication::activeModalWidget());
            ASSERT_EQ(shown, dlg.data()) << c.what;
            c.act(*shown);
        });
        EXPECT_EQ(dlg->Execute(c.openedWith), c.result) << c.what;
        ASSERT_FALSE(dlg.isNull()) << "readable until the event loop runs again: " << c.what;
        EXPECT_EQ(dlg->OpenedWithId(), c.openedWith) << c.what;
        EXPECT_EQ(dlg->CollectionId(), c.id) << c.what;
        EXPECT_EQ(dlg->CollectionName(), QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(dlg->CollectionType(), c.type) << c.what;
        // A deferred deletion waits for an event loop, and none runs here once Execute has
        // returned, so the pending deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dlg.isNull()) << "frees itself: " << c.what;
    }
    // Nothing was written.
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAG_PID from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID = 21")), QStringList{QStringLiteral("20")});
}

// The function is static, so no dialog is needed. Types 6 and -1 lie outside the range 0 to 5 and
// fall back to picture 0.
TEST(ChangeCollectionImages, NodeImageByType)
{
    const struct {
        int type, image;
    } cases[] = {{0, 52}, {1, 26}, {2, 59}, {3, 25}, {4, 29}, {5, 2}, {6, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TfrmPvJDlgChangeCollection::NodeImageIndex(c.type), c.image) << c.type;
}

} // namespace
