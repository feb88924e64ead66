// Photos in the search window on a real database: found by name, description or tag with the keyword
// taken literally, shown as cards with their thumbnails and counted, many at once, searched beside
// entries, a store failure shown, and a found photo opened in the photo editor window (through the
// photos module's hook) by double-click and by Edit.
#include "article_library/EntryTaskFixture.h"

#include "core/ui/PvJLibDlg.h"
#include "main_window/framSearch.h"
#include "main_window/frmPvJSearch.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/PvQjMyPhotos.h"
#include "platform/data/DataCursor.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace pvtest;

namespace {

QByteArray pngOf(int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PhotoSearchWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
        TfrmPvJSearch::SetDBTaskFactory([this](QString&) {
            auto task = newDBTask();
            EXPECT_TRUE(task->Authenticate(db.token));
            return task;
        });
        execOn(db.file.path(), QStringLiteral("update or insert into PV_QZJ_PHOTO_GROUP (PQZJPG_ID, PQZJPG_PID, PQZJPG_NAME, PQZJPG_TYPE) "
                                              "values (-1, null, 'Unclassified', 2) matching (PQZJPG_ID)"));
        PhotoHooks().OpenPhotoEditor = [this](std::int64_t id) { opened << id; };
    }
    void TearDown() override
    {
        TfrmPvJSearch::CloseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TfrmPvJSearch::SetDBTaskFactory({});
        PhotoHooks().OpenPhotoEditor = {};
        pv::setMessageService(previous);
    }

    std::int64_t AddPhoto(const QString& name, const QString& description, const QStringList& tagNames = {}, bool stored = true)
    {
        TPvQjPhotoInfoRec p;
        p.ImageType = stored ? 0 : 4;
        p.ImageLink = QStringLiteral("/pictures/%1.png").arg(++added);
        p.Image = pngOf(64, 48, Qt::darkGreen);
        p.Thumbnail = pngOf(100, 75, Qt::darkCyan);
        p.Name = name;
        p.Description = description;
        p.AlbumId = -1;
        p.Guid = QString::number(added).rightJustified(32, QLatin1Char('0'));
        p.Hash = QString::number(added, 16).rightJustified(40, QLatin1Char('0'));
        p.FileExt = QStringLiteral("png");
        p.ThumbnailExt = QStringLiteral("png");
        for (const QString& t : tagNames)
            p.Tags.append(TPvLkTagInfoRec{t, 15});
        TPvQjExecResultRec r;
        bool existed = false;
        db.dbTask->Photo()->AddPhoto(1, p, r, 0, existed);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return p.Id;
    }

    static TPvJSearchInfoRec Criteria(const QString& keyword, std::uint8_t modules = kSearchPhotos)
    {
        TPvJSearchInfoRec c;
        c.Modules = modules;
        c.Keyword = keyword;
        return c;
    }

    // A search window that has shown its results, on the photo page.
    QPointer<TfrmPvJSearch> Search(const TPvJSearchInfoRec& criteria)
    {
        QPointer<TfrmPvJSearch> w = TfrmPvJSearch::OpenSearchWithCriteria(criteria);
        TframSearch* f = w->Frame();
        EXPECT_TRUE(WaitFor([&] { return !f->Searching() && f->HintShown(); })) << criteria.Keyword.toStdString();
        return w;
    }

    // The descriptions on the cards, in card order.
    static QStringList CardTexts(TframSearch* f)
    {
        QStringList texts;
        QAbstractItemModel* model = f->PhotoCards()->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            texts << model->index(row, 1).data().toString();
        return texts;
    }

    EntryTaskFixture db;
    int added = 0;
    QList<std::int64_t> opened;
    QStringList messages;
    pv::MessageService previous;
};

