#pragma once

// The row layout of a status in a status list: its height and the frames of
// its text, quoted text, quote bar and picture area, computed once per column
// and kept in the status's layout cache for that column; the styled text kept
// on the model; the shared text font. Frames are in row coordinates: origin at
// the top left, y growing downwards. Main thread only.

#include "Font.h"
#include "PUIAttributedText.h"

#include <cstdint>
#include <memory>

class KQStatusTableView;
class PliroBaseStatus;

class PliroBaseStatusStatusListAdditions {
public:
    static constexpr double kGapHeight = 48;
    static constexpr double kQuotedTextGap = 10;
    static constexpr double kQuoteLineWidth = 5;
    static constexpr double kQuotedTextIndent = 12;
    static constexpr double kSideThumbWidth = 75;
    static constexpr double kSideThumbHeight = 64;
    static constexpr double kSideThumbTextInset = 70;
    static constexpr double kPictureGap = 10;
    static constexpr double kBottomMargin = 10;
    static constexpr double kMinimumHeight = 72;

    // The row height for the table's column; fills the cache on the way. A gap
    // row is 48; a table without column identifier or of width 0 gives 0.
    static double heightInTableView(PliroBaseStatus &status, KQStatusTableView &tableView,
                                    int64_t displayStyle);
    // The text's height measured with the table's renderer (not rounded).
    static double textHeightInTableView(PliroBaseStatus &status, KQStatusTableView &tableView,
                                        int64_t displayStyle);
    static double textWidthInCellWithWidth(const PliroBaseStatus &status, double width, int64_t displayStyle);
    // One picture at most on the status and on its quoted status, and the side preference on.
    static bool placeThumbImageOnSideOfCell(const PliroBaseStatus &status);

    // The model's styled text, made once (parsed from the display text with link
    // tokens), set to the current text font.
    static PUIAttributedTextRef attributedText(PliroBaseStatus &status);
    static toolkit::AttributedStringRef attributedString(PliroBaseStatus &status);

    // "HelveticaNeue-Light" at the font size preference: one object, made again
    // when the preference's size differs.
    static const toolkit::Font &textFont();
    // The font size preference as the layout cache keeps it (1 to 127).
    static int8_t fontSizeKey();

    static double textOriginX(int64_t displayStyle) { return displayStyle == 0 ? 70 : 15; }
    static double textOriginY(int64_t displayStyle) { return displayStyle == 0 ? 30 : 56; }
};
