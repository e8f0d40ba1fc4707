// The numbering steps of figures, plates, complexes and batches.
#include "quillanorentry/mask/numbering.h"

#include <cstdint>

#include "common/numbers.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/store/records.h"

QString StepNumberText(const QString& text, int delta) {
    bool ok = false;
    const std::uint32_t value = std::uint32_t(Str2Int(text, 10, ok));
    // Stepping down stops at 0: a number below it would wrap to 4294967295.
    if (delta < 0 && value < std::uint32_t(-std::int64_t(delta))) return QStringLiteral("0");
    return QString::number(value + std::uint32_t(delta));
}

void NextAlnum(QString& s) {
    if (s.isEmpty()) {
        s = QStringLiteral("a");
        return;
    }
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const char16_t c = s[i].unicode();
        if (c == u'9')
            s[i] = u'0';
        else if (c == u'Z')
            s[i] = u'A';
        else if (c == u'z')
            s[i] = u'a';
        else {
            s[i] = QChar(char16_t(c + 1));
            return;
        }
    }
}

void PreviousAlnum(QString& s) {
    if (s.isEmpty()) {
        s = QStringLiteral("a");
        return;
    }
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const char16_t c = s[i].unicode();
        if (c == u'0')
            s[i] = u'9';
        else if (c == u'A')
            s[i] = u'Z';
        else if (c == u'a')
            s[i] = u'z';
        else {
            s[i] = QChar(char16_t(c - 1));
            return;
        }
    }
}

void StepComplexLetter(QString& s, bool up) {
    if (s.isEmpty()) {
        s = QStringLiteral("a");
        return;
    }
    if (s == QStringLiteral("Strf")) return;
    const int digits = CountTrailingDigits(s);
    if (digits >= 2) {
        const QString head = s.left(s.size() - digits);
        s = head + PadWithZeros(StepNumberText(s.right(digits), up ? 1 : -1), digits);
        return;
    }
    QChar& last = s[s.size() - 1];
    // Stepping down stops at the lowest letter or digit.
    if (!up && (last == u'a' || last == u'A' || last == u'0')) return;
    last = QChar(char16_t(last.unicode() + (up ? 1 : -1)));
}

void TMask::showFigureControls(const QString& first, const QString& firstLetter) {
    controls["Abb1Edit"].text = first;
    controls["Abb1AlphaEdit"].text = firstLetter;
    controls["bisComboBox"].text.clear();
    controls["Abb2Edit"].text.clear();
    controls["Abb2AlphaEdit"].text.clear();
}

void TMask::AutoIncrementFiguresGesamt() {
    DATASET& rec = store_.records.ActualDataSet;
    QString a1 = rec.Field[fld::Abb1], l1 = rec.Field[fld::Abb1Alpha];
    const QString a2 = rec.Field[fld::Abb2], l2 = rec.Field[fld::Abb2Alpha];
    bool showControls = true;
    if (!l2.isEmpty()) {
        l1 = l2;
        NextAlnum(l1);
        a1 = a2;
    } else if (!a2.isEmpty()) {
        a1 = StepNumberText(a2, 1);
        l1.clear();
    } else if (!l1.isEmpty()) {
        NextAlnum(l1);
    } else if (!a1.isEmpty()) {
        a1 = PadWithZeros(StepNumberText(a1, 1), 2);
        l1.clear();
    } else {
        a1 = AlphaModeOn ? QString() : QStringLiteral("01");
        a1 = PadWithZeros(a1, 2);
        showControls = false;
    }
    rec.Field[fld::Abb1] = a1;
    rec.Field[fld::Abb1Alpha] = l1;
    rec.Field[fld::Bis].clear();
    rec.Field[fld::Abb2].clear();
    rec.Field[fld::Abb2Alpha].clear();
    if (showControls) showFigureControls(a1, l1);
}

