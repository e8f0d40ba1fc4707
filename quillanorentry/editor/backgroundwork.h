// Work of the browser that runs beside the GUI thread and may outlive the window that started it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace editor::background {

// Runs the work on a thread of the browser's own pool, never on the calling thread. The pool is
// waited for when the application ends, so work still running then finishes before the libraries go.
void run(std::function<void()> work);

// A thread handed over by an owner that went before it ended; done says when it has.
struct Orphan {
    std::thread thread;
    std::shared_ptr<const std::atomic<bool>> done;
};
// Takes threads whose owner is gone: they are joined once done, at the latest when the application
// ends, so that closing a window never waits for them. Without an application they are joined now.
void adopt(std::vector<Orphan> threads);
// Joins the adopted threads that are done within the time; true when none is left.
bool waitForAdopted(int milliseconds);

} // namespace editor::background
