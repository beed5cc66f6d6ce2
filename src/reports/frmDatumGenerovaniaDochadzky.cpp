/*
 * Collects the start and end of an attendance interval and an optional "shifts end by" time, and
 * tells through Tag and exportCsv how the dialog was closed. Every edit runs checkTexts, which
 * colours the boxes and enables OK and the export only while all three texts read. OK and the
 * export both go through OkButton_Click, which parses the texts again, refuses a start after the
 * finish, and only then sets Tag to "True" and closes with Accepted. Cancel sets "False" and
 * rejects. The caller fills the boxes, calls exec, then reads Tag, exportCsv and the texts.
 */
#include "reports/frmDatumGenerovaniaDochadzky.h"

#include "core/app_context.h"
#include "reports/attendance.h"
#include "storage/date_formats.h"
#include "texts/load_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmDatumGenerovaniaDochadzky::frmDatumGenerovaniaDochadzky(AppContext &ctx, QWidget *parent)
    : QDialog(parent), ctx_(ctx)
{
    setObjectName("frmDatumGenerovaniaDochadzky");
    setWindowFlags(windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));
    setWindowTitle(LoadText(1700));
    for (int i = 0; i < 3; ++i) {
        l[i] = new QLabel(this);
        l[i]->setObjectName(QStringLiteral("l_%1").arg(i));
    }
    l[0]->setText(LoadText(1701));
    l[1]->setText(LoadText(1702));
    l[2]->setText(LoadText(4602));
    txtZaciatocnyCas = new QLineEdit(this);
    txtZaciatocnyCas->setObjectName("txtZaciatocnyCas");
    txtKonecnyCas = new QLineEdit(this);
    txtKonecnyCas->setObjectName("txtKonecnyCas");
    txtKoniecSmien = new QLineEdit(this);
    txtKoniecSmien->setObjectName("txtKoniecSmien");
    OkButton = new QPushButton(LoadText(102), this);
    OkButton->setObjectName("OkButton");
    // OK is the default button, so Enter in any box confirms; the other two buttons have
    // autoDefault off so that focus on them does not take Enter over.
    OkButton->setDefault(true);
    cmdExportCsv = new QPushButton(LoadText(3857), this);
    cmdExportCsv->setObjectName("cmdExportCsv");
    cmdExportCsv->setAutoDefault(false);
    cmdCancel = new QPushButton(LoadText(103), this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(l[0], 0, 0);
    grid->addWidget(txtZaciatocnyCas, 0, 1);
    grid->addWidget(l[1], 1, 0);
    grid->addWidget(txtKonecnyCas, 1, 1);
    grid->addWidget(l[2], 2, 0);
    grid->addWidget(txtKoniecSmien, 2, 1);
    // Fits the widest expected date-and-time text plus a margin; only the first box gets it, and
    // the grid column it shares gives the other boxes the same width.
    txtZaciatocnyCas->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00 AM")) + 16);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(cmdExportCsv);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(txtZaciatocnyCas, &QLineEdit::textChanged, this, [this] { checkTexts(); });
    connect(txtKonecnyCas, &QLineEdit::textChanged, this, [this] { checkTexts(); });
    connect(txtKoniecSmien, &QLineEdit::textChanged, this, [this] { checkTexts(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButton_Click(); });
    // The flag is set before OkButton_Click so it is already true when the dialog closes accepted.
    // If OK refuses (an unread text, or a start after the finish), Tag is not "True" and the flag
    // is reset, so a later plain OK does not export.
    connect(cmdExportCsv, &QPushButton::clicked, this, [this] {
        exportCsv = true;
        OkButton_Click();
        if (Tag != QStringLiteral("True"))
            exportCsv = false;
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        // Tag is set explicitly, so the caller treats the dialog as refused.
        Tag = QStringLiteral("False");
        hide();
        done(Rejected);
    });
    // Colours the prefilled or empty boxes and sets the buttons before the dialog is first shown.
    checkTexts();
}

// Red while a text does not read as a date; the interval can be confirmed
// only when both do.
void frmDatumGenerovaniaDochadzky::checkTexts()
{
    bool both = true;
    for (QLineEdit *box : {txtZaciatocnyCas, txtKonecnyCas}) {
        // A box whose text parseGeneral cannot turn into a valid QDateTime is marked red.
        const bool reads = DateFormats::parseGeneral(box->text()).isValid();
        box->setStyleSheet(reads ? QStringLiteral("background: white;") : QStringLiteral("background: red;"));
        both = both && reads;
    }
    std::optional<QTime> endBy;
    // Only the return value counts here; the parsed time in endBy is discarded.
    const bool shiftEndReads = ReadShiftsEndBy(txtKoniecSmien->text(), &endBy);
    txtKoniecSmien->setStyleSheet(shiftEndReads ? QStringLiteral("background: white;")
                                                : QStringLiteral("background: red;"));
    both = both && shiftEndReads;
    OkButton->setEnabled(both);
    cmdExportCsv->setEnabled(both);
}

void frmDatumGenerovaniaDochadzky::OkButton_Click()
{
    const QDateTime start = DateFormats::parseGeneral(txtZaciatocnyCas->text());
    const QDateTime finish = DateFormats::parseGeneral(txtKonecnyCas->text());
    std::optional<QTime> endBy;
    // Repeats the checks of checkTexts so nothing unreadable is accepted; an unread text returns
    // silently and leaves Tag unchanged.
    if (!start.isValid() || !finish.isValid() || !ReadShiftsEndBy(txtKoniecSmien->text(), &endBy))
        return;
    // A start equal to the finish passes; only a strictly later start warns. The dialog stays open
    // for correction, and without a prompter the refusal is silent.
    if (start > finish) {
        if (ctx_.prompter)
            ctx_.prompter->message(LoadText(1703), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    // Tag is set before done(), so a caller reading it after exec sees "True".
    Tag = QStringLiteral("True");
    hide();
    done(Accepted);
}
