#include "PUIDialogSheet.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QWindow>

void PUIDialogSheet::begin(QDialog &sheet, QWidget *parent, std::function<void(int)> didEnd) {
    QWidget *window = parent ? parent->window() : nullptr;
    // Qt drops the focus inside a widget that changes parents; the sheet's field keeps it.
    QPointer<QWidget> focus = sheet.focusWidget();
    if (window && sheet.parentWidget() != window)
        sheet.setParent(window, Qt::Dialog | Qt::FramelessWindowHint);
    if (window) {
        sheet.setWindowModality(Qt::WindowModal);
        sheet.adjustSize();
        const QPoint top = window->mapToGlobal(QPoint((window->width() - sheet.width()) / 2, 0));
        sheet.move(top);
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&sheet, &QDialog::finished, &sheet, [connection, didEnd](int code) {
        QObject::disconnect(*connection);
        if (didEnd) didEnd(code);
    });
    sheet.open();
    if (focus && sheet.isAncestorOf(focus)) focus->setFocus(Qt::OtherFocusReason);
}

void PUIDialogSheet::end(QDialog &sheet, int returnCode) {
    sheet.done(returnCode);
}
