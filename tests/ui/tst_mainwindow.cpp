// Start-up state, the tool panel, the About box, the default date and the
// language of Qt's own dialogs.

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFrame>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRawFont>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "core/fields.h"
#include "core/formats.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/strict.h"
#include "tests/support/windows.h"
#include "ui/about.h"
#include "ui/globals.h"
#include "ui/stringgrid.h"
#include "ui/toolpanel.h"

using namespace Qt::StringLiterals;

// Builds the program's real windows in the test process and checks how they look at start-up: cell
// contents, geometry, hints, focus order, menus and font list. Window tests create a local Windows
// object and then read the global Form1 and Form3, so nothing built for one test is meant to reach
// the next. Texts, dates and panel positions are checked by calling their functions directly,
// without a window. The global Formats and the ViewMode string are shared state, so tests that
// need a known value set it or build the windows first.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before each test function and again for each data row, so the rule on
    // warnings is set up afresh every time.
    void init() { FailOnUnexpectedWarnings(); }
    void stateAfterStartUp();
    void windowGeometry();
    void toolPanelDesignedSizes();
    void toolPanelFromOtherWidths();
    void toolPanelIgnoresVisibility();
    void tabOrderAndFocus();
    void aboutBox();
    void aboutText_data();
    void aboutText();
    void fontBoxListsTrueTypeFamilies();
    void defaultDate_data();
    void defaultDate();
    void formatSettingsForced();
    void qrItemOffAtEveryStart();
};

// Pins what the user meets before touching anything: the entry view with empty values, the date
// filled in and no dialog shown.
void TestMainWindow::stateAfterStartUp()
{
    // Declared before the windows, so it is in place while they start up and, as locals are
    // destroyed in reverse order, still there while they close.
    FakeDialogs dlg;
    Windows w;
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Quillo: ПД-4сб (налог) ред. 20.05.2010"));
    QCOMPARE(ViewMode, QStringLiteral("add"));
    QCOMPARE(Modified, false);
    QCOMPARE(FieldLabels.size(), 18);
    QCOMPARE(FieldLabels.first(), QStringLiteral("Наименование получателя платежа"));
    QCOMPARE(FieldLabels.last(), QStringLiteral("Дата (дд.мм.гггг)"));

    StringGrid *SG = Form1->SG;
    // One row for each field label. Column 0 holds the fixed captions and column 1 the values;
    // Cells takes the column first, then the row.
    QCOMPARE(SG->RowCount(), 18);
    QCOMPARE(SG->ColCount(), 2);
    QCOMPARE(SG->FixedCols(), 1);
    QCOMPARE(SG->FixedRows(), 0);
    QCOMPARE(SG->Options(), 1039u | StringGrid::Tabs); // Tab goes down the values
    // The two columns fill the client width exactly: 230 + 309 = 539, the width windowGeometry
    // expects.
    QCOMPARE(SG->ColWidths(0), 230);
    QCOMPARE(SG->ColWidths(1), 309);
    for (int r = 0; r < 18; ++r) {
        QCOMPARE(SG->Cells(0, r), FieldLabels.at(r));
        // The date row is left out because it alone starts with a value, checked below.
        if (r != fields::Date)
            QVERIFY2(SG->Cells(1, r).isEmpty(), qPrintable(QString::number(r)));
    }
    QCOMPARE(SG->Cells(1, fields::Date), TodayText());
    // The comparison above would also pass if both texts were empty.
    QVERIFY(!SG->Cells(1, fields::Date).isEmpty());

    // The widgets are of different classes, and a braced list in a range-for needs one element
    // type, hence the casts.
    for (QWidget *v : {static_cast<QWidget *>(Form1->bj), static_cast<QWidget *>(Form1->bsave),
                       static_cast<QWidget *>(Form1->fcb), static_cast<QWidget *>(Form1->cb),
                       static_cast<QWidget *>(Form1->bpreview), static_cast<QWidget *>(Form1->bprint),
                       static_cast<QWidget *>(Form1->cbox), static_cast<QWidget *>(Form1->bexit)})
        QVERIFY2(v->isVisible(), qPrintable(v->objectName()));
    // These belong to other states: the two buttons come up with the journal view, as
    // toolPanelIgnoresVisibility shows, and the selector covers the status cell.
    QVERIFY(!Form1->bdelete->isVisible());
    QVERIFY(!Form1->bselect->isVisible());
    QVERIFY(!Form1->CBStatus->isVisible());
    // An index of -1 means that no item is chosen, so the selector suggests no status by itself.
    QCOMPARE(Form1->CBStatus->currentIndex(), -1);
    QVERIFY(!Form1->bpreview->isChecked());
    QVERIFY(Form1->cbox->isChecked());
    QCOMPARE(Form1->cb->currentText(), QStringLiteral("10"));
    QCOMPARE(Form1->bj->text(), QStringLiteral("Журнал"));
    QCOMPARE(Form1->fcb->currentText(), QStringLiteral("Arial"));
    // The box's text and the font handed on by CurrentInput must agree, not just the text on
    // screen.
    QCOMPARE(Form1->CurrentInput().fontName, QStringLiteral("Arial"));
    QVERIFY(!Form3->isVisible());
    QCOMPARE(PreviewScale, 0.0);
    QVERIFY(dlg.messages.isEmpty());
    QVERIFY(dlg.errors.isEmpty());

    // Hints, each with its key.
    QCOMPARE(Form1->bprint->toolTip(), QStringLiteral("Напечатать бланк (Ctrl+P)"));
    QCOMPARE(Form1->bexit->toolTip(), QStringLiteral("Выход (Ctrl+Q)"));
    QCOMPARE(Form1->bsave->toolTip(), QStringLiteral("Сохранить в журнал (Ctrl+S)"));
    QCOMPARE(Form1->bpreview->toolTip(), QStringLiteral("Предварительный просмотр (F5)"));
    QCOMPARE(Form1->bdelete->toolTip(), QStringLiteral("Удалить из журнала (Delete)"));
    QCOMPARE(Form1->cbox->toolTip(), QStringLiteral("Печатать логотип Сбербанка"));
    QCOMPARE(Form1->bj->toolTip(), QStringLiteral("Журнал платежей (Ctrl+J); поиск в журнале: Ctrl+F"));
    QCOMPARE(Form1->bselect->toolTip(), QStringLiteral("Взять платёж из журнала (Enter)"));
    for (QToolButton *b : {Form1->bprint, Form1->bexit, Form1->bsave, Form1->bpreview, Form1->bdelete,
                           Form1->bj, Form1->bselect}) {
        // Without focus, a button click leaves the keys where they were, and Tab passes the
        // buttons by. The order checked in tabOrderAndFocus depends on this.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QCOMPARE(b->height(), 32);
    }
}

