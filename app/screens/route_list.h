#pragma once

#include <QString>
#include <cstring>
#include <memory>
#include <type_traits>

namespace routes {

// Every route struct, declared in its area's <area>_routes.h, names its screen (kName: object
// names, logs, tests; one name per route) and gives its Arabic title (kTitle: the app bar and,
// until the screen is built, its placeholder page). An area lists its routes in a List, and
// screens/routes.h gathers the lists.
template <typename... Rs>
struct List {};

template <typename R>
concept IsRoute = requires {
    { R::kName } -> std::convertible_to<const char*>;
    { R::kTitle } -> std::convertible_to<const char*>;
};

// Any one route. A file that opens a route includes that route's area header and no other:
// a change to one area's routes rebuilds only the files that open them.
class Route {
public:
    template <typename R>
        requires IsRoute<std::remove_cvref_t<R>>
    Route(R&& route)  // NOLINT(google-explicit-constructor): a route struct is a Route
        : name_(std::remove_cvref_t<R>::kName),
          title_(std::remove_cvref_t<R>::kTitle),
          value_(std::make_shared<const std::remove_cvref_t<R>>(std::forward<R>(route))) {}

    // The route's screen name (kName) and Arabic title (kTitle).
    const char* name() const { return name_; }
    const char* title() const { return title_; }

    template <IsRoute R>
    bool is() const {
        return std::strcmp(name_, R::kName) == 0;
    }
    // The route's fields when it is an R, else none.
    template <IsRoute R>
    const R* as() const {
        return is<R>() ? static_cast<const R*>(value_.get()) : nullptr;
    }

private:
    const char* name_;
    const char* title_;
    std::shared_ptr<const void> value_;
};

// The route's name (object names, logs, tests).
inline QString nameOf(const Route& route) { return QString::fromLatin1(route.name()); }

}  // namespace routes
