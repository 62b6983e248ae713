#include "PUIDialogSheet.h"

#include "QuestionFocus.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <vector>

void PUIDialogSheet::begin(QDialog &sheet, QWidget *parent, std::function<void(int)> didEnd) {
    QWidget *window = parent ? parent->window() : nullptr;
    // Where the keys go back to when the sheet ends.
    const toolkit::QuestionFocus::KeysPlace keys = toolkit::QuestionFocus::keysOf(window);
    // A dialog made with the window as its parent (a message box) becomes frameless too.
    if (window && (sheet.parentWidget() != window || !(sheet.windowFlags() & Qt::FramelessWindowHint)))
        sheet.setParent(window, Qt::Dialog | Qt::FramelessWindowHint);
    // Follows the window while shown: one just shown is placed by the window manager
    // only after the sheet began, and may be moved meanwhile.
    std::vector<QMetaObject::Connection> follow;
    QPointer<QWidget> guard(window);
    auto place = [&sheet, guard] {
        if (!guard) return;
        // Never wider than its window, as far as its controls give way.
        if (sheet.width() > guard->width())
            sheet.resize(std::max(sheet.minimumSizeHint().width(), guard->width()), sheet.height());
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
    QPointer<QDialog> guardSheet(&sheet);
    *connection = QObject::connect(&sheet, &QDialog::finished, &sheet,
                                   [connection, follow, didEnd, keys, guardSheet, guard](int code) {
                                       QObject::disconnect(*connection);
                                       for (const auto &c : follow)
                                           QObject::disconnect(c);
                                       // Hidden by now: the keys go back unless another window has taken them
                                       // meanwhile.
                                       if (toolkit::QuestionFocus::holdsKeys(guardSheet, guard))
                                           toolkit::QuestionFocus::giveBack(keys);
                                       if (didEnd) didEnd(code);
                                   });
    toolkit::QuestionFocus::prepare(sheet);
    sheet.open();
    // A message box fixes its size only as it shows.
    if (window) place();
    // Opens at its first field or its default button, never where it was left.
    toolkit::QuestionFocus::open(sheet);
}

void PUIDialogSheet::end(QDialog &sheet, int returnCode) {
    sheet.done(returnCode);
}
