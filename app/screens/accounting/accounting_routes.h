#pragma once

#include "screens/route_list.h"

// The books. The screens of this area that other areas open.
namespace routes {

struct Accounting {
    static constexpr const char* kName = "AccountingScreen";
    static constexpr const char* kTitle = "المحاسبة";
};
struct ChartOfAccounts {
    static constexpr const char* kName = "ChartOfAccountsScreen";
    static constexpr const char* kTitle = "دليل الحسابات";
};
struct Journal {
    static constexpr const char* kName = "JournalScreen";
    static constexpr const char* kTitle = "القيود اليومية";
};

using AccountingRoutes = List<Accounting, ChartOfAccounts, Journal>;

}  // namespace routes
