#include "PUIMessageBox.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

QMessageBox *PUIMessageBox::make(QWidget *parent, const QString &message, const QString &informativeText) {
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(message);
    box->setText(message);
    box->setInformativeText(informativeText);
    // The box fixes its own size from its layout: a row of that width keeps it wide enough.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(kMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}
