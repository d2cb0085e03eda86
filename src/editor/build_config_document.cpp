#include "build_config_document.h"

#include "config/config_writer.h"
#include "editor/check_config_result_dialog.h"
#include "editor/config_check.h"
#include "widgets/message_box_presenter.h"

QByteArray BuildConfigDocument(const TEditorSettings& settings, TVelm& device, QWidget* parent) {
    QStringList messages;
    if (!CheckConfig(settings, messages)) {
        TCheckConfigResultDlg dialog(parent);
        dialog.SetMessages(messages);
        ExecDialog(&dialog); // closing it always answers Cancel
        return QByteArray();
    }
    return WriteConfigDocument(settings, device);
}
