"""A clipboard manager that takes the CLIPBOARD_MANAGER selection and never answers a request.

Prints "ready" once it owns the selection and "request TARGET" for each request it ignores.
"""

from Xlib import X, display


def main():
    dpy = display.Display()
    window = dpy.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    manager = dpy.intern_atom("CLIPBOARD_MANAGER")
    window.set_selection_owner(manager, X.CurrentTime)
    dpy.flush()
    if dpy.get_selection_owner(manager) != window:
        raise SystemExit("another clipboard manager runs")
    print("ready", flush=True)
    while True:
        event = dpy.next_event()
        if event.type == X.SelectionRequest:
            print("request", dpy.get_atom_name(event.target), flush=True)


if __name__ == "__main__":
    main()
