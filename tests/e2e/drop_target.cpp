// A window that takes what is dropped on it and writes it down, for the real-window test: the
// text/uri-list bytes, a line "--", then the plain text. A file named as the output with
// ".entered" appended tells that a drag has reached the window.
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QWidget>

namespace {

class TDropTarget : public QWidget {
public:
    explicit TDropTarget(QString output) : fOutput(std::move(output)) {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Drop Target"));
        resize(300, 300);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
            event->acceptProposedAction();
            QFile(fOutput + QStringLiteral(".entered")).open(QIODevice::WriteOnly);
        }
    }
    void dropEvent(QDropEvent* event) override {
        // Written whole, then renamed, so the test never reads half of it.
        QFile file(fOutput + QStringLiteral(".part"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(event->mimeData()->data(QStringLiteral("text/uri-list")) + "\n--\n" +
                       event->mimeData()->text().toUtf8());
            file.close();
            QFile::rename(file.fileName(), fOutput);
        }
        event->acceptProposedAction();
    }

private:
    QString fOutput;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    TDropTarget target(QString::fromLocal8Bit(argv[1]));
    target.show();
    return QApplication::exec();
}
