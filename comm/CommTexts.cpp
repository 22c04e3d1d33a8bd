/*
 * Three helpers for the network interfaces: a word lookup that falls back to a built-in German,
 * English and French table, the second of the current minute from the program clock, and a
 * listen-failure message in the UI language.
 */
#include "comm/CommTexts.h"

#include "hardware/framework/HwServices.h"
#include "hardware/framework/Io_ports.h"
#include "platform/Clock.h"

namespace vk {

std::string CommTranslate(const std::string& german)
{
    std::string t = HwTranslate(german);
    if (t != "???")
        return t;
    struct Row { const char *de, *en, *fr; };
    static const Row rows[] = {
        {"Typ", "Type", "Type"},
        {"Übertragung", "Transfer", "Transfert"},
        {"Kanal", "Channel", "Canal"},
        {"Kanäle", "Channels", "Canaux"},
        {"Signal", "Signal", "Signal"},
        {"Analog", "Analogue", "Analogique"},
        {"Digital", "Digital", "Digitale"},
        {"Trennzeichen", "Separator", "Séparateur"},
        {"Fest", "Fixed", "Fixe"},
        {"Rahmen", "Frame", "Cadre"},
        {"Optionen", "Options", "Options"},
        {"Funktion", "Function", "Fonction"},
        {"Konfiguration", "Configuration", "Configuration"},
        {"Bearbeiten", "Edit", "Editer"},
    };
    for (const Row& r : rows)
        if (german == r.de)
            return ByLanguage(r.de, r.en, r.fr);
    return t;
}

int CommSecondOfMinute()
{
    return DecodeDateTime(GetClock().Now()).second;
}

std::string ListenFailureText(const std::string& address, int port, const std::string& reason)
{
    // An empty address prints as "*", so ("", 30000, reason) gives "TCP server cannot listen on
    // *:30000 (reason)". In German the verb " lauschen" comes after the address instead.
    std::string where = (address.empty() ? std::string("*") : address) + ":" + std::to_string(port);
    return ByLanguage("TCP-Server kann nicht auf ", "TCP server cannot listen on ",
                      "Le serveur TCP ne peut pas écouter sur ") +
           where + ByLanguage(" lauschen", "", "") + " (" + reason + ")";
}

} // namespace vk
