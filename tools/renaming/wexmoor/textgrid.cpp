// The two-column text grid of the renaming lists.
#include "tools/renaming/wexmoor/textgrid.h"

#include <algorithm>

// A new grid already reports kDefaultRows empty data rows to its views.
TextGrid::TextGrid(QObject* parent) : QAbstractTableModel(parent), rows_(kDefaultRows) {}

void TextGrid::setTitles(const QString& first, const QString& second) {
    titles_[0] = first;
    titles_[1] = second;
    // Lets attached views repaint both column titles.
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

QString TextGrid::title(int col) const {
    return col >= 0 && col < kColumns ? titles_[col] : QString();
}

// Grid row r is stored at rows_[r - 1]; row 0, the title row, and anything past the end read as
// empty.
QString TextGrid::cell(int row, int col) const {
    if (row < 1 || row > dataRows() || col < 0 || col >= kColumns) return {};
    return rows_[row - 1][col];
}

// A row past the end first grows the grid, with insert notifications, so the view has the row
// before dataChanged names it. Row 0 and below are ignored.
void TextGrid::setCell(int row, int col, const QString& text) {
    if (row < 1 || col < 0 || col >= kColumns) return;
    growTo(row);
    rows_[row - 1][col] = text;
    const QModelIndex i = index(row - 1, col);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void TextGrid::clearRows(int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, dataRows());
    if (first > last) return;
    for (int r = first; r <= last; ++r)
        rows_[r - 1] = Row{};
    rowsChanged(first, last);
}

// count is clipped to the rows that remain. For example, with 4999 rows, first 4998 and count 5,
// only 2 rows go. The vector is padded back to its old size, so views get a dataChanged from first
// to the end rather than row-removal signals.
void TextGrid::deleteRows(int first, int count) {
    if (first < 1 || first > dataRows() || count < 1) return;
    count = std::min(count, dataRows() - first + 1);
    // The grid keeps its size: the rows below move up and empty rows fill the end.
    rows_.erase(rows_.begin() + (first - 1), rows_.begin() + (first - 1 + count));
    rows_.resize(rows_.size() + count);
    rowsChanged(first, dataRows());
}

// Scans from the bottom up, so the cost grows with the number of empty rows below the last filled
// one.
int TextGrid::lastFilledRow() const {
    for (int r = dataRows(); r >= 1; --r)
        for (const QString& s : rows_[r - 1])
            if (!s.isEmpty()) return r;
    return 0;
}

// Cells outside the grid come back empty, so a rectangle past the end still yields its tabs and
// line feeds.
QString TextGrid::copyText(int top, int left, int bottom, int right) const {
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        QStringList cells;
        for (int c = left; c <= right; ++c)
            cells.append(cell(r, c));
        lines.append(cells.join(u'\t'));
    }
    return lines.join(u'\n');
}

// For example, "a\tb\r\nc\r\n" becomes the lines "a\tb" and "c" and writes 2 rows. Only one
// trailing empty line is dropped, so a lone "\n" still writes one empty row. Pasting "a\tb" at
// column 1 keeps only "a".
int TextGrid::pasteText(int row, int col, const QString& text) {
    if (row < 1 || col < 0 || col >= kColumns || text.isEmpty()) return 0;
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normal.split(u'\n');
    // A text copied from a grid ends with a line feed; it makes no row of its own.
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    growTo(row + static_cast<int>(lines.size()) - 1);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        for (int c = 0; c < cells.size() && col + c < kColumns; ++c)
            rows_[row - 1 + i][col + c] = cells[c];
    }
    rowsChanged(row, row + static_cast<int>(lines.size()) - 1);
    return static_cast<int>(lines.size());
}

// Occurrences are counted with the same case rule before replacing, so the result is the number of
// matches, not of changed rows. The row range is clipped and never grows the grid. Views are
// notified only when something changed.
int TextGrid::replaceAll(const QString& find, const QString& replace, Qt::CaseSensitivity cs, int first,
                         int last, int col) {
    if (find.isEmpty() || col < 0 || col >= kColumns) return 0;
    first = std::max(first, 1);
    last = std::min(last, dataRows());
    int count = 0;
    for (int r = first; r <= last; ++r) {
        QString& s = rows_[r - 1][col];
        const int n = static_cast<int>(s.count(find, cs));
        if (n == 0) continue;
        s.replace(find, replace, cs);
        count += n;
    }
    if (count > 0) rowsChanged(first, last);
    return count;
}

int TextGrid::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : dataRows();
}

int TextGrid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant TextGrid::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return cell(index.row() + 1, index.column());
}

QVariant TextGrid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return title(section);
    return section + 1;
}

Qt::ItemFlags TextGrid::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void TextGrid::growTo(int rows) {
    if (rows <= dataRows()) return;
    // Announces the new rows as model rows dataRows() to rows - 1, before the vector is resized.
    beginInsertRows(QModelIndex(), dataRows(), rows - 1);
    rows_.resize(rows);
    endInsertRows();
}

// Converts 1-based grid rows to model rows and marks both columns as changed.
void TextGrid::rowsChanged(int first, int last) {
    if (first > last) return;
    emit dataChanged(index(first - 1, 0), index(last - 1, kColumns - 1), {Qt::DisplayRole});
}

#include "moc_textgrid.cpp" // moc's code for textgrid.h, compiled with this file
