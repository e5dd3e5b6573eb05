// The standard streams and the terminal: whether stderr is one (progress lines are shown only
// there), and standard output and input made fit for bytes.
#pragma once

bool stderrIsTerminal();

// Makes standard output take bytes as they are (no line-end translation), for a picture written
// there.
void setStdoutBinary();
// The same for standard input, for a picture read from there.
void setStdinBinary();
