// The delete question of notes: options and hint placement, the choice, and No as the default.
#include "notes/frmPvJDlgDeleteNoteConfirmation.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs act on the dialog once it is shown modally.
void whenShown(std::function<void(TfrmPvJDlgDeleteNoteConfirmation*)> act)
{
    // The zero timer fires once an event loop runs, here the dialog's own modal loop, so whenShown
    // must come before Execute. The lambda keeps a copy of act because whenShown has returned by
    // then.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<TfrmPvJDlgDeleteNoteConfirmation*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda, so act is never run on a null dialog.
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

TEST(DeleteNoteConfirmation, OptionsAndHintStandWhereTheCallerAsks)
{
    const QString hint = QStringLiteral("(If these are not your published messages, then only associated message archive will be deleted.)");
    struct Case {
        const char* what;
        QString option2;
        QString hint;
        // The "no hint" case sets this with an empty hint, to show that the flag alone brings up
        // no label.
        bool hintUnderOption1;
        QStringList order; // visible rows, top to bottom
    };
    const Case cases[] = {
        {"notes", QStringLiteral("Delete note, associated message archives && published messages"), hint, false,
         {QStringLiteral("rbOption1"), QStringLiteral("rbOption2"), QStringLiteral("lblHint")}},
        {"messages", QStringLiteral("Delete associated message archive only"), hint, true,
         {QStringLiteral("rbOption1"), QStringLiteral("lblHint"), QStringLiteral("rbOption2")}},
        {"no hint", QStringLiteral("Two"), QString(), true, {QStringLiteral("rbOption1"), QStringLiteral("rbOption2")}},
        {"one option", QString(), QString(), false, {QStringLiteral("rbOption1")}},
    };
    for (const Case& c : cases) {
        // Created with new because the form deletes itself; an automatic object would be destroyed
        // twice.
        auto* dialog = new TfrmPvJDlgDeleteNoteConfirmation;
        QStringList order;
        // Neither option gives -1, so a handler that never ran fails the check below.
        int choice = -1;
        whenShown([&](TfrmPvJDlgDeleteNoteConfirmation* d) {
            QList<QWidget*> rows{d->rbOption1, d->lblHint, d->rbOption2};
            // Positions are mapped into the dialog before they are compared, so the order is the
            // one on screen, even for widgets with different parents.
            std::sort(rows.begin(), rows.end(), [d](QWidget* a, QWidget* b) { return a->mapTo(d, QPoint()).y() < b->mapTo(d, QPoint()).y(); });
            // Hidden rows are sorted too but skipped here, which is how an empty option or hint
            // shortens the expected order.
            for (QWidget* w : rows)
                if (w->isVisibleTo(d))
                    order << w->objectName();
            // Read before an option is clicked, so the expected 1 is the preselected choice.
            choice = d->GetChoice();
            d->btnYes->click();
        });
        EXPECT_TRUE(dialog->Execute(QStringLiteral("Delete Note"), QStringLiteral("Do you want to delete selected note(s)?"),
                                    QStringLiteral("Delete note && associated message archives"), c.option2, c.hint, c.hintUnderOption1))
            << c.what;
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_EQ(choice, 1) << c.what;
        // A doubled ampersand shows as one in Qt button text. Stripping them all turns "note &&
        // associated" into "note  associated", hence the two spaces.
        EXPECT_EQ(dialog->rbOption1->text().remove(QLatin1Char('&')), QStringLiteral("Delete note  associated message archives"));
        // The form frees itself once the events run again.
        QPointer<TfrmPvJDlgDeleteNoteConfirmation> gone(dialog);
        // Deferred deletes wait for the event loop, which is why the dialog could still be read
        // after Execute; this delivers them now and clears the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull());
    }
}

TEST(DeleteNoteConfirmation, EnterAnswersNoAndTheSecondChoiceIsReported)
{
    // The key goes to the dialog, not to a button, so the default button answers, and a false
    // result means that was No.
    whenShown([](TfrmPvJDlgDeleteNoteConfirmation* d) { QTest::keyClick(d, Qt::Key_Return); });
    EXPECT_FALSE((new TfrmPvJDlgDeleteNoteConfirmation)->Execute(QStringLiteral("Delete Message"), QStringLiteral("Do you want to delete selected published message(s)?"),
                                 QStringLiteral("One"), QStringLiteral("Two"), QString(), true));
    whenShown([](TfrmPvJDlgDeleteNoteConfirmation* d) {
        d->rbOption2->click();
        d->btnYes->click();
    });
    // The pointer is kept because the choice and title are read after Execute returns, before the
    // deferred delete is delivered.
    auto* dialog = new TfrmPvJDlgDeleteNoteConfirmation;
    EXPECT_TRUE(dialog->Execute(QStringLiteral("Delete Message"), QStringLiteral("?"), QStringLiteral("One"), QStringLiteral("Two"), QString(), true));
    EXPECT_EQ(dialog->GetChoice(), 2);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Delete Message"));
}

} // namespace
