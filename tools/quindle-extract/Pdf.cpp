/*
 * Runs pdftotext on an open PDF and passes its text on by page and line. PdfPages starts the child
 * on two pipes, Drain reads both to their ends while TPageSplitter turns the text into callbacks,
 * and the exit status then decides whether the run counts. Lines go out as they arrive, so a
 * caller may have received some before a failure is thrown.
 */
#include "Pdf.h"

#include "Budget.h"
#include "engine/text/documents/ReplyProtocol.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace extract {

using namespace engine::documents;

namespace {

constexpr const char* kPdfToText = "/usr/bin/pdftotext";
// Lets PdfPages tell a tool that never started from one that ran and failed.
constexpr int kExecFailed = 127;
constexpr std::size_t kErrorsKept = 4096;

// pdftotext with the PDF on its standard input and the text on its standard output: it is
// given no name of any file and writes none.
pid_t StartPdfToText(int pdf, int out, int errors) {
    // Built before the fork: the child may only make async-signal-safe calls.
    char name[] = "pdftotext";
    char enc[] = "-enc";
    char utf8[] = "UTF-8";
    char eol[] = "-eol";
    char unixEol[] = "unix";
    // The first dash stands for standard input, the second for standard output.
    char in[] = "-";
    char toOut[] = "-";
    std::array<char*, 8> argv{name, enc, utf8, eol, unixEol, in, toOut, nullptr};
    const pid_t pid = ::fork();
    // The kernel kills the child if the thread that started it ends. Copies made by dup2 lose
    // close-on-exec and so survive execv. The rewind is needed because the offset is shared with
    // the parent.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::dup2(pdf, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(errors, 2) < 0) {
            ::_exit(kExecFailed);
        }
        ::lseek(0, 0, SEEK_SET);
        ::close_range(3, ~0U, 0);
        ::execv(kPdfToText, argv.data());
        ::_exit(kExecFailed);
    }
    return pid;
}

// Splits pdftotext's output into pages (each ended by a form feed) and lines.
class TPageSplitter {
public:
    TPageSplitter(const TOnPage& onPage, const TOnPageLine& onLine)
        : fOnPage(onPage), fOnLine(onLine) {}
    // State carries over between calls, so a line cut by a read boundary is joined again.
    // "one\n\n\ftwo\f" gives page 1 with "one", then page 2 with "two"; the empty line is dropped.
    void Feed(std::string_view bytes) {
        for (const char c : bytes) {
            if (c == '\f') {
                EndLine();
                ++fPage;
                fPageOpen = false;
            } else if (c == '\n') {
                EndLine();
            } else {
                fLine += c;
            }
        }
    }
    // Sends a last line that neither a newline nor a form feed ended.
    void Finish() { EndLine(); }

private:
    void EndLine() {
        if (fLine.empty()) {
            return;
        }
        // A page is announced at its first non-empty line, so blank pages go unreported but still
        // count in the numbering.
        if (!fPageOpen) {
            fOnPage(fPage);
            fPageOpen = true;
        }
        fOnLine(fLine);
        fLine.clear();
    }

    // References, so both callbacks must outlive the splitter.
    const TOnPage& fOnPage;
    const TOnPageLine& fOnLine;
    std::uint64_t fPage = 1;
    bool fPageOpen = false;
    std::string fLine;
};

// Owns both ends; -1 marks a closed one, so closing early and again in the destructor does no
// harm.
struct TPipe {
    int Read = -1;
    int Write = -1;
    TPipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw TFailure(kReasonNoMemory);
        }
        Read = fds[0];
        Write = fds[1];
    }
    ~TPipe() {
        CloseRead();
        CloseWrite();
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    void CloseRead() {
        if (Read >= 0) {
            ::close(Read);
            Read = -1;
        }
    }
    void CloseWrite() {
        if (Write >= 0) {
            ::close(Write);
            Write = -1;
        }
    }
};

// Reads both pipes to their ends; the text goes to the splitter, the messages are kept.
void Drain(TPipe& text, TPipe& errors, TPageSplitter& splitter, TBudget& budget,
           std::string& messages) {
    std::array<char, 65536> buffer{};
    while (text.Read >= 0 || errors.Read >= 0) {
        // Both pipes are watched together, since a child blocked on a full error pipe would stop
        // sending text. poll ignores the -1 of a closed one.
        std::array<pollfd, 2> fds{pollfd{text.Read, POLLIN, 0}, pollfd{errors.Read, POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw TFailure(kReasonUnreadable);
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            TPipe& pipe = i == 0 ? text : errors;
            // A hang-up also sets revents; the read then returns 0 and closes the pipe.
            if (pipe.Read < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t got = ::read(pipe.Read, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                pipe.CloseRead();
                continue;
            }
            const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
            if (i == 0) {
                budget.Unpacked(bytes.size());
                splitter.Feed(bytes);
            } else if (messages.size() < kErrorsKept) {
                // Beyond kErrorsKept messages are still read but dropped, so the child is not
                // blocked.
                messages.append(bytes.substr(0, kErrorsKept - messages.size()));
            }
        }
    }
}

} // namespace

void PdfPages(int fd, TBudget& budget, const TOnPage& onPage, const TOnPageLine& onLine) {
    TPipe text;
    TPipe errors;
    const pid_t pid = StartPdfToText(fd, text.Write, errors.Write);
    if (pid < 0) {
        throw TFailure(kReasonNoMemory);
    }
    // While the parent held a write end, the reads would never see the end and Drain would not
    // return.
    text.CloseWrite();
    errors.CloseWrite();
    TPageSplitter splitter(onPage, onLine);
    std::string messages;
    // The child is killed before the wait, as it may be blocked writing to a pipe nobody reads any
    // more.
    try {
        Drain(text, errors, splitter, budget, messages);
    } catch (...) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // poppler's exit codes: 1 the file could not be opened (a wrong password among the causes),
    // 3 the document's permissions forbid copying its text.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kExecFailed) {
        throw TFailure(kReasonNoPdfTool);
    }
    // The missing first letter lets both "Password" and "password" match.
    if (code == 3 || (code != 0 && messages.find("assword") != std::string::npos)) {
        throw TFailure(kReasonEncrypted);
    }
    // A child ended by a signal has code -1 and lands here unless its messages mention a password.
    if (code != 0) {
        throw TFailure(kReasonDamagedPdf);
    }
    // Left until the status is known, so a failed run does not send its unfinished last line.
    splitter.Finish();
}

} // namespace extract