// Checks that the parts tile the client area without gap or overlap: the grid takes 345 pixels of
// height and the panel the 32 below it, 377 together.
void TestMainWindow::windowGeometry()
{
    FakeDialogs dlg;
    Windows w;
    QCOMPARE(Form1->client()->width(), 539);
    QCOMPARE(Form1->client()->height(), 377);
    QCOMPARE(Form1->p1->geometry(), QRect(0, 345, 539, 32));
    QCOMPARE(Form1->SG->geometry(), QRect(0, 0, 539, 345));
    // Fixed size: the user cannot drag the window larger or smaller.
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    // Equal to the client's width, so the window has no margin at the sides.
    QCOMPARE(Form1->width(), 539);
    QVERIFY(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(Form1->windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(Form1->N4->title(), QStringLiteral("Помощь"));
    QCOMPARE(Form1->N6->text(), QStringLiteral("О программе"));
    // The selector lies over the status value cell.
    QCOMPARE(Form1->CBStatus->parentWidget(), Form1->client());
    // Reaches exactly to the right edge: 233 + 306 = 539. A change to the column widths or the
    // client width has to move the selector too.
    QCOMPARE(Form1->CBStatus->x(), 233);
    QCOMPARE(Form1->CBStatus->y(), 285);
    QCOMPARE(Form1->CBStatus->width(), 306);
}

// Positions with the widths the program really uses. The save and delete buttons share one place,
// as they belong to different views.
void TestMainWindow::toolPanelDesignedSizes()
{
    FakeDialogs dlg;
    Windows w;
    const QList<QPair<QWidget *, QPoint>> expected = {
        {Form1->bj, {0, 0}},      {Form1->bsave, {65, 0}},     {Form1->bdelete, {65, 0}},
        {Form1->bexit, {503, 0}}, {Form1->bselect, {438, 0}},  {Form1->fcb, {100, 7}},
        {Form1->cb, {245, 8}},    {Form1->bpreview, {286, 0}}, {Form1->bprint, {318, 0}},
        {Form1->cbox, {378, 7}},
    };
    // QWidget::pos() is relative to the parent, so the small y values do not include the panel's
    // own offset of 345 in the window.
    for (const auto &[widget, pos] : expected)
        QCOMPARE(widget->pos(), pos);
}

// Calls the layout function alone with made-up widths, so the sums can be checked without fonts,
// styles or a window having a say.
void TestMainWindow::toolPanelFromOtherWidths()
{
    // Positions follow the widths, not numbers typed in.
    ToolPanelWidths w;
    w.panel = 600;
    w.bj = 70;
    w.bsave = 40;
    w.fcb = 150;
    w.cb = 50;
    w.bpreview = 30;
    w.bprint = 44;
    w.bexit = 40;
    w.bselect = 60;
    w.cboxHeight = 20;
    const ToolPanelPositions p = LayOutToolPanel(w);
    // Both start where bj ends, at 70.
    QCOMPARE(p.bsave, 70);
    QCOMPARE(p.bdelete, 70);
    // The right-hand pair is reckoned from the panel's right edge: 600 - 40 = 560, then 560 - 60 =
    // 500.
    QCOMPARE(p.bexit, 560);
    QCOMPARE(p.bselect, 500);
    // The middle group is a chain in which each part starts where the one before it ends: 70 + 40
    // = 110, 110 + 150 = 260, 260 + 50 = 310, 310 + 30 = 340. Widening one part shifts all that
    // follow.
    QCOMPARE(p.fcb, 110);
    QCOMPARE(p.cb, 260);
    QCOMPARE(p.bpreview, 310);
    QCOMPARE(p.bprint, 340);
    // The print button ends at 340 + 44 = 384, and the check box stands 10 further on.
    QCOMPARE(p.cbox, 394);
    // Centred in the panel's height of 32: (32 - 20) / 2 = 6.
    QCOMPARE(p.cboxTop, 6);
}

// A hidden button must already have its final place, or it would jump when the view changes.
void TestMainWindow::toolPanelIgnoresVisibility()
{
    FakeDialogs dlg;
    Windows w;
    QVERIFY(!Form1->bselect->isVisible());
    QCOMPARE(Form1->bselect->x(), 438);
    QCOMPARE(Form1->bdelete->x(), Form1->bsave->x());
    Form1->bjClick(); // journal view: the other buttons show in the same slots
    QVERIFY(Form1->bselect->isVisible());
    QCOMPARE(Form1->bselect->x(), 438);
    QCOMPARE(Form1->bdelete->x(), 65);
    QCOMPARE(Form1->bsave->x(), 65);
}

void TestMainWindow::tabOrderAndFocus()
{
    FakeDialogs dlg;
    Windows w;
    // focusWidget() is null unless a window of the application is active, so the test waits for
    // activation before it sends a key.
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    // The keys start in the grid, on the first value.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->SG));
    QCOMPARE(Form1->SG->Row(), 0);
    // Tab goes down the values, then leaves the grid for fcb, cb, cbox, and
    // comes back to its first value.
    for (int row = 1; row < fields::Count; ++row) {
        // Sent to whatever has the focus rather than to the grid, so a focus lost too early shows
        // up as a wrong row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(Form1->SG->Row(), row);
    }
    // On the last row the grid still has the focus; only the next Tab leaves it.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->SG));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->fcb));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The focus may be on the combo box itself or on a child such as its line edit, and either
    // counts as having reached it.
    QVERIFY(QApplication::focusWidget() == Form1->cb
            || QApplication::focusWidget()->parentWidget() == Form1->cb);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->cbox));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->SG));
    QCOMPARE(Form1->SG->Row(), 0);
    // Shift+Tab into it from the option boxes lands on its last value.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->cbox));
    // Puts the focus on the first stop after the grid, so that a single Shift+Tab enters the grid
    // from behind.
    Form1->fcb->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->SG));
    QCOMPARE(Form1->SG->Row(), fields::Count - 1);
}

