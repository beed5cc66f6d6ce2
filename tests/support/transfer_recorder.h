#pragma once

// What a transfer shows while it runs, recorded in place of its dialog.

#include "serial/transfer.h"

#include <QMap>
#include <QStringList>
#include <functional>

// What one dialog showed while its transfer ran.
struct RecordedRun {
    TransferKind kind = TransferKind::PosliKluceNaZamok;
    QStringList logs;                  // every text of lblLog, in order
    QMap<QString, QStringList> labels; // every text of each further label
    QList<quint32> backgrounds;
    int bells = 0;
    // Every text shown (lblLog or a further label) and every bell ("\a"), in order.
    QStringList timeline;
    bool result = false;
    bool cancelled = false;
};

inline const QString kBell = QStringLiteral("\a");

// Stands in for the dialog; Cancel is pressed once cancelWhen says so.
class TransferRecorder : public TransferUi {
public:
    explicit TransferRecorder(RecordedRun &run, std::function<bool(const RecordedRun &)> cancelWhen = {})
        : run_(run), cancelWhen_(std::move(cancelWhen))
    {
    }
    void setLog(const QString &text) override
    {
        run_.logs << text;
        run_.timeline << text;
    }
    void setLabel(const QString &name, const QString &text) override
    {
        run_.labels[name] << text;
        run_.timeline << text;
    }
    void setBackground(quint32 colour) override { run_.backgrounds << colour; }
    void bell() override
    {
        ++run_.bells;
        run_.timeline << kBell;
    }
    bool cancelRequested() const override
    {
        if (!run_.cancelled && cancelWhen_ && cancelWhen_(run_))
            run_.cancelled = true;
        return run_.cancelled;
    }

private:
    RecordedRun &run_;
    std::function<bool(const RecordedRun &)> cancelWhen_;
};

// Bells that rang after `from` was first shown (empty: from the start) and
// before `to` was first shown after it (empty: to the end).
inline int BellsBetween(const RecordedRun &run, const QString &from, const QString &to)
{
    qsizetype start = from.isEmpty() ? 0 : run.timeline.indexOf(from);
    if (start < 0)
        return 0;
    qsizetype end = to.isEmpty() ? run.timeline.size() : run.timeline.indexOf(to, start);
    if (end < 0)
        end = run.timeline.size();
    int bells = 0;
    for (qsizetype i = start; i < end; ++i)
        bells += run.timeline[i] == kBell;
    return bells;
}
