#pragma once

// One message of a conversation: the sender's 50-point avatar at the side of
// the sender (the account's own messages at the right), the text in a chat
// bubble beside it and the sending time under the bubble, relative at 60%
// opacity, or the short date and time at full opacity while the pointer is
// over the row. The last row is lifted by 10 points. Main thread only.

#include "Font.h"
#include "Geometry.h"
#include "PUIAttributedTextRenderer.h"
#include "TableViewCell.h"

#include <QColor>

#include <memory>

class PliroAccount;
class PliroDirectMessage;
class PMUserAvatarView;

namespace toolkit {
class TableView;
}

class PMMessageCell : public toolkit::TableViewCell {
public:
    static constexpr double kAvatarSize = 50;
    static constexpr double kMinimumHeight = 60;
    static constexpr double kMaximumTextHeight = 2000;

    // Where the parts of a row go (y up, row coordinates).
    struct Layout {
        foundation::Rect bubble;
        foundation::Rect text;
        foundation::Rect time;
        bool timeAlignedRight = false;
    };

    PMMessageCell(int style, const QString &reuseIdentifier);
    // Adds the avatar and registers the renderer; the cell must be held by a shared pointer first.
    static std::shared_ptr<PMMessageCell> create(const QString &reuseIdentifier);

    // The message text's font (13) and the time's font (11) and colour, made once.
    static const toolkit::Font &textFont();
    static const toolkit::Font &timeFont();
    static const QColor &timeColor();

    static double maximumTextWidthForCellWidth(double cellWidth) { return cellWidth - 119; }
    // max(text height + 48, 60) with the text measured at the table's width − 119, up to 2000.
    static double heightForMessage(const std::shared_ptr<PliroDirectMessage> &message,
                                   const toolkit::TableView &tableView);
    static double heightForMessage(const std::shared_ptr<PliroDirectMessage> &message, double tableWidth);
    // The drawing's rectangles for a text of `textSize` in a row of `cellWidth`.
    static Layout layoutForTextSize(foundation::Size textSize, double cellWidth, bool mine, bool bottom);
    // The avatar's frame in a row of that width.
    static foundation::Rect avatarFrame(double cellWidth, bool mine, bool bottom);

    std::shared_ptr<PliroAccount> account() const { return account_; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    const std::shared_ptr<PliroDirectMessage> &message() const { return message_; }
    void setMessage(const std::shared_ptr<PliroDirectMessage> &message);
    const std::shared_ptr<PUIAttributedTextRenderer> &contentRenderer() const { return contentRenderer_; }
    const std::shared_ptr<PMUserAvatarView> &avatarView() const { return avatarView_; }
    QString timeString() const { return timeString_; }
    // The time text of the last drawing and its opacity.
    QString drawnTimeText() const { return drawnTimeText_; }
    double drawnTimeAlpha() const { return drawnTimeAlpha_; }
    bool bottom() const { return bottom_; }
    void setBottom(bool b);
    bool top() const { return top_; }
    void setTop(bool t) { top_ = t; }
    bool mine() const;

    void layoutSubviews() override;
    void prepareForReuse() override;
    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;
    void mouseUpFromSubview(const toolkit::Event &e, toolkit::View &subview) override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    void setUp();

    std::shared_ptr<PliroAccount> account_;
    std::shared_ptr<PliroDirectMessage> message_;
    std::shared_ptr<PUIAttributedTextRenderer> contentRenderer_;
    std::shared_ptr<PMUserAvatarView> avatarView_;
    QString timeString_;
    QString drawnTimeText_;
    double drawnTimeAlpha_ = 1;
    bool bottom_ = false;
    bool top_ = false;
};
