/*
 * Stores and checks the master-password record and its flags in the settings key, opening a
 * settings::Key in every call and warning through a message box when it cannot be opened.
 * SavePassword enciphers the password with CCrypto, replaces any zero bytes with a substitute from
 * kCandidates, appends the prompt flag and writes SetChar and AppValue. CheckPassword undoes those
 * steps in reverse order and compares ignoring case. The prompt flag is always the last character
 * of AppValue, which SetPromptFlag, GetPromptFlag and SavePassword share.
 */
#include "Settings.h"

#include <array>
#include <cstring>

#include "Crypto.h"
#include "SettingsKey.h"
#include "text/CaseCompare.h"
#include "ui/MessageBox.h"

namespace {

constexpr const char* kReadError = "Error in reading from the registry!";
constexpr const char* kWriteError = "Error in writing to the registry!";
constexpr const char* kNoSubstitute = "Please try some other password!";
constexpr const char* kTooLong =
    "The password is too long! Please use a password of at most 258 characters.";
constexpr const char* kHasNul =
    "The password contains a NUL character! Please use a password without it.";

// The order is a preference: PickSubstituteChar takes the first candidate absent from the
// enciphered bytes, and CheckPassword rejects any SetChar outside this list.
constexpr std::array<char, 11> kCandidates = {'+', '-', '_', '|', '~', 'S', '=', 'q', '3', '8', 'A'};

void Warn(const char* text) { MessageBoxA(nullptr, text, "Quenby", MB_ICONWARNING); }

bool IsCandidate(DWORD code) {
    for (char c : kCandidates) {
        // Widens each candidate through LONG exactly as SavePassword widens the substitute before
        // storing it, so a stored SetChar compares equal to its candidate.
        if (static_cast<DWORD>(static_cast<LONG>(c)) == code) {
            return true;
        }
    }
    return false;
}

}  // namespace

#if QUENBY_MANAGER_FLAVOUR
bool IsFirstRun() {
    settings::Key key(settings::kSettingsKey);
    if (!key.IsOpen()) {
        Warn(kReadError);
        return false;
    }
    if (!key.HasValue("FIRSTRUN")) {
        return false;
    }
    // Deleting the value makes a second call return false.
    RegDeleteValueA(key.handle(), "FIRSTRUN");
    return true;
}

void SetPromptFlag(bool prompt) {
    settings::Key key(settings::kSettingsKey);
    if (!key.IsOpen()) {
        Warn(kReadError);
        return;
    }
    std::string record = key.ReadString("AppValue");
    if (record.empty()) {
        return;
    }
    // Overwrites the flag in place; the password bytes before it are left as stored, and the
    // written size includes the terminating zero.
    record.back() = prompt ? '?' : '=';
    RegSetValueExA(key.handle(), "AppValue", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(record.c_str()),
                   static_cast<DWORD>(record.size() + 1));
}
#endif

bool IsPasswordSet() {
    settings::Key key(settings::kSettingsKey);
    if (!key.IsOpen()) {
        Warn(kReadError);
        return false;
    }
    return !key.ReadString("AppValue").empty();
}

bool GetPromptFlag() {
    settings::Key key(settings::kSettingsKey);
    if (!key.IsOpen()) {
        Warn(kReadError);
        return true;
    }
    const std::string record = key.ReadString("AppValue");
    // Any last character other than '=', or no record at all, means ask.
    return record.empty() || record.back() != '=';
}

bool PickSubstituteChar(unsigned char* buffer, int length, char& substitute) {
    // No zero byte means no substitute is needed: true, with substitute left as it was.
    if (buffer == nullptr || length <= 0 || std::memchr(buffer, 0, static_cast<std::size_t>(length)) == nullptr) {
        return true;
    }
    for (char candidate : kCandidates) {
        if (std::memchr(buffer, static_cast<unsigned char>(candidate),
                        static_cast<std::size_t>(length)) != nullptr) {
            continue;
        }
        for (int i = 0; i < length; ++i) {
            if (buffer[i] == 0) {
                buffer[i] = static_cast<unsigned char>(candidate);
            }
        }
        substitute = candidate;
        return true;
    }
    return false;
}

