#pragma once
// What the KALO12 configuration form does, without Qt: the selected channel,
// its edits and the mode defaults, which groups the form shows, the texts of
// its labels and lists, the ".KALO12" files, the upload and (network form)
// the module's live values. The dialog is a thin view over it.
//
// The form's language is its own: it sets the form's texts and the language
// the module shows its texts in, never the program's.
#include "comm/Kalo12Config.h"
#include "comm/Kalo12Upload.h"

#include <string>
#include <utility>
#include <vector>

namespace vk {

struct TKalo12Groups {
    bool ModeShown = true, ModeEnabled = true, NameEnabled = true;
    bool Alarm = false, Limits = false, Sensor = false, SensorEnabled = true, Vref = false, LimitInfo = false;
    bool Toggle = false; // network form: a digital output channel
};

class TKalo12FormModel {
public:
    explicit TKalo12FormModel(bool network = false) : Network(network) {}

    bool Network;
    TKalo12Config Config;
    int Channel = 0;
    int Language = 0; // 0 German, 1 English
    int ComNumber = 3;
    int MemorySel = 0; // 0 RAM, 1 EEPROM
    std::string Address = "192.168.2.221";
    std::string PortText = "37155";
    // Network form: the module's last values of all 16 channels (after
    // FromDeviceText); LiveValid while the last exchange was answered.
    std::string LiveValues[kKalo12Channels];
    bool LiveValid = false;

    TChannelData& Selected() { return Config.Channels[size_t(Channel)]; }
    const TChannelData& Selected() const { return Config.Channels[size_t(Channel)]; }

    std::vector<std::string> ChannelEntries() const;
    std::vector<std::string> AlarmEntries() const;
    // The modes the selected channel may take (ADC only for C and difference channels).
    std::vector<std::string> ModeEntries() const;
    // Line i is channel 11 - i and its mode.
    std::vector<std::string> ChannelListLines() const;
    int ListIndex() const { return Channel <= 11 ? 11 - Channel : -1; }

    void SelectChannel(int index);
    // A mode the user picked: the channel takes the mode's defaults.
    void ChooseMode(int mode);
    void SetName(const std::string& text);
    void SetHighText(const std::string& text);
    void SetLowText(const std::string& text);
    // 0 and text that is no number give 1: the scaling divides by the factor.
    void SetFactorText(const std::string& text);
    void SetOffsetText(const std::string& text);
    void SetUnit(const std::string& text);
    void SetAlarm(int condition);
    void SetAlarmMode(int mode);
    // 0 external (the spin free), 1 internal 1.1 V, 2 VCC 5000 mV.
    void SetVrefSource(int source);
    void SetVref(int mv);

    TKalo12Groups Groups() const;
    std::string HighLimitLabel() const;
    std::string LowLimitLabel() const;
    std::string HighRangeLabel() const;
    std::string LowRangeLabel() const;

    // Empty on success, else the message naming the file; a failed load
    // leaves everything as it was.
    std::string Load(const std::string& path);
    std::string Save(const std::string& path) const;
    // The network form's proposal: address-port.KALO12, without anything
    // that would lead into another folder.
    std::string ProposedSaveName() const;
    bool PortNumber(int& port) const;

    // The warning after a failed upload in the configuration tool: text, caption.
    std::pair<std::string, std::string> UploadFailedMessage() const;

    TKalo12Upload Upload;
    void StartUpload(TCustomComm* port) { Upload.StartSerial(Config, port, MemorySel == 1, Language); }
    void StartUpload(TUdpClient& client) { Upload.StartUdp(Config, client, MemorySel == 1, Language); }

    // Network form: the live values of an answer (false when it is none).
    bool TakeLiveAnswer(const std::string& answer);
    // A failed exchange: no values to show.
    void DropLiveValues();
    // The channel the selected alarm condition watches (condition mod 16):
    // its entry and live value, "" without a live answer.
    std::string AlarmValueText() const;
    // That channel's limits: "HIGH" > limit unit, "LOW" < limit unit.
    std::pair<std::string, std::string> LimitTexts() const;
    // The limit edits' captions in the form language.
    std::string HighWord() const;
    std::string LowWord() const;
    // The request that switches the selected output: '1' when it reads
    // OFF/AUS, '0' when ON/EIN; empty when it reads neither.
    std::string ToggleRequest() const;
    static constexpr const char* kIdleRequest = "Bxxxxxxxxxxxx--------";

    // The number shown in an edit: at most 15 significant digits.
    static std::string NumberText(double v);
};

} // namespace vk
