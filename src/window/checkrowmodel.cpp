#include "window/checkrowmodel.h"

#include "search/resultrow.h"

int CheckRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant CheckRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) return {};
    if (role == Qt::DisplayRole) return Text(index.row());
    if (role == Qt::CheckStateRole) return Ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

Qt::ItemFlags CheckRowModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

QString CheckRowModel::Text(int i) const {
    const CheckRow& row = Row(i);
    return row.found ? ResultRowText(row.native, row.bytes) : row.text;
}

void CheckRowModel::Clear() {
    beginResetModel();
    std::vector<CheckRow>().swap(rows_);
    ticked_ = 0;
    endResetModel();
}

void CheckRowModel::AddTextRow(const QString& text, const QByteArray& native) {
    CheckRow row;
    row.text = text;
    row.native = native;
    std::vector<CheckRow> one;
    one.push_back(std::move(row));
    AppendRows(std::move(one));
}

void CheckRowModel::AddFoundRow(const QByteArray& path, double bytes) {
    std::vector<CheckRow> one(1);
    one[0].native = path;
    one[0].bytes = bytes;
    one[0].found = true;
    AppendRows(std::move(one));
}

void CheckRowModel::AppendRows(std::vector<CheckRow>&& rows) {
    if (rows.empty()) return;
    const int first = Count();
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    if (rows_.empty()) {
        rows_ = std::move(rows);
    } else {
        rows_.reserve(rows_.size() + rows.size());
        std::move(rows.begin(), rows.end(), std::back_inserter(rows_));
    }
    for (size_t i = size_t(first); i < rows_.size(); ++i) ticked_ += rows_[i].ticked ? 1 : 0;
    endInsertRows();
}

void CheckRowModel::SetTicked(int i, bool ticked) {
    CheckRow& row = rows_[size_t(i)];
    if (row.ticked == ticked) return;
    row.ticked = ticked;
    ticked_ += ticked ? 1 : -1;
    const QModelIndex at = index(i);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

void CheckRowModel::TickAll() {
    if (rows_.empty()) return;
    for (CheckRow& row : rows_) row.ticked = true;
    ticked_ = Count();
    emit dataChanged(index(0), index(Count() - 1), {Qt::CheckStateRole});
}
