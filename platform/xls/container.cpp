// The compound-file container: its structure read and checked sector by sector, and written in one pass.
#include "platform/xls/container.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/xls/largememory.h"

namespace xls::container {

namespace {

// Sentinels of the sector tables: kEndOfChain ends a chain, kFreeSect marks an unused slot,
// kFatSect and kDifSect mark the sectors that hold the FAT and the DIFAT, and kNoStream marks an
// absent sibling or child in a directory entry.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
// Caps that stop a crafted file from recursing or stacking without end: the visit depth in
// checkTree and the storage nesting in readEntries.
constexpr int kMaxTreeDepth = 2048;
constexpr int kMaxStorageDepth = 64;

// Reads four bytes little-endian; callers check beforehand that the bytes lie inside their buffer.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        p[k] = std::uint8_t(v >> (8 * k));
}

// A negative offset leaves the position out of the message, e.g. damaged("x", 44) gives "Damaged
// compound file: x (at file offset 44)" with 44 also kept in the Result.
Result damaged(const QString& what, qint64 offset = -1) {
    QString msg = QStringLiteral("Damaged compound file: %1").arg(what);
    if (offset >= 0) msg += QStringLiteral(" (at file offset %1)").arg(offset);
    return Result::failure(ErrorKind::DamagedContainer, msg, offset);
}

// Used where the Source refuses a read, as opposed to damaged(), which is used where the bytes
// were read but break the format.
Result unreadable(const QString& what) {
    return Result::failure(ErrorKind::FileNotReadable,
                           QStringLiteral("The file cannot be read: %1").arg(what));
}

// The parsed frame of a compound file, every index checked before use.
class Cfb {
public:
    // The file size is taken once; parse() must run before checkTree(), and checkTree() before
    // entries(), extents() or readStream(), since checkTree fills the directory and the mini
    // stream's chain and sector count that those use.
    explicit Cfb(Source& src) : src_(src), size_(src.size()) {}

    Result parse();
    Result checkTree();

    struct DirEntry {
        QString name;
        int type = 0; // 1 storage, 2 stream, 5 root
        std::uint32_t start = 0;
        std::uint64_t size = 0;
        QByteArray clsid;
        std::vector<std::uint32_t> children; // of a storage, in directory order
    };
    const std::vector<DirEntry>& entries() const { return dir_; }
    // Where a stream's bytes lie in the file.
    Result extents(const DirEntry& e, std::vector<StreamSource::Extent>& out) const;
    Result readStream(const DirEntry& e, QByteArray& out) const;

private:
    // The header fills the first sector-sized slot, so sector s starts one sector later: with
    // 512-byte sectors, sector 0 lies at 512 and sector 3 at 2048.
    qint64 sectorOffset(std::uint32_t s) const { return (qint64(s) + 1) * ss_; }
    // True when bytes bytes from the start of sector s lie inside the file; a last sector may be
    // partial as long as what is asked for is present.
    bool sectorPresent(std::uint32_t s, qint64 bytes) const { return sectorOffset(s) + bytes <= size_; }
    Result readSector(std::uint32_t s, unsigned char* to) const;
    using Sectors = std::vector<std::uint32_t, LargeAllocator<std::uint32_t>>;
    Result walk(const Sectors& table, std::uint32_t start, std::uint64_t limit, const QString& what,
                Sectors& out) const;
    Result checkStream(std::uint32_t start, std::uint64_t size, const QString& name) const;
    Result checkFatChain(std::uint32_t start, std::uint64_t size, const QString& name) const;

