#pragma once

#include <QString>
#include <optional>
#include <vector>

struct VariantImageRef;

// How the edit form's variant pictures card splits the stored variants into rows.
namespace variant_images {

struct Group {
    QString label;
    std::vector<int> members;  // positions in the variants list, in order
};

struct Grouping {
    std::optional<QString> axis;  // the option the rows stand for; none: one row per variant
    std::vector<Group> groups;
    int active = 0;               // how many variants are switched on
};

// The active variants grouped by the last varying option named like a colour, else by the
// first varying option, else one by one.
Grouping group(const std::vector<VariantImageRef>& variants);

// The card's title for that axis ("اللون" reads "صورة لكل لون").
QString title(const std::optional<QString>& axis);

}  // namespace variant_images
