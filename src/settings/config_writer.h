#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

struct TEditorSettings;
struct TVelm;
struct _xmlBuffer;     // NOLINT(bugprone-reserved-identifier): libxml2's name
struct _xmlTextWriter; // NOLINT(bugprone-reserved-identifier): libxml2's name

// libxml2's text writer into a memory buffer, for one configuration document
// (config_document.h). Values are handed over as UTF-8 and come out in the
// declared ISO-8859-1; a character outside it becomes a character reference.
//
// Each writing step traces a failure (only while tracing is on, secret values
// masked) and goes on, so that one trace shows every step that failed; a
// document with a failed step is incomplete, and Finish hands out none.
class TConfigXmlWriter {
public:
    // Creates the buffer and the writer; IsOpen tells whether both exist.
    TConfigXmlWriter();
    // Frees the writer and the buffer, with whatever they hold.
    ~TConfigXmlWriter();
    TConfigXmlWriter(const TConfigXmlWriter&) = delete;
    TConfigXmlWriter& operator=(const TConfigXmlWriter&) = delete;

    bool IsOpen() const { return FWriter != nullptr; }
    // True once a step has failed.
    bool Failed() const { return FFailed; }

    // The declaration of version 1.0 and encoding ISO-8859-1.
    void StartDocument();
    void StartXmlElement(const char* name);
    // An empty value is written as an empty attribute.
    void WriteXmlAttribute(const char* name, const QString& value);
    void WriteXmlElement(const char* name, const QString& value);
    // Closes the innermost open element.
    void EndXmlElement();

    // Ends the document and frees the writer; the document's bytes, or an
    // empty text when a step failed or the writer never opened.
    QByteArray Finish();

private:
    void Fail();

    _xmlBuffer* FBuffer = nullptr;
    _xmlTextWriter* FWriter = nullptr;
    std::vector<QByteArray> FOpenElements;
    bool FFailed = false;
};

// Turns the editor's settings into a configuration document for the device:
// the bytes of the document, or an empty text when it could not be built.
// The settings are expected to have passed the configuration check.
//
// With "No password" chosen the device's Password is cleared: the written
// document and the reopened session then go without one. A device Password of
// 32 characters or more cannot be written and raises EInternalError "Internal
// error: password too long"; nothing is built then. For a product of the
// maker that is not in the product table a warning box is shown first.
// The finished document goes to the debugger output with secrets masked.
QByteArray WriteConfigDocument(const TEditorSettings& settings, TVelm& device);
