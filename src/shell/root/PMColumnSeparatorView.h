#pragma once

// The 4-point strip between two columns of the main window: light grey with a
// darker hairline along each edge.

#include "View.h"

class PMColumnSeparatorView : public toolkit::View {
public:
    using toolkit::View::View;
    QString className() const override { return QStringLiteral("PMColumnSeparatorView"); }
    void drawRect(const foundation::Rect &dirty) override;
};
