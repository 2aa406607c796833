#pragma once

#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// Texts by key in the order they were first set, as query strings and multipart forms
// send them. Setting a key again replaces its value where it stands.
class TextFields {
public:
    using Item = std::pair<QString, QString>;

    TextFields() = default;
    TextFields(std::initializer_list<Item> items) {
        for (const auto& item : items) set(item.first, item.second);
    }

    void set(const QString& key, const QString& value) {
        for (auto& item : items_) {
            if (item.first == key) {
                item.second = value;
                return;
            }
        }
        items_.emplace_back(key, value);
    }

    std::optional<QString> value(const QString& key) const {
        for (const auto& item : items_) {
            if (item.first == key) return item.second;
        }
        return std::nullopt;
    }

    const std::vector<Item>& items() const { return items_; }
    bool isEmpty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    bool operator==(const TextFields&) const = default;

private:
    std::vector<Item> items_;
};
