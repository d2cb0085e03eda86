// list: every device of the maker on a channel, opened for its link where it
// can be; with --lan also the devices that only stand on the network. A
// device that a rule refuses is attached all the same: it is listed, with the
// reason, and not opened.

#include "cli/commands/commands.h"
#include "device/api/revavi_api.h"
#include "device/channel_facts.h"
#include "device/device_libraries.h"
#include "device/device_snapshot.h"
#include "device/net_address.h"
#include "device/products.h"

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// A device on a channel, with its link when it was opened, else why not.
TListedDevice OnChannel(const TChannelFacts& facts, const TTarget& target, const TJobResult& link) {
    TListedDevice device;
    device.Serial = facts.SerialNumber;
    device.Product = ProductName(facts.EanLow);
    device.Ean = EanText(facts.EanHigh, facts.EanLow);
    if (target.Device)
        device.Firmware = FirmwareText(*target.Device);
    TReachedBy reached;
    reached.Channel = facts.Channel;
    if (facts.IsRemote()) {
        reached.Way = TReachedBy::TWay::Network;
        reached.HostName = facts.RemoteHostName;
    } else {
        reached.Way = TReachedBy::TWay::Usb;
        reached.UsbPort = qint64(facts.UsbPort);
    }
    device.Reached.push_back(reached);
    if (link.State == TJobResult::TState::Done) {
        device.Link = link.Link;
    } else if (target.Refused) {
        device.NotOpened = target.Problem;
        device.Refused = true;
    } else {
        device.NotOpened = link.Summary;
    }
    return device;
}

// The devices that discovery found on the LAN: a way more to one listed
// already, else a device of their own, not connected.
void AddLanDevices(const TDeviceSnapshot& snapshot, std::vector<TListedDevice>& listed) {
    std::map<std::uint32_t, size_t> index;
    for (size_t i = 0; i < listed.size(); ++i)
        index[listed[i].Serial] = i;
    for (int r = 0; r < snapshot.Count(); ++r) {
        const RemoteDeviceInfo& record = snapshot.RemoteDevices[size_t(r)];
        if (!(record.PresenceFlags() & PRESENCE_ANSWERED))
            continue;
        TReachedBy lan;
        lan.Way = TReachedBy::TWay::Lan;
        lan.Address = AddressText(record.Address());
        lan.HostName = QString::fromLatin1(record.HostName());
        lan.DeviceName = QString::fromLatin1(record.DeviceName());
        const QString usage = UsageStateText(record.UsageState());
        const auto known = index.find(record.SerialNumber());
        if (known != index.end()) {
            TListedDevice& device = listed[known->second];
            device.Reached.push_back(lan);
            device.Usage = usage;
            continue;
        }
        TListedDevice device;
        device.Serial = record.SerialNumber();
        device.Product = ProductName(record.EanLow());
        device.Ean = EanText(MakerEanHigh, record.EanLow());
        device.Reached.push_back(lan);
        device.Usage = usage;
        device.NotOpened = QStringLiteral("it is only on the LAN; list does not connect to it");
        listed.push_back(std::move(device));
    }
}

class TList : public TDeviceCommand {
public:
    using TDeviceCommand::TDeviceCommand;

    TRunReport Execute(const QStringList&) override {
        const int jobs = Jobs();
        RefreshBusDriver();
        const std::vector<TChannelFacts> channels = DeviceChannels();
        std::vector<TTarget> targets;
        targets.reserve(channels.size());
        for (const TChannelFacts& facts : channels)
            targets.push_back(TTargetFinder::FromChannel(facts, AnyDevice()));
        TDeviceSnapshot snapshot;
        if (IsSet(Option::Lan))
            DiscoverDevices(snapshot);

        FRun.Form = TRunReport::TForm::List;
        const std::vector<TJobResult> links = RunOn(targets, {}, jobs);

        TRunReport report = FRun;
        report.Command = Name();
        for (size_t i = 0; i < targets.size(); ++i)
            report.Listed.push_back(OnChannel(channels[i], targets[i], links[i]));
        AddLanDevices(snapshot, report.Listed);
        report.ExitCode = report.Listed.empty() ? ExitNoDevice : ExitDone;
        return report;
    }

private:
    void Run(TJob& job) override {
        job.Result().Link = job.ReadLink();
        job.Result().State = TJobResult::TState::Done;
    }
};

} // namespace

const TCommandSpec& ListCommand() {
    static const TCommandSpec spec{
        .Name = "list"_L1,
        .Operands = {},
        .Options = {{&Option::Lan}, {&Option::Jobs}},
        .MinOperands = 0,
        .MaxOperands = 0,
        .OperandsProblem = "list takes no operands."_L1,
        .Help = {"the devices reachable now"_L1},
        .NeedsDevices = true,
        .Make = MakeCommand<TList>,
    };
    return spec;
}
