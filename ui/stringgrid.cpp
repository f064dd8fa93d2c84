#include "ui/stringgrid.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// Light enough to read black text on, red enough to be seen beside white.
const QColor ProblemTint(255, 205, 205);
// The current cell's highlight when it has a problem: the tint stays in view.
const QColor ProblemHighlight(196, 40, 48);

} // namespace

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(StringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        Q_UNUSED(option);
        // Which cell it edits, for the end of the edit.
        editor->setProperty("cell", QPoint(index.column(), index.row()));
        // The cell follows the editor at every change, so whoever reads the
        // cells while the user types sees what is on the screen.
        connect(editor, &QLineEdit::textEdited, this, [this, editor] {
            if (editor->isVisible())
                Q_EMIT const_cast<GridDelegate *>(this)->commitData(editor);
        });
        return editor;
    }

    // The view installs the delegate as the editor's event filter and keeps it
    // first, so the editor's keys are seen here.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *editor = qobject_cast<QLineEdit *>(watched);
        if (editor && event->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            if (StringGrid::ProducesCharacter(ke))
                Q_EMIT m_grid->KeyPress(ke);
            if (ke->key() == Qt::Key_Escape) {
                // Escape gives the cell back the value it had before this edit.
                editor->setText(editor->property("original").toString());
                Q_EMIT commitData(editor);
            }
        } else if (editor && event->type() == QEvent::KeyRelease) {
            // Taken here so that it does not travel on to the grid and count twice.
            Q_EMIT m_grid->KeyUp(static_cast<QKeyEvent *>(event));
            return true;
        } else if (editor && event->type() == QEvent::FocusOut
                   && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason) {
            // The window lost the activation (a message box came up, say):
            // the edit goes on when it comes back, instead of the next key
            // starting a new one over the cell's text.
            return false;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (line->text() != text)
            line->setText(text);
        // Live commits call this again; the value to go back to is the first.
        if (!line->property("original").isValid())
            line->setProperty("original", text);
        // The editor covers the cell: it shows the cell's tint and tooltip.
        const QVariant tint = index.data(Qt::BackgroundRole);
        QPalette palette = line->palette();
        palette.setBrush(QPalette::Base, tint.isValid() ? tint.value<QBrush>() : m_grid->palette().base());
        line->setPalette(palette);
        line->setToolTip(index.data(Qt::ToolTipRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(editor);
        QString text = line->text();
        if (m_grid->valueFilter) {
            const QString filtered = m_grid->valueFilter(text);
            if (filtered != text) {
                const int pos = line->cursorPosition();
                line->setText(filtered);
                line->setCursorPosition(int(std::min<qsizetype>(pos, filtered.size())));
                text = filtered;
            }
        }
        if (model->data(index, Qt::EditRole).toString() != text)
            model->setData(index, text, Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &) const override
    {
        editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
    }

protected:
    // The style lays out a cell's whole text to elide it, at every paint: a
    // value of a million characters (a journal file made by hand) would hold
    // the window up for seconds. The widest cell shows a few dozen.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        constexpr qsizetype Shown = 1000;
        if (option->text.size() > Shown)
            option->text.truncate(option->text.at(Shown - 1).isHighSurrogate() ? Shown - 1 : Shown);
        // The highlighted row (a found entry) keeps the active colours while
        // another control, the find bar, has the focus: the inactive ones are
        // light grey on white in the Windows style.
        for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
            option->palette.setBrush(QPalette::Inactive, role, option->palette.brush(QPalette::Active, role));
        if (option->backgroundBrush.color() == ProblemTint)
            option->palette.setColor(QPalette::Highlight, ProblemHighlight);
    }

private:
    StringGrid *m_grid;
};

StringGrid::StringGrid(QWidget *parent) : QTableWidget(parent)
{
    setItemDelegate(new GridDelegate(this));
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (row >= 0 && col >= 0)
            Q_EMIT CellClick(false);
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int, int col) {
        if (col >= m_fixedCols)
            Q_EMIT CellClick(true);
    });
    // The fixed row is part of the grid: a double click on it counts too.
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this] { Q_EMIT DblClick(); });
    SetDefaultRowHeight(m_rowHeight);
    SetOptions(m_options);
    syncShape();
}

