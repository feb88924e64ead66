// Core sits below the subsystems built on it: none of its files may include one of them.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(Layering, CoreIncludesNoLaterSubsystem)
{
    const QString root = QDir(QStringLiteral(PV_TEST_SOURCE_DIR)).absoluteFilePath(QStringLiteral("../../core"));
    ASSERT_TRUE(QDir(root).exists()) << root.toStdString();
    static const QRegularExpression later(QStringLiteral(
        R"re(#\s*include\s*"(article_library|editor_window|main_window|notes|photos|microblog_ui|publishing|app)/|#\s*include\s*"editor/dmTemplate\.h")re"));
    QStringList offenders;
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++files;
        if (later.match(QString::fromUtf8(file.readAll())).hasMatch())
            offenders << QDir(root).relativeFilePath(file.fileName());
    }
    EXPECT_GT(files, 50);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char(' ')).toStdString();
}

} // namespace
