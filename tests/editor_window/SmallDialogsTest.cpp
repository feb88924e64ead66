// The password and calendar dialogs driven offscreen, message boxes answered through the message
// service; the attachment pane with its photo-link frame over a real database's media library.
#include "core/PvJObjResourceLinkManager.h"
#include "core/db/DbTestSupport.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/UiTestSupport.h"
#include "editor_window/PvdxColorPicker.h"
#include "editor_window/framAttachment.h"
#include "editor_window/frmPvJDlgRequestPassword.h"
#include "editor_window/frmPvJDlgResourceEditor.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/framPhotoReferee.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void clickOk(QWidget* dialog)
{
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
}

// Stands in for the user at message boxes: each request is recorded and answered with OK, so no
// test blocks on a box and the texts can be compared afterwards.
class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
    }
    void TearDown() override
    {
        // Deferred deletions run first, while the recording service is still in place. The service
        // captures this fixture, and the colour dialog stays set beyond a single test, so both are
        // cleared before the fixture goes.
        uitest::flushDeletes();
        pv::setMessageService({});
        TColorPickerController::SetColorDialog({});
    }
    uitest::ThemeSandbox themes;
    QStringList messages;
};

} // namespace

TEST_F(SmallDialogs, PasswordChecksInOrderWithTheirMessagesAndFocus)
{
    // A row ends in one of two ways: refused, with one message and the field that takes the focus,
    // or accepted, with both strings empty.
    struct Case {
        const char* stored;  // the current password; empty: none
        const char* current;
        const char* fresh;
        const char* confirm;
        const char* message; // empty: accepted
        const char* focus;
    };
    // The rows pin the order of the checks: current password, new password, confirmation, then the
    // match. Blank-only entries count as missing, yet nothing is trimmed before comparing, so "
    // new" against "new" is a mismatch. With no password stored, whatever stands in the current
    // field is ignored.
    const Case cases[] = {
        {"secret", "", "new", "new", "Please enter a password.", "cxteCurrentPassword"},
        {"secret", "  ", "new", "new", "Please enter a password.", "cxteCurrentPassword"},
        {"secret", "wrong", "new", "new", "You've entered a wrong current password.", "cxteCurrentPassword"},
        // Stored passwords keep their blanks, so the entry is compared exactly.
        {"secret", "secret ", "new", "new", "You've entered a wrong current password.", "cxteCurrentPassword"},
        {"secret", "secret", "", "", "Please enter a password.", "cxteNewPassword"},
        {"secret", "secret", "   ", "   ", "Please enter a password.", "cxteNewPassword"},
        {"secret", "secret", "new", "", "Please confirm your password.", "cxteConfirmPassword"},
        {"", "", " new", "new", "Your password does not match.", "cxteConfirmPassword"},
        {"", "", "new", "New", "Your password does not match.", "cxteConfirmPassword"},
        {"secret", "secret", " new ", " new ", "", ""},
        {"", "ignored", "new", "new", "", ""},
        {"two words ", "two words ", "n", "n", "", ""},
    };
    for (const Case& c : cases) {
        messages.clear();
        auto* dlg = new TfrmPvJDlgRequestPassword();
        // Prepare() and show() replace the modal call, so the test keeps control and can read the
        // dialog right after the click.
        dlg->Prepare(false, QString::fromLatin1(c.stored));
        dlg->show();
        // Focus and mouse input need a window that is really up; failing here ends the whole test,
        // as the checks below would mean nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        dlg->cxteCurrentPassword->setText(QString::fromLatin1(c.current));
        dlg->cxteNewPassword->setText(QString::fromLatin1(c.fresh));
        dlg->cxteConfirmPassword->setText(QString::fromLatin1(c.confirm));
        clickOk(dlg);
        const QString message = QString::fromLatin1(c.message);
        if (message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty()) << c.current << "/" << c.fresh << ": " << messages.join("|").toStdString();
            EXPECT_EQ(dlg->result(), mrOk) << c.fresh;
            EXPECT_EQ(dlg->GetNewPassword(), QString::fromLatin1(c.fresh)) << "kept as typed";
        } else {
            // Comparing the whole list also shows that only one box came up: the first failed
            // check ends the sequence.
            EXPECT_EQ(messages, QStringList{message}) << c.current << "/" << c.fresh << "/" << c.confirm;
            EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
            ASSERT_NE(dlg->focusWidget(), nullptr);
            EXPECT_EQ(dlg->focusWidget()->objectName(), QString::fromLatin1(c.focus)) << c.message;
        }
        // A refused dialog is still open here. Each round closes its own and flushes the
        // deletions, so the next starts without leftovers; dlg must not be touched after this.
        dlg->close();
        uitest::flushDeletes();
    }
}

