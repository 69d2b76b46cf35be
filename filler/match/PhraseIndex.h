// Finds many phrases in a text in one pass (Aho-Corasick).
//
// The vocabulary has hundreds of phrases and a form dozens of texts; testing each phrase
// on each text would cost more than the whole match may take. The index is built once
// from folded phrases (see Text.h: lower-case ASCII, digits and spaces) and is then
// read-only: safe to share between threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenby::match {

class PhraseIndex {
  public:
    // phrases[i] is reported as i. Phrases may contain any bytes; those outside
    // [a-z0-9 ] never match.
    explicit PhraseIndex(const std::vector<std::string>& phrases);

    struct Hit {
        std::uint32_t phrase;
        std::uint32_t end;  // one past the last byte of the phrase in the text
    };
    // Every occurrence of every phrase, in the order of their ends.
    void FindAll(std::string_view text, std::vector<Hit>& hits) const;

  private:
    static constexpr int kAlphabet = 38;  // a-z, 0-9, space, anything else
    static int Symbol(char c);

    struct Node {
        std::uint32_t next[kAlphabet];  // full transition table after Build
        std::int32_t phrase = -1;       // the phrase that ends here, if any
        std::uint32_t link = 0;         // longest proper suffix that is a node
        std::uint32_t output = 0;       // nearest suffix node where a phrase ends (0: none)
    };
    std::vector<Node> nodes_;
};

}  // namespace quenby::match
