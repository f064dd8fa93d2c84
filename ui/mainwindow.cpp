#include "ui/mainwindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "core/fields.h"
#include "core/formats.h"
#include "core/journalfile.h"
#include "core/recoveryfile.h"
#include "ui/about.h"
#include "ui/dialogs.h"
#include "ui/findbar.h"
#include "ui/fontformats.h"
#include "ui/globals.h"
#include "ui/outsideend.h"
#include "ui/preview.h"
#include "ui/printing.h"
#include "ui/stringgrid.h"
#include "ui/toolpanel.h"

TForm1 *Form1 = nullptr;

namespace {

constexpr int ClientWidth = 539;
constexpr int PanelHeight = 32;

// Its hint, with the key, comes from updateCommands.
QToolButton *speedButton(QWidget *parent, const LayoutUnits &u, int width)
{
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // a speed button never takes the focus
    b->setFixedSize(u(width), u(PanelHeight));
    return b;
}

// An icon is never drawn larger than its picture: grown with the font.
QPixmap grown(const QPixmap &picture, const LayoutUnits &u)
{
    const QSize size(u(picture.width()), u(picture.height()));
    return size == picture.size() ? picture
                                  : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void setPicture(QToolButton *b, const QString &resource, const LayoutUnits &u, int side)
{
    // The resources carry no suffix: name the format, or QIcon asks the MIME
    // database, which costs more than the rest of the window.
    b->setIcon(QIcon(grown(QPixmap(resource, "PNG"), u)));
    b->setIconSize(QSize(u(side), u(side)));
}

} // namespace

static void initResources()
{
    // The pictures live in a static library; make sure they are linked in.
    Q_INIT_RESOURCE(app);
}

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    initResources();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    const QFont font = WindowFont();
    setFont(font);
    m_units = UnitsOf(font);
    createComponents();
    createShortcuts();
    m_printDialog = std::make_unique<PrintDialogSetup>();
    PrintDialog1 = m_printDialog.get();
    FormCreate();
}

