// Fields that only make sense together: the day, month and year of one date, the parts
// of one phone number, the user name before a password. Pages often label only the
// first of them ("Date of birth" over three selects, "Phone" over three boxes of 3, 3
// and 4 digits); these passes give the rest their part.
//
// Pure functions over one form, safe on any thread.
#pragma once

#include <span>
#include <vector>

#include "FormField.h"
#include "FormReader.h"

namespace quenby::match {

// A birthday field that is a select or a short box, with up to two unnamed fields after
// it: the parts of the date, told apart by their options, placeholders or lengths.
void MarkDateGroups(std::span<const FormField> fields, std::vector<FieldNeed>& needs);

// A phone field in boxes of at most 4 digits: area code and local number, or area code,
// prefix and suffix. A number right after a dialling code: the national number.
void MarkPhoneGroups(std::span<const FormField> fields, std::vector<FieldNeed>& needs);

// In a sign-in form the text field just before the password is the user name, whatever
// it is called ("Kundennummer", "login_field_1").
void MarkLoginName(std::span<const FormField> fields, std::vector<FieldNeed>& needs);

}  // namespace quenby::match
