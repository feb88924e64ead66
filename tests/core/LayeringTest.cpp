// Core, the editor engine and the companion libraries sit below the windows built on them: none of their
// files may include one of those subsystems, nor their build files link one's library.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <ostream>
#include "common/ProgramPath.h"

namespace {

// Each name serves twice: as the first path segment in the include pattern and as the folder
// searched for build files. An entry must therefore be spelled exactly as the folder is on disk
// and in include lines.
const QStringList kLaterFolders = {
    QStringLiteral("article_library"), QStringLiteral("editor_window"), QStringLiteral("main_window"),
    QStringLiteral("notes"),           QStringLiteral("photos"),        QStringLiteral("microblog_ui"),
    QStringLiteral("publishing"),      QStringLiteral("app")};

QString SourceRoot()
{
    return QDir(pvtest::programPath(PV_TEST_SOURCE_DIR "/../..")).absolutePath();
}

// A file that cannot be opened marks the test as failed but yields empty text, so the scan carries
// on. ASSERT_TRUE cannot stand here, because it returns without a value.
QString ReadAll(const QString& fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return QString::fromUtf8(file.readAll());
}

// A build file without its comments, so that a note naming a library does not count as a link.
QString BuildFileCode(const QString& fileName)
{
    // The match ends before the newline, so the lines of the build file stay separate.
    static const QRegularExpression comment(QStringLiteral("#[^\n]*"));
    return ReadAll(fileName).remove(comment);
}

// The libraries and programs the later folders build, read from their build files.
QSet<QString> LaterTargets()
{
    // Group 1 is the first argument of the call: "add_library(foo STATIC a.cpp)" gives "foo".
    static const QRegularExpression target(QStringLiteral(
        R"re(\b(?:pv_static_library|pv_shared_library|add_library|add_executable)\s*\(\s*([A-Za-z0-9_]+))re"));
    QSet<QString> names;
    for (const QString& folder : kLaterFolders) {
        // A folder that does not exist yields no build files and no error here; the test itself
        // checks that a known target was found.
        QDirIterator it(SourceRoot() + QLatin1Char('/') + folder, {QStringLiteral("CMakeLists.txt")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            auto matches = target.globalMatch(BuildFileCode(it.next()));
            while (matches.hasNext())
                names.insert(matches.next().captured(1));
        }
    }
    return names;
}

struct LowerFolder {
    const char* folder;
    const char* alsoForbidden; // a further include pattern, or null
    int minSources;            // guards against scanning the wrong folder
};

// GoogleTest finds this overload by the argument's type and prints the folder name for a row
// instead of its raw bytes.
void PrintTo(const LowerFolder& row, std::ostream* os)
{
    *os << row.folder;
}

class Layering : public ::testing::TestWithParam<LowerFolder> {};

TEST_P(Layering, IncludesAndLinksNoLaterSubsystem)
{
    const LowerFolder row = GetParam();
    const QDir root(SourceRoot() + QLatin1Char('/') + QLatin1String(row.folder));
    ASSERT_TRUE(root.exists()) << root.path().toStdString();

    // The slash after the group makes the whole first segment count: "notes/X.h" matches,
    // "notes_old/X.h" does not. Includes in angle brackets are not matched.
    QString pattern = QStringLiteral(R"re(#\s*include\s*"(%1)/)re").arg(kLaterFolders.join(QLatin1Char('|')));
    // Adds an alternative without the trailing slash, so a row can name a single header. For core
    // it matches an include of "editor/dmTemplate.h" while other editor headers do not match.
    if (row.alsoForbidden)
        pattern += QStringLiteral(R"re(|#\s*include\s*"%1")re").arg(QLatin1String(row.alsoForbidden));
    const QRegularExpression include(pattern);

    const QSet<QString> targets = LaterTargets();
    // With no targets at all the link pattern would have an empty group and match at the first
    // word boundary of every build file, so the test stops here.
    ASSERT_TRUE(targets.contains(QStringLiteral("pveditorwindow"))) << "the later folders' build files were not read";
    QStringList linkPatterns;
    for (const QString& name : targets)
        linkPatterns << QRegularExpression::escape(name);
    // The word boundaries keep a target "foo" from matching inside "foobar".
    const QRegularExpression link(QStringLiteral(R"re(\b(%1)\b)re").arg(linkPatterns.join(QLatin1Char('|'))));

    QStringList offenders;
    int sources = 0, buildFiles = 0;
    QDirIterator it(root.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("CMakeLists.txt")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString fileName = it.next();
        const QString name = root.relativeFilePath(fileName);
        if (fileName.endsWith(QLatin1String("CMakeLists.txt"))) {
            ++buildFiles;
            // Only the first match in a file is reported, so a corrected file can show a further
            // offender on the next run.
            const auto m = link.match(BuildFileCode(fileName));
            if (m.hasMatch())
                offenders << name + QStringLiteral(" links ") + m.captured(1);
        } else {
            ++sources;
            const auto m = include.match(ReadAll(fileName));
            if (m.hasMatch())
                offenders << name + QStringLiteral(": ") + m.captured(0);
        }
    }
    // The comparison is strict: a row with 50 needs at least 51 headers and sources.
    EXPECT_GT(sources, row.minSources);
    EXPECT_GT(buildFiles, 0);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QStringLiteral("; ")).toStdString();
}

// The last argument turns the folder into the test's name suffix, so folder names here must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(LowerFolders, Layering,
                         ::testing::Values(LowerFolder{"core", R"(editor/dmTemplate\.h)", 50},
                                           LowerFolder{"editor", nullptr, 50},
                                           LowerFolder{"companion", nullptr, 20}),
                         [](const ::testing::TestParamInfo<LowerFolder>& info) { return info.param.folder; });

} // namespace