TForm1::~TForm1()
{
    if (m_preview) {
        // Hidden as it goes: nothing to tell a window that is going too.
        m_preview->disconnect(this);
        if (Form3 == m_preview.get())
            Form3 = nullptr;
        m_preview.reset();
    }
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::createComponents()
{
    createClientArea();
    createToolButtons();
    createOptionBoxes();
    createMenu();
    createStatusSelector();
    findBar = new FindBar(m_client);
    findBar->hide();
    createSaveNote();
    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setSingleShot(true);
    // Soon after the last key, not at every one.
    m_recoveryTimer->setInterval(700);
    connect(m_recoveryTimer, &QTimer::timeout, this, [this] { KeepRecovery(); });
    bdelete->hide();
    bselect->hide();
    // The payment first: the keys start in the grid.
    setTabOrder(SG, CBStatus);
    setTabOrder(CBStatus, fcb);
    setTabOrder(fcb, cb);
    setTabOrder(cb, cbox);
    connectHandlers();
}

void TForm1::createClientArea()
{
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    // The user cannot resize the window: it always fits its client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    p1 = new QFrame(m_client);
    p1->setObjectName(QStringLiteral("p1"));
    p1->setFrameShape(QFrame::StyledPanel);
    p1->setFrameShadow(QFrame::Raised);
    p1->setGeometry(0, 0, m_units(ClientWidth), m_units(PanelHeight));

    SG = new StringGrid(m_client);
    SG->setObjectName(QStringLiteral("SG"));
    // The journal file has no escapes: "|" and line breaks never reach a cell.
    SG->valueFilter = SanitizeValue;
}

void TForm1::createToolButtons()
{
    const LayoutUnits &u = m_units;
    bprint = speedButton(p1, u, 50);
    {
        const QPixmap strip(QStringLiteral(":/print"), "PNG");
        QIcon icon;
        icon.addPixmap(grown(strip.copy(0, 0, 40, 40), u), QIcon::Normal);
        icon.addPixmap(grown(strip.copy(40, 0, 40, 40), u), QIcon::Disabled);
        bprint->setIcon(icon);
        bprint->setIconSize(QSize(u(40), u(40)));
    }
    bexit = speedButton(p1, u, 36);
    setPicture(bexit, QStringLiteral(":/exit"), u, 28);
    bsave = speedButton(p1, u, 35);
    setPicture(bsave, QStringLiteral(":/save"), u, 26);
    bpreview = speedButton(p1, u, 32);
    setPicture(bpreview, QStringLiteral(":/preview"), u, 28);
    bpreview->setCheckable(true);
    bdelete = speedButton(p1, u, 32);
    setPicture(bdelete, QStringLiteral(":/delete"), u, 28);
    bj = speedButton(p1, u, 65);
    bj->setText(QStringLiteral("Журнал"));
    bselect = speedButton(p1, u, 65);
    bselect->setText(QStringLiteral("Выбрать"));
}

void TForm1::createOptionBoxes()
{
    fcb = new QFontComboBox(p1);
    fcb->setObjectName(QStringLiteral("fcb"));
    {
        // Fonts are chosen from the list. The box is born editable; the line
        // edit it drops would go at a later turn of the event loop and, as the
        // box's own focus stand-in, take the box's keyboard focus with it.
        QLineEdit *born = fcb->lineEdit();
        fcb->setEditable(false);
        delete born;
    }
    fcb->setFontFilters(QFontComboBox::ScalableFonts);
    fcb->setFixedWidth(m_units(145));
    m_fontFaceNames = ListTrueTypeFonts(fcb);
    fcb->setCurrentIndex(std::max(0, fcb->findText(QStringLiteral("Arial"))));

    cb = new QComboBox(p1);
    cb->setObjectName(QStringLiteral("cb"));
    cb->setEditable(true);
    cb->setInsertPolicy(QComboBox::NoInsert);
    for (int n = 8; n <= 14; ++n)
        cb->addItem(QString::number(n));
    cb->lineEdit()->setMaxLength(2);
    cb->setEditText(QStringLiteral("10"));
    cb->setFixedWidth(m_units(41));

    cbox = new QCheckBox(p1);
    cbox->setObjectName(QStringLiteral("cbox"));
    cbox->setFixedSize(m_units(17), m_units(17));
    cbox->setToolTip(QStringLiteral("Печатать логотип Сбербанка"));
    cbox->setChecked(true);
}

void TForm1::createMenu()
{
    MainMenu1 = menuBar();
    N7 = MainMenu1->addMenu(QStringLiteral("Бланк"));
    N8 = N7->addAction(QStringLiteral("QR-код для оплаты"));
    // Off at every start: the form as designed is the default.
    N8->setCheckable(true);
    // The item's tip says when the preview has no room for the code.
    N7->setToolTipsVisible(true);
    ShowQrCodeLeftOut(false);
    N10 = N7->addAction(QStringLiteral("Реквизиты ЕНП"));
    N10->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    N10->setShortcutContext(Qt::WindowShortcut);
    N10->setToolTip(QStringLiteral("Заполнить получателя единого налогового платежа (%1)")
                        .arg(N10->shortcut().toString(QKeySequence::NativeText)));
    N11 = N7->addAction(QStringLiteral("Справочник БИК…"));
    N7->addSeparator();
    N9 = N7->addAction(QStringLiteral("Выход"));
    N9->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    N9->setShortcutContext(Qt::WindowShortcut);
    N4 = MainMenu1->addMenu(QStringLiteral("Помощь"));
    N6 = N4->addAction(QStringLiteral("О программе"));
}

void TForm1::createSaveNote()
{
    // In the menu bar's empty end: it covers no value, label or button.
    saveNote = new QLabel(MainMenu1);
    saveNote->setObjectName(QStringLiteral("saveNote"));
    // Looks like a tooltip: a note about what just happened.
    saveNote->setForegroundRole(QPalette::ToolTipText);
    saveNote->setBackgroundRole(QPalette::ToolTipBase);
    saveNote->setAutoFillBackground(true);
    saveNote->setFrameShape(QFrame::Box);
    saveNote->setContentsMargins(m_units(3), 0, m_units(3), 0);
    saveNote->hide();
    m_noteTimer = new QTimer(this);
    m_noteTimer->setSingleShot(true);
    m_noteTimer->setInterval(4000);
    connect(m_noteTimer, &QTimer::timeout, saveNote, &QWidget::hide);
}

void TForm1::createStatusSelector()
{
    CBStatus = new QComboBox(m_client);
    CBStatus->setObjectName(QStringLiteral("CBStatus"));
    for (const fields::StatusItem &item : fields::StatusItems)
        CBStatus->addItem(fields::Text(item.text));
    CBStatus->setMaxVisibleItems(CBStatus->count());
    // The longest item is wider than the cell: let the list show it whole.
    CBStatus->view()->setMinimumWidth(CBStatus->view()->sizeHintForColumn(0) + 8);
    CBStatus->setCurrentIndex(-1);
    CBStatus->hide();
    CBStatus->installEventFilter(this);
    // F4, Alt+Down and Space on the status cell open the selector's list.
    SG->installEventFilter(this);
}

void TForm1::connectHandlers()
{
    connect(bexit, &QToolButton::clicked, this, [this] { bexitClick(); });
    connect(N6, &QAction::triggered, this, [this] { N6Click(); });
    connect(N8, &QAction::triggered, this, [this] { N8Click(); });
    connect(N10, &QAction::triggered, this, [this] {
        SG->EndEdit();
        N10Click();
    });
    connect(N11, &QAction::triggered, this, [this] {
        SG->EndEdit();
        N11Click();
    });
    connect(N9, &QAction::triggered, this, [this] {
        SG->EndEdit();
        bexitClick();
    });
    connect(SG, &StringGrid::CellClick, this, [this](bool byMouse) { SGClick(byMouse); });
    connect(SG, &StringGrid::KeyUp, this, [this](QKeyEvent *e) { SGKeyUp(e); });
    connect(SG, &StringGrid::DblClick, this, [this] { SGDblClick(); });
    connect(SG, &StringGrid::EditEnded, this, [this](int col, int row) {
        // However the cell was left, preview or not. At the loop's next turn:
        // the key or click that left it first ends its own work.
        if (col == 1 && row == fields::Amount && ViewMode == ViewAdd)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (ViewMode == ViewAdd)
                        TellMalformedAmount();
                },
                Qt::QueuedConnection);
        if (col == 1 && row == fields::Bik)
            BikEntered();
    });
    connect(findBar, &FindBar::TextTyped, this, [this] { FindInJournal(1, true); });
    connect(findBar, &FindBar::Next, this, [this] { FindInJournal(1, false); });
    // Typing, the selector and a select from the journal all change values here.
    connect(SG->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl, const QModelIndex &br, const QList<int> &roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole)) {
                    // A BIK changed here is filled from the directory as its cell is left.
                    if (ViewMode == ViewAdd && tl.column() <= 1 && br.column() >= 1 && tl.row() <= fields::Bik
                        && br.row() >= fields::Bik)
                        m_bikTyped = true;
                    MarkProblems();
                    ValuesChanged();
                }
            });
    connect(CBStatus, &QComboBox::activated, this, [this](int index) { CBStatusChange(index); });
    connect(cb, &QComboBox::editTextChanged, this, [this] { cbChange(); });
    // Keys go to the box itself (the focus proxy of its line edit), which
    // hands them to the line edit directly, past any filter there.
    cb->installEventFilter(this);
    connect(fcb, &QFontComboBox::currentFontChanged, this, [this] { fcbChange(); });
    connect(cbox, &QCheckBox::clicked, this, [this] { cboxClick(); });
    connect(bpreview, &QToolButton::clicked, this, [this] { bpreviewClick(); });
    connect(bprint, &QToolButton::clicked, this, [this] { bprintClick(); });
    connect(bj, &QToolButton::clicked, this, [this] { bjClick(); });
    connect(bsave, &QToolButton::clicked, this, [this] { bsaveClick(); });
    connect(bdelete, &QToolButton::clicked, this, [this] { bdeleteClick(); });
    connect(bselect, &QToolButton::clicked, this, [this] { bselectClick(); });
    connectJournal();
}

