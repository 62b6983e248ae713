/*
 * Gives a direct message its styled text and the size that text takes up, working each out on
 * demand and storing it on the message. textSize asks attributedTextContent, which asks
 * pui_attributedText, so whichever is called first builds the text and later calls find it. Both
 * results stay with the message. The measuring renderer is shared by all messages and so holds a
 * string no longer than one measurement lasts.
 */
#include "PliroDirectMessage+MessageAdditions.h"

#include "PMMessageCell.h"
#include "PliroDirectMessage.h"
#include "TextRenderer.h"

#include <algorithm>

namespace {

// The last measurement of a message's text, kept beside its attributed text.
class MeasuredText : public foundation::Object {
public:
    QString className() const override { return QStringLiteral("PMMeasuredMessageText"); }
    // Held strongly and compared by pointer, so a new string can't turn up at the old one's
    // address and pass for it.
    toolkit::AttributedStringRef string;
    double width = -1;
    double maxHeight = -1;
    foundation::Size size;
};

const foundation::AttachmentKey kMeasuredKey{"pm_measured_message_text"};

// One measuring renderer for every message; main thread only.
toolkit::TextRenderer &measuringRenderer() {
    static auto *r = [] {
        auto *renderer = new toolkit::TextRenderer();
        // As the bubble draws: the lines that fit the height limit, the last ending in "…".
        renderer->setTruncatesLastVisibleLine(true);
        return renderer;
    }();
    return *r;
}

} // namespace

const QColor &PliroDirectMessageMessageAdditions::pui_messageNormalTextColor() {
    static const QColor c(0, 0, 0);
    return c;
}

const QColor &PliroDirectMessageMessageAdditions::pui_messageLinkTextColor() {
    static const QColor c(0, 61, 101);
    return c;
}

const QColor &PliroDirectMessageMessageAdditions::pui_messageHashtagTextColor() {
    static const QColor c(76, 76, 76);
    return c;
}

PUIAttributedTextRef PliroDirectMessageMessageAdditions::pui_attributedText(PliroDirectMessage &message) {
    // A stored text is returned as it is, without a comparison with the message's plain text. One
    // of another type fails the cast and counts as none.
    if (auto stored = std::dynamic_pointer_cast<PUIAttributedText>(message.attributedText())) return stored;
    if (message.text().isEmpty()) return nullptr;
    auto text = std::make_shared<PUIAttributedText>();
    text->setPlainText(PUIAttributedText::boundedForDisplay(message.text()));
    text->setParseOptions(PUIAttributedText::kDefaultParseOptions);
    text->setTextColor(pui_messageNormalTextColor());
    text->setLinkColor(pui_messageLinkTextColor());
    text->setHashtagColor(pui_messageHashtagTextColor());
    text->setFont(PMMessageCell::textFont());
    text->setTextAlignment(message.isMine() ? 2 : 0);
    message.setAttributedText(text);
    return text;
}

toolkit::AttributedStringRef
PliroDirectMessageMessageAdditions::attributedTextContent(PliroDirectMessage &message) {
    const auto text = pui_attributedText(message);
    return text ? text->attributedString() : nullptr;
}

foundation::Size PliroDirectMessageMessageAdditions::textSize(PliroDirectMessage &message, double width,
                                                              double maxHeight) {
    const auto string = attributedTextContent(message);
    if (!string) return foundation::Size();
    auto measured = std::dynamic_pointer_cast<MeasuredText>(message.attachment(kMeasuredKey));
    // There is one entry per message: widths of 200, 180 and 200 again measure three times, as
    // each result replaces the one before.
    if (measured && measured->string == string && measured->width == width &&
        measured->maxHeight == maxHeight)
        return measured->size;
    auto &r = measuringRenderer();
    r.setAttributedString(string);
    foundation::Size size = r.sizeConstrainedToSize(foundation::Size(width, maxHeight));
    size.height = std::min(size.height, maxHeight);
    // Otherwise the shared renderer would keep the last measured string alive.
    r.setAttributedString(nullptr);
    if (!measured) {
        measured = std::make_shared<MeasuredText>();
        message.setAttachment(kMeasuredKey, measured, true);
    }
    measured->string = string;
    measured->width = width;
    measured->maxHeight = maxHeight;
    measured->size = size;
    return size;
}
