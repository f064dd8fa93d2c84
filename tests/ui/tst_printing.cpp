// Printing: the dialog's answer, the scale and pen factor from the printer's
// resolution, the job on a real CUPS queue, and the amount refused up front.

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>
#include <cups/cups.h>

#include "core/fields.h"
#include "render/proc.h"
#include "tests/support/boxwatcher.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/qrdecode.h"
#include "tests/support/qrpayments.h"
#include "tests/support/strict.h"
#include "tests/support/typing.h"
#include "tests/support/windows.h"
#include "ui/printing.h"
#include "ui/stringgrid.h"

namespace {

// Stands in for the print dialog: answers at once with the printer set up.
class ScriptedSetup : public PrintSetup {
public:
    bool confirm = true;
    std::function<void(QPrinter &)> configure;
    int shown = 0;
    bool Execute(QPrinter &printer, QWidget *) override
    {
        ++shown;
        if (confirm && configure)
            configure(printer);
        return confirm;
    }
};

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Sets the print dialog's printer to a CUPS queue.
std::function<void(QPrinter &)> ToQueue(const QString &queue)
{
    return [queue](QPrinter &p) {
        p.setOutputFileName(QString());
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setPrinterName(queue);
    };
}

void fill(StringGrid *SG)
{
    SG->SetCells(1, fields::Recipient, QStringLiteral("УФК по г. Москве"));
    SG->SetCells(1, fields::Payer, QStringLiteral("Иванов Иван Иванович"));
    SG->SetCells(1, fields::Amount, QStringLiteral("1234,5"));
    SG->SetCells(1, fields::Kbk, QStringLiteral("18210102010011000110"));
}

// The newest job this user has on the queue, in any state; 0 for none.
int LastJob(const QString &queue)
{
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 1, CUPS_WHICHJOBS_ALL);
    int last = 0;
    for (int i = 0; i < n; ++i)
        last = std::max(last, jobs[i].id);
    cupsFreeJobs(n, jobs);
    return last;
}

// A job as the queue lists it; the title is copied, since the list's own
// strings go with the list.
struct Job {
    int id = 0;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    QString title;
};

// The queue's jobs, newest last.
QList<Job> Jobs(const QString &queue)
{
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 1, CUPS_WHICHJOBS_ALL);
    QList<Job> out;
    for (int i = 0; i < n; ++i)
        out.append({jobs[i].id, jobs[i].state, QString::fromUtf8(jobs[i].title)});
    cupsFreeJobs(n, jobs);
    std::sort(out.begin(), out.end(), [](const Job &a, const Job &b) { return a.id < b.id; });
    return out;
}

// The jobs on the queue after job `after`, once there is one and each has
// ended; empty when that does not come before the deadline.
QList<Job> EndedJobs(const QString &queue, int after, const QDeadlineTimer &deadline)
{
    QList<Job> ended;
    const bool done = QTest::qWaitFor(
        [&] {
            ended.clear();
            for (const Job &j : Jobs(queue)) {
                if (j.id <= after)
                    continue;
                if (j.state < IPP_JSTATE_CANCELED)
                    return false;
                ended << j;
            }
            return !ended.isEmpty();
        },
        int(deadline.remainingTime()));
    return done ? ended : QList<Job>();
}

// The file cups-pdf writes for a job ("<title>-job_<id>.pdf") once it is
// whole: it ends with the PDF's end marker, and its size holds from one
// look to the next. Empty when that does not come before the deadline.
QString WholePdfOfJob(int id, const QDeadlineTimer &deadline)
{
    const QString pattern = QStringLiteral("*-job_%1.pdf").arg(id);
    QString file;
    qint64 seen = -1;
    const bool whole = QTest::qWaitFor(
        [&] {
            if (file.isEmpty()) {
                QDirIterator it(QDir::homePath() + QStringLiteral("/PDF"), {pattern}, QDir::Files);
                if (!it.hasNext())
                    return false;
                file = it.next();
            }
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            const qint64 size = f.size();
            const bool steady = size == seen;
            seen = size;
            if (!steady || !f.seek(std::max<qint64>(0, size - 64)))
                return false;
            return f.readAll().trimmed().endsWith("%%EOF");
        },
        int(deadline.remainingTime()));
    return whole ? file : QString();
}

