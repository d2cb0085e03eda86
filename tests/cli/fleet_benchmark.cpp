// Applies one file to every device of a fleet world (norvel-devsim fleet) at
// several job counts, at the world's default timings unless told otherwise,
// and prints for each run its wall time, devices per second, CPU time and
// peak memory of norvelctl, and the ratio to the ideal: one device's time
// times the number of rounds the jobs need.
//
//   norvelctl-benchmark fleet [--sizes 500,2000] [--jobs 1,16,64] [--time-scale S]
//
// At the default timings one device takes about 6 s, so --jobs 1 at 2000
// devices takes hours; --time-scale shortens every device's times alike.

#include "fleet_benchmark.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

QString Bin(const QString& name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

struct TChild {
    int Code = -1;
    double WallSeconds = 0;
    double CpuSeconds = 0;
    long PeakKiB = 0;
    QByteArray Out;
};

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs a program to its end with the environment; its standard output, its
// own CPU time and peak memory (wait4 tells them of this one child only).
TChild Spawn(const QProcessEnvironment& environment, const QString& program,
             const QStringList& arguments) {
    TChild child;
    char outPath[] = "/tmp/norvelctl-benchmark-XXXXXX";
    const int out = mkstemp(outPath);
    if (out < 0)
        return child;
    unlink(outPath);

    std::vector<QByteArray> argumentBytes{program.toLocal8Bit()};
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environmentBytes;
    for (const QString& entry : environment.toStringList())
        environmentBytes.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t pid = 0;
    const double start = Now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        close(out);
        return child;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        close(out);
        return child;
    }
    child.WallSeconds = Now() - start;
    child.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    child.PeakKiB = usage.ru_maxrss;
    child.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile file;
    if (lseek(out, 0, SEEK_SET) == 0 && file.open(out, QIODevice::ReadOnly))
        child.Out = file.readAll();
    file.close();
    close(out);
    return child;
}

QList<int> Numbers(const QString& text) {
    QList<int> numbers;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const int number = part.toInt(); number > 0)
            numbers << number;
    return numbers;
}

// What an apply's JSON says of its devices: the count of each state, and the
// first summaries of the ones not done.
struct TOutcomes {
    QMap<QString, int> States;
    QStringList Problems;
};

TOutcomes Outcomes(const QByteArray& json) {
    TOutcomes outcomes;
    const QJsonArray devices =
        QJsonDocument::fromJson(json).object().value(QStringLiteral("devices")).toArray();
    for (const QJsonValue& value : devices) {
        const QJsonObject device = value.toObject();
        const QString state = device.value(QStringLiteral("outcome")).toString();
        ++outcomes.States[state];
        if (state != QLatin1String("done") && outcomes.Problems.size() < 5)
            outcomes.Problems << QStringLiteral("%1: %2")
                                     .arg(device.value(QStringLiteral("serial")).toInt())
                                     .arg(device.value(QStringLiteral("summary")).toString());
    }
    return outcomes;
}

// A world of the default devices and `size` fleet devices on USB: their
// serial numbers, none when it could not be made.
QStringList MakeFleet(const QProcessEnvironment& environment, int size, double timeScale) {
    if (Spawn(environment, Bin(QStringLiteral("norvel-devsim")), {QStringLiteral("reset")}).Code !=
        0)
        return {};
    if (timeScale != 1.0 && Spawn(environment, Bin(QStringLiteral("norvel-devsim")),
                                  {QStringLiteral("set"), QStringLiteral("world"),
                                   QStringLiteral("time_scale=%1").arg(timeScale)})
                                    .Code != 0)
        return {};
    const TChild fleet = Spawn(environment, Bin(QStringLiteral("norvel-devsim")),
                               {QStringLiteral("fleet"), QString::number(size)});
    static const QRegularExpression Range(QStringLiteral("serial numbers (\\d+) to (\\d+)"));
    const QRegularExpressionMatch match = Range.match(QString::fromUtf8(fleet.Out));
    if (fleet.Code != 0 || !match.hasMatch())
        return {};
    QStringList serials;
    for (uint serial = match.captured(1).toUInt(); serial <= match.captured(2).toUInt(); ++serial)
        serials << QString::number(serial);
    return serials;
}

