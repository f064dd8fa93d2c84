#pragma once
// The print dialog behind a seam, so tests can confirm or cancel it.

class QPrinter;
class QWidget;

class PrintSetup {
public:
    virtual ~PrintSetup() = default;
    // Lets the user choose the printer and its settings; true on confirmation.
    virtual bool Execute(QPrinter &printer, QWidget *parent) = 0;
};

// The standard print dialog with no options: no page range, no selection,
// no printing to a file.
class PrintDialogSetup : public PrintSetup {
public:
    bool Execute(QPrinter &printer, QWidget *parent) override;
};

// The printer the last confirmed dialog chose; it stays for later prints.
QPrinter &Printer();
