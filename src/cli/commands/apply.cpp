// apply: checks a file as it is given and as the window's check does, then
// on each device checks it again for that device, writes it, restarts the
// device and waits until it answers again.

#include "cli/commands/apply_plan.h"
#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"

using namespace Qt::StringLiterals;

namespace {

class TApply : public TDeviceCommand {
public:
    using TDeviceCommand::TDeviceCommand;

    TRunReport Execute(const QStringList& operands) override;

private:
    void Run(TJob& job) override;
    bool ReportsChanges() const override { return true; }
    void Describe(const TTarget& target, const TJobResult& result,
                  TDeviceReport& device) const override;

    TConfigFile FFile;
    bool FWithIdentity = false;
    bool FDryRun = false;
    bool FForce = false;
};

TRunReport TApply::Execute(const QStringList& operands) {
    const TSelection selection = Select(operands.mid(1));
    FWithIdentity = IsSet(Option::WithIdentity);
    FDryRun = IsSet(Option::DryRun);
    FForce = IsSet(Option::Force);
    const bool withIdentity = FWithIdentity;
    if (withIdentity && !selection.OneDevice())
        throw TUsageError{QStringLiteral("--with-identity is for a single device: every device "
                                         "would get the same name and address.")};
    const int jobs = Jobs();
    if (std::optional<TRunReport> refused = LoadChecked(Name(), operands[0], FFile, withIdentity))
        return *refused;

    TTargetFinder finder(AnyDevice());
    const std::vector<TTarget> targets = Targets(finder, selection);
    if (targets.empty())
        return Ended(ExitNoDevice, QStringLiteral("no device matched."));
    FRun.DevicesChanged = !FDryRun;
    FRun.Counted = true;
    return Report(RunOn(targets, {}, jobs), targets);
}

void TApply::Run(TJob& job) {
    const TrevAviXML& file = FFile.Reader();
    const bool dryRun = FDryRun;
    const TApplySettings apply = PlanApply(job, file, FWithIdentity);
    TJobResult& result = job.Result();
    if (const QString refusal = RefusalOnDevice(job, file, apply); !refusal.isEmpty()) {
        Refuse(job, refusal, !dryRun);
        return;
    }
    // A device that holds what the file gives already (as diff compares
    // them) is neither written nor restarted, unless --force asks.
    const bool unchanged = result.Changes.isEmpty();
    if (dryRun) {
        result.State = TJobResult::TState::Done;
        if (!unchanged)
            result.Summary = QStringLiteral("dry run: ") + FieldsWouldChange(result.Changes.size());
        else if (FForce)
            result.Summary = QStringLiteral("dry run: no field would change; --force would write "
                                            "it all the same");
        else
            result.Summary = QStringLiteral("dry run: no change; it would not be written");
        return;
    }
    if (unchanged && !FForce) {
        result.State = TJobResult::TState::Done;
        result.Summary = QStringLiteral("the device holds these settings already; not written");
        return;
    }
    const TDeviceChangeScope changing;
    if (Interrupted()) {
        result.State = TJobResult::TState::Skipped;
        result.Summary = QStringLiteral("not written: interrupted");
        return;
    }
    job.Service().Device().Password = apply.DevicePassword;
    const TDeviceService::TWriteOutcome outcome =
        job.Service().WriteSettings(apply.Settings, JobRestart);
    if (outcome.Result == TDeviceService::TWriteResult::Written) {
        result.State = TJobResult::TState::Done;
        result.Summary = QStringLiteral("written; restarted and answering again");
    } else if (!outcome.Problem.isEmpty()) {
        job.Fail(outcome.Problem);
    } else {
        const QString why = job.WhyNotWritten(outcome);
        job.Fail(why.isEmpty() ? QStringLiteral("not written")
                               : QStringLiteral("not written: ") + why);
    }
}

void TApply::Describe(const TTarget& target, const TJobResult& result,
                      TDeviceReport& device) const {
    TDeviceCommand::Describe(target, result, device);
    if (!FForce && HoldsTheFile(result))
        device.Outcome = TDeviceOutcome::Unchanged;
}

} // namespace

const TCommandSpec& ApplyCommand() {
    static const TCommandSpec spec{
        .Name = "apply"_L1,
        .Operands = "FILE SERIAL...|--all"_L1,
        .Options = SelectionOptions(
            {{&Option::DryRun}, {&Option::Force}, {&Option::Jobs}, {&Option::WithIdentity}}),
        .MinOperands = 1,
        .MaxOperands = INT_MAX,
        .OperandsProblem = "apply takes a file."_L1,
        .Help = {"check FILE, then write it to each device that differs"_L1, "and restart it"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TApply>,
    };
    return spec;
}