TEST_F(SmallDialogs, PasswordDialogCaptionsAndLimits)
{
    auto* dlg = new TfrmPvJDlgRequestPassword();
    // The callback has to be registered first, because ShowPasswordRequest() blocks until the
    // dialog closes. The Cancel click inside it is what lets the call return.
    uitest::whenModal([&](QWidget* w) {
        ASSERT_EQ(w, dlg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Change Password"));
        EXPECT_TRUE(dlg->cxteCurrentPassword->isEnabled());
        EXPECT_TRUE(dlg->lblCurrentPassword->isEnabled());
        for (QLineEdit* e : {dlg->cxteCurrentPassword, dlg->cxteNewPassword, dlg->cxteConfirmPassword}) {
            EXPECT_EQ(e->echoMode(), QLineEdit::Password);
            EXPECT_EQ(e->maxLength(), 50);
        }
        QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(dlg->ShowPasswordRequest(false, QStringLiteral("old")), mrCancel);
    uitest::flushDeletes();

    auto* enter = new TfrmPvJDlgRequestPassword();
    // With true as first argument the current password is not asked for, so its field and label
    // are disabled and the caption changes. These states can be read without showing the dialog.
    enter->Prepare(true, QString());
    EXPECT_EQ(enter->windowTitle(), QStringLiteral("Enter Password"));
    EXPECT_FALSE(enter->cxteCurrentPassword->isEnabled());
    EXPECT_FALSE(enter->lblCurrentPassword->isEnabled());
    enter->close();
}

TEST_F(SmallDialogs, CalendarNameAndColour)
{
    struct Case {
        const char* typed;
        bool exists;         // what OnNameExists answers
        const char* message; // empty: accepted
        bool asked;
    };
    // Blank names are refused before the callback runs. "Work" is accepted although exists is
    // true, because it equals the name handed in; "Home" gets the same answer and is refused.
    const Case cases[] = {
        {"", false, "Please enter your Schedule Name.", false},
        {"   ", false, "Please enter your Schedule Name.", false},
        {"Work", true, "", false}, // its own name: nobody is asked
        {"Home", true, "The calendar name already exist. Please use another name.", true},
        {"Holidays", false, "", true},
    };
    for (const Case& c : cases) {
        messages.clear();
        auto* dlg = new TfrmPvJDlgResourceEditor();
        QStringList asked;
        dlg->OnNameExists = [&](const QString& name, bool& exists) {
            asked << name;
            exists = c.exists;
        };
        QString name = QStringLiteral("Work");
        // Windows keeps colours as 0x00BBGGRR, so the low byte is the red part.
        std::int32_t color = 0x0000FF; // red as a Windows value
        uitest::whenModal([&](QWidget*) {
            EXPECT_EQ(dlg->lblName->text(), QStringLiteral("Schedule Name:"));
            EXPECT_EQ(dlg->lblColor->text(), QStringLiteral("Schedule Colour:"));
            EXPECT_EQ(dlg->cxteName->maxLength(), 254);
            EXPECT_EQ(dlg->cxteName->text(), QStringLiteral("Work"));
            EXPECT_EQ(dlg->SelectedColor(), 0x0000FF);
            dlg->cxteName->setText(QString::fromLatin1(c.typed));
            clickOk(dlg);
            // A refused entry leaves the dialog open, and EditCalendar() would not return unless
            // the callback cancels it.
            if (dlg->isVisible()) {
                EXPECT_EQ(dlg->focusWidget(), dlg->cxteName);
                QTest::mouseClick(dlg->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
            }
        });
        const bool ok = dlg->EditCalendar(name, color);
        const QString message = QString::fromLatin1(c.message);
        EXPECT_EQ(ok, message.isEmpty()) << c.typed;
        EXPECT_EQ(messages, message.isEmpty() ? QStringList() : QStringList{message}) << c.typed;
        EXPECT_EQ(asked.isEmpty(), !c.asked) << c.typed;
        // The name is written back only on success: "Holidays" replaces "Work", while the refused
        // "Home" leaves it as it was.
        EXPECT_EQ(name, ok ? QString::fromLatin1(c.typed) : QStringLiteral("Work"));
        uitest::flushDeletes();
    }
}

TEST_F(SmallDialogs, CalendarColoursFromTheListOrCustom)
{
    TColorPickerController::SetColorDialog([](std::uint32_t& color, QWidget*) {
        color = 0x123456;
        return true;
    });
    auto* dlg = new TfrmPvJDlgResourceEditor();
    QString name = QStringLiteral("Work");
    // Red FF, green A5 and blue 00 in Windows byte order, which is the entry the list must
    // preselect.
    std::int32_t color = 0x00A5FF; // orange
    uitest::whenModal([&](QWidget*) {
        QComboBox* box = dlg->cxcbColor;
        const int orange = box->currentIndex();
        EXPECT_EQ(box->itemData(orange, Qt::ToolTipRole).toString(), QStringLiteral("orange"));
        EXPECT_EQ(box->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("aliceblue")) << "the X11 list in order";
        // The last item asks for a custom colour, which joins the list.
        const int count = box->count();
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
        // user, so the signal is sent by hand.
        box->setCurrentIndex(count - 1);
        emit box->activated(count - 1);
        EXPECT_EQ(box->count(), count + 1);
        EXPECT_EQ(dlg->SelectedColor(), 0x123456);
        clickOk(dlg);
    });
    ASSERT_TRUE(dlg->EditCalendar(name, color));
    EXPECT_EQ(color, 0x123456);
    uitest::flushDeletes();

    // A colour outside the list given on entry is kept.
    auto* again = new TfrmPvJDlgResourceEditor();
    again->Prepare(QStringLiteral("Work"), 0x010203);
    EXPECT_EQ(again->SelectedColor(), 0x010203);
    again->close();
}

namespace {

// Fills in ids and type only. Titles stay empty, so a title seen later was added on the way
// through the pane.
TPvJAttachmentFrameRec photos(std::initializer_list<std::int64_t> ids)
{
    TPvJAttachmentFrameRec info;
    for (std::int64_t id : ids) {
        TPvJResourceInfoRec r;
        r.RefereeId = id;
        r.RefereeType = 3;
        info.Photos.append(r);
    }
    return info;
}

QList<std::int64_t> ids(const TPvJAttachmentFrameRec& info)
{
    QList<std::int64_t> out;
    for (const TPvJResourceInfoRec& r : info.Photos)
        out << r.RefereeId;
    return out;
}

// The pane over a real database's media library.
class AttachmentPane : public ::testing::Test {
protected:
    // Sign-in comes before the media library is handed over, since the library is taken from the
    // signed-in data module. The hooks are copied before one is replaced, and setMessageService()
    // returns the service it displaces; TearDown() puts both back.
    void SetUp() override
    {
        db = pvtest::newDataModule();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        ResourceLinkManager()->SetMediaLibrary(db->DBTask()->MediaLibrary());
        hooks = PhotoHooks();
        PhotoHooks().OpenPhotoEditor = [this](std::int64_t id) { opened << id; };
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
    }
    void TearDown() override
    {
        pv::setMessageService(previous);
        TframPhotoReferee::SetPhotoPicker({});
        PhotoHooks() = hooks;
        // The link manager lets go of the library before the database behind it is destroyed.
        ResourceLinkManager()->SetMediaLibrary({});
        db.reset();
    }
    std::int64_t addPhoto(const QString& name)
    {
        const auto id = db->GetNewId(QStringLiteral("PV_GET_PQZJP_ID"), QStringLiteral("PQZJP_ID")).toLongLong();
        db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID) values "
                                   "(?, ?, (select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'), "
                                   "(select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'png'), 'G')"),
                    {QVariant::fromValue<qlonglong>(id), name});
        db->Commit();
        return id;
    }
    // Gives the links as "referrer:referee" in the order of their ids, such as "42:7" for photo 7
    // linked to entry 42. Only referrer type 1 is read, the owner type the test passes to
    // LoadAttachments().
    QStringList storedLinks()
    {
        return pvtest::queryRows(db->connectionName(), QStringLiteral("select PQZJREL_REFERER_ID || ':' || PQZJREL_REFEREE_ID from "
                                                                      "PV_QZJ_RESOURCE_LINK where PQZJREL_REFERER_TYPE = 1 order by PQZJREL_ID"));
    }
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db;
    TPvJPhotoHooks hooks;
    QList<std::int64_t> opened;
    pv::MessageService previous;
    QStringList messages;
};

} // namespace

// Follows one list of links through loading, adding, storing and removing. Each step starts from
// the state the last one left, so the order of the blocks matters.
TEST_F(AttachmentPane, PhotoPageHostsThePhotoLinkFrameAndForwardsItsCommands)
{
    const std::int64_t beach = addPhoto(QStringLiteral("Beach"));
    const std::int64_t hill = addPhoto(QStringLiteral("Hill"));
    const std::int64_t dunes = addPhoto(QStringLiteral("Dunes"));
    // No photo was added under this id, as dunes is the last one issued.
    const std::int64_t gone = dunes + 100;
    TframAttachment frame;
    ASSERT_NE(frame.framPhotoReferee, nullptr);
    EXPECT_TRUE(frame.tsPhoto->isAncestorOf(frame.framPhotoReferee));
    EXPECT_EQ(frame.pcAttachment->currentWidget(), frame.tsPhoto);
    EXPECT_TRUE(frame.IsEmpty());
    int changes = 0;
    frame.OnChanged = [&] { ++changes; };

    // A photo gone from the library is listed, marked, and its link goes back for saving.
    frame.LoadAttachments(42, 1, photos({beach, gone, hill}));
    EXPECT_GT(changes, 0);
    EXPECT_FALSE(frame.IsEmpty());
    EXPECT_EQ(frame.framPhotoReferee->OwnerId(), 42);
    EXPECT_EQ(frame.framPhotoReferee->OwnerType(), 1);
    TPvJAttachmentFrameRec out;
    frame.GetAttachments(out);
    EXPECT_EQ(ids(out), (QList<std::int64_t>{beach, gone, hill}));
    EXPECT_TRUE(out.Photos[1].Title.contains("no longer in My Photos")) << out.Photos[1].Title.toStdString();
    EXPECT_EQ(out.Photos[0].Title, "Beach");

    // Add runs the picker in photo-tag mode and links what it chose; Open asks the editor window.
    int mode = -1;
    TframPhotoReferee::SetPhotoPicker([&](QWidget*, std::uint8_t m, TPvQjInsertPictureSelectionRec& s) {
        mode = m;
        s.PhotoIds = {static_cast<std::int32_t>(dunes)};
        return true;
    });
    EXPECT_TRUE(frame.AddPhotosFromAlbum());
    EXPECT_EQ(mode, 5);
    frame.GetAttachments(out);
    EXPECT_EQ(ids(out), (QList<std::int64_t>{beach, gone, hill, dunes}));
    // Nothing was selected by hand, so this shows that the photo just added is the selected row.
    frame.OpenSelected();
    EXPECT_EQ(opened, QList<std::int64_t>{dunes});

    // Storing writes the links of the entry; Remove takes the focused one from list and store.
    ASSERT_TRUE(frame.StoreAttachments(42));
    EXPECT_EQ(storedLinks(), (QStringList{QStringLiteral("42:%1").arg(beach), QStringLiteral("42:%1").arg(gone),
                                          QStringLiteral("42:%1").arg(hill), QStringLiteral("42:%1").arg(dunes)}));
    // Row 1 holds the missing photo. Removing it changes the stored links at once, without another
    // StoreAttachments().
    frame.framPhotoReferee->SelectRow(1);
    frame.RemoveSelected();
    frame.GetAttachments(out);
    EXPECT_EQ(ids(out), (QList<std::int64_t>{beach, hill, dunes}));
    EXPECT_EQ(storedLinks(), (QStringList{QStringLiteral("42:%1").arg(beach), QStringLiteral("42:%1").arg(hill),
                                          QStringLiteral("42:%1").arg(dunes)}));

    // Another page active: every operation stands still.
    frame.pcAttachment->setCurrentWidget(frame.tsFile);
    opened.clear();
    mode = -1;
    EXPECT_FALSE(frame.AddPhotosFromAlbum());
    frame.RemoveSelected();
    frame.OpenSelected();
    frame.LoadAttachments(1, 1, photos({9}));
    // The photo frame was left with three rows; IsEmpty() answers for the active page.
    EXPECT_TRUE(frame.IsEmpty());
    TPvJAttachmentFrameRec untouched = photos({5});
    // The record keeps the 5 it came in with, so a caller must not take an unchanged record for
    // the pane's content.
    frame.GetAttachments(untouched);
    EXPECT_EQ(ids(untouched), QList<std::int64_t>{5});
    EXPECT_EQ(mode, -1);
    EXPECT_TRUE(opened.isEmpty());
    // Owner 42 and three stored links show that neither the load for owner 1 nor the removal got
    // through.
    EXPECT_EQ(frame.framPhotoReferee->OwnerId(), 42);
    EXPECT_EQ(storedLinks().size(), 3);
}
