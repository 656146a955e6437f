#pragma once

#include <memory>

namespace zorvane {

// The requests a screen state has in flight. A coroutine takes a ticket before
// its first co_await and checks it after each: the ticket is good only while
// the state lives and no newer request of the same scope has begun, so an
// older answer arriving late, or one arriving after the screen closed, is
// dropped without the state having to count generations or hold a QPointer.
class RequestScope
{
public:
    class Ticket
    {
    public:
        explicit operator bool() const
        {
            const std::shared_ptr<int> counter = m_counter.lock();
            return counter && *counter == m_generation;
        }

    private:
        friend class RequestScope;
        Ticket(std::weak_ptr<int> counter, int generation) : m_counter(std::move(counter)), m_generation(generation) {}
        std::weak_ptr<int> m_counter;
        int m_generation;
    };

    // A new request: every earlier ticket of this scope goes stale.
    Ticket begin() { return Ticket(m_counter, ++*m_counter); }
    // Drops every request in flight.
    void cancel() { ++*m_counter; }

private:
    std::shared_ptr<int> m_counter = std::make_shared<int>(0);
};

} // namespace zorvane
