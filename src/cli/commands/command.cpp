#include "command.h"

#include "core/escaped_text.h"
#include "device/api/revavi_api.h"
#include "device/products.h"

#include <algorithm>
#include <atomic>
#include <mutex>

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

const TOptionSpec Lan{"lan"_L1, {}, {"also the devices on the LAN (--all)"_L1}};
const TOptionSpec IncludeSecrets{
    "include-secrets"_L1, {}, {"keep the secrets (file mode 0600)"_L1}};
const TOptionSpec All{"all"_L1, {}, {"every device (with --lan also the LAN's)"_L1}};
const TOptionSpec Product{"product"_L1, "EAN"_L1, {"only devices of this product number"_L1}};
const TOptionSpec DryRun{"dry-run"_L1, {}, {"tell what would change; write nothing"_L1}};
const TOptionSpec Force{
    "force"_L1, {}, {"write also a device that holds the file's settings already"_L1}};
const TOptionSpec Exclude{
    "exclude"_L1, "SERIALS"_L1, {"leave out these devices (serial numbers, ranges, lists)"_L1}};
const TOptionSpec Jobs{"jobs"_L1, "N"_L1, {"devices at a time (default 4)"_L1}};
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

std::vector<TCommandSpec::TTakes> SelectionOptions(std::vector<TCommandSpec::TTakes> own) {
    std::vector<TCommandSpec::TTakes> options{{&Option::All, TCommandSpec::TShown::InOperands},
                                              {&Option::Lan},
                                              {&Option::Product},
                                              {&Option::Exclude}};
    options.insert(options.end(), own.begin(), own.end());
    return options;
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

QStringList TCommand::Values(const TOptionSpec& option) const {
    return FContext.Parser.values(QString(option.Name));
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

TSelection TCommand::Select(const QStringList& serials) const {
    TSelection selection;
    selection.All = IsSet(Option::All);
    if (!selection.All && serials.isEmpty())
        throw TUsageError{QStringLiteral("%1 takes serial numbers or --all.").arg(Name())};
    if (selection.All && !serials.isEmpty())
        throw TUsageError{
            QStringLiteral("%1 takes serial numbers or --all, not both.").arg(Name())};
    if (IsSet(Option::Product) && !selection.All)
        throw TUsageError{QStringLiteral("--product goes with --all.")};
    // An empty value, say of an unset shell variable, must not widen a
    // product's command to the whole fleet.
    if (IsSet(Option::Product)) {
        selection.Product = Value(Option::Product);
        if (!ParseProductNumber(selection.Product))
            throw TUsageError{
                selection.Product.isEmpty()
                    ? QStringLiteral("--product was given no product number; --all alone takes "
                                     "every device.")
                    : QStringLiteral("--product takes a product number such as 20-55510-00104-5 "
                                     "or its last eight digits; \"%1\" is none.")
                          .arg(selection.Product)};
    }
    selection.Lan = IsSet(Option::Lan);
    if (selection.Lan && !selection.All)
        throw TUsageError{QStringLiteral("--lan goes with --all; a serial number is looked for "
                                         "on the LAN without it.")};
    for (const std::uint32_t serial : ParseSerials(Values(Option::Exclude)))
        selection.Excluded.insert(serial);
    for (const std::uint32_t serial : ParseSerials(serials))
        if (!selection.Excluded.contains(serial))
            selection.Serials.push_back(serial);
    return selection;
}

std::vector<TTarget> TCommand::Targets(TTargetFinder& finder, const TSelection& selection) {
    if (!selection.All)
        return selection.Serials.empty() ? std::vector<TTarget>{} : finder.Find(selection.Serials);
    std::vector<TTarget> targets = finder.All(selection.Product);
    std::erase_if(targets, [&selection](const TTarget& target) {
        return selection.Excluded.contains(target.Serial);
    });
    if (!selection.Lan)
        return targets;
    // The devices discovery finds that are on no channel here: each is
    // connected as a serial number on the LAN is. One that answers no more
    // is not there to be worked with.
    std::set<std::uint32_t> known = selection.Excluded;
    for (const TTarget& target : targets)
        known.insert(target.Serial);
    if (const std::vector<std::uint32_t> onLan = LanOnlySerials(finder, selection, known);
        !onLan.empty()) {
        std::vector<TTarget> found = finder.Find(onLan);
        targets.insert(targets.end(), found.begin(), found.end());
    }
    return targets;
}

std::vector<std::uint32_t> TCommand::LanOnlySerials(TTargetFinder& finder,
                                                    const TSelection& selection,
                                                    std::set<std::uint32_t>& known) {
    const std::optional<TProductNumber> product =
        selection.Product.isEmpty() ? std::nullopt : ParseProductNumber(selection.Product);
    const TDeviceSnapshot& lan = finder.Lan();
    std::vector<std::uint32_t> onLan;
    for (int r = 0; r < lan.Count(); ++r) {
        const RemoteDeviceInfo& record = lan.RemoteDevices[size_t(r)];
        if (!(record.PresenceFlags() & PRESENCE_ANSWERED))
            continue;
        if (product && (product->EanHigh != MakerEanHigh || product->EanLow != record.EanLow()))
            continue;
        if (known.insert(record.SerialNumber()).second)
            onLan.push_back(record.SerialNumber());
    }
    return onLan;
}

std::vector<TJobResult> TDeviceCommand::RunOn(const std::vector<TTarget>& targets,
                                              const TJobAnswers& answers, int jobs) {
    const TDeviceFinished& finished = Finished();
    const bool streams = finished && (FRun.Form == TRunReport::TForm::Outcomes ||
                                      FRun.Form == TRunReport::TForm::Show);
    FStreamed = FStreamed || streams;
    const size_t total = targets.size();
    std::atomic<size_t> done{0};
    std::mutex outputMutex;
    const auto counted = [total, &done](const QString& line) {
        return QStringLiteral("[%1/%2] %3").arg(done.load()).arg(total).arg(line);
    };
    return RunJobs(
        targets, Passwords(), answers, jobs,
        [this, &counted](const QString& line) { Progress(counted(line)); },
        [this](TJob& job) {
            if (!job.Connect())
                return;
            Run(job);
        },
        [&](size_t index, const TJobResult& result) {
            const TDeviceReport device = DeviceReport(targets[index], result);
            // A device's lines stay together, whichever job finishes next.
            const std::lock_guard lock(outputMutex);
            ++done;
            Progress(counted(
                QStringLiteral("%1: %2").arg(device.Serial).arg(OutcomeWord(device.Outcome))));
            if (streams)
                finished(FRun, device);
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

TDeviceReport TDeviceCommand::DeviceReport(const TTarget& target, const TJobResult& result) const {
    TDeviceReport device;
    device.Serial = result.Serial;
    device.Outcome = DeviceOutcome(result.State);
    device.Summary = result.Summary;
    device.Messages = result.Messages;
    Describe(target, result, device);
    return device;
}

TRunReport TDeviceCommand::Report(const std::vector<TJobResult>& results,
                                  const std::vector<TTarget>& targets) const {
    TRunReport report = FRun;
    report.Command = Name();
    report.Streamed = FStreamed;
    int code = ExitDone;
    bool anyFound = false;
    for (size_t i = 0; i < results.size(); ++i) {
        const TJobResult& result = results[i];
        if (!targets[i].Missing)
            anyFound = true;
        if (result.State != TJobResult::TState::Done)
            code = ExitFailed;
        report.Devices.push_back(DeviceReport(targets[i], result));
    }
    report.ExitCode = anyFound ? code : int(ExitNoDevice);
    return report;
}
