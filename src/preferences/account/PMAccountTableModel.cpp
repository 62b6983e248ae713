/*
 * Serves the account list to a table view straight from the shared Pliro object and lets a drag
 * change its order. No rows are cached, so each read sees the current accounts and a reload just
 * tells the views to ask again. A drag goes through mimeData, which packs the row numbers, then
 * canDropMimeData, then dropMimeData, which moves one account and saves. Both drop methods unpack
 * through firstDraggedRow, so that function must read the same layout mimeData writes.
 */
#include "PMAccountTableModel.h"

#include "Image.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroUser.h"
#include "TextUtils.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

const QString PMAccountTableModel::kDragType = QStringLiteral("AccountTableViewDataType");

namespace {

QImage superpowerImage(const QString &name) {
    if (auto installed = toolkit::Image::named(name)) return installed->qimage();
    // A small lightning mark, gold when valid, grey when expired.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this fill the area around the bolt would show
    // garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(name.endsWith(QLatin1String("_expired")) ? QColor(160, 160, 160) : QColor(240, 170, 20));
    const QPointF bolt[] = {{9, 1}, {3, 9}, {7.5, 9}, {6, 15}, {13, 6}, {8.5, 6}, {10, 1}};
    p.drawPolygon(bolt, 7);
    return image;
}

} // namespace

QString PMAccountTableModel::columnIdentifier(int column) {
    switch (column) {
    case AvatarColumn:
        return QStringLiteral("avatar");
    case SuperpowerColumn:
        return QStringLiteral("superpower");
    default:
        return QStringLiteral("screenName");
    }
}

// An empty reset is enough because rowCount and data read the live list. Views drop their
// selection and fetch everything again.
void PMAccountTableModel::reload() {
    beginResetModel();
    endResetModel();
}

int PMAccountTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(Pliro::sharedPliro()->accounts().size());
}

int PMAccountTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PMAccountTableModel::data(const QModelIndex &index, int role) const {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    // The upper bound covers an index a view still holds after the account list has shrunk.
    if (!index.isValid() || index.row() >= int(accounts.size())) return {};
    const auto &account = accounts[size_t(index.row())];
    const QString column = columnIdentifier(index.column());
    if (column == QLatin1String("avatar")) {
        if (role != Qt::DecorationRole) return {};
        const QImage avatar = account->profileImage();
        if (avatar.isNull()) return {};
        return QPixmap::fromImage(avatar.scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    if (column == QLatin1String("superpower")) {
        if (role != Qt::DecorationRole) return {};
        // Authorization wins over the token state. The expired mark needs a token that is present
        // and expired, so an account without a token gets an empty cell.
        if (account->superpowerAuthorized())
            return QPixmap::fromImage(superpowerImage("account_superpower_icon"));
        if (!account->superpowerToken().isEmpty() && account->superpowerTokenExpired())
            return QPixmap::fromImage(superpowerImage("account_superpower_icon_expired"));
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return account->user() ? foundation::boundedLine(account->user()->screenName()) : QString();
    return {};
}

Qt::ItemFlags PMAccountTableModel::flags(const QModelIndex &index) const {
    // Rows take drops too, so the view hands a drop onto a row to the model as one on
    // that row (which canDropMimeData refuses) instead of turning it into one beside it.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList PMAccountTableModel::mimeTypes() const {
    return {kDragType};
}

QMimeData *PMAccountTableModel::mimeData(const QModelIndexList &indexes) const {
    QList<int> rows;
    // A selected row arrives as one index per column, so rows are collected without duplicates:
    // three cells of row 2 give a single 2.
    for (const QModelIndex &i : indexes)
        if (!rows.contains(i.row())) rows << i.row();
    std::sort(rows.begin(), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The process id comes first, so the reader can reject another program's row numbers, which
    // would mean nothing here.
    out << qint64(QCoreApplication::applicationPid()) << rows;
    auto *data = new QMimeData;
    data->setData(kDragType, bytes);
    return data;
}

int PMAccountTableModel::firstDraggedRow(const QMimeData *data) {
    if (!data || !data->hasFormat(kDragType)) return -1;
    QDataStream in(data->data(kDragType));
    qint64 pid = 0;
    QList<int> rows;
    in >> pid >> rows;
    // Another program's drag of the same type is refused.
    if (in.status() != QDataStream::Ok || pid != QCoreApplication::applicationPid() || rows.isEmpty())
        return -1;
    // The list may have changed since the drag began, so the row is checked again. As mimeData
    // sorts the rows, the first is the topmost: dragging rows 3 and 1 moves row 1.
    const int count = int(Pliro::sharedPliro()->accounts().size());
    return rows.first() >= 0 && rows.first() < count ? rows.first() : -1;
}

bool PMAccountTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                          const QModelIndex &parent) const {
    if (parent.isValid()) return false; // onto a row
    (void)row;
    return firstDraggedRow(data) >= 0;
}

bool PMAccountTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                       const QModelIndex &parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const int count = rowCount();
    // A drop in the empty area comes with row -1 and means the end. With three accounts the gap
    // becomes 3, so account 0 goes to index 2, as its own removal shifts the others up.
    const int gap = row < 0 || row > count ? count : row;
    const int from = firstDraggedRow(data);
    const int to = destinationForDrop(from, gap);
    // Both gaps next to a row leave it in place: from 1, gap 1 gives 1 and gap 2 gives 1, so
    // nothing is reordered or saved.
    if (to != from) {
        auto pliro = Pliro::sharedPliro();
        pliro->reorderAccountFromIndex(size_t(from), size_t(to));
        // Saved at once, so the order survives a crash.
        pliro->saveCurrentState();
    }
    reload();
    // Nothing for the view to remove: the rows were moved here.
    return false;
}
