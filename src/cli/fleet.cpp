/*
 * Finds the devices a command works on and runs one job for each usable one on a pool of threads.
 * TTargetFinder looks at the existing channels first and asks for network connections for the
 * rest; what keeps a device from being used travels in its target. RunJobs turns targets into
 * results, and each TJob hands itself to its device service, so that questions are answered by
 * fixed rules and messages are collected. Change scopes and the signal handler share atomics that
 * decide whether an interrupt ends the process or lets started work finish.
 */
#include "fleet.h"

#include "core/escaped_text.h"
#include "core/message_box.h"
#include "device/api/revavi_api.h"
#include "device/channel_facts.h"
#include "device/device_libraries.h"
#include "device/eligibility.h"
#include "device/net_address.h"
#include "device/products.h"
#include "device/velm_exceptions.h"
#include "platform/clock.h"
#include "platform/read_file.h"
#include "status/live_status.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <csignal>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A password file of a large fleet: "SERIAL PASSWORD" lines of some 50 bytes
// for twenty thousand devices.
constexpr qint64 MaxPasswordFileBytes = qint64(1) << 20;

// Set by the handler and polled through Interrupted, both while connections are awaited and before
// each job starts.
std::atomic<bool> InterruptFlag{false};
// Devices being written, erased or restored now, and whether any has been:
// their outcomes must be reported before the command ends.
std::atomic<int> DevicesBeingChanged{0};
std::atomic<bool> AnyDeviceChanged{false};
// An atomic with a hidden lock could block forever in the handler if the signal struck the thread
// that holds that lock.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The exit code follows the shell's custom of 128 plus the signal: SIGINT is 2, so Ctrl+C gives
// 130.
extern "C" void OnInterrupt(int signal) {
    // Only what a signal handler may do: lock-free atomics, write and _exit.
    if (DevicesBeingChanged.load() == 0 && !AnyDeviceChanged.load()) {
        // Nothing has changed on any device: nothing to finish, nothing to
        // report. The command ends at once, wherever it waits.
        static constexpr char Message[] = "\nnorvelctl: interrupted\n";
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, Message, sizeof Message - 1);
        ::_exit(128 + signal);
    }
    // The exchange lets one signal print the message; further ones neither repeat it nor cut the
    // work short.
    if (!InterruptFlag.exchange(true)) {
        static constexpr char Message[] =
            "\nnorvelctl: interrupted; the devices being written are finished first\n";
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, Message, sizeof Message - 1);
    }
}

// The job whose boxes the current thread shows.
thread_local TJob* CurrentJob = nullptr;

// A box's text on one line.
QString OneLine(const QString& text) {
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.simplified();
}

// Why the selection's rules refuse the device on a channel; empty when none
// does.
QString RefusalOf(const TChannelFacts& facts, const TVelm& device, bool anyDevice) {
    return RefusalText(facts.EanHigh, facts.EanLow, facts.IsRemote(), anyDevice, &device)
        .value_or(QString());
}

} // namespace

TTargetFinder::~TTargetFinder() {
    // The connections this command asked for go again.
    FFinder.WithdrawRequests();
}

void DiscoverDevices(TDeviceSnapshot& snapshot) {
    snapshot.Keep(TDeviceFinder::Discover({}).Devices);
}

void TTargetFinder::Discover() {
    if (FDiscovered)
        return;
    // Set before the search, so a finder searches at most once. ReachOnLan keeps pointers into the
    // snapshot, which a second search could replace.
    FDiscovered = true;
    DiscoverDevices(FSnapshot);
}

TTarget TTargetFinder::FromChannel(const TChannelFacts& facts, bool anyDevice) {
    TTarget target;
    target.Serial = facts.SerialNumber;
    const std::optional<TVelm> device = ReadChannelDevice(facts.Channel);
    if (!device) {
        target.Problem = QStringLiteral("its channel cannot be used");
        return target;
    }
    // The number read from the device replaces the one of the channel, which served to name the
    // device in case the read failed.
    target.Serial = std::uint32_t(device->SerialNumber);
    target.Device = device;
    target.Problem = RefusalOf(facts, *device, anyDevice);
    // Refused marks a device ruled out by the selection's rules; a channel that cannot be used has
    // a problem but is not refused.
    target.Refused = !target.Problem.isEmpty();
    return target;
}

