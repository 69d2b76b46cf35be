// The hash of the lookup index of every string map (StringMap.h), keyed per process.
//
// A store or an import file chooses the keys of a map: with a hash everyone can compute,
// a crafted file could give thousands of names one index slot and make its load
// quadratic. SipHash-2-4 with a 128-bit key drawn from the kernel's random source the
// first time a process hashes makes such collisions unpredictable. The index hash only
// decides where a key sits in the index: the enumeration order of a map (and so of a
// store) comes from EnumerationHash.h and does not depend on it.
//
// Thread: any; the process key is drawn once, safely between threads.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace store {

// SipHash key: bytes 0-7 are k0 and bytes 8-15 are k1, both little-endian.
using SipKey = std::array<std::uint8_t, 16>;

// SipHash-2-4 of bytes under key (the reference algorithm, 64-bit result).
std::uint64_t SipHash24(const SipKey& key, std::string_view bytes);

// A fresh key from the kernel's random source (getrandom, else /dev/urandom; never
// throws: with neither, it falls back to the clock, the process id and an address).
SipKey DrawSipKey();

// The index hash of key under this process's key.
std::uint32_t IndexHash(std::string_view key);

}  // namespace store
