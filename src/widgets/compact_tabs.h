#pragma once

class QTabBar;

// Tabs with little padding (3 pixels left and right of the caption, 4 above
// and below), so that many captions fit side by side. The rest of the tab
// bar's look is the application's style.
void SetCompactTabs(QTabBar* bar);
