#pragma once
// Stepped routines as C++20 coroutines. A routine is written as
//
//   sw::Routine LoadScene() {
//       co_await sw::wait_seconds(3.0);
//       ...
//   }
//
// and started with Behaviour::start_routine. Its first step runs inside the
// start call; later steps resume in the frame's routine stage.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace sw {

class Behaviour;

enum class WaitKind : std::uint8_t { none, frame, seconds, until };

class Routine {
  public:
    struct promise_type {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Kept alive after the end so the scheduler sees done() and destroys it.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        // Scheduling state, written by the awaiters below.
        WaitKind wait = WaitKind::none;
        std::uint64_t wait_frame = 0;  // frame in which the wait began
        double wake_time = 0.0;
        std::function<bool()> until;
        std::exception_ptr error;
        Behaviour* owner = nullptr;
        const char* name = "routine";
        std::size_t slot = 0;  // index in the world's routine list
        bool running = false;
        bool killed = false;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Hands the coroutine over to the scheduler.
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

  private:
    Handle handle_;
};

namespace detail {
std::uint64_t current_frame();
double current_game_time();
}  // namespace detail

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.wait = WaitKind::seconds;
        p.wait_frame = detail::current_frame();
        p.wake_time = detail::current_game_time() + seconds;
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.wait = WaitKind::frame;
        p.wait_frame = detail::current_frame();
    }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) {
        auto& p = h.promise();
        p.wait = WaitKind::until;
        p.wait_frame = detail::current_frame();
        p.until = std::move(condition);
    }
    void await_resume() const noexcept {}
};

// Seconds of game time: they stretch with the time scale and stop at 0.
inline WaitSeconds wait_seconds(double seconds) {
    return {seconds};
}
inline NextFrame next_frame() {
    return {};
}
// Checked once per frame in the routine stage.
inline WaitUntil wait_until(std::function<bool()> condition) {
    return {std::move(condition)};
}

}  // namespace sw