// targets[i] belongs to serials[i] throughout. A device with a channel is settled at once; the
// indexes of the others are collected so that they share one search and one wait.
std::vector<TTarget> TTargetFinder::Find(const std::vector<std::uint32_t>& serials) {
    std::vector<TTarget> targets(serials.size());
    const std::vector<TChannelFacts> channels = DeviceChannels();
    std::vector<size_t> onLan;
    for (size_t i = 0; i < serials.size(); ++i) {
        const auto facts =
            std::find_if(channels.begin(), channels.end(), [&](const TChannelFacts& channel) {
                return channel.SerialNumber == serials[i];
            });
        if (facts != channels.end()) {
            targets[i] = FromChannel(*facts, FAnyDevice);
            continue;
        }
        targets[i].Serial = serials[i];
        onLan.push_back(i);
    }
    ReachOnLan(targets, onLan);
    return targets;
}

void TTargetFinder::ReachOnLan(std::vector<TTarget>& targets, const std::vector<size_t>& onLan) {
    if (onLan.empty())
        return;
    Discover();
    // A fleet's serial numbers are looked up in one pass, not one search of
    // every record each.
    QHash<std::uint32_t, RemoteDeviceInfo*> records;
    // Inserting replaces an earlier entry of the same key, so walking backwards lets the first
    // record win: with one serial number at 0 and 3, record 3 goes in and record 0 replaces it.
    for (int r = FSnapshot.Count() - 1; r >= 0; --r)
        records.insert(FSnapshot.RemoteDevices[size_t(r)].SerialNumber(),
                       &FSnapshot.RemoteDevices[size_t(r)]);
    // Parallel lists: awaited[k] is the target that requested[k] is meant for. A device that fails
    // one of the checks below gets its problem instead and enters neither.
    std::vector<size_t> awaited;
    std::vector<RemoteDeviceInfo*> requested;
    for (const size_t i : onLan) {
        // A free device is asked for.
        RemoteDeviceInfo* record = records.value(targets[i].Serial);
        if (!record) {
            targets[i].Missing = true;
            targets[i].Problem = QStringLiteral("no device with this serial number was found");
        } else if (!(record->PresenceFlags() & PRESENCE_ANSWERED)) {
            targets[i].Problem = QStringLiteral("it does not answer on the network");
        } else if (std::optional<QString> refusal =
                       RefusalText(MakerEanHigh, record->EanLow(), true, FAnyDevice)) {
            targets[i].Problem = *refusal;
            targets[i].Refused = true;
        } else if (record->UsageState() != USAGE_FREE) {
            targets[i].Problem = QStringLiteral("it is on the network but not free (%1)")
                                     .arg(UsageStateText(record->UsageState()));
        } else {
            awaited.push_back(i);
            requested.push_back(record);
        }
    }
    if (awaited.empty())
        return;

    // The finder keeps the requests of earlier calls, so this call's own begin here: after two
    // older ones, k = 0 reads request 2.
    const size_t first = FFinder.Requests().size();
    FFinder.RequestConnections(requested);
    // Interrupted is handed over as the condition to stop waiting, so a request can come back
    // still undecided.
    FFinder.AwaitConnections(Interrupted);
    for (size_t k = 0; k < awaited.size(); ++k) {
        TTarget& target = targets[awaited[k]];
        const TConnectionRequest& request = FFinder.Requests()[first + k];
        switch (request.State) {
        case TConnectState::Connected:
            // This replaces the whole target, which is why the record is attached after the
            // switch; set earlier, it would be lost.
            target = FromChannel(*request.Channel, FAnyDevice);
            break;
        case TConnectState::TimedOut:
            target.Problem =
                QStringLiteral("the network connection to it did not come up within 20 s");
            break;
        // Gets no problem text, just the mark: RunJobs then reports the device as skipped and not
        // as failed.
        case TConnectState::Awaiting:
            target.Interrupted = true;
            break;
        }
        // Each connected device keeps its record: renewing the connection
        // after a restart needs it.
        if (RemoteDeviceInfo* record = records.value(target.Serial))
            target.Record = *record;
    }
}

