// The compound-file container: our own checks of its structure, then libgsf to read and write it.
// libgsf first: glib's headers use the word "signals", which Qt defines as a macro.
#include <gsf/gsf.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/xls/container.h"

namespace xls::container {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr int kMaxTreeDepth = 2048;

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

Result damaged(const QString& what, qint64 offset = -1) {
    QString msg = QStringLiteral("Damaged compound file: %1").arg(what);
    if (offset >= 0) msg += QStringLiteral(" (at file offset %1)").arg(offset);
    return Result::failure(ErrorKind::DamagedContainer, msg, offset);
}

// The parsed frame of a compound file, every index checked before use.
class Cfb {
public:
    Cfb(const unsigned char* data, qint64 size) : data_(data), size_(size) {}

    Result parse();
    Result checkTree();

private:
    qint64 sectorOffset(std::uint32_t s) const { return (qint64(s) + 1) * ss_; }
    bool sectorPresent(std::uint32_t s, qint64 bytes) const { return sectorOffset(s) + bytes <= size_; }
    Result walk(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t limit,
                const QString& what, std::vector<std::uint32_t>& out) const;
    Result checkStream(std::uint32_t start, std::uint64_t size, const QString& name) const;
    Result checkFatChain(std::uint32_t start, std::uint64_t size, const QString& name) const;

