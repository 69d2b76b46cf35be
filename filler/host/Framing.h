// The native messaging frame: every message, in both directions, is a 32-bit length in
// the machine's byte order followed by that many bytes of UTF-8 JSON.
//
//   offset 0  uint32  length n (native byte order)
//   offset 4  n bytes the message
//
// A request may be up to kMaxRequestBytes long; anything longer cannot come from a
// browser and means the stream is not what we think it is. A reply is at most
// kMaxReplyBytes long (the browsers' own limit for what a host sends).
//
// Thread: any; one reader and one writer per descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fillhost {

inline constexpr std::uint32_t kMaxRequestBytes = 4u * 1024 * 1024;
inline constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

struct Frame {
    enum class Status {
        Message,  // message holds one whole request
        End,      // the input ended cleanly between two messages
        Broken,   // the framing is broken; problem says how (it holds no message bytes)
    };
    Status status = Status::End;
    std::string message;
    std::string problem;
};

// Reads one frame from fd, blocking until it is whole. Interrupted reads are retried.
Frame ReadFrame(int fd);

// Writes one frame to fd. False when fd takes no more (the reader went away) or the
// message is longer than kMaxReplyBytes (nothing is written then).
bool WriteFrame(int fd, std::string_view message);

}  // namespace fillhost
