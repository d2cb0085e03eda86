#pragma once

// A norvelctl command: the table that declares it (its name, operands,
// options and usage, from which the parser and --help are made) and the
// classes it is made of. A command that works with devices derives from
// TDeviceCommand, which finds them, connects each and hands it to Run(job).

#include "cli/commands/serial_selection.h"
#include "cli/fleet.h"
#include "cli/norvelctl.h"
#include "cli/report.h"

#include <QCommandLineParser>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <vector>

// A refusal of the command line itself.
struct TUsageError {
    QString Message;
};

// An option of the command line.
struct TOptionSpec {
    QLatin1StringView Name;      // the long name
    QLatin1StringView ValueName; // empty for a switch
    // What --help says of an option of every command: one line each.
    std::vector<QLatin1StringView> Help;
    QLatin1StringView ShortName = {};
};

namespace Option {
// Taken by every command.
extern const TOptionSpec Json;
extern const TOptionSpec AnyDevice;
extern const TOptionSpec PasswordFile;
extern const TOptionSpec Debug;
extern const TOptionSpec Help;
// Taken by the commands that name them.
extern const TOptionSpec Lan;
extern const TOptionSpec IncludeSecrets;
extern const TOptionSpec All;
extern const TOptionSpec Product;
extern const TOptionSpec DryRun;
extern const TOptionSpec Force;
extern const TOptionSpec Exclude;
extern const TOptionSpec Jobs;
extern const TOptionSpec WithIdentity;
extern const TOptionSpec Yes;

// The options of every command, as --help lists them (--help aside).
const std::vector<const TOptionSpec*>& Common();
} // namespace Option

class TCommand;
struct TCommandContext;

// What a command declares of itself.
struct TCommandSpec {
    // How an option shows in the command's line of --help.
    enum class TShown {
        Optional,   // "[--lan]"
        Required,   // "--yes"
        InOperands, // the operands' text names it ("SERIAL...|--all")
    };
    struct TTakes {
        const TOptionSpec* Option = nullptr;
        TShown Shown = TShown::Optional;
    };

    QLatin1StringView Name;
    QLatin1StringView Operands; // as --help shows them: "FILE SERIAL..."
    std::vector<TTakes> Options;
    // How many operands it takes, and what it says of others.
    int MinOperands = 0;
    int MaxOperands = 0;
    QLatin1StringView OperandsProblem;
    // What --help says it does: one line each.
    std::vector<QLatin1StringView> Help;
    // Files alone, or a message to the window: no device library.
    bool NeedsDevices = true;
    std::unique_ptr<TCommand> (*Make)(const TCommandContext& context) = nullptr;

    // Whether it takes the option of this name (long or short), besides the
    // options of every command.
    bool Takes(const QString& name) const;
    // Its line in --help before the description: "apply FILE SERIAL...|--all [--dry-run]".
    QString Synopsis() const;
};

// The options of a command that works on a selection of devices: --all (in
// the operands' text), --lan, --product and --exclude, as Select reads them,
// then the command's own.
std::vector<TCommandSpec::TTakes> SelectionOptions(std::vector<TCommandSpec::TTakes> own);

// Where a device's report goes as soon as the device is finished, with what
// the run reports besides its devices (its form, where its output goes);
// called from the jobs' threads, one device at a time.
using TDeviceFinished = std::function<void(const TRunReport& run, const TDeviceReport& device)>;

// What a command runs with: where it writes, the command line as parsed,
// the passwords, and where its devices go as they finish (none: the report
// at the end holds them all).
struct TCommandContext {
    QString Command; // its name
    const TCommandStreams& Streams;
    const QCommandLineParser& Parser;
    TPasswords Passwords;
    TDeviceFinished Finished = {};
};

class TCommand {
public:
    explicit TCommand(const TCommandContext& context) : FContext(context) {}
    virtual ~TCommand() = default;
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;

    // Runs the command on its operands (their number as the table says).
    // A usage error throws TUsageError.
    virtual TRunReport Execute(const QStringList& operands) = 0;

protected:
    bool IsSet(const TOptionSpec& option) const;
    QString Value(const TOptionSpec& option) const;
    QStringList Values(const TOptionSpec& option) const;
    bool AnyDevice() const { return IsSet(Option::AnyDevice); }
    // --jobs: devices at a time, 1 to MaxJobs, else DefaultJobs.
    int Jobs() const;
    void Progress(const QString& line) const;
    const TCommandStreams& Streams() const { return FContext.Streams; }
    const QString& Name() const { return FContext.Command; }
    const TPasswords& Passwords() const { return FContext.Passwords; }
    const TDeviceFinished& Finished() const { return FContext.Finished; }
    // A run that ends before any device is reported.
    TRunReport Ended(int code, const QString& error, const QStringList& problems = {}) const {
        return EndedRun(Name(), code, error, problems);
    }

    // The devices that the serial-number operands and the options --all,
    // --lan, --product and --exclude select, as far as the command takes
    // them; a usage error throws.
    TSelection Select(const QStringList& serials) const;
    // The targets of a selection: the named ones in order, else every
    // device on a channel (in channel order), then the ones only on the LAN.
    static std::vector<TTarget> Targets(TTargetFinder& finder, const TSelection& selection);
    // With --all --lan: the serial numbers of the devices that answer
    // discovery, are of the selection's product and are not yet known
    // (known gains them).
    static std::vector<std::uint32_t> LanOnlySerials(TTargetFinder& finder,
                                                     const TSelection& selection,
                                                     std::set<std::uint32_t>& known);

    static constexpr int DefaultJobs = 4;
    static constexpr int MaxJobs = 64;

private:
    const TCommandContext& FContext;
};

class TDeviceCommand : public TCommand {
public:
    using TCommand::TCommand;

protected:
    // The work on one device, opened and read; its outcome goes into the
    // job's result. Runs on the job's thread, for several devices at once:
    // it only reads the command's state, but for a command of one device.
    virtual void Run(TJob& job) = 0;

    // Connects each target and runs Run on it, at most `jobs` at a time.
    // Each device's report goes out as it finishes, for the commands whose
    // output shows one device after another; the progress counts them.
    std::vector<TJobResult> RunOn(const std::vector<TTarget>& targets, const TJobAnswers& answers,
                                  int jobs);
    // The report of the results: one device each, in the targets' order, as
    // Describe makes it, and the exit code they make; the rest as FRun says.
    TRunReport Report(const std::vector<TJobResult>& results,
                      const std::vector<TTarget>& targets) const;
    // A device's report from its job's result besides its outcome, summary
    // and messages: here its notes, and its changes when the command reports
    // them.
    virtual void Describe(const TTarget& target, const TJobResult& result,
                          TDeviceReport& device) const;
    virtual bool ReportsChanges() const { return false; }

    // What the run reports besides its devices, told before they are run:
    // the form of its output, whether it changes devices, whether its
    // report goes to standard error, whether it ends in the counts.
    TRunReport FRun;

private:
    TDeviceReport DeviceReport(const TTarget& target, const TJobResult& result) const;

    bool FStreamed = false;
};

// The Make of a command's table.
template <class TCommandClass>
std::unique_ptr<TCommand> MakeCommand(const TCommandContext& context) {
    return std::make_unique<TCommandClass>(context);
}

// The outcome of a job as the report gives it.
TDeviceOutcome DeviceOutcome(TJobResult::TState state);