// The PDF that cups-pdf wrote for the job printed on the queue after job
// `before`, once that job has completed; empty when there is none in time.
QString PrintedPdf(const QString &queue, int before)
{
    const QDeadlineTimer deadline(60000);
    int id = 0;
    for (const Job &j : EndedJobs(queue, before, deadline))
        if (j.state == IPP_JSTATE_COMPLETED)
            id = j.id;
    return id ? WholePdfOfJob(id, deadline) : QString();
}

// The first dark pixel met going right along rows y0..y1 and going down
// along columns x0..x1: the frame's left and top edges on a rendered page.
QPoint FrameCorner(const QImage &page, int x0, int x1, int y0, int y1)
{
    QPoint corner(-1, -1);
    for (int x = 0; x < page.width() && corner.x() < 0; ++x)
        for (int y = y0; y <= y1 && corner.x() < 0; ++y)
            if (qGray(page.pixel(x, y)) < 128)
                corner.setX(x);
    for (int y = 0; y < page.height() && corner.y() < 0; ++y)
        for (int x = x0; x <= x1 && corner.y() < 0; ++x)
            if (qGray(page.pixel(x, y)) < 128)
                corner.setY(y);
    return corner;
}

// The pages cups-pdf wrote, once whole, for the jobs after `after`: the
// print command's own, and any other that reached the queue meanwhile.
QStringList PrintedPdfs(const QString &queue, int after)
{
    const QDeadlineTimer deadline(60000);
    QStringList files;
    for (const Job &j : EndedJobs(queue, after, deadline)) {
        const QString file = j.state == IPP_JSTATE_COMPLETED ? WholePdfOfJob(j.id, deadline) : QString();
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cancelledDialogPrintsNothing();
    void pdfAt600Dpi();
    void previewKeepsItsOwnFactorAfterPrint();
    void malformedAmountBeginsNoJob();
    void realQueue();
    void placedOnTheSheet_data();
    void placedOnTheSheet();
    void printDialogOffersOneSheet();
    void refusedJobIsReported();
    void realQueueCarriesTheCode_data();
    void realQueueCarriesTheCode();

private:
    // The dialog's answer: this CUPS queue, as the program prints on it.
    void useQueue(const QString &queue);
    std::unique_ptr<FakeDialogs> m_dlg;
    std::unique_ptr<Windows> m_w;
    ScriptedSetup m_setup;
    QTemporaryDir m_out;
};

void TestPrinting::init()
{
    FailOnUnexpectedWarnings();
    m_dlg = std::make_unique<FakeDialogs>();
    m_w = std::make_unique<Windows>();
    m_setup = ScriptedSetup{};
    Form1->PrintDialog1 = &m_setup;
    fill(Form1->SG);
}

void TestPrinting::useQueue(const QString &queue)
{
    m_setup.configure = [queue](QPrinter &p) {
        p.setOutputFileName(QString());
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setPrinterName(queue);
    };
}

void TestPrinting::cleanup()
{
    m_w.reset();
    m_dlg.reset();
}

void TestPrinting::cancelledDialogPrintsNothing()
{
    SetPenFactor(96);
    const QString file = m_out.filePath(QStringLiteral("cancel.pdf"));
    m_setup.confirm = false;
    m_setup.configure = [&](QPrinter &p) { p.setOutputFileName(file); };
    Form1->bprintClick();
    QCOMPARE(m_setup.shown, 1);
    QCOMPARE(int(PenFactor), 1);
    QVERIFY(!QFile::exists(file));
    QVERIFY(m_dlg->messages.isEmpty());
    QVERIFY(m_dlg->errors.isEmpty());
}

void TestPrinting::pdfAt600Dpi()
{
    const QString file = m_out.filePath(QStringLiteral("form.pdf"));
    m_setup.configure = [&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        p.setResolution(600);
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageMargins(QMarginsF(0, 0, 0, 0));
    };
    Form1->bprintClick();
    QVERIFY(m_dlg->errors.isEmpty());
    QVERIFY(m_dlg->messages.isEmpty());
    QCOMPARE(int(PenFactor), 4);
    QVERIFY(QFile::exists(file));

    // The page at 600 dpi: the form's corner 119 pixels in, so the heading
    // "Извещение" starts at 119 + ceil(14 mm × s) = 450 pixels, 54 pt.
    const QString bbox =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Извещение<"));
    const auto m = word.match(bbox);
    QVERIFY2(m.hasMatch(), qPrintable(bbox.left(2000)));
    QVERIFY(qAbs(m.captured(1).toDouble() - 450 * 72.0 / 600) < 1.5);

    // The vertical divider: 2 × PenFactor = 8 pixels wide around x = 119 + 1153.
    const QString png = m_out.filePath(QStringLiteral("page"));
    // Only the strip around the divider, to keep the picture small.
    const int x0 = 1200, y0 = 1000;
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"), QStringLiteral("-x"),
         QString::number(x0), QStringLiteral("-y"), QString::number(y0), QStringLiteral("-W"),
         QStringLiteral("150"), QStringLiteral("-H"), QStringLiteral("300"), QStringLiteral("-aa"),
         QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
         QStringLiteral("-singlefile"), QStringLiteral("-png"), file, png});
    const QImage page(png + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    const int y = 119 + 1000 - y0; // inside the notice, below the headings
    int dark = 0;
    for (int x = 1272 - 12 - x0; x <= 1272 + 12 - x0; ++x)
        dark += qGray(page.pixel(x, y)) < 128;
    QCOMPARE(dark, 8);
}

