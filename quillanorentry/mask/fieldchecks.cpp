// The field checks of a record before it is written, and the figure-range check.
#include <QRegularExpression>

#include "common/numbers.h"
#include "common/strings.h"
#include "quillanorentry/mask/mask.h"

namespace {

// A single blank and "b" are how the program writes "no value" into a number field.
bool isNoValue(const QString& v) {
    return v.isEmpty() || v == QStringLiteral(" ") || v == QStringLiteral("b");
}

// Accepts an optional sign followed by digits only. For example, "-3" passes, while "1.5" and
// "12a" fail.
bool isWholeNumber(const QString& v) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    return number.match(v).hasMatch();
}

// Replaces the characters that may not appear in a file name; true when one was replaced.
bool makeFileNameSafe(QString& v) {
    bool replaced = false;
    for (QChar& c : v) {
        switch (c.unicode()) {
        // A semicolon becomes a comma; every other listed character becomes an underscore.
        case u';':
            c = u',';
            replaced = true;
            break;
        case u'"':
        case u'*':
        case u'.':
        case u'/':
        case u':':
        case u'<':
        case u'>':
        case u'?':
        case u'\\':
        case u'|':
            c = u'_';
            replaced = true;
            break;
        default:
            break;
        }
    }
    return replaced;
}

} // namespace

// Both texts go to the dialog together with the language setting, with only an OK button.
void TMask::reportError(const QString& english, const QString& german) {
    dialogs::BilingualMessageDlg(*messages_, store_.settings.Params.Language, english, german,
                                 dialogs::Button::OK, dialogs::MsgType::Error);
}

// Runs the passes in order and stops at the first failing field: number syntax, maximum length,
// required fields, then file-name characters. Trimming comes last, so it only happens when every
// check passes.
bool TMask::CheckValues() {
    DATASET& rec = store_.records.ActualDataSet;
    const FieldMappings& m = store_.fields;

    for (int k = 1; k <= kFieldCount; ++k) {
        const QString& v = rec.Field[std::size_t(k)];
        // A field of type "#" must be empty, a blank, "b" or a whole number.
        if (m.FieldType[std::size_t(k)] == QStringLiteral("#") && !isNoValue(v) && !isWholeNumber(v)) {
            const QString& name = m.FieldDisplayName[std::size_t(k)];
            reportError(tx("IDS_21") + name + tx("IDS_10") + v, tx("IDS_23") + name + tx("IDS_19") + v);
            return false;
        }
    }
    for (int k = 1; k <= kFieldCount; ++k) {
        const QString& v = rec.Field[std::size_t(k)];
        const int max = m.FieldMaxLength[std::size_t(k)];
        // A maximum length of 0 means no limit.
        if (max != 0 && v.size() > max) {
            const QString& name = m.FieldDisplayName[std::size_t(k)];
            reportError(tx("IDS_16") + name + tx("IDS_10") + v, tx("IDS_18") + name + tx("IDS_19") + v);
            return false;
        }
    }
    static const QStringList kGraveSiteTypes{QStringLiteral("Gr\u00e4berfeld"), QStringLiteral("Einzelgrab"),
                                             QStringLiteral("H\u00fcgelgr\u00e4ber")};
    for (int k = 1; k <= kFieldCount; ++k) {
        QString& v = rec.Field[std::size_t(k)];
        const QString& flag = m.FieldNecessary[std::size_t(k)];
        if (flag == QStringLiteral("y") && v.isEmpty()) {
            const QString& name = m.FieldDisplayName[std::size_t(k)];
            reportError(tx("IDS_26") + name, tx("IDS_27") + name);
            return false;
        }
        // An empty "y/n" field of a grave-site record is filled with "$", and the sex combo boxes
        // show the filled value.
        if (flag == QStringLiteral("y/n") && v.isEmpty() &&
            kGraveSiteTypes.contains(rec.Field[fld::SiteType])) {
            v = QStringLiteral("$");
            if (k == fld::ArchSex) controls["ArchSexComboBox"].text = v;
            if (k == fld::AnthSex) controls["AnthSexComboBox"].text = v;
        }
    }
    for (int k = 1; k <= kFieldCount; ++k) {
        QString& v = rec.Field[std::size_t(k)];
        // The replaced characters stay in the record, so the same value passes on the next check.
        if (m.FieldFileNameSafe[std::size_t(k)] == QStringLiteral("y") && makeFileNameSafe(v)) {
            const QString& name = m.FieldDisplayName[std::size_t(k)];
            reportError(tx("IDS_9") + name + tx("IDS_10") + v + tx("IDS_11"),
                        tx("IDS_12") + name + tx("IDS_13") + v + tx("IDS_14"));
            return false;
        }
    }
    for (int k = 1; k <= kFieldCount; ++k) {
        QString& v = rec.Field[std::size_t(k)];
        TrimSpaces(v);
        CollapseSpaces(v);
    }
    return true;
}

// Sets FigureCount from a figure range and may rewrite rangeSign. Without letters, consecutive
// numbers such as 3-4 become "3,4", a reversed range such as 5-3 is refused, and 3-5 gives 3. With
// both letters, the count comes from the letter codes instead: a-c gives 3.
bool TMask::CheckFigureRange(const QString& first, const QString& firstLetter, const QString& last,
                             const QString& lastLetter, QString& rangeSign) {
    bool ok = false;
    // The ok flag is not checked, so whatever Str2Int returns for a text that is not a number is
    // used.
    int a = Str2Int(first, 10, ok);
    int b = Str2Int(last, 10, ok);
    if (firstLetter.isEmpty() && lastLetter.isEmpty()) {
        if (qint64(b) == qint64(a) + 1 && rangeSign != QStringLiteral(",")) {
            rangeSign = QStringLiteral(",");
        } else if (!isNoValue(first) && !isNoValue(last) && a > b) {
            const QString range = first + rangeSign + last;
            reportError(tx("IDS_49") + range, tx("IDS_50") + range);
            return false;
        }
    }
    if (!firstLetter.isEmpty() && !lastLetter.isEmpty()) {
        a = firstLetter.at(0).unicode();
        b = lastLetter.at(0).unicode();
    }
    // The 64-bit subtraction keeps b-a+1 from overflowing for extreme values.
    if (rangeSign == QStringLiteral(","))
        FigureCount = 2;
    else if (rangeSign == QStringLiteral("-"))
        FigureCount = int(qint64(b) - qint64(a) + 1);
    else
        FigureCount = 1;
    return true;
}
