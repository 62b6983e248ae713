#include "PUIMessageBox.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// The box fixes its own size from its layout as it shows, and lays itself out anew
// whenever a button, a text or the icon is set: a row of the least width, added just
// before it shows, keeps it wide enough.
class MinimumWidthBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *e) override {
        if (auto *grid = qobject_cast<QGridLayout *>(layout()); grid && !hasMinimumRow(*grid))
            grid->addItem(
                new QSpacerItem(PUIMessageBox::kMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
        QMessageBox::showEvent(e);
    }

private:
    static bool hasMinimumRow(const QGridLayout &grid) {
        for (int i = 0; i < grid.count(); ++i)
            if (QSpacerItem *s = grid.itemAt(i)->spacerItem();
                s && s->sizeHint().width() == PUIMessageBox::kMinimumWidth)
                return true;
        return false;
    }
};

} // namespace

QMessageBox *PUIMessageBox::make(QWidget *parent, const QString &message, const QString &informativeText) {
    auto *box = new MinimumWidthBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(message);
    box->setText(message);
    box->setInformativeText(informativeText);
    return box;
}