std::vector<TTarget> TTargetFinder::All(const QString& productEan, bool lan) {
    // Stays empty when the given number cannot be parsed. The matcher below then accepts nothing,
    // so a mistyped product selects no device rather than every one.
    std::optional<TProductNumber> product;
    if (!productEan.isEmpty())
        product = ParseProductNumber(productEan);
    const auto matches = [&](std::uint32_t eanHigh, std::uint32_t eanLow) {
        return productEan.isEmpty() ||
               (product && eanHigh == product->EanHigh && eanLow == product->EanLow);
    };
    std::vector<TTarget> targets;
    QSet<std::uint32_t> onChannel;
    for (const TChannelFacts& facts : DeviceChannels()) {
        // Noted before the product is compared, so the pass over the network skips a device that
        // has a channel whether or not it matched.
        onChannel.insert(facts.SerialNumber);
        if (matches(facts.EanHigh, facts.EanLow))
            targets.push_back(FromChannel(facts, FAnyDevice));
    }
    if (!lan)
        return targets;
    Discover();
    std::vector<size_t> onLan;
    for (int r = 0; r < FSnapshot.Count(); ++r) {
        const RemoteDeviceInfo& record = FSnapshot.RemoteDevices[size_t(r)];
        // Discovery reports the product of the maker's devices by its low
        // word; one that does not answer now is not reachable now.
        if (!(record.PresenceFlags() & PRESENCE_ANSWERED) ||
            onChannel.contains(record.SerialNumber()) || !matches(MakerEanHigh, record.EanLow()))
            continue;
        // Also keeps a second record of the same serial number from adding a second target.
        onChannel.insert(record.SerialNumber());
        TTarget target;
        target.Serial = record.SerialNumber();
        // The size before push_back is the index the new target gets: with three targets present
        // it is 3.
        onLan.push_back(targets.size());
        targets.push_back(target);
    }
    ReachOnLan(targets, onLan);
    return targets;
}

bool TPasswords::Load(const QString& file, QString& problem) {
    // Read before the file, so it remains the fallback for devices the file does not list; a file
    // with one password alone replaces it.
    FDefault = QString::fromLocal8Bit(qgetenv("NORVEL_PASSWORD"));
    if (file.isEmpty())
        return true;
    QString openProblem;
    const int fd = Platform::OpenForReading(file, Platform::TLinks::Follow, &openProblem);
    if (fd < 0) {
        problem = QStringLiteral("The password file %1 %2.").arg(file, openProblem);
        return false;
    }
    // As ssh does with a private key: a file that others may read (or
    // change) is not taken.
    struct stat status {};
    // The mask 077 covers the rights of group and others: mode 0640 leaves 040 and is refused,
    // 0600 leaves 0. The mode is taken from the open descriptor, so it belongs to the very file
    // that is read below.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0) {
        ::close(fd);
        problem = QStringLiteral("The password file %1 has mode %2: others may read it. Make it "
                                 "yours alone (chmod 600 %1) and run the command again.")
                      .arg(file, QString::asprintf("%04o", unsigned(status.st_mode & 07777)));
        return false;
    }
    const Platform::TFileRead read = Platform::ReadRegularFile(fd, MaxPasswordFileBytes);
    ::close(fd);
    if (!read.Ok()) {
        problem = QStringLiteral("The password file %1 %2.").arg(file, read.Problem);
        return false;
    }
    QString text = QString::fromUtf8(read.Bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Lines are kept untrimmed, since blanks at either end may belong to a password; trimming
    // serves just to drop blank lines.
    QStringList used;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            used << line;
    // One line alone is the password of every device; a password may hold
    // blanks, so only a line "SERIAL PASSWORD" of several is split.
    if (used.size() == 1 &&
        !QRegularExpression(QStringLiteral("^\\d+ ")).match(used[0]).hasMatch()) {
        // Reached by a line such as "my secret". A lone "10001 secret" starts with digits and a
        // blank, so it is read below as the password of device 10001.
        FDefault = used[0];
        return true;
    }
    // A file of blank lines alone leaves nothing to do here, and the default from the environment
    // stands.
    for (const QString& line : used) {
        // The first blank is the border, so "10001 my pass" gives the password "my pass". Without
        // a blank, left(-1) returns the whole line, which may be a valid number; hence the
        // separate test for blank < 0.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        bool ok = false;
        const std::uint32_t serial = line.left(blank).toUInt(&ok);
        if (blank < 0 || !ok) {
            problem = QStringLiteral("The password file %1 has a line that is not "
                                     "\"SERIAL PASSWORD\".")
                          .arg(file);
            return false;
        }
        // A later line for the same serial number replaces the earlier one.
        FBySerial.insert(serial, line.mid(blank + 1));
    }
    return true;
}

