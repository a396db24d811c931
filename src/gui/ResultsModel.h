// The rows of the results list: one hit per row, file name and directory, and the file's size
// and modification time where the search gave them.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

class QMimeData;

struct TResultRow {
    // The hit's exact path bytes, split after the last "/": a name that is not valid UTF-8 is
    // still previewed, opened and copied as the file system spells it.
    QByteArray DirectoryBytes;
    QByteArray NameBytes;
    QString Directory; // decoded for display and for the sort
    QString Name;
    // As the search found them; UnknownSize and UnknownTime when it could not tell (a file that
    // vanished before its status was taken) or did not look.
    static constexpr std::int64_t UnknownSize = -1;
    static constexpr std::int64_t UnknownTime = std::numeric_limits<std::int64_t>::min();
    std::int64_t Size = UnknownSize;
    std::int64_t ModifiedMs = UnknownTime; // milliseconds since the epoch

    static TResultRow FromPath(const QByteArray& path);
    // Takes what is unknown of the file's size and time from the file system, for a hit found
    // without them; a file that is gone keeps them unknown.
    void TakeStatus();
    QByteArray PathBytes() const { return DirectoryBytes + NameBytes; }
    QString Path() const { return Directory + Name; }
};

class TResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TSortType { stNone, stText };
    // The designed two columns first; the others are hidden until the user shows them.
    enum TColumn { colName, colDirectory, colSize, colModified, ColumnCount };

    explicit TResultsModel(QObject* parent = nullptr);

    // Negative when a sorts before b: ASCII letters folded to upper case, every other UTF-16
    // code unit compared as it is, a prefix before the longer text.
    static int CompareText(const QString& a, const QString& b);
    // How people read a size: "512 bytes", "12.1 kB", "3.8 MB", in powers of 1024 as every size
    // the window shows or takes.
    static QString SizeText(std::int64_t size);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A row dragged out is the file itself: text/uri-list and the path as text.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    const TResultRow& Row(int row) const { return fRows[static_cast<std::size_t>(row)]; }
    void Clear();
    // Appends the rows in one insertion; while sorted they are then merged into the order.
    void AppendRows(std::vector<TResultRow>&& rows);

    // Every row that has neither its size nor its time takes them from the file system.
    void TakeMissingStatus();

    // Rows added from now on stay in arrival order; the present order is kept.
    void SetSortNone();
    // Sorts every row now and keeps later rows in this order.
    void SetSortText(int sortedColumn, bool descending);

private:
    bool Before(const TResultRow& a, const TResultRow& b) const;
    // Merges the rows from first on, just appended, into the sorted rows before them.
    void MergeLastRows(std::size_t first);
    // Reorders the rows so that new row i is old row order[i]; the selection follows its row.
    void ApplyOrder(const std::vector<int>& order);

    std::vector<TResultRow> fRows;
    TSortType fSortType = stNone;
    int fSortedColumn = 0;
    bool fDescending = false;
};

// The files as other applications take them: text/uri-list, one file:// URI per line with the
// path's exact bytes percent-encoded (so a name that is not UTF-8 still names its file), and the
// given plain text.
QMimeData* FilesMimeData(const std::vector<QByteArray>& paths, const QString& plainText);
