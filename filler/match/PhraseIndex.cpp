/*
 * Builds a phrase-matching automaton over a 38-symbol alphabet and scans text with it in one pass.
 * The constructor first inserts each phrase as a path from the root, then a breadth-first pass
 * sets every node's suffix link and output link and fills each missing transition. After that
 * every node has a target for every symbol, so FindAll takes one table step per byte and follows
 * output links to report each phrase that ends there.
 */
#include "PhraseIndex.h"

#include <cstddef>

namespace quenby::match {

// Maps a byte to its column: a-z to 0-25, 0-9 to 26-35, space to 36, any other byte to 37.
// Upper-case letters fall into 37, so phrases and text must both be folded for letters to match.
int PhraseIndex::Symbol(char c) {
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    if (c >= '0' && c <= '9') {
        return 26 + (c - '0');
    }
    return c == ' ' ? 36 : 37;
}

PhraseIndex::PhraseIndex(const std::vector<std::string>& phrases) {
    // Marks a transition not made yet during insertion; the breadth-first pass below replaces
    // every one of them.
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    nodes_.emplace_back();
    for (auto& n : nodes_.back().next) {
        n = kNone;
    }
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        std::uint32_t at = 0;
        for (char c : phrases[i]) {
            const int s = Symbol(c);
            if (nodes_[at].next[s] == kNone) {
                nodes_[at].next[s] = static_cast<std::uint32_t>(nodes_.size());
                nodes_.emplace_back();
                for (auto& n : nodes_.back().next) {
                    n = kNone;
                }
            }
            at = nodes_[at].next[s];
        }
        // A phrase given twice keeps its first number; the table never repeats one.
        if (nodes_[at].phrase < 0) {
            nodes_[at].phrase = static_cast<std::int32_t>(i);
        }
    }
    // Breadth first: each node's suffix link and the missing transitions.
    std::vector<std::uint32_t> queue;
    queue.reserve(nodes_.size());
    // Missing transitions from the root loop back to the root, and each child of the root has the
    // root as its suffix link, which seeds the queue with depth-one nodes.
    for (auto& n : nodes_[0].next) {
        if (n == kNone) {
            n = 0;
        } else {
            nodes_[n].link = 0;
            queue.push_back(n);
        }
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t at = queue[head];
        const Node& suffix = nodes_[nodes_[at].link];
        // The link is shallower than this node and was dequeued earlier, so its own output is
        // already final: the link itself when a phrase ends there, else the link's output.
        nodes_[at].output = suffix.phrase >= 0 ? nodes_[at].link : suffix.output;
        for (int s = 0; s < kAlphabet; ++s) {
            std::uint32_t& child = nodes_[at].next[s];
            // The suffix node's row is already complete for the same reason, so a missing child
            // borrows its target and an existing child takes it as its suffix link.
            const std::uint32_t viaSuffix = nodes_[nodes_[at].link].next[s];
            if (child == kNone) {
                child = viaSuffix;
            } else {
                nodes_[child].link = viaSuffix;
                queue.push_back(child);
            }
        }
    }
}

void PhraseIndex::FindAll(std::string_view text, std::vector<Hit>& hits) const {
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        at = nodes_[at].next[Symbol(text[i])];
        const auto end = static_cast<std::uint32_t>(i + 1);
        // Starts at the current node, which may end a phrase itself, then walks output links to
        // shorter phrases ending at the same byte; reaching node 0 ends the walk. Hits with the
        // same end therefore come longest first.
        for (std::uint32_t n = at; n != 0; n = nodes_[n].output) {
            if (nodes_[n].phrase >= 0) {
                hits.push_back({static_cast<std::uint32_t>(nodes_[n].phrase), end});
            }
        }
    }
}

}  // namespace quenby::match