void TMask::ResetFirstFigure() {
    DATASET& rec = store_.records.ActualDataSet;
    const bool alpha = controls["AlphaModeCheckBox"].checked;
    rec.Field[fld::Abb1] = alpha ? QString() : QStringLiteral("01");
    rec.Field[fld::Abb1Alpha] = alpha ? QStringLiteral("a") : QString();
    rec.Field[fld::Bis].clear();
    rec.Field[fld::Abb2].clear();
    rec.Field[fld::Abb2Alpha].clear();
    MaskBufferArray& b = buffer();
    b[13] = PadWithZeros(rec.Field[fld::Abb1], 2);
    b[14] = rec.Field[fld::Abb1Alpha];
    b[15] = rec.Field[fld::Bis];
    b[16] = rec.Field[fld::Abb2];
    b[17] = rec.Field[fld::Abb2Alpha];
    controls["Abb1Edit"].text = b[13];
    controls["Abb1AlphaEdit"].text = b[14];
    controls["bisComboBox"].text = b[15];
    controls["Abb2Edit"].text = b[16];
    controls["Abb2AlphaEdit"].text = b[17];
}

void TMask::IncrementFirstFigure() {
    DATASET& rec = store_.records.ActualDataSet;
    rec.Field[fld::Abb1] = PadWithZeros(StepNumberText(rec.Field[fld::Abb1], 1), 2);
    for (int k : {fld::Abb1Alpha, fld::Bis, fld::Abb2, fld::Abb2Alpha})
        rec.Field[std::size_t(k)].clear();
}

void TMask::DecrementFirstFigure() {
    DATASET& rec = store_.records.ActualDataSet;
    rec.Field[fld::Abb1] = PadWithZeros(StepNumberText(rec.Field[fld::Abb1], -1), 2);
    for (int k : {fld::Abb1Alpha, fld::Bis, fld::Abb2, fld::Abb2Alpha})
        rec.Field[std::size_t(k)].clear();
}

namespace {

// Both last-figure steps: b moves by delta, and the sign becomes "-" once b is beyond a + 1.
void stepLastFigure(DATASET& rec, int delta) {
    bool ok = false;
    std::int64_t a = Str2Int(rec.Field[fld::Abb1], 10, ok);
    std::int64_t b = 0;
    if (rec.Field[fld::Bis].isEmpty()) rec.Field[fld::Bis] = QStringLiteral("-");
    if (!rec.Field[fld::Abb2].isEmpty()) {
        b = Str2Int(rec.Field[fld::Abb2], 10, ok);
    } else {
        b = a;
        rec.Field[fld::Bis] = QStringLiteral(",");
    }
    b += delta;
    a += 1;
    if (b > a) rec.Field[fld::Bis] = QStringLiteral("-");
    rec.Field[fld::Abb2] = PadWithZeros(QString::number(std::uint32_t(b)), 2);
    rec.Field[fld::Abb2Alpha].clear();
}

} // namespace

void TMask::IncrementLastFigure() {
    stepLastFigure(store_.records.ActualDataSet, 1);
}
void TMask::DecrementLastFigure() {
    stepLastFigure(store_.records.ActualDataSet, -1);
}

void TMask::FillLastFigureComma() {
    DATASET& rec = store_.records.ActualDataSet;
    rec.Field[fld::Abb2] = PadWithZeros(StepNumberText(rec.Field[fld::Abb1], 1), 2);
    buffer()[16] = rec.Field[fld::Abb2];
    rec.Field[fld::Abb2Alpha].clear();
}

void TMask::FillLastFigureDash() {
    DATASET& rec = store_.records.ActualDataSet;
    rec.Field[fld::Abb2] = PadWithZeros(StepNumberText(rec.Field[fld::Abb1], 2), 2);
    buffer()[16] = rec.Field[fld::Abb2];
    rec.Field[fld::Abb2Alpha].clear();
}

void TMask::IncrementFigures1Alpha() {
    MaskBufferArray& b = buffer();
    NextAlnum(b[14]);
    b[15].clear();
    b[16].clear();
    b[17].clear();
    controls["Abb1AlphaEdit"].text = b[14];
}

void TMask::ClearFigureRange() {
    DATASET& rec = store_.records.ActualDataSet;
    rec.Field[fld::Bis].clear();
    rec.Field[fld::Abb2].clear();
    rec.Field[fld::Abb2Alpha].clear();
}

void TMask::AutoIncrementPlate1() {
    MaskControl& c = controls["Tafel1Edit"];
    c.text = c.text.isEmpty() ? QStringLiteral("001") : PadWithZeros(StepNumberText(c.text, 1), 3);
    controls["Tafel1AlphaEdit"].text.clear();
}

