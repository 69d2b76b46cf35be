// What the master-password settings ask of the host, read afresh from the registry
// (HKLM\SOFTWARE\Quenby: AppValue and SetChar) for every request.
//
// Thread: the host's one thread (the settings operations show message boxes on failure).
#pragma once

#include <string>

namespace fillhost {

struct PasswordRecord {
    bool set = false;    // a master password is set (an empty one counts)
    bool prompt = true;  // "Always prompt for password before Form Filling"
    // The enciphered password and its substitute character: changes whenever the
    // password does, and not when only the prompt flag does. Never shown anywhere.
    std::string secret;

    // Values leave the host only after an unlock.
    bool NeedsUnlock() const { return set && prompt; }
};

// Reads the record with IsPasswordSet and GetPromptFlag. When the settings cannot be
// read, those show their message box (which the host turns into an error reply).
PasswordRecord ReadPasswordRecord();

}  // namespace fillhost
