// Draws a file's preview into the preview pane.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QTextEdit;

// Clears the pane and draws the path, the matching lines with their labels and the summary.
// readHitLimit is asked once, after the path is drawn, also when there is no text: its failure
// leaves the pane holding the path and two empty lines. With an empty text only those are drawn
// and the file is not read. onLimitExceeded runs (to warn the user, with the limit) when a match
// beyond the hit limit is met, while the pane already holds the hits and before the summary is
// inserted. A file that cannot be read shows the path, an empty line and the reason instead of
// hits.
void DrawPreview(QTextEdit* pane, const QByteArray& path, const QString& text, bool caseSensitive,
                 const std::function<int()>& readHitLimit,
                 const std::function<void(int iHitLimit)>& onLimitExceeded);
