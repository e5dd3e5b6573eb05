// The console for the window's printed answers where a terminal already has it: nothing to do.
#include "app/console.h"

// A program started from a terminal writes to it already.
void attachToParentConsole() {}
