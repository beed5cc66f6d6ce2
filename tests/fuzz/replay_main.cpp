// Runs every file under corpus/<target>/ through its target once: inputs that
// once crashed a parser, and the seeds, stay in the ordinary test run.
//   test_fuzz_replay <corpus folder>

#include "fuzz_target.h"
#include "storage/key_identifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: test_fuzz_replay <corpus folder>\n");
        return 2;
    }
    FillCrc8Table();
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    int failures = 0;
    for (const auto &[name, run] : FuzzTargets()) {
        const QDir dir(corpus.filePath(QString::fromStdString(name)));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            std::fprintf(stderr, "%s: no corpus files\n", name.c_str());
            ++failures;
        }
        for (const QString &file : files) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: cannot read %s\n", name.c_str(), qPrintable(file));
                ++failures;
                continue;
            }
            const QByteArray bytes = f.readAll();
            run(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
        }
        std::printf("%-20s %lld files\n", name.c_str(), static_cast<long long>(files.size()));
    }
    return failures == 0 ? 0 : 1;
}
