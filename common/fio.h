// The module FIO: existence tests, folders, path clean-up, copies and moves, file slots, directory search.
//
// Paths are native. A "\" in the program's path rules is the native separator (files::sep()); on
// POSIX, where "/" separates folders, a "\" met in a path counts as a separator too and becomes
// "/", and the rule that turns a "/" inside a name into "-" cannot apply to a whole path: callers
// clean a name taken from data before they join it into a path.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#include <QFile>
#include <QFlags>
#include <QString>

// A file that could not be created, read or written (the platform's file error).
class FileIoError : public std::runtime_error {
public:
    FileIoError(int code, const QString& message) : std::runtime_error(message.toStdString()), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// The message boxes of the common library go through one sink: the application installs one that
// shows a dialog, tests one that records the text. Without one the text goes to the Qt log.
enum class BoxKind { Plain, Error };
using MessageSink = std::function<void(BoxKind kind, const QString& text)>;
// Installs sink (an empty one restores the default) and returns the one it replaces.
MessageSink SetMessageSink(MessageSink sink);
void ShowCommonMessage(BoxKind kind, const QString& text);

inline constexpr std::uint32_t kFreeHandle = 0xFFFFFFFFu;
inline constexpr int kFioSlotCount = 1001; // slots 0 to 1000; 0 to 4 are never handed out

// One file slot. Copies of a record share the slot's open file. fileBin, Count, bp, be, size,
// start, ende, Eof and eoln complete the record as other modules know it; no operation here uses them.
struct TFile {
    std::uint32_t nInArray = 0;     // the slot's index (1 to 1000), 0 for none
    std::shared_ptr<QFile> fileTxt; // the file opened for reading by ResetF
    std::shared_ptr<QFile> fileBin;
    std::uint32_t status = 0; // 6 when ValidFile found the record invalid
    std::uint32_t Count = 0;
    std::uint32_t bp = 0;
    std::uint32_t be = 0;
    std::uint32_t size = 0;
    std::uint32_t start = 0;
    std::uint32_t ende = 0;
    QString fileName;                   // the name under which the file was opened
    std::uint32_t handle = kFreeHandle; // kFreeHandle marks a free slot
    bool valid = false;                 // set when the file is opened
    bool Eof = false;                   // "EOF" is taken by the C library
    bool eoln = false;
};

enum class FileAttrKind : std::uint8_t {
    ReadOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20,
};
Q_DECLARE_FLAGS(FileAttr, FileAttrKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(FileAttr)

// The entry that the directory search fills; only Name and size are set.
struct DirEntry {
    std::array<std::uint8_t, 84> rsvd{}; // reserved
    FileAttr attr;
    std::uint32_t time = 0;
    std::uint32_t date = 0;
    std::uint32_t size = 0; // the low 32 bits of the file size
    QString Name;
};

// Module state, one instance for the run.
extern std::array<TFile, kFioSlotCount> FioSlots;
// 0 success, 2 a deletion failed, 3 a folder creation failed, 6 an invalid file record or no
// free slot.
extern std::int32_t FioError;
// Set by ValidFile and FileCopy2; other modules also use it as a scratch ok flag.
extern bool FioOk;

bool ExistsFile(const QString& name);
// False for the empty text; otherwise whether the folder exists.
bool ExistsDir(const QString& path);
// Creates one folder whose parent exists; FioError := 0 or 3.
bool MakeDir(const QString& path);
// Creates every missing level (each level sanitised); whether path exists as a folder afterwards.
bool CreatePath(const QString& path);
// FioError := 0 or 2 (also when the file does not exist).
bool DelFile(const QString& name);
// Removes a trailing separator, then the last component levels times.
void StripPathLevels(QString& path, int levels);
// "*" -> ".", "?" -> "!", "<" -> "[", ">" -> "]", "|" -> "}", the foreign separator handled as
// described above, and blanks directly before a separator removed.
void SanitizePath(QString& path);
// QuillanorEntry keeps emptied folders: changes nothing on disk and returns false.
bool RemoveEmptyFolders(const QString& folder);

// Copies src over dst (created or replaced; a reader never sees a half-written target). False
// when src does not exist; throws FileIoError when dst cannot be written or src not read.
bool StreamCopy(const QString& src, const QString& dst);
// Sanitises both names, creates dst's folder (FioOk := success), then StreamCopy.
// 1 when copied, 0 when src does not exist; passes FileIoError on.
int FileCopy2(const QString& src, const QString& dst);
// Sanitises both names, creates dst's folder, copies over an existing dst and gives dst src's
// modification time. 1 on success; 0 with a message box on failure.
int FileCopy(const QString& src, const QString& dst);
// Creates dst's folder and moves src there; never replaces an existing dst. A src that is a
// symbolic link lands as the file it points to (copied, then the link removed), never as a link
// to a file elsewhere. 1 on success; 0 with a message box (the system's text) on failure, src
// left in place.
int FileMove(const QString& src, const QString& dst);
// Creates dst's folder, copies src over dst (replacing it) and deletes src. 1 when done; 0 when
// src does not exist, is dst itself, or could not be deleted; passes FileIoError on (src kept).
int FileMove2(const QString& src, const QString& dst);

// True when src (sanitised) is missing, or when dst (sanitised) is missing.
bool IsNewer(const QString& src, const QString& dst);
// True when src (sanitised) is missing; otherwise false, with dstExists := true when dst exists.
bool CheckReplace(const QString& src, const QString& dst, bool& dstExists);

// The lowest free slot from 5 to 1000 (its fileName cleared); 0 when every slot is in use.
std::uint32_t FindFreeSlot();
void FreeSlot(std::uint32_t i);
// Opens name for reading in a free slot (a failure to open is not reported). False, with
// FioError := 6 and f left invalid, when no slot is free.
bool ResetF(const QString& name, TFile& f);
bool ValidFile(TFile& f);
void CloseF(TFile& f);

// One search at a time; a new FindFirstEntry ends the previous one. The pattern's name part
// matches case-insensitively, with "*" and "?" as its only wildcards. An empty attrs finds every
// entry; otherwise the first member of attrs (ReadOnly, hidden, system, volume, directory,
// archive) decides: plain files always, and besides them hidden files for hidden, folders for
// directory.
bool FindFirstEntry(const QString& pattern, FileAttr attrs, DirEntry& e);
bool FindNextEntry(DirEntry& e);
