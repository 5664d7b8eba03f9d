#pragma once
#include <stdexcept>
#include <string>

namespace mevrada {

// A file or format failure inside the core. The message names the file and what failed; the
// kind is the errno of the system call that failed, or 0 when the system reported nothing (a
// read past the end of a file, a broken format). Callers branch on the kind, never on the text.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const std::string& message, int systemError = 0)
        : std::runtime_error(message), m_systemError(systemError)
    {
    }

    // errno of the failed call; 0 when the failure is not the system's.
    int SystemError() const noexcept { return m_systemError; }

private:
    int m_systemError = 0;
};

} // namespace mevrada
