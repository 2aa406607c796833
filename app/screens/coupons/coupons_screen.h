#pragma once

#include <memory>
#include <optional>

#include "kit/page.h"

class QDate;
class QString;

// The store's discount coupons: listed with their state and use count, created through a
// short form, switched on and off, and deleted with a few seconds to undo.
class CouponsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit CouponsScreen(QWidget* parent = nullptr);
    ~CouponsScreen() override;

    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The form's rules, in the order they are checked: the code's message, the value's message.
namespace coupon_rules {
std::optional<QString> codeError(const QString& code);
std::optional<QString> valueError(const QString& value, bool percentage);
// A whole number typed by hand ("10.5" is none).
std::optional<int> wholeNumber(const QString& text);
}  // namespace coupon_rules