    Source& src_;
    qint64 size_;
    std::uint32_t ss_ = 512;
    std::uint64_t sectorCount_ = 0;
    std::uint32_t miniCutoff_ = 4096;
    Sectors fat_;
    Sectors miniFat_;
    std::uint64_t miniSectorCount_ = 0;
    Sectors dirChain_;
    Sectors miniStreamChain_; // the root's chain: where mini sectors lie
    std::vector<unsigned char> dirBytes_;
    std::vector<DirEntry> dir_;
    int majorVersion_ = 3;
};

// Always reads a whole sector, so the caller's buffer must hold ss_ bytes.
Result Cfb::readSector(std::uint32_t s, unsigned char* to) const {
    if (!src_.read(sectorOffset(s), to, ss_))
        return unreadable(QStringLiteral("sector %1 cannot be read").arg(s));
    return Result::success();
}

// Follows table from start until kEndOfChain, collecting sector numbers. Indices are bounded by
// both limit and the table's size, and the seen bitmap refuses any sector met twice, so the chain
// can never be longer than that bound. Example: table {1, 2, kEndOfChain} from 0 gives {0, 1, 2};
// a start of kEndOfChain gives an empty chain, and a kFreeSect link fails as outside the table.
Result Cfb::walk(const Sectors& table, std::uint32_t start, std::uint64_t limit, const QString& what,
                 Sectors& out) const {
    out.clear();
    std::vector<bool> seen(std::min<std::uint64_t>(limit, table.size()), false);
    std::uint32_t cur = start;
    while (cur != kEndOfChain) {
        if (cur >= seen.size())
            return damaged(
                QStringLiteral("the chain of %1 leads to sector %2, outside the table of %3 sectors")
                    .arg(what)
                    .arg(cur)
                    .arg(seen.size()));
        if (seen[cur])
            return damaged(QStringLiteral("the chain of %1 loops at sector %2").arg(what).arg(cur));
        seen[cur] = true;
        out.push_back(cur);
        cur = table[cur];
    }
    return Result::success();
}

// Reads the header, the DIFAT list of FAT sectors, the FAT itself, the directory sectors and the
// mini FAT; it checks every sector number against the file before reading it.
Result Cfb::parse() {
    if (size_ < 512) return damaged(QStringLiteral("the file is shorter than its 512-byte header"), size_);
    unsigned char h[512];
    if (!src_.read(0, h, 512)) return unreadable(QStringLiteral("its header cannot be read"));
    majorVersion_ = le16(h + 26);
    const int shift = le16(h + 30);
    // Only version 3 with 512-byte sectors and version 4 with 4096-byte sectors are accepted.
    if (!((majorVersion_ == 3 && shift == 9) || (majorVersion_ == 4 && shift == 12)))
        return damaged(
            QStringLiteral("unknown version %1 with sector shift %2").arg(majorVersion_).arg(shift), 26);
    if (le16(h + 28) != 0xFFFE) return damaged(QStringLiteral("wrong byte-order mark"), 28);
    if (le16(h + 32) != 6) return damaged(QStringLiteral("mini sector shift is not 6"), 32);
    ss_ = 1u << shift;
    // With 4096-byte sectors the header slot is 4096 bytes long, so a file between 512 and 4096
    // bytes is refused here.
    if (size_ < qint64(ss_)) return damaged(QStringLiteral("the file ends inside its header"), size_);
    // Sectors after the header slot, a partial last one counted: a 5120-byte file with 512-byte
    // sectors has (4608 + 511) / 512 = 9.
    sectorCount_ = std::uint64_t((size_ - ss_ + ss_ - 1) / ss_);
    const std::uint32_t numFat = le32(h + 44);
    const std::uint32_t firstDir = le32(h + 48);
    miniCutoff_ = le32(h + 56);
    const std::uint32_t firstMiniFat = le32(h + 60);
    const std::uint32_t numMiniFat = le32(h + 64);
    std::uint32_t difat = le32(h + 68);
    const std::uint32_t numDifat = le32(h + 72);
    // Both counts are capped by the sector count so that the vectors sized from them stay bounded
    // by the file's size.
    if (numFat > sectorCount_)
        return damaged(
            QStringLiteral("%1 FAT sectors claimed in a file of %2 sectors").arg(numFat).arg(sectorCount_),
            44);
    if (numDifat > sectorCount_)
        return damaged(QStringLiteral("%1 DIFAT sectors claimed in a file of %2 sectors")
                           .arg(numDifat)
                           .arg(sectorCount_),
                       72);

    // The list of FAT sectors: 109 in the header, the rest in the DIFAT chain.
    std::vector<std::uint32_t> fatSectors;
    // The header itself lists up to 109 FAT sector numbers starting at byte 76.
    for (int i = 0; i < 109 && fatSectors.size() < numFat; ++i)
        fatSectors.push_back(le32(h + 76 + 4 * i));
    // Each DIFAT sector lists ss_/4 - 1 FAT sectors (127 at 512 bytes) and uses its last slot for
    // the next DIFAT sector.
    const std::uint32_t perDifat = ss_ / 4 - 1;
    std::vector<bool> difatSeen(sectorCount_, false);
    std::vector<unsigned char> sector(ss_);
    std::uint32_t difatRead = 0;
    // The whole DIFAT chain is walked, also past the last FAT sector.
    while (difatRead < numDifat || fatSectors.size() < numFat) {
        // Stops only when every claimed DIFAT sector was read and the chain ends. If the FAT list
        // is still short at that point, the missing FAT sectors' entries stay kFreeSect in fat_. A
        // chain that goes on after the claimed count fails below.
        if (difatRead == numDifat && (difat == kEndOfChain || difat == kFreeSect)) break;
        if (difat >= sectorCount_ || !sectorPresent(difat, ss_))
            return damaged(QStringLiteral("DIFAT sector %1 lies outside the file").arg(difat), 68);
        if (difatSeen[difat])
            return damaged(QStringLiteral("the DIFAT chain loops at sector %1").arg(difat), 68);
        // Counted before the sector is read, so one sector more than numDifat is refused without
        // reading it.
        if (++difatRead > numDifat)
            return damaged(QStringLiteral("the DIFAT chain is longer than its %1 sectors").arg(numDifat), 72);
        difatSeen[difat] = true;
        if (Result r = readSector(difat, sector.data()); !r) return r;
        for (std::uint32_t i = 0; i < perDifat && fatSectors.size() < numFat; ++i)
            fatSectors.push_back(le32(sector.data() + 4 * i));
        difat = le32(sector.data() + 4 * perDifat);
    }
    // Prefilled with kFreeSect, so table entries of FAT sectors that were never listed read as
    // free.
    fat_.assign(std::size_t(numFat) * (ss_ / 4), kFreeSect);
    // FAT sectors that lie one after the other (as most writers put them) are read at once.
    std::vector<unsigned char> run;
    // Each group is a run of consecutive sector numbers, at most 256 long, read with one call:
    // {10, 11, 12, 40} reads sectors 10 to 12 as 1536 bytes, then sector 40 alone. Every sector of
    // the group is checked against the file first.
    for (std::size_t i = 0; i < fatSectors.size();) {
        std::size_t j = i;
        do {
            const std::uint32_t s = fatSectors[j];
            if (s >= sectorCount_ || !sectorPresent(s, ss_))
                return damaged(
                    QStringLiteral("FAT sector %1 (number %2) lies outside the file").arg(s).arg(j));
            ++j;
        } while (j < fatSectors.size() && j - i < 256 && fatSectors[j] == fatSectors[j - 1] + 1);
        run.resize((j - i) * ss_);
        if (!src_.read(sectorOffset(fatSectors[i]), run.data(), qint64(run.size())))
            return unreadable(QStringLiteral("sector %1 cannot be read").arg(fatSectors[i]));
        // Entries go to i * (ss_/4), so a FAT index follows the position of its sector in the
        // list, not the sector's number.
        for (std::size_t k = 0; k < (j - i) * (ss_ / 4); ++k)
            fat_[i * (ss_ / 4) + k] = le32(run.data() + 4 * k);
        i = j;
    }
    // A chain may only name sectors that both exist in the file and have a FAT entry.
    const std::uint64_t fatLimit = std::min<std::uint64_t>(sectorCount_, fat_.size());

    // A directory start of kEndOfChain gives an empty chain, which is refused just below.
    Result r = walk(fat_, firstDir, fatLimit, QStringLiteral("the directory"), dirChain_);
    if (!r) return r;
    if (dirChain_.empty()) return damaged(QStringLiteral("the directory is empty"), 48);
    dirBytes_.resize(dirChain_.size() * ss_);
    for (std::size_t i = 0; i < dirChain_.size(); ++i) {
        if (!sectorPresent(dirChain_[i], ss_))
            return damaged(QStringLiteral("directory sector %1 lies outside the file").arg(dirChain_[i]));
        if (r = readSector(dirChain_[i], dirBytes_.data() + i * ss_); !r) return r;
    }

    Sectors miniFatChain;
    // The mini FAT is read only when the header claims sectors for it and gives a start; the walk,
    // not numMiniFat, decides how many sectors are read.
    if (numMiniFat > 0 && firstMiniFat != kEndOfChain) {
        r = walk(fat_, firstMiniFat, fatLimit, QStringLiteral("the mini FAT"), miniFatChain);
        if (!r) return r;
    }
    for (std::uint32_t s : miniFatChain) {
        if (!sectorPresent(s, ss_))
            return damaged(QStringLiteral("mini FAT sector %1 lies outside the file").arg(s));
        if (r = readSector(s, sector.data()); !r) return r;
        // Each mini FAT sector adds ss_/4 entries, one per 64-byte mini sector.
        for (std::uint32_t k = 0; k < ss_ / 4; ++k)
            miniFat_.push_back(le32(sector.data() + 4 * k));
    }
    return Result::success();
}

// An empty stream needs no chain. Below the cutoff the stream lies in the mini stream and is
// bounded by miniSectorCount_, which checkTree sets before any stream is checked: 200 bytes need 4
// mini sectors (256 bytes). Where those mini sectors lie in the file is checked by extents().
Result Cfb::checkStream(std::uint32_t start, std::uint64_t size, const QString& name) const {
    if (size == 0) return Result::success();
    Sectors chain;
    if (size < miniCutoff_) {
        Result r = walk(miniFat_, start, miniSectorCount_, QStringLiteral("stream \"%1\"").arg(name), chain);
        if (!r) return r;
        if (std::uint64_t(chain.size()) * 64 < size)
            return damaged(QStringLiteral("stream \"%1\" claims %2 bytes, its mini chain holds %3")
                               .arg(name)
                               .arg(size)
                               .arg(chain.size() * 64));
        return Result::success();
    }
    return checkFatChain(start, size, QStringLiteral("stream \"%1\"").arg(name));
}

// The chain must hold size bytes, and every sector that carries data must be in the file, the last
// one only as far as it is used: for 1000 bytes in 512-byte sectors, the first sector needs 512
// bytes and the second 488. Chain sectors past the size are not checked.
Result Cfb::checkFatChain(std::uint32_t start, std::uint64_t size, const QString& name) const {
    Sectors chain;
    Result r = walk(fat_, start, std::min<std::uint64_t>(sectorCount_, fat_.size()), name, chain);
    if (!r) return r;
    if (std::uint64_t(chain.size()) * ss_ < size)
        return damaged(QStringLiteral("%1 claims %2 bytes, its chain holds %3")
                           .arg(name)
                           .arg(size)
                           .arg(chain.size() * ss_));
    std::uint64_t left = size;
    for (std::uint32_t s : chain) {
        const qint64 need = qint64(std::min<std::uint64_t>(left, ss_));
        if (!sectorPresent(s, need))
            return damaged(QStringLiteral("%1 needs sector %2, beyond the end of the file").arg(name).arg(s));
        left -= std::uint64_t(need);
        if (left == 0) break;
    }
    return Result::success();
}

Result Cfb::checkTree() {
    // Directory entries are 128 bytes each; every directory sector holds a whole number of them.
    const std::size_t count = dirBytes_.size() / 128;
    auto entry = [&](std::size_t id) { return dirBytes_.data() + id * 128; };
    auto entrySize = [&](const unsigned char* e) -> std::uint64_t {
        const std::uint64_t lo = le32(e + 120), hi = le32(e + 124);
        // A version 3 file keeps only the low 32 bits of an entry's size; version 4 joins both
        // halves.
        return majorVersion_ == 3 ? lo : (hi << 32 | lo);
    };
    const unsigned char* root = entry(0);
    if (root[66] != 5) return damaged(QStringLiteral("the first directory entry is not the root"));
    const std::uint64_t rootSize = entrySize(root);
    // The root's chain is the mini stream. Its size gives the number of 64-byte mini sectors: 3000
    // bytes give 47. An empty root leaves miniSectorCount_ at 0, so any small stream with a chain
    // then fails its walk.
    if (rootSize > 0) {
        Result r = checkFatChain(le32(root + 116), rootSize, QStringLiteral("the mini stream"));
        if (!r) return r;
        miniSectorCount_ = (rootSize + 63) / 64;
        r = walk(fat_, le32(root + 116), std::min<std::uint64_t>(sectorCount_, fat_.size()),
                 QStringLiteral("the mini stream"), miniStreamChain_);
        if (!r) return r;
    }
    // Entries never reached keep type 0 and no name.
    dir_.assign(count, DirEntry{});
    dir_[0].type = 5;
    dir_[0].clsid = QByteArray(reinterpret_cast<const char*>(root + 80), 16);

    // Depth-first over the red-black trees; every entry may be reached once only. An entry's
    // siblings belong to the same storage as the entry.
    std::vector<bool> seen(count, false);
    seen[0] = true;
    // parent is the storage whose child tree holds the entry; siblings inherit it, the child tree
    // of a storage gets that storage.
    struct Visit {
        std::uint32_t id;
        int depth;
        std::uint32_t parent;
    };
    std::vector<Visit> stack;
    // Some writers link the root to siblings; their entries count as the root's children.
    for (int off : {68, 72, 76}) {
        const std::uint32_t id = le32(root + off);
        if (id != kNoStream) stack.push_back({id, 1, 0});
    }
    std::vector<std::uint32_t> order;
    while (!stack.empty()) {
        const Visit v = stack.back();
        stack.pop_back();
        // An id past the directory, a second visit and an excessive depth each end the check as
        // damage.
        if (v.id >= count) return damaged(QStringLiteral("directory entry %1 does not exist").arg(v.id));
        if (seen[v.id]) return damaged(QStringLiteral("the directory tree loops at entry %1").arg(v.id));
        if (v.depth > kMaxTreeDepth) return damaged(QStringLiteral("the directory tree is too deep"));
        seen[v.id] = true;
        const unsigned char* e = entry(v.id);
        const int type = e[66];
        // The name field is 64 bytes of UTF-16, with the length counting its terminator: 18 bytes
        // give an 8-character name; 0 bytes give an empty one.
        const int nameBytes = le16(e + 64);
        if (nameBytes > 64 || nameBytes % 2 != 0)
            return damaged(
                QStringLiteral("directory entry %1 has a name of %2 bytes").arg(v.id).arg(nameBytes));
        QString name(std::max(0, nameBytes / 2 - 1), Qt::Uninitialized);
        for (qsizetype k = 0; k < name.size(); ++k)
            name[k] = QChar(le16(e + 2 * k));
        for (int off : {68, 72}) {
            const std::uint32_t sib = le32(e + off);
            if (sib != kNoStream) stack.push_back({sib, v.depth + 1, v.parent});
        }
        DirEntry& d = dir_[v.id];
        d.name = name;
        d.type = type;
        d.start = le32(e + 116);
        d.size = entrySize(e);
        // Only storages contribute a child tree; a stream's child link is not followed.
        if (type == 1) {
            d.clsid = QByteArray(reinterpret_cast<const char*>(e + 80), 16);
            const std::uint32_t child = le32(e + 76);
            if (child != kNoStream) stack.push_back({child, v.depth + 1, v.id});
        } else if (type == 2) {
            Result r = checkStream(d.start, d.size, name);
            if (!r) return r;
        } else if (type != 0) {
            return damaged(QStringLiteral("directory entry %1 has the unknown type %2").arg(v.id).arg(type));
        }
        // Storages and streams become children of the storage found as their parent.
        if (type == 1 || type == 2) order.push_back(v.id), dir_[v.parent].children.push_back(v.id);
    }
    // Children in the order of their entries, as the file lists them.
    for (DirEntry& d : dir_)
        std::sort(d.children.begin(), d.children.end());
    return Result::success();
}

// Maps a stream onto file ranges, each extent holding its offset in the stream, its offset in the
// file and its length. Ranges that continue each other in the file are merged, so a stream in
// consecutive sectors gives one extent. The last piece is cut to the bytes left, and a chain too
// short for the size is damage.
Result Cfb::extents(const DirEntry& e, std::vector<StreamSource::Extent>& out) const {
    out.clear();
    if (e.size == 0) return Result::success();
    Sectors chain;
    auto add = [&](qint64 streamOffset, qint64 fileOffset, qint64 length) {
        if (!out.empty() && out.back().fileOffset + out.back().length == fileOffset)
            out.back().length += length;
        else
            out.push_back({streamOffset, fileOffset, length});
    };
    qint64 left = qint64(e.size);
    if (e.size < miniCutoff_) {
        Result r = walk(miniFat_, e.start, miniSectorCount_, e.name, chain);
        if (!r) return r;
        for (std::uint32_t m : chain) {
            // Mini sector m starts at byte m * 64 of the mini stream, which lies in big sector k
            // of the root's chain: with 512-byte sectors, m = 10 is at byte 640, so k = 1, 128
            // bytes into that sector.
            const qint64 inMini = qint64(m) * 64;
            const std::size_t k = std::size_t(inMini / ss_);
            if (k >= miniStreamChain_.size())
                return damaged(QStringLiteral("stream \"%1\" lies outside the mini stream").arg(e.name));
            const qint64 n = std::min<qint64>(64, left);
            add(qint64(e.size) - left, sectorOffset(miniStreamChain_[k]) + inMini % ss_, n);
            left -= n;
            if (left == 0) break;
        }
    } else {
        Result r = walk(fat_, e.start, std::min<std::uint64_t>(sectorCount_, fat_.size()), e.name, chain);
        if (!r) return r;
        for (std::uint32_t s : chain) {
            const qint64 n = std::min<qint64>(ss_, left);
            add(qint64(e.size) - left, sectorOffset(s), n);
            left -= n;
            if (left == 0) break;
        }
    }
    if (left > 0) return damaged(QStringLiteral("stream \"%1\" is cut short").arg(e.name));
    return Result::success();
}

// The output is sized to the stream first; each extent's bytes are copied to its own stream
// offset.
Result Cfb::readStream(const DirEntry& e, QByteArray& out) const {
    std::vector<StreamSource::Extent> ext;
    Result r = extents(e, ext);
    if (!r) return r;
    out.resize(qsizetype(e.size));
    for (const auto& x : ext)
        if (!src_.read(x.fileOffset, out.data() + x.streamOffset, x.length))
            return unreadable(QStringLiteral("stream \"%1\" cannot be read").arg(e.name));
    return Result::success();
}

// Every child of a storage but the Workbook stream and an old Book stream beside it.
Result readEntries(const Cfb& cfb, const Cfb::DirEntry& dir, std::vector<Entry>& out, int depth, bool top) {
    // Recursion is capped at kMaxStorageDepth nested storages.
    if (depth > kMaxStorageDepth) return damaged(QStringLiteral("the storages are nested too deep"));
    for (std::uint32_t id : dir.children) {
        const Cfb::DirEntry& d = cfb.entries()[id];
        // Only at the top level are "Workbook" and "Book" (in any case) passed over; deeper
        // entries with these names are kept.
        if (top && (d.name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0 ||
                    d.name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0))
            continue;
        Entry e;
        e.name = d.name.toUtf8();
        if (d.type == 1) {
            e.storage = true;
            // An all-zero class id is kept as an empty array.
            if (d.clsid != QByteArray(16, '\0')) e.clsid = d.clsid;
            Result r = readEntries(cfb, d, e.children, depth + 1, false);
            if (!r) return r;
        } else {
            Result r = cfb.readStream(d, e.data);
            if (!r) return r;
        }
        out.push_back(std::move(e));
    }
    return Result::success();
}

const unsigned char kCfbMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The entries of a zip file by name, with what a stored (uncompressed) entry holds.
struct ZipEntry {
    QByteArray name;
    QByteArray stored; // the first bytes of an uncompressed entry
};

// Returns up to 200 bytes of an entry's data: the local header (signature 0x04034b50) is 30 bytes
// followed by the name and extra field, whose lengths lie at 26 and 28. A bad header or an offset
// past the file gives an empty array.
QByteArray storedData(const QByteArray& file, std::uint32_t localOffset, std::uint32_t size) {
    const auto* d = reinterpret_cast<const unsigned char*>(file.constData());
    const qint64 n = file.size();
    if (qint64(localOffset) + 30 > n || le32(d + localOffset) != 0x04034b50) return {};
    const qint64 at = qint64(localOffset) + 30 + le16(d + localOffset + 26) + le16(d + localOffset + 28);
    if (at > n) return {};
    return file.mid(at, std::min<qint64>({qint64(size), n - at, 200}));
}

// Names from the central directory at the end; when it cannot be found (a cut file), from the
// local headers at the start.
std::vector<ZipEntry> zipEntries(const QByteArray& file) {
    const auto* d = reinterpret_cast<const unsigned char*>(file.constData());
    const qint64 n = file.size();
    std::vector<ZipEntry> out;
    // The end-of-central-directory record is searched backwards from the last place it can start,
    // across up to 65535 bytes of trailing comment. Its entry count lies at 10 and the central
    // directory's offset at 16.
    for (qint64 eocd = n - 22; eocd >= 0 && eocd >= n - 22 - 65535; --eocd) {
        if (le32(d + eocd) != 0x06054b50) continue;
        qint64 at = le32(d + eocd + 16);
        const int count = le16(d + eocd + 10);
        // Central entries have a 46-byte fixed part: method at 10 (0 for stored), compressed size
        // at 20, name length at 28, extra and comment lengths at 30 and 32, and the local header's
        // offset at 42.
        for (int i = 0; i < count && at + 46 <= n && le32(d + at) == 0x02014b50; ++i) {
            const int nameLen = le16(d + at + 28);
            if (at + 46 + nameLen > n) break;
            ZipEntry e{file.mid(at + 46, nameLen), {}};
            if (le16(d + at + 10) == 0) e.stored = storedData(file, le32(d + at + 42), le32(d + at + 20));
            out.push_back(std::move(e));
            at += 46 + nameLen + le16(d + at + 30) + le16(d + at + 32);
        }
        // A candidate record that yields no entries does not end the search; an earlier match is
        // tried.
        if (!out.empty()) return out;
    }
    // The fallback walks local headers from the start, at most 4096 of them, using the method at
    // 8, the compressed size at 18 and the lengths at 26 and 28.
    for (qint64 at = 0; at + 30 <= n && le32(d + at) == 0x04034b50 && out.size() < 4096;) {
        const int nameLen = le16(d + at + 26), extraLen = le16(d + at + 28);
        const std::uint32_t size = le32(d + at + 18);
        if (at + 30 + nameLen > n) break;
        ZipEntry e{file.mid(at + 30, nameLen), {}};
        if (le16(d + at + 8) == 0) e.stored = storedData(file, std::uint32_t(at), size);
        out.push_back(std::move(e));
        if (le16(d + at + 6) & 0x0008) break; // the sizes follow the data: the next header cannot be found
        at += 30 + nameLen + extraLen + qint64(size);
    }
    return out;
}

// A zip is refused with the name of what it is.
Result refuseZip(const QByteArray& file) {
    bool workbookXml = false, workbookBin = false, vba = false, ods = false;
    for (const ZipEntry& e : zipEntries(file)) {
        const QByteArray name = e.name.toLower();
        workbookXml |= name == "xl/workbook.xml";
        workbookBin |= name == "xl/workbook.bin";
        vba |= name == "xl/vbaproject.bin";
        ods |= name == "mimetype" && e.stored.startsWith("application/vnd.oasis.opendocument.spreadsheet");
    }
    const QString saveAs = QStringLiteral(" Save it in the Excel 97-2003 format.");
    if (workbookBin)
        return Result::failure(
            ErrorKind::OpenXml,
            QStringLiteral("The file is an Excel binary workbook (.xlsb), not an .xls workbook.") + saveAs,
            0);
    if (workbookXml)
        return Result::failure(
            ErrorKind::OpenXml,
            QStringLiteral("The file is an Excel 2007 or later workbook (%1), not an .xls workbook.")
                    .arg(vba ? QStringLiteral(".xlsm") : QStringLiteral(".xlsx")) +
                saveAs,
            0);
    if (ods)
        return Result::failure(
            ErrorKind::NotWorkbook,
            QStringLiteral("The file is an OpenDocument spreadsheet (.ods), not an .xls workbook.") + saveAs,
            0);
    return Result::failure(ErrorKind::NotWorkbook,
                           QStringLiteral("The file is a zip archive, not an Excel workbook."), 0);
}

// What the first bytes say the file is, when it is no compound file.
Result refuseByStart(Source& file) {
    const qint64 size = file.size();
    if (size == 0) return Result::failure(ErrorKind::NotWorkbook, QStringLiteral("The file is empty."), 0);
    unsigned char d[8] = {};
    if (!file.read(0, d, std::min<qint64>(8, size)))
        return unreadable(QStringLiteral("its start cannot be read"));
    if (size >= 4 && std::memcmp(d, "PK\x03\x04", 4) == 0) {
        // A zip is small beside what it unpacks to; read it whole to name it.
        QByteArray whole(qsizetype(std::min<qint64>(size, qint64(1) << 30)), Qt::Uninitialized);
        if (!file.read(0, whole.data(), whole.size())) return unreadable(QStringLiteral("it cannot be read"));
        return refuseZip(whole);
    }
    // A first byte 0x09 followed by 0x00, 0x02, 0x04 or 0x08 is reported as a workbook of Excel
    // 4.0 or older.
    if (size >= 4 && d[0] == 0x09 && (d[1] == 0x00 || d[1] == 0x02 || d[1] == 0x04 || d[1] == 0x08))
        return Result::failure(
            ErrorKind::OldFormat,
            QStringLiteral("The file is a workbook of Excel 4.0 or older, which is not supported. "
                           "Save it in the Excel 97-2003 format."),
            0);
    if (size < 8 || std::memcmp(d, kCfbMagic, 8) != 0)
        return Result::failure(ErrorKind::NotWorkbook, QStringLiteral("The file is not an Excel workbook."),
                               0);
    return Result::success();
}

} // namespace

