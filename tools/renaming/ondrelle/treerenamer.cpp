// Ondrelle's walk: sub-folders to four levels below the start folder, ".gif" and ".png" files in
// every folder it enters, text replacement and renumbering through moves that never overwrite.
#include "tools/renaming/ondrelle/treerenamer.h"

#include <QDir>
#include <QFileInfo>

#include "common/numbers.h"
#include "common/strings.h"
#include "platform/files/files.h"
#include "platform/settings/settings.h"

const QString TreeRenamer::kParamsKey = QStringLiteral("Software\\Ombrix Ltd\\Ulverham\\Params");
const QString TreeRenamer::kSkippedFolder = QStringLiteral("Autoren_A-Z");

namespace {

// Sub-folders are listed in the start folder and three levels below it, so that folders down to
// four levels below the start are renamed and entered.
constexpr int kLastListingLevel = 3;
// A long list of conflicts is cut in the message.
constexpr int kMaxListed = 30;

QString joinPath(const QString& folder, const QString& name) {
    return files::withTrailingSep(folder) + name;
}

QString listed(const QStringList& lines) {
    QString out;
    for (int i = 0; i < lines.size() && i < kMaxListed; ++i)
        out += u'\n' + lines[i];
    if (lines.size() > kMaxListed) out += QStringLiteral("\n... and %1 more").arg(lines.size() - kMaxListed);
    return out;
}

} // namespace

TreeRenamer::TreeRenamer(settings::Store& store, dialogs::Messages& messages, const QString& defaultPath)
    : store_(store), messages_(messages), path_(defaultPath), find_(QStringLiteral("P#217")),
      replace_(QStringLiteral("T#001")) {}

void TreeRenamer::setTexts(const QString& path, const QString& find, const QString& replace) {
    path_ = path;
    find_ = find;
    replace_ = replace;
}

bool TreeRenamer::GetParamsFromRegistry() {
    try {
        const QString path = store_.readString(kParamsKey, QStringLiteral("Path"));
        const QString find = store_.readString(kParamsKey, QStringLiteral("Find"));
        const QString replace = store_.readString(kParamsKey, QStringLiteral("Replace"));
        setTexts(path, find, replace);
        return true;
    } catch (const settings::ReadError&) {
        return false;
    }
}

bool TreeRenamer::PutParamsToRegistry() {
    store_.writeString(kParamsKey, QStringLiteral("Path"), path_);
    store_.writeString(kParamsKey, QStringLiteral("Find"), find_);
    store_.writeString(kParamsKey, QStringLiteral("Replace"), replace_);
    return store_.sync();
}

