/*
 * The program's main window. The constructor reads the current lock file from the settings,
 * creates the event watching, builds every control, then wires the key list editor, the transfer
 * buttons and, when a receive dispatcher exists, the poller and the reconnector. The shared lock
 * object is read and changed by the editor, the transfer buttons and the dialogs opened from here.
 * The order matters: watching_ must exist before buildControls uses its events, and the key editor
 * needs the built widgets. Callbacks placed on ctx_ are cleared in the destructor. Closing asks
 * for confirmation, saves the two toggles and the warnings, and releases the serial link.
 */
#include "app/frmMain.h"

#include "app/frmKonfiguracia.h"
#include "app/gui_app_icon.h"
#include "app/main_window_layout.h"
#include "app/startup.h"
#include "archive/frmArchivacia.h"
#include "archive/gui_key_list_print.h"
#include "database/frmDatabazaZamkov.h"
#include "keys/gui_key_list_editor.h"
#include "keys/gui_lock_history.h"
#include "register/frmLoggerViewer.h"
#include "reports/frmStatistikaHlasovania.h"
#include "reports/gui_attendance.h"
#include "reports/gui_key_activity.h"
#include "serial/frmCommDebug.h"
#include "serial/link_poller.h"
#include "serial/link_reconnector.h"
#include "serial/receive_dispatcher.h"
#include "storage/current_lock.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"
#include "transfers/frmCasNacitaniaLoggera.h"
#include "transfers/gui_key_transfer_buttons.h"
#include "transfers/gui_register_download.h"
#include "transfers/gui_transfer_host.h"
#include "warnings/gui_event_watching.h"
#include "warnings/gui_events_picture.h"
#include "warnings/warning_list.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The widget is created with its parent, which owns and deletes it, and it gets the object name
// used to find it.
template <typename T> T *named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(name);
    return w;
}

// Sets the wait cursor for the lifetime of the object and restores it on every exit from the
// scope, early returns included. Qt stacks override cursors, so each set has its matching restore.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

