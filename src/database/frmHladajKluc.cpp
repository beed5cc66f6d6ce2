/*
 * Builds the key search window and runs the search from its Search button. cmdHladaj_Click checks
 * the typed identifier, then calls SearchDatabase on this thread with hooks that write progress
 * into lblLog, add each found line to the list with its lock file under Qt::UserRole, and pump
 * events so Stop, Close and probe keys keep working. The flags cancelRequested_, closed_ and
 * searching_ are shared between that click handler and the handlers that run inside the pumped
 * events. While the window lives, the receive dispatcher puts a touched key into the identifier
 * box; done() and the destructor undo this. Double-clicking a lock's result line can accept the
 * window with chosenLockFile_ set.
 */
#include "database/frmHladajKluc.h"

#include "core/app_context.h"
#include "core/prompter.h"
#include "database/key_search.h"
#include "serial/receive_dispatcher.h"
#include "storage/gui_identifier_box.h"
#include "storage/key_identifier.h"
#include "storage/typed_identifier.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Plain text, so that a loaded text or a folder path holding '<' or '&' is shown as it is and
// never read as rich text.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

frmHladajKluc::frmHladajKluc(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmHladajKluc"));
    setWindowTitle(LoadText(1900));
    setWindowFlags(windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));
    if (parent)
        setWindowIcon(parent->windowIcon());

    txtIdentifikatorKluca = new QLineEdit(this);
    txtIdentifikatorKluca->setObjectName(QStringLiteral("txtIdentifikatorKluca"));
    MakeIdentifierBox(txtIdentifikatorKluca);
    txtIdentifikatorKluca->setAlignment(Qt::AlignRight);
    txtIdentifikatorKluca->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Room for the whole identifier with the box's frame and margins.
    txtIdentifikatorKluca->setMinimumWidth(txtIdentifikatorKluca->fontMetrics().horizontalAdvance(QString(16, u'0')) +
                                           48);

    cmdHladaj = new QPushButton(LoadText(1904), this);
    cmdHladaj->setObjectName(QStringLiteral("cmdHladaj"));
    cmdPrerusitHladanie = new QPushButton(LoadText(1905), this);
    cmdPrerusitHladanie->setObjectName(QStringLiteral("cmdPrerusitHladanie"));
    cmdCancel = new QPushButton(LoadText(103), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *hint = plainLabel(LoadText(1902), this);
    hint->setStyleSheet(QStringLiteral("color: blue"));
    hint->setWordWrap(true);

    lblLog = plainLabel(QString(), this);
    lblLog->setObjectName(QStringLiteral("lblLog"));
    // A deep folder path must not widen the window.
    lblLog->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    lstVysledokHladania = new QListWidget(this);
    lstVysledokHladania->setObjectName(QStringLiteral("lstVysledokHladania"));
    // Results stay in the order the walk found them, which is name order folder by folder.
    lstVysledokHladania->setSortingEnabled(false);

    auto *idRow = new QHBoxLayout;
    idRow->addWidget(txtIdentifikatorKluca);
    idRow->addWidget(cmdHladaj);
    idRow->addWidget(cmdPrerusitHladanie);
    idRow->addStretch(1);
    idRow->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(plainLabel(LoadText(1901), this));
    layout->addLayout(idRow);
    layout->addWidget(hint);
    layout->addSpacing(8);
    layout->addWidget(plainLabel(LoadText(1903), this));
    layout->addWidget(lstVysledokHladania, 1);
    layout->addWidget(lblLog);
    // The fixed size, together with lblLog ignoring its text's width, keeps the window from
    // growing while long paths are reported.
    setFixedSize(640, 440);

    connect(cmdHladaj, &QPushButton::clicked, this, [this] { cmdHladaj_Click(); });
    // Stop only sets the flag; the walk notices it at its next keepGoing call, which runs right
    // after the pumped events.
    connect(cmdPrerusitHladanie, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstVysledokHladania, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { showWholeLine(item); });

    setSearching(false);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    // While the window is open a key touched on the probe lands in the box.
    if (ctx_.dispatcher) {
        // The callback captures this window, so the destructor clears it again before the window
        // is gone.
        ctx_.dispatcher->onKeySearchKey = [this](const QString &id) { txtIdentifikatorKluca->setText(id); };
        ctx_.dispatcher->KeySearchOpen = true;
    }
}

