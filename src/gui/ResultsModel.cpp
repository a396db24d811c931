/*
 * Holds search hits as table rows for Qt's views, keeps them in arrival order or sorted by one
 * column, and hands dragged rows out as files. Batches enter through AppendRows, which merges them
 * into the present order while a sort is on; SetSortText sorts what is there and records the
 * column and direction that later batches follow. Both paths compare through Before, and the merge
 * relies on the earlier rows already obeying it. Each reordering also remaps the persistent
 * indexes, so that a selection stays on its rows.
 */
#include "gui/ResultsModel.h"

#include "engine/walk/FileFilter.h"
#include "gui/hit/FileManagerBus.h"
#include "gui/hit/PluralCount.h"
#include "platform/Unicode.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeData>

#include <algorithm>
#include <numeric>
#include <sys/stat.h>

// The slash stays with the directory, so joining the two parts gives the path back: "/a/b.txt" is
// cut at 3 into "/a/" and "b.txt". Without a slash lastIndexOf returns -1, split becomes 0 and the
// whole path is the name.
TResultRow TResultRow::FromPath(const QByteArray& path) {
    const qsizetype split = path.lastIndexOf('/') + 1;
    TResultRow row;
    row.DirectoryBytes = path.left(split);
    row.NameBytes = path.mid(split);
    row.Directory = QString::fromUtf8(row.DirectoryBytes);
    row.Name = QString::fromUtf8(row.NameBytes);
    return row;
}

void TResultRow::TakeStatus() {
    struct stat status {};
    // A row with both values known returns before stat is reached and costs no file system access.
    // The call takes the raw bytes, since decoded text cannot spell a name that is not UTF-8.
    if ((Size != UnknownSize && ModifiedMs != UnknownTime) ||
        ::stat(PathBytes().constData(), &status) != 0) {
        return;
    }
    // The two values are tested separately, so one that the search supplied is kept while the
    // other is filled in.
    if (Size == UnknownSize) {
        Size = status.st_size;
    }
    if (ModifiedMs == UnknownTime) {
        ModifiedMs = engine::TTimePoint{static_cast<std::int64_t>(status.st_mtim.tv_sec),
                                        static_cast<std::int64_t>(status.st_mtim.tv_nsec)}
                         .Milliseconds();
    }
}

TResultsModel::TResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

int TResultsModel::CompareText(const QString& a, const QString& b) {
    // Folding upwards places "_" (0x5F) after the letters: "a_" sorts after "ab", whose "b"
    // compares as 0x42.
    const auto fold = platform::unicode::UpperAscii<char16_t>;
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ca = fold(a[i].unicode());
        const char16_t cb = fold(b[i].unicode());
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // The common part is equal here, so the length decides: "ab" against "ABC" gives -1.
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

QString TResultsModel::SizeText(std::int64_t size) {
    return QLocale().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
}

int TResultsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const TResultRow& row = Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case colName:
            return row.Name;
        case colDirectory:
            return row.Directory;
        case colSize:
            return row.Size == TResultRow::UnknownSize ? QString() : SizeText(row.Size);
        default:
            return row.ModifiedMs == TResultRow::UnknownTime
                       ? QString()
                       : QLocale().toString(QDateTime::fromMSecsSinceEpoch(row.ModifiedMs),
                                            QLocale::ShortFormat);
        }
    case Qt::ToolTipRole:
        // The cell shows a rounded size, so its tooltip gives the exact byte count, or nothing
        // when the size is unknown. The other columns show the full path.
        if (index.column() == colSize) {
            return row.Size == TResultRow::UnknownSize
                       ? QVariant()
                       : QVariant(tr("%L1 bytes", nullptr, PluralCount(row.Size))
                                      .arg(static_cast<qlonglong>(row.Size)));
        }
        return row.Path();
    case Qt::TextAlignmentRole:
        return index.column() == colSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant TResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case colName:
        return tr("File Name");
    case colDirectory:
        return tr("Directory");
    case colSize:
        return tr("Size");
    default:
        return tr("Modified");
    }
}

// A row with just one value unknown is left alone. Views are told once, after the loop, by a range
// over both columns and all rows; with no rows, taken stays false and no range is built.
void TResultsModel::TakeMissingStatus() {
    bool taken = false;
    for (TResultRow& row : fRows) {
        if (row.Size == TResultRow::UnknownSize && row.ModifiedMs == TResultRow::UnknownTime) {
            row.TakeStatus();
            taken = true;
        }
    }
    if (taken) {
        emit dataChanged(index(0, colSize), index(rowCount() - 1, colModified));
    }
}

void TResultsModel::Clear() {
    beginResetModel();
    fRows.clear();
    endResetModel();
}

bool TResultsModel::Before(const TResultRow& a, const TResultRow& b) const {
    // Sizes and times compare as values; an unknown one is the smallest.
    const auto compareValues = [](std::int64_t x, std::int64_t y) { return (x > y) - (x < y); };
    int result = 0;
    switch (fSortedColumn) {
    case colName:
        result = CompareText(a.Name, b.Name);
        break;
    case colDirectory:
        result = CompareText(a.Directory, b.Directory);
        break;
    case colSize:
        // Compared without subtraction, because a difference from a value as low as UnknownTime
        // could overflow.
        result = compareValues(a.Size, b.Size);
        break;
    default:
        result = compareValues(a.ModifiedMs, b.ModifiedMs);
        break;
    }
    // Negating the result leaves equal rows at 0 in both directions, so ties keep their
    // arrangement under the stable sorts. Descending order puts unknown values last.
    return (fDescending ? -result : result) < 0;
}

