#pragma once
#include <stdexcept>

namespace mevrada {

// A file or format failure inside the core; the message names the file and what failed.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace mevrada
