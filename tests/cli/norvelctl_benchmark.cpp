// Prints how long norvelctl takes to apply one file to every wireless device
// of the default world, one device at a time and four at a time, at the
// world's default timings. The four-at-a-time run is to take at most 0.4 of
// the other; the exit code says whether it did. "norvelctl-benchmark fleet"
// measures fleet worlds instead (see fleet_benchmark.cpp).

#include "fleet_benchmark.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Times the same apply twice, with one job and with four, and turns the ratio of the two times
// into the exit code. main() gives the tools a world and a runtime folder in temporary folders and
// resets the world before each run, so that both start from the same state. The file to apply is
// made once, in the first round, from an export of 10001. Exit code 0 means that the target was
// met, 1 that it was missed or an apply failed, and 2 that the preparation failed.
const QStringList WirelessDevices = {QStringLiteral("10001"), QStringLiteral("10002"),
                                     QStringLiteral("10004"), QStringLiteral("10006"),
                                     QStringLiteral("10009"), QStringLiteral("10011")};

// The tools are looked for beside the benchmark itself. applicationDirPath() needs the application
// object, so this works only after main() has made it.
QString Bin(const QString& name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// Runs a program to its end; its exit code, -1 when it did not run.
int Run(const QProcessEnvironment& environment, const QString& program,
        const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // Errors of the tools go straight to the terminal; only standard output is captured.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(Bin(program), arguments);
    // False when the program did not start, too, and after ten minutes. A child that still runs
    // then is killed when process is destroyed. A crash also gives -1.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (const QStringList arguments = application.arguments();
        arguments.size() > 1 && arguments[1] == QLatin1String("fleet"))
        return RunFleetBenchmark(arguments.mid(2));
    QTemporaryDir home;
    QTemporaryDir runtime;
    if (!home.isValid() || !runtime.isValid())
        return 2;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NORVEL_DEVSIM_HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const QString file = home.filePath(QStringLiteral("fleet.xml"));
    const QString passwords = home.filePath(QStringLiteral("passwords"));
    QFile passwordFile(passwords);
    // The tool refuses a password file that others may read.
    if (!passwordFile.open(QIODevice::WriteOnly) ||
        !passwordFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return 2;
    passwordFile.write("10002 norvel\n");
    passwordFile.close();

    std::printf("norvelctl apply to %lld wireless devices of the default world, default "
                "timings\n",
                static_cast<long long>(WirelessDevices.size()));
    double seconds[2] = {};
    const int jobs[2] = {1, 4};
    for (int run = 0; run < 2; ++run) {
        if (Run(environment, QStringLiteral("norvel-devsim"), {QStringLiteral("reset")}) != 0)
            return 2;
        if (run == 0) {
            // The file: 10001's configuration on another network.
            if (Run(environment, QStringLiteral("norvelctl"),
                    {QStringLiteral("export"), QStringLiteral("10001"), file}) != 0)
                return 2;
            QFile exported(file);
            if (!exported.open(QIODevice::ReadOnly))
                return 2;
            QByteArray text = exported.readAll();
            exported.close();
            text.replace("ssid=\"NorvelLab\"", "ssid=\"Bench 12\"");
            if (!exported.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 2;
            exported.write(text);
            exported.close();
        }
        QElapsedTimer timer;
        timer.start();
        QByteArray output;
        const int code =
            Run(environment, QStringLiteral("norvelctl"),
                QStringList{QStringLiteral("apply"), file} + WirelessDevices +
                    QStringList{QStringLiteral("--any-device"), QStringLiteral("--password-file"),
                                passwords, QStringLiteral("--jobs"), QString::number(jobs[run])},
                &output);
        seconds[run] = double(timer.nsecsElapsed()) / 1e9;
        std::printf("  --jobs %d: %6.2f s (exit %d)\n", jobs[run], seconds[run], code);
        if (code != 0) {
            std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
            return 1;
        }
    }
    std::printf("  one device at a time: %.2f s each\n",
                seconds[0] / double(WirelessDevices.size()));
    const double ratio = seconds[1] / seconds[0];
    std::printf("  ratio: %.2f (target at most 0.40): %s\n", ratio,
                ratio <= 0.4 ? "met" : "missed");
    return ratio <= 0.4 ? 0 : 1;
}