// Ranges that are negative or that pass the end are refused; a zero-length read at the very end
// succeeds.
bool MemorySource::read(qint64 offset, void* to, qint64 n) {
    if (offset < 0 || n < 0 || offset + n > bytes_.size()) return false;
    std::memcpy(to, bytes_.constData() + offset, std::size_t(n));
    return true;
}

// The size comes from fstat; when fstat fails, size_ keeps the value it was initialized with.
FileSource::FileSource(int fd) : fd_(fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) size_ = st.st_size;
}

// pread may return fewer bytes than asked, so it is repeated until n bytes arrived. An interrupted
// call is retried. A return of 0 before that means the file ended early and is recorded as EIO;
// other errors keep their errno.
bool FileSource::read(qint64 offset, void* to, qint64 n) {
    if (offset < 0 || n < 0 || offset + n > size_) return false;
    char* p = static_cast<char*>(to);
    while (n > 0) {
        const ssize_t got = ::pread(fd_, p, std::size_t(n), off_t(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        if (got == 0) {
            error_ = EIO;
            return false;
        }
        p += got, offset += got, n -= got;
    }
    return true;
}

// Extents are sorted by stream offset and follow one another without gaps. upper_bound finds the
// first extent past offset, and the one before it holds offset. A read may span several extents:
// with {0 at file 512, 1024 bytes} and {1024 at file 4096, 512 bytes}, 100 bytes at 1000 take 24
// from file 1512 and 76 from 4096. A take of zero or less means offset is not inside the extent.
bool StreamSource::read(qint64 offset, void* to, qint64 n) {
    if (offset < 0 || n < 0 || offset + n > size_) return false;
    auto it = std::upper_bound(extents_.begin(), extents_.end(), offset,
                               [](qint64 o, const Extent& e) { return o < e.streamOffset; });
    if (it == extents_.begin()) return n == 0;
    --it;
    char* p = static_cast<char*>(to);
    while (n > 0 && it != extents_.end()) {
        const qint64 inside = offset - it->streamOffset;
        const qint64 take = std::min(n, it->length - inside);
        if (take <= 0) return false;
        if (!file_.read(it->fileOffset + inside, p, take)) return false;
        p += take, offset += take, n -= take;
        ++it;
    }
    return n == 0;
}

// Checks the whole structure of a file held in memory, every stream's chain included, without
// extracting anything.
Result check(const QByteArray& file) {
    if (file.size() < 8 || std::memcmp(file.constData(), kCfbMagic, 8) != 0)
        return Result::failure(ErrorKind::NotWorkbook, QStringLiteral("The file is not a compound file."), 0);
    MemorySource src(file);
    Cfb cfb(src);
    Result r = cfb.parse();
    if (!r) return r;
    return cfb.checkTree();
}

Result openWorkbookStream(Source& file, std::unique_ptr<StreamSource>& workbook, OtherEntries* others) {
    Result r = refuseByStart(file);
    if (!r) return r;
    Cfb cfb(file);
    if (r = cfb.parse(); !r) return r;
    if (r = cfb.checkTree(); !r) return r;
    const auto& dir = cfb.entries();
    const Cfb::DirEntry* book = nullptr;
    bool biff5 = false, encrypted = false;
    // Only the root's own streams are looked at. The first "Workbook" in any case wins; "Book" and
    // an exactly named "EncryptedPackage" only change the message when no Workbook stream is
    // found.
    for (std::uint32_t id : dir[0].children) {
        const Cfb::DirEntry& d = dir[id];
        if (d.type != 2) continue;
        if (d.name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0 && !book)
            book = &d;
        else if (d.name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0)
            biff5 = true;
        else if (d.name == QLatin1String("EncryptedPackage"))
            encrypted = true;
    }
    if (!book) {
        if (biff5)
            return Result::failure(
                ErrorKind::OldFormat,
                QStringLiteral("The file is an Excel 5.0/95 workbook, which is not supported. "
                               "Save it in the Excel 97-2003 format."));
        if (encrypted)
            return Result::failure(
                ErrorKind::Encrypted,
                QStringLiteral("The workbook is protected by a password and cannot be read."));
        return Result::failure(
            ErrorKind::NoWorkbookStream,
            QStringLiteral("The compound file holds no workbook (no \"Workbook\" stream)."));
    }
    std::vector<StreamSource::Extent> extents;
    if (r = cfb.extents(*book, extents); !r) return r;
    // others receives every other root entry, together with the root's class id unless it is all
    // zeros.
    if (others) {
        others->entries.clear();
        others->rootClsid.clear();
        if (dir[0].clsid != QByteArray(16, '\0')) others->rootClsid = dir[0].clsid;
        if (r = readEntries(cfb, dir[0], others->entries, 0, true); !r) return r;
    }
    workbook = std::make_unique<StreamSource>(file, std::move(extents), qint64(book->size));
    return Result::success();
}

// Copies the whole Workbook stream into memory; on a failed read the output is left empty.
Result readWorkbookStream(const QByteArray& file, QByteArray& stream, OtherEntries* others) {
    MemorySource src(file);
    std::unique_ptr<StreamSource> book;
    Result r = openWorkbookStream(src, book, others);
    if (!r) return r;
    stream.resize(qsizetype(book->size()));
    if (!book->read(0, stream.data(), stream.size())) {
        stream.clear();
        return damaged(QStringLiteral("the Workbook stream cannot be read"));
    }
    return Result::success();
}

// ---- Writing

namespace {

// The writer always produces version 3 files with 512-byte sectors and a 4096-byte mini stream
// cutoff.
constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kMiniCutoff = 4096;

// Rounds up: 4097 bytes in 512-byte sectors need 9.
std::uint32_t sectorsFor(qint64 bytes, std::uint32_t size) {
    return std::uint32_t((bytes + size - 1) / size);
}

// One directory entry as written, with its place in the trees.
struct OutEntry {
    QString name;
    int type = 2;
    // The pointer refers into the OtherEntries given to layOut, which must stay alive while the
    // file is written.
    const QByteArray* data = nullptr; // a stream's bytes; null for the Workbook stream
    qint64 size = 0;
    QByteArray clsid;
    std::vector<std::uint32_t> children; // ids of its children
    std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    bool red = false;
    std::uint32_t start = kEndOfChain;
};

// The compound file's order of names: shorter first, then by upper-case code units.
bool nameLess(const QString& a, const QString& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = QChar(a[i]).toUpper().unicode(), y = QChar(b[i]).toUpper().unicode();
        if (x != y) return x < y;
    }
    return false;
}

// A balanced tree over sorted ids; the nodes of an incomplete last level are red, so that every
// path holds as many black nodes.
std::uint32_t buildTree(std::vector<OutEntry>& all, const std::vector<std::uint32_t>& ids, std::size_t from,
                        std::size_t to, int depth, int blackDepth) {
    if (from >= to) return kNoStream;
    const std::size_t mid = (from + to) / 2;
    OutEntry& e = all[ids[mid]];
    e.red = depth > blackDepth;
    e.left = buildTree(all, ids, from, mid, depth + 1, blackDepth);
    e.right = buildTree(all, ids, mid + 1, to, depth + 1, blackDepth);
    return ids[mid];
}

void addEntries(std::vector<OutEntry>& all, std::uint32_t parent, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        OutEntry o;
        // Names are cut to 31 characters, leaving the 64-byte field room for the terminator.
        o.name = QString::fromUtf8(e.name).left(31);
        o.type = e.storage ? 1 : 2;
        o.data = &e.data;
        o.size = e.data.size();
        o.clsid = e.clsid;
        const std::uint32_t id = std::uint32_t(all.size());
        all.push_back(o);
        // Ids are positions in all, so a child's id is known before its own children are added.
        all[parent].children.push_back(id);
        if (e.storage) addEntries(all, id, e.children);
    }
}

// Where everything lies in the file that is written.
struct Layout {
    std::vector<OutEntry> entries;
    std::uint32_t workbookSectors = 0, bigSectors = 0, miniSectors = 0, miniStreamSectors = 0;
    std::uint32_t miniFatSectors = 0, dirSectors = 0, fatSectors = 0, difatSectors = 0;
    // The header sector is not counted here.
    std::uint32_t total() const {
        return workbookSectors + bigSectors + miniStreamSectors + miniFatSectors + dirSectors + fatSectors +
               difatSectors;
    }
};

// Entry 0 is the root and entry 1 the Workbook stream, followed by the other entries depth-first.
// Streams of 4096 bytes or more get consecutive sectors (the Workbook stream from sector 0);
// smaller non-empty streams get consecutive 64-byte mini sectors; empty streams get none and keep
// kEndOfChain.
Layout layOut(qint64 workbookSize, const OtherEntries& others) {
    Layout l;
    OutEntry root;
    root.name = QStringLiteral("Root Entry");
    root.type = 5;
    root.clsid = others.rootClsid;
    l.entries.push_back(root);
    OutEntry book;
    book.name = QStringLiteral("Workbook");
    book.size = workbookSize;
    l.entries.push_back(book);
    l.entries[0].children.push_back(1);
    addEntries(l.entries, 0, others.entries);

    // Sectors in order: the Workbook stream, the other large streams, the mini stream, the mini
    // FAT, the directory, the FAT and the DIFAT.
    // A small Workbook stream (only ever given by tests) lies in the mini stream like any other.
    std::uint32_t next = 0;
    l.workbookSectors = workbookSize >= kMiniCutoff ? sectorsFor(workbookSize, kSector) : 0;
    l.entries[1].start = l.workbookSectors ? 0 : kEndOfChain;
    next = l.workbookSectors;
    for (std::size_t i = 2; i < l.entries.size(); ++i) {
        OutEntry& e = l.entries[i];
        if (e.type != 2 || e.size < kMiniCutoff) continue;
        e.start = next;
        next += sectorsFor(e.size, kSector);
    }
    l.bigSectors = next - l.workbookSectors;
    for (std::size_t i = 1; i < l.entries.size(); ++i) {
        OutEntry& e = l.entries[i];
        if (e.type != 2 || e.size >= kMiniCutoff || e.size == 0) continue;
        e.start = l.miniSectors;
        l.miniSectors += sectorsFor(e.size, 64);
    }
    // Each 512-byte sector holds 8 mini sectors, each mini FAT sector 128 entries and each
    // directory sector 4 entries.
    l.miniStreamSectors = sectorsFor(qint64(l.miniSectors) * 64, kSector);
    l.miniFatSectors = sectorsFor(qint64(l.miniSectors) * 4, kSector);
    l.dirSectors = sectorsFor(qint64(l.entries.size()) * 128, kSector);
    // The FAT covers every sector, its own and the DIFAT's too.
    const std::uint32_t data =
        l.workbookSectors + l.bigSectors + l.miniStreamSectors + l.miniFatSectors + l.dirSectors;
    // The FAT must count its own sectors and the DIFAT's, so the count is repeated until it no
    // longer changes: 255 other sectors need 2 FAT sectors, then ceil(257/128) = 3, then
    // ceil(258/128) = 3 and stable. DIFAT sectors are needed only past 109 FAT sectors, at 127
    // each.
    for (;;) {
        const std::uint32_t fat = sectorsFor(qint64(data) + l.fatSectors + l.difatSectors, kSector / 4);
        const std::uint32_t difat = fat > 109 ? sectorsFor(fat - 109, kSector / 4 - 1) : 0;
        if (fat == l.fatSectors && difat == l.difatSectors) break;
        l.fatSectors = fat;
        l.difatSectors = difat;
    }
    for (OutEntry& e : l.entries) {
        if (e.children.empty()) continue;
        std::vector<std::uint32_t> ids = e.children;
        std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
            return nameLess(l.entries[a].name, l.entries[b].name);
        });
        int full = 0; // levels that are complete
        // full becomes the number of complete levels the children can fill: 5 children fill 2 (3
        // nodes), and the rest go to a red third level.
        while ((std::size_t(2) << full) - 1 <= ids.size())
            ++full;
        e.child = buildTree(l.entries, ids, 0, ids.size(), 0, full - 1);
    }
    return l;
}

