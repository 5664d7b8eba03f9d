/*
 * Runs a check without root's rights and brings its text back over a pipe. The forked child drops
 * its ids, runs the check, writes the text and exits; the parent reads to end of file, then reaps
 * it. The exit status tells a failed drop from an empty result.
 */
#include "unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mevrada::test {
namespace {

constexpr int CannotDrop = 2;

} // namespace

std::optional<std::string> AsUnprivilegedUser(const std::function<std::string()>& check)
{
    if (::geteuid() != 0)
        return check();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The groups and the gid go first: once setuid has given up root, the other two calls
        // would be refused.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(CannotDrop);
        const std::string failure = check();
        std::size_t written = 0;
        while (written < failure.size()) {
            const ssize_t n =
                ::write(pipeEnds[1], failure.data() + written, failure.size() - written);
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        ::close(pipeEnds[1]);
        // No exit handlers and no flushing of the parent's buffers: the child only reports.
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string failure;
    char buffer[512];
    ssize_t n = 0;
    // Read before waitpid: a text larger than the pipe holds would block the child's write while
    // the parent waited.
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        failure.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return "the check ended abnormally as user nobody";
    if (WEXITSTATUS(status) == CannotDrop)
        return std::nullopt;
    return failure;
}

} // namespace mevrada::test
