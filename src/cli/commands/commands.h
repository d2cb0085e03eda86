#pragma once

// The commands of norvelctl, in the order --help lists them. Each is
// declared in its own file.

#include "cli/commands/command.h"

#include <vector>

const TCommandSpec& ListCommand();
const TCommandSpec& ShowCommand();
const TCommandSpec& ExportCommand();
const TCommandSpec& DiffCommand();
const TCommandSpec& ApplyCommand();
const TCommandSpec& ResetCommand();
const TCommandSpec& HistoryCommand();
const TCommandSpec& RestoreCommand();
const TCommandSpec& RequestResetCommand();
const TCommandSpec& MonitorCommand();

// Every command; the one of a name, or none.
const std::vector<const TCommandSpec*>& Commands();
const TCommandSpec* FindCommand(const QString& name);
