// CPU used by the program with an open serial port on which nothing arrives.
//
//   bench_idle_cpu [path/to/ModulZOR_EN] [seconds]
//
// 1. The real program: copied into a temporary folder with a ModulZOR.INI whose
//    CommPort is a pseudo-terminal that stays silent, started headless, and
//    measured from /proc over the interval after start-up.
// 2. In-process: an event loop with the link poller on the real port class.
// 3. For comparison, the same with the port polled by a 1 ms timer.
#include "serial/claComm6_9.h"
#include "serial/link_poller.h"
#include "serial/receive_dispatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct Pty {
    int master = -1;
    QString slave;
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
            return;
        slave = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
};

// Nanoseconds a process has spent on a CPU (/proc/<pid>/schedstat).
qint64 CpuNs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toLongLong();
}

double ProgramIdle(const QString &program, int seconds)
{
    QTemporaryDir dir;
    Pty pty;
    if (!dir.isValid() || pty.slave.isEmpty())
        return -1;
    const QString exe = dir.filePath(QFileInfo(program).fileName());
    if (!QFile::copy(program, exe))
        return -1;
    QFile ini(dir.filePath("ModulZOR.INI"));
    if (!ini.open(QIODevice::WriteOnly))
        return -1;
    ini.write("[Inicializacia]\r\nCommPort=" + pty.slave.toLocal8Bit() + "\r\n");
    ini.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProgram(exe);
    p.start();
    if (!p.waitForStarted(5000))
        return -1;
    QThread::sleep(3); // start-up, loading the window
    if (p.state() != QProcess::Running) {
        std::fprintf(stderr, "program ended during start-up: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    // The port must really be open in the program.
    bool portOpen = false;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(p.processId()));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        portOpen |= fd.symLinkTarget() == pty.slave;
    std::printf("program pid %lld, port %s %s\n", p.processId(), qPrintable(pty.slave), portOpen ? "open" : "NOT OPEN");

    const qint64 before = CpuNs(p.processId());
    QThread::sleep(static_cast<unsigned long>(seconds));
    const qint64 after = CpuNs(p.processId());
    std::printf("program on a CPU: %.3f ms in %d s (total since start %.1f ms)\n", double(after - before) / 1e6,
                seconds, double(after) / 1e6);
    p.kill();
    p.waitForFinished(3000);
    return before < 0 || after < 0 ? -1 : 100.0 * double(after - before) / (double(seconds) * 1e9);
}

// A port that hides its descriptor, so the poller has to fall back to its timer.
class NoNotify : public SerialPort {
public:
    explicit NoNotify(SerialPort &p) : p_(p) {}
    bool Opened() const override { return p_.Opened(); }
    QByteArray CommInput() override { return p_.CommInput(); }
    void CommOutput(const QByteArray &b) override { p_.CommOutput(b); }
    QString portname() const override { return p_.portname(); }

private:
    SerialPort &p_;
};

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double InProcessIdle(int seconds, bool withTimer)
{
    Pty pty;
    QString failure;
    std::unique_ptr<SerialPort> port = OpenSerialLink(pty.slave, &failure);
    if (!port) {
        std::fprintf(stderr, "open: %s\n", qPrintable(failure));
        return -1;
    }
    NoNotify hidden(*port);
    SystemClock clock;
    ReceiveDispatcher link(clock);
    link.setPort(withTimer ? static_cast<SerialPort *>(&hidden) : port.get());
    LinkPoller poller(link);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double before = ProcessCpuSeconds();
    loop.exec();
    return 100.0 * (ProcessCpuSeconds() - before) / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString program =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath() + "/../src/ModulZOR_EN";
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;

    if (QFileInfo::exists(program)) {
        const double cpu = ProgramIdle(program, seconds);
        std::printf("ModulZOR_EN, open silent port, %d s: %.4f %% of one core\n", seconds, cpu);
    } else {
        std::printf("program %s not found; in-process figures only\n", qPrintable(program));
    }
    std::printf("in-process link poller (readiness), %d s: %.4f %% of one core\n", seconds,
                InProcessIdle(seconds, false));
    std::printf("in-process 1 ms poll timer, %d s: %.3f %% of one core\n", seconds, InProcessIdle(seconds, true));
    return 0;
}
