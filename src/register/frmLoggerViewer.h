#pragma once

#include "core/app_context.h"
#include "register/register_pager.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <functional>

class RegisterPageView;
class frmHladajVLogger;

// The register of the current lock, one page at a time, full screen. The
// scroll bar is a jog control: it rests at 0, and each move away from 0 moves
// the page (one line, half a page, start, end) and springs back.
class frmLoggerViewer : public QDialog {
    Q_OBJECT
public:
    frmLoggerViewer(AppContext &ctx, const QString &lockFile, QWidget *parent = nullptr);

    // Opens the register; on a missing, empty or unreadable file shows the
    // error and returns false, and the window must not be shown.
    bool load();

    // Opens the viewer for the current lock and shows it modally.
    static void showFor(AppContext &ctx, const QString &lockFile, bool voting, QWidget *parent);

    QFile fnum; // the register, open for reading while the window lives
    bool UkazSystemoveSpravy = true;
    bool HlasovaniePovolene = false;
    QString LogHladanyDatum;
    qint64 LogMinDatum = 0;
    qint64 LogMaxDatum = 0;
    QString LogHladanaUdalost;
    // The event criterion compares without letter case and diacritics.
    bool HladanieBezDiakritiky = false;

    QLabel *lblDBPopis;
    QLabel *lblKriteriaHladania;
    RegisterPageView *picLogger;
    QScrollBar *vscMozgato;
    QLabel *lblPrejdiNaDatum;
    QLineEdit *txtPrejdiNaDatum; // a date, or a date and a time; Enter goes there
    QPushButton *cmdHladaj;
    QPushButton *cmdTlacLogger;
    QPushButton *cmdExportCsv;
    QPushButton *cmdCancel;

    RegisterPager &pager() { return pager_; }
    const QString &lockFile() const { return lockFile_; }

    // The search: shows the search dialog and applies what it confirms.
    void Hladaj();
    // Hands the confirmed criteria of the search dialog to the viewer.
    void applySearch(const frmHladajVLogger &dialog);
    // Shows the page from the first line at or after the date typed in
    // txtPrejdiNaDatum; a date that does not read leaves the page as it is.
    void goToDate();
    // Where the search and print dialogs are shown; tests answer them here.
    std::function<void(QDialog &)> runDialog;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The wheel over the page (which takes no input itself) and over the bar:
    // three lines per notch.
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollByWheel(QWheelEvent *event);
    int wheelRest_ = 0; // angle not yet turned into lines (high-resolution wheels)

    void jog(int value);
    void applyCriteria();
    void redraw();
    void updatePageSize();
    void openPrintDialog();
    // The lines the criteria show, into a CSV file the operator names.
    void exportCsv();

    AppContext &ctx_;
    QString lockFile_;
    QString registerPath_;
    RegisterPager pager_;
};
