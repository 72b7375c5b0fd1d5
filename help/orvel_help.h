// Help for every program and module of a process, in one help window: a help file of the system
// ("orvel.hlp", a module's "ORVELFX.HLP" beside it, devinfo's "BRANTEL.HLP") and a context number
// name a page of the help folder found for that file (help_library.h). The effect modules link
// this library as the editor does, so a module's help opens in the editor's window.
#pragma once

#include <QString>

#include "orvel_export.h"

class QAbstractButton;
class QWidget;

namespace orvel::help {

class HelpWindow;

// Shows the page of (helpFile, context) in the process's help window, context 0 its contents,
// and brings the window up; owner is the window asking (a modal dialog keeps the help usable).
// A missing help folder or a context no page answers is said in a message box; false then.
ORVEL_EXPORT bool showHelp(const QString &helpFile, int context, QWidget *owner = nullptr);

// F1 anywhere in window (a dialog) opens this topic. The innermost window with a topic wins; F1
// where none has one goes on to the program's own keys.
ORVEL_EXPORT void setHelpTopic(QWidget *window, const QString &helpFile, int context);

// The button opens the topic, and F1 in its window does the same.
ORVEL_EXPORT void connectHelpButton(QAbstractButton *button, const QString &helpFile, int context);

// The process's help window; null until help was first shown.
ORVEL_EXPORT HelpWindow *helpWindow();

} // namespace orvel::help
