/*
 * Names the kinds no field may take, and reads a free-text key as a kind by folding it, splitting
 * it into words and looking those words up without page context.
 */
#include "FieldKind.h"

#include "Text.h"
#include "Vocabulary.h"

namespace quenby::match {

bool IsNeverFilled(FieldKind kind) {
    switch (kind) {
        case FieldKind::CardNumber:
        case FieldKind::CardSecurityCode:
        case FieldKind::CardExpiry:
        case FieldKind::CardName:
        case FieldKind::OneTimeCode:
            return true;
        default:
            return false;
    }
}

FieldKind ClassifyKey(std::string_view key) {
    return KindWithoutContext(ReadWords(FoldWords(key)));
}

}  // namespace quenby::match
