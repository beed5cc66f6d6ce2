#include "storage/frmUdajeOZamku.h"

#include "core/app_context.h"
#include "core/prompter.h"
#include "storage/gui_window_placement.h"
#include "storage/frmZmenyNaInomPC.h"
#include "storage/lock_details_merge.h"
#include "storage/lock_file.h"
#include "storage/lock_properties.h"
#include "texts/load_text.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmUdajeOZamku::frmUdajeOZamku(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName("frmUdajeOZamku");
    setWindowTitle(LoadText(3100));
    setWindowFlags(windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    lblNazov_ = new QLabel(this);
    lblNazov_->setObjectName("lblNazov");
    QFont titleFont = lblNazov_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblNazov_->setFont(titleFont);
    QPalette titlePalette = lblNazov_->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::red);
    lblNazov_->setPalette(titlePalette);
    lblNazov_->setAlignment(Qt::AlignCenter);
    lblNazov_->setTextFormat(Qt::PlainText);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto addRow = [&](const char *objectName, int label, int text, bool editable) {
        auto *caption = new QLabel(LoadText(text), this);
        caption->setObjectName(QStringLiteral("l(%1)").arg(label));
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(objectName));
        box->setMinimumWidth(260);
        caption->setBuddy(box);
        if (!editable) {
            box->setReadOnly(true);
            box->setAlignment(Qt::AlignRight);
            box->setFocusPolicy(Qt::NoFocus);
            QPalette grey = box->palette();
            grey.setColor(QPalette::Base, grey.color(QPalette::Disabled, QPalette::Window));
            grey.setColor(QPalette::Text, grey.color(QPalette::Active, QPalette::WindowText));
            box->setPalette(grey);
        } else {
            connect(box, &QLineEdit::textChanged, this, [this] { changed_ = true; });
        }
        form->addRow(caption, box);
        return box;
    };
    txtKontaktnaOsoba_ = addRow("txtKontaktnaOsoba", 4, 3101, true);
    txtUmiestnenie_ = addRow("txtUmiestnenie", 5, 3102, true);
    txtVerziaZOR_ = addRow("txtVerziaZOR", 1, 3103, true);
    txtZapisovalProgramoval_ = addRow("txtZapisovalProgramoval", 3, 3104, true);
    txtDatumInstalacie_ = addRow("txtDatumInstalacie", 0, 3105, false);
    txtCasPoslednejZmenyVUdajoch_ = addRow("txtCasPoslednejZmenyVUdajoch", 6, 3106, false);
    txtCasPoslednejAktualizacie_ = addRow("txtCasPoslednejAktualizacie", 2, 3107, false);
    txtPoslednaArchivacia_ = addRow("txtPoslednaArchivacia", 8, 3108, false);
    txtPocetKlucov_ = addRow("txtPocetKlucov", 7, 3109, false);

    chkHlasovaciMod_ = new QCheckBox(LoadText(3110), this);
    chkHlasovaciMod_->setObjectName("chkHlasovaciMod");
    connect(chkHlasovaciMod_, &QCheckBox::clicked, this, [this] { changed_ = true; });
    form->addRow(QString(), chkHlasovaciMod_);

    cmdAktualizujUdaje_ = new QPushButton(LoadText(3111), this);
    cmdAktualizujUdaje_->setObjectName("cmdAktualizujUdaje");
    cmdAktualizujUdaje_->setDefault(true);
    cmdCancel_ = new QPushButton(LoadText(103), this);
    cmdCancel_->setObjectName("cmdCancel");
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(cmdAktualizujUdaje_, QDialogButtonBox::AcceptRole);
    buttons->addButton(cmdCancel_, QDialogButtonBox::RejectRole);
    connect(cmdAktualizujUdaje_, &QPushButton::clicked, this, [this] { cmdAktualizujUdaje_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QVBoxLayout(this);
    top->addWidget(lblNazov_);
    top->addSpacing(8);
    top->addLayout(form);
    top->addSpacing(8);
    top->addWidget(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
}

void frmUdajeOZamku::showEvent(QShowEvent *event)
{
    if (!loaded_) {
        loaded_ = true;
        load();
        CentreOnScreenOf(this, parentWidget());
    }
    QDialog::showEvent(event);
}

void frmUdajeOZamku::load()
{
    const LockProperties p = ReadLockProperties(NazovSuboruZamkov);
    asRead_ = p;
    existedWhenRead_ = QFileInfo(NazovSuboruZamkov).isFile();
    // A long name is cut, with the whole of it in the tool tip, so that the
    // dialog keeps its width.
    SetElidedPlainText(lblNazov_, p.Popis, 520);
    txtKontaktnaOsoba_->setText(p.KontaktnaOsoba);
    txtUmiestnenie_->setText(p.UmiestnenieZOR);
    txtVerziaZOR_->setText(p.VerziaZOR);
    txtZapisovalProgramoval_->setText(p.MenoProgramatoraZOR);
    txtDatumInstalacie_->setText(p.DatumInstalacie);
    txtCasPoslednejZmenyVUdajoch_->setText(p.CasPoslednejZmenyVUdajoch);
    txtCasPoslednejAktualizacie_->setText(p.CasPoslednejAktualizacie);
    txtPoslednaArchivacia_->setText(p.CasArchivovania);
    txtPocetKlucov_->setText(QString::number(p.PocetKlucov));
    chkHlasovaciMod_->setChecked(p.HlasovaciMod);
    for (QLineEdit *box : {txtKontaktnaOsoba_, txtUmiestnenie_, txtVerziaZOR_, txtZapisovalProgramoval_})
        box->setCursorPosition(0);
    changed_ = false;  // filling the boxes is not an edit
}

void frmUdajeOZamku::cmdAktualizujUdaje_Click()
{
    if (changed_) {
        LockProperties p;
        p.KontaktnaOsoba = txtKontaktnaOsoba_->text();
        p.UmiestnenieZOR = txtUmiestnenie_->text();
        p.VerziaZOR = txtVerziaZOR_->text();
        p.MenoProgramatoraZOR = txtZapisovalProgramoval_->text();
        p.HlasovaciMod = chkHlasovaciMod_->isChecked();
        if (!mergeWithDisk(p))
            return;
        QString failure;
        if (!WriteLockProperties(NazovSuboruZamkov, ctx_.SettingsFile, p, ctx_.clock->now(), ctx_.DatabaseDir,
                                 &failure)) {
            // The dialog stays open with what was typed, so nothing is lost.
            if (ctx_.prompter)
                ctx_.prompter->message(LockNotSavedText(NazovSuboruZamkov, failure), Prompter::Buttons::Ok,
                                       Prompter::Icon::Critical);
            return;
        }
    }
    accept();
}

bool frmUdajeOZamku::mergeWithDisk(LockProperties &p)
{
    // Another PC may have saved this lock since the dialog read it: its
    // changes to other details are kept, the same detail changed on both
    // sides is the operator's choice.
    const bool exists = QFileInfo(NazovSuboruZamkov).isFile();
    if (existedWhenRead_ && !exists) {
        if (ctx_.prompter)
            ctx_.prompter->message(LoadText(4312), Prompter::Buttons::Ok, Prompter::Icon::Information);
        reject();
        return false;
    }
    if (!exists)
        return true;  // a lock without a file yet gets one, as before
    const FieldMerge merge =
        MergeFields(EditableDetails(asRead_), EditableDetails(p), EditableDetails(ReadLockProperties(NazovSuboruZamkov)));
    NamedValues values = merge.values;
    if (!merge.conflicts.isEmpty()) {
        QVector<frmZmenyNaInomPC::Row> rows;
        for (const FieldConflict &c : merge.conflicts)
            rows.append({DetailCaption(c.name), c.mine, c.theirs});
        frmZmenyNaInomPC choose(rows, this);
        if (showConflicts)
            showConflicts(choose);
        else
            choose.exec();
        if (choose.result() != QDialog::Accepted)
            return false;  // the dialog stays open with what was typed
        const QVector<bool> keepMine = choose.keepMine();
        for (int i = 0; i < merge.conflicts.size(); ++i)
            if (!keepMine.value(i, true))
                for (NamedValue &v : values)
                    if (v.name == merge.conflicts[i].name)
                        v.value = merge.conflicts[i].theirs;
    }
    SetEditableDetails(p, values);
    if (!merge.takenFromThere.isEmpty() && ctx_.prompter) {
        QStringList captions;
        for (const QString &name : merge.takenFromThere)
            captions.append(DetailCaption(name));
        ctx_.prompter->message(LoadText(4313) + u' ' + captions.join(QStringLiteral(", ")), Prompter::Buttons::Ok,
                               Prompter::Icon::Information);
    }
    return true;
}
