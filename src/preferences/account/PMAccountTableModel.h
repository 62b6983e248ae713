#pragma once

// The accounts of the root object, in its order, as a table: the avatar, the
// privileged-authorization mark and the screen name. Rows are dragged as
// "AccountTableViewDataType" (the program's process and the dragged rows) and
// dropped between rows only; the new order is saved at once.

#include <QAbstractTableModel>

class PMAccountTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const QString kDragType; // "AccountTableViewDataType"
    enum Column { AvatarColumn, SuperpowerColumn, NameColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    // "avatar", "superpower", "screenName".
    static QString columnIdentifier(int column);

    void reload();
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // Where a drop in the gap above row `gap` puts the account at `from`: f < r → r − 1, else r.
    static int destinationForDrop(int from, int gap) { return from < gap ? gap - 1 : gap; }

private:
    // The first dragged row, or -1 when the data is not a drag of this program's table.
    static int firstDraggedRow(const QMimeData *data);
};
