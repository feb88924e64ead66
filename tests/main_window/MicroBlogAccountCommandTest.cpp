// "Microblog Account" of the global actions runs the microblog account wizard from its start page,
// with the program's microblog module in place (the real hub and service, a template database).
#include "../microblog_ui/MicroBlogWizardFixture.h"

#include "main_window/dmMainFunction.h"
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"

#include <QAction>

namespace mbaccountcommand {

class MicroBlogAccountCommand : public mbwizard::MicroBlogWizardFixture {
protected:
    void SetUp() override
    {
        MicroBlogWizardFixture::SetUp();
        functions = std::make_unique<TdmMainFunction>();
        dmMainFunction = functions.get();
    }
    void TearDown() override
    {
        dmMainFunction = nullptr;
        functions.reset();
        MicroBlogWizardFixture::TearDown();
    }
    std::unique_ptr<TdmMainFunction> functions;
};

TEST_F(MicroBlogAccountCommand, OpensTheAccountWizardOnItsStartPage)
{
    QAction* command = functions->acNewMicroBlogAccount;
    EXPECT_EQ(command->text(), QStringLiteral("Microblog Account"));
    EXPECT_TRUE(command->isEnabled());
    EXPECT_TRUE(command->statusTip().isEmpty());

    bool looked = false;
    QString kind, title;
    int page = -1;
    uitest::whenModal([&](QWidget* modal) {
        looked = true;
        if (auto* wizard = qobject_cast<TfrmPvJWizardMicroBlogAccount*>(modal)) {
            kind = QString::fromLatin1(wizard->metaObject()->className());
            title = wizard->windowTitle();
            page = wizard->GetActivePageIndex();
            wizard->close();
        } else if (modal) {
            modal->close();
        }
    });
    command->trigger();
    // The look has happened (or given up) before the next test can show a window.
    ASSERT_TRUE(pvtest::pumpUntil([&] { return looked; }));
    uitest::flushDeletes();
    EXPECT_EQ(kind, QStringLiteral("TfrmPvJWizardMicroBlogAccount"));
    EXPECT_EQ(title, QStringLiteral("Microblog Account Setup"));
    EXPECT_EQ(page, 0);
    // the wizard freed itself
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmPvJWizardMicroBlogAccount*>(top), nullptr);
}

TEST_F(MicroBlogAccountCommand, WithoutTheMicroblogModuleNothingRuns)
{
    TdmMicroBlogAccount* module = dmMicroBlogAccount;
    dmMicroBlogAccount = nullptr;
    EXPECT_EQ(functions->RunMicroBlogAccountSetup(), 0);
    dmMicroBlogAccount = module;
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmPvJWizardMicroBlogAccount*>(top), nullptr);
}

} // namespace mbaccountcommand
