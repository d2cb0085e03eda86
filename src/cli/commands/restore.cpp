// restore: a kept version written back as it was saved. A version that
// cannot be restored is refused before the device is opened.

#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"
#include "service/device_history.h"
#include "settings/settings_fields.h"

using namespace Qt::StringLiterals;

namespace {

// FVersion carries the kept version from Execute to Run. It is set before the job starts and only
// read afterwards, so Run needs no lock for it.
class TRestore : public TDeviceCommand {
public:
    using TDeviceCommand::TDeviceCommand;

    TRunReport Execute(const QStringList& operands) override {
        const std::uint32_t serial = ParseSerial(operands[0]);
        FVersion = TDeviceHistory().Version(serial, operands[1]);
        const THistoryVersion& version = FVersion;
        TRunReport report;
        // An unusable version gets a result built by hand around its serial number. No finder is
        // made on this path, so there is no search of the network and no connection.
        if (!version.Usable()) {
            TTarget target;
            target.Serial = serial;
            TJobResult refused;
            refused.Serial = serial;
            refused.Summary = QStringLiteral("version %1 cannot be restored: it %2; the device "
                                             "was not touched")
                                  .arg(version.Id, version.Problem);
            report = Report({refused}, {target});
        } else {
            TTargetFinder finder(AnyDevice());
            const std::vector<TTarget> targets = finder.Find({serial});
            report = Report(RunOn(targets, {}, 1), targets);
        }
        report.DevicesChanged = true;
        return report;
    }

private:
    void Run(TJob& job) override {
        const THistoryVersion& version = FVersion;
        TDeviceService& service = job.Service();
        TJobResult& result = job.Result();
        // Worked out before the write, from the text the device holds now. The result keeps these
        // changes even when the job is then skipped or fails.
        result.Changes = DocumentChanges(service.ConfigText(), version.Document, service.Device());
        // The scope is made before the interrupt check: from here on a signal sets a flag instead
        // of ending the process, and the check catches one that came just before the write.
        const TDeviceChangeScope changing;
        if (Interrupted()) {
            result.State = TJobResult::TState::Skipped;
            result.Summary = QStringLiteral("not restored: interrupted");
            return;
        }
        const TDeviceService::TWriteOutcome outcome = service.RestoreVersion(version, JobRestart);
        if (outcome.Result == TDeviceService::TWriteResult::Written) {
            result.State = TJobResult::TState::Done;
            result.Summary = QStringLiteral("version %1 restored; restarted and answering again")
                                 .arg(version.Id);
        } else if (!outcome.Problem.isEmpty()) {
            // A problem of the version itself names the version; other failures fall through to
            // what the job knows about the write.
            job.Fail(QStringLiteral("version %1: %2").arg(version.Id, outcome.Problem));
        } else {
            // WhyNotWritten returns an empty text when it has neither a failure nor a refusing
            // check line; the short form then avoids a colon with nothing behind it.
            const QString why = job.WhyNotWritten(outcome);
            job.Fail(why.isEmpty() ? QStringLiteral("not restored")
                                   : QStringLiteral("not restored: ") + why);
        }
    }
    bool ReportsChanges() const override { return true; }

    THistoryVersion FVersion;
};

} // namespace

const TCommandSpec& RestoreCommand() {
    // Execute reads operands[0] and operands[1] without a check and relies on these bounds of
    // exactly two.
    static const TCommandSpec spec{
        .Name = "restore"_L1,
        .Operands = "SERIAL VERSION"_L1,
        .Options = {},
        .MinOperands = 2,
        .MaxOperands = 2,
        .OperandsProblem = "restore takes a serial number and a version (see history)."_L1,
        .Help = {"write a kept version back and restart the device"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TRestore>,
    };
    return spec;
}
