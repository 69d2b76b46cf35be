// Hands an identity over to the manager program for editing: the value Identity under
// HKLM\SOFTWARE\Quenby\AppPath (which the pages read, and delete, when they start),
// then the running window "Welcome to Quenby" raised and told to reload its pages
// (WM_RELOADPAGES), or, when none runs, <install folder>/Quenby started on its own.
//
// Thread: the host's one thread.
#pragma once

#include <string>

namespace fillhost {

// The longest name the hand-over value holds (its readers use a 260-byte buffer).
inline constexpr std::size_t kMaxHandOverName = 259;

// storedName is in the stores' code page. RequestError when the value cannot be
// written or Quenby can neither be found nor started.
void ShowIdentityInQuenby(const std::string& storedName);

}  // namespace fillhost