QTableWidgetItem *StringGrid::cellItem(int col, int row, bool create)
{
    if (col < 0 || col >= m_colCount || row < 0 || row >= m_rowCount)
        return nullptr;
    if (row < m_fixedRows) {
        QTableWidgetItem *h = horizontalHeaderItem(col);
        if (!h && create) {
            h = new QTableWidgetItem;
            setHorizontalHeaderItem(col, h);
        }
        return h;
    }
    const int r = row - m_fixedRows;
    QTableWidgetItem *it = item(r, col);
    if (!it && create) {
        it = new QTableWidgetItem;
        setItem(r, col, it);
        if (col < m_fixedCols)
            styleFixedCell(col, row);
    }
    return it;
}

QString StringGrid::Cells(int col, int row) const
{
    auto *self = const_cast<StringGrid *>(this);
    const QTableWidgetItem *it = self->cellItem(col, row, false);
    return it ? it->text() : QString();
}

void StringGrid::SetCells(int col, int row, const QString &text)
{
    QTableWidgetItem *existing = cellItem(col, row, false);
    if (!existing && text.isEmpty() && col >= m_fixedCols)
        return;
    if (QTableWidgetItem *it = cellItem(col, row, true))
        it->setText(text);
}

void StringGrid::SetCellProblem(int col, int row, const QString &reason)
{
    QTableWidgetItem *it = cellItem(col, row, !reason.isEmpty());
    if (!it || it->toolTip() == reason)
        return;
    const QString old = it->toolTip();
    it->setToolTip(reason);
    it->setData(Qt::BackgroundRole, reason.isEmpty() ? QVariant() : QVariant(QBrush(ProblemTint)));
    // A tooltip up with the old reason follows at once, not when it times out.
    if (!old.isEmpty() && QToolTip::isVisible() && QToolTip::text() == old) {
        if (reason.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(QCursor::pos(), reason);
    }
}

void StringGrid::styleFixedCell(int col, int row)
{
    QTableWidgetItem *it = cellItem(col, row, true);
    if (!it || row < m_fixedRows)
        return;
    it->setFlags(Qt::NoItemFlags);
    it->setBackground(palette().button());
    it->setForeground(palette().buttonText());
}

void StringGrid::syncShape()
{
    if (columnCount() != m_colCount)
        SetColOrder({});
    setColumnCount(m_colCount);
    setRowCount(std::max(0, m_rowCount - m_fixedRows));
    horizontalHeader()->setVisible(m_fixedRows > 0);
    horizontalHeader()->setFixedHeight(m_rowHeight + 1);
    for (int r = m_fixedRows; r < m_rowCount; ++r) {
        for (int c = 0; c < m_colCount; ++c) {
            QTableWidgetItem *it = cellItem(c, r, c < m_fixedCols);
            if (!it)
                continue;
            if (c < m_fixedCols) {
                styleFixedCell(c, r);
            } else if (it->flags() == Qt::NoItemFlags) {
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
                it->setData(Qt::BackgroundRole, QVariant());
                it->setData(Qt::ForegroundRole, QVariant());
            }
        }
    }
}

void StringGrid::SetRowCount(int n)
{
    m_rowCount = std::max(0, n);
    syncShape();
}

void StringGrid::SetColCount(int n)
{
    m_colCount = std::max(0, n);
    syncShape();
}

void StringGrid::SetFixedRows(int n)
{
    const int fixed = std::clamp(n, 0, 1);
    if (fixed == m_fixedRows)
        return;
    m_fixedRows = fixed;
    syncShape();
    initializeCurrent();
}

void StringGrid::SetFixedCols(int n)
{
    const int fixed = std::max(0, n);
    if (fixed == m_fixedCols)
        return;
    m_fixedCols = fixed;
    syncShape();
    initializeCurrent();
}

void StringGrid::initializeCurrent()
{
    // Never a fixed cell: the keyboard works on the grid as soon as it has the focus.
    if (m_fixedCols < m_colCount && m_fixedRows < m_rowCount)
        SetCurrent(m_fixedCols, m_fixedRows);
    scrollToTop();
    horizontalScrollBar()->setValue(0);
}

void StringGrid::SetDefaultRowHeight(int h)
{
    m_rowHeight = std::max(1, h);
    // Each row takes its height plus the one-pixel grid line below it.
    verticalHeader()->setDefaultSectionSize(m_rowHeight + 1);
    horizontalHeader()->setFixedHeight(m_rowHeight + 1);
}

int StringGrid::ColWidths(int col) const { return columnWidth(col); }

void StringGrid::SetColWidths(int col, int w) { setColumnWidth(col, w); }

void StringGrid::SetOptions(unsigned options)
{
    m_options = options;
    setShowGrid((options & (VertLine | HorzLine)) != 0);
    setSelectionBehavior((options & RowSelect) ? QAbstractItemView::SelectRows
                                               : QAbstractItemView::SelectItems);
    setSelectionMode((options & MultiSelect) ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
    if (options & Editing)
        setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                        | QAbstractItemView::DoubleClicked);
    else
        setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void StringGrid::SetColOrder(const QList<int> &cols)
{
    // The columns not named follow in their own order.
    QHeaderView *h = horizontalHeader();
    QList<int> order;
    for (const int c : cols)
        if (c >= 0 && c < h->count() && !order.contains(c))
            order << c;
    for (int c = 0; c < h->count(); ++c)
        if (!order.contains(c))
            order << c;
    for (int visual = 0; visual < int(order.size()); ++visual)
        if (h->visualIndex(order.at(visual)) != visual)
            h->moveSection(h->visualIndex(order.at(visual)), visual);
}

int StringGrid::Row() const
{
    const int r = currentRow();
    return r < 0 ? -1 : r + m_fixedRows;
}

int StringGrid::Col() const { return currentColumn(); }

void StringGrid::SetCurrent(int col, int row) { setCurrentCell(row - m_fixedRows, col); }

bool StringGrid::ProducesCharacter(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        return !e->text().isEmpty() && e->text() != QStringLiteral("\x7f");
    }
}

void StringGrid::keyPressEvent(QKeyEvent *e)
{
    if (ProducesCharacter(e))
        Q_EMIT KeyPress(e);
    // Enter opens the current cell's editor, as F2 does; inside the editor it
    // closes it (the delegate's part).
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (m_options & Editing) && state() != EditingState && currentIndex().isValid()
        && (currentIndex().flags() & Qt::ItemIsEditable)) {
        edit(currentIndex());
        return;
    }
    QTableWidget::keyPressEvent(e);
}

