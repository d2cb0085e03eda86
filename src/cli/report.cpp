/*
 * Turns device outcomes into the words and totals of a report, and builds the report of a run that
 * ended early.
 */
#include "report.h"

QString OutcomeWord(TDeviceOutcome outcome) {
    switch (outcome) {
    case TDeviceOutcome::Done:
        return QStringLiteral("done");
    case TDeviceOutcome::Unchanged:
        return QStringLiteral("unchanged");
    case TDeviceOutcome::Skipped:
        return QStringLiteral("skipped");
    case TDeviceOutcome::Failed:
        // Leaves the switch for the return below it, so a value outside the enum reads as "failed"
        // too, never as a success.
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

// Counted afresh from Devices at each call, so the totals follow the list as it grows; an empty
// list gives all zeros.
TOutcomeCounts TRunReport::Counts() const {
    TOutcomeCounts counts;
    for (const TDeviceReport& device : Devices) {
        switch (device.Outcome) {
        case TDeviceOutcome::Done:
            ++counts.Done;
            break;
        case TDeviceOutcome::Unchanged:
            ++counts.Unchanged;
            break;
        case TDeviceOutcome::Failed:
            ++counts.Failed;
            break;
        case TDeviceOutcome::Skipped:
            ++counts.Skipped;
            break;
        }
    }
    return counts;
}
