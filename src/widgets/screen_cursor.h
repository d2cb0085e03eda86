#pragma once

// The one cursor of the whole screen: the hourglass while the program works,
// the normal cursor otherwise. Setting it twice does not stack.
void ShowHourglass();
void RestoreCursor();
bool HourglassShown();

// Shows the hourglass for a scope and restores the normal cursor at its end,
// also when an exception passes.
class TBusyCursor {
public:
    TBusyCursor() { ShowHourglass(); }
    ~TBusyCursor() { RestoreCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
