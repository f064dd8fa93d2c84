#include "bench/fixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

#include "core/fields.h"
#include "render/qpaintercanvas.h"
#include "tests/support/recordingcanvas.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/printing.h"
#include "ui/startup.h"
#include "ui/stringgrid.h"

PaymentInput FilledPayment()
{
    PaymentInput in;
    in.values = {
        QStringLiteral("УФК по г. Москве (ИФНС России № 28 по г. Москве)"),
        QStringLiteral("772801001"),
        QStringLiteral("7728012340"),
        QStringLiteral("ИФНС России № 28 по г. Москве"),
        QStringLiteral("45293566000"),
        QStringLiteral("40101810800000010041"),
        QStringLiteral("Отделение 1 Московского ГТУ Банка России г. Москва 705"),
        QStringLiteral("044583001"),
        QStringLiteral("30101810400000000225"),
        QStringLiteral("Налог на имущество физических лиц за 2009 год"),
        QStringLiteral("18210601020031000110"),
        QStringLiteral("Константинопольский Александр Вячеславович"),
        QStringLiteral("117218, г. Москва, ул. Большая Черёмушкинская, д. 25, корп. 3, кв. 147"),
        QStringLiteral("772812345609"),
        QStringLiteral("12345678901234567890"),
        QStringLiteral("13"),
        QStringLiteral("123456,78"),
        QStringLiteral("20.05.2010"),
    };
    in.fontName = QStringLiteral("Arial");
    in.sizeText = QStringLiteral("10");
    in.logo = true;
    return in;
}

std::unique_ptr<JournalTable> FilledJournal()
{
    auto table = std::make_unique<JournalTable>();
    const PaymentInput in = FilledPayment();
    for (int slot = 0; slot < JournalCapacity; ++slot) {
        auto &e = (*table)[size_t(slot)];
        e.s[0] = QStringLiteral("20.05.2010");
        for (int i = 0; i < fields::Count; ++i)
            e.s[size_t(i + 1)] = in.values[size_t(i)];
        // Entries differ a little, as real ones do.
        e.s[1 + fields::Amount] = QString::number(slot + 1) + QStringLiteral(",50");
    }
    return table;
}

void CreateWindows() { StartUp(); }

void DestroyWindows()
{
    delete Form1; // Form3 is its child
    Form1 = nullptr;
    Form3 = nullptr;
    QCoreApplication::processEvents();
}

void FillGrid()
{
    const PaymentInput in = FilledPayment();
    for (int r = 0; r < fields::Count; ++r)
        Form1->SG->SetCells(1, r, in.values[size_t(r)]);
}

namespace {

QPen PenOf(const CanvasCall &c)
{
    QPen pen(c.penColor);
    pen.setWidth(std::max(0, c.penWidth));
    pen.setStyle(c.penStyle == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QPoint Pt(const CanvasCall &c, int i) { return {c.ints.value(i), c.ints.value(i + 1)}; }

} // namespace

Replay::Replay(const QList<CanvasCall> &calls, const QPaintDevice *device)
{
    QList<QString> fontKeys;
    for (const CanvasCall &c : calls) {
        Op op;
        if (c.op == u"TextOut") {
            if (c.fontHeight <= 0 || c.text.isEmpty())
                continue;
            const QString key =
                QStringLiteral("%1|%2|%3").arg(c.fontName).arg(int(c.fontStyle)).arg(c.fontHeight);
            op.font = int(fontKeys.indexOf(key));
            if (op.font < 0) {
                fontKeys << key;
                fonts_ << QPainterCanvas::CellFont(c.fontName, c.fontStyle, c.fontHeight, device);
                op.font = int(fonts_.size() - 1);
            }
            const QFontMetrics fm(fonts_[op.font], const_cast<QPaintDevice *>(device));
            op.kind = Kind::Text;
            op.text = c.text;
            op.at = QPoint(c.ints[0], c.ints[1] + fm.ascent());
            op.pen = QPen(c.fontColor);
            op.filled = c.brushStyle == BrushStyle::Solid;
            op.fill = c.brushColor;
            op.rect = QRect(c.ints[0], c.ints[1], fm.horizontalAdvance(c.text), fm.ascent() + fm.descent());
        } else if (c.op == u"LineTo") {
            op.kind = Kind::Line;
            op.line = QLine(Pt(c, 0), Pt(c, 2));
            op.pen = PenOf(c);
        } else if (c.op == u"Rectangle") {
            const QRect r(Pt(c, 0), Pt(c, 2) - QPoint(1, 1));
            if (r.isEmpty())
                continue;
            op.kind = Kind::Rect;
            op.rect = r;
            op.pen = PenOf(c);
            op.filled = c.brushStyle == BrushStyle::Solid;
            op.fill = c.brushColor;
        } else if (c.op == u"StretchDraw") {
            op.kind = Kind::Image;
            op.rect = QRect(Pt(c, 0), Pt(c, 2) - QPoint(1, 1));
            if (logo_.isNull())
                logo_ = QImage(QStringLiteral(":/SB")).convertToFormat(QImage::Format_RGB32);
        } else if (c.op == u"DrawBlocks") {
            op.kind = Kind::Blocks;
            op.rect = QRect(Pt(c, 0), Pt(c, 2) - QPoint(1, 1));
            op.picture = c.picture;
        } else {
            continue; // setters and measurements draw nothing
        }
        ops_ << op;
    }
}

void Replay::DrawOn(QPainter &p) const
{
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const Op &op : ops_) {
        switch (op.kind) {
        case Kind::Text:
            if (op.filled)
                p.fillRect(op.rect, op.fill);
            p.setFont(fonts_[op.font]);
            p.setPen(op.pen);
            p.drawText(op.at, op.text);
            break;
        case Kind::Line:
            p.setPen(op.pen);
            p.drawLine(op.line);
            break;
        case Kind::Rect:
            if (op.filled)
                p.fillRect(op.rect, op.fill);
            p.setPen(op.pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(op.rect.adjusted(0, 0, -1, -1));
            break;
        case Kind::Image:
            p.drawImage(QRectF(op.rect), logo_);
            break;
        case Kind::Blocks:
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(op.rect, op.picture);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            break;
        }
    }
}
