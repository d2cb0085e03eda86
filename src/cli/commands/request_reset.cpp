// request-reset: asks the window of this user that is running for the
// factory reset of its device; the window asks its user first, No by
// default. No device is opened here.

#include "cli/commands/commands.h"
#include "core/window_messages.h"
#include "platform/single_instance.h"

using namespace Qt::StringLiterals;

namespace {

class TRequestReset : public TCommand {
public:
    using TCommand::TCommand;

    TRunReport Execute(const QStringList&) override {
        const bool taken =
            Platform::SendWindowMessage(QString::fromLatin1(InstanceMutexName), WM_FACTORY_RESET);
        TRunReport report;
        report.Form = TRunReport::TForm::Request;
        report.Command = Name();
        report.ExitCode = taken ? ExitDone : ExitFailed;
        report.Summary = taken ? QStringLiteral("the running window took the request; it asks "
                                                "its user before it resets the device")
                               : QStringLiteral("no running window of yours listens");
        return report;
    }
};

} // namespace

const TCommandSpec& RequestResetCommand() {
    static const TCommandSpec spec{
        .Name = "request-reset"_L1,
        .Operands = {},
        .Options = {},
        .MinOperands = 0,
        .MaxOperands = 0,
        .OperandsProblem = "request-reset takes no operands."_L1,
        .Help = {"ask the running window for a factory reset of its"_L1,
                 "device (it asks its user first)"_L1},
        .NeedsDevices = false,
        .Make = MakeCommand<TRequestReset>,
    };
    return spec;
}
