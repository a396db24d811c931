/*
 * Asks the X11 clipboard manager to take over the clipboard through a selection request made from
 * a temporary window. A local event loop then runs until the event filter sees the reply or the
 * timer fires, and it also lets the program serve the manager's reads meanwhile. The filter's flag
 * tells the two endings apart and decides whether ownership is given up.
 */
#include "gui/ClipboardHandOff.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// The 0 makes the server create a name it does not know yet. A failed request gives XCB_ATOM_NONE,
// and the reply is freed here because xcb hands it over allocated.
xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Ends loop once the manager's answer to the request from window arrives.
class TSaveAnswer : public QAbstractNativeEventFilter {
public:
    TSaveAnswer(xcb_window_t window, QEventLoop& loop) : fWindow(window), fLoop(loop) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, as selection replies are: 159 & 0x7F =
        // 31, XCB_SELECTION_NOTIFY. Replies for other requestors pass on to the toolkit.
        if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY ||
            reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor != fWindow) {
            return false;
        }
        Answered = true;
        fLoop.quit();
        return true;
    }

    // Still false after the loop when the time ran out first.
    bool Answered = false;

private:
    xcb_window_t fWindow;
    QEventLoop& fLoop;
};

} // namespace

void HandClipboardToManager(std::chrono::milliseconds bound) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The interface is null when the platform in use is not X11.
    if (x11 == nullptr || (!clipboard->ownsClipboard() && !clipboard->ownsSelection())) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t manager = Atom(connection, "CLIPBOARD_MANAGER");
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, manager),
                                      nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE) {
        return; // nobody to keep the contents, and nobody the toolkit would wait for
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // Never mapped, this window only gives the reply an address of its own, which the filter can
    // recognise.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The manager reads the targets from the program, which answers in the loop below.
    xcb_convert_selection(connection, window, manager, Atom(connection, "SAVE_TARGETS"),
                          Atom(connection, "QUINDLE_SAVE_TARGETS"), XCB_CURRENT_TIME);
    // xcb buffers requests, so without this the wait could begin before the manager's request has
    // left.
    xcb_flush(connection);
    QEventLoop loop;
    TSaveAnswer answer(window, loop);
    qGuiApp->installNativeEventFilter(&answer);
    // With loop as context, a timer still pending after an early answer is dropped along with the
    // loop.
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec();
    qGuiApp->removeNativeEventFilter(&answer);
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    // Ownership is asked again below, since another program may have taken either selection during
    // the loop.
    if (!answer.Answered) {
        // Owned still, the contents would make the toolkit ask the manager again at exit and
        // wait seconds for it with no window left.
        if (clipboard->ownsClipboard()) {
            clipboard->clear(QClipboard::Clipboard);
        }
        if (clipboard->ownsSelection()) {
            clipboard->clear(QClipboard::Selection);
        }
    }
}
