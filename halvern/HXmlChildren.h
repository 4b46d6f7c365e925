// The walk every list element of the project file shares: with the reader
// on an element's start, visit each child element up to the element's end.
#pragma once

#include "common/ZarRes.h"

#include <QXmlStreamReader>

// The visitor gets each child start element and returns true when it read
// that child up to its end element (merging its result into the result it
// is given); children it declines are skipped whole. The walk stops at the
// element's end, at the end of the input, or at the first error.
template <typename Visit>
ZarRes ReadChildElements(QXmlStreamReader& reader, Visit visit)
{
    ZarRes res;
    while (!reader.atEnd() && !res.HasError()) {
        reader.readNext();
        if (reader.isEndElement())
            break;
        if (reader.isStartElement() && !visit(res))
            reader.skipCurrentElement();
    }
    return res;
}