QString TPasswords::For(std::uint32_t serial) const {
    return FBySerial.value(serial, FDefault);
}

// The service gets the job itself as the one to ask and tell, so its questions, messages and
// progress come back to the methods below.
TJob::TJob(const TTarget& target, const QString& password, const TJobAnswers& answers,
           const std::function<void(const QString&)>& progress)
    : FService(FOptions, FSnapshot, *this), FTarget(target), FPassword(password), FAnswers(answers),
      FProgressLine(progress) {
    FResult.Serial = target.Serial;
    // A restart renews the connection to a device reached over the network;
    // the job knows only its own record, so only its own is renewed.
    if (target.Record)
        FSnapshot.Keep({*target.Record});
}

TJob::~TJob() {
    FService.Disconnect();
}

bool TJob::Connect() {
    if (!FTarget.Device || !FTarget.Problem.isEmpty()) {
        Fail(FTarget.Outcome());
        return false;
    }
    FService.Device() = *FTarget.Device;
    // Has to follow the assignment of the whole device, which would overwrite the password.
    FService.Device().Password = FPassword;
    try {
        const TDeviceService::TConnectOutcome outcome = FService.OpenAndRead();
        if (outcome.Result != TDeviceService::TConnectOutcome::Read) {
            Fail(outcome.Failure ? FailureLine(*outcome.Failure)
                                 : QStringLiteral("it could not be opened and read"));
            return false;
        }
    } catch (const TVelmPasswordException&) {
        // The same exception covers a password that was not given and one that was wrong; whether
        // the job had one decides which advice is shown.
        Fail(FPassword.isEmpty() ? QStringLiteral("the device wants a password; give it with "
                                                  "--password-file or NORVEL_PASSWORD")
                                 : QStringLiteral("the device refused the password"));
        return false;
    }
    return true;
}

// An empty object means that the live values could not be read. The state goes in both as text and
// as the device's number; the speed is added for a connected device alone.
QJsonObject TJob::ReadLink() {
    QJsonObject link;
    if (!FService.ReadLive())
        return link;
    const LiveLinkInfo& live = FService.LiveInfo();
    const QString state = ConnectionStateText(live.NetworkState);
    link.insert(QStringLiteral("state"), state);
    link.insert(QStringLiteral("state_code"), live.NetworkState);
    if (state == QLatin1String("Connected"))
        link.insert(QStringLiteral("speed"), ConnectionSpeedText(live.TxRate, live.RxRate));
    // Ethernet devices report no radio.
    if (ProductGroup(FService.Device().EanLow) != GroupD) {
        link.insert(QStringLiteral("rssi_dbm"), live.Rssi);
        link.insert(QStringLiteral("radio_channel"), live.RadioChannel);
    }
    return link;
}

