/*
 * Turns payments into an A4 PDF held in memory. EntryPages copies journal entries into a page
 * list; DrawPdf opens one PdfBook, adds the pages in order and takes the bytes only after the last
 * one. A book is used in one order: isOpen, addPage for each payment, then finish.
 */
#include "cli/pages.h"

#include <QPageLayout>
#include <QPageSize>

#include "cli/progress.h"
#include "core/page.h"
#include "render/page.h"

QList<Page> EntryPages(const JournalTable &table, const QList<int> &entries, const PaymentInput &options)
{
    QList<Page> pages;
    pages.reserve(entries.size());
    for (const int n : entries) {
        Page page{QStringLiteral("entry %1").arg(n), options};
        // Entries count from 1 and the table from 0, so entry 12 is table[11]; the numbers must
        // lie between 1 and the table's size.
        const JournalEntry &e = table[size_t(n - 1)];
        // Column 0 of the entry is passed over: field i comes from column i + 1.
        for (size_t i = 0; i < fields::Count; ++i)
            page.input.values[i] = e.s[i + 1];
        pages << page;
    }
    return pages;
}

PdfBook::PdfBook(const PageOptions &options) : m_options(options), m_writer(&m_buffer)
{
    m_buffer.open(QIODevice::WriteOnly);
    m_writer.setResolution(m_options.dpi);
    m_writer.setTitle(QString::fromLatin1(PrintJobTitle));
    m_writer.setCreator(QStringLiteral("pd4sb-render"));
    m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    // The canvas exists only when the painter started, the same condition isOpen reports.
    if (m_painter.begin(&m_writer))
        m_canvas.emplace(m_painter);
}

PdfBook::~PdfBook()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool PdfBook::addPage(const PaymentInput &input)
{
    Q_ASSERT(isOpen());
    // The writer already stands on a first page once painting begins, so only later payments ask
    // for a new one.
    if (m_pages++ > 0)
        m_writer.newPage();
    return DrawPrintedPage(*m_canvas, input, m_options.dpi, m_options.dpi);
}

QByteArray PdfBook::finish()
{
    // The canvas draws through the painter, so it goes before the painter ends.
    m_canvas.reset();
    m_painter.end();
    return m_buffer.data();
}

PdfOutcome DrawPdf(const QList<Page> &pages, const PageOptions &options)
{
    PdfOutcome outcome;
    PdfBook book(options);
    outcome.started = book.isOpen();
    if (!outcome.started)
        return outcome;
    BatchProgress progress(int(pages.size()));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        progress.starting(int(i + 1));
        if (!book.addPage(pages[i].input)) {
            // The index counts from 0, unlike the progress line; bytes stay empty.
            outcome.failed = i;
            return outcome;
        }
    }
    outcome.bytes = book.finish();
    return outcome;
}
