#include "WaveDropPlace.h"

#include "CfgObject.h"

namespace {
constexpr int IndentStep = 20;
}

WaveDropPlace DropPlaceAt(const QVector<CfgObject*>& rows, int y, int offset)
{
    WaveDropPlace place;
    const int listY = y + offset;
    for (CfgObject* row : rows) {
        const int top = row->VerticalOffset();
        const int height = int(row->Height());
        if (listY < top || listY >= top + height)
            continue;
        place.target = row;
        place.before = listY - top < height / 2;
        place.line.setY(place.before ? top - offset : top + height - offset);
        int x = row->Level() * IndentStep;
        if (row->Type() == CfgObject::Group && !place.before)
            x += IndentStep;  // the rows go into the group
        place.line.setX(x);
        return place;
    }
    if (!rows.isEmpty())
        place.line.setY(rows.last()->VerticalOffset() + int(rows.last()->Height()) - offset);
    return place;
}
