#include "report.h"

QString OutcomeWord(TDeviceOutcome outcome) {
    switch (outcome) {
    case TDeviceOutcome::Done:
        return QStringLiteral("done");
    case TDeviceOutcome::Skipped:
        return QStringLiteral("skipped");
    case TDeviceOutcome::Failed:
        break;
    }
    return QStringLiteral("failed");
}

TRunReport EndedRun(const QString& command, int code, const QString& error,
                    const QStringList& problems) {
    TRunReport report;
    report.Form = TRunReport::TForm::Ended;
    report.Command = command;
    report.ExitCode = code;
    report.Error = error;
    report.Problems = problems;
    return report;
}
