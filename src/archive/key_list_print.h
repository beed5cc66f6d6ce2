#pragma once

#include "register/printout.h"

#include <optional>

class CurrentLock;
class Prompter;

// Asks whether to print the current lock's key list and whether with the key
// identifiers, and composes the printout. No value when the operator declines.
std::optional<Printout> AskForKeyListPrintout(Prompter &prompter, const CurrentLock &lock);
