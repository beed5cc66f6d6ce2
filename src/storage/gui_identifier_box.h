#pragma once

class QLineEdit;

// Makes a line edit a box for a key identifier: what is typed or pasted into
// it loses the blanks before it and is cut after the 16th digit, so that a
// pasted identifier with blanks around it or separators in it stays whole.
void MakeIdentifierBox(QLineEdit *box);
