/*
 * Reads a whole regular file into a string, refusing anything that is not a regular file or is
 * larger than a given limit. The path is resolved, opened without blocking, checked with fstat on
 * the open descriptor and read in a loop. The result tells a read, a missing file and a refused
 * file apart, and on any refusal the byte string is left empty.
 */
#include "platform/SmallFile.h"

#include "platform/File.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plat
{

SmallFile ReadSmallFile(const char* path, std::size_t maxBytes, std::string* bytes, std::string* why)
{
    // Stores the reason only when the caller asked for one.
    auto refuse = [why](SmallFile result, std::string reason)
    {
        if (why) *why = std::move(reason);
        return result;
    };
    if (!path || !bytes) return refuse(SmallFile::kRefused, std::strerror(EINVAL));
    bytes->clear();
    const std::string real = ResolvePath(path);
    // O_NONBLOCK: a pipe without a writer must not hold the caller at open.
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return refuse(SmallFile::kMissing, "does not exist");
        struct stat st;
        // Used only when open fails, to give a folder a plainer reason than the system error.
        if (::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return refuse(SmallFile::kRefused, "is a folder");
        return refuse(SmallFile::kRefused, std::strerror(error));
    }
    struct stat st;
    std::string reason;
    // Checks the opened file itself, so a path swapped after the open cannot pass a check meant
    // for another file.
    if (::fstat(fd, &st) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        reason = "is a folder";
    else if (!S_ISREG(st.st_mode))
        reason = "is not a regular file";
    else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        reason = "holds " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                 " a file of its kind may";
    else
    {
        // A file that grows while it is read is cut at the limit and refused.
        bytes->resize(maxBytes + 1);
        std::size_t got = 0;
        while (got < bytes->size())
        {
            const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
            // A read interrupted by a signal is retried.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
            {
                reason = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes->resize(got);
        if (reason.empty() && got > maxBytes)
            reason = "grew past the " + std::to_string(maxBytes) + " bytes a file of its kind may hold";
    }
    ::close(fd);
    if (reason.empty()) return SmallFile::kRead;
    // A refusal never returns partial contents.
    bytes->clear();
    return refuse(SmallFile::kRefused, std::move(reason));
}

} // namespace plat
