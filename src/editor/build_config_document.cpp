#include "build_config_document.h"

#include "config/config_writer.h"
#include "device/velm.h"
#include "editor/check_config_result_dialog.h"
#include "editor/config_check.h"
#include "widgets/message_box_presenter.h"

QByteArray BuildConfigDocument(const TEditorSettings& settings, TVelm& device, QWidget* parent) {
    QStringList messages;
    if (CheckConfig(settings, messages)) {
        // Built for a copy of the record: a document the device could not
        // read back is refused like any other problem, and leaves the device
        // password as it was.
        TVelm written = device;
        QByteArray text = WriteConfigDocument(settings, written);
        if (CheckDocumentSize(settings, text.size(), messages)) {
            device = written;
            return text;
        }
    }
    TCheckConfigResultDlg dialog(parent);
    dialog.SetMessages(messages);
    ExecDialog(&dialog); // closing it always answers Cancel
    return QByteArray();
}
