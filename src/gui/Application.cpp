#include "gui/Application.h"

#include <QFontDatabase>
#include <QFontMetricsF>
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

namespace {

// A wider face than the designed one is made smaller, so that the captions still fit the
// designed geometry: the longest label of the Search page must fit its designed room.
QFont WindowFont() {
    constexpr qreal designedLabelWidth = 118.0;
    constexpr qreal smallestPointSize = 7.0;
    QFont font = DesignedFont(QStringLiteral("Tahoma"));
    while (font.pointSizeF() > smallestPointSize &&
           QFontMetricsF(font).horizontalAdvance(QStringLiteral("File name or extension:")) >
               designedLabelWidth) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    return font;
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setFont(WindowFont());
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
