// The open dialog remembers the folder of the last file picked, per kind of file.
#include "ServiceSandbox.h"
#include "UiTestSupport.h"
#include "core/ui/PvJDialogs.h"

#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Opens the file dialog through IPvJOpenDialog and checks which folder each kind of file starts in
// next. Before each Execute that should show a dialog, answer() queues the reply: it reports where
// the dialog opened, moves to the sandbox's shots folder and accepts the typed names, or cancels.
// folder() then reads the remembered folder back from the settings of the kind. Each test gets a
// new sandbox and new dialog objects, so no folder carries over from one test to another.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.service);
        dialogs = pv::makeIntf<TPvJDialogs>(sandbox.service);
        open = dialogs->GetOpenDialog();
        QDir().mkpath(sandbox.file(QStringLiteral("shots")));
        for (const char* name : {"a.png", "b.png", "c.jpg", "notes.txt"})
            pvtest::writeFile(sandbox.file(QStringLiteral("shots/") + name), "x");
    }
    QString folder(std::uint8_t kind)
    {
        TPvQjWinBrowseDialogSettingsRec s;
        open->GetSettings(kind, s);
        return s.InitialFolder;
    }
    // Answers the next file dialog: checks where it opened, then types the names and accepts.
    void answer(const QString& typed, QString* openedIn = nullptr, QStringList* filters = nullptr)
    {
        // Captures by value because answer() returns before the dialog appears. The openedIn and
        // filters pointers are copied as well, so what they point to must live until Execute has
        // returned.
        uitest::whenModal([=, this](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(fd);
            // absolutePath() has no trailing slash, while the remembered folders end in one; it is
            // added so that the two compare equal.
            if (openedIn)
                *openedIn = fd->directory().absolutePath() + QLatin1Char('/');
            if (filters)
                *filters = fd->nameFilters();
            if (typed.isEmpty()) {
                fd->reject();
                return;
            }
            // Moves away from the folder the dialog opened in, so the folder remembered afterwards
            // has to come from the picked file.
            fd->setDirectory(sandbox.file(QStringLiteral("shots")));
            // This is the name of the edit inside Qt's own file dialog widget; a native system
            // dialog would have no such child.
            fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            // QFileDialog::accept is protected, so it is called by name through the meta-object,
            // which can reach it as a slot.
            QMetaObject::invokeMethod(fd, "accept");
        });
    }

    uitest::ThemeSandbox themes;
    uitest::ServiceSandbox sandbox;
    pv::IntfPtr<IPvJDialogs> dialogs;
    pv::IntfPtr<IPvJOpenDialog> open;
};

TEST_F(FileDialogs, StartsWithTheFoldersOfTheSystemService)
{
    QString pictures, database, documents;
    sandbox.service->GetMyPicturesDir(pictures);
    sandbox.service->GetDatabaseDir(database);
    sandbox.service->GetPersonalDir(documents);
    // Folders in the settings end in a slash whether or not the service's answer does, so the
    // expected values are brought to the same form.
    auto slash = [](QString f) { return f.endsWith('/') ? f : f + '/'; };
    EXPECT_EQ(folder(kBrowsePictures), slash(pictures));
    EXPECT_EQ(folder(kBrowseDatabases), slash(database));
    EXPECT_EQ(folder(kBrowseDocuments), slash(documents));
    EXPECT_EQ(folder(77), folder(kBrowseDocuments)); // any other kind: documents

    TPvQjWinBrowseDialogSettingsRec s;
    open->GetPictureSettings(s);
    EXPECT_EQ(s.DefaultExtension, QStringLiteral(".jpg"));
    // The first entry joins the patterns of the four formats after it, so one choice shows every
    // supported picture. These five entries are the five filters counted on the real dialog in the
    // next test.
    EXPECT_EQ(TPvJWinBrowseDialog::FilterList(s.Filters),
              (QStringList{"Supported Picture Formats (*.png *.gif *.jpg *.jpeg *.bmp)", "PNG (*.png)",
                           "GIF (*.gif)", "JPEG (*.jpg *.jpeg)", "Bitmaps (*.bmp)"}));
    open->GetDatabaseSettings(s);
    EXPECT_EQ(s.DefaultExtension, QStringLiteral(".pvqj"));
    EXPECT_EQ(TPvJWinBrowseDialog::FilterList(s.Filters), QStringList{"Jotara Jotara (*.pvqj)"});
    EXPECT_EQ(dialogs->GetMessageDialog()->Title, QGuiApplication::applicationDisplayName());
}

