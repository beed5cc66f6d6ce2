#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary folder for one test, with small helpers for files in it.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    // Full path of a name inside the folder.
    QString file(const QString &name) const;
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;
    // Every path below the folder, hidden ones included, relative ("/a/b") and
    // sorted: compared before and after, it shows that nothing appeared or vanished.
    QStringList tree() const;

private:
    QTemporaryDir dir_;
};
