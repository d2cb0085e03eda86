#include "norvelctl.h"

#include "cli/fleet.h"
#include "config/config_document.h"
#include "config/document_check.h"
#include "config/nvrlibxml.h"
#include "core/escaped_text.h"
#include "core/exceptions.h"
#include "core/window_messages.h"
#include "device/api/revavi_api.h"
#include "device/channel_facts.h"
#include "device/device_libraries.h"
#include "device/device_text.h"
#include "device/net_address.h"
#include "device/products.h"
#include "platform/debug_output.h"
#include "platform/read_file.h"
#include "platform/replace_file.h"
#include "platform/single_instance.h"
#include "service/device_history.h"
#include "settings/config_check.h"
#include "settings/document_settings.h"
#include "settings/settings_fields.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <map>

namespace CD = ConfigDocument;

namespace {

constexpr int DefaultJobs = 4;
constexpr int MaxJobs = 64;

// A refusal of the command line itself.
struct TUsageError {
    QString Message;
};

QString StateWord(TJobResult::TState state) {
    switch (state) {
    case TJobResult::TState::Done:
        return QStringLiteral("done");
    case TJobResult::TState::Skipped:
        return QStringLiteral("skipped");
    case TJobResult::TState::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// What the operations said of a failed device, but for the line its summary
// repeats: a device that failed with what a box said tells it once.
QStringList MessagesBeyondSummary(const TJobResult& result) {
    QStringList messages;
    for (const QString& message : result.Messages)
        if (!result.Summary.endsWith(message))
            messages << message;
    return messages;
}

// The options of the command line and which commands take them.
struct TOptions {
    QCommandLineOption Json{QStringLiteral("json"), QStringLiteral("Write JSON.")};
    QCommandLineOption Lan{QStringLiteral("lan"), QStringLiteral("Also the devices on the LAN.")};
    QCommandLineOption AnyDevice{QStringLiteral("any-device"),
                                 QStringLiteral("Every product of the maker.")};
    QCommandLineOption IncludeSecrets{QStringLiteral("include-secrets"),
                                      QStringLiteral("Keep the secrets (file mode 0600).")};
    QCommandLineOption All{QStringLiteral("all"), QStringLiteral("Every device.")};
    QCommandLineOption Product{QStringLiteral("product"),
                               QStringLiteral("Only devices of this product number."),
                               QStringLiteral("EAN")};
    QCommandLineOption DryRun{QStringLiteral("dry-run"),
                              QStringLiteral("Tell what would change; write nothing.")};
    QCommandLineOption Jobs{QStringLiteral("jobs"), QStringLiteral("Devices at a time."),
                            QStringLiteral("N")};
    QCommandLineOption WithIdentity{QStringLiteral("with-identity"),
                                    QStringLiteral("Also the device name, host name and static "
                                                   "address of the file.")};
    QCommandLineOption Yes{QStringLiteral("yes"), QStringLiteral("Confirm the factory reset.")};
    QCommandLineOption PasswordFile{QStringLiteral("password-file"),
                                    QStringLiteral("Passwords: one line, or lines "
                                                   "\"SERIAL PASSWORD\"."),
                                    QStringLiteral("FILE")};
    QCommandLineOption Debug{QStringLiteral("debug"),
                             QStringLiteral("Trace lines to standard error (secrets masked).")};
    QCommandLineOption Help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("This text.")};

    QList<QCommandLineOption> AllOptions() const {
        return {Json, Lan,          AnyDevice, IncludeSecrets, All,   Product, DryRun,
                Jobs, WithIdentity, Yes,       PasswordFile,   Debug, Help};
    }
};

// What each command takes besides --json, --any-device, --password-file.
const std::map<QString, QStringList>& CommandOptions() {
    static const std::map<QString, QStringList> options{
        {QStringLiteral("list"), {QStringLiteral("lan")}},
        {QStringLiteral("show"), {}},
        {QStringLiteral("export"), {QStringLiteral("include-secrets")}},
        {QStringLiteral("diff"), {QStringLiteral("jobs")}},
        {QStringLiteral("apply"),
         {QStringLiteral("all"), QStringLiteral("product"), QStringLiteral("dry-run"),
          QStringLiteral("jobs"), QStringLiteral("with-identity")}},
        {QStringLiteral("reset"), {QStringLiteral("yes")}},
        {QStringLiteral("history"), {}},
        {QStringLiteral("restore"), {}},
        {QStringLiteral("request-reset"), {}},
    };
    return options;
}

std::uint32_t ParseSerial(const QString& text) {
    bool ok = false;
    const std::uint32_t serial = text.toUInt(&ok);
    if (!ok || serial == 0)
        throw TUsageError{QStringLiteral("\"%1\" is not a serial number.").arg(text)};
    return serial;
}

std::vector<std::uint32_t> ParseSerials(const QStringList& texts) {
    std::vector<std::uint32_t> serials;
    for (const QString& text : texts) {
        const std::uint32_t serial = ParseSerial(text);
        if (std::find(serials.begin(), serials.end(), serial) == serials.end())
            serials.push_back(serial);
    }
    return serials;
}

QJsonArray Strings(const QStringList& texts) {
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    return array;
}

// One JSON object as the output's text. Qt's writer escapes the C0 control
// characters but leaves DEL and the C1 ones as they are, and a terminal may
// take U+009B for the start of a control sequence: they go as \u escapes too,
// which JSON allows in any string (and they appear nowhere else).
QString JsonText(const QJsonObject& object) {
    const QString text =
        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented).trimmed());
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n'))
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// The one object of a run that ended before any device could be reported:
// a usage error, a file that does not pass, no device matched. The command
// is null when none was given.
QJsonObject EndedRun(const QString& command, int code, const QString& error,
                     const QStringList& problems = {}) {
    QJsonObject run{{QStringLiteral("command"),
                     command.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(command)},
                    {QStringLiteral("exit_code"), code},
                    {QStringLiteral("error"), error},
                    {QStringLiteral("devices"), QJsonArray()}};
    if (!problems.isEmpty())
        run.insert(QStringLiteral("problems"), Strings(problems));
    return run;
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

// A configuration file, read and checked before any device is touched.
class TConfigFile {
public:
    // False with the reasons in `problems`.
    bool Load(const QString& path, QStringList& problems) {
        // A document longer than a device can hold is not one of its
        // documents; it is not cut. Nothing but a regular file is opened
        // for good: a FIFO or a device under the name never blocks.
        Platform::TFileRead read = Platform::ReadRegularFile(path, CD::MaxReadBytes);
        if (!read.Ok() && !read.TooLarge) {
            problems << QStringLiteral("%1 %2.").arg(path, read.Problem);
            return false;
        }
        FText = std::move(read.Bytes);
        if (read.TooLarge || FText.contains('\0')) {
            problems << QStringLiteral("%1 is not a configuration document: devices hold at "
                                       "most %2 bytes of text.")
                            .arg(path)
                            .arg(CD::MaxReadBytes);
            return false;
        }
        if (QString problem; FReader.LoadFromFileText(FText, problem) != 0) {
            problems << QStringLiteral("%1 is not a configuration document the devices can "
                                       "read%2.")
                            .arg(path,
                                 problem.isEmpty() ? QString() : QStringLiteral(": ") + problem);
            return false;
        }
        if (FReader.RootName() != QLatin1String(CD::Element::Root)) {
            problems << QStringLiteral("%1 is not a configuration document: its root element is "
                                       "<%2>, not <%3>.")
                            .arg(path, FReader.RootName(), QLatin1String(CD::Element::Root));
            return false;
        }
        // The document built below reads every unknown word as a default;
        // the file itself must say nothing the format does not know.
        if (const QStringList given = CheckDocumentAsGiven(FReader); !given.isEmpty()) {
            problems << given;
            return false;
        }
        return true;
    }

    // The check of the window and the device library's verdict on the
    // document the file makes; false with their findings.
    bool Check(bool withIdentity, QStringList& problems) const {
        TDocumentDevice device;
        device.EanHigh = MakerEanHigh;
        device.EanLow =
            FReader.ProductFamily() == QLatin1String(CD::FamilyEthernet) ? EanTesl : EanCorvanePlus;
        const TApplySettings apply = SettingsToApply(FReader, FReader, device, withIdentity);
        TVelm written;
        written.EanHigh = device.EanHigh;
        written.EanLow = device.EanLow;
        written.Password = apply.DevicePassword.left(CD::MaxPasswordLength);
        QStringList html;
        const QByteArray text = BuildCheckedDocument(apply.Settings, written, html);
        if (!html.isEmpty()) {
            problems << PlainLines(html);
            return false;
        }
        std::vector<char> reason(4096, '\0');
        if (text.isEmpty() || RemoteLib.nvrConfigVerifyXml(text.constData(), reason.data(),
                                                           std::int32_t(reason.size())) != 0) {
            problems << QStringLiteral("The devices would refuse the document:")
                     << FromDeviceText(reason.data(), reason.size());
            return false;
        }
        return true;
    }

    const TrevAviXML& Reader() const { return FReader; }

private:
    QByteArray FText;
    TrevAviXML FReader;
};

// What the editor knows of a device, for its settings.
// The device's password is the one it was opened with only while its document
// protects it: a device without protection takes any password, and the one
// given for the whole fleet is not to become its own.
TDocumentDevice DocumentDevice(TJob& job, const TrevAviXML& document) {
    TDeviceService& service = job.Service();
    TDocumentDevice device;
    device.SerialNumber = std::uint32_t(service.Device().SerialNumber);
    device.EanLow = service.Device().EanLow;
    device.EanHigh = service.Device().EanHigh;
    device.SessionHostName = service.SessionHostName();
    if (DocumentProtects(document))
        device.SessionPassword = service.SessionPassword();
    return device;
}

TSettingsShape Shape(TJob& job, const QString& devicePassword) {
    return ShapeOf(job.Service().Device(), devicePassword);
}

// What applying the file changes on the job's device, and the settings it
// writes.
TApplySettings PlanApply(TJob& job, const TrevAviXML& file, bool withIdentity) {
    TrevAviXML own;
    if (const QByteArray text = job.Service().ConfigText(); !text.isEmpty())
        own.LoadFromText(text);
    const TDocumentDevice device = DocumentDevice(job, own);
    const TEditorSettings ownSettings = SettingsFromDocument(own, device);
    TApplySettings apply = SettingsToApply(file, ownSettings, device, withIdentity);
    job.Result().Changes =
        ChangedFields(DocumentSettingFields(ownSettings, own, Shape(job, device.SessionPassword)),
                      SettingFields(apply.Settings, Shape(job, apply.DevicePassword)));
    // Keys left to the device help only when it has some for the mode.
    const int mode = apply.Settings.EncryptionMode;
    if (apply.Settings.KeyPlaceholder && mode != EncryptionMode::Open &&
        Shape(job, QString()).Wireless) {
        const char* element =
            EncryptionMode::IsWpa(mode) ? CD::Element::WpaWpa2 : CD::Element::Wep64Wep128;
        bool hasKeys = false;
        for (const char* name : {CD::Attribute::Passphrase, CD::Attribute::Key, CD::Attribute::Key1,
                                 CD::Attribute::Key2, CD::Attribute::Key3, CD::Attribute::Key4})
            hasKeys =
                hasKeys || !own.FindSecurityAttribute(element, name).value_or(QString()).isEmpty();
        if (!hasKeys)
            job.Result().Notes << QStringLiteral(
                                      "the file gives no %1 key and the device has none: "
                                      "it cannot join a protected network")
                                      .arg(TrevAviXML::EncryptionModeText(mode));
    }
    return apply;
}

// The product family that a device's documents name, as the writer names
// it; empty for a product number of another maker, which names none.
QString DeviceFamily(const TVelm& device) {
    if (device.EanHigh != MakerEanHigh)
        return QString();
    return QLatin1String(ProductGroup(device.EanLow) == GroupD ? CD::FamilyEthernet
                                                               : CD::FamilyWireless);
}

// What keeps a device from taking the settings that applying the file
// writes to it: a file of another product family, then the window's check
// and the device library's verdict on the very document this device would be
// written. apply refuses on it before it writes, and diff and --dry-run tell
// the same. Empty when the device would take them.
QString RefusalOnDevice(TJob& job, const TrevAviXML& file, const TApplySettings& apply) {
    const TVelm& device = job.Service().Device();
    const QString family = DeviceFamily(device);
    if (!family.isEmpty() && file.ProductFamily() != family) {
        const QString fileFamily =
            file.ProductFamily().isEmpty()
                ? QStringLiteral("the file names no product family")
                : QStringLiteral("the file is for the %1 family").arg(file.ProductFamily());
        return QStringLiteral("%1; the device (%2) is of the %3 family")
            .arg(fileFamily, ProductName(device.EanLow), family);
    }
    TVelm written = device;
    written.Password = apply.DevicePassword;
    QStringList html;
    const QByteArray text = BuildCheckedDocument(apply.Settings, written, html);
    if (!html.isEmpty()) {
        QStringList lines = PlainLines(html);
        // The rules that failed, without the check's heading and closing line.
        if (lines.size() > 2)
            lines = lines.mid(1, lines.size() - 2);
        return QStringLiteral("the settings for this device do not pass the check: ") +
               lines.join(QLatin1Char(' '));
    }
    if (text.isEmpty())
        return QStringLiteral("the settings could not be made into a configuration document");
    std::vector<char> reason(4096, '\0');
    if (RemoteLib.nvrConfigVerifyXml(text.constData(), reason.data(),
                                     std::int32_t(reason.size())) != 0)
        return QStringLiteral("the device would refuse the document: ") +
               FromDeviceText(reason.data(), reason.size());
    return QString();
}

// Fails the job for a refusal of RefusalOnDevice: what the file would have
// changed is not what happens.
void Refuse(TJob& job, const QString& refusal, bool written) {
    job.Result().Changes.clear();
    job.Result().Notes.clear();
    job.Fail(
        (written ? QStringLiteral("not written: ") : QStringLiteral("would not be written: ")) +
        refusal);
}

class TCommand {
public:
    TCommand(const TCommandStreams& streams, QCommandLineParser& parser, const TOptions& options)
        : FStreams(streams), FParser(parser), FOptions(options) {}

    int Run(const QString& command, const QStringList& operands);

private:
    int List();
    int Show(const QStringList& operands);
    int Export(const QStringList& operands);
    int Diff(const QStringList& operands);
    int Apply(const QStringList& operands);
    int Reset(const QStringList& operands);
    int History(const QStringList& operands);
    int Restore(const QStringList& operands);
    int RequestReset(const QStringList& operands);

    int Jobs() const;
    void Progress(const QString& line) const;
    std::vector<TJobResult> RunOn(const std::vector<TTarget>& targets, const TJobAnswers& answers,
                                  int jobs, const TJobWork& work);
    // Reports the results; the exit code they make.
    int Report(const QString& command, const std::vector<TJobResult>& results,
               const std::vector<TTarget>& targets);
    // Text lines carry no control character of a file's or a device's
    // text; JSON is escaped by its writer.
    void Out(const QString& line) const { FStreams.Out(EscapeControls(line)); }
    void Err(const QString& line) const { FStreams.Err(EscapeControls(line)); }
    void OutJson(const QJsonObject& object) const { FStreams.Out(JsonText(object)); }
    bool Json() const { return FParser.isSet(FOptions.Json); }
    bool Load(const QString& command, const QString& path, TConfigFile& file, bool withIdentity);
    // A run that ends before any device is reported.
    int End(const QString& command, int code, const QString& error,
            const QStringList& problems = {}) const;

    const TCommandStreams& FStreams;
    QCommandLineParser& FParser;
    const TOptions& FOptions;
    TPasswords FPasswords;
    bool FAnyDevice = false;
    // Standard output holds something else (an export to "-"): the report
    // goes to standard error.
    bool FReportToErr = false;
};

int TCommand::Jobs() const {
    if (!FParser.isSet(FOptions.Jobs))
        return DefaultJobs;
    bool ok = false;
    const int jobs = FParser.value(FOptions.Jobs).toInt(&ok);
    if (!ok || jobs < 1 || jobs > MaxJobs)
        throw TUsageError{QStringLiteral("--jobs takes a number from 1 to %1.").arg(MaxJobs)};
    return jobs;
}

void TCommand::Progress(const QString& line) const {
    if (FStreams.Progress)
        FStreams.Progress(EscapeControls(line));
}

std::vector<TJobResult> TCommand::RunOn(const std::vector<TTarget>& targets,
                                        const TJobAnswers& answers, int jobs,
                                        const TJobWork& work) {
    return RunJobs(
        targets, FPasswords, answers, jobs, [this](const QString& line) { Progress(line); }, work);
}

bool TCommand::Load(const QString& command, const QString& path, TConfigFile& file,
                    bool withIdentity) {
    QStringList problems;
    if (file.Load(path, problems) && file.Check(withIdentity, problems))
        return true;
    End(command, ExitUsage,
        QStringLiteral("%1 cannot be applied; nothing was written.").arg(EscapeControls(path)),
        problems);
    return false;
}

int TCommand::End(const QString& command, int code, const QString& error,
                  const QStringList& problems) const {
    Err(QStringLiteral("norvelctl: ") + error);
    for (const QString& problem : problems)
        Err(QStringLiteral("  ") + problem);
    if (Json())
        OutJson(EndedRun(command, code, error, problems));
    return code;
}

int TCommand::Report(const QString& command, const std::vector<TJobResult>& results,
                     const std::vector<TTarget>& targets) {
    int code = ExitDone;
    bool anyFound = false;
    for (size_t i = 0; i < results.size(); ++i) {
        if (!targets[i].Missing)
            anyFound = true;
        if (results[i].State != TJobResult::TState::Done)
            code = ExitFailed;
    }
    if (!anyFound)
        code = ExitNoDevice;
    // What became of a device that was changed is never lost: when standard
    // output is gone (a reader such as head ended), it goes to standard
    // error.
    const bool changed = command == QLatin1String("reset") || command == QLatin1String("restore") ||
                         (command == QLatin1String("apply") && !FParser.isSet(FOptions.DryRun));
    const auto tellText = [this, changed](const QString& text) {
        if (FReportToErr) {
            FStreams.Err(text);
            return;
        }
        FStreams.Out(text);
        if (changed && FStreams.OutGone && FStreams.OutGone())
            FStreams.Err(text);
    };
    const auto tell = [&tellText](const QString& line) {
        tellText(EscapeControls(line));
    };

    if (Json()) {
        QJsonArray devices;
        for (const TJobResult& result : results) {
            QJsonObject device{{QStringLiteral("serial"), qint64(result.Serial)},
                               {QStringLiteral("outcome"), StateWord(result.State)},
                               {QStringLiteral("summary"), result.Summary},
                               {QStringLiteral("messages"), Strings(result.Messages)},
                               {QStringLiteral("notes"), Strings(result.Notes)}};
            if (command == QLatin1String("diff") || command == QLatin1String("apply") ||
                command == QLatin1String("restore")) {
                QJsonArray changes;
                for (const TFieldChange& change : result.Changes)
                    changes.append(QJsonObject{{QStringLiteral("field"), change.Name},
                                               {QStringLiteral("from"), change.From},
                                               {QStringLiteral("to"), change.To},
                                               {QStringLiteral("secret"), change.Secret}});
                device.insert(QStringLiteral("changes"), changes);
            }
            devices.append(device);
        }
        tellText(JsonText(QJsonObject{{QStringLiteral("command"), command},
                                      {QStringLiteral("exit_code"), code},
                                      {QStringLiteral("devices"), devices}}));
        return code;
    }
    for (const TJobResult& result : results) {
        tell(QStringLiteral("%1: %2: %3")
                 .arg(result.Serial)
                 .arg(StateWord(result.State), result.Summary));
        for (const TFieldChange& change : result.Changes)
            tell(change.Secret ? QStringLiteral("  %1: changed").arg(change.Name)
                               : QStringLiteral("  %1: \"%2\" -> \"%3\"")
                                     .arg(change.Name, change.From, change.To));
        for (const QString& note : result.Notes)
            tell(QStringLiteral("  note: ") + note);
        if (result.State == TJobResult::TState::Failed)
            for (const QString& message : MessagesBeyondSummary(result))
                tell(QStringLiteral("  ") + message);
    }
    return code;
}

int TCommand::Run(const QString& command, const QStringList& operands) {
    FAnyDevice = FParser.isSet(FOptions.AnyDevice);
    QString problem;
    if (!FPasswords.Load(FParser.value(FOptions.PasswordFile), problem))
        throw TUsageError{problem};
    if (command == QLatin1String("list")) {
        if (!operands.isEmpty())
            throw TUsageError{QStringLiteral("list takes no operands.")};
        return List();
    }
    if (command == QLatin1String("show"))
        return Show(operands);
    if (command == QLatin1String("export"))
        return Export(operands);
    if (command == QLatin1String("diff"))
        return Diff(operands);
    if (command == QLatin1String("apply"))
        return Apply(operands);
    if (command == QLatin1String("history"))
        return History(operands);
    if (command == QLatin1String("restore"))
        return Restore(operands);
    if (command == QLatin1String("request-reset"))
        return RequestReset(operands);
    return Reset(operands);
}

// list: every device of the maker on a channel, opened for its link where it
// can be; with --lan also the devices that only stand on the network. A
// device that a rule refuses is attached all the same: it is listed, with the
// reason, and not opened.
int TCommand::List() {
    RefreshBusDriver();
    const std::vector<TChannelFacts> channels = DeviceChannels();
    std::vector<TTarget> targets;
    targets.reserve(channels.size());
    for (const TChannelFacts& facts : channels)
        targets.push_back(TTargetFinder::FromChannel(facts, FAnyDevice));
    TDeviceSnapshot snapshot;
    if (FParser.isSet(FOptions.Lan))
        DiscoverDevices(snapshot);

    const std::vector<TJobResult> links = RunOn(targets, {}, DefaultJobs, [](TJob& job) {
        if (!job.Connect())
            return;
        job.Result().Link = job.ReadLink();
        job.Result().State = TJobResult::TState::Done;
    });

    QJsonArray devices;
    std::map<std::uint32_t, qsizetype> index;
    for (size_t i = 0; i < targets.size(); ++i) {
        const TChannelFacts& facts = channels[i];
        QJsonObject device{{QStringLiteral("serial"), qint64(facts.SerialNumber)},
                           {QStringLiteral("product"), ProductName(facts.EanLow)},
                           {QStringLiteral("ean"), EanText(facts.EanHigh, facts.EanLow)}};
        if (targets[i].Device)
            device.insert(QStringLiteral("firmware"), FirmwareText(*targets[i].Device));
        QJsonObject reached{{QStringLiteral("channel"), facts.Channel}};
        if (facts.IsRemote()) {
            reached.insert(QStringLiteral("by"), QStringLiteral("network"));
            reached.insert(QStringLiteral("host_name"), facts.RemoteHostName);
        } else {
            reached.insert(QStringLiteral("by"), QStringLiteral("usb"));
            reached.insert(QStringLiteral("usb_port"), qint64(facts.UsbPort));
        }
        device.insert(QStringLiteral("reached"), QJsonArray{reached});
        if (links[i].State == TJobResult::TState::Done) {
            device.insert(QStringLiteral("link"), links[i].Link);
        } else if (targets[i].Refused) {
            device.insert(QStringLiteral("not_opened"), targets[i].Problem);
            device.insert(QStringLiteral("refused"), true);
        } else {
            device.insert(QStringLiteral("not_opened"), links[i].Summary);
        }
        index[facts.SerialNumber] = devices.size();
        devices.append(device);
    }
    for (int r = 0;
         r < std::clamp(snapshot.RemoteDeviceCount, 0, TDeviceSnapshot::MaxRemoteDevices); ++r) {
        const RemoteDeviceInfo& record = snapshot.RemoteDevices[size_t(r)];
        if (!(record.PresenceFlags() & PRESENCE_ANSWERED))
            continue;
        const QJsonObject lan{
            {QStringLiteral("by"), QStringLiteral("lan")},
            {QStringLiteral("address"), AddressText(record.Address())},
            {QStringLiteral("host_name"), QString::fromLatin1(record.HostName())},
            {QStringLiteral("device_name"), QString::fromLatin1(record.DeviceName())}};
        const QString usage = UsageStateText(record.UsageState());
        const auto known = index.find(record.SerialNumber());
        if (known != index.end()) {
            QJsonObject device = devices[known->second].toObject();
            QJsonArray reached = device.value(QStringLiteral("reached")).toArray();
            reached.append(lan);
            device.insert(QStringLiteral("reached"), reached);
            device.insert(QStringLiteral("usage"), usage);
            devices[known->second] = device;
            continue;
        }
        devices.append(QJsonObject{
            {QStringLiteral("serial"), qint64(record.SerialNumber())},
            {QStringLiteral("product"), ProductName(record.EanLow())},
            {QStringLiteral("ean"), EanText(MakerEanHigh, record.EanLow())},
            {QStringLiteral("reached"), QJsonArray{lan}},
            {QStringLiteral("usage"), usage},
            {QStringLiteral("not_opened"), QStringLiteral("it is only on the LAN; list does not "
                                                          "connect to it")}});
    }

    const int code = devices.isEmpty() ? ExitNoDevice : ExitDone;
    if (Json()) {
        OutJson(QJsonObject{{QStringLiteral("command"), QStringLiteral("list")},
                            {QStringLiteral("exit_code"), code},
                            {QStringLiteral("devices"), devices}});
        return code;
    }
    if (devices.isEmpty()) {
        Err(QStringLiteral("norvelctl: no device found."));
        return code;
    }
    Out(QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(QStringLiteral("SERIAL"), -7)
            .arg(QStringLiteral("PRODUCT"), -28)
            .arg(QStringLiteral("FIRMWARE"), -9)
            .arg(QStringLiteral("REACHED"), -36)
            .arg(QStringLiteral("USAGE"), -7)
            .arg(QStringLiteral("LINK")));
    for (const auto& value : devices) {
        const QJsonObject device = value.toObject();
        QStringList reached;
        for (const auto& way : device.value(QStringLiteral("reached")).toArray()) {
            const QJsonObject w = way.toObject();
            const QString by = w.value(QStringLiteral("by")).toString();
            if (by == QLatin1String("usb"))
                reached << QStringLiteral("USB port %1")
                               .arg(w.value(QStringLiteral("usb_port")).toInt());
            else if (by == QLatin1String("network"))
                reached << QStringLiteral("network %1")
                               .arg(w.value(QStringLiteral("host_name")).toString());
            else
                reached << QStringLiteral("LAN %1").arg(
                    w.value(QStringLiteral("address")).toString());
        }
        QString link = QStringLiteral("-");
        if (device.contains(QStringLiteral("link"))) {
            const QJsonObject l = device.value(QStringLiteral("link")).toObject();
            link = l.value(QStringLiteral("state")).toString();
            if (l.contains(QStringLiteral("rssi_dbm")) &&
                l.value(QStringLiteral("state")).toString() == QLatin1String("Connected"))
                link += QStringLiteral(", %1 dBm").arg(l.value(QStringLiteral("rssi_dbm")).toInt());
        } else if (device.contains(QStringLiteral("not_opened"))) {
            link = (device.value(QStringLiteral("refused")).toBool()
                        ? QStringLiteral("(refused: %1)")
                        : QStringLiteral("(not opened: %1)"))
                       .arg(device.value(QStringLiteral("not_opened")).toString());
        }
        Out(QStringLiteral("%1 %2 %3 %4 %5 %6")
                .arg(device.value(QStringLiteral("serial")).toInteger(), -7)
                .arg(device.value(QStringLiteral("product")).toString(), -28)
                .arg(device.value(QStringLiteral("firmware")).toString(QStringLiteral("-")), -9)
                .arg(reached.join(QStringLiteral(", ")), -36)
                .arg(device.value(QStringLiteral("usage")).toString(QStringLiteral("-")), -7)
                .arg(link));
    }
    return code;
}

// The summary of show for a device whose parameter area holds no document
// that can be read.
constexpr char NoConfiguration[] = "the device holds no valid configuration (its parameter area "
                                   "is blank or damaged)";

int TCommand::Show(const QStringList& operands) {
    if (operands.size() != 1)
        throw TUsageError{QStringLiteral("show takes one serial number.")};
    TTargetFinder finder(FAnyDevice);
    const std::vector<TTarget> targets = finder.Find({ParseSerial(operands[0])});
    const std::vector<TJobResult> results = RunOn(targets, {}, 1, [](TJob& job) {
        if (!job.Connect())
            return;
        TJobResult& result = job.Result();
        TrevAviXML document;
        const QByteArray text = job.Service().ConfigText();
        // A blank or damaged area has no settings to show: the editor's
        // defaults are not the device's.
        const bool held = !text.isEmpty() && document.LoadFromText(text) == 0 &&
                          document.RootName() == QLatin1String(CD::Element::Root);
        if (held) {
            const TDocumentDevice device = DocumentDevice(job, document);
            result.Settings = DocumentSettingFields(SettingsFromDocument(document, device),
                                                    document, Shape(job, device.SessionPassword));
        }
        const DeviceAddressInfo& addresses = job.Service().AddressInfo();
        result.Addresses = QJsonObject{{QStringLiteral("address"), AddressText(addresses.Address)},
                                       {QStringLiteral("netmask"), AddressText(addresses.Netmask)},
                                       {QStringLiteral("gateway"), AddressText(addresses.Gateway)},
                                       {QStringLiteral("mac"), AddressText(addresses.MacAddress)},
                                       {QStringLiteral("dhcp"), addresses.UsesDhcp != 0}};
        result.Link = job.ReadLink();
        result.State = TJobResult::TState::Done;
        result.Summary = held ? QStringLiteral("read") : QString::fromLatin1(NoConfiguration);
    });
    const TJobResult& result = results.front();
    const int code = targets.front().Missing                    ? ExitNoDevice
                     : result.State == TJobResult::TState::Done ? ExitDone
                                                                : ExitFailed;
    const TVelm device = targets.front().Device.value_or(TVelm{});
    if (Json()) {
        QJsonObject settings;
        for (const TSettingField& field : result.Settings)
            settings.insert(field.Name, field.Value);
        QJsonObject shown{{QStringLiteral("serial"), qint64(result.Serial)},
                          {QStringLiteral("outcome"), StateWord(result.State)},
                          {QStringLiteral("summary"), result.Summary},
                          {QStringLiteral("messages"), Strings(result.Messages)}};
        if (result.State == TJobResult::TState::Done) {
            shown.insert(QStringLiteral("product"), ProductName(device.EanLow));
            shown.insert(QStringLiteral("ean"), EanText(device.EanHigh, device.EanLow));
            shown.insert(QStringLiteral("firmware"), FirmwareText(device));
            // null for a device that holds no valid configuration.
            shown.insert(QStringLiteral("settings"), result.Settings.isEmpty()
                                                         ? QJsonValue(QJsonValue::Null)
                                                         : QJsonValue(settings));
            shown.insert(QStringLiteral("addresses"), result.Addresses);
            shown.insert(QStringLiteral("link"), result.Link);
        }
        OutJson(QJsonObject{{QStringLiteral("command"), QStringLiteral("show")},
                            {QStringLiteral("exit_code"), code},
                            {QStringLiteral("devices"), QJsonArray{shown}}});
        return code;
    }
    if (result.State != TJobResult::TState::Done) {
        Err(QStringLiteral("norvelctl: %1: %2").arg(result.Serial).arg(result.Summary));
        for (const QString& message : MessagesBeyondSummary(result))
            Err(QStringLiteral("  ") + message);
        return code;
    }
    const auto line = [this](const QString& name, const QString& value) {
        Out(QStringLiteral("%1 %2").arg(name + QLatin1Char(':'), -24).arg(value));
    };
    line(QStringLiteral("serial"), QString::number(result.Serial));
    line(QStringLiteral("product"), ProductName(device.EanLow));
    line(QStringLiteral("ean"), EanText(device.EanHigh, device.EanLow));
    line(QStringLiteral("firmware"), FirmwareText(device));
    Out(QString());
    for (const TSettingField& field : result.Settings)
        line(field.Name, field.Value);
    if (result.Settings.isEmpty())
        line(QStringLiteral("settings"), QStringLiteral("none: ") + result.Summary);
    Out(QString());
    line(QStringLiteral("current address"),
         result.Addresses.value(QStringLiteral("address")).toString() +
             (result.Addresses.value(QStringLiteral("dhcp")).toBool() ? QStringLiteral(" (DHCP)")
                                                                      : QString()));
    line(QStringLiteral("current netmask"),
         result.Addresses.value(QStringLiteral("netmask")).toString());
    line(QStringLiteral("current gateway"),
         result.Addresses.value(QStringLiteral("gateway")).toString());
    line(QStringLiteral("mac address"), result.Addresses.value(QStringLiteral("mac")).toString());
    line(QStringLiteral("link"), result.Link.value(QStringLiteral("state")).toString());
    if (result.Link.contains(QStringLiteral("speed")))
        line(QStringLiteral("link speed"), result.Link.value(QStringLiteral("speed")).toString());
    if (result.Link.contains(QStringLiteral("rssi_dbm")))
        line(QStringLiteral("signal"),
             QStringLiteral("%1 dBm").arg(result.Link.value(QStringLiteral("rssi_dbm")).toInt()));
    return code;
}

int TCommand::Export(const QStringList& operands) {
    if (operands.size() != 2)
        throw TUsageError{QStringLiteral("export takes a serial number and a file.")};
    const bool secrets = FParser.isSet(FOptions.IncludeSecrets);
    const QString& path = operands[1];
    // "-" is standard output, which then holds the document alone: the
    // outcome goes to standard error. A file is replaced in one piece; what
    // is no file (a device, a FIFO, a folder, or a link to one) is never
    // written over.
    const bool toOutput = path == QLatin1String("-");
    if (!toOutput && QFileInfo::exists(path) && !QFileInfo(path).isFile())
        throw TUsageError{QStringLiteral("%1 is not a regular file; name a file, or - for "
                                         "standard output.")
                              .arg(path)};
    FReportToErr = toOutput;
    QByteArray exported;
    TTargetFinder finder(FAnyDevice);
    const std::vector<TTarget> targets = finder.Find({ParseSerial(operands[0])});
    const std::vector<TJobResult> results = RunOn(targets, {}, 1, [&](TJob& job) {
        if (!job.Connect())
            return;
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
        if (toOutput) {
            exported = text;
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
    });
    if (!exported.isEmpty() && FStreams.OutBytes)
        FStreams.OutBytes(exported.endsWith('\n') ? exported : exported + '\n');
    return Report(QStringLiteral("export"), results, targets);
}

int TCommand::Diff(const QStringList& operands) {
    if (operands.size() < 2)
        throw TUsageError{QStringLiteral("diff takes a file and serial numbers.")};
    TConfigFile file;
    if (!Load(QStringLiteral("diff"), operands[0], file, false))
        return ExitUsage;
    TTargetFinder finder(FAnyDevice);
    const std::vector<TTarget> targets = finder.Find(ParseSerials(operands.mid(1)));
    const std::vector<TJobResult> results = RunOn(targets, {}, Jobs(), [&file](TJob& job) {
        if (!job.Connect())
            return;
        const TApplySettings apply = PlanApply(job, file.Reader(), false);
        if (const QString refusal = RefusalOnDevice(job, file.Reader(), apply);
            !refusal.isEmpty()) {
            Refuse(job, refusal, false);
            return;
        }
        job.Result().State = TJobResult::TState::Done;
        job.Result().Summary =
            job.Result().Changes.isEmpty()
                ? QStringLiteral("no change")
                : QStringLiteral("%1 fields would change").arg(job.Result().Changes.size());
    });
    return Report(QStringLiteral("diff"), results, targets);
}

int TCommand::Apply(const QStringList& operands) {
    const bool all = FParser.isSet(FOptions.All);
    const bool withIdentity = FParser.isSet(FOptions.WithIdentity);
    const bool dryRun = FParser.isSet(FOptions.DryRun);
    if (operands.isEmpty())
        throw TUsageError{QStringLiteral("apply takes a file.")};
    if (all == (operands.size() > 1))
        throw TUsageError{QStringLiteral("apply takes serial numbers or --all, not both.")};
    if (FParser.isSet(FOptions.Product) && !all)
        throw TUsageError{QStringLiteral("--product goes with --all.")};
    // An empty value, say of an unset shell variable, must not widen a
    // product's apply to the whole fleet.
    if (const QString product = FParser.value(FOptions.Product);
        FParser.isSet(FOptions.Product) && !ParseProductNumber(product))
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
    TConfigFile file;
    if (!Load(QStringLiteral("apply"), operands[0], file, withIdentity))
        return ExitUsage;

    TTargetFinder finder(FAnyDevice);
    const std::vector<TTarget> targets = all ? finder.All(FParser.value(FOptions.Product))
                                             : finder.Find(ParseSerials(operands.mid(1)));
    if (targets.empty())
        return End(QStringLiteral("apply"), ExitNoDevice, QStringLiteral("no device matched."));
    const std::vector<TJobResult> results =
        RunOn(targets, {}, jobs, [&file, withIdentity, dryRun](TJob& job) {
            if (!job.Connect())
                return;
            const TApplySettings apply = PlanApply(job, file.Reader(), withIdentity);
            TJobResult& result = job.Result();
            if (const QString refusal = RefusalOnDevice(job, file.Reader(), apply);
                !refusal.isEmpty()) {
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
        });
    return Report(QStringLiteral("apply"), results, targets);
}

int TCommand::Reset(const QStringList& operands) {
    if (operands.size() != 1)
        throw TUsageError{QStringLiteral("reset takes one serial number.")};
    if (!FParser.isSet(FOptions.Yes))
        throw TUsageError{QStringLiteral("reset erases every setting of the device, its password "
                                         "included; confirm with --yes.")};
    TTargetFinder finder(FAnyDevice);
    const std::vector<TTarget> targets = finder.Find({ParseSerial(operands[0])});
    TJobAnswers answers;
    answers.ConfirmReset = true;
    const std::vector<TJobResult> results = RunOn(targets, answers, 1, [](TJob& job) {
        if (!job.Connect())
            return;
        const TDeviceChangeScope changing;
        if (Interrupted()) {
            job.Result().State = TJobResult::TState::Skipped;
            job.Result().Summary = QStringLiteral("not reset: interrupted");
            return;
        }
        const TDeviceService::TResetOutcome outcome = job.Service().FactoryReset(JobRestart);
        switch (outcome.Result) {
        case TDeviceService::TResetResult::Erased:
            job.Result().State = TJobResult::TState::Done;
            job.Result().Summary = QStringLiteral("reset to factory defaults and restarted");
            if (!outcome.Note.isEmpty())
                job.Result().Notes << outcome.Note;
            break;
        case TDeviceService::TResetResult::Declined:
            job.Fail(QStringLiteral("the reset was not confirmed"));
            break;
        case TDeviceService::TResetResult::Failed:
            if (!outcome.Note.isEmpty())
                job.Fail(outcome.Note);
            else
                job.Fail(outcome.Failure ? FailureLine(*outcome.Failure)
                                         : QStringLiteral("the reset failed"));
            break;
        }
    });
    return Report(QStringLiteral("reset"), results, targets);
}

// history: the versions kept of a device, from their files alone.
int TCommand::History(const QStringList& operands) {
    if (operands.size() != 1)
        throw TUsageError{QStringLiteral("history takes one serial number.")};
    const std::uint32_t serial = ParseSerial(operands[0]);
    const TDeviceHistory history;
    const std::vector<THistoryVersion> versions = history.Versions(serial);
    const auto unusable = std::count_if(versions.begin(), versions.end(),
                                        [](const THistoryVersion& v) { return !v.Usable(); });
    QString summary = versions.empty() ? QStringLiteral("no versions kept")
                      : versions.size() == 1
                          ? QStringLiteral("1 version kept")
                          : QStringLiteral("%1 versions kept").arg(versions.size());
    if (unusable > 0)
        summary += QStringLiteral(" (%1 unusable)").arg(unusable);

    if (Json()) {
        QJsonArray list;
        for (const THistoryVersion& version : versions) {
            QJsonObject entry{
                {QStringLiteral("id"), version.Id},
                {QStringLiteral("time"), version.Time.isValid()
                                             ? version.Time.toUTC().toString(Qt::ISODateWithMs)
                                             : QString()},
                {QStringLiteral("action"), version.Action},
                {QStringLiteral("program_version"), version.ProgramVersion},
                {QStringLiteral("outcome"), version.Outcome.isEmpty()
                                                ? QJsonValue(QJsonValue::Null)
                                                : QJsonValue(version.Outcome)},
                {QStringLiteral("usable"), version.Usable()}};
            if (!version.Usable())
                entry.insert(QStringLiteral("problem"), version.Problem);
            list.append(entry);
        }
        const QJsonObject device{{QStringLiteral("serial"), qint64(serial)},
                                 {QStringLiteral("outcome"), StateWord(TJobResult::TState::Done)},
                                 {QStringLiteral("summary"), summary},
                                 {QStringLiteral("messages"), QJsonArray()},
                                 {QStringLiteral("folder"), history.Folder(serial)},
                                 {QStringLiteral("versions"), list}};
        OutJson(QJsonObject{{QStringLiteral("command"), QStringLiteral("history")},
                            {QStringLiteral("exit_code"), int(ExitDone)},
                            {QStringLiteral("devices"), QJsonArray{device}}});
        return ExitDone;
    }
    Out(QStringLiteral("%1: %2 in %3").arg(serial).arg(summary, history.Folder(serial)));
    if (versions.empty())
        return ExitDone;
    // A file's texts stay on their line, and bring no control characters
    // to the terminal: escaped before the columns are measured.
    const auto known = [](const QString& text) {
        return text.isEmpty() ? QStringLiteral("-") : EscapeControls(text);
    };
    int idWidth = 0;
    int programWidth = int(QStringLiteral("PROGRAM").size());
    for (const THistoryVersion& version : versions) {
        idWidth = std::max(idWidth, int(EscapeControls(version.Id).size()));
        programWidth = std::max(programWidth, int(known(version.ProgramVersion).size()));
    }
    Out(QStringLiteral("%1 %2 %3 %4 %5")
            .arg(QStringLiteral("VERSION"), -idWidth)
            .arg(QStringLiteral("TIME (UTC)"), -20)
            .arg(QStringLiteral("ACTION"), -13)
            .arg(QStringLiteral("PROGRAM"), -programWidth)
            .arg(QStringLiteral("OUTCOME")));
    for (const THistoryVersion& version : versions) {
        const QString time =
            version.Time.isValid() ? version.Time.toUTC().toString(Qt::ISODate) : QString();
        QString line = QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(EscapeControls(version.Id), -idWidth)
                           .arg(known(time), -20)
                           .arg(known(version.Action), -13)
                           .arg(known(version.ProgramVersion), -programWidth)
                           .arg(known(version.Outcome));
        if (!version.Usable())
            line += QStringLiteral("  unusable: ") + version.Problem;
        Out(line);
    }
    return ExitDone;
}

// request-reset: asks the window of this user that is running for the
// factory reset of its device; the window asks its user first, No by
// default. No device is opened here.
int TCommand::RequestReset(const QStringList& operands) {
    if (!operands.isEmpty())
        throw TUsageError{QStringLiteral("request-reset takes no operands.")};
    const bool taken =
        Platform::SendWindowMessage(QString::fromLatin1(InstanceMutexName), WM_FACTORY_RESET);
    const int code = taken ? ExitDone : ExitFailed;
    const QString summary = taken ? QStringLiteral("the running window took the request; it asks "
                                                   "its user before it resets the device")
                                  : QStringLiteral("no running window of yours listens");
    if (Json()) {
        Out(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("command"), QStringLiteral("request-reset")},
                                      {QStringLiteral("exit_code"), code},
                                      {QStringLiteral("summary"), summary}})
                .toJson(QJsonDocument::Indented)
                .trimmed()));
    } else if (taken) {
        Out(QStringLiteral("norvelctl: ") + summary);
    } else {
        Err(QStringLiteral("norvelctl: ") + summary);
    }
    return code;
}

