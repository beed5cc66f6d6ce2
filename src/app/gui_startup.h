#pragma once

class QApplication;

// The program's start: splash window, process values, the serial port (or the
// configuration dialog when it cannot be opened) and the main window. Returns
// the program's exit code.
int RunProgram(QApplication &app);
