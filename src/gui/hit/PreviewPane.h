// Draws a file's preview into the preview pane.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QTextEdit;

// Clears the pane and draws the path, the matching lines with their labels and the summary.
// With an empty text only the path and two empty lines are drawn and the file is not read.
// onLimitExceeded runs (to warn the user) when a match beyond iHitLimit is met, while the pane
// already holds the hits and before the summary is inserted. A file that cannot be read shows
// the path, an empty line and the reason instead of hits.
void DrawPreview(QTextEdit* pane, const QByteArray& path, const QString& text, bool caseSensitive,
                 int iHitLimit, const std::function<void()>& onLimitExceeded);
