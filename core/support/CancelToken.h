#pragma once
#include <atomic>
#include <memory>

namespace tsn {

// Cooperative cancellation shared between the GUI thread and a worker.
// Copies share one flag; the worker checks isCancelled() between steps. Two tokens are
// equal when they share the flag, so a token also names the piece of work it cancels.
class CancelToken {
public:
    CancelToken() : m_flag(std::make_shared<std::atomic_bool>(false)) {}
    void cancel() const { m_flag->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_flag->load(std::memory_order_relaxed); }
    bool operator==(const CancelToken &) const = default;

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

} // namespace tsn
