// show: a device's settings as the editor shows them (secrets masked), its
// current addresses and its link.

#include "cli/commands/apply_plan.h"
#include "cli/commands/commands.h"
#include "cli/commands/serial_selection.h"
#include "cli/json_report.h"
#include "config/config_document.h"
#include "device/net_address.h"
#include "device/products.h"

using namespace Qt::StringLiterals;

namespace CD = ConfigDocument;

namespace {

// The summary of show for a device whose parameter area holds no document
// that can be read.
constexpr char NoConfiguration[] = "the device holds no valid configuration (its parameter area "
                                   "is blank or damaged)";

// Execute chooses the devices, Run reads one of them into its job's result, and Describe turns
// that result into the reading of the report. Run writes to its own job alone, so several devices
// can be read at the same time.
class TShow : public TDeviceCommand {
public:
    using TDeviceCommand::TDeviceCommand;

    TRunReport Execute(const QStringList& operands) override {
        const TSelection selection = Select(operands);
        const int jobs = Jobs();
        TTargetFinder finder(AnyDevice());
        const std::vector<TTarget> targets = Targets(finder, selection);
        // A serial number that TTargetFinder::Find cannot reach still yields a target with its
        // problem, so an unreachable device that was named is reported by itself and not by this
        // line.
        if (targets.empty())
            return Ended(ExitNoDevice, QStringLiteral("no device matched."));
        FRun.Form = TRunReport::TForm::Show;
        // --all that matches one device still counts as a fleet, since OneDevice asks how the
        // device was named and not how many were found.
        FRun.Counted = !selection.OneDevice();
        return Report(RunOn(targets, {}, jobs), targets);
    }

private:
    void Run(TJob& job) override {
        TJobResult& result = job.Result();
        TrevAviXML document;
        const QByteArray text = job.Service().ConfigText();
        // A blank or damaged area has no settings to show: the editor's
        // defaults are not the device's.
        const bool held = !text.isEmpty() && document.LoadFromText(text) == 0 &&
                          document.RootName() == QLatin1String(CD::Element::Root);
        // Without a readable document the settings stay empty, while the addresses and the link
        // below are still reported.
        if (held) {
            const TDocumentDevice device = DocumentDevice(job, document);
            result.Settings = DocumentSettingFields(SettingsFromDocument(document, device),
                                                    document, Shape(job, device.SessionPassword));
        }
        const DeviceAddressInfo& addresses = job.Service().AddressInfo();
        result.Addresses = QJsonObject{{JsonKey::Address, AddressText(addresses.Address)},
                                       {JsonKey::Netmask, AddressText(addresses.Netmask)},
                                       {JsonKey::Gateway, AddressText(addresses.Gateway)},
                                       {JsonKey::Mac, AddressText(addresses.MacAddress)},
                                       {JsonKey::Dhcp, addresses.UsesDhcp != 0}};
        // An empty object when the live values could not be read; that does not fail the command.
        result.Link = job.ReadLink();
        // Done even for a blank or damaged area, as the device itself was read. The summary alone
        // tells the two cases apart, and Describe passes on the addresses and link of both.
        result.State = TJobResult::TState::Done;
        result.Summary = held ? QStringLiteral("read") : QString::fromLatin1(NoConfiguration);
    }

    // What it read, of a device it could read; no notes.
    void Describe(const TTarget& target, const TJobResult& result,
                  TDeviceReport& device) const override {
        // A failed or skipped device gets no reading at all, so that empty settings and addresses
        // are not taken for what the device holds.
        if (result.State != TJobResult::TState::Done)
            return;
        // The product, the EAN and the firmware come from the target as it was found, not from the
        // job's result.
        const TVelm velm = target.Device.value_or(TVelm{});
        TDeviceReading reading;
        reading.Product = ProductName(velm.EanLow);
        reading.Ean = EanText(velm.EanHigh, velm.EanLow);
        reading.Firmware = FirmwareText(velm);
        reading.Settings = result.Settings;
        reading.Addresses = result.Addresses;
        reading.Link = result.Link;
        device.Reading = std::move(reading);
    }
};

} // namespace

const TCommandSpec& ShowCommand() {
    // The bounds admit any number of operands, as --all goes without serial numbers; that is why
    // there is no text for a wrong count.
    static const TCommandSpec spec{
        .Name = "show"_L1,
        .Operands = "SERIAL...|--all"_L1,
        .Options = SelectionOptions({{&Option::Jobs}}),
        .MinOperands = 0,
        .MaxOperands = INT_MAX,
        .OperandsProblem = {},
        .Help = {"each device's settings (secrets masked), addresses and"_L1, "link"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TShow>,
    };
    return spec;
}
