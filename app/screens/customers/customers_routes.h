/*
 * Five tag types, one per customer-area screen, each carrying a constant name and an Arabic title.
 * CustomersRoutes bundles all five in one type list so code working over route lists can reach
 * them together.
 */
#pragma once

#include "screens/route_list.h"

// Customers and marketing. The screens of this area that other areas open.
namespace routes {

struct Customers {
    static constexpr const char* kName = "CustomersScreen";
    static constexpr const char* kTitle = "العملاء";
};
struct AbandonedCarts {
    static constexpr const char* kName = "AbandonedCartsScreen";
    static constexpr const char* kTitle = "السلات المتروكة";
};
struct WalletTopups {
    static constexpr const char* kName = "WalletTopupsScreen";
    static constexpr const char* kTitle = "رصيد الزبائن";
};
struct Reviews {
    static constexpr const char* kName = "ReviewsScreen";
    static constexpr const char* kTitle = "تقييمات الزبائن";
};
struct Newsletter {
    static constexpr const char* kName = "NewsletterScreen";
    static constexpr const char* kTitle = "مشتركو النشرة";
};

using CustomersRoutes = List<Customers, AbandonedCarts, WalletTopups, Reviews, Newsletter>;

}  // namespace routes