// Buffered output that pads to whole sectors.
class SectorWriter {
public:
    explicit SectorWriter(Sink& out) : out_(out) {}
    // written_ counts the bytes even when the sink refuses them; a false return ends the write
    // anyway.
    bool bytes(const void* p, qint64 n) {
        written_ += n;
        return out_.write(static_cast<const char*>(p), n);
    }
    // Pads with zeros to the next multiple of unit, which must not exceed kSector.
    bool pad(std::uint32_t unit = kSector) {
        const qint64 rest = written_ % unit;
        if (rest == 0) return true;
        static const char zeros[kSector] = {};
        return bytes(zeros, unit - rest);
    }
    bool words(const std::vector<std::uint32_t>& w) {
        std::vector<unsigned char> b(w.size() * 4);
        for (std::size_t i = 0; i < w.size(); ++i)
            put32(b.data() + 4 * i, w[i]);
        return bytes(b.data(), qint64(b.size()));
    }
    qint64 written() const { return written_; }

private:
    Sink& out_;
    qint64 written_ = 0;
};

// Counts what fill writes, so that a short or long Workbook stream is noticed.
class CountingSink final : public Sink {
public:
    explicit CountingSink(SectorWriter& to) : to_(to) {}
    bool write(const char* data, qint64 n) override {
        count += n;
        return to_.bytes(data, n);
    }
    qint64 count = 0;

private:
    SectorWriter& to_;
};

} // namespace

