#include "serial/claComm6_9.h"
#include "serial/port_names.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Opens `path` as a user who may not, and returns the failure text. Root may
// open anything, so as root the attempt runs in a child that gives up root.
std::string FailureForForbiddenDevice(const QString &path)
{
    auto attempt = [&] {
        claComm6_9 port;
        port.setPortname(path);
        return port.OpenPort() ? std::string("opened") : port.lastFailureText().toStdString();
    };
    if (geteuid() != 0)
        return attempt();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        std::string text = "could not drop root";
        if (setgid(65534) == 0 && setuid(65534) == 0)
            text = attempt();
        (void)!write(pipeFds[1], text.data(), text.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buf[512];
    ssize_t got;
    while ((got = read(pipeFds[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(got));
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    return text;
}

} // namespace

TEST(PortAccess, APortTheUserMayNotOpenSaysWhatToDo)
{
    TempDir dir;
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString device = dir.file(QStringLiteral("ttyUSB7"));
    dir.write(QStringLiteral("ttyUSB7"), "");
    ASSERT_EQ(chmod(QFile::encodeName(device).constData(), 0600), 0);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(QFile::encodeName(device).constData(), 0000), 0);
    }

    // The advice names the group that owns the device.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &st), 0);
    const group *owner = ::getgrgid(st.st_gid);
    ASSERT_NE(owner, nullptr);
    const std::string text = FailureForForbiddenDevice(device);
    EXPECT_NE(text.find(std::string(" ") + owner->gr_name + ","), std::string::npos) << text;
    EXPECT_NE(text.find(device.toStdString()), std::string::npos) << text;

    // A device that is not there at all stays "not available".
    claComm6_9 missing;
    missing.setPortname(dir.file(QStringLiteral("ttyUSB9")));
    EXPECT_FALSE(missing.OpenPort());
    EXPECT_EQ(missing.lastFailureText(), QStringLiteral("The hardware is not available"));
}

TEST(PortAccess, ListsDevicesThenTheirStableNames)
{
    TempDir dir;
    const QDir dev(dir.path());
    for (const char *name : {"ttyUSB1", "ttyUSB0", "ttyACM0", "tty5"})
        ASSERT_EQ(mkfifo(QFile::encodeName(dev.filePath(QString::fromLatin1(name))).constData(), 0600), 0);
    ASSERT_TRUE(dev.mkpath(QStringLiteral("serial/by-id")));
    const QString byId = dev.filePath(QStringLiteral("serial/by-id/"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB1"), byId + QStringLiteral("usb-FTDI_FT232R_A1-if00-port0")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../gone0"), byId + QStringLiteral("usb-stale-if00")));

    const QStringList expected = {
        dev.filePath(QStringLiteral("ttyACM0")),
        dev.filePath(QStringLiteral("ttyUSB0")),
        dev.filePath(QStringLiteral("ttyUSB1")),
        byId + QStringLiteral("usb-FTDI_FT232R_A1-if00-port0"),
    };
    EXPECT_EQ(AvailableSerialPorts(dir.path()), expected);
}

// The kernel makes ttyS nodes whether or not a UART is behind them; only
// those whose type is not 0 are offered, in natural order.
TEST(PortAccess, ListsOnlyBuiltInPortsWithAUartBehindThem)
{
    TempDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("dev") && root.mkpath("tty"));
    const struct {
        const char *name;
        const char *type; // in sysfs; null: no entry there
    } ports[] = {{"ttyS0", "4"}, {"ttyS1", "0"}, {"ttyS10", "4"}, {"ttyS2", "4\n"}, {"ttyS3", nullptr}};
    for (const auto &p : ports) {
        const QString name = QString::fromLatin1(p.name);
        ASSERT_EQ(mkfifo(QFile::encodeName(root.filePath("dev/" + name)).constData(), 0600), 0);
        if (p.type) {
            ASSERT_TRUE(root.mkpath("tty/" + name));
            dir.write("tty/" + name + "/type", p.type);
        }
    }
    const QString dev = root.filePath("dev");
    EXPECT_EQ(AvailableSerialPorts(dev, root.filePath("tty")),
              (QStringList{dev + "/ttyS0", dev + "/ttyS2", dev + "/ttyS3", dev + "/ttyS10"}));
}