void TestMainWindow::aboutBox()
{
    FakeDialogs dlg;
    Windows w;
    // Runs the command as the menu would, without opening the menu.
    Form1->N6->trigger();
    QCOMPARE(dlg.messages.size(), 1);
    // Compares with the same function that makes the text, so this checks only that the box shows
    // it; the wording is checked by aboutText.
    QCOMPARE(dlg.messages.first(), about::Text(about::ContactEmail(), about::UpdatesSite()));
    // No address is made up: a build given none names none.
    if (about::ContactEmail().isEmpty() && about::UpdatesSite().isEmpty())
        QCOMPARE(dlg.messages.first(), QStringLiteral("     Программа \"Quillo: ПД-4сб (налог)\""));
}

// Covers the four combinations of the two addresses. The request to write appears only with an
// e-mail, and the empty second line only when something follows the name.
void TestMainWindow::aboutText_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QStringList>("lines");
    const QString name = QStringLiteral("     Программа \"Quillo: ПД-4сб (налог)\"");
    const QString ask = QStringLiteral("Если Вы хотите видеть еще какие-нибудь");
    QTest::newRow("none") << QString() << QString() << QStringList{name};
    QTest::newRow("both") << u"forms@mail.test"_s << u"https://forms.test/"_s
                          << QStringList{name, QString(), ask, u"формы бланков пишите: forms@mail.test"_s,
                                         u"Обновления на сайте: https://forms.test/"_s};
    QTest::newRow("e-mail only") << u"forms@mail.test"_s << QString()
                                 << QStringList{name, QString(), ask, u"формы бланков пишите: forms@mail.test"_s};
    QTest::newRow("site only") << QString() << u"https://forms.test/"_s
                               << QStringList{name, QString(), u"Обновления на сайте: https://forms.test/"_s};
}

