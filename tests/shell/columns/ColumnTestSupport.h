/*
 * Runs a column controller in a window under virtual time and lets tests read back the appearance
 * calls its screens received. Screens made by a fixture write to one shared log in call order, and
 * takeLog hands that log out and empties it. The fixture moves the clock and the animator together
 * in advance, so a test acts, calls advance or settle, then compares frames, stack and log.
 */
#pragma once

// Screens that record their appearance calls, a column shown in a window, and
// virtual time stepping the animation engine.

#include "Animator.h"
#include "Clock.h"
#include "Dispatch.h"
#include "HostView.h"
#include "PMAutomaticRefreshing.h"
#include "PMColumnViewController.h"
#include "PUIViewController.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace columntest {

using Log = std::vector<std::string>;

class RecordingScreen : public PUIViewController, public PMAutomaticRefreshing {
public:
    // The parameter hides the member and is already moved from when the body runs, so the title is
    // read through this->name.
    RecordingScreen(std::string name, std::shared_ptr<Log> log) : name(std::move(name)), log(std::move(log)) {
        setTitle(QString::fromStdString(this->name));
    }
    RecordingScreen(const RecordingScreen &) = default;
    void viewWillAppear(bool a) override { record("willAppear", a); }
    void viewDidAppear(bool a) override {
        PUIViewController::viewDidAppear(a);
        record("didAppear", a);
    }
    void viewWillDisappear(bool a) override {
        PUIViewController::viewWillDisappear(a);
        record("willDisappear", a);
    }
    void viewDidDisappear(bool a) override { record("didDisappear", a); }
    void relayout() override { ++relayouts; }
    bool supportsAutoRefreshing() const override { return true; }
    void refresh() override { ++refreshes; }
    // The copy shares the log pointer, so its calls land in the same list, told apart by the
    // "-copy" name.
    std::shared_ptr<toolkit::ViewController> copy() const override {
        auto c = std::make_shared<RecordingScreen>(*this);
        c->name += "-copy";
        return c;
    }

    std::string name;
    std::shared_ptr<Log> log;
    int relayouts = 0;
    int refreshes = 0;

private:
    void record(const char *what, bool animated) {
        log->push_back(name + "." + what + (animated ? "(1)" : "(0)"));
    }
};

// A column in a 300 × 400 window, on virtual time.
class ColumnTest : public ::testing::Test {
public:
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        column = makeColumn();
        window = toolkit::Window::create(foundation::Rect(100, 100, 300, 400));
        window->setRootView(column->view());
        window->makeKeyAndOrderFront();
        column->view()->setFrame(foundation::Rect(0, 0, 300, 400));
    }
    void TearDown() override {
        window->orderOut();
        // Window and column go before the drain, so that blocks queued by their release still run
        // under the virtual clock.
        window.reset();
        column.reset();
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    virtual std::shared_ptr<PMColumnViewController> makeColumn() {
        return std::make_shared<PMColumnViewController>();
    }
    std::shared_ptr<RecordingScreen> screen(const std::string &name) {
        return std::make_shared<RecordingScreen>(name, log);
    }
    // Rounds to whole frames of 1/60 s: 0.12 gives int(7.7) = 7 frames, about 0.117 s, and less
    // than half a frame gives none. The queue is drained here once, after the last frame.
    void advance(double seconds) {
        // Frame by frame, as the engine's timer would.
        const int steps = int(seconds * 60 + 0.5);
        for (int i = 0; i < steps; ++i) {
            clock->advance(1.0 / 60);
            toolkit::Animator::shared().tick();
        }
        foundation::dispatch::drainForTests(1);
    }
    void settle() { advance(1.0); }
    Log takeLog() {
        Log l = *log;
        // Emptied in place, not replaced, because the screens hold the same pointer.
        log->clear();
        return l;
    }
    toolkit::HostView *host() const { return window->hostView(); }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<PMColumnViewController> column;
    std::shared_ptr<toolkit::Window> window;
};

} // namespace columntest
