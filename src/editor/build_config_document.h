#pragma once

#include <QByteArray>

class QWidget;
struct TEditorSettings;
struct TVelm;

// The configuration document for the editor's settings, checked first: when
// the check finds problems, they are shown in the check result window, owned
// by the parent, and the answer is an empty text with the device record left
// as it was. Otherwise the document as WriteConfigDocument builds it
// (config/config_writer.h), with its effects on the device record and its
// exception.
QByteArray BuildConfigDocument(const TEditorSettings& settings, TVelm& device, QWidget* parent);
