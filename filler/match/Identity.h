// An identity's fields read as kinds of data, and the values it can give for a kind:
// its own fields of that kind, and parts split from or joined out of others.
//
// An Identity refers to the fields it was made from: they must outlive it. Not
// thread-safe to share while in use; cheap to make per call.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FieldKind.h"
#include "FormField.h"
#include "Vocabulary.h"

namespace quenby::match {

struct Item {
    std::size_t index = 0;  // into the identity's fields
    FieldKind kind = FieldKind::Unknown;
    Qualifier qualifier = Qualifier::None;
    std::string_view value;  // without white space at the ends
};

// A value the identity offers for a kind.
struct Supply {
    int item = -1;  // the field it comes from whole or in part; -1 when joined
    FieldKind part = FieldKind::Unknown;  // the part taken; Unknown for the whole value
    std::string value;
    int rank = 0;  // higher is a better fit
};

class Identity {
  public:
    explicit Identity(std::span<const IdentityField> fields);

    const std::vector<Item>& Items() const { return items_; }

    // The values the identity has for a field of this kind and qualifier, best first.
    std::vector<Supply> SupplyFor(FieldKind kind, Qualifier qualifier) const;

    std::string_view CountryCode() const { return countryCode_; }  // alpha-2 or ""

  private:
    void Direct(FieldKind kind, Qualifier qualifier, std::vector<Supply>& out) const;
    void Derived(FieldKind kind, Qualifier qualifier, std::vector<Supply>& out) const;
    const Item* First(FieldKind kind, Qualifier qualifier = Qualifier::None) const;
    bool NumberFirst() const;

    std::vector<Item> items_;
    std::string countryCode_;
};

// A value that must never be put into a form whatever its key says: a payment card
// number (13 to 19 digits that pass the Luhn check).
bool LooksLikeCardNumber(std::string_view value);

}  // namespace quenby::match
