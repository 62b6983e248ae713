/*
 * Deletes the wrapped widget with the view, unless it has already been deleted elsewhere.
 */
#include "PMEmbeddedWidgetView.h"

PMEmbeddedWidgetView::PMEmbeddedWidgetView(const foundation::Rect &frame, QWidget *widget)
    : toolkit::EmbeddedEditorView(frame), widget_(widget) {}

PMEmbeddedWidgetView::~PMEmbeddedWidgetView() {
    if (widget_) delete widget_.data();
}
