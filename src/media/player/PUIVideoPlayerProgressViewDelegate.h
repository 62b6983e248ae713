#pragma once

// What the progress bar tells its delegate about a seek by the mouse. An
// operation left as it is does nothing.

class PUIVideoPlayerProgressView;

class PUIVideoPlayerProgressViewDelegate {
public:
    virtual ~PUIVideoPlayerProgressViewDelegate() = default;
    virtual void progressViewWillStartSeek(PUIVideoPlayerProgressView &view) {}
    virtual void progressViewDidSeekToProgress(PUIVideoPlayerProgressView &view, double progress) {}
    virtual void progressViewDidFinishSeek(PUIVideoPlayerProgressView &view) {}
};
