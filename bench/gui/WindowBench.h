// What both window benchmarks share: an offscreen display unless one is named, a settings file of
// their own, and a probe of the event loop's worst stall.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

// Made before the application object: the display and the settings folder are read then.
class TBenchHome {
public:
    TBenchHome() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        qputenv("XDG_CONFIG_HOME", fConfig.path().toUtf8());
    }

    // Writes the user's settings file with the given value lines ("\"Name\"=dword:...\n").
    bool WriteSettings(const QByteArray& values) const {
        QDir().mkpath(fConfig.path() + QStringLiteral("/quindle"));
        QFile hive(fConfig.path() + QStringLiteral("/quindle/registry.reg"));
        return hive.open(QIODevice::WriteOnly) &&
               hive.write("Windows Registry Editor Version 5.00\n\n"
                          "[HKEY_CURRENT_USER\\Software\\Tarnwick Technologies\\Quindle]\n" +
                          values) > 0;
    }

private:
    QTemporaryDir fConfig;
};

// A timer due every few milliseconds notes the longest gap between its ticks; less its own
// interval, that is the worst time the window's thread was held.
class TStallProbe {
public:
    // onTick runs at every tick, on the window's thread.
    explicit TStallProbe(const QElapsedTimer& clock, std::function<void()> onTick = {})
        : fClock(clock) {
        fTimer.setInterval(kIntervalMs);
        QObject::connect(&fTimer, &QTimer::timeout, [this, onTick = std::move(onTick)] {
            const qint64 now = fClock.elapsed();
            fWorstGap = std::max(fWorstGap, now - fLastTick);
            fLastTick = now;
            if (onTick) {
                onTick();
            }
        });
    }

    // Starts measuring at now; heldSoFar is a stall already seen before the probe could run
    // (a call that held the thread itself).
    void Start(qint64 now, qint64 heldSoFar = 0) {
        fLastTick = now;
        fWorstGap = heldSoFar;
        fTimer.start();
    }

    // Stops, and gives the worst stall in milliseconds.
    qint64 Stop() {
        fTimer.stop();
        return std::max<qint64>(0, fWorstGap - kIntervalMs);
    }

private:
    static constexpr int kIntervalMs = 5;
    const QElapsedTimer& fClock;
    QTimer fTimer;
    qint64 fLastTick = 0;
    qint64 fWorstGap = 0;
};
