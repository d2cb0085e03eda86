// diff: what applying a file would change on each device, field by field, or
// why apply would not write it.

#include "cli/commands/apply_plan.h"
#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"

using namespace Qt::StringLiterals;

namespace {

class TDiff : public TDeviceCommand {
public:
    using TDeviceCommand::TDeviceCommand;

    TRunReport Execute(const QStringList& operands) override {
        const int jobs = Jobs();
        if (std::optional<TRunReport> refused = LoadChecked(Name(), operands[0], FFile, false))
            return *refused;
        TTargetFinder finder(AnyDevice());
        const std::vector<TTarget> targets = finder.Find(ParseSerials(operands.mid(1)));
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
        job.Result().Summary =
            job.Result().Changes.isEmpty()
                ? QStringLiteral("no change")
                : QStringLiteral("%1 fields would change").arg(job.Result().Changes.size());
    }

    bool ReportsChanges() const override { return true; }

    TConfigFile FFile;
};

} // namespace

const TCommandSpec& DiffCommand() {
    static const TCommandSpec spec{
        .Name = "diff"_L1,
        .Operands = "FILE SERIAL..."_L1,
        .Options = {{&Option::Jobs}},
        .MinOperands = 2,
        .MaxOperands = INT_MAX,
        .OperandsProblem = "diff takes a file and serial numbers."_L1,
        .Help = {"what applying FILE would change"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TDiff>,
    };
    return spec;
}
