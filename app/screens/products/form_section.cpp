/*
 * Keeps one table for the whole program that maps section keys to factories, and builds sections
 * from it. For a key with no section, make() returns a hidden, zero-height section marked as a
 * placeholder, so callers always get a widget, and isPlaceholder() reads that mark back.
 */
#include "screens/products/form_section.h"

#include <map>

QCoro::Task<std::optional<QString>> FormSection::afterCreate(QString productId) {
    (void)productId;
    co_return std::nullopt;
}

namespace form_sections {

namespace {

std::map<QString, Factory>& table() {
    static std::map<QString, Factory> factories;
    return factories;
}

}  // namespace

void registerSection(const QString& key, Factory factory) { table()[key] = std::move(factory); }
void registerMaker(const QString& key, FormSection* (*maker)(ProductFormState*)) { table()[key] = Factory(maker); }

FormSection* make(const QString& key, ProductFormState* state) {
    FormSection* section = nullptr;
    // A missing key, an empty factory or a factory that returns null all lead to the placeholder
    // below.
    if (auto it = table().find(key); it != table().end() && it->second) section = it->second(state);
    if (!section) {
        section = new FormSection(state);
        section->setFixedHeight(0);
        section->setProperty("placeholder", true);
        section->hide();
    }
    section->setObjectName(QStringLiteral("section_") + key);
    return section;
}

bool isPlaceholder(const FormSection* section) { return section->property("placeholder").toBool(); }

}  // namespace form_sections
