// Measures the preview of large hits in the main window: a 50 MB file with 400 hits (more than
// the default hit limit, so the warning box comes too and is answered at once) and a 50 MB file
// whose one hit is its last line. Reported per run: how long the selection itself held the
// window's thread, when the hits were drawn, the worst stall of the event loop from the
// selection until the preview was complete, and the peak memory the preview added to the
// process, beside the size of the pane's text.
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
#include <string>
#include <vector>

namespace {

constexpr qint64 FileSize = 50LL * 1024 * 1024;
constexpr const char* Word = "Zyqvarnite";

// Lines of about 100 bytes; hits lines spread evenly, or only the last line when hits is 1.
bool WriteFile(const QString& path, int hits) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const qint64 lines = FileSize / 100;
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

TRun Preview(TMain& window, int row) {
    auto* list = window.findChild<QTreeView*>(QStringLiteral("lvResults"));
    auto* pane = window.findChild<QTextEdit*>(QStringLiteral("rePreview"));
    const auto* results = window.findChild<TResultsModel*>(QStringLiteral("Results"));
    const auto* drawer = window.findChild<TPreviewDrawer*>(QStringLiteral("PreviewDrawer"));
    list->clearSelection();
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
    list->selectionModel()->select(results->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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
    const std::vector<std::pair<QString, int>> cases{{"400 hits.txt", 400},
                                                     {"1 hit at the end.txt", 1}};
    for (const auto& [name, hits] : cases) {
        if (!WriteFile(folder.filePath(name), hits)) {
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
        for (int i = 0; i < runs; ++i) {
            const TRun run = Preview(window, row);
            std::printf("50 MB, %-20s selection %3lld ms  hits drawn %4lld ms  complete %5lld ms  "
                        "worst stall %3lld ms  peak added %6ld KiB  pane text %6lld KiB\n",
                        qPrintable(name), static_cast<long long>(run.SelectMs),
                        static_cast<long long>(run.HitsDrawnMs),
                        static_cast<long long>(run.CompleteMs),
                        static_cast<long long>(run.WorstStallMs), run.PeakAddedKb,
                        static_cast<long long>(run.PaneBytes / 1024));
        }
    }
    return 0;
}
