#pragma once

// A push button drawn from per-state pictures, stretchable backgrounds (with
// left and top caps), titles, title colours and title shadow colours. A state
// without its own value falls back to the value of its strongest bit (not key,
// highlighted, selected, hovered, disabled, in that order) and then to Normal.
// Dims to half opacity while its window is not key, unless told otherwise.

#include "Control.h"
#include "Font.h"
#include "Image.h"

#include <QColor>
#include <QString>

#include <map>

namespace toolkit {

class Button : public Control {
public:
    enum class Type { Custom, Standard };

    explicit Button(const foundation::Rect &frame = foundation::Rect(), Type type = Type::Custom);
    Type buttonType() const { return type_; }

    void setImage(ImageRef image, uint32_t state = Normal);
    ImageRef image(uint32_t state = Normal) const { return lookup(images_, state); }
    void setBackgroundImage(ImageRef image, uint32_t state = Normal);
    ImageRef backgroundImage(uint32_t state = Normal) const { return lookup(backgrounds_, state); }
    void setTitle(const QString &title, uint32_t state = Normal);
    QString title(uint32_t state = Normal) const { return lookup(titles_, state); }
    void setTitleColor(const QColor &c, uint32_t state = Normal);
    QColor titleColor(uint32_t state = Normal) const;
    void setTitleShadowColor(const QColor &c, uint32_t state = Normal);
    QColor titleShadowColor(uint32_t state = Normal) const { return lookup(shadowColors_, state); }
    const Font &titleFont() const { return font_; }
    void setTitleFont(const Font &f);
    foundation::EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(foundation::EdgeInsets i);
    foundation::EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(foundation::EdgeInsets i);
    foundation::Point titleShadowOffset() const { return shadowOffset_; }
    void setTitleShadowOffset(foundation::Point p);

    bool dimsInBackground() const { return dims_; }
    void setDimsInBackground(bool d);
    // State changes redraw with a crossfade of this length (0: at once).
    double crossfadeDuration() const { return crossfade_; }
    void setCrossfadeDuration(double d) { crossfade_ = d; }

    QString currentTitle() const { return title(state()); }
    ImageRef currentImage() const { return image(state()); }

    foundation::Size sizeThatFits(foundation::Size size) const override;
    void drawRect(const foundation::Rect &dirty) override;
    void stateDidChange() override;

private:
    template <class T> static T lookup(const std::map<uint32_t, T> &m, uint32_t state);
    Type type_;
    std::map<uint32_t, ImageRef> images_, backgrounds_;
    std::map<uint32_t, QString> titles_;
    std::map<uint32_t, QColor> titleColors_, shadowColors_;
    Font font_;
    foundation::EdgeInsets titleInsets_, imageInsets_;
    foundation::Point shadowOffset_{0, -1};
    bool dims_ = true;
    double crossfade_ = 0;
};

} // namespace toolkit
