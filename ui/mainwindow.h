#pragma once
// The main window: tool panel, menu, entry grid and journal view.

#include <QHash>
#include <QMainWindow>

#include <memory>
#include <optional>

#include "core/checks.h"
#include "core/journal.h"
#include "core/journalsession.h"
#include "core/payment.h"
#include "ui/framewait.h"
#include "ui/layoutunits.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QAction;
class QToolButton;
class QTimer;
class FindBar;
class StringGrid;
class PrintSetup;
class TForm3;
struct BikDirectory;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Components, in declaration order.
    QFrame *p1 = nullptr;
    StringGrid *SG = nullptr;
    // The standard print dialog, made with the window; a test may put its own here.
    PrintSetup *PrintDialog1 = nullptr;
    QToolButton *bprint = nullptr;
    QToolButton *bexit = nullptr;
    QToolButton *bsave = nullptr;
    QToolButton *bpreview = nullptr;
    QToolButton *bdelete = nullptr;
    QToolButton *bj = nullptr;
    QFontComboBox *fcb = nullptr;
    QComboBox *cb = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *N7 = nullptr;   // "Бланк"
    QAction *N8 = nullptr; // "QR-код для оплаты", checkable, off at start
    QAction *N9 = nullptr; // "Выход", Ctrl+Q
    QAction *N10 = nullptr; // "Реквизиты ЕНП", Ctrl+E
    QAction *N11 = nullptr; // "Справочник БИК…"
    QMenu *N4 = nullptr;   // "Помощь"
    QAction *N6 = nullptr; // "О программе"
    QCheckBox *cbox = nullptr;
    QToolButton *bselect = nullptr;
    QComboBox *CBStatus = nullptr;
    // Over the journal table while a search is open (Ctrl+F).
    FindBar *findBar = nullptr;
    // By the grid for a few seconds after a save: which entry it became.
    QLabel *saveNote = nullptr;

    // The keyboard's ways to the commands; each works only where its
    // command's button is shown.
    QAction *actSave = nullptr;    // Ctrl+S
    QAction *actPrint = nullptr;   // Ctrl+P
    QAction *actPreview = nullptr; // F5
    QAction *actJournal = nullptr; // Ctrl+J
    QAction *actFind = nullptr;    // Ctrl+F
    QAction *actBack = nullptr;    // Esc, in the journal view
    QAction *actNext = nullptr;    // F3
    QAction *actPrev = nullptr;    // Shift+F3
    QAction *actMenu = nullptr;    // F10
    QAction *actSelect = nullptr;  // Enter on the journal table
    QAction *actDelete = nullptr;  // Delete on the journal table

    // The client area below the menu bar.
    QWidget *client() const { return m_client; }
    // Shrunk to the screen's free height where it is taller: the grid scrolls.
    void SetClientHeight(int h);
    // The designed sizes at the window's font.
    const LayoutUnits &Units() const { return m_units; }

    // What the renderer draws from, read from the controls as they are now.
    PaymentInput CurrentInput() const;

    // Start-up, exit, About.
    void FormCreate();
    void bexitClick();
    void N6Click();

    // Entry grid and payer-status selector.
    void TableToAdd();
    // The current cell moved; byMouse for a click on a value cell, which
    // alone brings up the status selector.
    void SGClick(bool byMouse);
    // F4, Alt+Down or Space on the status cell: the selector with its list open.
    void OpenStatusList();
    void CBStatusChange(int index);
    bool CBStatusKeyPress(QKeyEvent *e);
    // Tints each value cell whose detail looks mistyped, with the reason as its
    // tooltip; runs at every change of a value in the entry view.
    void MarkProblems();

    // Preview triggers and printing.
    void SGKeyUp(QKeyEvent *e);
    void SGDblClick();
    void cbChange();
    void cbKeyUp(QKeyEvent *e);
    bool cbKeyPress(QKeyEvent *e);
    void fcbChange();
    void cboxClick();
    void N8Click();
    void N10Click();
    // The Bank of Russia's BIK directory: its import, and the bank's rows
    // filled from it once a BIK typed into its row is left.
    void N11Click();
    void BikEntered();
    void LoadBikDirectory();
    // The payment's problems, the directory's by its date among them.
    QList<DetailProblem> PaymentProblems(const std::array<QString, fields::Count> &values, bool qrCode,
                                         QString *staleNote = nullptr) const;
    // What the QR item says of the code: on the form, or left out of the
    // preview for want of a pixel a module.
    void ShowQrCodeLeftOut(bool leftOut);
    void bpreviewClick();
    void bprintClick();
    // Redraws the preview picture; the one operation every trigger calls.
    void PreviewRedraw();
    // The preview window this one feeds (made at start-up, after this one),
    // taken over: a window of its own, not a child (an owned window stays
    // above its owner), deleted with this one. Every use of it from here goes
    // through the calls below.
    void AttachPreview(TForm3 *preview);
    bool PreviewShown() const;
    void HidePreview();
    // Shown again where it was, brought in line with the grid; the keys stay here.
    void ShowPreviewAgain();
    // The box for a malformed amount, once per text and never while the
    // amount is being edited: the preview draws on and says so in its caption.
    // A print asks again: it tells the box even for a text told before.
    void TellMalformedAmount(bool again = false);

    // Journal.
    void LtoF();
    // Writes the journal to its file; on failure the journal stays in memory.
    // Why it is not written, empty once it is.
    QString StoF();
    // Returns false when the close must be abandoned.
    bool FormClose();
    // The values the form was last saved with or taken from: Modified tells
    // any difference from them, however it was made.
    void TakeAsSaved();
    // Modified brought in line with the form's values, and the unsaved
    // payment's recovery file written a moment later.
    void ValuesChanged();
    // The recovery file as the form is now: written while the payment is
    // unsaved, else removed.
    void KeepRecovery();
    // The system or another program ends the program: the typed payment into
    // its recovery file, the journal written, no question asked; with the
    // window gone, the process ends at once.
    void EndFromOutside(bool windowGone);
    void bjClick();
    void TableToView();
    // Tints the entry's problems; a stale BIK directory's note goes to
    // *staleNote, for the view to say once.
    void MarkEntryProblems(int slot, QString *staleNote = nullptr);
    // True when the payment is in the journal afterwards: saved now, or the
    // same as the last one saved and not saved again.
    bool bsaveClick();
    // The question about a payment typed and not saved, with the save on
    // «Да»; false when the user stays where he was («Отмена», a refused save).
    bool KeepTypedPayment();
    // The payment of the entry view, also while the journal view is shown.
    std::array<QString, fields::Count> EntryValues() const;
    void bdeleteClick();
    void bselectClick();
    // The find bar: open (and focused), closed, and the search itself, from
    // the highlighted entry (or the one after it) in the given direction.
    void OpenFindBar();
    void CloseFindBar();
    void FindInJournal(int step, bool fromHighlighted);

