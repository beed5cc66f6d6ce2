// Path settings carried over from the Windows program count as not set.
#include "storage/current_lock.h"
#include "storage/profile_file.h"
#include "storage/windows_path.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

TEST(WindowsPath, DriveLettersAndBackslashesAreWindowsPaths)
{
    // A drive letter with either slash, a leading double backslash or any backslash makes a
    // Windows path. A drive-like segment after a leading slash does not, and neither does the
    // empty string.
    const struct {
        const char *path;
        bool windows;
    } rows[] = {
        {"C:\\Arch\xC3\xADv\\Z\xC3\xA1mky\\", true},
        {"c:/data/lock.ZM", true},
        {"\\\\server\\share\\Pine 7.ZM", true},
        {"Zamky\\Pine 7.ZM", true},
        {"/home/ann/Archive/", false},
        {"Databaza/Pine 7.ZM", false},
        {"", false},
        {"/media/c:/x", false},
    };
    for (const auto &r : rows) {
        const QString path = QString::fromUtf8(r.path);
        EXPECT_EQ(IsWindowsPath(path), r.windows) << r.path;
        // PathSetting keeps a non-Windows path as it is and turns a Windows one into an empty
        // string, so a carried-over value reads as unset.
        EXPECT_EQ(PathSetting(path), r.windows ? QString() : path) << r.path;
    }
    // The current lock named that way is no lock: the window opens without one.
    EXPECT_EQ(LockPathFromStored("C:\\ZOR\\Databaza\\Pine 7.ZM", "/opt/zor/"), QString());
    // A relative stored path is joined onto the given program folder.
    EXPECT_EQ(LockPathFromStored("Databaza/Pine 7.ZM", "/opt/zor/"), "/opt/zor/Databaza/Pine 7.ZM");
}

TEST(WindowsPath, TheSettingsThatNameWindowsFoldersAreListed)
{
    TempDir dir;
    const QString settings = dir.file("ModulZOR.INI");
    IniWrite("Inicializacia", "AktualnyZamokSubor", "/home/ann/zor/Pine 7.ZM", settings);
    IniWrite("Inicializacia", "ZamokArchivAdresar", QString::fromUtf8("C:\\Archív\\Zámky\\"), settings);
    IniWrite("Inicializacia", "ZvukovaSignalizacia", "D:\\sounds\\siren.wav", settings);
    // Only the two values that are Windows paths are listed, as key=value in the order written,
    // while the POSIX lock path is left out.
    EXPECT_EQ(WindowsPathSettings(settings), (QStringList{QString::fromUtf8("ZamokArchivAdresar=C:\\Archív\\Zámky\\"),
                                                          "ZvukovaSignalizacia=D:\\sounds\\siren.wav"}));
}