TEST_F(PhotoSearchWindow, PhotosAreFoundByNameDescriptionOrTagAndShownAsCards)
{
    AddPhoto(QStringLiteral("River at dawn"), QStringLiteral("river.png"), {QStringLiteral("Trips")});
    AddPhoto(QStringLiteral("Market"), QStringLiteral("50% off_ stall"));
    AddPhoto(QStringLiteral("O'Brien's \"garden\""), QStringLiteral("roses"), {QStringLiteral("Family")}, false);
    const struct {
        const char* keyword;
        QStringList cards; // newest first
        const char* hint;
    } cases[] = {
        {"RIVER", {QStringLiteral("river.png")}, "1 records found in Jotara database."},
        {"trips", {QStringLiteral("river.png")}, "1 records found in Jotara database."},
        {"family", {QStringLiteral("roses")}, "1 records found in Jotara database."},
        {"50% off_", {QStringLiteral("50% off_ stall")}, "1 records found in Jotara database."},
        {"%", {QStringLiteral("50% off_ stall")}, "1 records found in Jotara database."},
        {"_", {QStringLiteral("50% off_ stall")}, "1 records found in Jotara database."},
        {"o'brien's \"GARDEN\"", {QStringLiteral("roses")}, "1 records found in Jotara database."},
        {"r", {QStringLiteral("roses"), QStringLiteral("50% off_ stall"), QStringLiteral("river.png")}, "3 records found in Jotara database."},
        {"tulips", {}, "No record found in Jotara database."},
    };
    for (const auto& c : cases) {
        QPointer<TfrmPvJSearch> w = Search(Criteria(QString::fromUtf8(c.keyword)));
        TframSearch* f = w->Frame();
        EXPECT_EQ(f->HintText(), QString::fromLatin1(c.hint)) << c.keyword;
        EXPECT_EQ(f->ActivePageKind(), kSearchPagePhotos);
        EXPECT_FALSE(f->PageVisible(kSearchPageEntries));
        EXPECT_EQ(f->PageCaption(kSearchPagePhotos), QStringLiteral("Photo (%1)").arg(c.cards.size())) << c.keyword;
        EXPECT_EQ(CardTexts(f), c.cards) << c.keyword;
        EXPECT_EQ(f->PhotoResults()->recordCount(), c.cards.size());
        EXPECT_EQ(f->EmptyPanelShown(), c.cards.isEmpty()) << c.keyword;
        EXPECT_EQ(w->acEdit->isEnabled(), !c.cards.isEmpty()) << c.keyword;
        EXPECT_EQ(w->acEdit->toolTip(), QStringLiteral("Edit Photo"));
        EXPECT_FALSE(w->acPrint->isEnabled());
        // The first card is selected.
        EXPECT_EQ(f->SelectedPhotoIds().size(), c.cards.isEmpty() ? 0 : 1) << c.keyword;
        w->close();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(opened.isEmpty());
}

// The cards show the stored thumbnails, and the shortcut mark on photos not stored in the database.
TEST_F(PhotoSearchWindow, CardsCarryThumbnailAndShortcutMark)
{
    AddPhoto(QStringLiteral("Stored heron"), QStringLiteral("stored"));
    AddPhoto(QStringLiteral("Linked heron"), QStringLiteral("linked"), {}, false);
    QPointer<TfrmPvJSearch> w = Search(Criteria(QStringLiteral("heron")));
    TframSearch* f = w->Frame();
    ASSERT_EQ(CardTexts(f), (QStringList{QStringLiteral("linked"), QStringLiteral("stored")}));
    QAbstractItemModel* model = f->PhotoCards()->model();
    EXPECT_EQ(model->index(0, 2).data().toInt(), 1); // the shortcut mark
    EXPECT_EQ(model->index(1, 2).data().toInt(), 0);
    EXPECT_EQ(model->index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Stored heron"));
    // Painted: the thumbnail's colour lies inside the first card.
    w->resize(900, 600);
    const QImage shot = f->PhotoCards()->viewport()->grab().toImage();
    const QRect card = f->PhotoCards()->visualRect(model->index(1, 0));
    ASSERT_FALSE(card.isEmpty());
    EXPECT_EQ(shot.pixelColor(card.center().x(), card.top() + 2 + 55).rgb(), QColor(Qt::darkCyan).rgb());
    w->close();
}

// Hundreds of photos found at once are all listed, in order, and counted.
TEST_F(PhotoSearchWindow, ManyFoundPhotosAreAllListed)
{
    constexpr int kPhotos = 400;
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("fill"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, db.file.path(), &error));
        {
            QSqlDatabase conn = QSqlDatabase::database(c, false);
            conn.transaction();
            QSqlQuery type(conn);
            ASSERT_TRUE(type.exec(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'png'")) && type.next());
            const qlonglong png = type.value(0).toLongLong();
            QSqlQuery q(conn);
            q.prepare(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_DESCRIPTION, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, "
                                     "PQZJP_GUID, PQZJP_HASH, PQZJP_ORIGIN, PQZJP_IMAGE_TYPE, PQZJP_THUMBNAIL, PQZJP_DATE_CREATED, "
                                     "PQZJP_TIME_CREATED) values (?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, '12:00')"));
            const QByteArray thumbnail = pngOf(100, 75, Qt::darkYellow);
            for (int i = 1; i <= kPhotos; ++i) {
                q.bindValue(0, 1000 + i);
                q.bindValue(1, QStringLiteral("Meadow %1").arg(i));
                q.bindValue(2, QStringLiteral("meadow-%1.png").arg(i, 3, 10, QLatin1Char('0')));
                q.bindValue(3, png);
                q.bindValue(4, png);
                q.bindValue(5, QString::number(i).rightJustified(32, QLatin1Char('0')));
                q.bindValue(6, QStringLiteral("m%1").arg(i));
                q.bindValue(7, thumbnail);
                q.bindValue(8, QDate(2020, 1, 1).addDays(i));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            conn.commit();
        }
        pv::fb::closeConnection(c);
    }
    QPointer<TfrmPvJSearch> w = Search(Criteria(QStringLiteral("meadow")));
    TframSearch* f = w->Frame();
    EXPECT_EQ(f->HintText(), QStringLiteral("%1 records found in Jotara database.").arg(kPhotos));
    EXPECT_EQ(f->PageCaption(kSearchPagePhotos), QStringLiteral("Photo (%1)").arg(kPhotos));
    const QStringList cards = CardTexts(f);
    ASSERT_EQ(cards.size(), kPhotos);
    EXPECT_EQ(cards.first(), QStringLiteral("meadow-400.png")); // newest first
    EXPECT_EQ(cards.last(), QStringLiteral("meadow-001.png"));
    // Every card can be selected and opened.
    f->PhotoCards()->selectAll();
    w->acEdit->trigger();
    ASSERT_EQ(opened.size(), kPhotos);
    EXPECT_EQ(opened.first(), 1000 + kPhotos);
    EXPECT_EQ(opened.last(), 1001);
    w->close();
}

// A double-click opens the photo under it; Edit opens every selected photo, through the photos
// module when it runs; without a photo editor window the user is told.
TEST_F(PhotoSearchWindow, AFoundPhotoOpensInThePhotoEditorWindow)
{
    const auto first = AddPhoto(QStringLiteral("Owl one"), QStringLiteral("owl-1"));
    const auto second = AddPhoto(QStringLiteral("Owl two"), QStringLiteral("owl-2"));
    AddPhoto(QStringLiteral("Owl three"), QStringLiteral("owl-3"));
    QPointer<TfrmPvJSearch> w = Search(Criteria(QStringLiteral("owl")));
    TframSearch* f = w->Frame();
    w->resize(900, 600);
    w->show();
    QListView* cards = f->PhotoCards();
    ASSERT_EQ(CardTexts(f), (QStringList{QStringLiteral("owl-3"), QStringLiteral("owl-2"), QStringLiteral("owl-1")}));
    const QPoint onSecond = cards->visualRect(cards->model()->index(1, 0)).center();
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, onSecond);
    QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, onSecond);
    EXPECT_EQ(opened, QList<std::int64_t>{second});

    opened.clear();
    cards->selectionModel()->select(cards->model()->index(2, 0), QItemSelectionModel::Select);
    TPvQjMyPhotos module;
    PvQjMyPhotos = &module;
    w->acEdit->trigger();
    PvQjMyPhotos = nullptr;
    EXPECT_EQ(opened, (QList<std::int64_t>{second, first}));

    opened.clear();
    PhotoHooks().OpenPhotoEditor = {};
    w->acEdit->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("The photo cannot be opened.")});
    w->close();
}

