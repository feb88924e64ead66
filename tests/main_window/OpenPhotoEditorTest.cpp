// The application module opens one photo editor window per photo and asks open photo editors their
// own question before the program ends.
#include "photos/PhotoAlbumFixture.h"

#include "main_window/dmApplicationMain.h"
#include "photos/frmPvJPhotoEditor.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

using photostest::pictureBytes;

const QString kQuestion = QStringLiteral("You have made changes to current picture's properties. Do you want to save?");

class OpenPhotoEditor : public photostest::PhotoAlbumModule {
protected:
    static void SetUpTestSuite()
    {
        pvtest::loadServiceLibraries({"PvSystemService", "PvLkPhotoEditorTask"});
    }
    void SetUp() override
    {
        PhotoAlbumModule::SetUp();
        if (HasFatalFailure())
            return;
        for (int id = 1; id <= 2; ++id) {
            addPhoto(id, QStringLiteral("P%1").arg(id), PvPhotoGroup::PhotoAlbumsId, 0, 0, id);
            exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_ORIGINAL = ?, PQZJP_DESCRIPTION = 'd' where PQZJP_ID = ?"),
                 {pictureBytes(40, 30, "png"), id});
        }
    }
    void TearDown() override
    {
        for (TfrmPvJPhotoEditor* w : editors())
            w->CloseFromApplication();
        uitest::flushDeletes();
        PhotoAlbumModule::TearDown();
    }
    static QList<TfrmPvJPhotoEditor*> editors()
    {
        QList<TfrmPvJPhotoEditor*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<TfrmPvJPhotoEditor*>(w); editor && editor->isVisible())
                out << editor;
        return out;
    }
    QString storedName(int id)
    {
        return rows(QStringLiteral("select PQZJP_NAME from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(id)).value(0).trimmed();
    }

    TdmApplicationMain module;
};

TEST_F(OpenPhotoEditor, OneWindowPerPhotoBroughtToTheFront)
{
    module.OpenPhotoEditor(1);
    ASSERT_EQ(editors().size(), 1);
    TfrmPvJPhotoEditor* first = editors().first();
    EXPECT_EQ(first->CurrentPhotoId(), 1);
    EXPECT_EQ(first->parentWidget(), nullptr); // the application's
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    first->showMinimized();
    module.OpenPhotoEditor(1);
    ASSERT_EQ(editors().size(), 1);
    EXPECT_FALSE(first->isMinimized());
    module.OpenPhotoEditor(2);
    QList<std::int64_t> shown;
    for (TfrmPvJPhotoEditor* w : editors())
        shown << w->CurrentPhotoId();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QList<std::int64_t>{1, 2}));
}

// Before the program ends each photo editor with changed properties asks its question: Cancel keeps
// it (and the program) open, No closes without saving, Yes saves and closes.
TEST_F(OpenPhotoEditor, CloseAllEditorsAsksThePhotoEditor)
{
    const struct {
        const char* what;
        int answer;
        bool result;
        bool open;
        QString stored;
    } cases[] = {
        {"cancel", kMrCancel, false, true, QStringLiteral("P1")},
        {"no", kMrNo, true, false, QStringLiteral("P1")},
        {"yes", kMrYes, true, false, QStringLiteral("Renamed")},
    };
    for (const auto& c : cases) {
        exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_NAME = 'P1' where PQZJP_ID = 1"));
        module.OpenPhotoEditor(1);
        ASSERT_EQ(editors().size(), 1) << c.what;
        QPointer<TfrmPvJPhotoEditor> w = editors().first();
        QTest::keyClicks(w->cxtedPhotoName, QStringLiteral("x"));
        w->cxtedPhotoName->setText(QStringLiteral("Renamed"));
        messages.clear();
        answer = c.answer;
        EXPECT_EQ(module.CloseAllEditors(true), c.result) << c.what;
        uitest::flushDeletes();
        EXPECT_TRUE(messages.contains(kQuestion)) << c.what;
        EXPECT_EQ(!w.isNull() && w->isVisible(), c.open) << c.what;
        EXPECT_EQ(storedName(1), c.stored) << c.what;
        if (w)
            w->CloseFromApplication();
        uitest::flushDeletes();
        answer = 0;
    }
    // Without asking the window closes as it is.
    module.OpenPhotoEditor(2);
    QTest::keyClicks(editors().first()->cxtedPhotoName, QStringLiteral("x"));
    messages.clear();
    EXPECT_TRUE(module.CloseAllEditors(false));
    uitest::flushDeletes();
    EXPECT_TRUE(editors().isEmpty());
    EXPECT_FALSE(messages.contains(kQuestion));
    EXPECT_EQ(storedName(2), QStringLiteral("P2"));
}

} // namespace
