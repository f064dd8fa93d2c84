#pragma once
// A string grid: cells addressed (column, row), fixed rows and columns,
// row height, column widths, an option set and the current cell.
// A fixed row is shown as the header so that it stays in view when the
// table scrolls; fixed columns are drawn in the button face and take no focus.
// Tab leaves the grid, also from an open editor; with the option Tabs it
// first goes down the rows, Shift+Tab up, and leaves past the last (first).

#include <QTableWidget>

#include <functional>

class QKeyEvent;
class QLineEdit;

class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    enum Option : unsigned {
        FixedVertLine = 1u << 0,
        FixedHorzLine = 1u << 1,
        VertLine = 1u << 2,
        HorzLine = 1u << 3,
        // Whole rows, several at once: Shift and Ctrl with clicks and arrows, Ctrl+A.
        MultiSelect = 1u << 4,
        // The bits between are options this program never turns on.
        Editing = 1u << 10,
        Tabs = 1u << 11,
        RowSelect = 1u << 12,
    };

    explicit StringGrid(QWidget *parent = nullptr);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);

    int RowCount() const { return m_rowCount; }
    void SetRowCount(int n);
    int ColCount() const { return m_colCount; }
    void SetColCount(int n);
    // A change of the fixed rows or columns makes the first cell after them
    // current and scrolls the grid to its top-left corner.
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int n); // 0 or 1
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int n);
    int DefaultRowHeight() const { return m_rowHeight; }
    void SetDefaultRowHeight(int h);
    int ColWidths(int col) const;
    void SetColWidths(int col, int w);
    unsigned Options() const { return m_options; }
    void SetOptions(unsigned options);
    // The columns in the order shown, by their numbers; the cells keep their
    // numbers. A change of the column count shows them in their own order.
    void SetColOrder(const QList<int> &cols);

    // Current cell, in grid coordinates (fixed rows and columns counted).
    int Row() const;
    int Col() const;
    void SetCurrent(int col, int row);

    // Tints the cell light red with the reason as its tooltip, also in the open
    // editor; an empty reason takes both away. The text stays as it is.
    void SetCellProblem(int col, int row, const QString &reason);

    // Ends an edit in progress as a command needs it: the editor's text is
    // in the cell and the editor closed. Nothing is told (no EditEnded).
    void EndEdit();
    // The cell editor is open (at the current cell).
    bool EditorOpen() const { return state() == EditingState; }

    // Applied to every value the user types or pastes before it reaches a cell.
    std::function<QString(const QString &)> valueFilter;

    // True for keys that produce a character: letters, digits, punctuation,
    // Backspace, Enter and Escape; arrows, Delete, Tab and function keys do not.
    static bool ProducesCharacter(const QKeyEvent *e);

Q_SIGNALS:
    // A value cell clicked (also the current one; byMouse) or the current
    // cell moved.
    void CellClick(bool byMouse);
    void KeyPress(QKeyEvent *e);
    void KeyUp(QKeyEvent *e);
    // Anywhere on the grid: a cell, the fixed row, the blank below the last row.
    void DblClick();
    // The user ended an edit of the cell at (col, row): Enter, Tab, Escape or
    // a click elsewhere closed its editor.
    void EditEnded(int col, int row);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void syncShape();
    void initializeCurrent();
    void wholeTopRow();
    void styleFixedCell(int col, int row);
    QTableWidgetItem *cellItem(int col, int row, bool create);

    int m_rowCount = 5;
    int m_colCount = 5;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    int m_rowHeight = 18;
    unsigned m_options = FixedVertLine | FixedHorzLine | VertLine | HorzLine;
    bool m_quietEnd = false;
};
