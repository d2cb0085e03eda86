#include "norvelctl.h"

#include "cli/commands/commands.h"
#include "cli/json_report.h"
#include "cli/text_report.h"
#include "config/nvrlibxml.h"
#include "core/escaped_text.h"
#include "device/device_libraries.h"
#include "platform/debug_output.h"

#include <QCommandLineParser>

#include <optional>

namespace {

// Where the description starts in the lines of --help.
constexpr int HelpColumn = 37;

// An entry of --help: the text, then the description from HelpColumn on, on
// the same line when the text leaves room.
void AddHelpEntry(QString& usage, const QString& text,
                  const std::vector<QLatin1StringView>& description) {
    const QString entry = QStringLiteral("  ") + text;
    const QString indent(HelpColumn, QLatin1Char(' '));
    auto line = description.begin();
    if (entry.size() < HelpColumn && line != description.end()) {
        usage += entry.leftJustified(HelpColumn) + *line++ + QLatin1Char('\n');
    } else {
        usage += entry + QLatin1Char('\n');
    }
    for (; line != description.end(); ++line)
        usage += indent + *line + QLatin1Char('\n');
}

QCommandLineOption ParserOption(const TOptionSpec& option) {
    QStringList names{QString(option.Name)};
    if (!option.ShortName.isEmpty())
        names.prepend(QString(option.ShortName));
    return QCommandLineOption(names, QString(option.Help.front()), QString(option.ValueName));
}

// Every option a command may take; the parser knows them all, and the
// command's table tells which are its own.
QList<QCommandLineOption> ParserOptions() {
    std::vector<const TOptionSpec*> options = Option::Common();
    options.push_back(&Option::Help);
    for (const TCommandSpec* command : Commands())
        for (const TCommandSpec::TTakes& takes : command->Options)
            if (std::find(options.begin(), options.end(), takes.Option) == options.end())
                options.push_back(takes.Option);
    QList<QCommandLineOption> parserOptions;
    for (const TOptionSpec* option : options)
        parserOptions << ParserOption(*option);
    return parserOptions;
}

bool IsCommonOption(const QString& name) {
    const auto& common = Option::Common();
    return std::any_of(common.begin(), common.end(),
                       [&name](const TOptionSpec* option) { return name == option->Name; });
}

// --json as the parser finds it, for arguments that it refused.
bool AsksForJson(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--json") || argument == QLatin1String("-json"))
            return true;
    }
    return false;
}

// Writes the report: JSON or text. A run that ended before any device was
// reported says why on standard error in either case. What became of a
// device that was changed is never lost: when standard output is gone (a
// reader such as head ended), it goes to standard error as well. The text
// output shows each device as soon as it is finished (the JSON output is one
// document, written at the end).
class TPrinter {
public:
    TPrinter(bool json, const TCommandStreams& streams) : FJson(json), FStreams(streams) {}

    // One device, as it finishes; from the jobs' threads, one at a time.
    void Device(const TRunReport& run, const TDeviceReport& device) {
        if (FJson)
            return;
        if (!FStreamed)
            FStreamed.emplace(Sink(run));
        FStreamed->Device(run.Form, device);
    }

    void Run(const TRunReport& report) const {
        if (report.Form == TRunReport::TForm::Ended) {
            TTextReport([this](TTextReport::TStream, const QString& line) {
                Err(line);
            }).Run(report);
            if (FJson)
                FStreams.Out(JsonReport::Text(JsonReport::Run(report)));
            return;
        }
        if (FJson) {
            Tell(report, JsonReport::Text(JsonReport::Run(report)));
            return;
        }
        TTextReport(Sink(report)).Run(report);
    }

private:
    void Err(const QString& line) const { FStreams.Err(EscapeControls(line)); }

    void Tell(const TRunReport& report, const QString& text) const {
        if (report.OnStandardError) {
            FStreams.Err(text);
            return;
        }
        FStreams.Out(text);
        if (report.DevicesChanged && FStreams.OutGone && FStreams.OutGone())
            FStreams.Err(text);
    }

    // Text lines carry no control character of a file's or a device's text.
    TTextReport::TSink Sink(const TRunReport& report) const {
        return [this, report](TTextReport::TStream stream, const QString& line) {
            if (stream == TTextReport::TStream::Err)
                Err(line);
            else
                Tell(report, EscapeControls(line));
        };
    }

    bool FJson;
    const TCommandStreams& FStreams;
    std::optional<TTextReport> FStreamed;
};