frmMain::frmMain(AppContext &ctx, QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ctx_(ctx)
{
    setObjectName("frmMain");
    setWindowIcon(AppIcon());
    // The stored value is combined with ctx_.AppDir by LockPathFromStored. StoredLockPath is used
    // in the other direction whenever the path is written back.
    lock.NazovSuboruZamkov =
        LockPathFromStored(IniRead(kSettingsSection, "AktualnyZamokSubor", ctx_.SettingsFile), ctx_.AppDir);
    // Created before buildControls, because the events picture is built from watching_->events().
    watching_ = new EventWatching(ctx_, lock, AlarmFlag, this);

    buildControls();
    // Can only follow buildControls: the picture and the alarm timer must already exist.
    watching_->attach(picUdalosti, timAlarm);
    // Takes the list, the count label and three key buttons, so it must also follow buildControls.
    keyEditor_ = std::make_unique<KeyListEditor>(ctx_, lock, lstKluceNaZamku, lblPocetKlucov, cmdPridajKluc,
                                                 cmdVymazKluc, cmdZmenPoznamku, this);
    keyEditor_->isWarned = [this](const QString &identifier) {
        // True only when a warnings list exists and find() returns an index of 0 or more.
        return ctx_.warnings && ctx_.warnings->find(identifier) >= 0;
    };
    connect(keyEditor_.get(), &KeyListEditor::lockReloaded, this, [this] {
        // A save into a new lock makes it the current one.
        const QString stored = StoredLockPath(lock.NazovSuboruZamkov, ctx_.AppDir);
        // The setting is written only when it differs from the new lock's stored path.
        if (IniRead(kSettingsSection, "AktualnyZamokSubor", ctx_.SettingsFile) != stored)
            IniWrite(kSettingsSection, "AktualnyZamokSubor", stored, ctx_.SettingsFile);
        lblDBPopis->setText(lock.popis);
        RefreshLockState();
    });
    // Parented to this window, which owns it. The callback reloads the lock from its file and
    // relists its keys.
    new KeyTransferButtons(ctx_, lock,
                           {cmdPosliKlucePriamo, cmdPrenosKlucovNaPM, cmdNacitajKlucePriamo, cmdNacitajKluceZPM,
                            cmdPripravaPMNaNacitanieKlucov, cmdPripravPMNaPrenosZaznamnika, cmdPorovnajSoZamkom},
                           this, [this] {
                               LoadCurrentLock();
                               VypisKluce();
                           });
    // Without a dispatcher, neither the poller nor the reconnector is created, and the constructor
    // and linkReplaced skip them.
    if (ctx_.dispatcher) {
        // Timer1: received text reaches the dispatcher as soon as it arrives.
        poller_ = new LinkPoller(*ctx_.dispatcher, this);
        ctx_.dispatcher->onTouchedKey = [this](const QString &id) { KulcsotErintettekAModulhoz(id); };
        // Both callbacks point into this window; the destructor clears them so that ctx_ never
        // calls a destroyed window.
        ctx_.serialLinkReplaced = [this](SerialPort *newLink) { linkReplaced(newLink); };
        // A port that goes away comes back by itself when its device does.
        reconnector_ = new LinkReconnector(
            *ctx_.dispatcher, ctx_.openPort,
            [this](std::unique_ptr<SerialPort> port) { ctx_.replaceSerialLink(std::move(port)); }, this);
        connect(reconnector_, &LinkReconnector::connectionChanged, this, &frmMain::showConnection);
        // Started without a port: the one chosen is looked for until it comes.
        if (!ctx_.dispatcher->linkOpen() && ctx_.openPort)
            reconnector_->setPortName(IniRead(kSettingsSection, "CommPort", ctx_.SettingsFile).trimmed());
    }
    // The four open* handlers are assigned here and called by the buttons, so the buttons always
    // go through these functions.
    openConfiguration = [this] { showConfiguration(); };
    openLockDatabase = [this] { showLockDatabase(); };
    openVoteStatistics = [this] {
        frmStatistikaHlasovania window(ctx_, lock.NazovSuboruZamkov, lock.keys, this);
        // A statistics window that could not open its data is never shown.
        if (window.opened())
            window.exec();
    };
    openAttendance = [this] { RunAttendance(ctx_, lock.NazovSuboruZamkov, lock.keys, lblDBPopis->text(), this); };

    // Fills the captions and the lock before the toggles and the layout are applied.
    LoadWindow();
    if (reconnector_)
        reconnector_->refresh();

    // Both toggles default to off and are saved again in closeEvent.
    chkPouzitProgramatorPrenosovehoMedia->setChecked(IniReadBool(kSettingsSection, "PPM", ctx_.SettingsFile, false));
    chkSledovanie->setChecked(IniReadBool(kSettingsSection, "SledovaniePoslednychUdalosti", ctx_.SettingsFile, false));
    // setChecked does not emit clicked, so the layout is applied here explicitly.
    applyLayout();
    UpdateCaption();

    // One fixed size that holds every layout in both languages, no larger
    // than the screen leaves room for (a netbook has 1024x600, less its
    // panels and the title bar).
    QScreen *screen = QGuiApplication::primaryScreen();
    // MainWindowSize gets both size hints and the available screen size, or an empty QSize when
    // there is no primary screen.
    setFixedSize(MainWindowSize(sizeHint(), minimumSizeHint(), screen ? screen->availableGeometry().size() : QSize()));
    if (screen)
        move(screen->availableGeometry().center() - rect().center());

    // Application-wide, so that key presses in any control reach eventFilter. It is removed in the
    // destructor.
    qApp->installEventFilter(this);
}

frmMain::~frmMain()
{
    qApp->removeEventFilter(this);
    if (ctx_.dispatcher) {
        ctx_.dispatcher->onTouchedKey = nullptr;
    }
    ctx_.serialLinkReplaced = nullptr;
}

void frmMain::buildControls()
{
    lblDBPopis = named<QLabel>(this, "lblDBPopis");
    QFont title = font();
    // Ten points above the window's font, in bold italic.
    title.setPointSize(title.pointSize() + 10);
    title.setItalic(true);
    title.setBold(true);
    lblDBPopis->setFont(title);
    lblDBPopis->setStyleSheet("color: #c0161b;");
    lblDBPopis->setMinimumHeight(44);
    // The lock's name as typed, never markup; a long one must not widen the window.
    lblDBPopis->setTextFormat(Qt::PlainText);
    // An Ignored horizontal policy lets the label shrink instead of growing the header.
    lblDBPopis->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblZakazanePoslatNazovZamku = named<QLabel>(this, "lblZakazanePoslatNazovZamku");
    lblZakazanePoslatNazovZamku->setStyleSheet("color: #c0161b; font-weight: bold;");
    lblSpojenie = named<QLabel>(this, "lblSpojenie");
    lblSpojenie->setTextFormat(Qt::PlainText);
    // Shown while no lock is open, as on a first start with an empty database.
    lblBezZamku = named<QLabel>(this, "lblBezZamku");
    lblBezZamku->setTextFormat(Qt::PlainText);
    lblBezZamku->setWordWrap(true);
    lblBezZamku->setStyleSheet("font-weight: bold;");
    // Kept hidden until RefreshLockState finds no lock open.
    lblBezZamku->hide();

    // The key frame and, in the same place, the event frame of the watching layout.
    fraKluceNaZamku = named<QGroupBox>(this, "fraKluceNaZamku");
    lstKluceNaZamku = named<QListWidget>(fraKluceNaZamku, "lstKluceNaZamku");
    // Several keys can be selected at once; cmdPridajDoAlarmov reads every selected item.
    lstKluceNaZamku->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A fixed-width system font.
    lstKluceNaZamku->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lstKluceNaZamku->setMinimumSize(560, 240);
    lblPocetKlucov = named<QLabel>(fraKluceNaZamku, "lblPocetKlucov");
    cmdPridajKluc = named<QPushButton>(fraKluceNaZamku, "cmdPridajKluc");
    cmdVymazKluc = named<QPushButton>(fraKluceNaZamku, "cmdVymazKluc");
    cmdZmenPoznamku = named<QPushButton>(fraKluceNaZamku, "cmdZmenPoznamku");
    cmdVytlacKluce = named<QPushButton>(fraKluceNaZamku, "cmdVytlacKluce");
    cmdPridajDoAlarmov = named<QPushButton>(fraKluceNaZamku, "cmdPridajDoAlarmov");
    cmdKeyFunctions = named<QPushButton>(fraKluceNaZamku, "cmdKeyFunctions");
    // The menu is owned by its button and is filled with its actions in setCaptions.
    mnuKeyFunctions = new QMenu(cmdKeyFunctions);
    mnuKeyFunctions->setObjectName("mnuKeyFunctions");
    cmdKeyFunctions->setMenu(mnuKeyFunctions);
    auto *keyButtons = new QGridLayout;
    keyButtons->addWidget(cmdPridajKluc, 0, 0);
    keyButtons->addWidget(cmdVymazKluc, 0, 1);
    keyButtons->addWidget(cmdZmenPoznamku, 0, 2);
    keyButtons->addWidget(cmdVytlacKluce, 1, 0);
    keyButtons->addWidget(cmdPridajDoAlarmov, 1, 1);
    keyButtons->addWidget(cmdKeyFunctions, 1, 2);
    auto *keyLayout = new QVBoxLayout(fraKluceNaZamku);
    keyLayout->addWidget(lstKluceNaZamku, 1);
    keyLayout->addWidget(lblPocetKlucov);
    keyLayout->addLayout(keyButtons);

    fraSledovanieUdalosti = named<QGroupBox>(this, "fraSledovanieUdalosti");
    picUdalosti = new EventsPicture(watching_->events(), fraSledovanieUdalosti);
    picUdalosti->setMinimumSize(560, 240);
    auto *watchLayout = new QVBoxLayout(fraSledovanieUdalosti);
    watchLayout->addWidget(picUdalosti);

    cmdDatabazaZamkov = named<QPushButton>(this, "cmdDatabazaZamkov");
    cmdStatistikaHlasovania = named<QPushButton>(this, "cmdStatistikaHlasovania");
    cmdUkazZaznamnik = named<QPushButton>(this, "cmdUkazZaznamnik");
    cmdArchivacia = named<QPushButton>(this, "cmdArchivacia");
    cmdVarovania = named<QPushButton>(this, "cmdVarovania");
    cmdDochadzka = named<QPushButton>(this, "cmdDochadzka");
    // A checkable push button rather than a check box; a click toggles it and applyLayout reads
    // isChecked().
    chkSledovanie = named<QPushButton>(this, "chkSledovanie");
    chkSledovanie->setCheckable(true);
    chkPouzitProgramatorPrenosovehoMedia = named<QPushButton>(this, "chkPouzitProgramatorPrenosovehoMedia");
    chkPouzitProgramatorPrenosovehoMedia->setCheckable(true);
    cmdKonfiguraciaProgramu = named<QPushButton>(this, "cmdKonfiguraciaProgramu");
    cmdExit = named<QPushButton>(this, "cmdExit");

    fraStandardneFunkcie = named<QGroupBox>(this, "fraStandardneFunkcie");
    cmdPosliKlucePriamo = named<QPushButton>(fraStandardneFunkcie, "cmdPosliKlucePriamo");
    cmdNacitajZaznamnikPriamo = named<QPushButton>(fraStandardneFunkcie, "cmdNacitajZaznamnikPriamo");
    cmdNacitajKlucePriamo = named<QPushButton>(fraStandardneFunkcie, "cmdNacitajKlucePriamo");
    cmdPorovnajSoZamkom = named<QPushButton>(fraStandardneFunkcie, "cmdPorovnajSoZamkom");
    auto *standard = new QVBoxLayout(fraStandardneFunkcie);
    for (QPushButton *b : {cmdPosliKlucePriamo, cmdNacitajZaznamnikPriamo, cmdNacitajKlucePriamo, cmdPorovnajSoZamkom})
        standard->addWidget(b);

    fraFunkcieProgramatoraPM = named<QGroupBox>(this, "fraFunkcieProgramatoraPM");
    cmdPrenosKlucovNaPM = named<QPushButton>(fraFunkcieProgramatoraPM, "cmdPrenosKlucovNaPM");
    cmdNacitajZaznmnikZPM = named<QPushButton>(fraFunkcieProgramatoraPM, "cmdNacitajZaznmnikZPM");
    cmdNacitajKluceZPM = named<QPushButton>(fraFunkcieProgramatoraPM, "cmdNacitajKluceZPM");
    cmdPripravPMNaPrenosZaznamnika = named<QPushButton>(fraFunkcieProgramatoraPM, "cmdPripravPMNaPrenosZaznamnika");
    cmdPripravaPMNaNacitanieKlucov = named<QPushButton>(fraFunkcieProgramatoraPM, "cmdPripravaPMNaNacitanieKlucov");
    auto *programmer = new QVBoxLayout(fraFunkcieProgramatoraPM);
    for (QPushButton *b : {cmdPrenosKlucovNaPM, cmdNacitajZaznmnikZPM, cmdNacitajKluceZPM,
                           cmdPripravPMNaPrenosZaznamnika, cmdPripravaPMNaNacitanieKlucov})
        programmer->addWidget(b);

    // Right column: the functions; the two function frames share one place.
    rightColumn_ = new QWidget(this);
    auto *right = new QVBoxLayout(rightColumn_);
    right->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : {static_cast<QWidget *>(cmdDatabazaZamkov), static_cast<QWidget *>(cmdStatistikaHlasovania),
                       static_cast<QWidget *>(cmdUkazZaznamnik), static_cast<QWidget *>(cmdArchivacia),
                       static_cast<QWidget *>(cmdVarovania), static_cast<QWidget *>(cmdDochadzka)})
        right->addWidget(w);
    right->addSpacing(10);
    right->addWidget(chkSledovanie);
    right->addWidget(chkPouzitProgramatorPrenosovehoMedia);
    right->addWidget(fraStandardneFunkcie);
    right->addWidget(fraFunkcieProgramatoraPM);
    right->addStretch(1);
    right->addWidget(cmdKonfiguraciaProgramu);
    right->addWidget(cmdExit);

    auto *left = new QVBoxLayout;
    left->addWidget(lblBezZamku);
    // Both frames get the same stretch; applyLayout normally shows one of them in this place.
    left->addWidget(fraKluceNaZamku, 1);
    left->addWidget(fraSledovanieUdalosti, 1);

    auto *header = new QHBoxLayout;
    header->addWidget(lblDBPopis, 1);
    header->addWidget(lblZakazanePoslatNazovZamku);
    header->addWidget(lblSpojenie);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(rightColumn_);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 10, 14, 14);
    outer->addLayout(header);
    outer->addLayout(body, 1);

    // Shows the alarm window when a warned key was touched.
    timAlarm = new QTimer(this);
    timAlarm->setObjectName("timAlarm");
    // Only the interval is set here; the timer is handed to watching_ in attach().
    timAlarm->setInterval(500);

    connect(cmdDatabazaZamkov, &QPushButton::clicked, this, [this] { OpenLockDatabase(); });
    connect(cmdArchivacia, &QPushButton::clicked, this, [this] { OpenArchive(); });
    connect(cmdKonfiguraciaProgramu, &QPushButton::clicked, this, [this] {
        openConfiguration();
        // Refreshed after the dialog because the serial link may have changed.
        UpdateCaption();
    });
    connect(cmdUkazZaznamnik, &QPushButton::clicked, this, [this] {
        // Whether the statistics button is visible to this window is passed on as a flag.
        frmLoggerViewer::showFor(ctx_, lock.NazovSuboruZamkov, cmdStatistikaHlasovania->isVisibleTo(this), this);
    });
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdNacitajZaznamnikPriamo, &QPushButton::clicked, this, [this] { DownloadRegisterClicked(false); });
    connect(cmdNacitajZaznmnikZPM, &QPushButton::clicked, this, [this] { DownloadRegisterClicked(true); });
    connect(cmdVytlacKluce, &QPushButton::clicked, this, [this] { PrintKeyList(this, *ctx_.prompter, lock); });
    connect(cmdStatistikaHlasovania, &QPushButton::clicked, this, [this] { openVoteStatistics(); });
    connect(cmdDochadzka, &QPushButton::clicked, this, [this] { openAttendance(); });
    connect(chkPouzitProgramatorPrenosovehoMedia, &QPushButton::clicked, this, [this] { applyLayout(); });
    connect(chkSledovanie, &QPushButton::clicked, this, [this] { applyLayout(); });
    connect(cmdVarovania, &QPushButton::clicked, this, [this] {
        watching_->showWarningsDialog();
        // Both warning changes are followed by re-marking the warned keys in the list.
        keyEditor_->MarkWarnedKeys();
    });
    connect(cmdPridajDoAlarmov, &QPushButton::clicked, this, [this] {
        QStringList selected;
        // Collects the text of every selected item, in list order.
        for (int i = 0; i < lstKluceNaZamku->count(); ++i) {
            if (lstKluceNaZamku->item(i)->isSelected())
                selected << lstKluceNaZamku->item(i)->text();
        }
        watching_->setWarningsOnKeys(selected);
        keyEditor_->MarkWarnedKeys();
    });
    // Tab goes through the work area first: the keys, the key buttons and the
    // functions, then the configuration and closing the program.
    QWidget *const order[] = {lstKluceNaZamku,
                              cmdPridajKluc,
                              cmdVymazKluc,
                              cmdZmenPoznamku,
                              cmdVytlacKluce,
                              cmdPridajDoAlarmov,
                              cmdKeyFunctions,
                              cmdDatabazaZamkov,
                              cmdStatistikaHlasovania,
                              cmdUkazZaznamnik,
                              cmdArchivacia,
                              cmdVarovania,
                              cmdDochadzka,
                              chkSledovanie,
                              chkPouzitProgramatorPrenosovehoMedia,
                              cmdPosliKlucePriamo,
                              cmdNacitajZaznamnikPriamo,
                              cmdNacitajKlucePriamo,
                              cmdPorovnajSoZamkom,
                              cmdPrenosKlucovNaPM,
                              cmdNacitajZaznmnikZPM,
                              cmdNacitajKluceZPM,
                              cmdPripravPMNaPrenosZaznamnika,
                              cmdPripravaPMNaNacitanieKlucov,
                              cmdKonfiguraciaProgramu,
                              cmdExit};
    // Links neighbours pairwise: the 26 widgets need 25 calls, each from the previous widget to
    // the next.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc goes through close(), so closeEvent still asks for confirmation.
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

