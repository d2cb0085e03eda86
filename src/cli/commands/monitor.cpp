// monitor: serves the link quality of devices on /metrics for Prometheus,
// reading each at every interval, until Ctrl+C.

#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"
#include "cli/link_monitor.h"
#include "cli/metrics_server.h"
#include "device/products.h"

#include <cmath>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// The command's table holds pointers to these two options, so they must outlive it, hence
// namespace scope. The defaults named in the help are not applied here: without the option, the
// request keeps the value it was constructed with.
const TOptionSpec Listen{
    "listen"_L1, "HOST:PORT"_L1, {"where to serve /metrics (127.0.0.1:9876)"_L1}};
const TOptionSpec Interval{"interval"_L1, "SECONDS"_L1, {"how often each device is read (5)"_L1}};

// Does not go through RunOn: Execute only turns the command line into a request of serial numbers
// and settings, and ServeLinkMetrics does the rest.
class TMonitor : public TCommand {
public:
    using TCommand::TCommand;

    TRunReport Execute(const QStringList& operands) override {
        const TSelection selection = Select(operands);
        TMonitorRequest request;
        if (IsSet(Listen) && !ParseListenAddress(Value(Listen), request.Address, request.Port))
            throw TUsageError{QStringLiteral("--listen takes an address and a port such as "
                                             "127.0.0.1:9876 or [::1]:9876; \"%1\" is none.")
                                  .arg(Value(Listen))};
        if (IsSet(Interval)) {
            bool ok = false;
            const double seconds = Value(Interval).toDouble(&ok);
            if (!ok || !std::isfinite(seconds) || seconds < 0.05 || seconds > 3600)
                throw TUsageError{QStringLiteral("--interval takes seconds from 0.05 to 3600.")};
            // Rounded to whole milliseconds: 2.5 becomes 2500, and the range above keeps the
            // result between 50 and 3600000.
            request.IntervalMs = std::uint64_t(std::llround(seconds * 1000));
        }
        request.Threads = Jobs();
        request.AnyDevice = AnyDevice();
        if (selection.All) {
            // The devices as they are now; each is looked for again at every
            // reading until it is opened.
            TTargetFinder finder(AnyDevice());
            // Starting from the excluded numbers lets one insert test both skip them and drop
            // duplicates. With 7 excluded and 7, 8, 8 found, only 8 is added. The same set then
            // keeps LanOnlySerials from returning a device already listed.
            std::set<std::uint32_t> known = selection.Excluded;
            for (const TTarget& target : finder.All(selection.Product))
                if (known.insert(target.Serial).second)
                    request.Serials.push_back(target.Serial);
            if (selection.Lan)
                for (const std::uint32_t serial : LanOnlySerials(finder, selection, known))
                    request.Serials.push_back(serial);
        } else {
            // Named devices are not looked up first, so one that is absent now does not end the
            // run here.
            request.Serials = selection.Serials;
        }
        if (request.Serials.empty())
            return Ended(ExitNoDevice, QStringLiteral("no device matched."));

        QString problem;
        // Blocks for as long as the metrics are served, so the report below is made only after
        // serving has ended.
        if (!ServeLinkMetrics(
                request, Passwords(),
                [this](const QString& line) {
                    Streams().Err(QStringLiteral("norvelctl: ") + line);
                },
                problem))
            return Ended(ExitUsage, problem);
        TRunReport report;
        report.Form = TRunReport::TForm::Request;
        report.Command = Name();
        report.ExitCode = ExitDone;
        report.Summary = QStringLiteral("monitor ended; the devices are closed");
        return report;
    }
};

} // namespace

const TCommandSpec& MonitorCommand() {
    // With --all there may be no operands, and no count falls outside 0 to INT_MAX, so
    // OperandsProblem stays empty.
    static const TCommandSpec spec{
        .Name = "monitor"_L1,
        .Operands = "SERIAL...|--all"_L1,
        .Options = SelectionOptions({{&Listen}, {&Interval}, {&Option::Jobs}}),
        .MinOperands = 0,
        .MaxOperands = INT_MAX,
        .OperandsProblem = {},
        .Help = {"serve each device's link quality on /metrics for"_L1,
                 "Prometheus, until Ctrl+C; a device another program"_L1,
                 "has open is reported down, not taken"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TMonitor>,
    };
    return spec;
}
