#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

namespace zorvane::test {

// Runs a task to its end in a nested event loop and gives its result or
// rethrows its failure. (QCoro's own waitFor never returns when the task throws.)
template<typename T>
T await(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
            loop.quit();
        };
        auto running = runner(std::move(task));
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<void> {
            try {
                result.emplace(co_await std::move(t));
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
            loop.quit();
        };
        auto running = runner(std::move(task));
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace zorvane::test
