#include "DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmOptions.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

struct OptionsFixture {
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmOptions> options;
    OptionsFixture()
    {
        EXPECT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        options = std::make_unique<TdmOptions>(*db);
        options->LoadOptions();
    }
    QStringList rows(const QString& sql) { return queryRows(db->connectionName(), sql); }
};

} // namespace

TEST(Options, NewDatabaseHoldsTheDefaults)
{
    OptionsFixture f;
    struct Case {
        const char* code;
        int value;
    };
    for (const Case& c : {Case{"FONTBACKCOLOR", 65535}, Case{"LASTACCESSPROFILE", -1}, Case{"DAYSELECTEDBACKCOLOR", 13721984},
                          Case{"LWidth", 1024}, Case{"DEF_TEMPLATE", -1}, Case{"DEF_ARTICLE_TITLE", 1}, Case{"SYNCTITLEWITHDATE", 1},
                          Case{"DEFAULTEDITOR", 0}, Case{"NUMPOST", 10}}) {
        int value = 12345;
        EXPECT_TRUE(f.options->GetIntOption(QString::fromLatin1(c.code), value, 777)) << c.code;
        EXPECT_EQ(value, c.value) << c.code;
    }
    QString text;
    EXPECT_TRUE(f.options->GetTextOption(QStringLiteral("FONTNAME"), text, QString()));
    EXPECT_EQ(text, QStringLiteral("Arial"));
    EXPECT_TRUE(f.options->GetTextOption(QStringLiteral("JOTARAINITIAL"), text, QString()));
    EXPECT_EQ(text, QStringLiteral("New Entry"));
    // Exactly one row per code.
    EXPECT_EQ(f.rows(QStringLiteral("select count(*) - count(distinct PQZJO_CODE) from PV_QZJ_OPTIONS")), QStringList{QStringLiteral("0")});
}

TEST(Options, MissingCodeStoresItsDefaultOnce)
{
    OptionsFixture f;
    int value = 0;
    EXPECT_FALSE(f.options->GetIntOption(QStringLiteral("NEW_ONE"), value, 5));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(f.options->GetIntOption(QStringLiteral("NEW_ONE"), value, 9));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = 'NEW_ONE'")), QStringList{QStringLiteral("5")});
    // Codes differing in case are different options.
    EXPECT_FALSE(f.options->GetIntOption(QStringLiteral("new_one"), value, 6));
    EXPECT_EQ(value, 6);
    // Another module on the same file sees the stored values.
    TdmOptions second(*f.db);
    second.LoadOptions();
    EXPECT_TRUE(second.GetIntOption(QStringLiteral("NEW_ONE"), value, 0));
    EXPECT_EQ(value, 5);
}

TEST(Options, BooleansCountTheLowestByte)
{
    OptionsFixture f;
    bool flag = false;
    f.options->SetIntOption(QStringLiteral("B2"), 2);
    f.options->SetIntOption(QStringLiteral("B256"), 256);
    EXPECT_TRUE(f.options->GetBoolOption(QStringLiteral("B2"), flag, false));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(f.options->GetBoolOption(QStringLiteral("B256"), flag, true));
    EXPECT_FALSE(flag);
    f.options->SetBoolOption(QStringLiteral("B2"), false);
    f.options->GetBoolOption(QStringLiteral("B2"), flag, true);
    EXPECT_FALSE(flag);
}

TEST(Options, FailedWriteLeavesMemoryAndDatabaseUnchanged)
{
    OptionsFixture f;
    f.options->SetTextOption(QStringLiteral("SIGN"), QStringLiteral("first"));
    int value = 0;
    f.options->SetIntOption(QStringLiteral("KEEP"), 1);
    // A code longer than the column refuses the write.
    EXPECT_THROW(f.options->SetIntOption(QStringLiteral("THIS_CODE_IS_FAR_TOO_LONG_FOR_IT"), 1), pv::Exception);
    EXPECT_THROW(f.options->SetTextOption(QStringLiteral("THIS_CODE_IS_FAR_TOO_LONG_FOR_IT"), QStringLiteral("x")), pv::Exception);
    EXPECT_TRUE(f.options->GetIntOption(QStringLiteral("KEEP"), value, 0));
    EXPECT_EQ(value, 1);
    QString text;
    EXPECT_TRUE(f.options->GetTextOption(QStringLiteral("SIGN"), text, QString()));
    EXPECT_EQ(text, QStringLiteral("first"));
    f.options->ReloadOptions();
    EXPECT_TRUE(f.options->GetTextOption(QStringLiteral("SIGN"), text, QString()));
    EXPECT_EQ(text, QStringLiteral("first"));
}

TEST(Options, InstallDefaultsAddsOnlyMissingCodes)
{
    OptionsFixture f;
    f.options->SetIntOption(QStringLiteral("PDFLEFT"), 33);
    f.db->Execute(QStringLiteral("delete from PV_QZJ_OPTIONS where PQZJO_CODE in ('PDFRIGHT', 'CALBACKCOLOR')"));
    f.db->Execute(QStringLiteral("delete from PV_QZJ_OPTIONS_EX where PQZJOX_CODE = 'FONTNAME'"));
    f.db->Commit();
    TdmOptions::InstallDefaultOptions(*f.db);
    f.options->ReloadOptions();
    int value = 0;
    f.options->GetIntOption(QStringLiteral("PDFLEFT"), value, 0);
    EXPECT_EQ(value, 33);
    f.options->GetIntOption(QStringLiteral("PDFRIGHT"), value, 0);
    EXPECT_EQ(value, 20);
    f.options->GetIntOption(QStringLiteral("CALBACKCOLOR"), value, 0);
    EXPECT_EQ(value, 16777215);
    QString text;
    f.options->GetTextOption(QStringLiteral("FONTNAME"), text, QString());
    EXPECT_EQ(text, QStringLiteral("Arial"));
}
