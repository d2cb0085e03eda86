// reset: the factory reset of one device, confirmed with --yes.

#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"

using namespace Qt::StringLiterals;

namespace {

// Execute checks the consent and finds the device; Run erases it through the job's service. The
// two halves meet in the answers handed to RunOn, which the job gives back when the service asks
// for confirmation.
class TReset : public TDeviceCommand {
public:
    using TDeviceCommand::TDeviceCommand;

    TRunReport Execute(const QStringList& operands) override {
        // Checked before the serial number is read or a device is looked for, so a call without
        // --yes ends as a usage error.
        if (!IsSet(Option::Yes))
            throw TUsageError{QStringLiteral("reset erases every setting of the device, its "
                                             "password included; confirm with --yes.")};
        TTargetFinder finder(AnyDevice());
        const std::vector<TTarget> targets = finder.Find({ParseSerial(operands[0])});
        TJobAnswers answers;
        // TJob::ConfirmFactoryReset returns this flag, as nobody is asked at the terminal. Left
        // false, the service's question would be answered with no.
        answers.ConfirmReset = true;
        TRunReport report = Report(RunOn(targets, answers, 1), targets);
        report.DevicesChanged = true;
        return report;
    }

private:
    void Run(TJob& job) override {
        // The scope has to come before the check. A signal before it ends the process at once; one
        // between the two sets the flag that the check sees; a later one lets the reset finish and
        // be reported.
        const TDeviceChangeScope changing;
        if (Interrupted()) {
            job.Result().State = TJobResult::TState::Skipped;
            job.Result().Summary = QStringLiteral("not reset: interrupted");
            return;
        }
        const TDeviceService::TResetOutcome outcome = job.Service().FactoryReset(JobRestart);
        switch (outcome.Result) {
        case TDeviceService::TResetResult::Erased:
            job.Result().State = TJobResult::TState::Done;
            job.Result().Summary = QStringLiteral("reset to factory defaults and restarted");
            if (!outcome.Note.isEmpty())
                job.Result().Notes << outcome.Note;
            break;
        case TDeviceService::TResetResult::Declined:
            job.Fail(QStringLiteral("the reset was not confirmed"));
            break;
        // The service's note comes first, then its failure text, then a fixed sentence, so a
        // failed reset has a reason in its summary.
        case TDeviceService::TResetResult::Failed:
            if (!outcome.Note.isEmpty())
                job.Fail(outcome.Note);
            else
                job.Fail(outcome.Failure ? FailureLine(*outcome.Failure)
                                         : QStringLiteral("the reset failed"));
            break;
        }
    }
};

} // namespace

const TCommandSpec& ResetCommand() {
    // Execute reads operands[0] without a check and relies on these bounds of exactly one operand.
    static const TCommandSpec spec{
        .Name = "reset"_L1,
        .Operands = "SERIAL"_L1,
        .Options = {{&Option::Yes, TCommandSpec::TShown::Required}},
        .MinOperands = 1,
        .MaxOperands = 1,
        .OperandsProblem = "reset takes one serial number."_L1,
        .Help = {"factory reset"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TReset>,
    };
    return spec;
}