void TreeRenamer::run() {
    PutParamsToRegistry();
    ReplaceCount = 0;
    failures_.clear();
    if (!files::existsDir(path_) || find_.isEmpty() || replace_.isEmpty()) return;
    // A replacement with a separator or ".." would move entries out of their folder; the system
    // cuts a name at NUL, and other control characters make names no one can see or type.
    if (replace_.contains(u'/') || replace_.contains(u'\\') || replace_.contains(QStringLiteral(".."))) {
        warn(QStringLiteral("The replacement text \"%1\" must not hold \"/\", \"\\\" or \"..\".\n"
                            "Nothing was renamed.")
                 .arg(replace_));
        return;
    }
    for (const QChar c : replace_)
        if (c.category() == QChar::Other_Control) {
            warn(QStringLiteral("The replacement text must not hold a control character (U+%1).\n"
                                "Nothing was renamed.")
                     .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
            return;
        }

    NumberingMode = find_.size() >= 2 && replace_.size() >= 2 && find_[1] == u'#' && replace_[1] == u'#';
    if (NumberingMode) {
        PrefixFind = find_[0];
        PrefixReplace = replace_[0];
        bool ok = false;
        NumberThreshold = Str2Int(find_.mid(2, 3), 10, ok);
        NumberTarget = Str2Int(replace_.mid(2, 3), 10, ok);
        if (NumberThreshold < 0 || NumberTarget < 0) {
            warn(QStringLiteral("The numbers of \"%1\" and \"%2\" must not be negative.\n"
                                "Nothing was renamed.")
                     .arg(find_, replace_));
            return;
        }
        NumberOffset = NumberThreshold - NumberTarget;

        // Renumbering gives many files new names at once: all of them are checked first, so that
        // a clash stops the run before anything has moved.
        Walk plan;
        plan.dry = true;
        BrowseForAllFiles(path_, path_, 0, plan);
        if (!plan.conflicts.isEmpty()) {
            warn(QStringLiteral("Nothing was renamed: %1 new names exist already or are given twice:")
                     .arg(plan.conflicts.size()) +
                 listed(plan.conflicts));
            return;
        }
    }

    Walk walk;
    BrowseForAllFiles(path_, path_, 0, walk);

    QString text = QStringLiteral("Number of replaces:   ") + QString::number(ReplaceCount);
    if (!failures_.isEmpty())
        text += QStringLiteral("\n\n%1 entries were not renamed:").arg(failures_.size()) + listed(failures_);
    if (failures_.isEmpty())
        messages_.showMessage(text);
    else
        warn(text);
}

void TreeRenamer::BrowseForAllFiles(const QString& folder, const QString& name, int level, Walk& walk) {
    if (name == kSkippedFolder) return;
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) return;

    // Symbolic links are neither followed nor renamed: a link could lead out of the tree or back
    // into it.
    if (level <= kLastListingLevel) {
        const QStringList subs =
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
        QList<QPair<QString, QString>> children; // (folder on disk, name the walk knows it by)
        for (const QString& sub : subs) {
            QString childName = sub;
            QString childFolder = joinPath(folder, sub);
            int pos = 0;
            if (ContainsStr(sub, find_, pos)) {
                QString renamed = sub;
                SubstituteFirst(renamed, find_, replace_, pos);
                if (renameEntry(folder, sub, renamed, walk)) {
                    childName = renamed;
                    if (!walk.dry) childFolder = joinPath(folder, renamed);
                }
            }
            children.append({childFolder, childName});
        }
        for (const auto& [childFolder, childName] : children)
            BrowseForAllFiles(childFolder, childName, level + 1, walk);
    }

    for (const QString& extension : {QStringLiteral(".gif"), QStringLiteral(".png")}) {
        // All names are taken before any rename, so no file is looked at twice.
        const QStringList names = dir.entryList({QStringLiteral("*") + extension},
                                                QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
        for (const QString& fileName : names) {
            const QString renamed = newFileName(fileName, extension);
            if (!renamed.isEmpty()) renameEntry(folder, fileName, renamed, walk);
        }
    }
}

QString TreeRenamer::newFileName(const QString& name, const QString& extension) const {
    int pos = 0;
    if (ContainsStr(name, find_, pos)) {
        QString renamed = name;
        SubstituteFirst(renamed, find_, replace_, pos);
        return renamed;
    }
    if (!NumberingMode) return {};
    // Only names that begin with the search text's letter are renumbered: "P#217" means P217 and
    // above, not every image whose second to fourth characters happen to form a number.
    if (name.isEmpty() || name[0].toCaseFolded() != PrefixFind.toCaseFolded()) return {};
    bool ok = false;
    const std::int32_t n = Str2Int(name.mid(1, 3), 10, ok);
    if (n < NumberThreshold) return {};
    return PrefixReplace + ZeroPadStr(n - NumberOffset, 3) + extension;
}

bool TreeRenamer::renameEntry(const QString& folder, const QString& oldName, const QString& newName,
                              Walk& walk) {
    if (newName == oldName) return false;
    const QString from = joinPath(folder, oldName);
    const QString to = joinPath(folder, newName);
    const bool validName =
        !newName.isEmpty() && newName != u"." && newName != u".." && !newName.contains(u'/');
    if (walk.dry) {
        const QFileInfo target(to);
        if (!validName || target.exists() || target.isSymLink() || walk.planned.contains(to))
            walk.conflicts.append(from + QStringLiteral(" -> ") + newName);
        walk.planned.insert(to);
        return true;
    }
    if (!validName) {
        failures_.append(from + QStringLiteral(" -> ") + newName + QStringLiteral(" (not a valid name)"));
        return false;
    }
    const files::Result moved = files::moveNoReplace(from, to);
    if (!moved) {
        const QString reason = moved.code != 0 ? files::errorText(moved.code) : moved.message;
        failures_.append(from + QStringLiteral(" -> ") + newName + QStringLiteral(" (") + reason + u')');
        return false;
    }
    ++ReplaceCount;
    return true;
}

void TreeRenamer::warn(const QString& text) const {
    messages_.show(dialogs::MsgType::Warning, text, dialogs::Button::OK);
}
