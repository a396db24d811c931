// Measures how the main window copes with a flood of hits: a generated tree of 100 000 files is
// searched while a timer measures the event loop's latency. Reported per run: the worst stall of
// the GUI thread while rows arrive, and the time from the worker's completion to the last row
// being listed, once with the list unsorted and once sorted by Directory.
//
// Usage: bench_gui_responsiveness [file-count]   (runs offscreen unless QT_QPA_PLATFORM is set)
#include "ApplicationConsts.h"
#include "WindowBench.h"
#include "engine/report/SearchThread.h"
#include "gui/Application.h"
#include "gui/StyleManager.h"
#include "gui/fMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr int FilesPerFolder = 1000;

bool MakeTree(const QString& root, int files) {
    for (int i = 0; i < files; ++i) {
        const QString folder =
            root + QStringLiteral("/dir%1").arg(i / FilesPerFolder, 4, 10, QLatin1Char('0'));
        if (i % FilesPerFolder == 0 && !QDir().mkpath(folder)) {
            return false;
        }
        QFile file(folder + QStringLiteral("/file%1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
    }
    return true;
}

struct TRun {
    int Rows = 0;
    qint64 StartMs = 0;
    qint64 WorstStallMs = 0;
    qint64 WalkMs = 0;
    qint64 ListedAfterCompletionMs = 0;
};

TRun RunSearch(TMain& window, const QString& root, bool sortByDirectory) {
    window.findChild<QLineEdit*>(QStringLiteral("eTargetDirectory"))->setText(root);
    QElapsedTimer clock;
    TStallProbe probe(clock);

    // The start (which clears the previous 100 000 rows) is timed on its own; the probe covers
    // the time the rows arrive.
    clock.start();
    window.findChild<QAction*>(QStringLiteral("aSearch"))->trigger();
    if (sortByDirectory) {
        window.lvResultsColumnClick(1);
    }
    const qint64 startMs = clock.elapsed();
    probe.Start(startMs);
    // The worker sets its Completed flag when its walk has ended; a watcher notes the moment.
    const engine::TSearchThread* worker = window.SearchThread();
    std::atomic<qint64> completedAt{-1};
    std::thread watcher([&] {
        while (!worker->Completed()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        completedAt = clock.elapsed();
    });
    while (window.findChild<QPushButton*>(QStringLiteral("bSearch"))->text() !=
           QStringLiteral("Search")) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const qint64 handledAt = clock.elapsed();
    watcher.join();
    const qint64 worstStallMs = probe.Stop();

    TRun run;
    run.StartMs = startMs;
    run.Rows = window.findChild<TResultsModel*>(QStringLiteral("Results"))->rowCount();
    run.WorstStallMs = worstStallMs;
    run.WalkMs = completedAt;
    run.ListedAfterCompletionMs = handledAt - completedAt;
    return run;
}

void Report(const char* name, const TRun& run) {
    std::printf("%-20s rows %6d  start %3lld ms  walk %4lld ms  worst GUI stall %3lld ms  listed "
                "%4lld ms after the worker's completion\n",
                name, run.Rows, static_cast<long long>(run.StartMs),
                static_cast<long long>(run.WalkMs), static_cast<long long>(run.WorstStallMs),
                static_cast<long long>(run.ListedAfterCompletionMs));
}

} // namespace

int main(int argc, char** argv) {
    const TBenchHome home;
    TApplication app(argc, argv);
    TApplication::setApplicationName(QString::fromLatin1(ApplicationConsts::ApplicationName));
    TStyleManager::TrySetStyle(QString::fromLatin1(ApplicationConsts::StyleName), false);
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir tree;
    QElapsedTimer generation;
    generation.start();
    if (!MakeTree(tree.path(), files)) {
        std::fprintf(stderr, "cannot generate the tree in %s\n", qPrintable(tree.path()));
        return 1;
    }
    std::printf("generated %d files in %lld ms\n", files,
                static_cast<long long>(generation.elapsed()));

    // A limit above the file count, so that no warning box interrupts the run.
    // "columns" as the second argument shows the size and date columns, whose values the search
    // then reports with each hit.
    const bool columns = argc > 2 && std::strcmp(argv[2], "columns") == 0;
    if (!home.WriteSettings("\"Result Count Limit\"=dword:" +
                            QByteArray::number(files * 2, 16).rightJustified(8, '0') + "\n" +
                            (columns ? "\"Size Column\"=dword:00000001\n"
                                       "\"Modified Column\"=dword:00000001\n"
                                     : ""))) {
        return 1;
    }

    TMain window;
    window.show();
    QCoreApplication::processEvents();
    Report("unsorted", RunSearch(window, tree.path(), false));
    Report("sorted by Directory", RunSearch(window, tree.path(), true));
    return 0;
}
