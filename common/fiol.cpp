// The module FIOL: a table of in-memory line files; saving goes through the files layer's atomic rewrite.
#include "common/fiol.h"

#include <exception>

#include <QStringDecoder>

#include "common/fio.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "platform/files/files.h"

std::array<TFileL, kFiolSlotCount> FiolSlots;
bool FiolOk = false;
QString FiolWorkDir;

namespace {

// Fills the lowest free slot and copies it into f, so both share one list of lines while each
// keeps its own counters; without a free slot f is reset and FiolOk is cleared.
bool openSlot(const QString& name, TFileL& f, FileMode mode, QStringList lines) {
    const std::uint32_t i = FindFreeSlotL();
    if (i == 0) {
        f = TFileL{};
        FiolOk = false;
        return false;
    }
    TFileL& s = FiolSlots[i];
    // The shared list is what ties a caller's copy to its slot: slotOf compares these pointers.
    s.List = std::make_shared<QStringList>(std::move(lines));
    s.FileName = name;
    s.currentRecord = 0;
    s.currentItem = 0;
    s.currentChar = 0;
    // Only the first WriteStrL starts a new line, because every write clears eoln and nothing else
    // sets it again.
    s.eoln = true;
    s.Eof = false;
    s.nInArray = i;
    s.Mode = mode;
    s.FileType = QStringLiteral("TFileL");
    f = s;
    return true;
}

// The slot that f was opened in, or null when f is closed or a stale copy of a reused slot.
TFileL* slotOf(const TFileL& f) {
    // A freed slot has no list, and a reused slot has a new one, so a closed or stale copy never
    // reaches another file's slot.
    if (f.nInArray < 1 || f.nInArray >= kFiolSlotCount) return nullptr;
    TFileL& s = FiolSlots[f.nInArray];
    if (!SlotUsedL(s) || s.List != f.List) return nullptr;
    return &s;
}

// Clearing the list and the name makes SlotUsedL false; f gets nInArray 0, so a second close of f
// does nothing.
void freeSlot(TFileL& slot, TFileL& f) {
    slot.List.reset();
    slot.FileName.clear();
    f = slot;
    f.nInArray = 0;
}

} // namespace

QByteArray LineFileBytes(const QStringList& lines) {
    // For example, lines {"ab"} give FF FE 61 00 62 00 0D 00 0A 00, ten bytes.
    QByteArray out("\xFF\xFE", 2);
    QStringEncoder enc(QStringEncoder::Utf16LE);
    for (const QString& line : lines) {
        out += enc.encode(line);
        out += enc.encode(u"\r\n");
    }
    return out;
}

