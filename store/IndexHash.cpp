/*
 * Computes SipHash-2-4 over a byte string and derives the per-process 32-bit index hash from it.
 * DrawSipKey fills the 128-bit key from getrandom, then /dev/urandom, then from the clock, an
 * address and the process id. IndexHash draws the key once, on its first call, and reuses it for
 * every later hash in the process.
 */
#include "IndexHash.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace store {
namespace {

constexpr std::uint64_t Rotl(std::uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

std::uint64_t LoadLittle64(const std::uint8_t* p, std::size_t n) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    }
    return value;
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void Round() {
        v0 += v1;
        v1 = Rotl(v1, 13) ^ v0;
        v0 = Rotl(v0, 32);
        v2 += v3;
        v3 = Rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = Rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = Rotl(v1, 17) ^ v2;
        v2 = Rotl(v2, 32);
    }
    void Absorb(std::uint64_t m) {
        v3 ^= m;
        Round();
        Round();
        v0 ^= m;
    }
};

// Any getrandom error, including an interrupted call, abandons it. The /dev/urandom read then
// refills the buffer from its start, and a short read or end of file yields false.
bool FillRandom(std::uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::getrandom(out + got, size - got, 0);
        if (n < 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got == size) {
        return true;
    }
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    got = 0;
    for (ssize_t n; got < size && (n = ::read(fd, out + got, size - got)) > 0;) {
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == size;
}

}  // namespace

std::uint64_t SipHash24(const SipKey& key, std::string_view bytes) {
    const std::uint64_t k0 = LoadLittle64(key.data(), 8);
    const std::uint64_t k1 = LoadLittle64(key.data() + 8, 8);
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t whole = bytes.size() & ~std::size_t{7};
    // Each full eight-byte word is absorbed with two rounds. For an 11-byte input whole is 8, so
    // one word goes here, and bytes 8 to 10 go into the last word with 11 in its top byte.
    for (std::size_t i = 0; i < whole; i += 8) {
        s.Absorb(LoadLittle64(p + i, 8));
    }
    // The last word: the remaining bytes, and the length's low byte on top.
    s.Absorb(LoadLittle64(p + whole, bytes.size() - whole) |
             (static_cast<std::uint64_t>(bytes.size() & 0xff) << 56));
    // Finalization: v2 has its low byte flipped, then four rounds mix the state before the four
    // words are folded together.
    s.v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) {
        s.Round();
    }
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

SipKey DrawSipKey() {
    SipKey key{};
    if (!FillRandom(key.data(), key.size())) {
        // No random source at all: still different between processes and runs.
        const std::uint64_t clock =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        const std::uint64_t place =
            reinterpret_cast<std::uintptr_t>(&key) ^ static_cast<std::uint64_t>(::getpid());
        std::memcpy(key.data(), &clock, 8);
        std::memcpy(key.data() + 8, &place, 8);
    }
    return key;
}

std::uint32_t IndexHash(std::string_view key) {
    static const SipKey processKey = DrawSipKey();
    const std::uint64_t hash = SipHash24(processKey, key);
    // Folds the 64-bit hash to 32 bits by XOR-ing its halves, so both halves affect the index.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace store
