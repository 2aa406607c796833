#pragma once

#include <QString>
#include <QStringList>

namespace product_tags {

inline constexpr int kLimit = 10;
inline constexpr int kLength = 40;

// The tags after adding one candidate: hashes in front and extra spaces dropped, nothing
// added when empty, at the limit or already there in any letter case; cut to 40 letters.
QStringList add(const QStringList& tags, const QString& candidate);
// The tags after committing typed text: every part between Latin or Arabic commas, in order.
QStringList commit(const QStringList& tags, const QString& typed);

}  // namespace product_tags
