#pragma once

#include <QByteArray>
#include <QString>

// Files the server sends for the user to keep (reports, store data) wait for the share
// facility in a folder of the program's own, readable by the user only, and are removed
// at the next start: nothing lingers in a folder other users can read.
namespace export_files {

// "exports" in the application-support folder.
QString folder();

// A plain file name from the server's proposal: no folder part, no leading dot, no control,
// format or direction characters (a right-to-left override would make "slx.exe" read as
// "exe.xls"), the characters Windows forbids as "_"; `fallback` when nothing is left.
QString safeName(const QString& proposed, const QString& fallback);

// Writes the bytes as `name` (already safe) in the folder, readable by the user only, and
// gives the path. Throws std::runtime_error when it cannot.
QString write(const QByteArray& bytes, const QString& name);

// Removes what earlier runs left in the folder.
void removeOld();

}  // namespace export_files
