#pragma once

#include <QLatin1String>

// Gives a control its name as its Qt object name, so tests and tools find it.
template <typename Widget> Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}
