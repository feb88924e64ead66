// Each shipped theme painted on a sample dialog: its colours must be on screen.
#include "UiTestSupport.h"
#include "core/ui/PvSkinController.h"
#include "core/ui/PvSkinManager.h"
#include "core/ui/PvWidgets.h"
#include "core/ui/frmPvQjDialog.h"
#include "platform/ColorsGui.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Fixed sizes and margins keep the points the test samples on known widgets: with margins of 20,
// pixel (3, 3) is bare dialog background. The two panels differ only in their tag, so they show
// what the tag decides.
class SampleDialog : public TfrmPvQjDialog {
public:
    SampleDialog()
    {
        setFixedSize(420, 320);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 20);
        label = new QLabel(QStringLiteral("MMMM WWWW"), this);
        QFont f = label->font();
        f.setPointSize(20);
        f.setBold(true);
        label->setFont(f);
        layout->addWidget(label);
        skinnedPanel = new pv::Panel(this);
        // On a panel, tag 1 asks for the theme's background; the untagged one must keep the window
        // colour. On a form the tag works the other way round.
        pv::setWidgetTag(skinnedPanel, 1);
        skinnedPanel->setFixedHeight(40);
        ownPanel = new pv::Panel(this);
        ownPanel->setFixedHeight(40);
        layout->addWidget(skinnedPanel);
        layout->addWidget(ownPanel);
        button = new pv::ActionButton(acOk, this);
        button->setFixedSize(120, 40);
        layout->addWidget(button);
        layout->addStretch(1);
    }
    QLabel* label;
    pv::Panel* skinnedPanel;
    pv::Panel* ownPanel;
    pv::ActionButton* button;
};

// Sums the differences of the three channels, from 0 for equal colours to 765 for black against
// white. #102030 against #112233 gives 1 + 2 + 3 = 6.
int distance(QRgb a, const QColor& b)
{
    return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue());
}

// Reads the pixel at p of w, where w must lie inside root, the widget the image was taken of. With
// a ratio of 1, a button at (20, 200) sampled at {10, 3} reads pixel (30, 203).
QRgb at(const QImage& image, QWidget* root, QWidget* w, QPoint p)
{
    const QPoint q = w->mapTo(root, p) * image.devicePixelRatio();
    return image.pixel(q);
}

// Both bounds are inclusive because QRect::bottom() is top + height - 1; each match adds 1.
int pixelsNear(const QImage& image, const QRect& area, const QColor& color, int tolerance)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += distance(image.pixel(x, y), color) <= tolerance;
    return n;
}

TEST(ThemeRendering, EveryShippedThemeIsOnScreen)
{
    uitest::ThemeSandbox sandbox;
    sandbox.copyShippedThemes();
    TPvJObjThemeManager* manager = GetThemeManager();
    QStringList names;
    manager->GetThemeNames(&names);
    ASSERT_GE(names.size(), 3) << names.join(',').toStdString();
    EXPECT_EQ(names.first(), QStringLiteral("Sky Blue"));

    // Taken before any theme is applied, as the reference for what theming must leave alone.
    const QColor ownWindow = QApplication::palette().color(QPalette::Window);
    auto* dialog = new SampleDialog();
    auto* plain = new SampleDialog(); // a form with tag 1 keeps its own look
    plain->SetTag(1);
    dialog->show();
    plain->show();
    QCoreApplication::processEvents();

    for (int index = 0; index < names.size(); ++index) {
        manager->ApplyTheme(index, false);
        const TPvQjThemeInfoRec theme = manager->ThemeInfo();
        QCoreApplication::processEvents();
        const QString png = (qEnvironmentVariableIsSet("PV_THEME_PNG_DIR") ? qEnvironmentVariable("PV_THEME_PNG_DIR")
                                                                            : sandbox.path())
                            + QStringLiteral("/theme-%1.png").arg(index);
        ASSERT_TRUE(dialog->grab().save(png)) << png.toStdString();
        const QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        SCOPED_TRACE(names[index].toStdString());

        const QColor light = pv::toQColor(theme.LightBackground);
        EXPECT_LE(distance(image.pixel(3, 3), light), 3) << "window background";
        EXPECT_LE(distance(at(image, dialog, dialog->skinnedPanel, {20, 20}), light), 3) << "panel with tag 1";
        EXPECT_LE(distance(at(image, dialog, dialog->ownPanel, {20, 20}), ownWindow), 3) << "panel with tag 0";
        const QColor top = pv::toQColor(theme.ThemeGradientStart);
        const QColor bottom = pv::toQColor(theme.ThemeGradientEnd);
        // Row 3 is already a little way into the gradient, hence the wider tolerance.
        EXPECT_LE(distance(at(image, dialog, dialog->button, {10, 3}), top), 24) << "button gradient start";
        // Above the largest possible distance of 765, so the first row replaces it. The whole
        // column is searched because the test does not fix the row that shows the end colour.
        int nearestEnd = 1000;
        for (int y = 0; y < dialog->button->height(); ++y)
            nearestEnd = qMin(nearestEnd, distance(at(image, dialog, dialog->button, {10, y}), bottom));
        EXPECT_LE(nearestEnd, 12) << "button gradient end";
        const QRect text(dialog->label->mapTo(dialog, QPoint(0, 0)) * image.devicePixelRatio(),
                         dialog->label->size() * image.devicePixelRatio());
        // Smoothed glyph edges blend with the background, so only some pixels close to the font
        // colour are asked for.
        EXPECT_GT(pixelsNear(image, text, pv::toQColor(theme.FontColor), 30), 20) << "label text";

        const QImage untouched = plain->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_LE(distance(untouched.pixel(3, 3), ownWindow), 3) << "form with tag 1";
    }
    // Both forms go before the sandbox, whose destructor frees the theme manager.
    delete dialog;
    delete plain;
}

} // namespace
