#pragma once

class CurrentLock;
class Prompter;
class QWidget;

// The main window's key-list printing: asks the two questions, then shows the
// printout in the print preview, which prints it or saves it as PDF.
void PrintKeyList(QWidget *parent, Prompter &prompter, const CurrentLock &lock);
