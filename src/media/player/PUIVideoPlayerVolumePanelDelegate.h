#pragma once

// Hears the volume the user sets on the volume panel (0 to 1).

class PUIVideoPlayerVolumePanel;

class PUIVideoPlayerVolumePanelDelegate {
public:
    virtual ~PUIVideoPlayerVolumePanelDelegate() = default;
    virtual void volumePanelDidChangeVolume(PUIVideoPlayerVolumePanel &panel, double volume) {}
};
