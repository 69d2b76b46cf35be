// The host's JSON type and the error a request ends with.
//
// Objects keep the order their members were put in, so replies read {"id", "result"}.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace fillhost {

using Json = nlohmann::ordered_json;

// Ends a request with the reply {"id": ..., "error": text, ...extra}. The text may name
// an identity or passcard, never one of their values.
class RequestError : public std::runtime_error {
  public:
    explicit RequestError(const std::string& text, Json extra = Json::object())
        : std::runtime_error(text), extra_(std::move(extra)) {}
    const Json& extra() const { return extra_; }

  private:
    Json extra_;
};

// Fixed error texts that the extension acts on (filler/README.md).
namespace errors {
inline constexpr const char* kLocked = "locked";
inline constexpr const char* kWrongPassword = "wrong password";
inline constexpr const char* kTryAgainLater = "try again later";
inline constexpr const char* kNoSuchIdentity = "no such identity";
inline constexpr const char* kNoSuchPasscard = "no such passcard";
inline constexpr const char* kNotThisSite = "not this site";
}  // namespace errors

// The request's argument name as a string; RequestError when it is missing or not a
// string.
const std::string& StringArgument(const Json& request, const char* name);
// The same for an argument that may be left out (or null): "" then.
std::string OptionalStringArgument(const Json& request, const char* name);

}  // namespace fillhost
