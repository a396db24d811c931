// Process-wide window messages and the atom table that carries a hit's path between threads.
//
// Every sender and receiver registers a message name itself and gets the same number for the
// same name. A receiver is a callback registered under a window handle; PostMessage calls it on
// the sender's thread, so the callback must be thread-safe and must never block (the window's
// callback queues a GUI event; a console receiver pushes onto a queue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using HWND = std::int32_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
// Atoms are wider than 16 bits so that a worker running far ahead of its window never finds
// the table full and loses a hit.
using ATOM = std::uint32_t;

// The number for a name: the same for the same name, from 0xC000 upwards; 0 for an empty name.
UINT RegisterWindowMessage(std::string_view name);

using MessageReceiver = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;

// Registers a receiver and returns its new, non-zero window handle.
HWND RegisterReceiver(MessageReceiver receiver);
// After this returns the receiver is never called again; posts to the handle return false.
void UnregisterReceiver(HWND window);

// Hands the message to the window's receiver without waiting for it to be handled; messages
// from one thread to one window keep their order. False when no receiver has the handle.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Reference-counted atoms. Names are compared exactly (letter case included) and may be as long
// as any path. GlobalAddAtom returns 0 for an empty name.
ATOM GlobalAddAtom(std::string_view name);
// The atom's name, or nothing when the atom does not exist.
std::optional<std::string> GlobalGetAtomName(ATOM atom);
// Drops one reference; returns 0 on success, the atom itself when it did not exist.
ATOM GlobalDeleteAtom(ATOM atom);
// How many atoms the table holds (a leak check for tests).
std::size_t GlobalAtomCount();

} // namespace platform
