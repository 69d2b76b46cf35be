/*
 * Turns one request text into one reply text. HandleMessage parses the message (UTF-8 check, depth
 * limit, object check) and remembers its "id". It dispatches by the "request" member to a handler
 * in kRoutes and wraps the result with the id. Each exception becomes an error reply carrying the
 * id known so far, so a reply string always comes back.
 */
#include "Host.h"

#include <cstdio>
#include <new>

#include "Framing.h"
#include "text/CodePage.h"

namespace fillhost {
namespace {

using Handler = Json (*)(HostState&, const Json&);

struct Route {
    const char* name;
    Handler handler;
};

constexpr Route kRoutes[] = {
    {"status", StatusRequest},       {"unlock", UnlockRequest},
    {"lock", LockRequest},           {"identities", IdentitiesRequest},
    {"fill", FillRequest},           {"edit", EditRequest},
    {"logins", LoginsRequest},       {"fillLogin", FillLoginRequest},
    {"saveLogin", SaveLoginRequest},
};

// JSON nested deeper than this is no request of ours; refusing it keeps a hostile
// message from building a tree of millions of levels.
constexpr int kMaxDepth = 32;

struct TooDeep {};

// Decodes to code points and encodes again; only text that comes back byte for byte the same is
// accepted.
bool IsUtf8(std::string_view text) {
    using text::CodePage;
    return text::FromCodePoints(text::ToCodePoints(text, CodePage::Utf8), CodePage::Utf8) == text;
}

Json Parse(std::string_view message) {
    if (!IsUtf8(message)) {
        throw RequestError("the message is not valid UTF-8");
    }
    // The parser calls this for each parse event with the current depth. Throwing TooDeep aborts
    // parsing, and returning true keeps every value.
    const auto limitDepth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxDepth) {
            throw TooDeep{};
        }
        return true;
    };
    Json request;
    try {
        request = Json::parse(message.begin(), message.end(), limitDepth);
    } catch (const Json::parse_error&) {
        throw RequestError("the message is not valid JSON");
    } catch (const TooDeep&) {
        throw RequestError("the message is nested too deeply");
    }
    if (!request.is_object()) {
        throw RequestError("the message must be a JSON object");
    }
    return request;
}

Json Dispatch(HostState& state, const Json& request) {
    const auto name = request.find("request");
    if (name == request.end() || !name->is_string()) {
        throw RequestError("\"request\" must name a request");
    }
    for (const Route& route : kRoutes) {
        if (*name == route.name) {
            Json result = route.handler(state, request);
            // Runs only after a handler returns; if it throws, the handler's result is dropped and
            // an error reply is sent instead.
            state.FailOnMessages("the request");
            return result;
        }
    }
    // The name comes from the browser: it is not echoed, so that no text of a page can
    // reach stderr or a log through it.
    throw RequestError("unknown request");
}

std::string Dump(const Json& reply) {
    // Compact output; invalid UTF-8 inside strings is replaced instead of throwing.
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// An error reply; with id null when the request's own id would make it too long.
std::string ErrorReply(const Json& id, const std::string& text, const Json& extra) {
    Json reply = {{"id", id}, {"error", text}};
    for (const auto& member : extra.items()) {
        reply[member.key()] = member.value();
    }
    std::string dumped = Dump(reply);
    // Only the id is dropped; the shortened reply is not checked again.
    if (dumped.size() > kMaxReplyBytes) {
        reply["id"] = nullptr;
        dumped = Dump(reply);
    }
    return dumped;
}

}  // namespace

Host::Host(const Clock& clock) : state_(clock) {}

Host::~Host() = default;

std::string Host::HandleMessage(std::string_view message) {
    // Stays null when the message fails to parse or has no "id", so such error replies carry id
    // null.
    Json id = nullptr;
    try {
        const Json request = Parse(message);
        if (const auto it = request.find("id"); it != request.end()) {
            id = *it;
        }
        // Reached only after parsing succeeded, so a malformed message neither calls gate.Touch
        // nor reaches a handler.
        state_.gate.Touch();
        state_.ui.TakeMessages();
        const Json reply = {{"id", id}, {"result", Dispatch(state_, request)}};
        std::string text = Dump(reply);
        if (text.size() > kMaxReplyBytes) {
            return ErrorReply(id, "the reply would be longer than 1 MB", Json::object());
        }
        return text;
    } catch (const RequestError& e) {
        state_.ui.TakeMessages();
        return ErrorReply(id, e.what(), e.extra());
    } catch (const std::bad_alloc&) {
        state_.ui.TakeMessages();
        return ErrorReply(id, "out of memory", Json::object());
    } catch (...) {
        state_.ui.TakeMessages();
        return ErrorReply(id, "internal error", Json::object());
    }
}

}  // namespace fillhost
