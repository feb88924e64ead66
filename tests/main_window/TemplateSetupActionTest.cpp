// The main window's Template Setup action opens the template list in setup mode.
#include "editor/dmTemplate.h"
#include "editor/frmPvJDlgSelectTemplate.h"
#include "main_window/frmPvJMain.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Acts on the next modal window once it is shown.
void whenModal(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}
} // namespace

TEST(TemplateSetupAction, OpensTheListInSetupMode)
{
    TdmTemplate templates; // no database open: an empty list
    dmTemplate = &templates;
    auto* main = new TfrmPvJMain();
    ASSERT_TRUE(main->acTemplateSetup);
    QString title;
    bool createHidden = false;
    whenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TfrmPvJDlgSelectTemplate*>(w);
        ASSERT_TRUE(dlg);
        title = dlg->windowTitle();
        createHidden = dlg->cxbtnCreate->isHidden();
        dlg->acClose->trigger();
    });
    main->acTemplateSetup->trigger();
    EXPECT_EQ(title, QStringLiteral("Template Setup"));
    EXPECT_TRUE(createHidden);
    EXPECT_EQ(templates.LoadCount, 1);
    delete main;
    dmTemplate = nullptr;
}