void TMask::AutoDecrementPlate1() {
    MaskControl& c = controls["Tafel1Edit"];
    c.text = c.text.isEmpty() ? QStringLiteral("001") : PadWithZeros(StepNumberText(c.text, -1), 3);
    controls["Tafel1AlphaEdit"].text.clear();
}

void TMask::AutoIncrementPlateAlpha1() {
    MaskControl& c = controls["Tafel1AlphaEdit"];
    if (c.text.isEmpty())
        c.text = QStringLiteral("A");
    else
        NextAlnum(c.text);
}

void TMask::AutoDecrementPlateAlpha1() {
    MaskControl& c = controls["Tafel1AlphaEdit"];
    if (c.text.isEmpty())
        c.text = QStringLiteral("A");
    else
        PreviousAlnum(c.text);
}

void TMask::restartFiguresInCountMode(int countMode) {
    if (EntryMode == 0 && store_.jobs.CurrentJob.CountMode == countMode) ResetFirstFigure();
}

void TMask::IncrementImagePlate() {
    QString& plate = store_.records.ActualDataSet.Field[fld::Tafel];
    plate = plate.isEmpty() ? QStringLiteral("1") : StepNumberText(plate, 1);
    store_.records.ActualDataSet.Field[fld::TafelAlpha].clear();
    restartFiguresInCountMode(1);
}

void TMask::DecrementImagePlate() {
    QString& plate = store_.records.ActualDataSet.Field[fld::Tafel];
    plate = plate.isEmpty() ? QStringLiteral("1") : StepNumberText(plate, -1);
    store_.records.ActualDataSet.Field[fld::TafelAlpha].clear();
    restartFiguresInCountMode(1);
}

void TMask::IncrementImagePlateLetter() {
    QString& letter = store_.records.ActualDataSet.Field[fld::TafelAlpha];
    if (letter.isEmpty())
        letter = QStringLiteral("A");
    else
        NextAlnum(letter);
    restartFiguresInCountMode(1);
}

void TMask::DecrementImagePlateLetter() {
    QString& letter = store_.records.ActualDataSet.Field[fld::TafelAlpha];
    if (letter.isEmpty())
        letter = QStringLiteral("A");
    else
        PreviousAlnum(letter);
    restartFiguresInCountMode(1);
}

void TMask::IncrementComplex() {
    QString& complex = store_.records.ActualDataSet.Field[fld::KomplexNr];
    complex = PadWithZeros(StepNumberText(complex, 1), 4);
    restartFiguresInCountMode(0);
}

void TMask::DecrementComplex() {
    QString& complex = store_.records.ActualDataSet.Field[fld::KomplexNr];
    complex = PadWithZeros(StepNumberText(complex, -1), 4);
    restartFiguresInCountMode(0);
}

void TMask::IncrementComplexLetter() {
    StepComplexLetter(store_.records.ActualDataSet.Field[fld::KomplexAlpha], true);
    restartFiguresInCountMode(0);
}

void TMask::DecrementComplexLetter() {
    StepComplexLetter(store_.records.ActualDataSet.Field[fld::KomplexAlpha], false);
    restartFiguresInCountMode(0);
}

void TMask::IncrementCharge() {
    QString& field = store_.records.ActualDataSet.Field[fld::Charge];
    QString charge = PadWithZeros(field, 2);
    if (charge.isEmpty())
        charge = tx("IDS_0");
    else
        NextAlnum(charge);
    store_.settings.Params.Charge = charge;
    field = charge;
}

bool TMask::FindImageOfDataSet(const DATASET& rec) {
    return FindImageOfDataSet(rec, ImageDir, ImageFile);
}

void TMask::ShowStatusText(int bar, int panel, const QString& text) {
    StatusTexts[{bar, panel}] = text;
}

void TMask::ShowSitesCount(int count) {
    SitesCount = count;
}

PlateToOpen TMask::GetPlateToOpen() const {
    return {controls.text("Prefix1ComboBox"), controls.text("Tafel1Edit"), controls.text("Tafel1AlphaEdit")};
}

void TMask::SetPlateToOpen(const PlateToOpen& plate) {
    controls["Prefix1ComboBox"].text = plate.prefix;
    controls["Tafel1Edit"].text = plate.plate;
    controls["Tafel1AlphaEdit"].text = plate.letter;
}
