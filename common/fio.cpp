// The module FIO on the files layer: every copy, move and deletion goes through platform/files.
#include "common/fio.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/strings.h"
#include "platform/files/files.h"

std::array<TFile, kFioSlotCount> FioSlots;
std::int32_t FioError = 0;
bool FioOk = false;

namespace {

MessageSink& sinkRef() {
    static MessageSink sink;
    return sink;
}

const QChar kSep(files::kSep);

// The folder part of a file name, up to and including its last separator.
QString folderOf(const QString& name) {
    const qsizetype p = name.lastIndexOf(kSep);
    return p < 0 ? QString() : name.left(p + 1);
}

// Creates the target's folder (every missing level) when it is missing.
files::Result makeFolderOf(const QString& name) {
    const QString folder = folderOf(name);
    if (folder.isEmpty() || ExistsDir(folder)) return files::Result::success();
    return files::makePath(folder);
}

// Same file under two names (links included); such a copy-and-delete would lose it.
bool sameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

struct DirSearch {
    QFileInfoList entries;
    qsizetype next = 0;
};
DirSearch& search() {
    static DirSearch s;
    return s;
}

// A name pattern as Windows reads it: "*" and "?" are the only wildcards, every other character
// (brackets and braces too, which the path clean-up puts into names) stands for itself.
QRegularExpression namePattern(const QString& mask) {
    QString rx;
    qsizetype literal = 0; // start of the run of plain characters, escaped whole (surrogate pairs)
    for (qsizetype i = 0; i <= mask.size(); ++i) {
        if (i < mask.size() && mask[i] != u'*' && mask[i] != u'?') continue;
        rx += QRegularExpression::escape(mask.mid(literal, i - literal));
        if (i < mask.size()) rx += mask[i] == u'*' ? QStringLiteral(".*") : QStringLiteral(".");
        literal = i + 1;
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

void fill(DirEntry& e, const QFileInfo& fi) {
    e.Name = fi.fileName();
    e.size = fi.isDir() ? 0u : static_cast<std::uint32_t>(static_cast<quint64>(fi.size()) & 0xFFFFFFFFu);
}

} // namespace

MessageSink SetMessageSink(MessageSink sink) {
    MessageSink old = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return old;
}

void ShowCommonMessage(BoxKind kind, const QString& text) {
    if (sinkRef()) {
        sinkRef()(kind, text);
        return;
    }
    qWarning().noquote() << text;
}

bool ExistsFile(const QString& name) {
    return files::existsFile(name);
}

bool ExistsDir(const QString& path) {
    if (path.isEmpty()) return false;
    return files::existsDir(files::withTrailingSep(files::toNative(path)));
}

bool MakeDir(const QString& path) {
    const bool ok = files::makeDir(path).ok;
    FioError = ok ? 0 : 3;
    return ok;
}

bool CreatePath(const QString& pathIn) {
    if (pathIn.isEmpty()) return false;
    QString path = files::withTrailingSep(files::toNative(pathIn));
    // Skip the root: "C:\" on Windows, the leading "/" on POSIX.
    int p = files::kSep == u'/' ? 1 : 3;
    for (;;) {
        p = PosStrFrom(path, kSep, p + 1);
        if (p < 0) break;
        QString level = path.left(p);
        SanitizePath(level);
        if (!ExistsDir(level)) MakeDir(level);
    }
    return ExistsDir(path);
}

bool DelFile(const QString& name) {
    const bool ok = files::removeFile(name).ok;
    FioError = ok ? 0 : 2;
    return ok;
}

void StripPathLevels(QString& path, int levels) {
    if (path.isEmpty()) return;
    path = files::toNative(path);
    if (path.endsWith(kSep)) path.chop(1);
    // Each level goes whole: a name longer than 100 characters must not leave a stump behind.
    for (int i = 0; i < levels; ++i) {
        const int p = LastCharPos(path, kSep);
        if (p > 0) path.truncate(p - 1);
    }
}

void SanitizePath(QString& path) {
    if (files::kSep == u'/')
        path = files::toNative(path);
    else
        SubstituteAll(path, QStringLiteral("/"), QStringLiteral("-"));
    SubstituteAll(path, QStringLiteral("*"), QStringLiteral("."));
    SubstituteAll(path, QStringLiteral("?"), QStringLiteral("!"));
    SubstituteAll(path, QStringLiteral("<"), QStringLiteral("["));
    SubstituteAll(path, QStringLiteral(">"), QStringLiteral("]"));
    SubstituteAll(path, QStringLiteral("|"), QStringLiteral("}"));
    SubstituteAll(path, QStringLiteral(" ") + kSep, QString(kSep));
}

bool RemoveEmptyFolders(const QString& folder) {
    // The entry mask calls this after moving an image away; QuillanorEntry keeps the folder
    // layout as it is, so an emptied folder stays (the renaming tool has its own clean-up).
    Q_UNUSED(folder);
    return false;
}

bool StreamCopy(const QString& src, const QString& dst) {
    if (!ExistsFile(src)) return false;
    const files::Result r = files::copyFile(src, dst, /*overwrite=*/true);
    if (!r) throw FileIoError(r.code, r.message);
    return true;
}

int FileCopy2(const QString& srcIn, const QString& dstIn) {
    QString src = srcIn, dst = dstIn;
    SanitizePath(src);
    SanitizePath(dst);
    const QString folder = folderOf(dst);
    FioOk = folder.isEmpty() || ExistsDir(folder) || CreatePath(folder);
    return StreamCopy(src, dst) ? 1 : 0;
}

int FileCopy(const QString& srcIn, const QString& dstIn) {
    QString src = srcIn, dst = dstIn;
    SanitizePath(src);
    SanitizePath(dst);
    files::Result r = makeFolderOf(dst);
    if (r) r = files::copyFile(src, dst, /*overwrite=*/true, /*keepTime=*/true);
    if (!r) {
        ShowCommonMessage(BoxKind::Plain,
                          files::errorText(r.code) + QStringLiteral(" FileCopy: ") + src + u' ' + dst);
        return 0;
    }
    return 1;
}

int FileMove(const QString& srcIn, const QString& dstIn) {
    const QString src = files::toNative(srcIn), dst = files::toNative(dstIn);
    files::Result r = makeFolderOf(dst);
    if (r && QFileInfo(src).isSymLink()) {
        // A link moved as it is would point from the target folder to a file elsewhere, which
        // then changes or goes without a word; the file itself is what is moved.
        r = files::copyFile(src, dst, /*overwrite=*/false, /*keepTime=*/true);
        if (r) {
            r = files::removeFile(src);
            if (!r) files::removeFile(dst); // the file is not there twice
        }
    } else if (r) {
        r = files::moveNoReplace(src, dst);
    }
    if (!r) {
        ShowCommonMessage(BoxKind::Plain, files::errorText(r.code));
        return 0;
    }
    return 1;
}

int FileMove2(const QString& srcIn, const QString& dstIn) {
    const QString src = files::toNative(srcIn), dst = files::toNative(dstIn);
    if (sameFile(src, dst)) return 0;
    makeFolderOf(dst); // a folder that cannot be made shows as the copy's error below
    if (!StreamCopy(src, dst)) return 0;
    return files::removeFile(src).ok ? 1 : 0;
}

bool IsNewer(const QString& srcIn, const QString& dstIn) {
    QString src = srcIn;
    SanitizePath(src);
    if (!ExistsFile(src)) return true;
    TFile f;
    ResetF(src, f);
    QString dst = dstIn;
    SanitizePath(dst);
    CloseF(f);
    return !ExistsFile(dst);
}

bool CheckReplace(const QString& srcIn, const QString& dst, bool& dstExists) {
    QString src = srcIn;
    SanitizePath(src);
    if (!ExistsFile(src)) return true;
    TFile fs;
    ResetF(src, fs);
    if (ExistsFile(dst)) {
        TFile fd;
        ResetF(dst, fd);
        dstExists = true;
        CloseF(fs);
        CloseF(fd);
    } else {
        CloseF(fs);
    }
    return false;
}

std::uint32_t FindFreeSlot() {
    for (std::uint32_t i = 5; i < kFioSlotCount; ++i) {
        if (FioSlots[i].handle == kFreeHandle) {
            FioSlots[i].fileName.clear();
            return i;
        }
    }
    return 0;
}

void FreeSlot(std::uint32_t i) {
    if (i < 1 || i >= kFioSlotCount) return;
    TFile& s = FioSlots[i];
    s.handle = kFreeHandle;
    s.nInArray = 0;
    s.fileName.clear();
    s.fileTxt.reset();
}

bool ResetF(const QString& name, TFile& f) {
    const std::uint32_t slot = FindFreeSlot();
    if (slot == 0) {
        FioError = 6;
        f = TFile{};
        f.status = 6;
        return false;
    }
    TFile work;
    work.fileTxt = std::make_shared<QFile>(files::toNative(name));
    work.fileTxt->open(QIODevice::ReadOnly | QIODevice::Text); // a failure to open is not reported
    work.nInArray = slot;
    work.fileName = name;
    work.valid = true;
    work.handle = 0;
    FioSlots[slot] = work;
    f = work;
    return true;
}

bool ValidFile(TFile& f) {
    if (f.nInArray >= 1 && f.nInArray < kFioSlotCount && f.handle != kFreeHandle) {
        FioOk = true;
        return true;
    }
    FioOk = false;
    FioError = 6;
    f.status = 6;
    return false;
}

void CloseF(TFile& f) {
    if (!ValidFile(f)) return;
    if (f.fileTxt) f.fileTxt->close();
    // A stale copy must not free a slot that has since been given to another file.
    if (FioSlots[f.nInArray].fileTxt == f.fileTxt) FreeSlot(f.nInArray);
}

bool FindFirstEntry(const QString& pattern, FileAttr attrs, DirEntry& e) {
    DirSearch& s = search();
    s = DirSearch{};
    const QString native = files::toNative(pattern);
    const qsizetype p = native.lastIndexOf(kSep);
    const QString folder = p < 0 ? QStringLiteral(".") : native.left(p + 1);
    QString mask = native.mid(p + 1);
    if (mask.isEmpty()) return false;
    if (mask == u"*.*") mask = QStringLiteral("*"); // also names without a dot, as on Windows

    QDir::Filters filters = QDir::NoDotAndDotDot;
    if (attrs == FileAttr()) {
        filters |= QDir::AllEntries | QDir::Hidden | QDir::System;
    } else {
        filters |= QDir::Files;
        for (FileAttrKind k : {FileAttrKind::ReadOnly, FileAttrKind::hidden, FileAttrKind::system,
                               FileAttrKind::volume, FileAttrKind::directory, FileAttrKind::archive}) {
            if (!attrs.testFlag(k)) continue;
            if (k == FileAttrKind::hidden) filters |= QDir::Hidden;
            if (k == FileAttrKind::directory) filters |= QDir::Dirs;
            break;
        }
    }
    const QRegularExpression match = namePattern(mask);
    for (const QFileInfo& fi : QDir(folder).entryInfoList(filters, QDir::Name | QDir::IgnoreCase))
        if (match.match(fi.fileName()).hasMatch()) s.entries << fi;
    if (s.entries.isEmpty()) return false;
    fill(e, s.entries[0]);
    s.next = 1;
    return true;
}

bool FindNextEntry(DirEntry& e) {
    DirSearch& s = search();
    if (s.next >= s.entries.size()) return false;
    fill(e, s.entries[s.next++]);
    return true;
}
