#include "command.h"

#include "core/escaped_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Option {

const TOptionSpec Json{"json"_L1, {}, {"JSON output (see docs/norvelctl.md)"_L1}};
const TOptionSpec AnyDevice{
    "any-device"_L1, {}, {"every product of the maker, not only the known ones"_L1}};
const TOptionSpec PasswordFile{"password-file"_L1,
                               "FILE"_L1,
                               {"one password, or lines \"SERIAL PASSWORD\""_L1,
                                "(else the environment variable NORVEL_PASSWORD)"_L1}};
const TOptionSpec Debug{"debug"_L1, {}, {"trace lines to standard error (secrets masked)"_L1}};
const TOptionSpec Help{"help"_L1, {}, {"this text"_L1}, "h"_L1};

const TOptionSpec Lan{"lan"_L1, {}, {"also the devices on the LAN"_L1}};
const TOptionSpec IncludeSecrets{
    "include-secrets"_L1, {}, {"keep the secrets (file mode 0600)"_L1}};
const TOptionSpec All{"all"_L1, {}, {"every device"_L1}};
const TOptionSpec Product{"product"_L1, "EAN"_L1, {"only devices of this product number"_L1}};
const TOptionSpec DryRun{"dry-run"_L1, {}, {"tell what would change; write nothing"_L1}};
const TOptionSpec Jobs{"jobs"_L1, "N"_L1, {"devices at a time"_L1}};
const TOptionSpec WithIdentity{
    "with-identity"_L1, {}, {"also the device name, host name and static address of the file"_L1}};
const TOptionSpec Yes{"yes"_L1, {}, {"confirm the factory reset"_L1}};

const std::vector<const TOptionSpec*>& Common() {
    static const std::vector<const TOptionSpec*> options{&Json, &AnyDevice, &PasswordFile, &Debug};
    return options;
}

} // namespace Option

namespace {

bool Names(const TOptionSpec& option, const QString& name) {
    return name == option.Name || (!option.ShortName.isEmpty() && name == option.ShortName);
}

QString OptionText(const TOptionSpec& option) {
    QString text = QStringLiteral("--") + option.Name;
    if (!option.ValueName.isEmpty())
        text += QLatin1Char(' ') + option.ValueName;
    return text;
}

} // namespace

bool TCommandSpec::Takes(const QString& name) const {
    return std::any_of(Options.begin(), Options.end(),
                       [&name](const TTakes& takes) { return Names(*takes.Option, name); });
}

QString TCommandSpec::Synopsis() const {
    QString text = Name;
    if (!Operands.isEmpty())
        text += QLatin1Char(' ') + Operands;
    for (const TTakes& takes : Options) {
        switch (takes.Shown) {
        case TShown::Optional:
            text += QStringLiteral(" [%1]").arg(OptionText(*takes.Option));
            break;
        case TShown::Required:
            text += QLatin1Char(' ') + OptionText(*takes.Option);
            break;
        case TShown::InOperands:
            break;
        }
    }
    return text;
}

bool TCommand::IsSet(const TOptionSpec& option) const {
    return FContext.Parser.isSet(QString(option.Name));
}

QString TCommand::Value(const TOptionSpec& option) const {
    return FContext.Parser.value(QString(option.Name));
}

int TCommand::Jobs() const {
    if (!IsSet(Option::Jobs))
        return DefaultJobs;
    bool ok = false;
    const int jobs = Value(Option::Jobs).toInt(&ok);
    if (!ok || jobs < 1 || jobs > MaxJobs)
        throw TUsageError{QStringLiteral("--jobs takes a number from 1 to %1.").arg(MaxJobs)};
    return jobs;
}

void TCommand::Progress(const QString& line) const {
    if (FContext.Streams.Progress)
        FContext.Streams.Progress(EscapeControls(line));
}

std::vector<TJobResult> TDeviceCommand::RunOn(const std::vector<TTarget>& targets,
                                              const TJobAnswers& answers, int jobs) {
    return RunJobs(
        targets, Passwords(), answers, jobs, [this](const QString& line) { Progress(line); },
        [this](TJob& job) {
            if (!job.Connect())
                return;
            Run(job);
        });
}

TDeviceOutcome DeviceOutcome(TJobResult::TState state) {
    switch (state) {
    case TJobResult::TState::Done:
        return TDeviceOutcome::Done;
    case TJobResult::TState::Skipped:
        return TDeviceOutcome::Skipped;
    case TJobResult::TState::Failed:
        break;
    }
    return TDeviceOutcome::Failed;
}

void TDeviceCommand::Describe(const TTarget&, const TJobResult& result,
                              TDeviceReport& device) const {
    device.Notes = result.Notes;
    if (ReportsChanges())
        device.Changes = result.Changes;
}

TRunReport TDeviceCommand::Report(const std::vector<TJobResult>& results,
                                  const std::vector<TTarget>& targets) const {
    TRunReport report;
    report.Command = Name();
    int code = ExitDone;
    bool anyFound = false;
    for (size_t i = 0; i < results.size(); ++i) {
        const TJobResult& result = results[i];
        if (!targets[i].Missing)
            anyFound = true;
        if (result.State != TJobResult::TState::Done)
            code = ExitFailed;
        TDeviceReport device;
        device.Serial = result.Serial;
        device.Outcome = DeviceOutcome(result.State);
        device.Summary = result.Summary;
        device.Messages = result.Messages;
        Describe(targets[i], result, device);
        report.Devices.push_back(std::move(device));
    }
    report.ExitCode = anyFound ? code : int(ExitNoDevice);
    return report;
}
