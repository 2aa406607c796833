#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "core/json.h"

struct SectionField;

// The inputs of a home section's fields. Each shows the stored value (or its fallback, which
// it never writes by itself) and hands every change to `onChanged`; each keeps its own view
// up to date, so the page around it never has to rebuild it (a half-typed text, a search or
// a list's items keep their state).
namespace design {

using OnValue = std::function<void(Json)>;

// The control of the field's kind, with its caption.
QWidget* fieldInput(const SectionField& field, const Json& value, OnValue onChanged);

}  // namespace design