// The header sector plus every laid-out sector; writeCompoundFile emits exactly this many bytes,
// since each section is padded to whole sectors.
qint64 compoundFileSize(qint64 workbookSize, const OtherEntries& others) {
    return qint64(kSector) * (1 + qint64(layOut(workbookSize, others).total()));
}

bool writeCompoundFile(Sink& out, qint64 workbookSize, const std::function<bool(Sink&)>& fill,
                       const OtherEntries& others) {
    const Layout l = layOut(workbookSize, others);
    // Sections start in the order layOut counted them, each right after the one before.
    const std::uint32_t miniStreamStart = l.workbookSectors + l.bigSectors;
    const std::uint32_t miniFatStart = miniStreamStart + l.miniStreamSectors;
    const std::uint32_t dirStart = miniFatStart + l.miniFatSectors;
    const std::uint32_t fatStart = dirStart + l.dirSectors;
    const std::uint32_t difatStart = fatStart + l.fatSectors;

    unsigned char h[kSector];
    std::memset(h, 0, sizeof h);
    std::memcpy(h, kCfbMagic, 8);
    // Header fields: minor version 0x3E, major version 3, byte-order mark, 512-byte sectors (shift
    // 9) and 64-byte mini sectors (shift 6).
    put16(h + 24, 0x003E);
    put16(h + 26, 3);
    put16(h + 28, 0xFFFE);
    put16(h + 30, 9);
    put16(h + 32, 6);
    put32(h + 44, l.fatSectors);
    put32(h + 48, dirStart);
    put32(h + 56, kMiniCutoff);
    put32(h + 60, l.miniFatSectors ? miniFatStart : kEndOfChain);
    put32(h + 64, l.miniFatSectors);
    put32(h + 68, l.difatSectors ? difatStart : kEndOfChain);
    put32(h + 72, l.difatSectors);
    // The header's DIFAT lists the first 109 FAT sectors; unused slots are free.
    for (std::uint32_t i = 0; i < 109; ++i)
        put32(h + 76 + 4 * i, i < l.fatSectors ? fatStart + i : kFreeSect);

    SectorWriter w(out);
    if (!w.bytes(h, kSector)) return false;
    // A stream's bytes: the Workbook stream's from fill, which must give exactly its size.
    auto stream = [&](const OutEntry& e) {
        if (e.data) return w.bytes(e.data->constData(), e.size);
        CountingSink counted(w);
        return fill(counted) && counted.count == workbookSize;
    };
    // Large streams are written in entry order, the same order in which layOut gave them their
    // starts, each padded to a whole sector.
    for (std::size_t i = 1; i < l.entries.size(); ++i) {
        const OutEntry& e = l.entries[i];
        if (e.type != 2 || e.size < kMiniCutoff) continue;
        if (!stream(e) || !w.pad()) return false;
    }
    std::vector<std::uint32_t> miniFat;
    for (std::size_t i = 1; i < l.entries.size(); ++i) {
        const OutEntry& e = l.entries[i];
        if (e.type != 2 || e.size >= kMiniCutoff || e.size == 0) continue;
        // Each small stream is padded to 64 bytes so that the next starts on its own mini sector;
        // its mini FAT chain links consecutive mini sectors from its start.
        if (!stream(e) || !w.pad(64)) return false;
        const std::uint32_t n = sectorsFor(e.size, 64);
        for (std::uint32_t k = 0; k < n; ++k)
            miniFat.push_back(k + 1 < n ? e.start + k + 1 : kEndOfChain);
    }
    // The mini stream ends on a sector boundary, as miniStreamSectors assumed.
    if (!w.pad()) return false;
    if (!miniFat.empty()) {
        miniFat.resize(std::size_t(l.miniFatSectors) * (kSector / 4), kFreeSect);
        if (!w.words(miniFat)) return false;
    }

    // Unused slots in the last directory sector keep zero names and no-stream links.
    std::vector<unsigned char> dir(std::size_t(l.dirSectors) * kSector, 0);
    for (std::size_t i = 0; i < dir.size() / 128; ++i) {
        unsigned char* d = dir.data() + i * 128;
        put32(d + 68, kNoStream), put32(d + 72, kNoStream), put32(d + 76, kNoStream);
        if (i >= l.entries.size()) continue;
        const OutEntry& e = l.entries[i];
        for (qsizetype k = 0; k < e.name.size(); ++k)
            put16(d + 2 * k, e.name[k].unicode());
        // The name length counts bytes including the terminator: "Workbook" gives 18.
        put16(d + 64, std::uint16_t(2 * (e.name.size() + 1)));
        d[66] = std::uint8_t(e.type);
        // 0 is red, 1 black.
        d[67] = e.red ? 0 : 1;
        put32(d + 68, e.left), put32(d + 72, e.right), put32(d + 76, e.child);
        if (e.clsid.size() == 16) std::memcpy(d + 80, e.clsid.constData(), 16);
        // The root's start and size describe the mini stream; storages keep a zero start and size.
        if (e.type == 5) {
            put32(d + 116, l.miniSectors ? miniStreamStart : kEndOfChain);
            put32(d + 120, l.miniSectors * 64);
        } else if (e.type == 2) {
            put32(d + 116, e.size > 0 ? e.start : kEndOfChain);
            put32(d + 120, std::uint32_t(e.size));
        }
    }
    if (!w.bytes(dir.data(), qint64(dir.size()))) return false;

    // The FAT spans every sector of the layout, since layOut sized it to cover all of them;
    // chain() links consecutive sectors and ends each chain.
    std::vector<std::uint32_t> fat(std::size_t(l.fatSectors) * (kSector / 4), kFreeSect);
    auto chain = [&](std::uint32_t start, std::uint32_t count) {
        for (std::uint32_t k = 0; k < count; ++k)
            fat[start + k] = k + 1 < count ? start + k + 1 : kEndOfChain;
    };
    for (std::size_t i = 1; i < l.entries.size(); ++i) {
        const OutEntry& e = l.entries[i];
        if (e.type == 2 && e.size >= kMiniCutoff) chain(e.start, sectorsFor(e.size, kSector));
    }
    chain(miniStreamStart, l.miniStreamSectors);
    chain(miniFatStart, l.miniFatSectors);
    chain(dirStart, l.dirSectors);
    // FAT and DIFAT sectors are marked as such rather than chained.
    for (std::uint32_t k = 0; k < l.fatSectors; ++k)
        fat[fatStart + k] = kFatSect;
    for (std::uint32_t k = 0; k < l.difatSectors; ++k)
        fat[difatStart + k] = kDifSect;
    if (!w.words(fat)) return false;

    // DIFAT sector s lists FAT sectors 109 + s * 127 onwards, free slots past the last, and ends
    // with the next DIFAT sector or kEndOfChain.
    if (l.difatSectors) {
        std::vector<std::uint32_t> difat;
        const std::uint32_t per = kSector / 4 - 1;
        for (std::uint32_t s = 0; s < l.difatSectors; ++s) {
            for (std::uint32_t k = 0; k < per; ++k) {
                const std::uint32_t i = 109 + s * per + k;
                difat.push_back(i < l.fatSectors ? fatStart + i : kFreeSect);
            }
            difat.push_back(s + 1 < l.difatSectors ? difatStart + s + 1 : kEndOfChain);
        }
        if (!w.words(difat)) return false;
    }
    return true;
}

Result writeWorkbookFile(const QByteArray& stream, QByteArray& file, const OtherEntries& others) {
    class ArraySink final : public Sink {
    public:
        explicit ArraySink(QByteArray& to) : to_(to) {}
        bool write(const char* data, qint64 n) override {
            to_.append(data, qsizetype(n));
            return true;
        }

    private:
        QByteArray& to_;
    };
    file.clear();
    // Reserving the computed size lets the file grow without reallocating.
    file.reserve(qsizetype(compoundFileSize(stream.size(), others)));
    ArraySink sink(file);
    const bool ok = writeCompoundFile(
        sink, stream.size(), [&](Sink& s) { return s.write(stream.constData(), stream.size()); }, others);
    // A failed build is reported with the kind FileNotReadable.
    if (!ok)
        return Result::failure(ErrorKind::FileNotReadable,
                               QStringLiteral("The compound file cannot be built."));
    return Result::success();
}

} // namespace xls::container
