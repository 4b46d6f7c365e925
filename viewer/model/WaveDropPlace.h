// Where a drop on the name column lands, from the pointer's height: the row
// under it (before it in the row's upper half, after it in the lower half,
// into it for the lower half of a group row), or the end of the list below
// the last row; and where the insertion line starts.
#pragma once

#include <QPoint>
#include <QVector>

class CfgObject;

struct WaveDropPlace
{
    CfgObject* target = nullptr;  // null: after the last row
    bool before = false;
    QPoint line;  // start of the insertion line, relative to the rows' top
};

// rows: the rows shown, in order, with their list positions
// (VerticalOffset, Height); y: pointer height on the drawing surface;
// offset: the rows' vertical scroll offset.
WaveDropPlace DropPlaceAt(const QVector<CfgObject*>& rows, int y, int offset);
