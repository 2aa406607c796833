#pragma once

#include <QString>
#include <optional>

// Checks the national part of a mobile number against the digit counts of its
// country calling code, for the message under a phone field.
namespace phone_length {

// Syrian-dialect message when the number has the wrong count of digits for `code`
// (digits only or with "+" and blanks); none when it fits or the number is empty.
// Leading zeros never count; Arabic-Indic and Persian digits count as digits.
[[nodiscard]] std::optional<QString> phoneLengthError(const QString& code, const QString& number);

}  // namespace phone_length
