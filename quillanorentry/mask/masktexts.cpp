// The English and German texts of the mask's table that the core uses.
#include "quillanorentry/mask/masktexts.h"

#include <utility>

namespace {

struct Entry {
    const char16_t* key;
    const char16_t* en;
    const char16_t* de;
};

// The German "IDS_11" and "IDS_14" begin with a no-break space; "IDS_50" has no German text.
constexpr Entry kEntries[] = {
    {u"IDS_0", u"1", u"1"},
    {u"IDS_2", u"Image Path: ", u"ImagePath:"},
    {u"IDS_9", u"Illegal Character.\\/:*? <> | in Field Name:",
     u"Ung\u00fcltiges Zeichen. \\/: *? <>| im Feld:"},
    {u"IDS_10", u", with value: ", u", mit-dem Wert"},
    {u"IDS_11", u" was removed.", u"\u00a0wurde entfernt."},
    {u"IDS_12", u"Illegal CHAR .\\/:*? <> | in Field Name:", u"Illegales Zeichen. \\/: *? <>| in FeldNamen:"},
    {u"IDS_13", u", with value: ", u", mit-dem Wert"},
    {u"IDS_14", u" was removed.", u"\u00a0wurde entfernt."},
    {u"IDS_16", u"Field length too long, with Field Name:", u"Feldl\u00e4nge zu gro\u00df, im FeldNamen:"},
    {u"IDS_18", u"Field length too long, with Field Name:", u"Feldl\u00e4nge zu gro\u00df, im FeldNamen:"},
    {u"IDS_19", u", with value: ", u", mit-dem Wert"},
    {u"IDS_21", u"Field no Number, Field Name: ", u"Keine Zahl, Field Name auffangen:"},
    {u"IDS_23", u"Field no Number, Field Name: ", u"Feld enth\u00e4lt keine Zahl, FeldName:"},
    {u"IDS_26", u"Necessary field missing, in Field Name: ", u"Notwendige Feld fehlt, in Feld Name:"},
    {u"IDS_27", u"Nexcessary Field missing, mit Field Name:", u"Notwendiges Feld fehlt, MIT FeldNamen:"},
    {u"IDS_32", u"Cemetery", u"Gr\u00e4berfeld"},
    {u"IDS_33", u"Single grave", u"Einzelgrab"},
    {u"IDS_34", u"Mounds", u"H\u00fcgelgr\u00e4ber"},
    {u"IDS_38", u"No picture exists in PSP temp Directory!!!!",
     u"Keine Abbildung existiert im PSP Temp Verzeichnis!!!!"},
    {u"IDS_39", u"No image in PSP Temp directory!", u"Kein Bild existiert im PSP Temp Verzeichnis!!!!"},
    {u"IDS_49", u"Error with Figures:", u"Fehler mit Abbildungen:"},
    {u"IDS_50", u"Error with figure:", u""},
    {u"IDS_58", u"Strf", u"Strf"},
    {u"IDS_60", u"Picture already exists! Increment Number?!!!!",
     u"Abbildung existiert bereits!Erh\u00f6he die Zahll?!!!!"},
    {u"IDS_61", u"Picture already exists! Increment Number?!!!!",
     u"Abbildung existiert bereits!Erh\u00f6he die Zahll?!!!!"},
    {u"IDS_62", u"Error with picture name!!!!", u"Fehler mit Abbildungsnamen!!!!"},
    {u"IDS_63", u"Error with image name:", u""},
    {u"IDS_64", u"No new picture saved!!!!", u"Keine neue Abbildung gespeichert!!!!"},
    {u"IDS_77", u"No new image saved!!!", u"Kein neues Bild gespeichert!!!"},
    {u"IDS_99", u"Awaren", u"Awaren"},
    {u"IDS_101", u"Filename for thesaurus does not exist!!. Press ok to finish program!",
     u"Dateiname f\u00fcr Thesaurus existiert nicht!!. O.k. bet\u00e4tigen, um programm zu beenden!"},
    {u"IDS_102", u"Filename for thesaurus does not exist!!. Press ok to finish program!",
     u"Dateiname f\u00fcr Thesaurus existiert nicht!!. O.k. bet\u00e4tigen, um programm zu beenden!"},
    {u"IDS_107", u"Bearbeiter", u"Bearbeiter"},
    {u"IDS_108", u"> Co-worker forward", u">Bearbeiter Vor"},
    {u"IDS_109", u"Co-worker back <", u"Bearbeiter zur\u00fcck<"},
    {u"IDS_123", u"Errors found: ", u"Fehler gefunden:"},
    {u"IDS_124", u"before:", u"vorher:"},
    {u"IDS_125", u"after: ", u"nachher:"},
};

MaskTexts build(bool german) {
    MaskTexts t;
    for (const Entry& e : kEntries)
        t.set(QString::fromUtf16(e.key), QString::fromUtf16(german ? e.de : e.en));
    return t;
}

} // namespace

MaskTexts MaskTexts::english() {
    return build(false);
}
MaskTexts MaskTexts::german() {
    return build(true);
}

QString MaskTexts::text(const QString& key) const {
    const auto it = table_.constFind(key);
    if (it != table_.constEnd()) return *it;
    static const MaskTexts fallback = english();
    if (this == &fallback) return {};
    return fallback.text(key);
}