// restore: a kept version written back as it was saved. A version that
// cannot be restored is refused before the device is opened.
int TCommand::Restore(const QStringList& operands) {
    if (operands.size() != 2)
        throw TUsageError{QStringLiteral("restore takes a serial number and a version (see "
                                         "history).")};
    const std::uint32_t serial = ParseSerial(operands[0]);
    const THistoryVersion version = TDeviceHistory().Version(serial, operands[1]);
    if (!version.Usable()) {
        TTarget target;
        target.Serial = serial;
        TJobResult refused;
        refused.Serial = serial;
        refused.Summary = QStringLiteral("version %1 cannot be restored: it %2; the device was "
                                         "not touched")
                              .arg(version.Id, version.Problem);
        return Report(QStringLiteral("restore"), {refused}, {target});
    }
    TTargetFinder finder(FAnyDevice);
    const std::vector<TTarget> targets = finder.Find({serial});
    const std::vector<TJobResult> results = RunOn(targets, {}, 1, [&version](TJob& job) {
        if (!job.Connect())
            return;
        TDeviceService& service = job.Service();
        TJobResult& result = job.Result();
        result.Changes = DocumentChanges(service.ConfigText(), version.Document, service.Device());
        const TDeviceChangeScope changing;
        if (Interrupted()) {
            result.State = TJobResult::TState::Skipped;
            result.Summary = QStringLiteral("not restored: interrupted");
            return;
        }
        const TDeviceService::TWriteOutcome outcome = service.RestoreVersion(version, JobRestart);
        if (outcome.Result == TDeviceService::TWriteResult::Written) {
            result.State = TJobResult::TState::Done;
            result.Summary = QStringLiteral("version %1 restored; restarted and answering again")
                                 .arg(version.Id);
        } else if (!outcome.Problem.isEmpty()) {
            job.Fail(QStringLiteral("version %1: %2").arg(version.Id, outcome.Problem));
        } else {
            const QString why = job.WhyNotWritten(outcome);
            job.Fail(why.isEmpty() ? QStringLiteral("not restored")
                                   : QStringLiteral("not restored: ") + why);
        }
    });
    return Report(QStringLiteral("restore"), results, targets);
}

} // namespace

