// The accounting screens in the screen registry, so the hub and the help centre open them by route.

#include "screens/accounting/accounting_screen.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/journal_screen.h"
#include "screens/screen_registry.h"
#include "screens/accounting/accounting_routes.h"

namespace {

const bool accountingRegistered = [] {
    screens::registerRoute<routes::Accounting>([](const routes::Accounting&) { return new AccountingScreen; });
    screens::registerRoute<routes::ChartOfAccounts>([](const routes::ChartOfAccounts&) { return new ChartOfAccountsScreen; });
    screens::registerRoute<routes::Journal>([](const routes::Journal&) { return new JournalScreen; });
    return true;
}();

}  // namespace
