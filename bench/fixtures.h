#pragma once
// What every benchmark draws, loads and writes, and the plain-QPainter replay
// of recorded canvas calls that serves as the drawing floors.

#include <QFont>
#include <QImage>
#include <QList>
#include <QPen>
#include <QString>

#include <memory>

#include "core/journal.h"
#include "core/payment.h"

class QPainter;
class QPaintDevice;
struct CanvasCall;

// All 18 fields filled with long, realistic values.
PaymentInput FilledPayment();

// 1000 entries, each a fully filled payment.
std::unique_ptr<JournalTable> FilledJournal();

// Windows as the program creates them, the payment typed into the grid.
void CreateWindows();
void DestroyWindows();
void FillGrid();

// The recorded calls turned into the least QPainter work that draws them:
// fonts, pens and the converted logo are made once, up front.
class Replay {
public:
    Replay(const QList<CanvasCall> &calls, const QPaintDevice *device);
    void DrawOn(QPainter &p) const;
    int ops() const { return int(ops_.size()); }

private:
    enum class Kind { Text, Line, Rect, Image, Blocks };
    struct Op {
        Kind kind;
        QRect rect;
        QLine line;
        QPoint at;
        QString text;
        int font = -1;
        QPen pen;
        QColor fill;
        bool filled = false;
        QImage picture; // Blocks
    };
    QList<Op> ops_;
    QList<QFont> fonts_;
    QImage logo_;
};
