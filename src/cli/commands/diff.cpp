// diff: what applying a file would change on each device, field by field, or
// why apply would not write it.

#include "cli/commands/apply_plan.h"
#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"

using namespace Qt::StringLiterals;

namespace {

// Execute loads FFile before RunOn starts the jobs, and every job then reads that one copy from
// its own thread, so nothing may change it while they run.
class TDiff : public TDeviceCommand {
public:
    using TDeviceCommand::TDeviceCommand;

    TRunReport Execute(const QStringList& operands) override {
        const TSelection selection = Select(operands.mid(1));
        const int jobs = Jobs();
        // Usage errors in the selection or --jobs have thrown by now, and a refused file ends the
        // run here, before any device is looked for.
        if (std::optional<TRunReport> refused = LoadChecked(Name(), operands[0], FFile, false))
            return *refused;
        TTargetFinder finder(AnyDevice());
        const std::vector<TTarget> targets = Targets(finder, selection);
        if (targets.empty())
            return Ended(ExitNoDevice, QStringLiteral("no device matched."));
        // Set before RunOn, because FRun is handed out with each device's report as that device
        // finishes.
        FRun.Counted = true;
        return Report(RunOn(targets, {}, jobs), targets);
    }

private:
    void Run(TJob& job) override {
        const TApplySettings apply = PlanApply(job, FFile.Reader(), false);
        if (const QString refusal = RefusalOnDevice(job, FFile.Reader(), apply);
            !refusal.isEmpty()) {
            Refuse(job, refusal, false);
            return;
        }
        job.Result().State = TJobResult::TState::Done;
        // Relies on Changes being filled by this point: an empty list reads "no change", three
        // entries give FieldsWouldChange(3).
        job.Result().Summary = job.Result().Changes.isEmpty()
                                   ? QStringLiteral("no change")
                                   : FieldsWouldChange(job.Result().Changes.size());
    }

    bool ReportsChanges() const override { return true; }
    // A device that holds the file's settings already is one apply leaves
    // unchanged.
    void Describe(const TTarget& target, const TJobResult& result,
                  TDeviceReport& device) const override {
        TDeviceCommand::Describe(target, result, device);
        // Comes after the base call and touches the report alone; the job's own state stays Done,
        // as Run left it.
        if (HoldsTheFile(result))
            device.Outcome = TDeviceOutcome::Unchanged;
    }

    TConfigFile FFile;
};

} // namespace

const TCommandSpec& DiffCommand() {
    // One operand is enough because --all replaces the serial numbers: "diff FILE --all" leaves
    // only the file, and Execute's operands[0] still exists.
    static const TCommandSpec spec{
        .Name = "diff"_L1,
        .Operands = "FILE SERIAL...|--all"_L1,
        .Options = SelectionOptions({{&Option::Jobs}}),
        .MinOperands = 1,
        .MaxOperands = INT_MAX,
        .OperandsProblem = "diff takes a file and serial numbers or --all."_L1,
        .Help = {"what applying FILE would change"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TDiff>,
    };
    return spec;
}
