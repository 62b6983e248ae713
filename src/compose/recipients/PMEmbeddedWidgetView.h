#pragma once

// A view shown by a Qt control (a combo box, a push button): the host places
// the widget over the view, as it places the text editors. The view owns the
// widget until a host adopts it, and deletes it when it goes.

#include "EmbeddedEditorView.h"

#include <QPointer>

class PMEmbeddedWidgetView : public toolkit::EmbeddedEditorView {
public:
    PMEmbeddedWidgetView(const foundation::Rect &frame, QWidget *widget);
    ~PMEmbeddedWidgetView() override;
    QWidget *editorWidget() override { return widget_.data(); }
    template <class T> T *widgetAs() const { return qobject_cast<T *>(widget_.data()); }

private:
    QPointer<QWidget> widget_;
};
