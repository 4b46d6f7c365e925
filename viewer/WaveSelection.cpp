#include "WaveSelection.h"

#include "WavesCfg.h"

bool WaveSelection::NameMatches(const QString& name, const QString& text, bool wholeWord, bool matchCase)
{
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (wholeWord)
        return name.compare(text, sensitivity) == 0;
    return name.contains(text, sensitivity);
}

bool WaveSelection::FindName(const QString& text, bool forward)
{
    if (!cfg)
        return false;
    const QVector<CfgObject*>& list = cfg->DisplayList();
    for (CfgObject* object : list)
        object->SetSelected(false);
    const int count = list.size();
    if (count == 0)
        return false;

    const FindSignalState flags = cfg->SearchHistory().FindSignal();
    int position = -1;
    for (int i = 0; i < count && anchor >= 0; ++i) {
        if (qint64(list[i]->Id()) == anchor) {
            position = i;
            break;
        }
    }
    const bool anchorShown = position >= 0;

    // The order in which the rows are examined, at most one round.
    QVector<int> order;
    order.reserve(count);
    if (forward) {
        // Without an anchor the first object is the position; once the
        // anchor has left the display the search starts at the top.
        if (!anchorShown)
            position = anchor < 0 ? 0 : -1;
        for (int i = position + 1; i < count; ++i)
            order.append(i);
        if (flags.wrapAround)
            for (int i = 0; i < count && order.size() < count; ++i)
                order.append(i);
    } else {
        if (!anchorShown)
            position = anchor < 0 ? 0 : count;
        if (position == 0 && flags.wrapAround)
            position = count;
        for (int i = position - 1; i >= 0; --i)
            order.append(i);
        if (flags.wrapAround && position != count)
            for (int i = count - 1; i >= 0 && order.size() < count; --i)
                order.append(i);
    }

    for (int index : qAsConst(order)) {
        CfgObject* object = list[index];
        if (object->Type() != CfgObject::Wave)
            continue;
        const bool match = NameMatches(object->Name(), text, flags.matchWholeWord, flags.matchCase);
        object->SetSelected(match);
        if (match) {
            anchor = object->Id();
            return true;
        }
    }
    return false;
}
