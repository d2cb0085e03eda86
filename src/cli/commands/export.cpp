// export: the device's configuration document, without its secrets unless
// asked, to a file replaced in one piece or to standard output.

#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"
#include "config/nvrlibxml.h"
#include "platform/replace_file.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

class TExport : public TDeviceCommand {
public:
    using TDeviceCommand::TDeviceCommand;

    TRunReport Execute(const QStringList& operands) override;

private:
    // One device only: its job writes what it exported here.
    void Run(TJob& job) override;

    bool FSecrets = false;
    QString FPath;
    bool FToOutput = false;
    QByteArray FExported;
};

TRunReport TExport::Execute(const QStringList& operands) {
    FSecrets = IsSet(Option::IncludeSecrets);
    FPath = operands[1];
    const QString& path = FPath;
    // "-" is standard output, which then holds the document alone: the
    // outcome goes to standard error. A file is replaced in one piece; what
    // is no file (a device, a FIFO, a folder, or a link to one) is never
    // written over.
    FToOutput = path == QLatin1String("-");
    if (!FToOutput && QFileInfo::exists(path) && !QFileInfo(path).isFile())
        throw TUsageError{QStringLiteral("%1 is not a regular file; name a file, or - for "
                                         "standard output.")
                              .arg(path)};
    TTargetFinder finder(AnyDevice());
    const std::vector<TTarget> targets = finder.Find({ParseSerial(operands[0])});
    const std::vector<TJobResult> results = RunOn(targets, {}, 1);
    if (!FExported.isEmpty() && Streams().OutBytes)
        Streams().OutBytes(FExported.endsWith('\n') ? FExported : FExported + '\n');
    TRunReport report = Report(results, targets);
    report.OnStandardError = FToOutput;
    return report;
}

void TExport::Run(TJob& job) {
    const bool secrets = FSecrets;
    const QString& path = FPath;
    QByteArray text = job.Service().ConfigText();
    if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
        text.truncate(zero);
    if (text.isEmpty()) {
        job.Fail(QStringLiteral("the device holds no configuration (its parameter area is "
                                "blank or damaged)"));
        return;
    }
    if (!secrets) {
        TrevAviXML document;
        if (document.LoadFromText(text) != 0) {
            job.Fail(QStringLiteral("the device's configuration cannot be read"));
            return;
        }
        text = document.WithoutSecrets();
    }
    job.Result().State = TJobResult::TState::Done;
    if (FToOutput) {
        FExported = text;
        job.Result().Summary = secrets ? QStringLiteral("exported to standard output with its "
                                                        "secrets")
                                       : QStringLiteral("exported to standard output without "
                                                        "secrets");
        return;
    }
    QString error;
    if (!Platform::ReplaceFile(path, text, secrets, &error)) {
        job.Fail(QStringLiteral("%1 cannot be written: %2").arg(path, error));
        return;
    }
    job.Result().Summary = secrets ? QStringLiteral("exported to %1 with its secrets (mode "
                                                    "0600)")
                                         .arg(path)
                                   : QStringLiteral("exported to %1 without secrets").arg(path);
}

} // namespace

const TCommandSpec& ExportCommand() {
    static const TCommandSpec spec{
        .Name = "export"_L1,
        .Operands = "SERIAL FILE"_L1,
        .Options = {{&Option::IncludeSecrets}},
        .MinOperands = 2,
        .MaxOperands = 2,
        .OperandsProblem = "export takes a serial number and a file."_L1,
        .Help = {"the device's configuration document (FILE - :"_L1, "standard output)"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TExport>,
    };
    return spec;
}