QString NorvelctlUsage() {
    return QStringLiteral(
        "Usage: norvelctl COMMAND [OPTIONS]\n"
        "\n"
        "Commands:\n"
        "  list [--lan]                       the devices reachable now\n"
        "  show SERIAL                        a device's settings (secrets masked), addresses "
        "and link\n"
        "  export SERIAL FILE [--include-secrets]\n"
        "                                     the device's configuration document (FILE - :\n"
        "                                     standard output)\n"
        "  diff FILE SERIAL...                what applying FILE would change\n"
        "  apply FILE SERIAL...|--all [--product EAN] [--dry-run] [--jobs N] [--with-identity]\n"
        "                                     check FILE, then write it to each device and "
        "restart it\n"
        "  reset SERIAL --yes                 factory reset\n"
        "  history SERIAL                     the versions kept before each write, reset and "
        "restore,\n"
        "                                     newest first (read from the files; no device "
        "needed)\n"
        "  restore SERIAL VERSION             write a kept version back and restart the device\n"
        "  request-reset                      ask the running window for a factory reset of its\n"
        "                                     device (it asks its user first)\n"
        "\n"
        "Options of every command:\n"
        "  --json                             JSON output (see docs/norvelctl.md)\n"
        "  --any-device                       every product of the maker, not only the known "
        "ones\n"
        "  --password-file FILE               one password, or lines \"SERIAL PASSWORD\"\n"
        "                                     (else the environment variable NORVEL_PASSWORD)\n"
        "  --debug                            trace lines to standard error (secrets masked)\n"
        "\n"
        "Exit codes: 0 every device done, 1 a device failed, 2 usage error or a file that\n"
        "does not pass the check (nothing written), 3 no device matched.\n");
}

