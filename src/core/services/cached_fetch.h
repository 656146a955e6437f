#pragma once

#include <QCoroTask>
#include <exception>
#include <functional>
#include <optional>

namespace zorvane {

// Network first: the service's answer when it gives one (FETCH keeps it on the
// device as it goes); otherwise what CACHED finds from the last good answer,
// and the service's failure when there is none. Both callables are copied
// into the coroutine, so their captures live as long as the fetch runs.
template <typename T>
QCoro::Task<T> networkFirst(std::function<QCoro::Task<T>()> fetch, std::function<std::optional<T>()> cached)
{
    std::exception_ptr failure;
    try {
        co_return co_await fetch();
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (std::optional<T> kept = cached())
        co_return std::move(*kept);
    std::rethrow_exception(failure);
}

} // namespace zorvane