// Photos beside entries: both pages, the entries page active, one total; the photo box and the
// photo search page; a photo store that refuses ends the search with its message.
TEST_F(PhotoSearchWindow, PhotosAreSearchedBesideEntriesAndFailuresShow)
{
    {
        TPvQjDBEntryRec e;
        e.CollectionId = -2;
        e.EntryDate = 45000;
        e.Title = QStringLiteral("Heron at the pond");
        e.PlainText = QStringLiteral("grey wings");
        TPvQjExecResultRec r;
        db.dbTask->Article()->SaveEntry(e, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }
    AddPhoto(QStringLiteral("Heron"), QStringLiteral("heron.png"));
    AddPhoto(QStringLiteral("Another heron"), QStringLiteral("heron-2.png"));
    QPointer<TfrmPvJSearch> w = Search(Criteria(QStringLiteral("heron"), kSearchEntries | kSearchPhotos));
    TframSearch* f = w->Frame();
    EXPECT_EQ(f->ActivePageKind(), kSearchPageEntries);
    EXPECT_EQ(f->PageCaption(kSearchPageEntries), QStringLiteral("Entry (1)"));
    EXPECT_EQ(f->PageCaption(kSearchPagePhotos), QStringLiteral("Photo (2)"));
    EXPECT_EQ(f->HintText(), QStringLiteral("3 records found in Jotara database."));
    f->pcResults->setCurrentWidget(f->PhotoCards()->parentWidget());
    EXPECT_EQ(f->ActivePageKind(), kSearchPagePhotos);
    EXPECT_TRUE(w->acEdit->isEnabled());
    w->close();

    // "Go" with the photo box: the box is offered and read.
    QPointer<TfrmPvJSearch> page = TfrmPvJSearch::OpenSearchPage(2);
    EXPECT_TRUE(page->Frame()->cbPhoto->isEnabled());
    EXPECT_TRUE(page->Frame()->cbPhoto->isChecked());
    EXPECT_FALSE(page->Frame()->cbEntry->isChecked());
    page->Frame()->edKeyword->setText(QStringLiteral("  HERON.png "));
    page->Frame()->acStartSearch->trigger();
    ASSERT_TRUE(WaitFor([&] { return !page->Frame()->Searching() && page->Frame()->HintShown(); }));
    EXPECT_EQ(CardTexts(page->Frame()), QStringList{QStringLiteral("heron.png")});
    page->close();

    // An instance that never signed in: the photo store refuses.
    TfrmPvJSearch::SetDBTaskFactory([](QString&) { return newDBTask(); });
    QPointer<TfrmPvJSearch> v = Search(Criteria(QStringLiteral("heron")));
    EXPECT_TRUE(v->Frame()->HintText().startsWith(QStringLiteral("The search failed: "))) << v->Frame()->HintText().toStdString();
    EXPECT_NE(v->Frame()->HintText(), QStringLiteral("The search failed: Photos cannot be searched yet."));
    EXPECT_TRUE(v->Frame()->acStartSearch->isEnabled());
    v->close();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

} // namespace