void TResultsModel::AppendRows(std::vector<TResultRow>&& rows) {
    if (rows.empty()) {
        return;
    }
    // Taken before the insertion, as it marks where the batch begins for both the announced range
    // and the merge. Qt counts the last row in: with 5 rows present and 3 arriving, the range is 5
    // to 7.
    const std::size_t first = fRows.size();
    beginInsertRows(QModelIndex(), static_cast<int>(first),
                    static_cast<int>(first + rows.size()) - 1);
    fRows.insert(fRows.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    endInsertRows();
    if (fSortType == stText) {
        MergeLastRows(first);
    }
}

// Needs the rows before first to be in Before's order already; the batch itself may come in any
// order.
void TResultsModel::MergeLastRows(std::size_t first) {
    // One merge per batch keeps a large sorted list cheap, where placing rows one by one would
    // move the tail of the list for every row.
    const auto before = [this](const TResultRow& a, const TResultRow& b) { return Before(a, b); };
    const std::size_t count = fRows.size() - first;
    std::vector<std::size_t> batchOrder(count);
    std::iota(batchOrder.begin(), batchOrder.end(), std::size_t{0});
    std::stable_sort(batchOrder.begin(), batchOrder.end(), [&](std::size_t a, std::size_t b) {
        return before(fRows[first + a], fRows[first + b]);
    });
    std::vector<TResultRow> batch;
    batch.reserve(count);
    // The inverse of batchOrder: where each arriving row lands within the sorted batch. Arrivals
    // C, A, B give batchOrder {1, 2, 0} and rank {2, 0, 1}.
    std::vector<std::size_t> rank(count);
    for (std::size_t i = 0; i < count; ++i) {
        rank[batchOrder[i]] = i;
        batch.push_back(std::move(fRows[first + batchOrder[i]]));
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Where each persistent row goes, worked out before anything moves. Ties keep arrival order:
    // an earlier row stays before a later one that compares equal.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const auto row = static_cast<std::size_t>(index.row());
        std::size_t target = 0;
        // An old row moves down by the number of batch rows strictly before it. With old sizes 10,
        // 20 and a batch of 10, 15, the 20 goes from row 1 to row 3.
        if (row < first) {
            target = row + static_cast<std::size_t>(
                               std::lower_bound(batch.begin(), batch.end(), fRows[row], before) -
                               batch.begin());
        } else {
            // A new row lands after the batch rows ahead of it and after the old rows not greater
            // than it, equal ones included. In the same example the new 10 gets 0 + 1 = 1 and the
            // 15 gets 1 + 1 = 2.
            const std::size_t sorted = rank[row - first];
            target =
                sorted + static_cast<std::size_t>(
                             std::upper_bound(fRows.begin(),
                                              fRows.begin() + static_cast<std::ptrdiff_t>(first),
                                              batch[sorted], before) -
                             fRows.begin());
        }
        to.append(this->index(static_cast<int>(target), index.column()));
    }
    // Merged from the back into the room the batch leaves, so no row is copied twice.
    std::size_t write = fRows.size();
    std::size_t old = first;
    std::size_t next = count;
    // write equals old + next throughout, so while batch rows remain it lies beyond the unread old
    // rows and overwrites none. Once the batch is used up, the old rows still left are already in
    // place.
    while (next > 0) {
        if (old > 0 && before(batch[next - 1], fRows[old - 1])) {
            fRows[--write] = std::move(fRows[--old]);
        } else {
            fRows[--write] = std::move(batch[--next]);
        }
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TResultsModel::SetSortNone() {
    fSortType = stNone;
}

void TResultsModel::SetSortText(int sortedColumn, bool descending) {
    fSortType = stText;
    fSortedColumn = sortedColumn;
    fDescending = descending;
    // Row numbers are sorted instead of rows, because ApplyOrder needs to know where each row came
    // from. The sort is stable over the present order, so an earlier sort survives among ties.
    std::vector<int> order(fRows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return Before(fRows[static_cast<std::size_t>(a)], fRows[static_cast<std::size_t>(b)]);
    });
    ApplyOrder(order);
}

void TResultsModel::ApplyOrder(const std::vector<int>& order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of order, needed because persistent indexes are looked up by old row: order {2,
    // 0, 1} gives newPosition {1, 2, 0}.
    std::vector<int> newPosition(order.size());
    std::vector<TResultRow> sorted;
    sorted.reserve(fRows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(fRows[static_cast<std::size_t>(order[i])]));
    }
    fRows = std::move(sorted);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        to.append(this->index(newPosition[static_cast<std::size_t>(index.row())], index.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

Qt::ItemFlags TResultsModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags base = QAbstractTableModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

QStringList TResultsModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* TResultsModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    // A selected row arrives as one index per selected cell, so repeated rows are dropped and the
    // first appearance sets the order.
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && std::find(rows.begin(), rows.end(), index.row()) == rows.end()) {
            rows.push_back(index.row());
        }
    }
    if (rows.empty()) {
        return nullptr;
    }
    std::vector<QByteArray> paths;
    QStringList texts;
    for (const int row : rows) {
        paths.push_back(Row(row).PathBytes());
        texts << Row(row).Path();
    }
    return FilesMimeData(paths, texts.join(QLatin1Char('\n')));
}

Qt::DropActions TResultsModel::supportedDragActions() const {
    return Qt::CopyAction;
}

// The URIs are built from the raw bytes while the text is the caller's decoded form. Each URI ends
// in CRLF, the last one too, as text/uri-list has it. The caller receives ownership of the new
// object.
QMimeData* FilesMimeData(const std::vector<QByteArray>& paths, const QString& plainText) {
    QByteArray uris;
    for (const QByteArray& path : paths) {
        uris += ShellActions::FileUri(path).toLatin1() + "\r\n";
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uris);
    data->setText(plainText);
    return data;
}
