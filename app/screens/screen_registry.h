#pragma once

#include <QString>
#include <functional>
#include <type_traits>

#include "screens/route_list.h"

class QWidget;

// Screens that other areas open are made through here, by typed route, so an area that is
// not built yet shows a placeholder page (its Arabic title, a back control, never a trap).
namespace screens {

using RouteFactory = std::function<QWidget*(const routes::Route&)>;

namespace detail {
void registerFactory(const char* name, RouteFactory factory);
void registerMaker(const char* name, QWidget* (*maker)(const routes::Route&));
// A factory that holds nothing is made anew at each call, so the registry keeps only the
// address of this function.
template <typename R, typename F>
QWidget* makeWith(const routes::Route& route) {
    return F{}(*route.as<R>());
}
}  // namespace detail

// Registers the factory of one route. The program's routes register while the program
// loads; a factory that captures nothing is kept as a plain address, so registering sixty of
// them calls nothing of their areas' code (which would be read from disk, a page or more per
// area, before the first frame).
template <routes::IsRoute R, typename F>
[[gnu::always_inline]] inline void registerRoute(F factory) {
    if constexpr (std::is_empty_v<F> && std::is_default_constructible_v<F>) {
        (void)factory;
        detail::registerMaker(R::kName, &detail::makeWith<R, F>);
    } else {
        detail::registerFactory(R::kName,
                                [factory = std::move(factory)](const routes::Route& r) { return factory(*r.as<R>()); });
    }
}

bool isRegistered(const routes::Route& route);
// A new page for the route, or its placeholder page.
QWidget* open(const routes::Route& route);
// The Arabic title of the route's screen (its kTitle; the assistant says it sets the store up in set-up mode).
QString titleOf(const routes::Route& route);

// The route a placeholder page stands for (tests read what was opened).
const routes::Route* placeholderRoute(const QWidget* page);

}  // namespace screens
