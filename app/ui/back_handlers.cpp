/*
 * Keeps one process-wide list of back-press handlers. push appends a handler, remove erases it by
 * token, and handle asks the handlers newest first.
 */
#include "ui/back_handlers.h"

#include <algorithm>

namespace {
std::vector<BackHandlers::Token>& stack() {
    static std::vector<BackHandlers::Token> s;
    return s;
}
}  // namespace

BackHandlers::Token BackHandlers::push(Handler handler) {
    auto token = std::make_shared<Handler>(std::move(handler));
    stack().push_back(token);
    return token;
}

// Compares token pointers, so only that exact registration goes; an unknown or already removed
// token changes nothing.
void BackHandlers::remove(const Token& token) {
    auto& s = stack();
    auto it = std::find(s.begin(), s.end(), token);
    if (it != s.end()) s.erase(it);
}

bool BackHandlers::handle() {
    // A copy, so a handler may register or remove handlers during the pass.
    const std::vector<Token> copy(stack().rbegin(), stack().rend());
    for (const auto& h : copy) {
        if ((*h)()) return true;
    }
    return false;
}

void BackHandlers::clearForTest() { stack().clear(); }
