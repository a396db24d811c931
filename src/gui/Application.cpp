#include "gui/Application.h"

#include <QFontDatabase>
#include <QMetaObject>
#include <QtDebug>

#include <stdexcept>

// The designed font, or the closest installed one: metric-compatible faces first, then the
// narrowest common ones, so that the designed geometry holds its captions.
QFont DesignedFont(const QString& family) {
    const QStringList candidates{family, QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                 QStringLiteral("Nimbus Sans"),
                                 QStringLiteral("DejaVu Sans Condensed")};
    for (const QString& candidate : candidates) {
        if (QFontDatabase::hasFamily(candidate)) {
            return QFont(candidate, 8);
        }
    }
    return QFont(family, 8);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setFont(DesignedFont(QStringLiteral("Tahoma")));
}

TApplication* TApplication::Instance() {
    return static_cast<TApplication*>(QApplication::instance());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(receiver, e);
    } catch (...) {
        HandleException(receiver, std::runtime_error("Unknown error"));
    }
    return false;
}

void TApplication::HandleException(QObject* Sender, const std::exception& E) {
    if (OnException) {
        OnException(Sender, E);
    } else {
        qWarning("%s", E.what());
    }
}

void TApplication::Terminate() {
    emit terminateRequested();
    QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
}