int RunNorvelctl(const QStringList& arguments, const TCommandStreams& streams) {
    TOptions options;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options.AllOptions());
    // With --json every run writes its one object, a refused one too.
    bool json = AsksForJson(arguments);
    QString command;
    const auto ended = [&](int code, const QString& message) {
        streams.Err(EscapeControls(QStringLiteral("norvelctl: ") + message));
        if (code == ExitUsage)
            streams.Err(QStringLiteral("Try \"norvelctl --help\"."));
        if (json)
            streams.Out(JsonText(EndedRun(command, code, message)));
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
    json = parser.isSet(options.Json);
    if (parser.isSet(options.Help)) {
        for (const QString& line : NorvelctlUsage().split(QLatin1Char('\n')))
            streams.Out(line);
        return ExitDone;
    }
    QStringList operands = parser.positionalArguments();
    if (operands.isEmpty())
        return usageError(QStringLiteral("no command given."));
    command = operands.takeFirst();
    const auto taken = CommandOptions().find(command);
    if (taken == CommandOptions().end())
        return usageError(QStringLiteral("unknown command \"%1\".").arg(command));
    for (const QString& name : parser.optionNames()) {
        const QString longName = name.size() == 1 ? QString() : name;
        if (longName == QLatin1String("json") || longName == QLatin1String("any-device") ||
            longName == QLatin1String("password-file") || longName == QLatin1String("debug") ||
            taken->second.contains(longName))
            continue;
        return usageError(QStringLiteral("%1 does not take --%2.").arg(command, name));
    }

    // The device operations' debugger output is for --debug only; the
    // outcome is what a script reads.
    const bool debug = parser.isSet(options.Debug);
    Platform::SetTraceEnabled(debug);
    Platform::SetDebugOutputSink([debug, err = streams.Err](std::string_view line) {
        if (debug)
            err(EscapeControls(QString::fromUtf8(line.data(), qsizetype(line.size())).trimmed()));
    });
    const auto restoreOutput = qScopeGuard([] {
        Platform::SetDebugOutputSink({});
        Platform::SetTraceEnabled(false);
    });
    try {
        // The history is files alone, the request a message to the window:
        // neither needs a device library.
        if (command != QLatin1String("history") && command != QLatin1String("request-reset")) {
            LoadRemoteLibrary();
            LoadBusLibrary();
            InitDocumentParser();
        }
        TCommand run(streams, parser, options);
        return run.Run(command, operands);
    } catch (const TUsageError& error) {
        return usageError(error.Message);
    } catch (const std::exception& error) {
        return ended(ExitFailed, QString::fromUtf8(error.what()));
    }
}