void StringGrid::EndEdit()
{
    if (state() != EditingState)
        return;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return;
    m_quietEnd = true;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_quietEnd = false;
}

void StringGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const QVariant cell = editor ? editor->property("cell") : QVariant();
    const QPoint at = cell.toPoint();
    const bool told = !m_quietEnd && cell.isValid();
    // The editor ends a Tab or Backtab by asking for the next or previous
    // cell: end the edit there and leave the grid instead, as Tab does from
    // the grid itself. So no key goes on into a cell the user did not choose,
    // such as the one under the status selector.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
    } else {
        QTableWidget::closeEditor(editor, hint);
    }
    if (told)
        Q_EMIT EditEnded(at.x(), at.y() + m_fixedRows);
}

void StringGrid::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    wholeTopRow();
}

void StringGrid::updateGeometries()
{
    QTableWidget::updateGeometries();
    wholeTopRow();
}

void StringGrid::wholeTopRow()
{
    // Scrolled to its end, the view lines the last row up with the bottom edge
    // and cuts the top one under the header. A grid shows whole rows from the
    // top; what is left at the bottom stays blank.
    const int top = verticalHeader()->logicalIndex(verticalScrollBar()->value());
    if (top < 0)
        return;
    const int offset = verticalHeader()->sectionPosition(top);
    if (verticalHeader()->offset() == offset)
        return;
    verticalHeader()->setOffset(offset);
    viewport()->update();
    updateEditorGeometries();
}

bool StringGrid::focusNextPrevChild(bool next)
{
    // Down or up a row while there is one; the editor's Tab ends its edit first.
    const int row = currentRow() + (next ? 1 : -1);
    if ((m_options & Tabs) && hasFocus() && state() != EditingState && currentIndex().isValid() && row >= 0
        && row < rowCount()) {
        setCurrentCell(row, currentColumn());
        return true;
    }
    return QTableWidget::focusNextPrevChild(next);
}

void StringGrid::focusInEvent(QFocusEvent *e)
{
    // Tabbed into, the grid starts at the top; tabbed back into, at the bottom.
    if ((m_options & Tabs) && currentIndex().isValid() && rowCount() > 0) {
        if (e->reason() == Qt::TabFocusReason)
            setCurrentCell(0, currentColumn());
        else if (e->reason() == Qt::BacktabFocusReason)
            setCurrentCell(rowCount() - 1, currentColumn());
    }
    QTableWidget::focusInEvent(e);
}

void StringGrid::keyReleaseEvent(QKeyEvent *e)
{
    QTableWidget::keyReleaseEvent(e);
    Q_EMIT KeyUp(e);
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTableWidget::mouseDoubleClickEvent(e);
    Q_EMIT DblClick();
}
