// The module FIOL: small text files held in memory as lines, read word by word, saved as UTF-16.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <QString>
#include <QStringList>

enum class FileMode { Read, Write };

inline constexpr int kFiolSlotCount = 1001; // slots 0 to 1000; 0 is never handed out

// One line file. The caller's copy and the slot table's copy share the list of lines; the reading
// counters live in the caller's copy.
struct TFileL {
    std::shared_ptr<QStringList> List; // absent while the slot is free
    std::uint32_t currentRecord = 0; // reading: the line being read; writing: lines after the last one added
    std::uint32_t currentItem = 0;   // reading: the next word in the current line
    std::uint32_t currentChar = 0;
    QString FileName; // empty while the slot is free
    std::uint32_t nInArray = 0;
    bool Eof = false;  // reading has passed the last line ("EOF" is taken by the C library)
    bool eoln = false; // writing: the next write starts a new line
    FileMode Mode = FileMode::Read;
    QString FileType; // "TFileL"
};

// Module state, one instance for the run.
extern std::array<TFileL, kFiolSlotCount> FiolSlots;
// The ok flag of ReadIntL and WriteIntL; ReadMainDataDir stores in it whether the common-data key
// exists; other modules use it as a scratch flag.
extern bool FiolOk;
// The start folder of the main window's dialog for choosing or creating a job workbook.
extern QString FiolWorkDir;

// Take a slot for writing (nothing touches the disk until CloseWriteL) or for reading (the file's
// lines are loaded when it exists; a file that exists but cannot be read throws FileIoError).
// False, with f left free and FiolOk := false, when all 1000 slots are in use.
bool RewriteL(const QString& name, TFileL& f);
bool ResetL(const QString& name, TFileL& f);

// Appends s to the last line, or starts a new line when f.eoln is set (only the first write does).
void WriteStrL(TFileL& f, const QString& s);
// Pads s with blanks to |width|: in front for width >= 1, behind for width <= 0; never cuts.
void WriteFieldL(TFileL& f, const QString& s, int width);
// The unsigned decimal text of value (-1 gives 4294967295), as WriteFieldL.
void WriteIntL(TFileL& f, std::int32_t value, int width);

// s := the next word; words are separated by blanks, CR and LF, empty lines are skipped. Past the
// end: the empty text with f.Eof set.
void ReadTokenL(TFileL& f, QString& s);
// Str2Int of the next word, with FiolOk as its flag.
std::int32_t ReadIntL(TFileL& f);

// Saves the lines to f.FileName as UTF-16 LE with BOM, CR LF after every line (creating the
// folder; atomically replacing an old file), then frees the slot. A failure throws FileIoError
// and keeps the slot in use.
void CloseWriteL(TFileL& f);
// Frees the slot without saving.
void CloseReadL(TFileL& f);
// Closes every slot in use, saving those open for writing. Every slot is tried; the first save
// failure is thrown afterwards.
void CloseAllL();

bool SlotUsedL(const TFileL& f);
// The lowest free slot from 1 to 1000 (its FileName cleared); 0 when all are in use.
std::uint32_t FindFreeSlotL();

// As SanitizePath of FIO.
void SanitizePathL(QString& path);
// Both names sanitised: true when src exists and dst does not.
bool CanCopyL(const QString& src, const QString& dst);

// The bytes of a line file as CloseWriteL saves them.
QByteArray LineFileBytes(const QStringList& lines);
// The lines of a file's bytes: the byte-order mark picks UTF-8, UTF-16 LE or BE; without one the
// system's 8-bit encoding. CR, LF and CR LF end lines; a final line end adds no empty line.
QStringList LinesOfBytes(const QByteArray& bytes);
