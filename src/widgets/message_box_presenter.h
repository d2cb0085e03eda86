#pragma once

class QDialog;

// Draws the program's message boxes as Qt message boxes. Installed once by
// the program; on a headless (offscreen) run boxes are written to standard
// error instead and answered as if closed.
void InstallWidgetMessageBoxes();

// Shows a modal dialog of the program and returns its result code; in a
// message box test scope the scope's dialog handler answers instead.
int ExecDialog(QDialog* dialog);
