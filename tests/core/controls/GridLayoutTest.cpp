// The grid layout store over real table views, INI files and the registry store in temp folders.
#include "core/controls/PvLibUIcxGrid.h"
#include "core/controls/PvcxGridViewCustomization.h"
#include "common/TestSupport.h"
#include "platform/IniFile.h"
#include "system_service/PvLibRegEdit.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A grid as a frame designs it: four columns, widths 100, sorting on.
struct Grid {
    // The model holds the titles as t2, t1, t0, so its own order differs from an ascending sort,
    // which puts t0 first. The steps depend on each other: the header has no sections to resize
    // until the view has its model, and sorting must be on before the indicator is cleared.
    Grid()
    {
        model.setColumnCount(4);
        model.setHorizontalHeaderLabels({"Title", "Date", "Blog", "Tags"});
        for (int r = 0; r < 3; ++r)
            model.appendRow({new QStandardItem(QString("t%1").arg(2 - r)), new QStandardItem("d"),
                             new QStandardItem("b"), new QStandardItem("x")});
        // The view sorts the proxy and not the model, so the rows' own order stays available and
        // returns when the sort column becomes -1.
        proxy.setSourceModel(&model);
        // The object name matters: the tests find the stored columns in an INI section called
        // cxgArticleListView.
        view.setObjectName("cxgArticleListView");
        view.setModel(&proxy);
        view.setSortingEnabled(true);
        // Turning sorting on makes Qt sort at once by the header's current indicator. Section -1
        // undoes that, so the designed state is unsorted.
        view.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        for (int c = 0; c < 4; ++c)
            view.horizontalHeader()->resizeSection(c, 100);
    }
    QHeaderView* header() { return view.horizontalHeader(); }
    // The user's changes: widths, order, a hidden column, sorting.
    void customise()
    {
        header()->resizeSection(0, 240);
        header()->resizeSection(3, 77);
        // moveSection takes visual positions, so logical column 2 is translated first. The visual
        // order of the logical columns becomes 2, 0, 1, 3.
        header()->moveSection(header()->visualIndex(2), 0);
        header()->hideSection(1);
        header()->setSortIndicator(0, Qt::DescendingOrder);
    }
    // This check changes the grid: it ends by showing column 1 again. Calling it twice on one grid
    // would fail at the hidden-column line, and a store still attached sees column 1 as visible
    // from then on.
    void expectCustomised()
    {
        EXPECT_EQ(header()->sectionSize(0), 240);
        EXPECT_EQ(header()->sectionSize(3), 77);
        EXPECT_EQ(header()->visualIndex(2), 0);
        EXPECT_TRUE(header()->isSectionHidden(1));
        EXPECT_EQ(header()->sortIndicatorSection(), 0);
        EXPECT_EQ(header()->sortIndicatorOrder(), Qt::DescendingOrder);
        EXPECT_EQ(proxy.index(0, 0).data().toString(), "t2");
        // The hidden column keeps its width for when it is shown again.
        header()->showSection(1);
        EXPECT_EQ(header()->sectionSize(1), 100);
    }
    void expectDesigned()
    {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(header()->sectionSize(c), 100);
            EXPECT_EQ(header()->visualIndex(c), c);
            EXPECT_FALSE(header()->isSectionHidden(c));
        }
        EXPECT_EQ(header()->sortIndicatorSection(), -1);
    }

    // Members are destroyed in reverse order, so the view goes before the proxy and the proxy
    // before the model it reads from.
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QTableView view;
};

class GridLayoutTest : public ::testing::Test {
protected:
    QString iniName() const { return dir.file("MyArticlesGrid.ini"); }
    pvtest::TempFolder dir;
};

