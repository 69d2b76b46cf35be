// What a text says about the data it names: the words of keys, labels, names and
// placeholders in English, German, French, Italian and Spanish.
//
// One text gives one Reading. The vocabulary is a table of phrases; a phrase inside a
// longer phrase that also matched does not count ("name" in "user name", "country" in
// "country code"), the strongest phrase wins, and ties go to the earlier row.
//
// Built once on first use (thread-safe), read-only after: safe on any thread.
#pragma once

#include <cstdint>

#include "FieldKind.h"
#include "Text.h"

namespace quenby::match {

// Which of several values of one kind a text asks for ("Phone (work)", "Handy").
enum class Qualifier : std::uint8_t { None, Home, Work, Mobile };

// What a reading leaves to the rest of the form to decide, or forbids.
enum class Hint : std::uint8_t {
    None,
    AmbiguousName,     // "Name", "Nom", "Nome", "Nombre": full, given or family name
    AmbiguousStreet,   // "Street", "Straße": with or without the house number
    AmbiguousAddress,  // "Address", "Adresse": the street line(s)
    CountryCode,       // "Country code": of a phone number, or a country's ISO code
    Day,               // a part of a date, a birthday's when the form asks for one
    Month,
    Year,
    Ignore,     // a field no identity data belongs in (search, coupon, nationality)
    NeverFill,  // a field nothing may be put in (captcha)
};

struct Reading {
    FieldKind kind = FieldKind::Unknown;
    Hint hint = Hint::None;
    Qualifier qualifier = Qualifier::None;
    int strength = 0;       // 0: the text names nothing; 1 weak .. 4 explicit
    bool birthCue = false;  // the text speaks of a birth date
    bool codeCue = false;   // the text asks for a code ("Country code", "ISO")
};

Reading ReadWords(const Words& words);

// The kind of a reading when nothing around it can decide its hint.
FieldKind KindWithoutContext(const Reading& reading);

}  // namespace quenby::match
