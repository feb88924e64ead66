/*
 * Gives the dialogs their common behaviour: font and icon, theme colouring, first placement, modal
 * results and lifetime. A derived form builds its widgets and then calls InitThemeClient(), which
 * routes themes to its ApplyTheme(). Skinning waits for the polish event and centring for the
 * first show, when the derived constructors have finished.
 */
#include "core/ui/frmPvQj.h"
#include "core/ui/HourglassCursor.h"

#include "core/ui/PvJObjThemeManager.h"
#include "core/ui/PvSkinController.h"
#include "core/ui/PvWidgets.h"
#include "core/ui/UiContext.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QScreen>

TfrmPvQj::TfrmPvQj(QWidget* parent)
    : QDialog(parent)
{
    // A form closed while shown non-modally deletes itself, so it must be created with new.
    // ShowModal() suspends this.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QApplication::font());
    setWindowIcon(QApplication::windowIcon());
}

TfrmPvQj::~TfrmPvQj() = default;

int TfrmPvQj::Tag() const
{
    return pv::widgetTag(this);
}

void TfrmPvQj::SetTag(int tag)
{
    pv::setWidgetTag(this, tag);
}

void TfrmPvQj::InitThemeClient()
{
    if (m_themeClient)
        return;
    m_themeClient = std::make_unique<TPvQjThemeClient>();
    // Set before the current theme is requested, or that first theme would not reach the form.
    m_themeClient->OnApplyTheme = [this](const TPvQjThemeInfoRec& info) { ApplyTheme(info); };
    m_themeClient->ApplyCurrentTheme();
}

void TfrmPvQj::ApplyTheme(const TPvQjThemeInfoRec&)
{
}

void TfrmPvQj::MakeLabelsTransparent()
{
    if (pv::ui::visualStylesActive())
        return;
    for (QLabel* label : findChildren<QLabel*>()) {
        // Labels of embedded frames belong to the frame.
        bool inFrame = false;
        // Climbs from the label to the form, so a label nested several levels deep inside a frame
        // is recognised too.
        for (QWidget* w = label->parentWidget(); w && w != this; w = w->parentWidget())
            inFrame = inFrame || qobject_cast<pv::Frame*>(w);
        if (!inFrame)
            label->setAutoFillBackground(false);
    }
}

void TfrmPvQj::SetBoldFont(QWidget* control)
{
    if (!control)
        return;
    // Starts from the control's own font and takes only family and size from the form, so
    // attributes such as italic survive.
    QFont f = control->font();
    f.setBold(true);
    f.setFamily(font().family());
    f.setPointSizeF(font().pointSizeF());
    control->setFont(f);
}

void TfrmPvQj::SetLinkFont(QWidget* control)
{
    if (!control)
        return;
    QFont f = control->font();
    f.setFamily(font().family());
    f.setPointSizeF(font().pointSizeF());
    control->setFont(f);
    QPalette p = control->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    p.setColor(QPalette::Text, Qt::blue);
    control->setPalette(p);
    // The control's own sheet wins over the text colour a skin gives.
    control->setStyleSheet(QStringLiteral("color: blue;"));
}

void TfrmPvQj::PreviewTheme(int Index)
{
    pv::HourglassCursor hourglass;
    if (!m_themeClient)
        return;
    // The selection comes first; the client is disabled only afterwards. Without a client the call
    // has no effect.
    m_themeClient->SelectTheme(Index);
    m_themeClient->Enabled = false;
}

void TfrmPvQj::SetModalResult(int modalResult)
{
    // A hidden form only records the result, since there is nothing to close; mrNone never closes
    // it.
    if (modalResult != mrNone && isVisible())
        done(modalResult);
    else
        setResult(modalResult);
}

// Escape and the window's close button end up here through QDialog, so both return mrCancel.
void TfrmPvQj::reject()
{
    done(mrCancel);
}

bool TfrmPvQj::event(QEvent* e)
{
    // The flag limits this to the first polish event, so labels and skin are not processed again
    // later.
    if (e->type() == QEvent::Polish && !m_polished) {
        m_polished = true;
        MakeLabelsTransparent();
        if (TPvJObjThemeManager* manager = TPvJObjThemeManager::Existing())
            manager->SkinController().skinForm(this);
    }
    return QDialog::event(e);
}

void TfrmPvQj::showEvent(QShowEvent* e)
{
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Centres only a form without a parent and without a placement of its own, and only once,
        // so a window the user has moved stays put when shown again. A 400 x 300 form on a 1920 x
        // 1040 area goes to (760, 370).
        if (!m_placementSet && !parentWidget()) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect r = frameGeometry();
                r.moveCenter(screen->availableGeometry().center());
                move(r.topLeft());
            }
        }
    }
    QDialog::showEvent(e);
}

int TfrmPvQj::ShowModal()
{
    // exec() would delete such a form before the caller reads what the user chose.
    const bool freeSelf = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = exec();
    // Deletion is put off until the event loop runs again, so the caller can still read the form's
    // fields right after this returns, but must not keep the pointer.
    if (freeSelf)
        deleteLater();
    return result;
}