void TForm1::FormCreate()
{
    ForceFormatSettings();
    m_recoveryPath = RecoveryPath(m_session.path());
    // Before the journal's own messages: the first thing the user hears.
    const auto recovered = OfferRecovery();
    layOutToolPanel();
    LoadBikDirectory();
    LtoF();
    FieldLabels.clear();
    for (const auto &label : fields::Labels)
        FieldLabels << fields::Text(label);
    ViewMode = ViewAdd;
    TableToAdd();
    SG->SetCells(1, fields::Date, TodayText());
    m_savedValues = EntryValues();
    Modified = false;
    if (recovered) {
        for (int r = 0; r < fields::Count; ++r)
            SG->SetCells(1, r, (*recovered)[size_t(r)]);
        // Kept at once: the file stays the payment's until it is saved.
        m_recoveryTimer->stop();
        KeepRecovery();
    }
    placeStatusSelector();
    updateCaption();
    updateCommands();
    SG->setFocus();
}

void TForm1::layOutToolPanel()
{
    ToolPanelWidths w;
    w.panel = p1->width();
    w.panelHeight = p1->height();
    w.bj = bj->width();
    w.bsave = bsave->width();
    w.bdelete = bdelete->width();
    w.bexit = bexit->width();
    w.bselect = bselect->width();
    w.fcb = fcb->width();
    w.cb = cb->width();
    w.bpreview = bpreview->width();
    w.bprint = bprint->width();
    w.cboxHeight = cbox->height();
    w.fcbTop = m_units(w.fcbTop);
    w.cbTop = m_units(w.cbTop);
    w.cboxGap = m_units(w.cboxGap);
    const ToolPanelPositions p = LayOutToolPanel(w);
    bj->move(p.bj, 0);
    bsave->move(p.bsave, 0);
    bdelete->move(p.bdelete, 0);
    bexit->move(p.bexit, 0);
    bselect->move(p.bselect, 0);
    fcb->move(p.fcb, p.fcbTop);
    cb->move(p.cb, p.cbTop);
    bpreview->move(p.bpreview, 0);
    bprint->move(p.bprint, 0);
    cbox->move(p.cbox, p.cboxTop);
}

