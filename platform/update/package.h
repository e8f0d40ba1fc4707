// Update packages: the files of a new version and their installation under the program root.
#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/files/files.h"

namespace update {

// One file of a package: its path below the program root ("Programm/QuillanorEntry",
// "Params/QuillanorEntry.Header.xls"), whether it is a program, and its content.
struct PackageFile {
    QString path;
    bool executable = false;
    QByteArray data;
};

// A package is one file:
//   "QEUPDATE 1\n"
//   for each file: "F " + ("x" for a program, "-" otherwise) + " " + size in bytes + " " + path
//                  + "\n", then exactly that many bytes, then "\n"
//   "END\n"
// Paths are UTF-8, "/"-separated and relative; "..", ".", empty parts, "\" and ":" are refused,
// so that no file can land outside the root. Returns std::nullopt, with error, for anything else.
std::optional<std::vector<PackageFile>> parsePackage(const QByteArray& package, QString& error);

// Writes each file under root (folders created as needed), each one replaced atomically, and
// marks programs executable. Stops at the first failure; written lists the paths written so far.
// A symbolic link on the way to any file of the package (a folder or the file itself below root)
// is refused before anything is written.
files::Result installPackage(const std::vector<PackageFile>& package, const QString& root,
                             QStringList& written);

} // namespace update
