#pragma once

class QTreeWidget;

// Puts the selected rows of a report-style list on the clipboard as text: one
// line per row in row order, every column followed by a tab, the line ended
// by CR LF. With nothing selected the clipboard keeps its content.
void CopyListViewSelection(QTreeWidget* list);
