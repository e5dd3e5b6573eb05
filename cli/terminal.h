// The standard streams and the terminal: whether stderr is one (progress lines are shown only
// there), and standard output made fit for bytes.
#pragma once

bool stderrIsTerminal();

// Makes standard output take bytes as they are (no line-end translation), for a picture written
// there.
void setStdoutBinary();
