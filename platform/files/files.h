// The files layer: Windows file-API behaviour on native paths (separators, drives, case, safe moves).
#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace files {

// The separator of native paths; the program's path rules written with "\" use this one.
#ifdef _WIN32
inline constexpr char16_t kSep = u'\\';
#else
inline constexpr char16_t kSep = u'/';
#endif
QString sep();

// Replaces both "\" and "/" by the native separator.
QString toNative(const QString& path);

// Makes sure the path ends with one separator (the empty text stays empty).
QString withTrailingSep(const QString& path);

// Native paths are the system's bytes. A name that another system wrote need not be UTF-8: its
// text shows each byte that is none as U+FFFD, so that one text can stand for several names and
// name none of them. The functions that take text act on its UTF-8 bytes; those that take a
// QByteArray act on the bytes as they are.

// The bytes the system takes for a path given as text.
QByteArray nativePath(const QString& path);
// Whether the text of a native path gives its bytes back, so that a path passed on as text still
// names that file.
bool isTextPath(const QByteArray& nativePath);
// Whether a path given as text can stand for one entry only, the one it names: false when, in a
// folder on its way, a name of another system shows the same text as the path's own part there.
bool namesOneEntry(const QString& path);

// Every operation refuses a name that holds a control character (NUL included: the system would
// cut the name there) with EINVAL and writes nothing; the existence tests say false for it.

// The outcome of a file operation: ok, the system's error number and a text for the user.
struct Result {
    bool ok = false;
    int code = 0; // errno (0 when ok)
    QString message;
    explicit operator bool() const { return ok; }
    static Result success() { return Result{true, 0, {}}; }
    static Result failure(int code, const QString& message) { return Result{false, code, message}; }
};

// What Windows calls the drive of a path. On POSIX: the user's home folder when the path lies
// under it, else the mount point of the file system that holds the path (or its nearest
// existing parent). Always ends with a separator.
QString driveOf(const QString& path);

// Resolves a path the way Windows would match it: an existing path is returned as it is;
// otherwise each component is matched case-insensitively against the folder's entries
// (".XLS" finds ".xls"). Returns the empty text when nothing matches.
QString resolveCaseInsensitive(const QString& path);

bool existsFile(const QString& path); // a regular file (links followed)
bool existsDir(const QString& path);

// The names of folder's entries as the system spells them: those of which existsFile(folder +
// name) says true (regular files, links followed) and those of which existsDir says true
// (folders, links followed); the empty folder is the current one. Fails with errno (ENOENT,
// ENOTDIR, EACCES ...) when the folder cannot be read, and with EACCES when it can be read but
// not entered (so that its files could not be opened by these names).
Result listFolder(const QString& folder, std::vector<QByteArray>& fileNames,
                  std::vector<QByteArray>& folderNames);

// Creates one folder whose parent exists.
Result makeDir(const QString& path);
// Creates every missing level; ok when the folder exists afterwards.
Result makePath(const QString& path);

Result removeFile(const QString& path);
Result removeEmptyDir(const QString& path);

// Moves a file or folder and never overwrites: on one file system a rename that fails when the
// target exists; across file systems (files only) a copy to a temporary file beside the target,
// flushed to disk, renamed into place without replace, then the source removed. On failure no
// partial target is left and the source is untouched.
Result moveNoReplace(const QString& from, const QString& to);
// The same on native paths, byte for byte (see nativePath).
Result moveNoReplace(const QByteArray& from, const QByteArray& to);

// Moves a file or folder to the desktop's trash by the freedesktop.org rules: the home trash
// ($XDG_DATA_HOME/Trash) for one on the home's file system, else the trash at the top of its own
// file system (".Trash/<uid>" where the administrator made ".Trash", else ".Trash-<uid>"); never
// across file systems. The trash keeps its name and where it was, byte for byte; a name the trash
// holds already gets " (2)", " (3)" ... before its extension there.
Result moveToTrash(const QByteArray& nativePath);

// Copies a file through a temporary file beside the target (flushed, then renamed), so that a
// reader never sees a half-written target. With overwrite false an existing target is an error.
// keepTime copies the source's modification time to the target.
Result copyFile(const QString& from, const QString& to, bool overwrite, bool keepTime = false);

// Rewrites a whole file atomically: a temporary file in the same folder, flushed, then renamed
// over the old one. On failure the old file is left as it was. The temporary file is named after
// the file (".<name>.qe-tmp-" and a random part; a hash stands for a long name).
Result writeAtomic(const QString& path, const QByteArray& data);

// Removes the temporary files that writeAtomic of path left beside it when its run was killed
// while it wrote: plain files of that naming only (a link or folder of such a name is left, and
// so are the temporaries of other files). Only for a caller that knows that no one writes path
// now, as the holder of its lock does. The files removed.
QStringList removeStaleTemporaries(const QString& path);

// Writes the next bytes of the file that writeAtomic makes; false when the system refused them.
using WriteBytes = std::function<bool(const char* data, qint64 size)>;
// The same, with the content written piece by piece by fill, so that it need not lie in memory
// whole. When fill returns false the old file stays; the result carries the refused write's
// errno, or ECANCELED when fill gave up by itself.
Result writeAtomic(const QString& path, const std::function<bool(const WriteBytes&)>& fill);

// Writes a new file as writeAtomic does (a temporary file beside it, flushed, then renamed into
// place), but never over an existing one: EEXIST when the name is taken, by a link too.
Result writeNew(const QString& path, const QByteArray& data);

// Flushes a folder's entries to the disk: the names made, moved and removed in it since survive a
// crash. One flush after many renames in a folder stands for one after each.
Result syncFolder(const QString& folder);

// Gives a file the present time as its time of change, as a rewrite would: what is kept by a file's
// name and time (the desktop's thumbnails) is not taken for the file that a rename put there.
Result setModifiedNow(const QString& path);

// Opens a file for reading; the descriptor is the caller's to close.
Result openForReading(const QString& path, int& fd);

// Whether writeAtomic could replace path now: the file, when it exists, and its folder are
// writable. A failure carries errno and the system's text.
Result checkWritable(const QString& path);

// What giveReadableNames did in a folder.
struct ReadableNames {
    QStringList renamed; // the new names (full paths)
    // The names it could not rename (U+FFFD shown for what is no text), each with the reason.
    QStringList unreadable;
};
// A name whose bytes are no valid UTF-8 (which POSIX allows and a Windows name never is) cannot be
// named by the program: every file or link of folder (not below it) with such a name and one of
// the extensions (".png", without regard to case) is renamed, never over another file, to a
// readable name: each byte that is no UTF-8 is read as Latin-1 (a control character as "_"), and
// " (2)", " (3)" ... go before the extension while that name is taken.
ReadableNames giveReadableNames(const QString& folder, const QStringList& extensions);

// Reads a whole file; fails with a message when it cannot be read.
Result readAll(const QString& path, QByteArray& out);

// The system's text for an errno value.
QString errorText(int code);

} // namespace files