frmHladajKluc::~frmHladajKluc()
{
    if (ctx_.dispatcher) {
        ctx_.dispatcher->KeySearchOpen = false;
        ctx_.dispatcher->onKeySearchKey = nullptr;
    }
}

// KeySearchOpen is cleared here already because the window can be closed long before it is
// destroyed.
void frmHladajKluc::done(int result)
{
    // A running walk notices both flags at its next entry and ends without
    // touching the window again.
    cancelRequested_ = true;
    closed_ = true;
    if (ctx_.dispatcher)
        ctx_.dispatcher->KeySearchOpen = false;
    QDialog::done(result);
}

// Search and Stop take turns in the same place, and the default moves with them, so Enter stops a
// running search instead of starting another.
void frmHladajKluc::setSearching(bool on)
{
    searching_ = on;
    cmdHladaj->setVisible(!on);
    cmdPrerusitHladanie->setVisible(on);
    cmdHladaj->setDefault(!on);
    cmdPrerusitHladanie->setDefault(on);
}

void frmHladajKluc::cmdHladaj_Click()
{
    // While the walk pumps events, Enter or a click can reach this handler again; a second walk
    // nested inside the first is refused.
    if (searching_)
        return;
    // When no identifier is accepted, nothing is cleared and no walk starts; the focus goes back
    // to the box.
    const std::optional<QString> accepted = AcceptTypedIdentifier(txtIdentifikatorKluca->text(), ctx_.prompter);
    if (!accepted) {
        txtIdentifikatorKluca->setFocus();
        return;
    }
    txtIdentifikatorKluca->setText(*accepted);
    const QString typed = *accepted;
    setSearching(true);
    txtIdentifikatorKluca->setFocus();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A Stop left over from an earlier search would otherwise end this one at its first entry.
    cancelRequested_ = false;
    lstVysledokHladania->clear();
    lblLog->clear();

    const QString identifier = typed.toUpper();
    KeySearchHooks hooks;
    hooks.progress = [this](const QString &text) {
        lblLog->setText(text);
        lblLog->repaint();
    };
    hooks.found = [this](const QString &line, const QString &lockFile) {
        auto *item = new QListWidgetItem(line, lstVysledokHladania);
        item->setData(Qt::UserRole, lockFile);
    };
    hooks.keepGoing = [this] {
        QCoreApplication::processEvents();
        return !cancelRequested_;
    };
    SearchDatabase(ctx_.DatabaseDir, identifier, hooks);

    QApplication::restoreOverrideCursor();
    // After done() has run, nothing more is written to the window; the list keeps whatever was
    // found.
    if (closed_)
        return; // the window went away during the walk
    searching_ = false;
    lblLog->clear();
    // When stopped, the cancel line makes the list non-empty, so the not-found line is added only
    // for a walk that finished without a match.
    if (cancelRequested_)
        lstVysledokHladania->addItem(LoadText(1906));
    if (lstVysledokHladania->count() == 0)
        lstVysledokHladania->addItem(LoadText(1907) + QStringLiteral(" \"") + identifier + QStringLiteral("\" ") +
                                     LoadText(1908));
    setSearching(false);
}

void frmHladajKluc::showWholeLine(QListWidgetItem *item)
{
    // The lines can be longer than the list is wide. A line of a lock found
    // also offers to open that lock.
    if (!item || !item->isSelected() || !ctx_.prompter)
        return;
    // The cancel and not-found lines carry no lock file, so for them the text is only shown.
    const QString lockFile = item->data(Qt::UserRole).toString();
    if (lockFile.isEmpty()) {
        ctx_.prompter->message(item->text());
        return;
    }
    const auto answer =
        ctx_.prompter->message(item->text() + QStringLiteral("\n\n") + LoadText(4401), Prompter::Buttons::YesNo,
                               Prompter::Icon::Question, Prompter::Answer::No);
    if (answer == Prompter::Answer::Yes) {
        // Set before accept() so that the caller finds it when exec() returns.
        chosenLockFile_ = lockFile;
        accept();
    }
}
