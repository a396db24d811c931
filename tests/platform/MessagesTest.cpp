/*
 * Exercises message numbers, message delivery and reference-counted atoms, all held in tables
 * shared by the whole process. RegisterReceiver trades a callback for a handle, PostMessage runs
 * that callback before returning, and UnregisterReceiver ends delivery. The callbacks here capture
 * locals by reference, so each receiver is unregistered before its test's locals go away.
 */
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace platform;

TEST(RegisterWindowMessage, SameNameSameNumberFromC000) {
    const UINT a = RegisterWindowMessage("QUINDLE_TEST_A");
    const UINT b = RegisterWindowMessage("QUINDLE_TEST_B");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_NE(a, b);
    // A separate string with equal text must find the same number, so the match goes by content
    // and not by address.
    EXPECT_EQ(RegisterWindowMessage(std::string("QUINDLE_TEST_A")), a);
    EXPECT_NE(RegisterWindowMessage("quindle_test_a"), a);
    // Zero lies outside the 0xC000 to 0xFFFF range and so can signal failure.
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST(PostMessage, UnknownOrUnregisteredHandleIsRefused) {
    std::atomic<int> calls{0};
    const HWND window = RegisterReceiver([&](UINT, WPARAM, LPARAM) { ++calls; });
    EXPECT_TRUE(PostMessage(window, 1, 2, 3));
    UnregisterReceiver(window);
    EXPECT_FALSE(PostMessage(window, 1, 2, 3));
    EXPECT_FALSE(PostMessage(0, 1, 2, 3));
    EXPECT_EQ(calls.load(), 1);
}

TEST(PostMessage, KeepsEachSendersOrder) {
    constexpr int kSenders = 4;
    constexpr int kPerSender = 2000;
    std::mutex m;
    std::vector<std::vector<WPARAM>> seen(kSenders);
    // The sender's index travels as the message and its counter as wParam, so each sender fills
    // its own vector. The lock covers callbacks that overlap.
    const HWND window = RegisterReceiver([&](UINT message, WPARAM wParam, LPARAM) {
        std::lock_guard lock(m);
        seen[message].push_back(wParam);
    });
    std::vector<std::thread> senders;
    senders.reserve(kSenders);
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([=] {
            for (int i = 0; i < kPerSender; ++i) {
                PostMessage(window, static_cast<UINT>(s), static_cast<WPARAM>(i), 0);
            }
        });
    }
    for (auto& t : senders) {
        t.join();
    }
    // After this no callback can be running, so the vectors are read below without the lock.
    UnregisterReceiver(window);
    for (const auto& one : seen) {
        ASSERT_EQ(one.size(), static_cast<std::size_t>(kPerSender));
        for (int i = 0; i < kPerSender; ++i) {
            ASSERT_EQ(one[i], static_cast<WPARAM>(i));
        }
    }
}

TEST(UnregisterReceiver, WaitsForACallUnderWayAndAllowsNoLaterCall) {
    std::mutex m;
    std::condition_variable cv;
    bool inCall = false;
    bool release = false;
    std::atomic<bool> unregistered{false};
    std::atomic<bool> calledAfter{false};
    // Holds its call open until release is set. Waiting on cv gives up the lock, which lets the
    // test thread see inCall and later set release.
    const HWND window = RegisterReceiver([&](UINT, WPARAM, LPARAM) {
        if (unregistered.load()) {
            calledAfter = true;
        }
        std::unique_lock lock(m);
        inCall = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    // Needs its own thread, since PostMessage does not return while the callback is blocked.
    std::thread sender([&] { PostMessage(window, 1, 0, 0); });
    {
        // The remover may start only once the call is under way; otherwise it could unregister
        // first and the post would be refused.
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return inCall; }));
    }
    std::thread remover([&] {
        UnregisterReceiver(window);
        unregistered = true;
    });
    // The remover must still be waiting while the call is held open.
    EXPECT_FALSE(unregistered.load());
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    sender.join();
    remover.join();
    EXPECT_TRUE(unregistered.load());
    EXPECT_FALSE(PostMessage(window, 1, 0, 0));
    EXPECT_FALSE(calledAfter.load());
}

TEST(UnregisterReceiver, FromInsideItsOwnCallbackReturns) {
    // Declared before registration because the callback needs the handle, which is known only once
    // RegisterReceiver returns. Waiting for the current call to end here would deadlock, as that
    // call is the one unregistering.
    HWND window = 0;
    std::atomic<int> calls{0};
    window = RegisterReceiver([&](UINT, WPARAM, LPARAM) {
        ++calls;
        UnregisterReceiver(window);
    });
    EXPECT_TRUE(PostMessage(window, 1, 0, 0));
    EXPECT_FALSE(PostMessage(window, 1, 0, 0));
    EXPECT_EQ(calls.load(), 1);
}

TEST(Atoms, ReferenceCountedAndExactCase) {
    // Other tests share the table, so the final count is compared with this one and not with zero.
    const std::size_t before = GlobalAtomCount();
    const ATOM lower = GlobalAddAtom("/tmp/readme.txt");
    const ATOM upper = GlobalAddAtom("/tmp/README.txt");
    ASSERT_NE(lower, 0u);
    ASSERT_NE(upper, 0u);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(GlobalGetAtomName(lower), "/tmp/readme.txt");
    EXPECT_EQ(GlobalGetAtomName(upper), "/tmp/README.txt");

    // The second add raises the count to two. The first delete leaves the name readable, the
    // second removes it, and a third returns the atom itself to report failure, where success
    // gives 0.
    EXPECT_EQ(GlobalAddAtom("/tmp/readme.txt"), lower);
    EXPECT_EQ(GlobalDeleteAtom(lower), 0u);
    EXPECT_EQ(GlobalGetAtomName(lower), "/tmp/readme.txt");
    EXPECT_EQ(GlobalDeleteAtom(lower), 0u);
    EXPECT_EQ(GlobalGetAtomName(lower), std::nullopt);
    EXPECT_EQ(GlobalDeleteAtom(lower), lower);
    EXPECT_EQ(GlobalDeleteAtom(upper), 0u);
    EXPECT_EQ(GlobalAtomCount(), before);
    EXPECT_EQ(GlobalAddAtom(""), 0u);
}

TEST(Atoms, NamesOfAnyLengthAndByteArriveWhole) {
    // 70000 bytes is more than a 16-bit length can hold, so a truncated length would show.
    std::string longPath(70000, 'x');
    longPath[0] = '/';
    std::string bytes;
    // Covers every byte value except zero, including those that are not valid UTF-8.
    for (int c = 1; c < 256; ++c) {
        bytes.push_back(static_cast<char>(c));
    }
    for (const std::string& name : {longPath, bytes}) {
        const ATOM atom = GlobalAddAtom(name);
        ASSERT_NE(atom, 0u);
        EXPECT_EQ(GlobalGetAtomName(atom), name);
        EXPECT_EQ(GlobalDeleteAtom(atom), 0u);
    }
}

} // namespace
