#pragma once
#include <exception>
#include <utility>

namespace mevrada {

// Runs an event handler's body. A failure inside it (a file error, a bad number, an index out of
// range) ends the user's action quietly, keeping whatever it had already changed; only other
// throwables travel on to the application's error report.
template <typename Body> void Guarded(Body&& body)
{
    try {
        std::forward<Body>(body)();
    } catch (const std::exception&) {
    }
}

} // namespace mevrada
