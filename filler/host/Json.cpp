/*
 * Reads string arguments from a request object. A missing or null member, or a member that is not
 * a string, ends the request with a RequestError naming the argument; the optional form gives ""
 * for missing or null.
 */
#include "Json.h"

namespace fillhost {

const std::string& StringArgument(const Json& request, const char* name) {
    const auto it = request.find(name);
    if (it == request.end() || it->is_null()) {
        throw RequestError(std::string("missing argument \"") + name + "\"");
    }
    if (!it->is_string()) {
        throw RequestError(std::string("argument \"") + name + "\" must be a string");
    }
    // The reference points into request and stays valid only as long as that object does.
    return it->get_ref<const std::string&>();
}

std::string OptionalStringArgument(const Json& request, const char* name) {
    const auto it = request.find(name);
    if (it == request.end() || it->is_null()) {
        return std::string();
    }
    return StringArgument(request, name);
}

}  // namespace fillhost
