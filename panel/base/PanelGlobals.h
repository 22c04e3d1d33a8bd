#pragma once
// Values that the front-panel window owns and the designer, the selection
// frames and every element read: panel colour, grid, the root panel's name,
// the parking place of elements of inactive panels, the web link's client
// number and folder, and where the next new element goes.
#include "platform/Types.h"

#include <functional>
#include <string>

class QWidget;

namespace vk {

struct TPanelGlobals {
    TColor PanelColor = 0xD8E9EC;      // 14215660
    int32_t GridStep = 16;             // 1 while snapping is off
    bool GridShown = false;
    TColor GridColor = 0x808080;
    std::string RootPanelName;         // the root designer's ElementName
    QWidget* HiddenPanel = nullptr;    // elements of inactive panels are parked here
    TPoint NextElementPos{32, 32};     // default place of the next new element
    bool Clearing = false;             // the panel is being emptied: nothing is captured
    int32_t WebClientNo = 0;           // the web link's client number
    std::string WebRootFolder;         // the web server's folder; empty: GetWebServerFolder()

    // The panel-activation component's request to the front-panel window:
    // bits 0..11 the panel number from 1, bit 12 print it. Empty while no
    // front-panel window exists; the request then goes nowhere.
    std::function<void(int32_t panelWord)> ActivatePanel;
};

TPanelGlobals& PanelGlobals();

// The folder (with a trailing "/") below which "TempFiles" holds snapshots.
std::string WebRoot();

} // namespace vk
