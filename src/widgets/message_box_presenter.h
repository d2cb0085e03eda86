#pragma once

#include "core/message_box.h"

#include <memory>
#include <optional>

class QDialog;
class QMessageBox;
class QString;
class QWidget;

// Draws the program's message boxes as Qt message boxes. Installed once by
// the program; on a headless (offscreen) run boxes are written to standard
// error instead and answered as if closed.
void InstallWidgetMessageBoxes();

// A message box as the presenter draws it, not yet shown.
std::unique_ptr<QMessageBox> CreateWidgetBox(MessageBox::Kind kind, const QString& text,
                                             MessageBox::Buttons buttons, QWidget* owner,
                                             std::optional<MessageBox::Result> defaultButton);

// Shows a modal dialog of the program and returns its result code; in a
// message box test scope the scope's dialog handler answers instead.
int ExecDialog(QDialog* dialog);
