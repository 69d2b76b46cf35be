/*
 * Builds the record from the settings functions and, when the settings key opens, from AppValue
 * without its last character followed by '/' and SetChar's number.
 */
#include "PasswordRecord.h"

#include "Settings.h"
#include "SettingsKey.h"

namespace fillhost {

PasswordRecord ReadPasswordRecord() {
    PasswordRecord record;
    record.set = IsPasswordSet();
    record.prompt = GetPromptFlag();
    settings::Key key(settings::kSettingsKey);
    if (key.IsOpen()) {
        record.secret = key.ReadString("AppValue");
        if (!record.secret.empty()) {
            record.secret.pop_back();  // the prompt flag
        }
        DWORD setChar = 0;
        DWORD size = sizeof setChar;
        RegQueryValueExA(key.handle(), "SetChar", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&setChar), &size);
        // Because SetChar is part of secret, a change to it changes secret too. When SetChar
        // cannot be read, setChar stays 0.
        record.secret += '/' + std::to_string(setChar);
    }
    return record;
}

}  // namespace fillhost