// Replaces the state and the summary but keeps the messages and changes gathered so far.
void TJob::Fail(const QString& summary) {
    FResult.State = TJobResult::TState::Failed;
    FResult.Summary = summary;
}

void TJob::SetProgress(const QString& text) {
    FProgress = text;
    // Blank text is stored but not shown. The serial number in front tells apart the lines of jobs
    // that run at the same time.
    if (!text.trimmed().isEmpty() && FProgressLine)
        FProgressLine(QStringLiteral("%1: %2").arg(FResult.Serial).arg(text.trimmed()));
}

QString TJob::WhyNotWritten(const TDeviceService::TWriteOutcome& outcome) const {
    if (outcome.Failure)
        return FailureLine(*outcome.Failure);
    // The check's lines count as the reason only for a refused write, and the last of them stands
    // for the whole; the full list is already among the messages.
    if (outcome.Result == TDeviceService::TWriteResult::Refused && !FCheckLines.isEmpty())
        return FCheckLines.last();
    return QString();
}

void TJob::ShowCheckResult(const QStringList& lines) {
    // Holds the lines of the latest check for WhyNotWritten, while the result's messages keep
    // adding up.
    FCheckLines = PlainLines(lines);
    FResult.Messages << FCheckLines;
}

bool TJob::AcceptUnknownProduct(const QString& question) {
    FResult.Messages << OneLine(question);
    // Answered with yes without asking; the finder has already applied the selection's product
    // rules to the target. The question stays in the messages.
    return true;
}

bool TJob::ConfirmFactoryReset(TResetRequest, const QString& question) {
    FResult.Messages << OneLine(question);
    // Only with the command's consent.
    return FAnswers.ConfirmReset;
}

bool TJob::RestartAfterRemoval(const QString& question) {
    FResult.Messages << OneLine(question);
    // Answered with no for every device, with the question kept in the messages so that the user
    // learns of it.
    return false;
}

void TJob::Tell(TMessageKind, const QString& text) {
    FResult.Messages << OneLine(text);
}

void TJob::TellFailure(const TDeviceFailure& failure) {
    FResult.Messages << OneLine(failure.Text);
}

bool Interrupted() {
    return InterruptFlag.load();
}

