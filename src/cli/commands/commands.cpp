/*
 * Builds the list of command tables once, on the first call, and looks names up in it by linear
 * search. The match is exact and case-sensitive; an unknown name gives nullptr, which callers must
 * test.
 */
#include "commands.h"

#include <algorithm>

const std::vector<const TCommandSpec*>& Commands() {
    static const std::vector<const TCommandSpec*> commands{
        &ListCommand(),         &ShowCommand(),    &ExportCommand(),  &DiffCommand(),
        &ApplyCommand(),        &ResetCommand(),   &HistoryCommand(), &RestoreCommand(),
        &RequestResetCommand(), &MonitorCommand(),
    };
    return commands;
}

const TCommandSpec* FindCommand(const QString& name) {
    const auto& commands = Commands();
    const auto found =
        std::find_if(commands.begin(), commands.end(),
                     [&name](const TCommandSpec* spec) { return spec->Name == name; });
    return found == commands.end() ? nullptr : *found;
}
