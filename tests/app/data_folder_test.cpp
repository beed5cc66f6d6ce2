/*
 * Tests ChooseDataFolder, which from the program's folder, an optional XDG_DATA_HOME and a home
 * folder decides where the data lives and whether the run counts as installed. The table test
 * builds, in a fresh temporary tree for each row, a program folder holding a settings file, a
 * DBZamkov folder, a marker file or nothing, left writable or made read-only, and checks the
 * chosen folder and the installed flag. A second test checks that a per-user folder that cannot be
 * used gives an empty folder and a failure naming the path, and that nothing is written beside the
 * program.
 */
#include "app/data_folder.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void SetMode(const QString &path, mode_t mode)
{
    // ASSERT in a void helper returns only from the helper; the calling test goes on.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

TEST(DataFolder, ChoiceTable)
{
    // The six layouts of the program's folder a row can start from.
    enum class Exe { WithSettings, WithDatabase, WritableWithMarker, WritableEmpty, ReadOnly, ReadOnlyWithMarker };
    struct Row {
        const char *name;
        Exe exe;
        bool xdgSet;
        bool installed;
        // Which base the expected folder lies under; the check below turns it into a full path.
        const char *expectedUnder; // "exe", "xdg" or "home"
    };
    const Row rows[] = {
        {"portable: settings beside the program", Exe::WithSettings, true, false, "exe"},
        {"portable: database beside the program", Exe::WithDatabase, false, false, "exe"},
        {"portable: marker in a writable folder", Exe::WritableWithMarker, false, false, "exe"},
        {"installed: writable folder on the PATH, XDG_DATA_HOME", Exe::WritableEmpty, true, true, "xdg"},
        {"installed: writable folder on the PATH, home", Exe::WritableEmpty, false, true, "home"},
        {"installed: marker in a read-only folder", Exe::ReadOnlyWithMarker, false, true, "home"},
        {"installed: XDG_DATA_HOME", Exe::ReadOnly, true, true, "xdg"},
        {"installed: default under home", Exe::ReadOnly, false, true, "home"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A new temporary tree per row, so no row sees another's files.
        TempDir dir;
        const QString exe = dir.file(QStringLiteral("bin"));
        const QString xdg = dir.file(QStringLiteral("xdg"));
        const QString home = dir.file(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(exe));
        if (r.exe == Exe::WithSettings)
            dir.write(QStringLiteral("bin/ModulZOR.INI"), "[Inicializacia]\r\n");
        if (r.exe == Exe::WithDatabase) {
            ASSERT_TRUE(QDir().mkpath(exe + QStringLiteral("/DBZamkov")));
        }
        if (r.exe == Exe::WritableWithMarker || r.exe == Exe::ReadOnlyWithMarker)
            dir.write(QStringLiteral("bin/ModulZOR.portable"), "");
        // Every layout but the two writable ones is made read-only, so the settings and database
        // rows show existing data choosing the portable folder even without write access.
        if (r.exe != Exe::WritableEmpty && r.exe != Exe::WritableWithMarker)
            SetMode(exe, 0555);

        const DataFolderChoice c = ChooseDataFolder(exe, r.xdgSet ? xdg : QString(), home);
        // Write access comes back right after the call so the temporary tree can be removed
        // whatever the checks find.
        SetMode(exe, 0755);
        EXPECT_TRUE(c.failure.isEmpty()) << c.failure.toStdString();
        EXPECT_EQ(c.installed, r.installed);
        // The program folder is expected with a trailing slash, XDG_DATA_HOME with "/ModulZOR/",
        // home with "/.local/share/ModulZOR/".
        const QString expected = QString::fromLatin1(r.expectedUnder) == QLatin1String("exe") ? exe + '/'
                                 : QString::fromLatin1(r.expectedUnder) == QLatin1String("xdg")
                                     ? xdg + QStringLiteral("/ModulZOR/")
                                     : home + QStringLiteral("/.local/share/ModulZOR/");
        EXPECT_EQ(c.folder, expected);
        // An installed choice must also have created its per-user folder.
        if (r.installed) {
            EXPECT_TRUE(QFileInfo(expected).isDir());
        }
    }
}

TEST(DataFolder, UnusablePerUserFolderIsAClearFailure)
{
    TempDir dir;
    const QString exe = dir.file(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(exe));
    SetMode(exe, 0555);

    // XDG_DATA_HOME names a file.
    dir.write(QStringLiteral("afile"), "x");
    // The per-user folder would lie under a file, so it cannot be made.
    DataFolderChoice c = ChooseDataFolder(exe, dir.file(QStringLiteral("afile")), dir.path());
    EXPECT_TRUE(c.folder.isEmpty());
    EXPECT_TRUE(c.failure.contains(QStringLiteral("afile/ModulZOR"))) << c.failure.toStdString();

    // The per-user folder holds a settings file that is read-only.
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("xdg/ModulZOR"))));
    dir.write(QStringLiteral("xdg/ModulZOR/ModulZOR.INI"), "[Inicializacia]\r\n");
    // A settings file without write permission makes the per-user folder unusable although it
    // exists.
    SetMode(dir.file(QStringLiteral("xdg/ModulZOR/ModulZOR.INI")), 0444);
    c = ChooseDataFolder(exe, dir.file(QStringLiteral("xdg")), dir.path());
    EXPECT_TRUE(c.folder.isEmpty());
    EXPECT_TRUE(c.failure.contains(QStringLiteral("ModulZOR.INI"))) << c.failure.toStdString();

    // Nothing was written beside the program.
    SetMode(exe, 0755);
    // The program's folder was read-only in both calls, and it must hold nothing after them.
    EXPECT_TRUE(QDir(exe).isEmpty());
}