void frmMain::setCaptions()
{
    // Every caption is emptied first, so a control the table does not name
    // shows nothing. Only this window's own controls: a dialog kept as a child
    // (its labels may carry values, not captions) fills its own.
    const auto own = [this](QWidget *w) { return w->window() == this; };
    for (QLabel *l : findChildren<QLabel *>())
        if (own(l))
            l->clear();
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        if (own(b))
            b->setText(QString());
    for (QGroupBox *g : findChildren<QGroupBox *>())
        if (own(g))
            g->setTitle(QString());

    const std::pair<QAbstractButton *, int> buttons[] = {
        {cmdDatabazaZamkov, 1100},
        {cmdStatistikaHlasovania, 1103},
        {cmdArchivacia, 1104},
        {cmdUkazZaznamnik, 1105},
        {cmdPridajKluc, 1107},
        {cmdVymazKluc, 1108},
        {cmdDochadzka, 1109},
        {cmdZmenPoznamku, 1110},
        {cmdVytlacKluce, 1111},
        {cmdVarovania, 1112},
        {cmdPridajDoAlarmov, 1113},
        {chkSledovanie, 1114},
        {chkPouzitProgramatorPrenosovehoMedia, 1115},
        {cmdKonfiguraciaProgramu, 1116},
        {cmdExit, 1117},
        {cmdPosliKlucePriamo, 1119},
        {cmdNacitajZaznamnikPriamo, 1120},
        {cmdNacitajKlucePriamo, 1121},
        {cmdPorovnajSoZamkom, 3840},
        {cmdPrenosKlucovNaPM, 1123},
        {cmdNacitajZaznmnikZPM, 1124},
        {cmdNacitajKluceZPM, 1125},
        {cmdPripravPMNaPrenosZaznamnika, 1126},
        {cmdPripravaPMNaNacitanieKlucov, 1127},
    };
    for (const auto &[button, number] : buttons)
        button->setText(LoadText(number).trimmed());
    cmdKeyFunctions->setText(LoadText(4814));
    // Cleared before refilling, so repeated calls to LoadWindow do not add duplicate actions; each
    // action is connected anew.
    mnuKeyFunctions->clear();
    auto addKeyFunction = [this](const char *name, int text, std::function<void()> run) {
        QAction *action = mnuKeyFunctions->addAction(LoadText(text));
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    addKeyFunction("mnuImportKeysCsv", 4810, [this] { keyEditor_->ImportKeysFromCsv(); });
    addKeyFunction("mnuExportKeysCsv", 4811, [this] { keyEditor_->ExportKeysToCsv(); });
    addKeyFunction("mnuKeyActivity", 4812, [this] { OpenKeyActivity(); });
    addKeyFunction("mnuLockHistory", 4813, [this] { OpenLockHistory(); });
    lblZakazanePoslatNazovZamku->setText(LoadText(1102));
    lblBezZamku->setText(LoadText(4953));
    fraKluceNaZamku->setTitle(LoadText(1106));
    fraStandardneFunkcie->setTitle(LoadText(1118));
    fraFunkcieProgramatoraPM->setTitle(LoadText(1122));
    fraSledovanieUdalosti->setTitle(LoadText(1128));
    // Also refreshed on each window activation in event().
    lblZakazanePoslatNazovZamku->setVisible(ctx_.NoLockNameOnSend);

    // The right column is as wide as its widest button in any layout, so that
    // switching layouts never clips a caption.
    ensurePolished();
    int width = 0;
    // Hidden children are counted too, which makes the width cover every layout. Spacings and
    // stretches are not widgets and add nothing.
    for (QWidget *w : rightColumn_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        width = std::max(width, w->sizeHint().width());
    // 24 pixels are added to the widest hint for the margins.
    rightColumn_->setFixedWidth(width + 24);
}

void frmMain::LoadWindow()
{
    lblDBPopis->clear();
    // The key list is reset to a single default record before the lock is loaded.
    lock.keys = KeyList{KeyRecord{}};
    setCaptions();
    // The captions empty every label, the line's state included.
    if (reconnector_)
        showConnection(reconnector_->connected(), reconnector_->portName());
    LoadCurrentLock();
    VypisKluce();
    if (ctx_.dispatcher)
        ctx_.dispatcher->DispatchReceived();
}

void frmMain::LoadCurrentLock()
{
    lstKluceNaZamku->clear();
    // The wait cursor stays until the function returns, so it covers loading and the count.
    WaitCursor wait;
    lock.load();
    lblDBPopis->setText(lock.popis);
    RefreshLockState();
    ShowKeyCount();
}

void frmMain::ShowKeyCount()
{
    lblPocetKlucov->setText(KeyCountText(lock.keyCount()));
}

void frmMain::RefreshLockState()
{
    const bool voting =
        !lock.NazovSuboruZamkov.isEmpty() && IniReadBool(kLockSection, "HlasovaciMod", lock.NazovSuboruZamkov, false);
    ShowKeyCount();
    if (!lblDBPopis->text().isEmpty())
        lblDBPopis->setText(IniRead(kLockSection, "Popis", lock.NazovSuboruZamkov).trimmed());
    // Whether a lock is open and whether statistics show are both derived from the description and
    // the voting mode.
    const LockState state = LockStateFor(lblDBPopis->text(), voting);
    for (QWidget *w :
         {static_cast<QWidget *>(fraKluceNaZamku), static_cast<QWidget *>(chkPouzitProgramatorPrenosovehoMedia),
          static_cast<QWidget *>(fraStandardneFunkcie), static_cast<QWidget *>(fraFunkcieProgramatoraPM),
          static_cast<QWidget *>(cmdUkazZaznamnik), static_cast<QWidget *>(cmdArchivacia)})
        w->setEnabled(state.lockOpen);
    cmdStatistikaHlasovania->setVisible(state.voteStatisticsVisible);
    lblBezZamku->setVisible(!state.lockOpen);
}

void frmMain::applyLayout()
{
    // Every visibility comes from the two toggles through LayoutFor.
    const MainWindowLayout l = LayoutFor(chkSledovanie->isChecked(), chkPouzitProgramatorPrenosovehoMedia->isChecked());
    fraKluceNaZamku->setVisible(l.keysFrame);
    chkPouzitProgramatorPrenosovehoMedia->setVisible(l.ppmCheckBox);
    fraStandardneFunkcie->setVisible(l.standardFrame);
    fraFunkcieProgramatoraPM->setVisible(l.programmerFrame);
    cmdArchivacia->setVisible(l.archiveButton);
    fraSledovanieUdalosti->setVisible(l.watchingFrame);
    cmdVarovania->setVisible(l.warningsButton);
    cmdDochadzka->setVisible(l.attendanceButton);
}

void frmMain::UpdateCaption()
{
    const QString port = ctx_.SerialLink ? ctx_.SerialLink->portname() : QString();
    // Without a port there is nothing to name in brackets.
    setWindowTitle(ApplicationTitle() + " v" + VersionText() + (port.isEmpty() ? QString() : " [" + port + "]"));
}

void frmMain::SaveUdajeZamku()
{
    // Delegates to the key editor, which owns the list and its saving.
    keyEditor_->SaveUdajeZamku();
}

void frmMain::VypisKluce()
{
    keyEditor_->VypisKluce();
}

void frmMain::KulcsotErintettekAModulhoz(const QString &identifier)
{
    watching_->KulcsotErintettekAModulhoz(identifier);
}

QString frmMain::lastTouchedKey() const
{
    // The identifier of the last touch that watching_ recorded.
    return watching_->lastTouch().Identifier;
}

void frmMain::OpenLockDatabase()
{
    openLockDatabase();
    // The chosen lock's path is written even when it did not change, and the whole window is
    // reloaded afterwards.
    IniWrite(kSettingsSection, "AktualnyZamokSubor", StoredLockPath(lock.NazovSuboruZamkov, ctx_.AppDir),
             ctx_.SettingsFile);
    LoadWindow();
}

void frmMain::showLockDatabase()
{
    frmDatabazaZamkov database(ctx_, this);
    // The dialog starts on the current lock and returns its choice in the same field.
    database.NazovSuboruZamkov = lock.NazovSuboruZamkov;
    database.exec();
    lock.NazovSuboruZamkov = database.NazovSuboruZamkov;
}

void frmMain::OpenCommDebug()
{
    // The communication window needs the dispatcher; without one, D does nothing.
    if (!ctx_.dispatcher)
        return;
    // The window hooks itself to the traffic in both directions.
    if (!commDebug_)
        commDebug_ = new frmCommDebug(*ctx_.dispatcher, this);
    commDebug_->showOrRaise();
}

void frmMain::OpenArchive()
{
    frmArchivacia archive(ctx_, lock, this);
    archive.lockRestored = [this] {
        VypisKluce();
        RefreshLockState();
    };
    archive.exec();
}

void frmMain::OpenKeyActivity()
{
    // Needs an open lock file and a prompter; otherwise nothing opens.
    if (lock.NazovSuboruZamkov.isEmpty() || !ctx_.prompter)
        return;
    // The context's clock is used when there is one, otherwise the system date.
    const QDate today = ctx_.clock ? ctx_.clock->now().date() : QDate::currentDate();
    KeyActivityWindow window(*ctx_.prompter, RegisterFileName(lock.NazovSuboruZamkov), lock.keys, today, this);
    window.removeKeys = [this](const QVector<KeyRecord> &keys) {
        keyEditor_->DeleteTheseKeys(keys);
        // Keys are deleted through the editor, and the updated list is handed back to the window.
        return lock.keys;
    };
    window.exec();
}

void frmMain::OpenLockHistory()
{
    if (lock.NazovSuboruZamkov.isEmpty() || !ctx_.prompter)
        return;
    LockHistoryWindow window(*ctx_.prompter, lock.NazovSuboruZamkov, lock.popis, this);
    window.exec();
}

void frmMain::DownloadRegisterClicked(bool viaMedium)
{
    RegisterDownloadWindows windows;
    windows.mainWindow = this;
    // Made for each download, so the time it proposes is the current one.
    std::unique_ptr<frmCasNacitaniaLoggera> timeDialog;
    // Only a download via the medium with a clock gets a time dialog; otherwise windows.timeDialog
    // is null.
    if (viaMedium && ctx_.clock)
        timeDialog = std::make_unique<frmCasNacitaniaLoggera>(*ctx_.clock, this);
    windows.timeDialog = timeDialog.get();
    windows.readMediumHeader = [this](PmHeader &header) {
        // A transfer host is built for each header read and lives only for that call.
        DialogTransferHost host(*ctx_.dispatcher, *ctx_.prompter, ctx_.yield, this);
        return ReadMediumHeader(host, header);
    };
    ::DownloadRegisterClicked(ctx_, lock, viaMedium, windows);
}

void frmMain::showConfiguration()
{
    frmKonfiguracia dialog(ctx_, this);
    dialog.exec();
}

void frmMain::linkReplaced(SerialPort *newLink)
{
    // The dispatcher gets the new port first, then the poller and the reconnector are told, and
    // the title shows the new name.
    ctx_.dispatcher->setPort(newLink);
    if (poller_)
        poller_->portChanged();
    if (reconnector_)
        reconnector_->refresh();
    UpdateCaption();
}

void frmMain::showConnection(bool connected, const QString &portName)
{
    // Working without a port: say how to get one.
    lblSpojenie->setText(portName.isEmpty() ? LoadText(4765) : LoadText(connected ? 4008 : 4009).arg(portName));
    lblSpojenie->setStyleSheet(connected ? "color: #1a7f37; font-weight: bold;" : "color: #c0161b; font-weight: bold;");
}

bool frmMain::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Reread each time the window becomes active, so a change made in another window shows
        // here.
        lblZakazanePoslatNazovZamku->setVisible(ctx_.NoLockNameOnSend);
        ShowKeyCount();
    }
    return QWidget::event(event);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees key presses before its controls: D opens the communication window.
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift and keypad are masked out, so D and Shift+D count, while Ctrl+D or Alt+D do not.
        const auto mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        // Only widgets inside this window; key presses in other windows or on non-widget objects
        // pass through.
        if (w && w->window() == this && key->key() == Qt::Key_D && mods == Qt::NoModifier) {
            OpenCommDebug();
            // Returning true consumes the key, so the focused control never receives it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    const auto answer =
        ctx_.prompter->message(LoadText(1185) + ' ' + ApplicationTitle() + " ?", Prompter::Buttons::YesNoCancel,
                               Prompter::Icon::Question, Prompter::Answer::Yes);
    // No and Cancel both keep the window open; Yes is the default answer.
    if (answer != Prompter::Answer::Yes) {
        event->ignore();
        return;
    }
    // The toggles are saved only after the close is confirmed.
    IniWriteBool(kSettingsSection, "PPM", chkPouzitProgramatorPrenosovehoMedia->isChecked(), ctx_.SettingsFile);
    IniWriteBool(kSettingsSection, "SledovaniePoslednychUdalosti", chkSledovanie->isChecked(), ctx_.SettingsFile);
    // Touching a warned key changes its last-seen time in memory only.
    if (ctx_.warnings)
        ctx_.warnings->saveIfChanged();
    if (commDebug_)
        commDebug_->close();
    // The serial link is released last, after the communication window has closed.
    ctx_.replaceSerialLink(nullptr);
    event->accept();
}
