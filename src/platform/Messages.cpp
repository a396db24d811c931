#include "platform/Messages.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

struct TRegisteredNames {
    std::mutex Mutex;
    std::unordered_map<std::string, UINT> Numbers; // guarded by Mutex
    UINT Next = 0xC000;                            // guarded by Mutex
};

TRegisteredNames& RegisteredNames() {
    static TRegisteredNames names;
    return names;
}

// One receiver and the calls running in it, so that unregistering can wait for them to end.
struct TReceiver {
    explicit TReceiver(MessageReceiver callback) : Callback(std::move(callback)) {}
    MessageReceiver Callback;
    std::mutex Mutex;
    std::condition_variable Idle;
    int Calls = 0; // guarded by Mutex
};

struct TReceivers {
    std::mutex Mutex;
    std::unordered_map<HWND, std::shared_ptr<TReceiver>> ByHandle; // guarded by Mutex
    HWND Next = 1;                                                 // guarded by Mutex
};

// Handles stay positive and non-zero, wrapping around after the largest one.
HWND NextHandle(HWND window) {
    return window == INT32_MAX ? 1 : window + 1;
}

TReceivers& Receivers() {
    static TReceivers receivers;
    return receivers;
}

// The receiver whose callback runs on this thread, so that a callback that unregisters its own
// window does not wait for itself.
thread_local const TReceiver* tCurrentReceiver = nullptr;

class TCallScope {
public:
    explicit TCallScope(TReceiver& receiver) : fReceiver(receiver), fOuter(tCurrentReceiver) {
        tCurrentReceiver = &receiver;
    }
    ~TCallScope() {
        tCurrentReceiver = fOuter;
        bool idle;
        {
            std::lock_guard lock(fReceiver.Mutex);
            idle = --fReceiver.Calls == 0;
        }
        if (idle) {
            fReceiver.Idle.notify_all();
        }
    }
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;

private:
    TReceiver& fReceiver;
    const TReceiver* fOuter;
};

struct TAtomTable {
    struct TEntry {
        ATOM Atom = 0;
        std::size_t References = 0;
    };
    using TByName = std::unordered_map<std::string, TEntry>;

    std::mutex Mutex;
    TByName ByName; // guarded by Mutex
    // Element pointers of an unordered_map stay valid across rehashing, so each path is stored
    // once. Guarded by Mutex.
    std::unordered_map<ATOM, TByName::value_type*> ByAtom;
    ATOM Next = 1; // guarded by Mutex
};

TAtomTable& Atoms() {
    static TAtomTable atoms;
    return atoms;
}

} // namespace

UINT RegisterWindowMessage(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    TRegisteredNames& names = RegisteredNames();
    std::lock_guard lock(names.Mutex);
    auto [it, inserted] = names.Numbers.try_emplace(std::string(name), names.Next);
    if (inserted) {
        if (names.Next > 0xFFFF) {
            names.Numbers.erase(it);
            return 0;
        }
        ++names.Next;
    }
    return it->second;
}

HWND RegisterReceiver(MessageReceiver receiver) {
    auto entry = std::make_shared<TReceiver>(std::move(receiver));
    TReceivers& receivers = Receivers();
    std::lock_guard lock(receivers.Mutex);
    HWND window = receivers.Next;
    while (receivers.ByHandle.contains(window)) {
        window = NextHandle(window);
    }
    receivers.Next = NextHandle(window);
    receivers.ByHandle.emplace(window, std::move(entry));
    return window;
}

void UnregisterReceiver(HWND window) {
    std::shared_ptr<TReceiver> entry;
    {
        TReceivers& receivers = Receivers();
        std::lock_guard lock(receivers.Mutex);
        auto it = receivers.ByHandle.find(window);
        if (it == receivers.ByHandle.end()) {
            return;
        }
        entry = std::move(it->second);
        receivers.ByHandle.erase(it);
    }
    // Calls already under way on other threads finish first; a callback unregistering its own
    // window is the one call that may still be running when this returns.
    const int own = tCurrentReceiver == entry.get() ? 1 : 0;
    std::unique_lock lock(entry->Mutex);
    entry->Idle.wait(lock, [&] { return entry->Calls <= own; });
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<TReceiver> entry;
    {
        TReceivers& receivers = Receivers();
        std::lock_guard lock(receivers.Mutex);
        auto it = receivers.ByHandle.find(window);
        if (it == receivers.ByHandle.end()) {
            return false;
        }
        entry = it->second;
        // Counted while the table is locked, so an unregistration that follows sees this call.
        std::lock_guard callLock(entry->Mutex);
        ++entry->Calls;
    }
    TCallScope scope(*entry);
    // An exception from the receiver (it could not queue the message) reaches the sender.
    entry->Callback(message, wParam, lParam);
    return true;
}

ATOM GlobalAddAtom(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    TAtomTable& atoms = Atoms();
    std::lock_guard lock(atoms.Mutex);
    auto [it, inserted] = atoms.ByName.try_emplace(std::string(name));
    if (inserted) {
        try {
            ATOM atom = atoms.Next;
            while (atom == 0 || atoms.ByAtom.contains(atom)) {
                ++atom;
            }
            atoms.ByAtom.emplace(atom, &*it);
            atoms.Next = atom + 1;
            it->second.Atom = atom;
        } catch (...) {
            atoms.ByName.erase(it);
            throw;
        }
    }
    ++it->second.References;
    return it->second.Atom;
}

std::optional<std::string> GlobalGetAtomName(ATOM atom) {
    TAtomTable& atoms = Atoms();
    std::lock_guard lock(atoms.Mutex);
    auto it = atoms.ByAtom.find(atom);
    if (it == atoms.ByAtom.end()) {
        return std::nullopt;
    }
    return it->second->first;
}

ATOM GlobalDeleteAtom(ATOM atom) {
    TAtomTable& atoms = Atoms();
    std::lock_guard lock(atoms.Mutex);
    auto it = atoms.ByAtom.find(atom);
    if (it == atoms.ByAtom.end()) {
        return atom;
    }
    TAtomTable::TByName::value_type* entry = it->second;
    if (--entry->second.References == 0) {
        atoms.ByAtom.erase(it);
        atoms.ByName.erase(atoms.ByName.find(entry->first));
    }
    return 0;
}

std::size_t GlobalAtomCount() {
    TAtomTable& atoms = Atoms();
    std::lock_guard lock(atoms.Mutex);
    return atoms.ByAtom.size();
}

} // namespace platform