void TestMainWindow::aboutText()
{
    QFETCH(QString, email);
    QFETCH(QString, site);
    QFETCH(QStringList, lines);
    const QString text = about::Text(email, site);
    // Lines are parted by a bare carriage return. split() keeps empty parts, so the blank second
    // line is compared as well.
    QCOMPARE(text.split(QLatin1Char('\r')), lines);
    QVERIFY(!text.contains(QLatin1Char('\n')));
}

// The day and the month differ and both have one digit, so a row shows the locale's order as well
// as its zero padding. Order and digits come from the locale, while the separator is a dot
// throughout: the en_US pattern with slashes gives 3.5.26, the sv_SE one with hyphens 2026.03.05.
void TestMainWindow::defaultDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ru_RU") << "ru_RU"
                           << "05.03.2026";
    QTest::newRow("en_US month first") << "en_US"
                                       << "3.5.26";
    QTest::newRow("C locale") << "C"
                              << "05.03.2026";
    QTest::newRow("de_DE") << "de_DE"
                           << "05.03.26";
    QTest::newRow("ISO order") << "sv_SE"
                               << "2026.03.05";
}

void TestMainWindow::defaultDate()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // Formats is global, so it is set here and the row does not depend on what ran earlier.
    ForceFormatSettings();
    const QLocale loc = locale == QLatin1String("C") ? QLocale::c() : QLocale(locale);
    QCOMPARE(FormatDate(QDate(2026, 3, 5), loc), expected);
}

void TestMainWindow::formatSettingsForced()
{
    // Starts from default settings, so values left by an earlier test cannot make the check pass.
    Formats = FormatSettings{};
    ForceFormatSettings();
    QCOMPARE(Formats.DateSeparator, QLatin1Char('.'));
}