    const unsigned char* data_;
    qint64 size_;
    std::uint32_t ss_ = 512;
    std::uint64_t sectorCount_ = 0;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::uint64_t miniSectorCount_ = 0;
    std::vector<std::uint32_t> dirChain_;
    int majorVersion_ = 3;
};

Result Cfb::walk(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t limit,
                 const QString& what, std::vector<std::uint32_t>& out) const {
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

Result Cfb::parse() {
    if (size_ < 512) return damaged(QStringLiteral("the file is shorter than its 512-byte header"), size_);
    const unsigned char* h = data_;
    majorVersion_ = le16(h + 26);
    const int shift = le16(h + 30);
    if (!((majorVersion_ == 3 && shift == 9) || (majorVersion_ == 4 && shift == 12)))
        return damaged(
            QStringLiteral("unknown version %1 with sector shift %2").arg(majorVersion_).arg(shift), 26);
    if (le16(h + 28) != 0xFFFE) return damaged(QStringLiteral("wrong byte-order mark"), 28);
    if (le16(h + 32) != 6) return damaged(QStringLiteral("mini sector shift is not 6"), 32);
    ss_ = 1u << shift;
    if (size_ < qint64(ss_)) return damaged(QStringLiteral("the file ends inside its header"), size_);
    sectorCount_ = std::uint64_t((size_ - ss_ + ss_ - 1) / ss_);
    const std::uint32_t numFat = le32(h + 44);
    const std::uint32_t firstDir = le32(h + 48);
    miniCutoff_ = le32(h + 56);
    const std::uint32_t firstMiniFat = le32(h + 60);
    const std::uint32_t numMiniFat = le32(h + 64);
    std::uint32_t difat = le32(h + 68);
    const std::uint32_t numDifat = le32(h + 72);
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
    for (int i = 0; i < 109 && fatSectors.size() < numFat; ++i)
        fatSectors.push_back(le32(h + 76 + 4 * i));
    const std::uint32_t perDifat = ss_ / 4 - 1;
    std::vector<bool> difatSeen(sectorCount_, false);
    std::uint32_t difatRead = 0;
    // The whole DIFAT chain is walked, also past the last FAT sector: libgsf reads all of it.
    while (difatRead < numDifat || fatSectors.size() < numFat) {
        if (difatRead == numDifat && (difat == kEndOfChain || difat == kFreeSect)) break;
        if (difat >= sectorCount_ || !sectorPresent(difat, ss_))
            return damaged(QStringLiteral("DIFAT sector %1 lies outside the file").arg(difat), 68);
        if (difatSeen[difat])
            return damaged(QStringLiteral("the DIFAT chain loops at sector %1").arg(difat), 68);
        if (++difatRead > numDifat)
            return damaged(QStringLiteral("the DIFAT chain is longer than its %1 sectors").arg(numDifat), 72);
        difatSeen[difat] = true;
        const unsigned char* p = data_ + sectorOffset(difat);
        for (std::uint32_t i = 0; i < perDifat && fatSectors.size() < numFat; ++i)
            fatSectors.push_back(le32(p + 4 * i));
        difat = le32(p + 4 * perDifat);
    }
    fat_.assign(std::size_t(numFat) * (ss_ / 4), kFreeSect);
    for (std::size_t i = 0; i < fatSectors.size(); ++i) {
        const std::uint32_t s = fatSectors[i];
        if (s >= sectorCount_ || !sectorPresent(s, ss_))
            return damaged(QStringLiteral("FAT sector %1 (number %2) lies outside the file").arg(s).arg(i));
        const unsigned char* p = data_ + sectorOffset(s);
        for (std::uint32_t k = 0; k < ss_ / 4; ++k)
            fat_[i * (ss_ / 4) + k] = le32(p + 4 * k);
    }
    const std::uint64_t fatLimit = std::min<std::uint64_t>(sectorCount_, fat_.size());

    Result r = walk(fat_, firstDir, fatLimit, QStringLiteral("the directory"), dirChain_);
    if (!r) return r;
    if (dirChain_.empty()) return damaged(QStringLiteral("the directory is empty"), 48);
    for (std::uint32_t s : dirChain_)
        if (!sectorPresent(s, ss_))
            return damaged(QStringLiteral("directory sector %1 lies outside the file").arg(s));

    std::vector<std::uint32_t> miniFatChain;
    if (numMiniFat > 0 && firstMiniFat != kEndOfChain) {
        r = walk(fat_, firstMiniFat, fatLimit, QStringLiteral("the mini FAT"), miniFatChain);
        if (!r) return r;
    }
    for (std::uint32_t s : miniFatChain) {
        if (!sectorPresent(s, ss_))
            return damaged(QStringLiteral("mini FAT sector %1 lies outside the file").arg(s));
        const unsigned char* p = data_ + sectorOffset(s);
        for (std::uint32_t k = 0; k < ss_ / 4; ++k)
            miniFat_.push_back(le32(p + 4 * k));
    }
    return Result::success();
}

Result Cfb::checkStream(std::uint32_t start, std::uint64_t size, const QString& name) const {
    if (size == 0) return Result::success();
    std::vector<std::uint32_t> chain;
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

Result Cfb::checkFatChain(std::uint32_t start, std::uint64_t size, const QString& name) const {
    std::vector<std::uint32_t> chain;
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
    const std::size_t perSector = ss_ / 128;
    const std::size_t count = dirChain_.size() * perSector;
    auto entry = [&](std::size_t id) {
        return data_ + sectorOffset(dirChain_[id / perSector]) + qint64(id % perSector) * 128;
    };
    auto entrySize = [&](const unsigned char* e) -> std::uint64_t {
        const std::uint64_t lo = le32(e + 120), hi = le32(e + 124);
        return majorVersion_ == 3 ? lo : (hi << 32 | lo);
    };
    const unsigned char* root = entry(0);
    if (root[66] != 5) return damaged(QStringLiteral("the first directory entry is not the root"));
    const std::uint64_t rootSize = entrySize(root);
    if (rootSize > 0) {
        Result r = checkFatChain(le32(root + 116), rootSize, QStringLiteral("the mini stream"));
        if (!r) return r;
        miniSectorCount_ = (rootSize + 63) / 64;
    }

    // Depth-first over the red-black trees; every entry may be reached once only.
    std::vector<bool> seen(count, false);
    seen[0] = true;
    std::vector<std::pair<std::uint32_t, int>> stack;
    // libgsf follows the root's sibling links as well as its child.
    for (int off : {68, 72, 76}) {
        const std::uint32_t id = le32(root + off);
        if (id != kFreeSect) stack.push_back({id, 1});
    }
    while (!stack.empty()) {
        auto [id, depth] = stack.back();
        stack.pop_back();
        if (id >= count) return damaged(QStringLiteral("directory entry %1 does not exist").arg(id));
        if (seen[id]) return damaged(QStringLiteral("the directory tree loops at entry %1").arg(id));
        if (depth > kMaxTreeDepth) return damaged(QStringLiteral("the directory tree is too deep"));
        seen[id] = true;
        const unsigned char* e = entry(id);
        const int type = e[66];
        const int nameBytes = le16(e + 64);
        if (nameBytes > 64 || nameBytes % 2 != 0)
            return damaged(
                QStringLiteral("directory entry %1 has a name of %2 bytes").arg(id).arg(nameBytes));
        const QString name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(e), std::max(0, nameBytes / 2 - 1));
        for (int off : {68, 72}) {
            const std::uint32_t sib = le32(e + off);
            if (sib != kFreeSect) stack.push_back({sib, depth + 1});
        }
        if (type == 1) {
            const std::uint32_t child = le32(e + 76);
            if (child != kFreeSect) stack.push_back({child, depth + 1});
        } else if (type == 2) {
            Result r = checkStream(le32(e + 116), entrySize(e), name);
            if (!r) return r;
        } else if (type != 0) {
            return damaged(QStringLiteral("directory entry %1 has the unknown type %2").arg(id).arg(type));
        }
    }
    return Result::success();
}

void initGsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

const unsigned char kCfbMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The entries of a zip file by name, with what a stored (uncompressed) entry holds.
struct ZipEntry {
    QByteArray name;
    QByteArray stored; // the first bytes of an uncompressed entry
};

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
    for (qint64 eocd = n - 22; eocd >= 0 && eocd >= n - 22 - 65535; --eocd) {
        if (le32(d + eocd) != 0x06054b50) continue;
        qint64 at = le32(d + eocd + 16);
        const int count = le16(d + eocd + 10);
        for (int i = 0; i < count && at + 46 <= n && le32(d + at) == 0x02014b50; ++i) {
            const int nameLen = le16(d + at + 28);
            if (at + 46 + nameLen > n) break;
            ZipEntry e{file.mid(at + 46, nameLen), {}};
            if (le16(d + at + 10) == 0) e.stored = storedData(file, le32(d + at + 42), le32(d + at + 20));
            out.push_back(std::move(e));
            at += 46 + nameLen + le16(d + at + 30) + le16(d + at + 32);
        }
        if (!out.empty()) return out;
    }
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

constexpr int kMaxStorageDepth = 64;

// Reads every child of a storage but the Workbook stream and an old Book stream beside it.
bool readEntries(GsfInfile* dir, std::vector<Entry>& out, int depth, bool top) {
    if (depth > kMaxStorageDepth) return false;
    const int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; ++i) {
        const char* rawName = gsf_infile_name_by_index(dir, i);
        if (!rawName) return false;
        Entry e;
        e.name = QByteArray(rawName);
        if (top && (e.name.compare("Workbook", Qt::CaseInsensitive) == 0 ||
                    e.name.compare("Book", Qt::CaseInsensitive) == 0))
            continue;
        GsfInput* child = gsf_infile_child_by_index(dir, i);
        if (!child) return false;
        bool ok = true;
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            e.storage = true;
            guint8 clsid[16];
            if (GSF_IS_INFILE_MSOLE(child) && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child), clsid))
                e.clsid = QByteArray(reinterpret_cast<const char*>(clsid), 16);
            ok = readEntries(GSF_INFILE(child), e.children, depth + 1, false);
        } else {
            const gsf_off_t size = gsf_input_size(child);
            if (size < 0) {
                ok = false;
            } else {
                e.data.resize(qsizetype(size));
                ok = size == 0 ||
                     gsf_input_read(child, size_t(size), reinterpret_cast<guint8*>(e.data.data()));
            }
        }
        g_object_unref(child);
        if (!ok) return false;
        out.push_back(std::move(e));
    }
    return true;
}

