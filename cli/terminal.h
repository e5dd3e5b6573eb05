// Whether the standard error stream is a terminal: progress lines are shown only there.
#pragma once

bool stderrIsTerminal();
