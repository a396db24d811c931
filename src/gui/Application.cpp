#include "gui/Application.h"

#include <QMetaObject>
#include <QtDebug>

#include <stdexcept>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