bool writeEntries(GsfOutfile* dir, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        GsfOutput* child = gsf_outfile_new_child(dir, e.name.constData(), e.storage);
        if (!child) return false;
        bool ok = true;
        if (e.storage) {
            if (e.clsid.size() == 16)
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child),
                                               reinterpret_cast<const guint8*>(e.clsid.constData()));
            ok = writeEntries(GSF_OUTFILE(child), e.children);
        } else if (!e.data.isEmpty()) {
            ok = gsf_output_write(child, size_t(e.data.size()),
                                  reinterpret_cast<const guint8*>(e.data.constData()));
        }
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
        if (!ok) return false;
    }
    return true;
}

} // namespace

Result check(const QByteArray& file) {
    if (file.size() < 8 || std::memcmp(file.constData(), kCfbMagic, 8) != 0)
        return Result::failure(ErrorKind::NotWorkbook, QStringLiteral("The file is not a compound file."), 0);
    Cfb cfb(reinterpret_cast<const unsigned char*>(file.constData()), file.size());
    Result r = cfb.parse();
    if (!r) return r;
    return cfb.checkTree();
}

Result readWorkbookStream(const QByteArray& file, QByteArray& stream, OtherEntries* others) {
    const auto* d = reinterpret_cast<const unsigned char*>(file.constData());
    if (file.isEmpty())
        return Result::failure(ErrorKind::NotWorkbook, QStringLiteral("The file is empty."), 0);
    if (file.size() >= 4 && std::memcmp(d, "PK\x03\x04", 4) == 0) return refuseZip(file);
    if (file.size() >= 4 && d[0] == 0x09 && (d[1] == 0x00 || d[1] == 0x02 || d[1] == 0x04 || d[1] == 0x08))
        return Result::failure(
            ErrorKind::OldFormat,
            QStringLiteral("The file is a workbook of Excel 4.0 or older, which is not supported. "
                           "Save it in the Excel 97-2003 format."),
            0);
    if (file.size() < 8 || std::memcmp(d, kCfbMagic, 8) != 0)
        return Result::failure(ErrorKind::NotWorkbook, QStringLiteral("The file is not an Excel workbook."),
                               0);
    Result r = check(file);
    if (!r) return r;

    initGsf();
    GsfInput* input = gsf_input_memory_new(d, file.size(), FALSE);
    GError* err = nullptr;
    GsfInfile* ole = gsf_infile_msole_new(input, &err);
    g_object_unref(input);
    if (!ole) {
        QString why = err ? QString::fromUtf8(err->message) : QString();
        if (err) g_error_free(err);
        return damaged(QStringLiteral("it cannot be opened (%1)").arg(why));
    }
    GsfInput* book = nullptr;
    bool biff5 = false, encrypted = false;
    const int n = gsf_infile_num_children(ole);
    for (int i = 0; i < n && !book; ++i) {
        const QString name = QString::fromUtf8(gsf_infile_name_by_index(ole, i));
        if (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0)
            book = gsf_infile_child_by_index(ole, i);
        else if (name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0)
            biff5 = true;
        else if (name == QLatin1String("EncryptedPackage"))
            encrypted = true;
    }
    Result result = Result::success();
    if (!book) {
        if (biff5)
            result = Result::failure(
                ErrorKind::OldFormat,
                QStringLiteral("The file is an Excel 5.0/95 workbook, which is not supported. "
                               "Save it in the Excel 97-2003 format."));
        else if (encrypted)
            result = Result::failure(
                ErrorKind::Encrypted,
                QStringLiteral("The workbook is protected by a password and cannot be read."));
        else
            result = Result::failure(
                ErrorKind::NoWorkbookStream,
                QStringLiteral("The compound file holds no workbook (no \"Workbook\" stream)."));
    } else {
        const gsf_off_t size = gsf_input_size(book);
        if (size < 0 || size > gsf_off_t(file.size())) {
            result = damaged(QStringLiteral("the Workbook stream claims %1 bytes").arg(size));
        } else {
            stream.resize(qsizetype(size));
            if (size > 0 && !gsf_input_read(book, size_t(size), reinterpret_cast<guint8*>(stream.data())))
                result = damaged(QStringLiteral("the Workbook stream cannot be read"));
        }
        g_object_unref(book);
    }
    if (result && others) {
        others->entries.clear();
        others->rootClsid.clear();
        guint8 clsid[16];
        if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole), clsid))
            others->rootClsid = QByteArray(reinterpret_cast<const char*>(clsid), 16);
        if (!readEntries(ole, others->entries, 0, true))
            result = damaged(QStringLiteral("a stream beside the Workbook stream cannot be read"));
    }
    g_object_unref(ole);
    if (!result) stream.clear();
    return result;
}

