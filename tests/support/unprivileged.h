#pragma once

// Read and write failures as an ordinary user sees them. Root reads and writes every file
// whatever its permission bits, and CI runs as root, so a test of such a failure runs its check
// in a child process that has become user "nobody".

#include <functional>
#include <optional>
#include <string>

namespace mevrada::test {

// Runs `check` as an unprivileged user: right here when this process is not root, otherwise in
// a forked child that has dropped to uid and gid 65534. `check` returns "" when what it checks
// held, or what went wrong. Returns that text ("" = held), or nullopt when root could not
// become another user (the caller should skip). Files the check must reach need permission
// bits that let "nobody" reach them (a folder made by root is usually 0755).
std::optional<std::string> AsUnprivilegedUser(const std::function<std::string()>& check);

} // namespace mevrada::test
