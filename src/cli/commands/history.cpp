// history: the versions kept of a device, from their files alone; no device
// is opened.

#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"
#include "service/device_history.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Derives from TCommand directly, so there are no targets, jobs or Run: Execute builds the whole
// report itself, with a single device entry in it.
class THistory : public TCommand {
public:
    using TCommand::TCommand;

    TRunReport Execute(const QStringList& operands) override {
        // operands[0] exists because the table below sets both the minimum and the maximum to one
        // operand.
        const std::uint32_t serial = ParseSerial(operands[0]);
        const TDeviceHistory history;
        TKeptVersions kept{history.Folder(serial), history.Versions(serial)};
        // A reference into kept, which is moved into the report further down; any use of versions
        // has to come before that move.
        const std::vector<THistoryVersion>& versions = kept.Versions;
        const auto unusable = std::count_if(versions.begin(), versions.end(),
                                            [](const THistoryVersion& v) { return !v.Usable(); });
        // The total includes the unusable versions: five kept, two of them unusable, reads "5
        // versions kept (2 unusable)".
        QString summary = versions.empty() ? QStringLiteral("no versions kept")
                          : versions.size() == 1
                              ? QStringLiteral("1 version kept")
                              : QStringLiteral("%1 versions kept").arg(versions.size());
        if (unusable > 0)
            summary += QStringLiteral(" (%1 unusable)").arg(unusable);

        TDeviceReport device;
        device.Serial = serial;
        // Having no versions is a normal answer, not a failure: the outcome is still Done and the
        // exit code ExitDone.
        device.Outcome = TDeviceOutcome::Done;
        device.Summary = summary;
        device.Kept = std::move(kept);
        TRunReport report;
        report.Form = TRunReport::TForm::History;
        report.Command = Name();
        report.ExitCode = ExitDone;
        report.Devices.push_back(std::move(device));
        return report;
    }
};

} // namespace

const TCommandSpec& HistoryCommand() {
    static const TCommandSpec spec{
        .Name = "history"_L1,
        .Operands = "SERIAL"_L1,
        .Options = {},
        .MinOperands = 1,
        .MaxOperands = 1,
        .OperandsProblem = "history takes one serial number."_L1,
        .Help = {"the versions kept before each write, reset and restore,"_L1,
                 "newest first (read from the files; no device needed)"_L1},
        .NeedsDevices = false,
        .Make = MakeCommand<THistory>,
    };
    return spec;
}
