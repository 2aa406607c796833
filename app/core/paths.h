#pragma once

#include <QString>

// Where the app keeps its files. The application-support directory can be replaced
// (tests give every case a fresh one; KAVREL_APP_SUPPORT_DIR does the same for runs).
namespace paths {

QString appSupportDir();
void setAppSupportDir(const QString& dir);
QString tempDir();

// Creates the folder when needed and leaves it (also one that already existed with a wider
// mode) readable by the user only; false when it could not be made or restricted.
bool ensurePrivateDir(const QString& dir);
// Leaves the file readable and writable by the user only.
bool makePrivateFile(const QString& file);

// dir + "/" + name, with no doubled separator.
QString join(const QString& dir, const QString& name);

}  // namespace paths
