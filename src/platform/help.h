#pragma once

#include <QString>

#include <functional>

namespace Platform {

// Opens the program's help at the topic of a help context. The program's
// help window shows it once installed (SetHelpPresenter); without one the
// topic's file goes to the desktop's opener.
void ShowHelp(const QString& helpFile, int context);
// The same for a topic named by its file ("history.html").
void ShowHelpTopic(const QString& topic);

// The contents page of the program's help, which ships beside the program:
// share/norvel-config/help above the folder of its executable.
QString ApplicationHelpFile();
QString HelpFolder();

// The topic file of a help context; the contents for one without a topic.
QString HelpTopicFile(int context);

using HelpPresenter = std::function<void(const QString& topic)>;
void SetHelpPresenter(HelpPresenter presenter);

} // namespace Platform
