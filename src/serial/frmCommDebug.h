#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class ReceiveDispatcher;

// The communication window: what a technician types goes straight out of the
// serial port, and the line's traffic is shown through VlozText. One instance,
// owned by the main window, which shows it on D.
class frmCommDebug : public QWidget {
    Q_OBJECT
public:
    // Hooks itself into the dispatcher's traffic: what arrives and the
    // commands sent are shown while the window is open.
    frmCommDebug(ReceiveDispatcher &link, QWidget *mainWindow);
    ~frmCommDebug() override;

    // Appends text to the box under the window's display rules.
    void VlozText(const QString &text);
    // Shows the window, or brings it to the front when it is already open.
    void showOrRaise();

    QPlainTextEdit *txtDebug() const { return txtDebug_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    ReceiveDispatcher &link_;
    QWidget *mainWindow_;
    QPlainTextEdit *txtDebug_;
    bool placed_ = false;
};