void TestMainWindow::fontBoxListsTrueTypeFamilies()
{
    // What fontconfig itself says is installed, family by format.
    QProcess fcList;
    // Prints one line for each font, its first family name and its format parted by a bar, for the
    // loop below to take apart.
    fcList.start(QStringLiteral("fc-list"),
                 {QStringLiteral("--format"), QStringLiteral("%{family[0]}|%{fontformat}\n")});
    // False if the tool is not installed or takes over a minute, so the test then fails here and
    // not on an empty list.
    QVERIFY(fcList.waitForFinished(60000));
    QSet<QString> trueType;
    QSet<QString> otherFormats;
    for (const QString &line :
         QString::fromUtf8(fcList.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QString family = line.section(u'|', 0, 0);
        // CFF is the outline format of many OpenType fonts, so it counts with TrueType. A family
        // installed in several formats lands in both sets, which the last loop relies on.
        const QString format = line.section(u'|', 1);
        (format == QLatin1String("TrueType") || format == QLatin1String("CFF") ? trueType : otherFormats)
            << family;
    }
    // With an empty set the loops over it would pass without checking a thing.
    QVERIFY(!trueType.isEmpty());
    // The families fontconfig says can write Russian.
    QProcess russian;
    // Asks for the same first family name as above, so that names from the two lists can be
    // compared directly.
    russian.start(QStringLiteral("fc-list"),
                  {QStringLiteral(":lang=ru"), QStringLiteral("--format"), QStringLiteral("%{family[0]}\n")});
    QVERIFY(russian.waitForFinished(60000));
    const QStringList cyrillic =
        QString::fromUtf8(russian.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    Windows w;
    QStringList listed;
    for (int i = 0; i < Form1->fcb->count(); ++i)
        listed << Form1->fcb->itemText(i);
    // Each family once, by its name: no "[foundry]", no generic name.
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
    // Names that may be listed without being installed, because fontconfig can supply a
    // metric-compatible font for them.
    const QSet<QString> aliases = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                                   QStringLiteral("Courier New")};
    for (const QString &name : listed)
        QVERIFY2(trueType.contains(name) || aliases.contains(name), qPrintable(name));
    // Every installed TrueType or OpenType family with Cyrillic is there;
    // the symbol fonts (fonts-urw-base35's Standard Symbols PS and D050000L,
    // whose Cyrillic prints blank and digits as dingbats) are not.
    for (const QString &family : trueType)
        QVERIFY2(listed.contains(family) == cyrillic.contains(family), qPrintable(family));
    for (const QString &symbols : {QStringLiteral("Standard Symbols PS"), QStringLiteral("D050000L")})
        QVERIFY2(!listed.contains(symbols), qPrintable(symbols));
    // The check above passes trivially where the symbol fonts are missing. If their directory
    // exists, fontconfig must have reported them, so there the exclusion has really been tested.
    QVERIFY(trueType.contains(QStringLiteral("Standard Symbols PS"))
            || !QFile::exists(QStringLiteral("/usr/share/fonts/opentype/urw-base35")));
    // Each listed family draws the Cyrillic letters and digits with its own glyphs.
    for (const QString &family : listed) {
        // A raw font is one physical face, so supportsCharacter() does not count glyphs that Qt
        // would borrow from a fallback font.
        const QRawFont raw = QRawFont::fromFont(QFont(family));
        // Ё and ё lie outside the run from А to я in Unicode, so a font may have the alphabet and
        // still lack them.
        for (const QChar c : QStringLiteral("0123456789АЯажяЁё"))
            QVERIFY2(raw.supportsCharacter(c), qPrintable(family + u' ' + c));
    }
    // The metric twins' names stay, and the box starts at "Arial".
    for (const QString &alias : aliases)
        if (trueType.contains(QFontInfo(QFont(alias)).family()))
            QVERIFY2(listed.contains(alias), qPrintable(alias));
    QCOMPARE(Form1->fcb->currentText(), QStringLiteral("Arial"));

    // A family also installed as Type 1 draws with its TrueType or OpenType face.
    for (const QString &family : trueType) {
        // Only families in both sets leave a choice of face to get wrong.
        if (!otherFormats.contains(family))
            continue;
        Form1->fcb->setCurrentIndex(Form1->fcb->findText(family));
        const QRawFont face = QRawFont::fromFont(QFont(Form1->CurrentInput().fontName));
        // The "head" table is part of every TrueType and OpenType file, and a Type 1 font has
        // none, so finding it tells which face was picked.
        QVERIFY2(!face.fontTable("head").isEmpty(), qPrintable(family));
    }
}

void TestMainWindow::qrItemOffAtEveryStart()
{
    FakeDialogs dlg;
    // The windows live inside the loop body and are destroyed after each pass, so the second pass
    // is a fresh start following one in which the item was ticked.
    for (int start = 0; start < 2; ++start) {
        Windows w;
        QStringList menus;
        for (const QAction *a : Form1->MainMenu1->actions())
            menus << a->text();
        // The extra parentheses keep the macro from splitting the braced list at its comma.
        QCOMPARE(menus, (QStringList{QStringLiteral("Бланк"), QStringLiteral("Помощь")}));
        QCOMPARE(Form1->N7->actions().constFirst(), Form1->N8);
        QCOMPARE(Form1->N7->actions().constLast(), Form1->N9);
        QCOMPARE(Form1->N9->text(), QStringLiteral("Выход"));
        QCOMPARE(Form1->N8->text(), QStringLiteral("QR-код для оплаты"));
        QVERIFY(Form1->N8->isCheckable());
        QVERIFY(!Form1->N8->isChecked());
        // The tick and the value passed on for drawing are checked separately, as one could change
        // without the other.
        QVERIFY(!Form1->CurrentInput().qr);
        // Ticked in this run; the next start has it off again.
        Form1->N8->trigger();
        QVERIFY(Form1->CurrentInput().qr);
    }
}

// Supplies main() with a QApplication. The moc output is included after it because a Q_OBJECT
// class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
