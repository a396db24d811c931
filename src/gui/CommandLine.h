// The window's command line: the information requests, answered before any display is opened,
// and the folder that a session starts with.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

struct TCommandLine {
    QString TargetFolder; // absolute, ending in "/"; empty when none was given
};

// Prints the help or the version on standard output when asked for, or the usage error for an
// option that is not known, on standard error; then the exit status.
std::optional<int> AnswerInformationRequest(int argc, char** argv);

// The session's command line, from the arguments left once Qt has taken its own; or the error
// text for standard error. A relative folder is resolved against the working folder.
std::variant<TCommandLine, QString> ParseCommandLine(const QStringList& arguments);
