// apply: checks a file as it is given and as the window's check does, then
// on each device checks it again for that device, writes it, restarts the
// device and waits until it answers again.

#include "cli/commands/apply_plan.h"
#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"
#include "device/products.h"

using namespace Qt::StringLiterals;

namespace {

class TApply : public TDeviceCommand {
public:
    using TDeviceCommand::TDeviceCommand;

    TRunReport Execute(const QStringList& operands) override;

private:
    void Run(TJob& job) override;
    bool ReportsChanges() const override { return true; }

    TConfigFile FFile;
    bool FWithIdentity = false;
    bool FDryRun = false;
};

TRunReport TApply::Execute(const QStringList& operands) {
    const bool all = IsSet(Option::All);
    FWithIdentity = IsSet(Option::WithIdentity);
    FDryRun = IsSet(Option::DryRun);
    const bool withIdentity = FWithIdentity;
    if (all == (operands.size() > 1))
        throw TUsageError{QStringLiteral("apply takes serial numbers or --all, not both.")};
    if (IsSet(Option::Product) && !all)
        throw TUsageError{QStringLiteral("--product goes with --all.")};
    // An empty value, say of an unset shell variable, must not widen a
    // product's apply to the whole fleet.
    if (const QString product = Value(Option::Product);
        IsSet(Option::Product) && !ParseProductNumber(product))
        throw TUsageError{
            product.isEmpty()
                ? QStringLiteral("--product was given no product number; --all alone takes every "
                                 "device.")
                : QStringLiteral("--product takes a product number such as 20-55510-00104-5 or "
                                 "its last eight digits; \"%1\" is none.")
                      .arg(product)};
    if (withIdentity && (all || operands.size() != 2))
        throw TUsageError{QStringLiteral("--with-identity is for a single device: every device "
                                         "would get the same name and address.")};
    const int jobs = Jobs();
    if (std::optional<TRunReport> refused = LoadChecked(Name(), operands[0], FFile, withIdentity))
        return *refused;

    TTargetFinder finder(AnyDevice());
    const std::vector<TTarget> targets =
        all ? finder.All(Value(Option::Product)) : finder.Find(ParseSerials(operands.mid(1)));
    if (targets.empty())
        return Ended(ExitNoDevice, QStringLiteral("no device matched."));
    TRunReport report = Report(RunOn(targets, {}, jobs), targets);
    report.DevicesChanged = !FDryRun;
    return report;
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
    if (dryRun) {
        result.State = TJobResult::TState::Done;
        result.Summary =
            QStringLiteral("dry run: %1 fields would change").arg(result.Changes.size());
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

} // namespace

const TCommandSpec& ApplyCommand() {
    using TShown = TCommandSpec::TShown;
    static const TCommandSpec spec{
        .Name = "apply"_L1,
        .Operands = "FILE SERIAL...|--all"_L1,
        .Options = {{&Option::All, TShown::InOperands},
                    {&Option::Product},
                    {&Option::DryRun},
                    {&Option::Jobs},
                    {&Option::WithIdentity}},
        .MinOperands = 1,
        .MaxOperands = INT_MAX,
        .OperandsProblem = "apply takes a file."_L1,
        .Help = {"check FILE, then write it to each device and restart it"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TApply>,
    };
    return spec;
}
