// logins, fillLogin and saveLogin: the passcards of a site.
#include "Collation.h"
#include "FieldMatcher.h"
#include "Form.h"
#include "HostState.h"
#include "Passcards.h"
#include "StoreText.h"

namespace fillhost {
namespace {

// A malformed or non-page origin fails the request with a fixed text that never repeats the
// argument.
Origin OriginArgument(const Json& request) {
    const std::optional<Origin> origin = ParsePageOrigin(StringArgument(request, "origin"));
    if (!origin) {
        throw RequestError("\"origin\" must be the origin of an http or https page");
    }
    return *origin;
}

// Converts UTF-8 to the stores' code page; what names the value in the error, so the text never
// holds the value itself.
std::string Stored(const std::string& utf8, const char* what) {
    std::optional<std::string> stored = FromUtf8(utf8);
    if (!stored) {
        throw RequestError(std::string("the ") + what +
                           " holds characters that this machine's code page cannot store");
    }
    return *std::move(stored);
}

struct Login {
    std::string name;                                         // as stored
    std::vector<std::pair<std::string, std::string>> stored;  // its fields as stored
    std::vector<IdentityField> fields;                        // the same as UTF-8
};

// The passcards of the store that belong to origin, in store order.
std::vector<Login> LoginsOf(const CQBIdentityList& list, const Origin& origin) {
    // Each entry is converted to UTF-8 once. Entries whose URL fields name no field of origin are
    // skipped before their stored fields are copied.
    std::vector<Login> logins;
    POSITION pos = list.GetStartPosition();
    std::string name;
    CMapStringToString* fields = nullptr;
    while (list.GetNextAssoc(pos, name, fields)) {
        std::vector<IdentityField> utf8 = MatcherFields(fields);
        if (!BelongsTo(utf8, origin)) {
            continue;
        }
        Login login{name, {}, std::move(utf8)};
        POSITION fieldPos = fields->GetStartPosition();
        std::string key;
        std::string value;
        // This walks the same map in the same order as MatcherFields, so stored[i] and fields[i]
        // are the same field. SaveLoginRequest relies on this when it uses an index from fields
        // inside stored.
        while (fields->GetNextAssoc(fieldPos, key, value)) {
            login.stored.emplace_back(key, value);
        }
        logins.push_back(std::move(login));
    }
    return logins;
}

// A name for a new passcard that no entry of the list has yet.
std::string FreeName(const CQBIdentityList& list, const std::string& wanted) {
    CMapStringToString* fields = nullptr;
    std::string name = wanted;
    // Suffixes are always added to the wanted name, never stacked: if "example.org (anna)" and
    // "example.org (anna) 2" exist, the result is "example.org (anna) 3".
    for (int n = 2; list.Lookup(name, fields); ++n) {
        name = wanted + " " + std::to_string(n);
    }
    return name;
}

}  // namespace

Json LoginsRequest(HostState& state, const Json& request) {
    const Origin origin = OriginArgument(request);
    state.RequireOpen();
    std::vector<Login> logins = LoginsOf(state.Load(state.passcards).list, origin);
    // Logins are sorted by the collation key of their UTF-8 name, not by store order. Pairing each
    // key with its ready reply object lets the sort move both together.
    std::vector<std::pair<SortKey, Json>> sorted;
    for (const Login& login : logins) {
        const std::string name = ToUtf8(login.name);
        sorted.emplace_back(MakeSortKey(name),
                            Json{{"passcard", name}, {"username", UserNameOf(login.fields)}});
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    Json out = Json::array();
    for (auto& [key, login] : sorted) {
        out.push_back(std::move(login));
    }
    return {{"logins", std::move(out)}};
}

Json FillLoginRequest(HostState& state, const Json& request) {
    const std::string& name = StringArgument(request, "passcard");
    const Origin origin = OriginArgument(request);
    const Form form = ParseFormArgument(request);
    state.RequireOpen();
    // A name the code page cannot hold cannot be stored, so it gets the same reply as a name the
    // store lacks.
    const std::optional<std::string> stored = FromUtf8(name);
    CMapStringToString* fields = nullptr;
    if (!stored || !state.Load(state.passcards).list.Lookup(*stored, fields)) {
        throw RequestError(errors::kNoSuchPasscard);
    }
    const std::vector<IdentityField> passcard = MatcherFields(fields);
    // The passcard must name this page's origin; otherwise its values are not given out, even when
    // the caller knows its name.
    if (!BelongsTo(passcard, origin)) {
        throw RequestError(errors::kNotThisSite);
    }
    return {{"fills", FillsToJson(form, quenby::match::MatchForm(form.fields, passcard))}};
}

Json SaveLoginRequest(HostState& state, const Json& request) {
    const Origin origin = OriginArgument(request);
    const std::string& userName = StringArgument(request, "username");
    const std::string& password = StringArgument(request, "password");
    // The empty-password check and both conversions run before RequireOpen, so these argument
    // errors come before "locked".
    if (password.empty()) {
        throw RequestError("an empty password is not saved");
    }
    const std::string storedUser = Stored(userName, "user name");
    const std::string storedPassword = Stored(password, "password");
    state.RequireOpen();
    const CQBIdentityList& current = state.Load(state.passcards).list;

    // An account of this site with this user name gets the new password and keeps its
    // other fields as they are; any other login becomes a passcard of its own.
    CQBIdentityList list;
    std::string name;
    for (const Login& login : LoginsOf(current, origin)) {
        // The UTF-8 user name is compared exactly, including case. Only the first passcard of this
        // site that matches is updated, because the loop breaks after it.
        if (UserNameOf(login.fields) != userName) {
            continue;
        }
        name = login.name;
        // Every stored field is copied under its own key; only the first password-kind field takes
        // the new value. A passcard with no password-kind field gets a new "Password" field.
        const int passwordField = FindKind(login.fields, FieldKind::Password);
        for (std::size_t i = 0; i < login.stored.size(); ++i) {
            const bool isPassword = static_cast<int>(i) == passwordField;
            list.AddValue(login.stored[i].first,
                          isPassword ? storedPassword : login.stored[i].second);
        }
        if (passwordField < 0) {
            list.AddValue("Password", storedPassword);
        }
        break;
    }
    // An empty name here means that no passcard of this site had this user name.
    const bool created = name.empty();
    if (created) {
        // The new name is built in UTF-8, then converted. FreeName makes it unique against the
        // store as loaded, before the save.
        name = FreeName(current, Stored(LoginName(origin, userName), "name"));
        list.AddValue("URL", Stored(OriginText(origin), "origin"));
        list.AddValue("Username", storedUser);
        list.AddValue("Password", storedPassword);
    }

    // The store code's save cycle merges the store as it is on disk now, puts this
    // passcard in and replaces the store whole.
    list.WriteToFile(name, "Passcards");
    // The cache is dropped so that the next request reads the store as saved, not as it was
    // before.
    state.passcards.Forget();
    // The save reports its failures only through message boxes; this turns them into an error
    // reply after the fact.
    state.FailOnMessages("saving the passcard");
    return {{"passcard", ToUtf8(name)}, {"created", created}};
}

}  // namespace fillhost
