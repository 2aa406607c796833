#pragma once

#include <functional>
#include <memory>
#include <vector>

// A stack of back-press handlers, asked newest first until one says it handled it.
// A registration is identified by the token push() returns.
class BackHandlers {
public:
    using Handler = std::function<bool()>;
    using Token = std::shared_ptr<Handler>;

    static Token push(Handler handler);
    static void remove(const Token& token);
    static bool handle();
    static void clearForTest();
};