void TForm1::SetClientHeight(int h)
{
    m_clientHeight = h;
    fitClientHeight();
}

namespace {

// The menu bar and the frame (known once the window is framed): what the
// window has round its client area.
int AroundClient(const QMainWindow *w)
{
    const QMargins frame = WindowFrame(w);
    return w->menuBar()->sizeHint().height() + frame.top() + frame.bottom();
}

} // namespace

int TForm1::leastOuterHeight() const { return p1->height() + 3 * (m_units(18) + 1) + AroundClient(this); }

void TForm1::fitClientHeight()
{
    int h = m_clientHeight;
    if (const QScreen *screen = this->screen()) {
        const int besides = AroundClient(this);
        int room = screen->availableGeometry().height();
        if (m_roomForPreview)
            room = std::min(room, *m_roomForPreview);
        h = std::max(leastOuterHeight() - besides, std::min(h, room - besides));
    }
    m_client->setFixedSize(m_units(ClientWidth), h);
    // The panel keeps to the bottom edge; the grid fills the rest.
    p1->move(0, h - p1->height());
    placeGrid();
    if (layout())
        layout()->activate();
}

void TForm1::placeGrid()
{
    const int top = findBar->isHidden() ? 0 : findBar->sizeHint().height();
    findBar->setGeometry(0, 0, m_client->width(), top);
    SG->setGeometry(0, top, m_client->width(), m_client->height() - p1->height() - top);
    if (ViewMode == ViewAdd && SG->ColCount() == 2) {
        // Lower now (the preview below it, say), the rows scroll: the values
        // leave room for their scroll bar, so that no column is cut.
        int valueWidth = SG->width() - SG->ColWidths(0);
        if (SG->RowCount() * (SG->DefaultRowHeight() + 1) > SG->height())
            valueWidth -= SG->verticalScrollBar()->sizeHint().width();
        SG->SetColWidths(1, valueWidth);
    }
}

