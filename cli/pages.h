#pragma once
// The pages pd4sb-render draws: A4 pages of a PDF, each drawn as the print
// command prints one payment.

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QPainter>
#include <QPdfWriter>

#include <optional>

#include "core/journal.h"
#include "core/payment.h"
#include "render/qpaintercanvas.h"

// One page to draw: the payment, and how a message names it.
struct Page {
    QString name; // "entry 12"; empty when the values are not from a journal
    PaymentInput input;
};

// The pages of the journal's entries (counted from 1) in the order given,
// with the font, size and logo of `options`.
QList<Page> EntryPages(const JournalTable &table, const QList<int> &entries, const PaymentInput &options);

struct PageOptions {
    int dpi = 600;
};

// The writer, the painter and the canvas are set up once for all pages: a
// batch of a thousand entries costs a thousand pages and no more.
class PdfBook {
public:
    explicit PdfBook(const PageOptions &options);
    ~PdfBook();
    PdfBook(const PdfBook &) = delete;
    PdfBook &operator=(const PdfBook &) = delete;

    // False when the PDF could not be started.
    bool isOpen() const { return m_painter.isActive(); }

    // Every page of every PDF, one entry or many, is drawn here, so what
    // changes a page applies to all of them. False when the amount is
    // malformed: the page then holds the form up to the amount. Only on an
    // open book.
    bool addPage(const PaymentInput &input);

    // Ends the document and returns its bytes.
    QByteArray finish();

private:
    PageOptions m_options;
    QBuffer m_buffer;
    QPdfWriter m_writer;
    QPainter m_painter;
    std::optional<QPainterCanvas> m_canvas;
    int m_pages = 0;
};

struct PdfOutcome {
    QByteArray bytes;      // empty unless every page was drawn
    bool started = false;  // false when the PDF could not be started
    qsizetype failed = -1; // the page whose amount is malformed
};

// One page per payment, in order, with the batch's progress on a terminal;
// the first page that cannot be drawn ends the document unwritten.
PdfOutcome DrawPdf(const QList<Page> &pages, const PageOptions &options);