// The device operations' debugger output is for --debug only; the outcome
// is what a script reads. Undone when the command ends.
class TDebugOutput {
public:
    TDebugOutput(bool debug, const std::function<void(const QString&)>& err) {
        Platform::SetTraceEnabled(debug);
        Platform::SetDebugOutputSink([debug, err](std::string_view line) {
            if (debug)
                err(EscapeControls(
                    QString::fromUtf8(line.data(), qsizetype(line.size())).trimmed()));
        });
    }
    ~TDebugOutput() {
        Platform::SetDebugOutputSink({});
        Platform::SetTraceEnabled(false);
    }
    TDebugOutput(const TDebugOutput&) = delete;
    TDebugOutput& operator=(const TDebugOutput&) = delete;
};

} // namespace

QString NorvelctlUsage() {
    QString usage = QStringLiteral("Usage: norvelctl COMMAND [OPTIONS]\n"
                                   "\n"
                                   "Commands:\n");
    for (const TCommandSpec* command : Commands())
        AddHelpEntry(usage, command->Synopsis(), command->Help);
    usage += QStringLiteral("\nOptions of every command:\n");
    for (const TOptionSpec* option : Option::Common()) {
        QString text = QStringLiteral("--") + option->Name;
        if (!option->ValueName.isEmpty())
            text += QLatin1Char(' ') + option->ValueName;
        AddHelpEntry(usage, text, option->Help);
    }
    usage += QStringLiteral(
        "\n"
        "Exit codes: 0 every device done, 1 a device failed, 2 usage error or a file that\n"
        "does not pass the check (nothing written), 3 no device matched.\n");
    return usage;
}

int RunNorvelctl(const QStringList& arguments, const TCommandStreams& streams) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(ParserOptions());
    // With --json every run writes its one object, a refused one too.
    bool json = AsksForJson(arguments);
    QString command;
    const auto ended = [&](int code, const QString& message) {
        TRunReport report = EndedRun(command, code, message);
        report.PointToHelp = code == ExitUsage;
        TPrinter(json, streams).Run(report);
        return code;
    };
    const auto usageError = [&](const QString& message) {
        return ended(ExitUsage, message);
    };
    // A password on the command line is seen by every user of the machine.
    for (const QString& argument : arguments)
        if (argument.startsWith(QLatin1String("--password=")) ||
            argument == QLatin1String("--password"))
            return usageError(QStringLiteral("passwords are not taken on the command line; use "
                                             "--password-file or NORVEL_PASSWORD."));
    if (!parser.parse(QStringList{QStringLiteral("norvelctl")} + arguments))
        return usageError(parser.errorText());
    json = parser.isSet(QString(Option::Json.Name));
    if (parser.isSet(QString(Option::Help.Name))) {
        for (const QString& line : NorvelctlUsage().split(QLatin1Char('\n')))
            streams.Out(line);
        return ExitDone;
    }
    QStringList operands = parser.positionalArguments();
    if (operands.isEmpty())
        return usageError(QStringLiteral("no command given."));
    command = operands.takeFirst();
    const TCommandSpec* spec = FindCommand(command);
    if (!spec)
        return usageError(QStringLiteral("unknown command \"%1\".").arg(command));
    for (const QString& name : parser.optionNames())
        if (!IsCommonOption(name) && !spec->Takes(name))
            return usageError(QStringLiteral("%1 does not take --%2.").arg(command, name));

    const TDebugOutput debugOutput(parser.isSet(QString(Option::Debug.Name)), streams.Err);
    try {
        if (spec->NeedsDevices) {
            LoadRemoteLibrary();
            LoadBusLibrary();
            InitDocumentParser();
        }
        TPrinter printer(json, streams);
        TCommandContext context{command, streams, parser, {}};
        context.Finished = [&printer](const TRunReport& run, const TDeviceReport& device) {
            printer.Device(run, device);
        };
        if (QString problem;
            !context.Passwords.Load(parser.value(QString(Option::PasswordFile.Name)), problem))
            throw TUsageError{problem};
        if (operands.size() < spec->MinOperands || operands.size() > spec->MaxOperands)
            throw TUsageError{QString(spec->OperandsProblem)};
        const std::unique_ptr<TCommand> run = spec->Make(context);
        const TRunReport report = run->Execute(operands);
        printer.Run(report);
        return report.ExitCode;
    } catch (const TUsageError& error) {
        return usageError(error.Message);
    } catch (const std::exception& error) {
        return ended(ExitFailed, QString::fromUtf8(error.what()));
    }
}