void InstallInterruptHandler() {
    struct sigaction action {};
    // The flags stay zero, without SA_RESTART, so a blocking call that a signal breaks into can
    // return early and its caller can look at the flag.
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // A dropped ssh session hangs up: the same as Ctrl+C, so that a device
    // being written is still restarted.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// The count of devices being changed is left alone, as each scope takes back its own share.
void ResetInterruptForTesting() {
    InterruptFlag.store(false);
    AnyDeviceChanged.store(false);
}

TDeviceChangeScope::TDeviceChangeScope() {
    // Stays set after the scope ends, so a later interrupt still lets the outcome be reported; the
    // destructor lowers just the count.
    AnyDeviceChanged.store(true);
    DevicesBeingChanged.fetch_add(1);
}

TDeviceChangeScope::~TDeviceChangeScope() {
    DevicesBeingChanged.fetch_sub(1);
}

// Replaces message boxes for the whole process: nobody can press a button, so each box is recorded
// or printed and gets the answer of a dismissed one.
void InstallCommandLineBoxes(std::function<void(const QString&)> unowned) {
    static std::mutex unownedMutex;
    MessageBox::SetPresenter([unowned = std::move(unowned)](MessageBox::Kind kind,
                                                            const QString& text,
                                                            MessageBox::Buttons buttons, QObject*,
                                                            std::optional<MessageBox::Result>) {
        // The pointer belongs to the thread, so a box lands in the job that this thread is
        // running; a box from a thread without a job goes to unowned, one call at a time.
        if (TJob* job = CurrentJob) {
            job->Result().Messages << OneLine(text);
            return MessageBox::DismissAnswer(buttons);
        }
        const std::lock_guard lock(unownedMutex);
        const QString title = MessageBox::TitleFor(kind);
        // A box may quote a file's text, which brings no control character
        // to the terminal.
        unowned(EscapeControls((title.isEmpty() ? QString() : title + QStringLiteral(": ")) +
                               OneLine(text)));
        return MessageBox::DismissAnswer(buttons);
    });
}

std::vector<TJobResult> RunJobs(const std::vector<TTarget>& targets, const TPasswords& passwords,
                                const TJobAnswers& answers, int threads,
                                const std::function<void(const QString&)>& progress,
                                const TJobWork& work, const TJobFinished& finished) {
    // Sized before the threads start, so each worker writes its own element without a lock, and
    // the results keep the order of the targets whichever job ends first.
    std::vector<TJobResult> results(targets.size());
    const auto tell = [&](size_t i) {
        // Runs on the worker's thread without a lock, so the callback must cope with calls from
        // several threads at once.
        if (finished)
            finished(i, results[i]);
    };
    std::atomic<size_t> next{0};
    const auto worker = [&] {
        for (;;) {
            // Each index goes to exactly one worker, and a worker that finishes early simply takes
            // the next.
            const size_t i = next.fetch_add(1);
            if (i >= targets.size())
                return;
            TJobResult& result = results[i];
            result.Serial = targets[i].Serial;
            // Checked anew for each target. After an interrupt the remaining ones still pass
            // through here, so each gets a result and its call of finished.
            if (Interrupted() || targets[i].Interrupted) {
                result.State = TJobResult::TState::Skipped;
                result.Summary = QStringLiteral("not started: interrupted");
                tell(i);
                continue;
            }
            if (!targets[i].Problem.isEmpty() || !targets[i].Device) {
                result.Summary = targets[i].Outcome();
                tell(i);
                continue;
            }
            TJob job(targets[i], passwords.For(targets[i].Serial), answers, progress);
            CurrentJob = &job;
            try {
                // An exception that left a worker thread would end the whole process; caught here,
                // it fails this one device and the others go on.
                work(job);
            } catch (const std::exception& error) {
                job.Fail(QString::fromUtf8(error.what()));
            }
            // The session goes with the job, its boxes still its own.
            result = job.Result();
            // Cleared before the job is destroyed, so that a later box on this thread does not
            // reach a dead job.
            CurrentJob = nullptr;
            tell(i);
        }
    };
    // Eight threads for three targets make three; no target at all still makes one worker, which
    // returns at once.
    const int count = std::max(1, std::min<int>(threads, int(targets.size())));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is a worker too. With a count of 1 no thread is made
    // and the jobs run one after the other.
    for (int t = 1; t < count; ++t)
        pool.emplace_back(worker);
    worker();
    // The workers use this function's locals by reference, so all must have ended before it
    // returns.
    for (std::thread& thread : pool)
        thread.join();
    return results;
}

QString FailureLine(const TDeviceFailure& failure) {
    return OneLine(failure.Text);
}

QStringList PlainLines(const QStringList& html) {
    // The check's lines are simple: tags, a few entities, text.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QStringList lines;
    for (const QString& line : html) {
        QString text = line;
        // Tags go before entities are decoded: "&lt;b&gt;" stands for the visible text "<b>",
        // which would be removed as a tag if decoded first.
        text.remove(tags);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&quot;"), QLatin1String("\""));
        text.replace(QLatin1String("&#39;"), QLatin1String("'"));
        // Decoded last, so that "&amp;lt;" becomes "&lt;" as written and is not decoded a second
        // time to "<".
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        text = text.simplified();
        // A line of nothing but tags is dropped, so the last line that WhyNotWritten takes has
        // text.
        if (!text.isEmpty())
            lines << text;
    }
    return lines;
}
