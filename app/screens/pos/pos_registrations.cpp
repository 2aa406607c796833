// The counter's pages in the screen registry, so the sign-in, the shell, the More hub, the
// invoice list and the counter open them by route.

#include "screens/pos/camera_scanner_screen.h"
#include "screens/pos/debt_book_screen.h"
#include "screens/pos/invoice_list_screen.h"
#include "screens/pos/label_sheets_screen.h"
#include "screens/pos/pos_screen.h"
#include "screens/pos/printer_settings_screen.h"
#include "screens/screen_registry.h"
#include "screens/pos/pos_routes.h"

namespace {

const bool posRegistered = [] {
    screens::registerRoute<routes::Pos>([](const routes::Pos&) { return new PosScreen; });
    screens::registerRoute<routes::PrinterSettings>([](const routes::PrinterSettings&) { return new PrinterSettingsScreen; });
    screens::registerRoute<routes::PosInvoices>([](const routes::PosInvoices&) { return new PosInvoicesScreen; });
    screens::registerRoute<routes::Debts>([](const routes::Debts&) { return new DebtsScreen; });
    screens::registerRoute<routes::BarcodeLabels>([](const routes::BarcodeLabels&) { return new BarcodeLabelsScreen; });
    screens::registerRoute<routes::Scanner>([](const routes::Scanner& r) {
        const QString title = r.title.isEmpty() ? screens::titleOf(r) : r.title;
        return new ScannerScreen(title, r.onScan, r.lessonKey);
    });
    return true;
}();

}  // namespace