QStringList LinesOfBytes(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    else
        text = QString::fromLocal8Bit(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines << text.mid(start, i - start);
        // CR LF counts as one line end, so "a\r\nb\n" gives {"a", "b"}, while "a\n\nb" gives {"a",
        // "", "b"}.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // Text after the last line end becomes a final line; a trailing line end adds nothing.
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

bool RewriteL(const QString& name, TFileL& f) {
    return openSlot(name, f, FileMode::Write, {});
}

bool ResetL(const QString& name, TFileL& f) {
    QStringList lines;
    // A missing file is no error: the slot opens with no lines, and the first ReadTokenL sets Eof.
    if (ExistsFile(name)) {
        QByteArray bytes;
        const files::Result r = files::readAll(name, bytes);
        if (!r) throw FileIoError(r.code, r.message);
        lines = LinesOfBytes(bytes);
    }
    return openSlot(name, f, FileMode::Read, std::move(lines));
}

void WriteStrL(TFileL& f, const QString& s) {
    if (!f.List) return; // a record that never got a slot
    if (f.eoln) {
        f.List->append(s);
        // After a new line is started, currentRecord holds the line count.
        f.currentRecord = static_cast<std::uint32_t>(f.List->size());
    } else if (f.List->isEmpty()) {
        f.List->append(s);
    } else {
        f.List->last() += s;
    }
    f.eoln = false;
}

void WriteFieldL(TFileL& f, const QString& s, int width) {
    // For example, "ab" with width 5 gives "   ab", with width -5 gives "ab   ", and with width 0
    // stays "ab".
    const qsizetype w = width < 0 ? -static_cast<qsizetype>(width) : width;
    if (width >= 1)
        WriteStrL(f, s.rightJustified(w, u' '));
    else
        WriteStrL(f, s.leftJustified(w, u' '));
}

void WriteIntL(TFileL& f, std::int32_t value, int width) {
    QString t;
    // Int2Str sets FiolOk; when it fails, nothing is written.
    Int2Str(value, t, 10, FiolOk);
    if (FiolOk) WriteFieldL(f, t, width);
}

void ReadTokenL(TFileL& f, QString& s) {
    static const DelimiterSet kDelims(std::string_view("\n\r ", 3));
    s.clear();
    const qsizetype count = f.List ? f.List->size() : 0;
    for (;;) {
        // A record without a list counts as having no lines, so it reaches the end at once.
        if (f.currentRecord >= count) {
            f.Eof = true;
            return;
        }
        ExtractWord(s, f.List->at(f.currentRecord), kDelims, static_cast<int>(f.currentItem));
        ++f.currentItem;
        // An empty word ends the current line; reading goes on with the first word of the next
        // line.
        if (!s.isEmpty()) return;
        f.currentItem = 0;
        ++f.currentRecord;
    }
}

std::int32_t ReadIntL(TFileL& f) {
    QString s;
    ReadTokenL(f, s);
    // At the end of the file, the empty word goes to Str2Int, and its flag lands in FiolOk.
    return Str2Int(s, 10, FiolOk);
}

void CloseWriteL(TFileL& f) {
    TFileL* slot = slotOf(f);
    if (!slot) return;
    const QString name = files::toNative(f.FileName);
    const qsizetype p = name.lastIndexOf(QChar(files::kSep));
    // When p is 0 or less, the name has no folder part to create.
    if (p > 0 && !ExistsDir(name.left(p))) {
        const files::Result r = files::makePath(name.left(p));
        if (!r) throw FileIoError(r.code, r.message);
    }
    const files::Result r = files::writeAtomic(name, LineFileBytes(*slot->List));
    // The throw comes before freeSlot, so the slot stays in use and its lines are kept for another
    // try.
    if (!r) throw FileIoError(r.code, r.message);
    freeSlot(*slot, f);
}

void CloseReadL(TFileL& f) {
    if (TFileL* slot = slotOf(f)) freeSlot(*slot, f);
}

void CloseAllL() {
    // A failed save does not stop the loop, so every other slot is still closed before the first
    // failure is thrown.
    std::exception_ptr first;
    for (int i = 1; i < kFiolSlotCount; ++i) {
        if (!SlotUsedL(FiolSlots[i])) continue;
        // A copy is closed, not the slot itself: it shares the slot's list, so slotOf finds the
        // slot, and freeSlot clears it.
        TFileL f = FiolSlots[i];
        try {
            if (f.Mode == FileMode::Write)
                CloseWriteL(f);
            else
                CloseReadL(f);
        } catch (const FileIoError&) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

bool SlotUsedL(const TFileL& f) {
    return f.List && !f.FileName.isEmpty();
}

std::uint32_t FindFreeSlotL() {
    for (std::uint32_t i = 1; i < kFiolSlotCount; ++i) {
        if (!SlotUsedL(FiolSlots[i])) {
            FiolSlots[i].FileName.clear();
            return i;
        }
    }
    return 0;
}

void SanitizePathL(QString& path) {
    SanitizePath(path);
}

bool CanCopyL(const QString& srcIn, const QString& dstIn) {
    QString src = srcIn, dst = dstIn;
    SanitizePathL(src);
    SanitizePathL(dst);
    // Both names are checked after the same clean-up that FIO applies to paths.
    return ExistsFile(src) && !ExistsFile(dst);
}