void TestPrinting::previewKeepsItsOwnFactorAfterPrint()
{
    Form1->bpreview->click();
    const QString file = m_out.filePath(QStringLiteral("again.pdf"));
    m_setup.configure = [&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        p.setResolution(600);
    };
    Form1->bprintClick();
    QCOMPARE(int(PenFactor), 4);
    Form1->SG->setFocus();
    Form1->SG->SetCurrent(1, 0);
    QTest::keyClick(Form1->SG, Qt::Key_End);
    QCOMPARE(int(PenFactor), 1);
}

void TestPrinting::malformedAmountBeginsNoJob()
{
    SetPenFactor(300);
    Form1->SG->SetCells(1, fields::Amount, QStringLiteral("1.5"));
    const QString file = m_out.filePath(QStringLiteral("bad.pdf"));
    m_setup.configure = [&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
    };
    Form1->bprintClick();
    QCOMPARE(m_dlg->messages, QStringList{QStringLiteral("Неверный формат суммы")});
    QCOMPARE(m_setup.shown, 0);
    QVERIFY(!QFile::exists(file));
    QCOMPARE(int(PenFactor), 2);
}

void TestPrinting::realQueue()
{
    const QString queue = QStringLiteral(PD4SB_TEST_QUEUE);
    if (QPrinterInfo::printerInfo(queue).isNull())
        QFAIL("the CUPS queue is missing: scripts/cups.sh sets it up");

    const int before = LastJob(queue);
    useQueue(queue);
    Form1->bprintClick();
    QVERIFY(m_dlg->errors.isEmpty());

    // The queue lists one new job under the program's title, and it completes.
    const QDeadlineTimer deadline(60000);
    const QList<Job> jobs = EndedJobs(queue, before, deadline);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].title, QStringLiteral("Tarvel: Quillo"));
    QCOMPARE(jobs[0].state, IPP_JSTATE_COMPLETED);

    // cups-pdf wrote the page: one page with both halves' values and the mark.
    const QString pdf = WholePdfOfJob(jobs[0].id, deadline);
    QVERIFY2(!pdf.isEmpty(), "no whole PDF from cups-pdf");
    QVERIFY(
        run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    // The queue's filters may split a run of glyphs: compare without spaces.
    QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    QCOMPARE(text.count(QStringLiteral("ИвановИванИванович")), 2);
    QVERIFY(text.contains(QStringLiteral("18210102010011000110")));
    QCOMPARE(text.count(QStringLiteral("1234")), 2);
    QVERIFY(text.contains(QStringLiteral("Tarvel")));
    QFile::remove(pdf);
}

