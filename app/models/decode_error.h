#pragma once

#include <stdexcept>

// A reply whose shape the records cannot accept (a list key holding a non-list, a strict key of
// the wrong kind). Deliberately not an ApiException: the server answered, but not in a form the
// client understands, so screens show their general failure text instead of a server message.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
