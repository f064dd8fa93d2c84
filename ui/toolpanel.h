#pragma once
// Positions of the tool panel's controls, computed from their widths.

struct ToolPanelWidths {
    int panel = 539, panelHeight = 32;
    int bj = 65, bsave = 35, bdelete = 32, bexit = 36, bselect = 65;
    int fcb = 145, cb = 41, bpreview = 32, bprint = 50;
    int cboxHeight = 17;
    // The tops and the check box's gap, as designed at the designed font.
    int fcbTop = 7, cbTop = 8, cboxGap = 10;
};

struct ToolPanelPositions {
    int bj = 0, bsave = 0, bdelete = 0, bexit = 0, bselect = 0;
    int fcb = 0, cb = 0, bpreview = 0, bprint = 0, cbox = 0;
    int fcbTop = 7, cbTop = 8, cboxTop = 0;
};

// Each step reads the widths and the positions that earlier steps set.
ToolPanelPositions LayOutToolPanel(const ToolPanelWidths &w);