void TestPrinting::placedOnTheSheet_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<int>("dpi");       // the queue's own, in CUPS
    QTest::addColumn<double>("leftMm"); // its unprintable margins
    QTest::addColumn<double>("topMm");
    QTest::newRow("no unprintable margin, 300 dpi") << QStringLiteral(PD4SB_TEST_QUEUE) << 300 << 0.0 << 0.0;
    QTest::newRow("a margin, 600 dpi")
        << QStringLiteral(PD4SB_MARGINS_QUEUE) << 600 << 18 * 25.4 / 72 << 36 * 25.4 / 72;
}

void TestPrinting::placedOnTheSheet()
{
    QFETCH(QString, queue);
    QFETCH(int, dpi);
    QFETCH(double, leftMm);
    QFETCH(double, topMm);
    if (QPrinterInfo::printerInfo(queue).isNull())
        QFAIL("the CUPS queue is missing: scripts/cups.sh sets it up");
    const int before = LastJob(queue);
    useQueue(queue);
    Form1->bprintClick();
    QVERIFY(m_dlg->errors.isEmpty());
    QCOMPARE(Printer().resolution(), dpi);
    QCOMPARE(int(PenFactor), dpi >= 600 ? 4 : 2);
    const QString pdf = PrintedPdf(queue, before);
    QVERIFY2(!pdf.isEmpty(), "no PDF from cups-pdf");

    // The frame 5 mm (Ceil(s × 5) of the printer's pixels) inside the
    // printable area, measured on the sheet rendered at 300 dpi.
    const double offsetMm = std::ceil(dpi * 5 / 25.4) * 25.4 / dpi;
    const auto px = [](double mm) { return int(std::lround(mm / 25.4 * 300)); };
    const QString png = m_out.filePath(QStringLiteral("sheet"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-aa"),
         QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, png});
    const QImage page(png + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    const QPoint corner = FrameCorner(page, px(leftMm + offsetMm + 60), px(leftMm + offsetMm + 130),
                                      px(topMm + offsetMm + 20), px(topMm + offsetMm + 60));
    QVERIFY2(qAbs(corner.x() - px(leftMm + offsetMm)) <= 1, qPrintable(QString::number(corner.x())));
    QVERIFY2(qAbs(corner.y() - px(topMm + offsetMm)) <= 1, qPrintable(QString::number(corner.y())));

    // The maker's mark is 30 of the printer's own pixels tall, the amount's
    // roubles Ceil(s × 4): compare the heights of their words on the sheet.
    const QString bbox =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const auto wordHeight = [&](const QString &word) {
        const auto m =
            QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\" [^>]*yMax=\"([0-9.]+)\">%1<").arg(word))
                .match(bbox);
        return m.hasMatch() ? m.captured(2).toDouble() - m.captured(1).toDouble() : 0.0;
    };
    const double mark = wordHeight(QStringLiteral("Tarvel"));
    const double value = wordHeight(QStringLiteral("1234"));
    QVERIFY2(mark > 0 && value > 0, qPrintable(bbox.left(2000)));
    const double expected = 30.0 / std::ceil(dpi / 25.4 * 4);
    QVERIFY2(qAbs(mark / value - expected) < 0.1 * expected,
             qPrintable(QStringLiteral("mark %1 pt, value %2 pt").arg(mark).arg(value)));
    QFile::remove(pdf);
}

