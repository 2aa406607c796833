#pragma once

#include <QString>
#include <functional>
#include <type_traits>
#include <variant>

#include "screens/routes.h"

class QWidget;

// Screens that other areas open are made through here, by typed route, so an area that is
// not built yet shows a placeholder page (its Arabic title, a back control, never a trap).
namespace screens {

using RouteFactory = std::function<QWidget*(const routes::Route&)>;

namespace detail {
void registerIndex(size_t index, RouteFactory factory);
template <typename T, typename... Ts>
constexpr size_t indexIn(const std::variant<Ts...>*) {
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    for (size_t i = 0; i < sizeof...(Ts); ++i)
        if (same[i]) return i;
    return sizeof...(Ts);
}
template <typename R>
constexpr size_t indexOf = indexIn<R>(static_cast<const routes::Route*>(nullptr));
}  // namespace detail

// Registers the factory of one route.
template <typename R>
void registerRoute(std::function<QWidget*(const R&)> factory) {
    static_assert(detail::indexOf<R> < std::variant_size_v<routes::Route>, "not a route");
    detail::registerIndex(detail::indexOf<R>, [factory](const routes::Route& r) { return factory(std::get<R>(r)); });
}

bool isRegistered(const routes::Route& route);
// A new page for the route, or its placeholder page.
QWidget* open(const routes::Route& route);
// The Arabic title of the route's screen (its kTitle; the assistant says it sets the store up in set-up mode).
QString titleOf(const routes::Route& route);

// The route a placeholder page stands for (tests read what was opened).
const routes::Route* placeholderRoute(const QWidget* page);

}  // namespace screens
