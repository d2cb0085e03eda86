// export: the device's configuration document, without its secrets unless
// asked, to a file replaced in one piece or to standard output; of several
// devices, each document to SERIAL.xml in a folder.

#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"
#include "config/nvrlibxml.h"
#include "platform/replace_file.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

class TExport : public TDeviceCommand {
public:
    using TDeviceCommand::TDeviceCommand;

    TRunReport Execute(const QStringList& operands) override;

private:
    // To standard output, of one device only: its job writes what it
    // exported to FExported.
    void Run(TJob& job) override;
    // Where the job's device's document goes.
    QString PathOf(std::uint32_t serial) const;

    bool FSecrets = false;
    QString FPath;
    bool FToOutput = false;
    bool FToFolder = false;
    QByteArray FExported;
};

TRunReport TExport::Execute(const QStringList& operands) {
    if (operands.size() < (IsSet(Option::All) ? 1 : 2))
        throw TUsageError{QStringLiteral("export takes serial numbers (or --all) and a file, or "
                                         "a folder for several devices.")};
    const TSelection selection = Select(operands.mid(0, operands.size() - 1));
    const int jobs = Jobs();
    FSecrets = IsSet(Option::IncludeSecrets);
    FPath = operands.last();
    const QString& path = FPath;
    // Of one device: "-" is standard output, which then holds the document
    // alone: the outcome goes to standard error. A file is replaced in one
    // piece; what is no file (a device, a FIFO, a folder, or a link to one)
    // is never written over. Of several devices, documents one after
    // another would make no document: they go to a folder.
    FToFolder = !selection.OneDevice();
    FToOutput = !FToFolder && path == QLatin1String("-");
    if (FToFolder && !QFileInfo(path).isDir())
        throw TUsageError{QStringLiteral("%1 is not a folder; the documents of several devices "
                                         "go to SERIAL.xml in a folder.")
                              .arg(path)};
    if (!FToFolder && !FToOutput && QFileInfo::exists(path) && !QFileInfo(path).isFile())
        throw TUsageError{QStringLiteral("%1 is not a regular file; name a file, or - for "
                                         "standard output.")
                              .arg(path)};
    TTargetFinder finder(AnyDevice());
    const std::vector<TTarget> targets = Targets(finder, selection);
    if (targets.empty())
        return Ended(ExitNoDevice, QStringLiteral("no device matched."));
    FRun.OnStandardError = FToOutput;
    FRun.Counted = FToFolder;
    const std::vector<TJobResult> results = RunOn(targets, {}, jobs);
    if (!FExported.isEmpty() && Streams().OutBytes)
        Streams().OutBytes(FExported.endsWith('\n') ? FExported : FExported + '\n');
    return Report(results, targets);
}

QString TExport::PathOf(std::uint32_t serial) const {
    return FToFolder ? QDir(FPath).filePath(QStringLiteral("%1.xml").arg(serial)) : FPath;
}

void TExport::Run(TJob& job) {
    const bool secrets = FSecrets;
    const QString path = PathOf(job.Result().Serial);
    if (FToFolder && QFileInfo::exists(path) && !QFileInfo(path).isFile()) {
        job.Fail(QStringLiteral("%1 is not a regular file; it was not written over").arg(path));
        return;
    }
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
        .Operands = "SERIAL...|--all FILE|FOLDER"_L1,
        .Options = SelectionOptions({{&Option::IncludeSecrets}, {&Option::Jobs}}),
        .MinOperands = 1,
        .MaxOperands = INT_MAX,
        .OperandsProblem = "export takes serial numbers (or --all) and a file."_L1,
        .Help = {"the device's configuration document (FILE - :"_L1,
                 "standard output); of several devices, FOLDER/SERIAL.xml"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TExport>,
    };
    return spec;
}
