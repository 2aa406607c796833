#pragma once

#include <variant>

namespace routes {

// The routes an area declares, gathered into the one Route variant by screens/routes.h.
// Every route struct names its screen (kName: object names, logs, tests) and its Arabic title
// (kTitle: the app bar and, until the screen is built, its placeholder page).
template <typename... Rs>
struct List {};

namespace detail {
template <typename... Lists>
struct Join;
template <typename... Rs>
struct Join<List<Rs...>> {
    using type = std::variant<Rs...>;
};
template <typename... As, typename... Bs, typename... Rest>
struct Join<List<As...>, List<Bs...>, Rest...> : Join<List<As..., Bs...>, Rest...> {};
}  // namespace detail

template <typename... Lists>
using Join = typename detail::Join<Lists...>::type;

}  // namespace routes
