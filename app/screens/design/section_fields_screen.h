#pragma once

#include <memory>

#include "core/json.h"
#include "kit/page.h"

struct StoreSectionDef;

// The content of one home section on a page of its own: its fields as the catalogue lists them
// (those whose switch is off, and picked products unless the source is "picked", left out) and,
// for every type but the hero, the section's own two colours. "تم" closes the page with the
// edited data (as JSON text); any other way out gives nothing and the caller keeps the section.
class SectionFieldsScreen : public kit::Page {
    Q_OBJECT
public:
    SectionFieldsScreen(const StoreSectionDef& section, Json data, QWidget* parent = nullptr);
    ~SectionFieldsScreen() override;
    const Json& data() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
