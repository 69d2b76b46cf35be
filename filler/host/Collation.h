// Names in the order people expect, and searching them as people type.
//
// Order: letters compare without regard to case or accents (É as E, ß as SS, Æ as AE),
// and a run of digits by its number ("Card 9" before "Card 10"). Names equal so far
// are ordered by their accents, then by their exact bytes, so the order is total and
// the same on every machine. The order is not tailored to one language (Swedish Å
// sorts with A): the host has no locale data of its own and the browser's
// environment gives none reliably.
//
// Thread: any (pure functions).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fillhost {

struct SortKey {
    std::u32string primary;    // folded letters, digit runs as numbers
    std::u32string secondary;  // upper-cased code points: accents count
    std::string bytes;         // the name itself

    friend bool operator<(const SortKey& a, const SortKey& b);
};

// The key of a UTF-8 name (invalid UTF-8 counts as U+FFFD).
SortKey MakeSortKey(std::string_view utf8);

// Sorts UTF-8 names by MakeSortKey.
void SortForPeople(std::vector<std::string>& names);

// Text folded for searching: case and accents dropped, ß as SS, digits as they are.
std::u32string FoldForSearch(std::string_view utf8);

}  // namespace fillhost
