// A grid of two text columns (row number and path) as a table model, addressed by 1-based grid rows.
#pragma once

#include <array>

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>

// Grid row 0 holds the column titles (the model's header); grid rows 1 to rowCount() are the data
// rows, model row r being grid row r + 1. The grid grows when text is put beyond its last row.
// Owned by the window's logic; views only show it.
class TextGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 2;
    // The data rows a new grid offers (5000 rows with the title row).
    static constexpr int kDefaultRows = 4999;

    explicit TextGrid(QObject* parent = nullptr);

    void setTitles(const QString& first, const QString& second);
    QString title(int col) const;

    int dataRows() const { return static_cast<int>(rows_.size()); }
    // The empty text outside the grid.
    QString cell(int row, int col) const;
    // Grows the grid for a row beyond its end; col must be 0 or 1.
    void setCell(int row, int col, const QString& text);
    // Empties both columns of rows first to last (clipped to the grid).
    void clearRows(int first, int last);
    // Removes count rows from first on; the rows below move up and empty rows fill the end.
    void deleteRows(int first, int count);
    // The last row with a non-empty cell; 0 when the grid is empty.
    int lastFilledRow() const;

    // The cells of the rectangle as text: cells joined by tabs, rows by line feeds.
    QString copyText(int top, int left, int bottom, int right) const;
    // Puts text (lines of tab-separated cells, "\r\n" or "\n") into the grid from (row, col) on;
    // cells beyond the second column are dropped. Returns the number of rows written.
    int pasteText(int row, int col, const QString& text);

    // Replaces every occurrence of find by replace in column col of rows first to last; returns the
    // number of replaced occurrences.
    int replaceAll(const QString& find, const QString& replace, Qt::CaseSensitivity cs, int first, int last,
                   int col);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    using Row = std::array<QString, kColumns>;
    void growTo(int rows);
    void rowsChanged(int first, int last);

    QVector<Row> rows_;
    QString titles_[kColumns];
};