protected:
    void closeEvent(QCloseEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's building, step by step.
    void createComponents();
    void createClientArea();
    void createToolButtons();
    void createOptionBoxes();
    void createMenu();
    void createStatusSelector();
    void createSaveNote();
    void connectHandlers();
    // What the journal's session says, shown.
    void connectJournal();
    void createShortcuts();
    // Enables the keys of the commands the current view shows, and tells them in the tooltips.
    void updateCommands();
    void updateCaption();
    void placeGrid();
    // Where the read-only copy's save goes: a file the user picks; empty for none.
    QString AskOtherFile();
    void showSaveNote(int slot);
    // A digit typed at the status selector: picks the item once the code is whole.
    void typeStatusDigit(QChar digit);
    // The journal's entries the table has selected, by slot, in order.
    QList<int> selectedSlots() const;
    void layOutToolPanel();
    void placeStatusSelector();
    void centreOnDesktop();
    void fitClientHeight();
    // The outer height below which the window shows too few rows.
    int leastOuterHeight() const;
    // The preview beside this window, never over it; and the room this
    // window gave up for it given back once it is off.
    void showPreviewBeside();
    // The preview moved off this window, where it is over it, this window
    // staying where it is.
    void keepPreviewBeside();
    void giveBackRoom();
    // Placed again once the window manager has framed the window.
    void waitForFrame();

    QWidget *m_client = nullptr;
    LayoutUnits m_units;
    int m_clientHeight = 0; // as the grid asks, before the screen's limit
    bool m_centred = false;
    bool m_marking = false; // the tint's own changes start no new check
    // The payment offered from the recovery file at start, before the journal opens.
    std::optional<std::array<QString, fields::Count>> OfferRecovery();

    std::array<QString, fields::Count> m_savedValues;
    QString m_recoveryPath;
    QTimer *m_recoveryTimer = nullptr;
    bool m_ending = false;
    // The payment typed in the entry view, kept while the journal view is shown.
    std::optional<std::array<QString, fields::Count>> m_typed;
    // The BIK directory in use; none until one is imported.
    std::shared_ptr<const BikDirectory> m_bik;
    bool m_bikTyped = false; // the BIK changed since its cell was last left
    QString m_statusTyped; // the digits of a status code typed so far
    QTimer *m_noteTimer = nullptr;
    // The malformed amount last told: each text is told once. Only
    // TellMalformedAmount reads and writes it.
    std::optional<QString> m_toldAmount;
    std::unique_ptr<TForm3> m_preview;
    // The outer height this window keeps to while the preview is below it.
    std::optional<int> m_roomForPreview;
    bool m_placingPreview = false;
    // This window's frame, which a window manager may put round it after
    // the preview was placed beside it, and one pixel over it.
    FrameWait m_frameWait{this, [this] { keepPreviewBeside(); }};
    std::unique_ptr<PrintSetup> m_printDialog;
    // For a font listed in fcb by family whose face Qt finds only under a
    // "Family [foundry]" name: that name.
    QHash<QString, QString> m_fontFaceNames;
    // The journal's file and lock, its saves and deletes.
    JournalSession m_session{Journal};
};

extern TForm1 *Form1;
