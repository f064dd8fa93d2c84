/*
 * Packs one run of controls rightward from the left edge and another leftward from the right edge.
 */
#include "ui/toolpanel.h"

ToolPanelPositions LayOutToolPanel(const ToolPanelWidths &w)
{
    ToolPanelPositions p;
    p.bj = 0;
    p.bsave = p.bj + w.bj;
    p.bdelete = p.bj + w.bj;
    p.bexit = w.panel - w.bexit;
    p.bselect = p.bexit - w.bselect;
    p.fcb = p.bsave + w.bsave;
    p.cb = p.fcb + w.fcb;
    p.fcbTop = w.fcbTop;
    p.cbTop = w.cbTop;
    p.bpreview = p.cb + w.cb;
    p.bprint = p.bpreview + w.bpreview;
    p.cbox = p.bprint + w.bprint + w.cboxGap;
    // Integer division rounds the centring down: (32 - 17) / 2 gives 7.
    p.cboxTop = (w.panelHeight - w.cboxHeight) / 2;
    return p;
}
