#pragma once

// One cell of the emoticon grid: the emoticon at 24 x 24 in a 32-point cell,
// over a grey rounded square while the mouse button is held on it.

#include "Control.h"
#include "PUIEmoticon.h"

class PUIEmoticonView : public toolkit::Control {
public:
    explicit PUIEmoticonView(const foundation::Rect &frame = foundation::Rect());
    QString className() const override { return QStringLiteral("PUIEmoticonView"); }
    const PUIEmoticonRef &emoticon() const { return emoticon_; }
    void setEmoticon(const PUIEmoticonRef &e);
    void drawRect(const foundation::Rect &dirty) override;
    void mouseDown(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;

private:
    PUIEmoticonRef emoticon_;
};