TEST_F(GridLayoutTest, LayoutSurvivesIntoTheNextGridInBothStores)
{
    // One registry store serves both grids of a pass and outlives them, since what the first grid
    // writes must still be there for the second.
    auto registry = pv::makeIntf<TPvLibRegEdit>(dir.file("Registry.ini"));
    struct Case {
        std::uint8_t kind;
        QString storage;
    };
    // Kind 1 takes the storage text as an INI file path, kind 2 as a key path in the registry
    // store.
    const Case cases[] = {{1, iniName()}, {2, "Software\\Parvane\\Grids\\Articles"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        {
            Grid first;
            // There is no save call: the store writes the layout in its destructor. It is declared
            // after the grid, so it is destroyed first, while the view still exists to be read.
            TPvLibUIcxGrid store(&first.view, false, 12, c.kind, c.storage, {}, nullptr, registry.get());
            first.expectDesigned(); // nothing stored yet
            first.customise();
        }
        Grid second;
        // Loading happens in the constructor, so the layout is expected right after this line.
        TPvLibUIcxGrid store(&second.view, false, 12, c.kind, c.storage, {}, nullptr, registry.get());
        second.expectCustomised();
    }
    pv::IniFile ini(iniName());
    EXPECT_EQ(ini.ReadInteger("General", "VersionNo", 0), 12);
}

// The third constructor argument is the layout version. A file stamped 11 opened by a store of
// version 12 is removed during construction, and the grid keeps its designed columns.
TEST_F(GridLayoutTest, AnOlderLayoutVersionIsDeletedAndNotApplied)
{
    {
        Grid old;
        TPvLibUIcxGrid store(&old.view, false, 11, 1, iniName());
        old.customise();
    }
    ASSERT_EQ(pv::IniFile(iniName()).ReadInteger("General", "VersionNo", 0), 11);

    Grid grid;
    {
        TPvLibUIcxGrid store(&grid.view, false, 12, 1, iniName());
        EXPECT_FALSE(QFile::exists(iniName()));
        grid.expectDesigned();
    }
    // Shut-down writes the designed layout with the new version.
    pv::IniFile ini(iniName());
    EXPECT_EQ(ini.ReadInteger("General", "VersionNo", 0), 12);
    // The width is 100 and not the 240 that the version 11 layout had stored, so nothing of the
    // old layout leaked into the new file.
    EXPECT_EQ(ini.ReadInteger("cxgArticleListView", "Column0.Width", 0), 100);
}

TEST_F(GridLayoutTest, AFileWithoutVersionCountsAsVersionOne)
{
    // The file has no VersionNo. It is read as version 1, which equals the store's version, so the
    // width of 180 is applied.
    ASSERT_TRUE(pvtest::writeFile(iniName(), "[cxgArticleListView]\nColumnCount=4\nColumn0.Width=180\n"));
    Grid one;
    { TPvLibUIcxGrid store(&one.view, false, 1, 1, iniName()); }
    EXPECT_EQ(one.header()->sectionSize(0), 180);

    // The file is written again because the first store replaced its content when it was
    // destroyed. The store now asks for version 2, which is newer than the assumed 1, so the width
    // stays 100.
    ASSERT_TRUE(pvtest::writeFile(iniName(), "[cxgArticleListView]\nColumnCount=4\nColumn0.Width=180\n"));
    Grid two;
    TPvLibUIcxGrid store(&two.view, false, 2, 1, iniName());
    EXPECT_EQ(two.header()->sectionSize(0), 100);
}

// Kinds 0 and 3 get everything that would otherwise cause a write: the re-create flag, both file
// names and a changed grid. Still neither file may appear.
TEST_F(GridLayoutTest, OtherKindsStoreNothing)
{
    for (std::uint8_t kind : {std::uint8_t(0), std::uint8_t(3)}) {
        {
            Grid grid;
            TPvLibUIcxGrid store(&grid.view, true, 12, kind, iniName(), dir.file("Default.ini"));
            grid.customise();
        }
        EXPECT_FALSE(QFile::exists(iniName()));
        EXPECT_FALSE(QFile::exists(dir.file("Default.ini")));
    }
}

TEST_F(GridLayoutTest, DefaultStorageKeepsTheDesignedLayout)
{
    {
        Grid grid;
        // The grid is changed before its store exists, so the store simply writes what it finds
        // when it is destroyed.
        grid.customise();
        { TPvLibUIcxGrid store(&grid.view, false, 12, 1, iniName()); }
    }
    Grid grid;
    {
        // The new grid is still as designed when the store is built. Its layout has to be captured
        // for Default.ini before the stored one is applied, otherwise column 0 would be saved
        // there as 240 instead of 100.
        TPvLibUIcxGrid store(&grid.view, false, 12, 1, iniName(), dir.file("Default.ini"));
        grid.expectCustomised();
    }
    pv::IniFile defaults(dir.file("Default.ini"));
    EXPECT_EQ(defaults.ReadInteger("cxgArticleListView", "Column0.Width", 0), 100);
    EXPECT_EQ(defaults.ReadInteger("cxgArticleListView", "Column1.Visible", 0), 1);
    EXPECT_FALSE(defaults.ValueExists("General", "VersionNo"));
}

TEST_F(GridLayoutTest, ReCreateRewritesTheFileFromScratch)
{
    // The version already matches, so the file is not dropped for being old and only the re-create
    // flag decides what happens to OldView. The file is written once, before the loop: the pass
    // with false must leave the section for the pass with true to remove.
    ASSERT_TRUE(pvtest::writeFile(iniName(), "[General]\nVersionNo=12\n[OldView]\nColumnCount=9\n"));
    for (bool reCreate : {false, true}) {
        {
            Grid grid;
            TPvLibUIcxGrid store(&grid.view, reCreate, 12, 1, iniName());
        }
        EXPECT_EQ(pv::IniFile(iniName()).SectionExists("OldView"), !reCreate);
    }
    pv::IniFile ini(iniName());
    EXPECT_FALSE(ini.SectionExists("OldView"));
    EXPECT_TRUE(ini.SectionExists("cxgArticleListView"));
    EXPECT_EQ(ini.ReadInteger("General", "VersionNo", 0), 12);
}

TEST_F(GridLayoutTest, ForeignValuesAreIgnored)
{
    // VersionNo is 12 so that the file gets as far as being read. Each value is out of place for a
    // grid of four columns: a negative width, position 99, a visibility that is no number, a
    // column 39 and a sort column 17.
    ASSERT_TRUE(pvtest::writeFile(iniName(),
                                  "[General]\nVersionNo=12\n[cxgArticleListView]\nColumnCount=40\n"
                                  "Column0.Width=-5\nColumn1.Index=99\nColumn2.Visible=x\nColumn39.Width=50\n"
                                  "SortColumn=17\n"));
    Grid grid;
    TPvLibUIcxGrid store(&grid.view, false, 12, 1, iniName());
    grid.expectDesigned();
}

TEST_F(GridLayoutTest, ClearSortingRemovesTheSortOrder)
{
    Grid grid;
    TPvLibUIcxGrid store(&grid.view, false, 12, 1, iniName());
    grid.header()->setSortIndicator(0, Qt::AscendingOrder);
    // This makes sure the ascending sort really took effect, since otherwise the check after
    // ClearSorting would prove nothing.
    ASSERT_EQ(grid.proxy.index(0, 0).data().toString(), "t0");
    store.ClearSorting();
    EXPECT_EQ(grid.header()->sortIndicatorSection(), -1);
    EXPECT_EQ(grid.proxy.index(0, 0).data().toString(), "t2"); // the rows' own order
}

TEST_F(GridLayoutTest, CustomizeActionMirrorsTheFocusedViewsWindow)
{
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    Grid grid;
    // The layout makes the view a child of the frame although it is a member of grid. That works
    // because grid is declared after frame: the view is destroyed first and leaves its parent, so
    // the frame does not delete it again.
    layout->addWidget(&grid.view);
    QAction action;
    action.setCheckable(true);
    {
        // The store is given the frame and not the view, and has to find the grid among the
        // frame's children.
        TPvLibUIcxGrid store(&frame, false, 12, 1, iniName(), {}, &action);
        ASSERT_EQ(store.Views(), QList<QAbstractItemView*>{&grid.view});
        auto* customization = TPvcxGridViewCustomization::For(&grid.view);
        customization->Show();
        EXPECT_TRUE(action.isChecked());

        // The window shows and hides columns.
        QListWidgetItem* item = customization->ColumnList()->item(1);
        ASSERT_NE(item, nullptr);
        // Item 1 of the list stands for logical column 1; clearing its check mark hides that
        // column at once.
        item->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(grid.header()->isSectionHidden(1));

        customization->Close();
        EXPECT_FALSE(action.isChecked());
        customization->Show();
        EXPECT_TRUE(action.isChecked());
    }
    // Freeing the store closed the window.
    EXPECT_FALSE(TPvcxGridViewCustomization::For(&grid.view)->IsOpen());
    EXPECT_FALSE(action.isChecked());
}

TEST_F(GridLayoutTest, AGridFreedFirstStoresNothing)
{
    {
        // The grid is held by pointer so that it can be freed before the store, the reverse of the
        // usual order. The store must notice this, return null from Grid() and skip the write in
        // its destructor.
        auto grid = std::make_unique<Grid>();
        TPvLibUIcxGrid store(&grid->view, false, 12, 1, iniName());
        grid.reset();
        EXPECT_EQ(store.Grid(), nullptr);
    }
    EXPECT_FALSE(QFile::exists(iniName()));
}

} // namespace
