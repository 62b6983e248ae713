#pragma once

// A view shown by a real Qt editor widget. The host places the widget over the
// view's frame (inset by the view's editor insets) and masks it to the part of
// the view that is visible: inside every clipping ancestor and not covered by
// views drawn in front of it. So an editor sliding out from behind a toolbar
// stays hidden behind it, as the toolkit's own drawing would.

#include "View.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace toolkit {

class EmbeddedEditorView : public View {
public:
    explicit EmbeddedEditorView(const foundation::Rect &frame = foundation::Rect());
    ~EmbeddedEditorView() override;

    // The editor (made on first use; owned by this view until a host adopts it).
    virtual QWidget *editorWidget() = 0;
    // The editor's rectangle in this view's bounds.
    virtual foundation::Rect editorRect() const { return bounds(); }

    // The part of the editor's rectangle that shows, in host widget coordinates (y down).
    QRegion visibleEditorRegion() const;

    // Places and masks the editors of every view shown by the host.
    static void placeEditors(HostView &host);

    bool acceptsFirstResponder() const override { return true; }
    bool canBecomeKeyView() const override { return true; }
    void didMoveToSuperview() override;
    bool becomeFirstResponder() override;

protected:
    // Registers the view for placement; subclasses call it once the editor exists.
    void registerEditor();
    // Tells the host that the editor took the keyboard (a click into it).
    void editorDidTakeFocus();
    // Keys typed into the editor go through the toolkit's key equivalents first.
    bool routeKeyToToolkit(QKeyEvent *qe);
    void placeEditor(HostView &host);

private:
    bool registered_ = false;
};

} // namespace toolkit