bool SavePassword(const std::string& password, bool prompt) {
    // The record holds 258 password bytes, the flag and the terminating zero.
    if (password.size() > static_cast<std::size_t>(kMaxPasswordLength)) {
        Warn(kTooLong);
        return false;
    }
    // The record is a zero-terminated string: what followed a NUL would be stored in
    // clear (it is never enciphered) and could never be checked.
    if (password.find('\0') != std::string::npos) {
        Warn(kHasNul);
        return false;
    }
    // Zero-initialised, so the byte after the flag is already the terminator: 258 password bytes,
    // the flag and a zero fit exactly.
    std::array<unsigned char, 260> buffer{};
    std::memcpy(buffer.data(), password.data(), password.size());
    const int n = static_cast<int>(password.size());
    char substitute = 0;
    // An empty password skips enciphering; substitute stays 0 and the record is the flag alone.
    if (n != 0) {
        CCrypto crypto;
        crypto.ConvertBuffer(buffer.data(), static_cast<short>(n));
        if (!PickSubstituteChar(buffer.data(), n, substitute)) {
            Warn(kNoSubstitute);
            return false;
        }
    }
    settings::Key key(settings::kSettingsKey);
    if (!key.IsOpen()) {
        Warn(kWriteError);
        return false;
    }
    // After substitution bytes 0..n-1 hold no zero, so the flag lands at n; for n = 2, strlen
    // gives 3 and the stored size is 4.
    buffer[static_cast<std::size_t>(n)] = prompt ? '?' : '=';
    // For example, when '+' replaced the zeros, SetChar holds 43; 0 means nothing was replaced.
    const DWORD setChar = static_cast<DWORD>(static_cast<LONG>(substitute));
    RegSetValueExA(key.handle(), "SetChar", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&setChar),
                   sizeof(setChar));
    const auto size = static_cast<DWORD>(std::strlen(reinterpret_cast<char*>(buffer.data())) + 1);
    RegSetValueExA(key.handle(), "AppValue", 0, REG_SZ, buffer.data(), size);
    return true;
}

bool CheckPassword(const std::string& entered) {
    std::string record;
    DWORD setChar = 0;
    {
        settings::Key key(settings::kSettingsKey);
        if (!key.IsOpen()) {
            Warn(kReadError);
            return false;
        }
        if (!key.HasValue("AppValue")) {
            return false;
        }
        bool fits = true;
        record = key.ReadString("AppValue", &fits);
        if (!fits) {
            return false;  // longer than any record we write; never read past the buffer
        }
        DWORD size = sizeof(setChar);
        if (RegQueryValueExA(key.handle(), "SetChar", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&setChar), &size) != ERROR_SUCCESS) {
            return false;
        }
    }
    if (!record.empty()) {
        // The password bytes remain, still enciphered and with substitutes in place.
        record.pop_back();  // the prompt flag
    }
    if (record.empty()) {
        // The flag alone is the empty password; every entry is accepted.
        return true;
    }
    // A substitute we never write could turn password bytes into zeros at random.
    if (setChar != 0 && !IsCandidate(setChar)) {
        return false;
    }
    // Only the low byte names the character; each occurrence turns back into the zero the cipher
    // produced.
    const auto low = static_cast<char>(setChar & 0xFF);
    if (low != 0) {
        for (char& c : record) {
            if (c == low) {
                c = '\0';
            }
        }
    }
    CCrypto crypto;
    // ConvertBuffer starts the key at index 0 as SavePassword did, so the same XOR restores the
    // plain bytes.
    crypto.ConvertBuffer(reinterpret_cast<unsigned char*>(record.data()),
                         static_cast<short>(record.size()));
    const std::string stored(record.c_str());
    return text::EqualsNoCase(stored, entered);
}
