/*
 * Reads and writes native messaging frames on a file descriptor. ReadFrame reads the 4-byte length
 * and checks it against kMaxRequestBytes, then reads exactly that many bytes, sorting each outcome
 * into Message, End or Broken. WriteFrame checks the size and writes the header, then the body,
 * through WriteFully.
 */
#include "Framing.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fillhost {
namespace {

// Reads up to count bytes; fewer only when the input ends. -1 on a read error.
ssize_t ReadFully(int fd, char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, buffer + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        // End of input: the count read so far is returned, which lets ReadFrame tell a clean end
        // (0) from a cut one.
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool WriteFully(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (n <= 0) {
            return false;
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

Frame Broken(std::string problem) {
    Frame frame;
    frame.status = Frame::Status::Broken;
    frame.problem = std::move(problem);
    return frame;
}

}  // namespace

Frame ReadFrame(int fd) {
    char header[4];
    const ssize_t got = ReadFully(fd, header, sizeof header);
    if (got < 0) {
        return Broken(std::string("reading the input failed: ") + std::strerror(errno));
    }
    // A default Frame has status End: no bytes at all means the input closed between messages.
    if (got == 0) {
        return Frame{};
    }
    if (got < static_cast<ssize_t>(sizeof header)) {
        return Broken("the input ended inside the length of a message");
    }
    std::uint32_t length = 0;
    std::memcpy(&length, header, sizeof length);
    // Checked before resize, so a bad header cannot make the host allocate up to 4 GB.
    if (length > kMaxRequestBytes) {
        return Broken("a message of " + std::to_string(length) +
                      " bytes announced; more than 4 MB is not a message of a browser");
    }
    Frame frame;
    frame.message.resize(length);
    const ssize_t body = ReadFully(fd, frame.message.data(), length);
    if (body < 0) {
        return Broken(std::string("reading the input failed: ") + std::strerror(errno));
    }
    if (body < static_cast<ssize_t>(length)) {
        return Broken("the input ended inside a message (" + std::to_string(body) + " of " +
                      std::to_string(length) + " bytes)");
    }
    frame.status = Frame::Status::Message;
    return frame;
}

bool WriteFrame(int fd, std::string_view message) {
    if (message.size() > kMaxReplyBytes) {
        return false;
    }
    // The cast cannot truncate, since the size was just bounded by kMaxReplyBytes.
    const auto length = static_cast<std::uint32_t>(message.size());
    char header[4];
    std::memcpy(header, &length, sizeof header);
    return WriteFully(fd, header, sizeof header) && WriteFully(fd, message.data(), message.size());
}

}  // namespace fillhost