void TestPrinting::printDialogOffersOneSheet()
{
    // The real dialog, under its own event loop, on every queue.
    PrintDialogSetup real;
    Form1->PrintDialog1 = &real;
    QStringList offered;
    QStringList queues;
    BoxWatcher dialogs;
    dialogs.onBox = [&](QWidget *dialog) {
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        // The options half, as a user opens it.
        for (auto *b : dialog->findChildren<QPushButton *>())
            if (b->text().contains(QStringLiteral("Options")))
                b->click();
        for (int i = 0; printers && i < printers->count(); ++i) {
            if (printers->itemText(i).isEmpty())
                continue; // a separator
            printers->setCurrentIndex(i);
            queues << printers->itemText(i);
            const auto *copies = dialog->findChild<QWidget *>(QStringLiteral("copies"));
            const auto widgets = dialog->findChildren<QWidget *>();
            for (QWidget *w : widgets) {
                if (copies && (w == copies || copies->isAncestorOf(w)))
                    continue;
                const bool pageChoice = qobject_cast<QAbstractSpinBox *>(w);
                const bool rangeChoice = qobject_cast<QRadioButton *>(w) || qobject_cast<QLineEdit *>(w);
                if (w->isVisible() && (pageChoice || rangeChoice))
                    offered << printers->itemText(i) + QStringLiteral(": ") + w->objectName();
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    };
    Form1->bprintClick();
    QVERIFY(queues.contains(QStringLiteral(PD4SB_TEST_QUEUE)));
    // No printing to a file either: every entry is a print queue.
    for (const QString &q : queues)
        QVERIFY2(!QPrinterInfo::printerInfo(q).isNull(), qPrintable(q));
    QVERIFY2(offered.isEmpty(), qPrintable(offered.join(u'\n')));
}

void TestPrinting::refusedJobIsReported()
{
    const QString queue = QStringLiteral(PD4SB_REJECTING_QUEUE);
    if (QPrinterInfo::printerInfo(queue).isNull())
        QFAIL("the rejecting CUPS queue is missing: scripts/cups.sh sets it up");
    useQueue(queue);
    Form1->bprintClick();
    QCOMPARE(Printer().resolution(), 600); // it reports no resolution of its own
    QCOMPARE(m_dlg->errors.size(), 1);
    QVERIFY2(m_dlg->errors.first().contains(queue), qPrintable(m_dlg->errors.first()));
    // The next print on a working queue is not blamed for the old error.
    m_dlg->errors.clear();
    useQueue(QStringLiteral(PD4SB_TEST_QUEUE));
    Form1->bprintClick();
    QVERIFY(m_dlg->errors.isEmpty());
}

void TestPrinting::realQueueCarriesTheCode_data() { AddQrPaymentRows(true); }

void TestPrinting::realQueueCarriesTheCode()
{
    QFETCH(PaymentValues, values);
    QFETCH(QByteArray, payload);
    const QString queue = QStringLiteral(PD4SB_TEST_QUEUE);
    if (QPrinterInfo::printerInfo(queue).isNull())
        QFAIL("the CUPS queue is missing: scripts/cups.sh sets it up");

    // The payment typed into an empty grid, the menu item ticked.
    for (int row = 0; row < fields::Count; ++row)
        if (row != fields::Date)
            Form1->SG->SetCells(1, row, QString());
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    TypePayment(values);
    ClickMenuItem(Form1->N7, Form1->N8);
    QVERIFY(Form1->N8->isChecked());

    const int before = LastJob(queue);
    m_setup.configure = ToQueue(queue);
    Form1->bprintClick();
    QVERIFY(m_dlg->errors.isEmpty());
    QVERIFY(m_dlg->messages.isEmpty());

    const QStringList pdfs = PrintedPdfs(queue, before);
    QVERIFY(!pdfs.isEmpty());
    // One of the pages is ours: other tests may print on the same queue.
    QStringList mismatches;
    for (const QString &pdf : pdfs) {
        QTemporaryDir dir;
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
                                         dir.filePath(QStringLiteral("page"))});
        const QImage page(dir.filePath(QStringLiteral("page.png")));
        QVERIFY(!page.isNull());
        const QString mismatch = payload.isEmpty()
                                     ? NoCodes(page)
                                     : PaymentCodesMismatch(page, {300 / 25.4, std::nullopt, MinCodeWidthMm}, payload);
        if (mismatch.isEmpty()) {
            // Surely ours when it holds our code, or when no other job came.
            if (!payload.isEmpty() || pdfs.size() == 1)
                QFile::remove(pdf);
            return;
        }
        mismatches << mismatch;
    }
    QFAIL(qPrintable(mismatches.join(u'\n')));
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
