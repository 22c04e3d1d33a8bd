/*
 * Keeps the user-interface language as one process-wide byte and turns it into text in two ways.
 * ByLanguage and ByLanguageIndex choose among three texts the caller passes in, while Translate
 * looks a German word up in the fixed table kTable and returns that row's text for the current
 * language. The language starts as German and changes only through SetUiLanguage, whose argument
 * ReadLanguageIndex can supply from an INI file. ByLanguage and Translate both read it through
 * UiLanguage on every call, so a change shows in later calls without other state to refresh.
 * TranslationTable hands out the same compile-time array as a read-only span, and Translate scans
 * it from front to back.
 */
#include "core/Translation.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <atomic>

namespace vk {

namespace {

// Until SetUiLanguage runs, every lookup in this file answers in German. The value is atomic so
// that it can be read and written from several threads without tearing; the relaxed accesses below
// order no other memory.
std::atomic<uint8_t> g_language{LangGerman};

// Order matters: the first row with a key decides (rows 35/40 and 124/241
// share a key with different texts).
constexpr TTranslation kTable[] = {
    {"Abfolgen", "Sequences", "Séquences"}, // 1
    {"Bearbeiten", "Edit", "Editer"}, // 2
    {"Eingänge", "Inputs", "Entrées"}, // 3
    {"Ausgänge", "Outputs", "Sorties"}, // 4
    {"Relais", "Relays", "Relais"}, // 5
    {"Adressbereich", "Address range", "Plage d'adresses"}, // 6
    {"Kanäle", "Channels", "Canaux"}, // 7
    {"Verzögerung", "Delay", "Retard"}, // 8
    {"Intervall", "Interval", "Intervalle"}, // 9
    {"Frequenz", "Frequency", "Fréquence"}, // 10
    {"Dauer", "Duration", "Durée"}, // 11
    {"Einschaltverzögerung", "On delay", "Retard à l'enclenchement"}, // 12
    {"Ausschaltverzögerung", "Off delay", "Retard au déclenchement"}, // 13
    {"Auflösung", "Resolution", "Résolution"}, // 14
    {"Bereich", "Range", "Plage"}, // 15
    {"Schwelle", "Threshold", "Seuil"}, // 16
    {"Wert", "Value", "Valeur"}, // 17
    {"Abtastrate", "Sample rate", "Fréquence d'échantillonnage"}, // 18
    {"Anzahl der Messwerte zur Bildung des Mittelwertes", "Number of samples for the mean value", "Nombre de mesures pour la valeur moyenne"}, // 19
    {"Formel", "Formula", "Formule"}, // 20
    {"Zeitbasis", "Time base", "Base de temps"}, // 21
    {"Bezeichnung", "Label", "Désignation"}, // 22
    {"Systemtakte", "System ticks", "Impulsions système"}, // 23
    {"Ausgang", "Output", "Sortie"}, // 24
    {"Eingang", "Input", "Entrée"}, // 25
    {"Analog", "Analog", "Analogique"}, // 26
    {"Digital", "Digital", "Numérique"}, // 27
    {"Datei", "File", "Fichier"}, // 28
    {"Parameter", "Parameters", "Paramètres"}, // 29
    {"Fenster", "Window", "Fenêtre"}, // 30
    {"Aktion", "Action", "Action"}, // 31
    {"Normal", "Normal", "Normal"}, // 32
    {"Maximiert", "Maximized", "Agrandie"}, // 33
    {"Minimiert", "Minimized", "Réduite"}, // 34
    {"Datei überschreiben", "Overwrite file", "Ré-écriture fichier"}, // 35
    {"Zeit aufzeichnen", "Record time", "Enregistrer l'heure"}, // 36
    {"Zeit", "Time", "Heure"}, // 37
    {"Datum aufzeichnen", "Record date", "Enregistrer la date"}, // 38
    {"Dateipräfix", "File prefix", "Préfixe fichier"}, // 39
    {"Datei überschreiben", "Overwrite file", "Fichier recouvrir"}, // 40
    {"Funktion", "Function", "Fonction"}, // 41
    {"Wiedergabeschleife", "Playback loop", "Boucle de lecture"}, // 42
    {"Aufzeichnung in Datei", "Record to file", "Enregistrement dans fichier"}, // 43
    {"Frontplatte", "Front panel", "Face avant"}, // 44
    {"Titel", "Title", "Titre"}, // 45
    {"Schriftart", "Font", "Police"}, // 46
    {"Stil", "Style", "Style"}, // 47
    {"Text", "Text", "Texte"}, // 48
    {"Farbe", "Colour", "Couleur"}, // 49
    {"Fett", "Bold", "Gras"}, // 50
    {"Kursiv", "Italic", "Italique"}, // 51
    {"Durchgestrichen", "Strike out", "Barré"}, // 52
    {"Unterstrichen", "Underline", "Souligné"}, // 53
    {"Links", "Left", "Gauche"}, // 54
    {"Mitte", "Centre", "Centre"}, // 55
    {"Rechts", "Right", "Droite"}, // 56
    {"Oben", "Top", "Haut"}, // 57
    {"Unten", "Bottom", "Bas"}, // 58
    {"Ausrichtung", "Alignment", "Alignement"}, // 59
    {"Zur Laufzeit einstellbar", "Configurable at run-time", "Configurable en mode-RUN"}, // 60
    {"Hinweistext", "Hint text", "Texte d'aide"}, // 61
    {"Stellen", "Digits", "Chiffres"}, // 62
    {"Vorgabe", "Default", "Défaut"}, // 63
    {"Hintergrund", "Background", "Fond"}, // 64
    {"Server", "Server", "Serveur"}, // 65
    {"Thema", "Topic", "Sujet"}, // 66
    {"Objekt", "Object", "Objet"}, // 67
    {"Kreis", "Circle", "Cercle"}, // 68
    {"Ellipse", "Ellipse", "Ellipse"}, // 69
    {"Dreieck", "Triangle", "Triangle"}, // 70
    {"Rechteck", "Rectangle", "Rectangle"}, // 71
    {"Rechteck, abgerundet", "Rectangle, rounded", "Rectangle, arrondi"}, // 72
    {"Quadrat", "Square", "Carré"}, // 73
    {"Quadrat, abgerundet", "Square, rounded", "Carré, arrondi"}, // 74
    {"Halbkreis", "Semicircle", "Demi-cercle"}, // 75
    {"Trapez", "Trapezium", "Trapèze"}, // 76
    {"Raute", "Rhombus", "Losange"}, // 77
    {"Stiftbreite", "Pen width", "Epaisseur du trait"}, // 78
    {"Stiftfarbe", "Pen colour", "Couleur du trait"}, // 79
    {"Füllfarbe", "Fill colour", "Couleur de remplissage"}, // 80
    {"Fläche", "Area", "Surface"}, // 81
    {"Mittelstellung einrastend", "Snap to centre", "Position centrale crantée"}, // 82
    {"Automatische Rückstellung", "Automatic reset", "Remise à zéro automatique"}, // 83
    {"Rund", "Round", "Rond"}, // 84
    {"Eckig", "Square", "Carré"}, // 85
    {"Dreieck oben", "Triangle up", "Triangle haut"}, // 86
    {"Dreieck unten", "Triangle down", "Triangle bas"}, // 87
    {"Dreieck links", "Triangle left", "Triangle gauche"}, // 88
    {"Dreieck rechts", "Triangle right", "Triangle droite"}, // 89
    {"Leuchttext", "Illuminated text", "Texte lumineux"}, // 90
    {"Optionen", "Options", "Options"}, // 91
    {"Blau", "Blue", "Bleu"}, // 92
    {"Grün", "Green", "Vert"}, // 93
    {"Gelb", "Yellow", "Jaune"}, // 94
    {"Rot", "Red", "Rouge"}, // 95
    {"Silber", "Silver", "Argent"}, // 96
    {"Grau", "Grey", "Gris"}, // 97
    {"Anzahl", "Count", "Nombre"}, // 98
    {"Abstand", "Spacing", "Espacement"}, // 99
    {"Auf", "Up", "Haut"}, // 100
    {"Ab", "Down", "Bas"}, // 101
    {"Form", "Shape", "Forme"}, // 102
    {"Orientierung", "Orientation", "Orientation"}, // 103
    {"Modus", "Mode", "Mode"}, // 104
    {"Balken", "Bar", "Barre"}, // 105
    {"Punkt", "Dot", "Point"}, // 106
    {"Anstiegszeit", "Rise time", "Temps de montée"}, // 107
    {"Abfallzeit", "Fall time", "Temps de descente"}, // 108
    {"Grenze", "Limit", "Limite"}, // 109
    {"Waagerecht", "Horizontal", "Horizontal"}, // 110
    {"Senkrecht", "Vertical", "Vertical"}, // 111
    {"Horizontal", "Horizontal", "Horizontale"}, // 112
    {"Vertikal", "Vertical", "Verticale"}, // 113
    {"Rad", "Wheel", "Roue"}, // 114
    {"Rändelung", "Knurling", "Moletage"}, // 115
    {"Teilungen", "Divisions", "Graduations"}, // 116
    {"Start", "Start", "Démarrer"}, // 117
    {"Skale", "Scale", "Echelle"}, // 118
    {"Charakteristik", "Characteristic", "Caractéristique"}, // 119
    {"Linear", "Linear", "Linéaire"}, // 120
    {"Logarithmisch", "Logarithmic", "Logarithmique"}, // 121
    {"Kein", "None", "Aucun"}, // 122
    {"Keine", "None", "Aucune"}, // 123
    {"Knopf", "Knob", "Bouton"}, // 124
    {"Zeiger", "Pointer", "Aiguille"}, // 125
    {"Metallisch", "Metallic", "Métallique"}, // 126
    {"Plastik", "Plastic", "Plastique"}, // 127
    {"Ganze Werte", "Integer values", "Valeurs entières"}, // 128
    {"Einheit", "Unit", "Unité"}, // 129
    {"Kartesisch", "Cartesian", "Cartésien"}, // 130
    {"Polar", "Polar", "Polaire"}, // 131
    {"Raster", "Grid", "Grille"}, // 132
    {"Raster im Vordergrund", "Grid in front", "Grille au premier plan"}, // 133
    {"Mittellinie", "Centre line", "Ligne centrale"}, // 134
    {"Nulllinien", "Zero lines", "Lignes zéro"}, // 135
    {"Export", "Export", "Exporter"}, // 136
    {"Import", "Import", "Importer"}, // 137
    {"Format", "Format", "Format"}, // 138
    {"Druckgrösse", "Print size", "Taille d'impression"}, // 139
    {"Zeitbasis", "Time base", "Base de temps"}, // 140
    {"Kanal", "Channel", "Canal"}, // 141
    {"Dauer", "Duration", "Durée"}, // 142
    {"Überschrift", "Heading", "Titre"}, // 143
    {"Spalte", "Column", "Colonne"}, // 144
    {"Höhe", "Height", "Hauteur"}, // 145
    {"Breite", "Width", "Largeur"}, // 146
    {"Fest", "Fixed", "Fixe"}, // 147
    {"Fliesskomma", "Float", "Flottante"}, // 148
    {"Hexadezimal", "Hexadecimal", "Hexadécimaux"}, // 149
    {"Binär", "Binary", "Binairement"}, // 150
    {"Exponentiell", "Exponential", "Exponentiel"}, // 151
    {"Erzeugen", "Generate", "Générer"}, // 152
    {"Vorlagen", "Templates", "Modèles"}, // 153
    {"Name", "Name", "Nom"}, // 154
    {"Dicke", "Thickness", "Epaisseur"}, // 155
    {"Anzeige", "Display", "Affichage"}, // 156
    {"Inaktive Segmente", "Inactive segments", "Segments inactifs"}, // 157
    {"Drehung", "Rotation", "Rotation"}, // 158
    {"Rand", "Border", "Bordure"}, // 159
    {"Erhöhung", "Raised", "Surélevé"}, // 160
    {"Vertiefung", "Lowered", "Enfoncé"}, // 161
    {"Spannung", "Voltage", "Tension"}, // 162
    {"Messwerk", "Movement", "Mouvement"}, // 163
    {"Charakteristik", "Characteristic", "Caractéristique"}, // 164
    {"Spiegel", "Mirror", "Miroir"}, // 165
    {"Trägheit", "Inertia", "Inertie"}, // 166
    {"Typ", "Type", "Type"}, // 167
    {"Alarm", "Alarm", "Alarme"}, // 168
    {"Täglich", "Daily", "Quotidien"}, // 169
    {"Montag", "Monday", "Lundi"}, // 170
    {"Dienstag", "Tuesday", "Mardi"}, // 171
    {"Mittwoch", "Wednesday", "Mercredi"}, // 172
    {"Donnerstag", "Thursday", "Jeudi"}, // 173
    {"Freitag", "Friday", "Vendredi"}, // 174
    {"Samstag", "Saturday", "Samedi"}, // 175
    {"Sonntag", "Sunday", "Dimanche"}, // 176
    {"Wochentag", "Weekday", "Jour de la semaine"}, // 177
    {"Filter", "Filter", "Filtre"}, // 178
    {"Sensorausgänge", "Sensor outputs", "Sorties capteur"}, // 179
    {"Polarität", "Polarity", "Polarité"}, // 180
    {"Oszillator", "Oscillator", "Oscillateur"}, // 181
    {"Basisadresse", "Base address", "Adresse de base"}, // 182
    {"Unipolar", "Unipolar", "Unipolaire"}, // 183
    {"Bipolar", "Bipolar", "Bipolaire"}, // 184
    {"Karte", "Card", "Carte"}, // 185
    {"Karten", "Cards", "Cartes"}, // 186
    {"Richtung", "Direction", "Direction"}, // 187
    {"A/D", "ADC", "N/A"}, // 188
    {"Adresse", "Address", "Adresse"}, // 189
    {"Sensor", "Sensor", "Capteur"}, // 190
    {"Zähler", "Counter", "Compteur"}, // 191
    {"Gerät", "Device", "Appareil"}, // 192
    {"Kanal deaktivieren", "Disable channel", "Désactiver le canal"}, // 193
    {"Übertragung", "Transmission", "Transmission"}, // 194
    {"Signal", "Signal", "Signal"}, // 195
    {"Seriennummer", "Serial number", "Numéro de série"}, // 196
    {"Treiber", "Driver", "Pilote"}, // 197
    {"Unformatiert", "Unformated", "Unformated"}, // 198
    {"Temperatur", "Temperature", "Température"}, // 199
    {"Eigenschaften", "Properties", "Propriétés"}, // 200
    {"Sämtliche Eigenschaften für gewählte Objekte übernehmen?", "Assign all properties to selected objects?", "Assignez toutes les propriétés aux objets choisis?"}, // 201
    {"Linie", "Line", "Ligne"}, // 202
    {"Rahmen", "Frame", "Cadre"}, // 203
    {"Panel", "Panel", "Panneau"}, // 204
    {"Grösse", "Size", "Taille"}, // 205
    {"Trennzeichen", "Separator", "Séparateur"}, // 206
    {"Verstärkung", "Gain", "Gain"}, // 207
    {"Aktivieren", "Enable", "Activer"}, // 208
    {"Drucken", "Print", "Imprimer"}, // 209
    {"Kopieren", "Copy", "Copier"}, // 210
    {"Kleine Titelzeile", "Small title bar", "Petite barre de titre"}, // 211
    {"Letzte Einstellung merken", "Remember last settings", "Mémoriser les derniers réglages"}, // 212
    {"Hinweistexte anzeigen", "Show hints", "Afficher les textes d'aide"}, // 213
    {"Laufzeit-Optionen", "Run-time options", "Options en mode-RUN"}, // 214
    {"Einstellungen laden", "Load settings", "Charger les réglages"}, // 215
    {"Einstellungen speichern", "Save settings", "Enregistrer les réglages"}, // 216
    {"Konfiguration", "Configuration", "Configuration"}, // 217
    {"Hinweistexte ein-/ausschaltbar", "Hints can be switched on/off", "Textes d'aide activables"}, // 218
    {"Zwischenablage", "Clipboard", "Presse-papiers"}, // 219
    {"Grösse einstellbar", "Resizable", "Taille réglable"}, // 220
    {"Vollbild", "Full screen", "Plein écran"}, // 221
    {"Hilfe", "Help", "Aide"}, // 222
    {"Werkzeugleiste", "Toolbar", "Barre d'outils"}, // 223
    {"Werkzeug", "Tool", "Outil"}, // 224
    {"Anwendung", "Application", "Application"}, // 225
    {"Hardware", "Hardware", "Matériel"}, // 226
    {"Offen", "Open", "Ouvert"}, // 227
    {"Geschlossen", "Closed", "Fermé"}, // 228
    {"Wiedergabe", "Playback", "Lecture"}, // 229
    {"Hotkey", "Hotkey", "Raccourci"}, // 230
    {"Hotkeys", "Hotkeys", "Raccourcis"}, // 231
    {"Hinzufügen", "Add", "Ajouter"}, // 232
    {"Löschen", "Delete", "Supprimer"}, // 233
    {"String", "String", "Chaîne"}, // 234
    {"Empfänger", "Receiver", "Récepteur"}, // 235
    {"Zeitfenster", "Time window", "Fenêtre de temps"}, // 236
    {"Wetter", "Weather", "Météo"}, // 237
    {"Sprung", "Jump", "Saut"}, // 238
    {"Ziel", "Target", "Cible"}, // 239
    {"Knöpfe", "Buttons", "Boutons"}, // 240
    {"Knopf", "Button", "Bouton"}, // 241
    {"Achsen", "Axes", "Axes"}, // 242
    {"Torzeit", "Gate time", "Temps de porte"}, // 243
    {"Veröffentlichen", "Publish", "Publier"}, // 244
    {"Sortierung", "Sorting", "Tri"}, // 245
    {"Kopf", "Header", "En-tête"}, // 246
    {"Fuss", "Footer", "Pied de page"}, // 247
    {"Niemals", "Never", "Jamais"}, // 248
    {"Nur zur Laufzeit", "Only at run-time", "Seulement en mode-RUN"}, // 249
    {"Jederzeit", "Always", "Toujours"}, // 250
    {"Absenden", "Submit", "Envoyer"}, // 251
    {"Abmessungen", "Dimensions", "Dimensions"}, // 252
    {"Versatz", "Offset", "Décalage"}, // 253
    {"Bord", "Board", "Carte"}, // 254
    {"Beschreibung", "Description", "Description"}, // 255
    {"Kurzbezeichnung", "Short name", "Désignation courte"}, // 256
    {"Erscheint in Stückliste", "Appears in parts list", "Apparaît dans la nomenclature"}, // 257
    {"Bauteil", "Component", "Composant"}, // 258
    {"Durchmesser", "Diameter", "Diamètre"}, // 259
    {"Lötauge", "Pad", "Pastille"}, // 260
    {"Bohrung", "Drill hole", "Perçage"}, // 261
    {"Stift", "Pin", "Broche"}, // 262
    {"Füllung", "Fill", "Remplissage"}, // 263
    {"Winkel", "Angle", "Angle"}, // 264
    {"Im Uhrzeigersinn", "Clockwise", "Sens horaire"}, // 265
    {"Gegen den Uhrzeigersinn", "Counter-clockwise", "Sens anti-horaire"}, // 266
    {"Drehen", "Rotate", "Tourner"}, // 267
    {"Kennung", "Identifier", "Identifiant"}, // 268
    {"Erscheint in Stückliste", "Appears in parts list", "Apparaît dans la nomenclature"}, // 269
    {"Gruppe", "Group", "Groupe"}, // 270
    {"Platine", "Circuit board", "Circuit imprimé"}, // 271
    {"Potenzial", "Potential", "Potentiel"}, // 272
    {"Ursprung", "Origin", "Origine"}, // 273
    {"Kupfer", "Copper", "Cuivre"}, // 274
    {"Ansicht", "View", "Vue"}, // 275
    {"Einfügen", "Insert", "Insérer"}, // 276
    {"Sonderzeichen", "Special characters", "Caractères spéciaux"}, // 277
    {"Kacheln", "Tiles", "Mosaïque"}, // 278
    {"Position", "Position", "Position"}, // 279
    {"Pfad", "Path", "Chemin"}, // 280
    {"Sichtbarkeit", "Visibility", "Visibilité"}, // 281
    {"Auf allen Frontplatten", "On all front panels", "Sur toutes les faces avant"}, // 282
    {"Zur Laufzeit unsichtbar", "Invisible at run-time", "Invisible en mode-RUN"}, // 283
    {"Im Kompilat unsichtbar", "Invisible in the compiled program", "Invisible dans le programme compilé"}, // 284
    {"Projekte", "Projects", "Projets"}, // 285
    {"Ordner", "Folder", "Dossier"}, // 286
    {"Beispiele", "Examples", "Exemples"}, // 287
    {"Öffnen", "Open", "Ouvrir"}, // 288
    {"Freigabe", "Access", "Accès"}, // 289
    {"Einstellbar für", "Adjustable for", "Réglable pour"}, // 290
    {"Sichtbar für", "Visible for", "Visible pour"}, // 291
    {"Bedienbar für", "Operable for", "Utilisable pour"}, // 292
    {"Anmeldung", "Login", "Connexion"}, // 293
    {"Passwort", "Password", "Mot de passe"}, // 294
    {"Passworte", "Passwords", "Mots de passe"}, // 295
    {"Ebene", "Level", "Niveau"}, // 296
    {"Verschlüsselung", "Encryption", "Chiffrement"}, // 297
};
// Ties the row count to the 297 named in the header and to the row numbers at the line ends:
// adding or removing a row stops the build until the count is updated.
static_assert(std::size(kTable) == 297);

} // namespace

// The stored byte as it is, including values outside 0..2 that SetUiLanguage let through.
uint8_t UiLanguage()
{
    // Relaxed is enough because the byte is the whole state, and no other data is published along
    // with it.
    return g_language.load(std::memory_order_relaxed);
}

// Takes an int but keeps only its low byte: for example, 257 is stored as 1 (English) and -1 as
// 255, which every lookup here treats as a language other than 0..2.
void SetUiLanguage(int index)
{
    // No range check here, so an index read from the settings reaches the lookups unchanged, apart
    // from that truncation.
    g_language.store(static_cast<uint8_t>(index), std::memory_order_relaxed);
}

// Same as ByLanguageIndex with the current language, read once per call.
const char* ByLanguage(const char* german, const char* english, const char* french, TOtherLanguage other)
{
    // The byte widens to int, so the stored values 3..255 fall to the default branch of
    // ByLanguageIndex's first switch.
    return ByLanguageIndex(UiLanguage(), german, english, french, other);
}

// Returns one of the caller's own pointers or a string literal and never copies, so the result
// lives exactly as long as the text the caller passed in.
const char* ByLanguageIndex(int language, const char* german, const char* english, const char* french,
                            TOtherLanguage other)
{
    // Indices 0, 1 and 2 pick their text at once, and other is not looked at. Only an index
    // outside that range goes on to the fallback below.
    switch (language) {
    case LangGerman: return german;
    case LangEnglish: return english;
    case LangFrench: return french;
    default: break;
    }
    // Fallback for any other index. For example, with language 7 and other == Empty the result is
    // "", and with the default other it is the German text.
    switch (other) {
    case TOtherLanguage::English: return english;
    // A literal with static storage, so the returned pointer stays valid for the whole program.
    case TOtherLanguage::Empty: return "";
    // Covers TOtherLanguage::German as well as any value of the enum that names none of its three
    // enumerators.
    default: return german;
    }
}

// A view of the static array, valid for the whole program and never copied. Callers see every row
// in table order, repeated keys included.
std::span<const TTranslation> TranslationTable()
{
    // The array converts to a span of its full length, 297.
    return kTable;
}

// Linear search: a word costs up to 297 comparisons, and a missing word always costs all of them.
// Each call builds a new std::string from the chosen row text.
std::string Translate(std::string_view german)
{
    // Front-to-back order is what makes the first row with a key win. For example, with English
    // set, "Knopf" gives "Knob" from row 124 and never "Button" from row 241.
    for (const TTranslation& t : kTable) {
        // The comparison is on string_view, so lengths and bytes must match exactly. "Knopf " with
        // a trailing space, or "knopf", finds no row, and an empty word matches none either, since
        // no key is empty.
        if (german != t.German)
            continue;
        // The language is read only once a row has matched, so a word that is not in the table
        // never reads it.
        switch (UiLanguage()) {
        // The stored key is byte-for-byte the word that was asked for, so German gives back the
        // input.
        case LangGerman: return t.German;
        case LangEnglish: return t.English;
        case LangFrench: return t.French;
        default: return "???";
        }
    }
    // Reached only when no row matched, whatever the language.
    return "???";
}

int ReadLanguageIndex(const std::string& folder)
{
    // Windows finds "SPRACHE.INI" whatever the case of the file's name.
    const std::string path = FindFileNoCase(folder, "SPRACHE.INI");
    // FindFileNoCase answers with an empty path when no file matches, and that counts as German
    // (0).
    if (path.empty())
        return 0;
    // The file is opened only once a matching path exists, so the reader is never built on an
    // empty name.
    TIniFile ini(path);
    // For example, a file holding section [Sprache] with Sprache=2 yields 2, which is French.
    return ini.ReadInteger("Sprache", "Sprache", 0);
}

// Same lookup in ProgramFolder(), so the language file is searched beside the program and not in
// the working folder.
int ReadLanguageIndex()
{
    // Passes the folder as a std::string, and the search and defaults are those of the overload
    // above.
    return ReadLanguageIndex(ProgramFolder());
}

} // namespace vk
