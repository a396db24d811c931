// Measures the preview of large hits in the main window: a 50 MB file with 400 hits (more than
// the default hit limit, so the warning box comes too and is answered at once), a 50 MB file
// whose one hit is its last line and a 30 MB file that is one line with its hit in the middle;
// then a 200 MB file of one line, beyond any search's size limit, drawn by the preview pane
// alone. Reported per run: how long the selection itself held the window's thread, when the hits
// were drawn, the worst stall of the event loop from the selection until the preview was
// complete, and the peak memory the preview added to the process, beside the size of the pane's
// text.
//
// Usage: bench_preview [runs]   (runs offscreen unless QT_QPA_PLATFORM is set; default 5)
#include "ApplicationConsts.h"
#include "WindowBench.h"
#include "gui/Application.h"
#include "gui/StyleManager.h"
#include "gui/fMain.h"
#include "gui/hit/PreviewPane.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* Word = "Zyqvarnite";

// Lines of about 100 bytes; hits lines spread evenly, or only the last line when hits is 1; or,
// when hits is 0, one line with the word in its middle.
bool WriteFile(const QString& path, int hits, qint64 megabytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (hits == 0) {
        const QByteArray block(1 << 20, 'x');
        bool written = true;
        for (qint64 i = 0; i < megabytes && written; ++i) {
            written =
                file.write(block) == block.size() && (i != megabytes / 2 || file.write(Word) > 0);
        }
        return written;
    }
    const qint64 lines = megabytes * 1024 * 1024 / 100;
    const qint64 every = hits > 1 ? lines / hits : lines;
    QByteArray block;
    for (qint64 line = 1; line <= lines; ++line) {
        QByteArray text = QByteArray::number(line).rightJustified(8, '0') +
                          " the quick brown fox jumps over the lazy dog and keeps running ";
        if (line % every == 0) {
            text += Word;
        }
        block += text.leftJustified(99, 'x', true) + '\n';
        if (block.size() >= 1 << 20) {
            file.write(block);
            block.clear();
        }
    }
    return file.write(block) == block.size();
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

struct TRun {
    qint64 SelectMs = 0;
    qint64 HitsDrawnMs = -1;
    qint64 CompleteMs = 0;
    qint64 WorstStallMs = 0;
    long PeakAddedKb = 0;
    qsizetype PaneBytes = 0;
};

// One preview into pane, which start begins.
TRun Preview(QTextEdit* pane, const TPreviewDrawer* drawer, const std::function<void()>& start) {
    pane->clear();
    QCoreApplication::processEvents();
    // The peak resident size starts again from the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");

    TRun run;
    QElapsedTimer clock;
    TStallProbe probe(clock, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::Ok)->click();
        }
    });
    const auto connection =
        QObject::connect(pane->document(), &QTextDocument::contentsChanged, [&] {
            if (run.HitsDrawnMs < 0 && pane->document()->blockCount() > 3) {
                run.HitsDrawnMs = clock.elapsed();
            }
        });
    clock.start();
    start();
    run.SelectMs = clock.elapsed();
    probe.Start(run.SelectMs, run.SelectMs);
    while (drawer->Busy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    run.CompleteMs = clock.elapsed();
    run.WorstStallMs = probe.Stop();
    QObject::disconnect(connection);
    run.PeakAddedKb = StatusKb("VmHWM:") - before;
    run.PaneBytes = pane->toPlainText().size() * 2;
    return run;
}

// A row of the main window's results selected.
TRun Preview(TMain& window, int row) {
    auto* list = window.findChild<QTreeView*>(QStringLiteral("lvResults"));
    const auto* results = window.findChild<TResultsModel*>(QStringLiteral("Results"));
    list->clearSelection();
    return Preview(window.findChild<QTextEdit*>(QStringLiteral("rePreview")),
                   window.findChild<TPreviewDrawer*>(QStringLiteral("PreviewDrawer")), [&] {
                       list->selectionModel()->select(results->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
                   });
}

void Print(const QString& name, const TRun& run) {
    std::printf("%-24s selection %3lld ms  hits drawn %4lld ms  complete %5lld ms  "
                "worst stall %3lld ms  peak added %6ld KiB  pane text %6lld KiB\n",
                qPrintable(name), static_cast<long long>(run.SelectMs),
                static_cast<long long>(run.HitsDrawnMs), static_cast<long long>(run.CompleteMs),
                static_cast<long long>(run.WorstStallMs), run.PeakAddedKb,
                static_cast<long long>(run.PaneBytes / 1024));
}

} // namespace

int main(int argc, char** argv) {
    const TBenchHome home;
    // The largest text file size choice, 50 MB, so that the search lists the files.
    if (!home.WriteSettings("\"Text File Size Limit\"=dword:00000005\n")) {
        return 1;
    }
    TApplication app(argc, argv);
    TApplication::setApplicationName(QString::fromLatin1(ApplicationConsts::ApplicationName));
    TStyleManager::TrySetStyle(QString::fromLatin1(ApplicationConsts::StyleName), false);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir folder;
    const std::vector<std::pair<QString, int>> cases{
        {"400 hits.txt", 400}, {"1 hit at the end.txt", 1}, {"one line.txt", 0}};
    for (const auto& [name, hits] : cases) {
        if (!WriteFile(folder.filePath(name), hits, hits == 0 ? 30 : 50)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
            return 1;
        }
    }

    TMain window;
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("eTargetDirectory"))->setText(folder.path());
    window.findChild<QLineEdit*>(QStringLiteral("eText"))->setText(QString::fromLatin1(Word));
    window.findChild<QAction*>(QStringLiteral("aSearch"))->trigger();
    while (window.findChild<QPushButton*>(QStringLiteral("bSearch"))->text() !=
           QStringLiteral("Search")) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    const auto* results = window.findChild<TResultsModel*>(QStringLiteral("Results"));
    for (const auto& [name, hits] : cases) {
        int row = 0;
        while (row < results->rowCount() && results->Row(row).Name != name) {
            ++row;
        }
        if (row == results->rowCount()) {
            std::fprintf(stderr, "%s was not found\n", qPrintable(name));
            return 1;
        }
        const QString size = hits == 0 ? QStringLiteral("30 MB, ") : QStringLiteral("50 MB, ");
        for (int i = 0; i < runs; ++i) {
            Print(size + name, Preview(window, row));
        }
    }

    // Beyond the largest size a search looks into, so drawn by a pane of its own.
    const QString huge = folder.filePath(QStringLiteral("200 MB line.txt"));
    if (!WriteFile(huge, 0, 200)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(huge));
        return 1;
    }
    QTextEdit pane;
    pane.setLineWrapMode(QTextEdit::NoWrap);
    pane.resize(600, 400);
    pane.show();
    auto* drawer = new TPreviewDrawer(&pane);
    for (int i = 0; i < runs; ++i) {
        Print(QStringLiteral("200 MB, one line"), Preview(&pane, drawer, [&] {
                  drawer->Draw(QFile::encodeName(huge), QString::fromLatin1(Word), false,
                               [] { return 250; }, {});
              }));
    }
    return 0;
}
