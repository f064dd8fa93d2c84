#pragma once
// A print dialog that counts how often it was asked for and cancels each time.

#include "ui/printing.h"

class CountingPrintSetup : public PrintSetup {
public:
    int asked = 0;
    bool Execute(QPrinter &, QWidget *) override
    {
        ++asked;
        return false;
    }
};
