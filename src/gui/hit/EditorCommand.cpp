/*
 * Turns the user's editor command line into a list of arguments and starts it as a process of its
 * own, with no shell in between. Split applies the quoting rules, and Problem, ProgramMissing and
 * Arguments each split the command afresh, so no state is kept between calls. The two checks
 * answer with a translated message, or an empty string when they find nothing wrong. Arguments
 * fills in the placeholders only after the splitting, so blanks or quotes in a file's name cannot
 * make new words, and its result has the form that Start takes.
 */
#include "gui/hit/EditorCommand.h"

#include <QCoreApplication>
#include <QString>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace EditorCommand {

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

QString Quoted(const std::string& text) {
    return QStringLiteral("\"%1\"").arg(QString::fromStdString(text));
}

// The messages are shown to the user as they are, so they speak the window's language.
std::string Said(const QString& text) {
    return text.toStdString();
}

// The regular file test is needed because access with X_OK also succeeds for a folder that may be
// searched. stat follows links, so a link to a program counts as one.
bool Executable(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

bool Split(const std::string& command, std::vector<std::string>& words) {
    std::vector<std::string> found;
    std::string word;
    // Tells an empty word from no word at all: a pair of quotes with nothing inside sets it
    // without adding a character, so kate '' gives two words, the second empty.
    bool inWord = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (Blank(c)) {
            if (inWord) {
                found.push_back(std::move(word));
                // A moved-from string has no specified value, so it is emptied before the next
                // word starts.
                word.clear();
                inWord = false;
            }
            continue;
        }
        inWord = true;
        // A quote does not end the word it stands in: a'b c'd gives the single word ab cd.
        if (c == '\'') {
            const std::size_t close = command.find('\'', i + 1);
            if (close == std::string::npos) {
                return false;
            }
            word.append(command, i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < command.size() && command[j] != '"'; ++j) {
                // The escaped character is stepped onto here, so an escaped quote never ends the
                // loop. Before anything else the backslash is kept: "a\n" gives a, a backslash and
                // n.
                if (command[j] == '\\' && j + 1 < command.size() &&
                    (command[j + 1] == '"' || command[j + 1] == '\\')) {
                    ++j;
                }
                word.push_back(command[j]);
            }
            if (j == command.size()) {
                return false;
            }
            i = j;
        } else if (c == '\\' && i + 1 < command.size()) {
            word.push_back(command[++i]);
        } else {
            // A backslash that ends the command also comes here: there is no character for it to
            // keep, so it stands for itself.
            word.push_back(c);
        }
    }
    if (inWord) {
        found.push_back(std::move(word));
    }
    words = std::move(found);
    return true;
}

std::string Problem(const std::string& command) {
    std::vector<std::string> words;
    if (!Split(command, words)) {
        return Said(QCoreApplication::translate(
            "EditorCommand", "The editor command has a quote that is not closed."));
    }
    if (words.empty()) {
        return {};
    }
    // The search starts at 1 because word 0 is the program, where Arguments replaces nothing.
    // Moving on by two characters keeps the pairs as Arguments reads them: in %%f the first two
    // make a literal %, so the f after them does not count as %f.
    for (std::size_t i = 1; i < words.size(); ++i) {
        for (std::size_t at = words[i].find('%'); at != std::string::npos;
             at = words[i].find('%', at + 2)) {
            if (at + 1 < words[i].size() && words[i][at + 1] == 'f') {
                return {};
            }
        }
    }
    return Said(QCoreApplication::translate(
        "EditorCommand",
        "The editor command needs %f where the file's name goes, for example: kate --line %l %f"));
}

std::vector<std::string> Arguments(const std::string& command, const std::string& path, int line) {
    std::vector<std::string> words;
    // If the split fails, words stays empty and so does the result, which Start refuses as an
    // empty command.
    Split(command, words);
    const std::string file = path.starts_with('/') ? path : "./" + path;
    const std::string number = std::to_string(line);
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string word;
        const std::string& from = words[i];
        for (std::size_t at = 0; at < from.size(); ++at) {
            const char next = at + 1 < from.size() ? from[at + 1] : '\0';
            if (from[at] == '%' && (next == 'f' || next == 'l' || next == '%')) {
                word += next == 'f' ? file : next == 'l' ? number : "%";
                ++at;
            } else {
                word.push_back(from[at]);
            }
        }
        // from refers to this same element, so it may be replaced only once the loop has read it
        // to the end.
        words[i] = std::move(word);
    }
    return words;
}

std::string ProgramMissing(const std::string& command) {
    std::vector<std::string> words;
    if (!Split(command, words) || words.empty()) {
        return {};
    }
    const std::string& program = words.front();
    if (program.find('/') != std::string::npos) {
        return Executable(program) ? std::string()
                                   : Said(QCoreApplication::translate(
                                              "EditorCommand", "The editor %1 is not a program.")
                                              .arg(Quoted(program)));
    }
    const char* pathVariable = std::getenv("PATH");
    std::string_view folders = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = folders.find(':');
        // Without a further colon, substr takes all that is left, so the last folder is tried
        // before the loop ends. A PATH of /bin::/opt gives /bin, an empty folder and /opt; the
        // empty one means the current folder.
        const std::string_view folder = folders.substr(0, colon);
        if (Executable((folder.empty() ? std::string(".") : std::string(folder)) + "/" + program)) {
            return {};
        }
        if (colon == std::string_view::npos) {
            break;
        }
        folders.remove_prefix(colon + 1);
    }
    return Said(QCoreApplication::translate("EditorCommand", "The editor %1 cannot be found.")
                    .arg(Quoted(program)));
}

std::string Start(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return Said(QCoreApplication::translate("EditorCommand", "The editor command is empty."));
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        // The pointers borrow the text of arguments, which must stay unchanged until the spawn
        // returns. The cast is there only to fit the parameter's type.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The editor starts as if from a desktop launcher: its own session, so that nothing aimed at
    // this program reaches it, and every signal back to its default and unblocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // The two signal sets take effect only because their flags are given here.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    // posix_spawnp returns the error number itself, so the message below is made from that value
    // and not from errno.
    const int error =
        ::posix_spawnp(&child, argv.front(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return Said(
            QCoreApplication::translate("EditorCommand", "Cannot start the editor %1. %2")
                .arg(Quoted(arguments.front()), QString::fromLocal8Bit(std::strerror(error))));
    }
    // Nothing waits for the editor; this thread only collects its exit status when it ends.
    std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
    return {};
}

} // namespace EditorCommand