// The file every device gets: the first fleet device's document on another
// network, so that every device is written.
bool MakeFile(const QProcessEnvironment& environment, const QString& serial, const QString& path) {
    if (Spawn(environment, Bin(QStringLiteral("norvelctl")),
              {QStringLiteral("export"), serial, path})
            .Code != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = file.readAll();
    file.close();
    if (!text.contains("ssid=\"NorvelLab\""))
        return false;
    text.replace("ssid=\"NorvelLab\"", "ssid=\"Fleet 7\"");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text);
    return true;
}

} // namespace

int RunFleetBenchmark(const QStringList& arguments) {
    QList<int> sizes{500, 2000};
    QList<int> jobCounts{1, 16, 64};
    double timeScale = 1.0;
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--sizes"))
            sizes = Numbers(arguments[i + 1]);
        else if (arguments[i] == QLatin1String("--jobs"))
            jobCounts = Numbers(arguments[i + 1]);
        else if (arguments[i] == QLatin1String("--time-scale"))
            timeScale = arguments[i + 1].toDouble();
        else
            return 2;
    }
    if (arguments.size() % 2 != 0 || sizes.isEmpty() || jobCounts.isEmpty() || timeScale <= 0)
        return 2;

    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    const QString home = folder.filePath(QStringLiteral("world"));
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NORVEL_DEVSIM_HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.filePath(QStringLiteral("state")));
    const QString file = folder.filePath(QStringLiteral("fleet.xml"));

    // A line at a time, so that a long run shows its rows as they come.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("norvelctl apply to fleet worlds (norvel-devsim fleet, USB), time scale %g\n",
                timeScale);
    std::printf("%7s %5s %10s %9s %9s %9s %8s %7s  %s\n", "devices", "jobs", "wall s", "dev/s",
                "cpu s", "peak MB", "ideal s", "ratio", "outcomes");
    bool met = true;
    for (const int size : sizes) {
        // One device's time, in a world of this size.
        QStringList serials = MakeFleet(environment, size, timeScale);
        if (serials.isEmpty() || !MakeFile(environment, serials.first(), file))
            return 2;
        const TChild one =
            Spawn(environment, Bin(QStringLiteral("norvelctl")),
                  {QStringLiteral("--json"), QStringLiteral("apply"), file, serials.first()});
        if (one.Code != 0)
            return 2;
        std::printf("%7d %5s %10.2f  (one device's time)\n", size, "-", one.WallSeconds);
        for (const int jobs : jobCounts) {
            serials = MakeFleet(environment, size, timeScale);
            if (serials.isEmpty())
                return 2;
            const TChild run =
                Spawn(environment, Bin(QStringLiteral("norvelctl")),
                      QStringList{QStringLiteral("--json"), QStringLiteral("apply"), file} +
                          serials + QStringList{QStringLiteral("--jobs"), QString::number(jobs)});
            const TOutcomes outcomes = Outcomes(run.Out);
            const int rounds = (size + jobs - 1) / jobs;
            const double ideal = one.WallSeconds * rounds;
            const double ratio = run.WallSeconds / ideal;
            QStringList states;
            for (auto state = outcomes.States.begin(); state != outcomes.States.end(); ++state)
                states << QStringLiteral("%1 %2").arg(state.value()).arg(state.key());
            std::printf("%7d %5d %10.2f %9.2f %9.2f %9.1f %8.1f %7.2f  %s (exit %d)\n", size, jobs,
                        run.WallSeconds, size / run.WallSeconds, run.CpuSeconds,
                        double(run.PeakKiB) / 1024.0, ideal, ratio,
                        qPrintable(states.join(QStringLiteral(", "))), run.Code);
            for (const QString& problem : outcomes.Problems)
                std::printf("          %s\n", qPrintable(problem));
            const bool allDone =
                run.Code == 0 && outcomes.States.value(QStringLiteral("done")) == size;
            met = met && allDone;
            if (size == 2000 && jobs == 64) {
                std::printf("          target: within 1.3x of the ideal: %s; peak under 100 MB: "
                            "%s\n",
                            ratio <= 1.3 ? "met" : "missed",
                            run.PeakKiB < 100 * 1024 ? "met" : "missed");
                met = met && ratio <= 1.3 && run.PeakKiB < 100 * 1024;
            }
        }
    }
    return met ? 0 : 1;
}
