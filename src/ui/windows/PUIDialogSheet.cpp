#include "PUIDialogSheet.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QWindow>

#include <vector>

void PUIDialogSheet::begin(QDialog &sheet, QWidget *parent, std::function<void(int)> didEnd) {
    QWidget *window = parent ? parent->window() : nullptr;
    // Qt drops the focus inside a widget that changes parents; the sheet's field keeps it.
    QPointer<QWidget> focus = sheet.focusWidget();
    // A dialog made with the window as its parent (a message box) becomes frameless too.
    if (window && (sheet.parentWidget() != window || !(sheet.windowFlags() & Qt::FramelessWindowHint)))
        sheet.setParent(window, Qt::Dialog | Qt::FramelessWindowHint);
    // Follows the window while shown: one just shown is placed by the window manager
    // only after the sheet began, and may be moved meanwhile.
    std::vector<QMetaObject::Connection> follow;
    QPointer<QWidget> guard(window);
    auto place = [&sheet, guard] {
        if (!guard) return;
        sheet.move(guard->mapToGlobal(QPoint((guard->width() - sheet.width()) / 2, 0)));
    };
    if (window) {
        sheet.setWindowModality(Qt::WindowModal);
        sheet.adjustSize();
        place();
        if (QWindow *handle = window->windowHandle())
            for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged})
                follow.push_back(QObject::connect(handle, signal, &sheet, place));
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(&sheet, &QDialog::finished, &sheet, [connection, follow, didEnd](int code) {
            QObject::disconnect(*connection);
            for (const auto &c : follow)
                QObject::disconnect(c);
            if (didEnd) didEnd(code);
        });
    sheet.open();
    // A message box fixes its size only as it shows.
    if (window) place();
    if (focus && sheet.isAncestorOf(focus)) focus->setFocus(Qt::OtherFocusReason);
}

void PUIDialogSheet::end(QDialog &sheet, int returnCode) {
    sheet.done(returnCode);
}
