// identities, fill and edit.
#include "Collation.h"
#include "FieldMatcher.h"
#include "Form.h"
#include "HostState.h"
#include "Passcards.h"
#include "QuenbyWindow.h"
#include "StoreText.h"

namespace fillhost {
namespace {

// The stored name of the identity the request names; RequestError "no such identity"
// when the store has none of that name.
std::string IdentityName(LoadedStore& store, const Json& request, CMapStringToString*& fields) {
    // FromUtf8 gives nullopt for a name the code page cannot hold; such a name cannot be in the
    // store, so it gets the same "no such identity" reply as an unknown one.
    const std::optional<std::string> stored = FromUtf8(StringArgument(request, "identity"));
    fields = nullptr;
    if (!stored || !store.list.Lookup(*stored, fields)) {
        throw RequestError(errors::kNoSuchIdentity);
    }
    return *stored;
}

}  // namespace

Json IdentitiesRequest(HostState& state, const Json& request) {
    const std::string filter = OptionalStringArgument(request, "filter");
    const LoadedStore& store = state.Load(state.identities, true);
    Json names = Json::array();
    if (filter.empty()) {
        for (const std::string& name : store.sortedNames) {
            names.push_back(name);
        }
    } else {
        // The filter is folded the same way as the names, so the search is a substring match on
        // folded text. It relies on foldedNames[i] being the folded form of sortedNames[i].
        const std::u32string wanted = FoldForSearch(filter);
        for (std::size_t i = 0; i < store.sortedNames.size(); ++i) {
            if (store.foldedNames[i].find(wanted) != std::u32string::npos) {
                names.push_back(store.sortedNames[i]);
            }
        }
    }
    return {{"names", std::move(names)}};
}

Json FillRequest(HostState& state, const Json& request) {
    // Checking the argument here, before RequireOpen, means a request without "identity" gets its
    // argument error even while the gate is closed, not "locked".
    StringArgument(request, "identity");
    const Form form = ParseFormArgument(request);
    state.RequireOpen();
    CMapStringToString* fields = nullptr;
    // Only the entry's fields are used here; the stored name that IdentityName returns is
    // discarded.
    IdentityName(state.Load(state.identities), request, fields);
    const std::vector<quenby::match::IdentityField> identity = MatcherFields(fields);
    return {{"fills", FillsToJson(form, quenby::match::MatchForm(form.fields, identity))}};
}

Json EditRequest(HostState& state, const Json& request) {
    CMapStringToString* fields = nullptr;
    // There is no RequireOpen check here: only the identity's name leaves for Quenby, never its
    // values, and the reply is just true.
    const std::string name = IdentityName(state.Load(state.identities), request, fields);
    ShowIdentityInQuenby(name);
    return true;
}

}  // namespace fillhost