Result writeWorkbookFile(const QByteArray& stream, QByteArray& file, const OtherEntries& others) {
    initGsf();
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    Result result = Result::success();
    if (!ole) {
        g_object_unref(sink);
        return Result::failure(ErrorKind::FileNotReadable,
                               QStringLiteral("The compound file cannot be built."));
    }
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    if (!child ||
        !gsf_output_write(child, size_t(stream.size()),
                          reinterpret_cast<const guint8*>(stream.constData())) ||
        !gsf_output_close(child))
        result = Result::failure(ErrorKind::FileNotReadable,
                                 QStringLiteral("The Workbook stream cannot be written."));
    if (child) g_object_unref(child);
    if (result && others.rootClsid.size() == 16)
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole),
                                       reinterpret_cast<const guint8*>(others.rootClsid.constData()));
    if (result && !writeEntries(ole, others.entries))
        result = Result::failure(ErrorKind::FileNotReadable,
                                 QStringLiteral("The streams beside the Workbook stream cannot be written."));
    if (!gsf_output_close(GSF_OUTPUT(ole)) && result)
        result = Result::failure(ErrorKind::FileNotReadable,
                                 QStringLiteral("The compound file cannot be closed."));
    g_object_unref(ole);
    if (result) {
        const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        const gsf_off_t size = gsf_output_size(sink);
        file = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
    }
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    g_object_unref(sink);
    return result;
}

} // namespace xls::container