void TForm1::centreOnDesktop()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRect outer = OuterFrame(this);
        // Never off the screen's top or left edge: the title and the menu stay in reach.
        outer.moveTopLeft(QPoint(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                                 area.y() + std::max(0, (area.height() - outer.height()) / 2)));
        move(ClientIn(this, outer).topLeft() - (geometry().topLeft() - pos()));
    }
}

void TForm1::waitForFrame()
{
    // Shown for the first time, the window learns its frame only once the
    // window manager has put one round it: the rows fitted to the screen's
    // height and the window centred again with it, or, with the preview
    // already on, both windows placed again.
    auto *wait = new QTimer(this);
    wait->setInterval(50);
    connect(wait, &QTimer::timeout, this, [this, wait, checks = 0]() mutable {
        const bool framed = !WindowFrame(this).isNull();
        if (framed) {
            fitClientHeight();
            if (PreviewShown())
                showPreviewBeside();
            else
                centreOnDesktop();
        }
        if (framed || ++checks > 40)
            wait->deleteLater();
    });
    wait->start();
}

PaymentInput TForm1::CurrentInput() const
{
    PaymentInput in;
    for (int r = 0; r < fields::Count; ++r)
        in.values[size_t(r)] = SG->Cells(1, r);
    in.fontName = fcb->currentFont().family();
    in.fontName = m_fontFaceNames.value(in.fontName, in.fontName);
    in.sizeText = cb->currentText();
    in.logo = cbox->isChecked();
    in.qr = N8->isChecked();
    return in;
}

void TForm1::bexitClick() { close(); }

void TForm1::N6Click() { dialogs().Message(about::Text()); }

void TForm1::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_centred) {
        m_centred = true;
        fitClientHeight();
        layout()->activate();
        centreOnDesktop();
        SG->setFocus();
        WatchWindowDestroyed(this, [this] { EndFromOutside(true); });
        if (WindowFrame(this).isNull())
            waitForFrame();
    }
}

void TForm1::closeEvent(QCloseEvent *e)
{
    if (!KeepTypedPayment() || !FormClose()) {
        e->ignore();
        return;
    }
    // Saved or given up by the user's own answer: nothing is left to recover.
    m_recoveryTimer->stop();
    RemoveRecovery(m_recoveryPath);
    HidePreview();
    e->accept();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    const bool release = event->type() == QEvent::KeyRelease;
    if (watched == CBStatus && press)
        return CBStatusKeyPress(static_cast<QKeyEvent *>(event));
    // Only its open list changes the status, never the wheel over the box.
    if (watched == CBStatus && event->type() == QEvent::Wheel)
        return true;
    if (watched == SG && press && ViewMode == ViewAdd && SG->Col() == 1 && SG->Row() == fields::Status) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->modifiers() == Qt::AltModifier;
        const bool plain = key->modifiers() == Qt::NoModifier;
        if ((plain && (key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space))
            || (alt && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up))) {
            OpenStatusList();
            return true;
        }
    }
    if (watched == CBStatus && event->type() == QEvent::FocusOut) {
        // The selector covers the status cell. Once the user moves on to
        // another control, the cell shows again, so a key typed into it later
        // lands where it can be seen. Its own list, a menu or another window
        // only borrow the focus.
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            CBStatus->hide();
            break;
        default:
            break;
        }
    }
    if (watched == cb) {
        if (press)
            return cbKeyPress(static_cast<QKeyEvent *>(event));
        if (release)
            cbKeyUp(static_cast<QKeyEvent *>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}