TEST_F(FileDialogs, PickedFolderBecomesTheKindsNextFolder)
{
    const QString shots = sandbox.file("shots/");
    const QString databases = folder(kBrowseDatabases);
    const QString documents = folder(kBrowseDocuments);
    const QString initialPictures = folder(kBrowsePictures);
    // The folder must exist, or the dialog could not open there and openedIn would name some other
    // place.
    QDir().mkpath(initialPictures);
    QString openedIn;
    QStringList filters;
    answer(QStringLiteral("a.png"), &openedIn, &filters);
    QString picked;
    ASSERT_TRUE(open->Execute(kBrowsePictures, "Pick a picture", QString(), picked));
    EXPECT_EQ(picked, shots + "a.png");
    EXPECT_EQ(openedIn, initialPictures);
    EXPECT_EQ(filters.size(), 5);
    EXPECT_EQ(folder(kBrowsePictures), shots);
    // Picking a picture moves the picture folder alone; the folders of the other kinds stay as
    // they were read before the dialog.
    EXPECT_EQ(folder(kBrowseDatabases), databases);
    EXPECT_EQ(folder(kBrowseDocuments), documents);

    // The next dialog of the kind opens there; cancelling keeps it.
    TPvQjWinBrowseDialogSettingsRec s;
    open->GetPictureSettings(s);
    // Replaces the remembered shots folder through the settings, so that opening in "elsewhere/"
    // proves the dialog reads them anew.
    s.InitialFolder = sandbox.file("elsewhere/");
    QDir().mkpath(s.InitialFolder);
    open->SetPictureSettings(s);
    answer(QString(), &openedIn);
    EXPECT_FALSE(open->Execute(kBrowsePictures, "Pick", QString(), picked));
    EXPECT_EQ(openedIn, sandbox.file("elsewhere/"));
    EXPECT_EQ(folder(kBrowsePictures), sandbox.file("elsewhere/"));
    // A cancelled dialog leaves the caller's variable alone, so it still holds the file from the
    // first run.
    EXPECT_EQ(picked, shots + "a.png");
}

TEST_F(FileDialogs, SeveralFilesReplaceTheListAndStoreTheFirstFolder)
{
    QStringList files{"old entry"};
    // Without a list to fill the call returns false and shows no dialog; no answer is queued here,
    // so one that opened would be left waiting.
    EXPECT_FALSE(open->ExecuteMulti(kBrowsePictures, "Pick", QString(), nullptr));
    // Quoted names separated by spaces are how QFileDialog takes several files in its one edit.
    answer(QStringLiteral("\"b.png\" \"a.png\" \"c.jpg\""));
    ASSERT_TRUE(open->ExecuteMulti(kBrowsePictures, "Pick", QString(), &files));
    const QString shots = sandbox.file("shots/");
    // The check uses the count and membership instead of comparing lists, so the order in which
    // the dialog returns the files does not matter.
    EXPECT_EQ(files.size(), 3);
    EXPECT_FALSE(files.contains("old entry"));
    EXPECT_TRUE(files.contains(shots + "c.jpg"));
    EXPECT_EQ(folder(kBrowsePictures), shots);

    // Documents take every file, with or without an extension.
    pvtest::writeFile(sandbox.file("shots/README"), "x");
    QString picked;
    answer(QStringLiteral("README"));
    ASSERT_TRUE(open->Execute(kBrowseDocuments, "Open", QString(), picked));
    // The name comes back exactly as typed; a default extension added to it would show up here.
    EXPECT_EQ(picked, shots + "README");
    EXPECT_EQ(folder(kBrowseDocuments), shots);
}

} // namespace
